// The desktop's file dialogs: a folder chooser and the save and open dialogs
// for Markdown files; and, for tests only, dialogs that answer from a script.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "dialog_service.h"
#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

// GTK's native file choosers, modal over the window. Each holds the caller
// (and with it the command queue) until the user answers.
class NativeDialogs : public Dialogs {
 public:
  explicit NativeDialogs(GtkWindow* parent) : parent_(parent) {}
  DialogAnswer pick_folder() override;
  DialogAnswer pick_save_file(std::string_view default_name) override;
  DialogAnswer pick_open_file() override;
  // Ends a dialog that is showing, as if cancelled; used when the window goes.
  void cancel();

 private:
  DialogAnswer run(GtkFileChooserAction action, std::optional<std::string_view> default_name);
  GtkWindow* parent_;
  GtkNativeDialog* showing_ = nullptr;
};

// For tests: answers from a JSON file, read anew for every dialog, whose
// members "pick_folder", "pick_save_file" and "pick_open_file" hold a path or
// null (cancelled). A dialog the file does not name is shown for real.
class ScriptedDialogs : public Dialogs {
 public:
  ScriptedDialogs(fs::path script, Dialogs& real) : script_(std::move(script)), real_(real) {}
  DialogAnswer pick_folder() override;
  DialogAnswer pick_save_file(std::string_view default_name) override;
  DialogAnswer pick_open_file() override;

 private:
  // The scripted answer for a dialog, or nothing when the script names none.
  std::optional<DialogAnswer> scripted(std::string_view kind);
  fs::path script_;
  Dialogs& real_;
};

}  // namespace dovrel
