// The folder lock on Windows: a handle of the journal folder itself, opened
// with write access and a share mode that lets others read and delete but
// not write. A second copy of the program asks for the same and is refused
// with a sharing violation; programs that only list or watch the folder
// (explorer, sync tools, the folder watch) open it for reading and are let
// in. The system closes the handle when the process ends, however it ends.
#include <windows.h>

#include "folder_lock.h"
#include "platform.h"

namespace dovrel {

Status FolderLock::hold(const fs::path& root) {
  if (handle_ != nullptr && root == root_) return done();
  HANDLE folder = CreateFileW(root.c_str(), FILE_LIST_DIRECTORY | FILE_ADD_FILE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      release();
      return done();
    }
    // Our own handle of the same folder, however spelled, refuses us too.
    if (error == ERROR_SHARING_VIOLATION) {
      if (handle_ != nullptr) {
        BY_HANDLE_FILE_INFORMATION held{};
        HANDLE probe = CreateFileW(root.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION wanted{};
        const bool same = probe != INVALID_HANDLE_VALUE &&
                          GetFileInformationByHandle(static_cast<HANDLE>(handle_), &held) &&
                          GetFileInformationByHandle(probe, &wanted) &&
                          held.dwVolumeSerialNumber == wanted.dwVolumeSerialNumber &&
                          held.nFileIndexHigh == wanted.nFileIndexHigh &&
                          held.nFileIndexLow == wanted.nFileIndexLow;
        if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
        if (same) return done();
      }
      return fail(std::string(kFolderInUse));
    }
    return fail(platform::os_error_text(static_cast<int>(error)));
  }
  release();
  handle_ = folder;
  root_ = root;
  return done();
}

void FolderLock::release() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  root_.clear();
}

}  // namespace dovrel
