#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <string>

#include "platform.h"
#include "platform_windows.h"
#include "private_file.h"
#include "random_name_windows.h"

namespace dovrel::update {
namespace {

// A C runtime stream over handle, which it then owns; nothing (and the
// handle closed) when it cannot be made.
FileHandle stream_of(HANDLE handle, int flags, const char* mode) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  FileHandle file(_fdopen(fd, mode));
  if (!file) _close(fd);
  return file;
}

}  // namespace

Result<PrivateFile> create_private_file(const std::filesystem::path& folder,
                                        std::string_view prefix) {
  // The temporary folder is the user's own; CREATE_NEW never opens a file
  // (or follows a link) that is already there.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::filesystem::path path =
        folder / (platform::windows::wide_from_utf8(prefix) + random_name_part());
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return fail("Could not create a file for the update: " +
                  platform::os_error_text(static_cast<int>(GetLastError())));
    }
    FileHandle file = stream_of(handle, _O_RDWR, "w+b");
    if (!file) {
      DeleteFileW(path.c_str());
      return fail("Could not create a file for the update.");
    }
    return PrivateFile{path, std::move(file)};
  }
  return fail("Could not create a file for the update.");
}

FileHandle open_private_file(const std::filesystem::path& path) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    CloseHandle(handle);
    return nullptr;
  }
  return stream_of(handle, _O_RDONLY, "rb");
}

}  // namespace dovrel::update
