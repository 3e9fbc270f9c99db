#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "utf8.h"

namespace dovrel::platform {
namespace {

// A path with a NUL byte would be cut short by every system call; such a
// path is refused as an invalid argument instead of naming another file.
bool has_nul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

Failure os_failure(int error_number) { return fail(os_error_text(error_number)); }

Failure last_os_failure() { return os_failure(errno); }

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports the close's own failure (a late write error).
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_os_failure();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return done();
}

// File systems without hard links (FAT, some network shares) answer a link
// with one of these; the backup is then made as a copy.
bool links_unsupported(int error_number) {
  return error_number == EPERM || error_number == EXDEV || error_number == ENOTSUP ||
         error_number == EOPNOTSUPP || error_number == EMLINK || error_number == ENOSYS;
}

Status make_backup(const fs::path& target, const fs::path& backup) {
  if (::link(target.c_str(), backup.c_str()) == 0) return done();
  int error_number = errno;
  if (error_number == EEXIST) {
    // A backup left by an interrupted earlier write of the same target.
    if (::unlink(backup.c_str()) != 0) return last_os_failure();
    if (::link(target.c_str(), backup.c_str()) == 0) return done();
    error_number = errno;
  }
  if (!links_unsupported(error_number)) return os_failure(error_number);
  auto bytes = read_file(target);
  if (!bytes) return bytes.failure();
  return write_file(backup, bytes.value(), true);
}

std::optional<fs::path> non_empty(const char* folder) {
  if (folder == nullptr || *folder == '\0') return std::nullopt;
  return fs::path(folder);
}

std::optional<fs::path> home_folder() {
  if (auto home = non_empty(std::getenv("HOME"))) return home;
  return non_empty(g_get_home_dir());
}

// The whole contents of an open file, through `buffer`, which is kept from
// file to file so that reading many small files allocates once.
bool read_open_file(int fd, std::string& buffer, std::string& bytes) {
  std::size_t got = 0;
  for (;;) {
    if (got == buffer.size()) buffer.resize(buffer.size() * 2);
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.assign(buffer.data(), got);
  return true;
}

}  // namespace

std::string os_error_text(int error_number) {
  return std::system_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

fs::path path_from_text(std::string_view text) { return fs::path(std::string(text)); }

std::string path_text(const fs::path& path) { return to_utf8_lossy(path.native()); }

std::tm local_time(std::time_t moment) {
  std::tm local{};
  ::localtime_r(&moment, &local);
  return local;
}

FileKind file_kind(const fs::path& path) {
  struct stat info;
  if (has_nul(path) || ::stat(path.c_str(), &info) != 0) return FileKind::missing;
  if (S_ISREG(info.st_mode)) return FileKind::file;
  if (S_ISDIR(info.st_mode)) return FileKind::folder;
  return FileKind::other;
}

Status create_folders(const fs::path& path) {
  if (has_nul(path)) return os_failure(EINVAL);
  std::error_code error;
  fs::create_directories(path, error);
  if (error) return os_failure(error.value());
  return done();
}

Result<std::string> read_file(const fs::path& path) {
  if (has_nul(path)) return os_failure(EINVAL);
  // Non-blocking, so that a pipe put where a file was looked at a moment ago
  // cannot hold the call until some writer comes; only a regular file is read.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) return last_os_failure();
  std::string bytes;
  struct stat info;
  if (::fstat(file.get(), &info) != 0) return last_os_failure();
  if (S_ISDIR(info.st_mode)) return os_failure(EISDIR);
  if (!S_ISREG(info.st_mode)) return os_failure(EINVAL);
  if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_os_failure();
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

Status write_file(const fs::path& path, std::string_view bytes, bool flush) {
  if (has_nul(path)) return os_failure(EINVAL);
  // Exclusive creation never opens what is already there: not a link's
  // target, not a pipe (which would wait for a reader). Whatever is there is
  // unlinked, which removes a link itself rather than what it names; someone
  // who keeps putting entries back gets a failure, not a write elsewhere.
  constexpr int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  constexpr int kAttempts = 3;
  int fd = ::open(path.c_str(), kCreateNew, 0666);
  for (int attempt = 1; fd < 0 && errno == EEXIST && attempt < kAttempts; ++attempt) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_os_failure();
    fd = ::open(path.c_str(), kCreateNew, 0666);
  }
  FileDescriptor file(fd);
  if (!file.valid()) return last_os_failure();
  if (auto written = write_all(file.get(), bytes); !written) return written;
  if (flush && ::fsync(file.get()) != 0) return last_os_failure();
  if (file.close() != 0) return last_os_failure();
  return done();
}

Status flush_file_system(const fs::path& path) {
  if (has_nul(path)) return os_failure(EINVAL);
  FileDescriptor handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!handle.valid()) return last_os_failure();
  if (::syncfs(handle.get()) != 0) return last_os_failure();
  return done();
}

Status flush_file(const fs::path& path) {
  if (has_nul(path)) return os_failure(EINVAL);
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return last_os_failure();
  if (::fsync(file.get()) != 0) return last_os_failure();
  return done();
}

Status replace_file(const fs::path& replacement, const fs::path& target, const fs::path& backup,
                    bool keep_backup) {
  if (has_nul(replacement) || has_nul(target) || has_nul(backup)) return os_failure(EINVAL);
  // The backup is a second name for the old contents (a hard link where the
  // file system has them); the rename then swaps the new file in atomically,
  // so the target name never points at nothing or at a partial file.
  if (auto backed_up = make_backup(target, backup); !backed_up) return backed_up;
  if (::rename(replacement.c_str(), target.c_str()) != 0) {
    const int error_number = errno;
    // The target still holds the old contents; the backup is not needed.
    ::unlink(backup.c_str());
    return os_failure(error_number);
  }
  if (!keep_backup) ::unlink(backup.c_str());
  return done();
}

Status move_file(const fs::path& from, const fs::path& to) {
  if (has_nul(from) || has_nul(to)) return os_failure(EINVAL);
  if (::rename(from.c_str(), to.c_str()) != 0) return last_os_failure();
  return done();
}

void sync_folder(const fs::path& path) {
  const fs::path folder = path.empty() ? fs::path(".") : path;
  FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.valid()) ::fsync(handle.get());
}

Status remove_file(const fs::path& path) {
  if (has_nul(path)) return os_failure(EINVAL);
  if (::unlink(path.c_str()) != 0) return last_os_failure();
  return done();
}

namespace {

// One file of a listing, opened and read whole, or nothing when it vanished,
// is not a regular file or cannot be read.
std::optional<FolderFile> read_listed_file(int folder_fd, const std::string& name,
                                           unsigned char kind, std::string& buffer) {
  // Non-blocking, so that a pipe in place of a file can never hold the call.
  FileDescriptor file(
      ::openat(folder_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) return std::nullopt;
  if (kind != DT_REG) {
    struct stat info;
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  }
  FolderFile read{name, {}};
  if (!read_open_file(file.get(), buffer, read.bytes)) return std::nullopt;
  return read;
}

// From this many files on, a folder is read by several readers at once: from
// a cold file cache each small file waits on the disk, and several waits in
// flight take a third of the time of one after another.
constexpr std::size_t kReadTogetherFrom = 64;
constexpr std::size_t kReaders = 8;

}  // namespace

Result<std::vector<FolderFile>> read_folder_files(
    const fs::path& path, const std::function<bool(std::string_view name)>& wanted) {
  if (has_nul(path)) return os_failure(EINVAL);
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return last_os_failure();
  const int folder_fd = ::dirfd(folder);
  std::vector<std::pair<std::string, unsigned char>> listed;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      const int error_number = errno;
      if (error_number != 0) {
        ::closedir(folder);
        return os_failure(error_number);
      }
      break;
    }
    const std::string_view name = entry->d_name;
    // The listing tells most entries' kind: folders, devices and the like
    // are passed over unopened; links and unknown kinds are looked at.
    const unsigned char kind = entry->d_type;
    if (kind != DT_REG && kind != DT_LNK && kind != DT_UNKNOWN) continue;
    if (name == "." || name == ".." || !wanted(name)) continue;
    listed.emplace_back(std::string(name), kind);
  }

  std::vector<std::optional<FolderFile>> read(listed.size());
  std::atomic<std::size_t> next{0};
  const auto reader = [&] {
    std::string buffer(64 * 1024, '\0');
    for (std::size_t i = next++; i < listed.size(); i = next++) {
      read[i] = read_listed_file(folder_fd, listed[i].first, listed[i].second, buffer);
    }
  };
  if (listed.size() < kReadTogetherFrom) {
    reader();
  } else {
    std::vector<std::jthread> readers;
    try {
      for (std::size_t i = 1; i < kReaders; ++i) readers.emplace_back(reader);
    } catch (const std::system_error&) {
      // No thread to spare: the readers there are, this one included, read the rest.
    }
    reader();
  }
  ::closedir(folder);

  std::vector<FolderFile> files;
  files.reserve(read.size());
  for (auto& file : read) {
    if (file) files.push_back(std::move(*file));
  }
  return files;
}

Result<std::vector<FolderEntry>> list_folder(const fs::path& path) {
  if (has_nul(path)) return os_failure(EINVAL);
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return last_os_failure();
  const int folder_fd = ::dirfd(folder);
  std::vector<FolderEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      const int error_number = errno;
      ::closedir(folder);
      if (error_number != 0) return os_failure(error_number);
      return entries;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !is_valid_utf8(name)) continue;
    struct stat info;
    if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    FolderEntry listed{std::string(name), FileKind::other, 0};
    if (S_ISREG(info.st_mode)) {
      listed.kind = FileKind::file;
      listed.size = static_cast<std::uint64_t>(info.st_size);
    } else if (S_ISDIR(info.st_mode)) {
      listed.kind = FileKind::folder;
    }
    entries.push_back(std::move(listed));
  }
}

std::optional<std::int64_t> latest_change_in_folder(const fs::path& path) {
  if (has_nul(path)) return std::nullopt;
  // The status-change time, which no program can set back, unlike the
  // modification time.
  const auto changed = [](const struct stat& info) {
    return static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
  };
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return std::nullopt;
  const int folder_fd = ::dirfd(folder);
  struct stat info;
  if (::fstat(folder_fd, &info) != 0) {
    ::closedir(folder);
    return std::nullopt;
  }
  std::int64_t latest = changed(info);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (::fstatat(folder_fd, entry->d_name, &info, 0) != 0) {
      ::closedir(folder);
      return std::nullopt;
    }
    latest = std::max(latest, changed(info));
  }
  const int error_number = errno;
  ::closedir(folder);
  if (error_number != 0) return std::nullopt;
  return latest;
}

std::optional<fs::path> config_folder() { return non_empty(g_get_user_config_dir()); }

std::optional<fs::path> data_folder() { return non_empty(g_get_user_data_dir()); }

std::optional<fs::path> cache_folder() { return non_empty(g_get_user_cache_dir()); }

std::optional<fs::path> documents_folder() {
  if (auto documents = non_empty(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS))) {
    return documents;
  }
  if (auto home = home_folder()) return *home / "Documents";
  return std::nullopt;
}

void choose_web_renderer() {
  constexpr const char* kDisableDmabuf = "WEBKIT_DISABLE_DMABUF_RENDERER";
  if (std::getenv(kDisableDmabuf) != nullptr) return;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().native().starts_with("renderD")) return;
  }
  ::setenv(kDisableDmabuf, "1", 0);
}

std::string file_uri(const fs::path& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree gchar* uri = g_file_get_uri(file);
  return uri;
}

Status open_with_default_handler(const std::string& uri) {
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    return fail(error != nullptr ? error->message : "The default handler could not be started.");
  }
  return done();
}

Status show_folder(const fs::path& folder) { return open_with_default_handler(file_uri(folder)); }

}  // namespace dovrel::platform
