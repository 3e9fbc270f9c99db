/*
 * Creates and reopens the update's private files through POSIX descriptors, each handed to a stdio
 * stream that then owns it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "private_file.h"

namespace dovrel::update {

Result<PrivateFile> create_private_file(const std::filesystem::path& folder,
                                        std::string_view prefix) {
  // mkostemp overwrites the six X in place, so this string afterwards holds the real name.
  std::string path_template = (folder / (std::string(prefix) + "XXXXXX")).string();
  // mkostemp makes the file with mode 0600.
  int fd = ::mkostemp(path_template.data(), O_CLOEXEC);
  if (fd < 0)
    return fail("Could not create a file for the update: " + std::string(std::strerror(errno)));
  FileHandle file(::fdopen(fd, "w+b"));
  // Without a stream nothing owns fd or the new file.
  if (!file) {
    ::close(fd);
    ::unlink(path_template.c_str());
    return fail("Could not create a file for the update.");
  }
  return PrivateFile{path_template, std::move(file)};
}

FileHandle open_private_file(const std::filesystem::path& path) {
  // O_NOFOLLOW refuses a link only as the last part of path.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  FileHandle file(::fdopen(fd, "rb"));
  if (!file) ::close(fd);
  return file;
}

}  // namespace dovrel::update
