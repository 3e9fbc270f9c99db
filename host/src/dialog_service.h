// What the commands ask of the dialogs: a folder chooser and the save and
// open dialogs, each answering a path or nothing when cancelled; and a
// yes-or-no question. The desktop's own dialogs are in dialogs.h; this
// interface needs no toolkit.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

// The dialogs' titles, the same on every desktop.
inline constexpr const char* kPickFolderTitle = "Choose the journal folder";
inline constexpr const char* kExportTitle = "Export the journal";
inline constexpr const char* kImportTitle = "Import a journal export";

// A dialog's answer: the chosen path, or nothing when the user cancelled.
using DialogAnswer = Result<std::optional<fs::path>>;

// A question's answer: true for its accept button, false for Cancel or a
// dialog closed without an answer.
using QuestionAnswer = Result<bool>;

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual DialogAnswer pick_folder() = 0;
  // A save dialog with the file name field filled in with `default_name`.
  virtual DialogAnswer pick_save_file(std::string_view default_name) = 0;
  virtual DialogAnswer pick_open_file() = 0;
  // The message with two buttons: "Cancel" and `accept`.
  virtual QuestionAnswer confirm(std::string_view message, std::string_view accept) = 0;
};

}  // namespace dovrel
