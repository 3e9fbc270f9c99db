// The desktop's dialogs: a folder chooser, the save and open dialogs for
// Markdown files and a question; and, for tests only, dialogs that answer
// from a script.
#pragma once

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "dialog_service.h"
#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

inline constexpr const char* kPickFolderAccept = "_Choose";

// Where the dialogs start, asked anew for each one: the folder chooser in the
// journal folder, the export and import dialogs in the documents folder (an
// export is a document of the user's, not part of the journal folder). A
// folder that is not there leaves the toolkit's own choice.
struct DialogFolders {
  std::function<std::optional<fs::path>()> journal;
  std::function<std::optional<fs::path>()> documents;
};

// The journal folder the settings remember (else the default one) and the
// user's documents folder.
DialogFolders system_dialog_folders();

// GTK's native file choosers, modal over the window, each titled by what it is
// for. Each holds the caller (and with it the command queue) until the user
// answers.
class NativeDialogs : public Dialogs {
 public:
  NativeDialogs(GtkWindow* parent, DialogFolders folders)
      : parent_(parent), folders_(std::move(folders)) {}
  DialogAnswer pick_folder() override;
  DialogAnswer pick_save_file(std::string_view default_name) override;
  DialogAnswer pick_open_file() override;
  // GTK's message dialog, modal over the window, with Cancel as the default.
  QuestionAnswer confirm(std::string_view message, std::string_view accept) override;
  // Ends a dialog that is showing, as if cancelled; used when the window goes.
  void cancel();

 private:
  DialogAnswer run(GtkFileChooserAction action, const char* title, const char* accept,
                   const std::optional<fs::path>& start,
                   std::optional<std::string_view> default_name);
  GtkWindow* parent_;
  DialogFolders folders_;
  GtkNativeDialog* showing_ = nullptr;
  GtkDialog* asking_ = nullptr;
};

// For tests: answers from a JSON file, read anew for every dialog, whose
// members "pick_folder", "pick_save_file" and "pick_open_file" hold a path or
// null (cancelled), and "confirm" true or false. A dialog the file does not
// name is shown for real.
class ScriptedDialogs : public Dialogs {
 public:
  ScriptedDialogs(fs::path script, Dialogs& real) : script_(std::move(script)), real_(real) {}
  DialogAnswer pick_folder() override;
  DialogAnswer pick_save_file(std::string_view default_name) override;
  DialogAnswer pick_open_file() override;
  QuestionAnswer confirm(std::string_view message, std::string_view accept) override;

 private:
  // The script's member for a dialog, or nothing when the script names none.
  std::optional<Result<nlohmann::json>> script_member(std::string_view kind);
  // The scripted answer for a file dialog, or nothing when the script names none.
  std::optional<DialogAnswer> scripted(std::string_view kind);
  fs::path script_;
  Dialogs& real_;
};

}  // namespace dovrel
