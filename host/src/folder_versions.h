// What a journal file on disk holds, named by a short fingerprint of its
// bytes (a "version"), so that the page can say which contents it last read
// or wrote and a write can refuse to replace anything else. The host keeps
// no versions itself: they travel with each command.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal_files.h"
#include "result.h"

namespace dovrel {

// The version of a file's bytes: the lower-case hexadecimal SHA-256 digest.
std::string content_version(std::string_view bytes);

// The version of the file at the path now, or nothing when there is no
// file there.
Result<std::optional<std::string>> current_version(const fs::path& path);

// Relative path to the version the page believes the folder holds there;
// nothing means "absent".
using ExpectedVersions = std::map<std::string, std::optional<std::string>>;

// The relative paths, in the order of `paths`, whose file does not hold the
// expected version now. Every path must have an expectation; a path the
// journal rule refuses fails with "Invalid journal path.".
Result<std::vector<std::string>> differing_files(const fs::path& root,
                                                 const std::vector<std::string>& paths,
                                                 const ExpectedVersions& expected);

// Journal files read one by one: the texts of those that exist and are
// UTF-8, and the versions of all that exist.
struct VersionedFiles {
  FolderFiles files;
  std::map<std::string, std::string> versions;
  // The root itself is not there (removed or renamed as a whole).
  bool missing = false;
};

// Reads the named journal files of a folder. Absent files are left out of
// both maps; a file that is not UTF-8 has a version but no text.
Result<VersionedFiles> read_files(const fs::path& root, const std::vector<std::string>& paths);

// The versions of the given texts, as they are written.
std::map<std::string, std::string> versions_of(const FolderFiles& files);

}  // namespace dovrel
