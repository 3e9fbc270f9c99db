// Reading and writing one whole text file that the user chose in a dialog
// (the journal's export and import).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

// A file the user chose in a dialog: the text the page received and the path
// it stands for (the two differ when the name is not valid UTF-8).
struct ChosenFile {
  std::string text;
  fs::path path;
};

inline constexpr std::string_view kNotChosenForReading =
    "Only the file chosen in the open dialog can be read.";
inline constexpr std::string_view kNotChosenForWriting =
    "Only the file chosen in the save dialog can be written.";

// The whole file as text, unchanged. Only the file the open dialog answered
// last can be read; any other path fails without being touched.
Result<std::string> read_text_file(const std::optional<ChosenFile>& last_opened,
                                   std::string_view path);

// Replaces the file with the contents through `safe_write`. Only the file the
// save dialog answered last can be written.
Status write_text_file(const std::optional<ChosenFile>& last_saved, std::string_view path,
                       std::string_view contents);

}  // namespace dovrel
