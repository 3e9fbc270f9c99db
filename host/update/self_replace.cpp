#include "self_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace dovrel::update {
namespace {

// Closes a descriptor and removes the temporary file unless it was renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pathTemplate) : path_(std::move(pathTemplate)) {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    created_ = fd_ >= 0;
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !kept_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool closeFile() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool kept_ = false;
};

Failure cannotInstall(const std::filesystem::path& target, const std::string& reason) {
  return fail("Cannot install the update over " + target.string() + ": " + reason);
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

void syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::filesystem::path runningExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

Status replaceExecutable(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  if (target.empty()) return fail("Cannot install the update: the program's own file is unknown.");
  struct stat current {};
  if (::stat(target.c_str(), &current) != 0) return cannotInstall(target, std::strerror(errno));
  if (!S_ISREG(current.st_mode)) return cannotInstall(target, "it is not a regular file");
  if (::access(target.c_str(), W_OK) != 0) return cannotInstall(target, "the file is not writable");

  std::filesystem::path folder = target.parent_path();
  TemporaryFile temporary((folder / ("." + target.filename().string() + ".update-XXXXXX")).string());
  if (temporary.fd() < 0) {
    return cannotInstall(target, "its folder is not writable (" + std::string(std::strerror(errno)) + ")");
  }
  mode_t mode = (current.st_mode & 07777) | S_IXUSR;
  if (::fchmod(temporary.fd(), mode) != 0 || !writeAll(temporary.fd(), bytes) || ::fsync(temporary.fd()) != 0) {
    return cannotInstall(target, std::strerror(errno));
  }
  if (!temporary.closeFile()) return cannotInstall(target, std::strerror(errno));
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return cannotInstall(target, std::strerror(errno));
  temporary.keep();
  syncFolder(folder);
  return Done{};
}

}  // namespace dovrel::update
