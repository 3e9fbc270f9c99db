// Replacing the running program on Windows, where a running .exe cannot be
// overwritten or deleted but can be renamed: the new program is written
// beside it under a temporary name, the running one is renamed aside, and
// the new one is renamed into its place. The file set aside is removed at the
// next start, once no process runs from it.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <string>

#include "platform.h"
#include "random_name_windows.h"
#include "self_replace.h"

namespace dovrel::update {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kAsideSuffix = L".replaced";
constexpr const wchar_t* kTemporaryInfix = L".update-";

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool close() {
    if (!valid()) return true;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

Failure cannot_install(const fs::path& target, const std::string& reason) {
  return fail("Cannot install the update over " + platform::path_text(target) + ": " + reason);
}

std::string last_error_text() { return platform::os_error_text(static_cast<int>(GetLastError())); }

bool write_all(HANDLE file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) return false;
    bytes = bytes.subspan(written);
  }
  return true;
}

// Where the running program is set aside: "<name>.replaced", or, while an
// earlier one is still in use (an update installed twice without a
// restart), a name of its own.
fs::path aside_path(const fs::path& target) {
  fs::path aside = target;
  aside += kAsideSuffix;
  if (GetFileAttributesW(aside.c_str()) == INVALID_FILE_ATTRIBUTES || DeleteFileW(aside.c_str()))
    return aside;
  aside += L"-" + random_name_part();
  return aside;
}

}  // namespace

fs::path running_executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return fs::path(path);
    }
    path.resize(path.size() * 2);
  }
}

Status replace_executable(const fs::path& target, std::span<const std::uint8_t> bytes) {
  return replace_executable_with(target, [&](const AppendBytes& append) -> Status {
    if (!append(bytes)) return fail("");
    return Done{};
  });
}

Status replace_executable_with(const fs::path& target, const ContentsWriter& write) {
  if (target.empty()) return fail("Cannot install the update: the program's own file is unknown.");
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return cannot_install(target, last_error_text());
  if (attributes &
      (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
    return cannot_install(target, "it is not a regular file");
  if (attributes & FILE_ATTRIBUTE_READONLY)
    return cannot_install(target, "the file is not writable");

  fs::path temporary = target.parent_path() /
                       (L"." + target.filename().wstring() + kTemporaryInfix + random_name_part());
  FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid())
    return cannot_install(target, "its folder is not writable (" + last_error_text() + ")");
  std::string append_error;
  const AppendBytes append = [&](std::span<const std::uint8_t> bytes) {
    if (write_all(file.get(), bytes)) return true;
    append_error = last_error_text();
    return false;
  };
  Status written = write(append);
  if (written && !FlushFileBuffers(file.get())) written = cannot_install(target, last_error_text());
  if (written && !file.close()) written = cannot_install(target, last_error_text());
  if (!written) {
    file.close();
    DeleteFileW(temporary.c_str());
    return append_error.empty() ? written : cannot_install(target, append_error);
  }

  const fs::path aside = aside_path(target);
  if (!MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
    Failure failure = cannot_install(target, last_error_text());
    DeleteFileW(temporary.c_str());
    return failure;
  }
  if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    Failure failure = cannot_install(target, last_error_text());
    // The old program goes back to its name, so the target is never missing
    // for longer than the attempt.
    MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    DeleteFileW(temporary.c_str());
    return failure;
  }
  return Done{};
}

void remove_replaced_programs(const fs::path& program) {
  const fs::path folder = program.parent_path();
  const std::wstring name = program.filename().wstring();
  for (const std::wstring& pattern :
       {name + kAsideSuffix + L"*", L"." + name + kTemporaryInfix + L"*"}) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW((folder / pattern).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // A program set aside that still runs (an older window not yet
      // closed) cannot be removed now; the next start tries again.
      DeleteFileW((folder / found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
}

}  // namespace dovrel::update
