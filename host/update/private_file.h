// The update's private files: the download, kept in the temporary folder
// from its check until it is installed. Each is made anew under a name no
// one else chose, and read again only as the plain file it was, never
// through a link put in its place.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "outcome.h"

namespace dovrel::update {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

struct PrivateFile {
  std::filesystem::path path;
  // Open for reading and writing ("w+b").
  FileHandle file;
};

// Makes a new, empty file in folder whose name starts with prefix, readable
// by this user alone. Fails with a text that says why.
Result<PrivateFile> create_private_file(const std::filesystem::path& folder,
                                        std::string_view prefix);

// Opens the file at path for reading; nothing when it is gone, cannot be
// read, or is a link.
FileHandle open_private_file(const std::filesystem::path& path);

}  // namespace dovrel::update
