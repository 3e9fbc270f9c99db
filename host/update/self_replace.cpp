/*
 * Installs a new program file by filling a temporary file in the target's folder and renaming it
 * over the target. replace_executable wraps its bytes in a writer for replace_executable_with,
 * which does the checks, the writing and the rename. A failure up to the rename leaves the target
 * as it was, and TemporaryFile's destructor removes the unfinished copy.
 */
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
  explicit TemporaryFile(std::string path_template) : path_(std::move(path_template)) {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    // Kept apart from fd_, which close_file resets while the file still has to be removed.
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
  bool close_file() {
    int fd = fd_;
    // Cleared first, so the destructor does not close the descriptor again even when close fails.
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

Failure cannot_install(const std::filesystem::path& target, const std::string& reason) {
  return fail("Cannot install the update over " + target.string() + ": " + reason);
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only a part: 4 of 10 bytes leaves 6 for the next round.
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// Syncing the folder makes the rename itself last through a crash. Errors are ignored, since the
// new file is already in place.
void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::filesystem::path running_executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  // replace_executable_with refuses an empty path with a text of its own.
  return error ? std::filesystem::path() : path;
}

Status replace_executable(const std::filesystem::path& target,
                          std::span<const std::uint8_t> bytes) {
  return replace_executable_with(target, [&](const AppendBytes& append) -> Status {
    // This empty text is not answered: append has noted errno, which takes precedence.
    if (!append(bytes)) return fail("");
    return Done{};
  });
}

Status replace_executable_with(const std::filesystem::path& target, const ContentsWriter& write) {
  if (target.empty()) return fail("Cannot install the update: the program's own file is unknown.");
  struct stat current {};
  if (::stat(target.c_str(), &current) != 0) return cannot_install(target, std::strerror(errno));
  if (!S_ISREG(current.st_mode)) return cannot_install(target, "it is not a regular file");
  // rename needs write access to the folder only, so a read-only program would otherwise be
  // replaced.
  if (::access(target.c_str(), W_OK) != 0)
    return cannot_install(target, "the file is not writable");

  std::filesystem::path folder = target.parent_path();
  // rename works only within one file system, hence the same folder.
  TemporaryFile temporary(
      (folder / ("." + target.filename().string() + ".update-XXXXXX")).string());
  if (temporary.fd() < 0) {
    return cannot_install(target,
                          "its folder is not writable (" + std::string(std::strerror(errno)) + ")");
  }
  // mkostemp gives mode 0600. The target's bits are copied and the owner's execute bit added, so
  // 0644 becomes 0744.
  mode_t mode = (current.st_mode & 07777) | S_IXUSR;
  if (::fchmod(temporary.fd(), mode) != 0) return cannot_install(target, std::strerror(errno));
  int append_error = 0;
  const AppendBytes append = [&](std::span<const std::uint8_t> bytes) {
    if (write_all(temporary.fd(), bytes)) return true;
    append_error = errno;
    return false;
  };
  if (Status written = write(append); !written) {
    return append_error != 0 ? cannot_install(target, std::strerror(append_error)) : written;
  }
  // The contents must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(temporary.fd()) != 0) return cannot_install(target, std::strerror(errno));
  if (!temporary.close_file()) return cannot_install(target, std::strerror(errno));
  if (::rename(temporary.path().c_str(), target.c_str()) != 0)
    return cannot_install(target, std::strerror(errno));
  temporary.keep();
  sync_folder(folder);
  return Done{};
}

void remove_replaced_programs(const std::filesystem::path&) {}

}  // namespace dovrel::update
