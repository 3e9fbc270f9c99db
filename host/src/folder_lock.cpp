#include "folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"

namespace dovrel {

Status FolderLock::hold(const fs::path& root) {
  if (descriptor_ != -1 && root == root_) return done();
  const int descriptor = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor == -1) {
    if (errno == ENOENT) {
      release();
      return done();
    }
    return fail(platform::os_error_text(errno));
  }
  // The same folder however spelled: a second lock of its own would refuse this process.
  struct stat held {
  }, wanted{};
  if (descriptor_ != -1 && ::fstat(descriptor_, &held) == 0 && ::fstat(descriptor, &wanted) == 0 &&
      held.st_dev == wanted.st_dev && held.st_ino == wanted.st_ino) {
    ::close(descriptor);
    return done();
  }
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == -1) {
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK) return fail(std::string(kFolderInUse));
    // A file system without locks protects nothing but must not stop the program.
    release();
    return done();
  }
  release();
  descriptor_ = descriptor;
  root_ = root;
  return done();
}

void FolderLock::release() {
  if (descriptor_ != -1) ::close(descriptor_);
  descriptor_ = -1;
  root_.clear();
}

}  // namespace dovrel
