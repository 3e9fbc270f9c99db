// The lock that keeps a second copy of the program from writing the same
// journal folder: an advisory lock on an open descriptor of the folder
// itself, so no file is added to the folder and the system drops the lock
// when the process ends, however it ends. On Windows: a handle of the folder
// that asks to write it and lets nobody else do so (folder_lock_windows.cpp).
#pragma once

#include <filesystem>
#include <string_view>

#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

inline constexpr std::string_view kFolderInUse =
    "This journal folder is open in another Dovrel window. Close that window first, or choose "
    "another folder.";

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Holds the lock of this folder instead of any other. Fails with
  // `kFolderInUse` when another process holds it, and then keeps the lock it
  // had. A folder that does not exist yet holds nothing to protect: nothing is
  // locked, and the old lock is let go.
  Status hold(const fs::path& root);

  // Lets the lock go (before the program starts itself anew).
  void release();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // the folder's HANDLE, opened so that no other writer may open it
#else
  int descriptor_ = -1;
#endif
  fs::path root_;
};

}  // namespace dovrel
