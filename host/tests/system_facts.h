// What the tests need to know about the system they run on: the texts it
// gives for the failures the tests provoke (Linux and Windows word them
// differently and number them differently), and a file name that is not
// valid Unicode (bytes on Linux, a lone surrogate on Windows).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform.h"
#endif

namespace dovrel::testing {

namespace fs = std::filesystem;

#ifdef _WIN32
// Writing, replacing or deleting where a folder is.
inline const std::string kIsAFolderError = platform::os_error_text(ERROR_ACCESS_DENIED);
// Making a folder below a file.
inline const std::string kNotAFolderError = platform::os_error_text(ERROR_PATH_NOT_FOUND);
// Making a folder where a file is.
inline const std::string kFileInTheWayError = platform::os_error_text(ERROR_ALREADY_EXISTS);
inline const std::string kNoSuchFileError = platform::os_error_text(ERROR_FILE_NOT_FOUND);
// "café" with its last letter not valid Unicode.
inline const fs::path kNotUnicodeName = fs::path(L"caf\xD800");
#else
inline const std::string kIsAFolderError = "Is a directory (os error 21)";
inline const std::string kNotAFolderError = "Not a directory (os error 20)";
inline const std::string kFileInTheWayError = "Not a directory (os error 20)";
inline const std::string kNoSuchFileError = "No such file or directory (os error 2)";
inline const fs::path kNotUnicodeName = fs::path("caf\xE9");
#endif
// How the page sees that name.
inline const std::string kNotUnicodeNameText = "caf\xEF\xBF\xBD";

// Whether a file can be made at the path (Wine, unlike NTFS, cannot store a
// name that is not valid Unicode). Leaves nothing behind.
inline bool can_hold(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream probe(path, std::ios::binary);
  const bool made = probe.good() && fs::exists(path);
  probe.close();
  fs::remove(path, error);
  return made;
}

}  // namespace dovrel::testing
