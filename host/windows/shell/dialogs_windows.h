// The Windows dialogs behind the commands: the folder chooser and the save
// and open dialogs (the shell's IFileOpenDialog and IFileSaveDialog) and the
// question (a task dialog with Cancel as the default), modal over the window.
// COM is initialised apartment-threaded on the window's thread.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "dialog_service.h"

namespace dovrel::windows {

namespace fs = std::filesystem;

// Where the dialogs start, asked anew for each one (as on Linux): the folder
// chooser in the journal folder, the export and import dialogs in the
// documents folder.
struct DialogFolders {
  std::function<std::optional<fs::path>()> journal;
  std::function<std::optional<fs::path>()> documents;
};

// The journal folder the settings remember (else the default one) and the
// user's documents folder.
DialogFolders system_dialog_folders();

class WindowsDialogs : public Dialogs {
 public:
  WindowsDialogs(HWND parent, DialogFolders folders)
      : parent_(parent), folders_(std::move(folders)) {}
  DialogAnswer pick_folder() override;
  DialogAnswer pick_save_file(std::string_view default_name) override;
  DialogAnswer pick_open_file() override;
  QuestionAnswer confirm(std::string_view message, std::string_view accept) override;

 private:
  HWND parent_;
  DialogFolders folders_;
};

}  // namespace dovrel::windows
