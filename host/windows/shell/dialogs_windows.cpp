/*
 * Shows the shell's modal file dialogs and a yes-or-no question over the parent window. The three
 * pick methods choose a title and a starting folder and share one routine, which answers with a
 * path, with an empty optional when the user cancels, or with a failure carrying the system's
 * text. The file dialogs are COM objects, so the calling thread must have COM initialised before a
 * pick method runs.
 */
#include "dialogs_windows.h"

#include <commctrl.h>
#include <shobjidl.h>

#include "com.h"
#include "platform.h"
#include "platform_windows.h"
#include "settings.h"

namespace dovrel::windows {
namespace {

using platform::windows::wide_from_utf8;

// The folder, when it is one.
std::optional<fs::path> existing_folder(const std::optional<fs::path>& path) {
  if (!path || platform::file_kind(*path) != platform::FileKind::folder) return std::nullopt;
  return path;
}

// The folder saved in the settings wins; if the settings cannot be read or name none, the default
// folder is used, and without one the answer is empty. Whether the folder exists is left to
// existing_folder.
std::optional<fs::path> remembered_journal_folder() {
  if (auto file = settings_path(platform::config_folder())) {
    auto settings = load_settings(file.value());
    if (settings && settings.value().data_dir) {
      return platform::path_from_text(*settings.value().data_dir);
    }
  }
  auto folder = default_data_dir(platform::documents_folder());
  if (!folder) return std::nullopt;
  return platform::path_from_text(folder.value());
}

// Keeps the low 16 bits, which hold the Win32 error code when the HRESULT wraps one: 0x80070005
// becomes 5, access denied.
std::string system_failure(HRESULT result) {
  return platform::os_error_text(static_cast<int>(HRESULT_CODE(result)));
}

enum class FileDialog { folder, save, open };

DialogAnswer run_file_dialog(HWND parent, FileDialog kind, const wchar_t* title,
                             const std::optional<fs::path>& start,
                             std::optional<std::string_view> default_name) {
  IFileDialog* raw = nullptr;
  // Both interfaces derive from IFileDialog, so one pointer type serves for either dialog.
  const CLSID& type = kind == FileDialog::save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog;
  const IID& interface_id = kind == FileDialog::save ? IID_IFileSaveDialog : IID_IFileOpenDialog;
  HRESULT result = CoCreateInstance(type, nullptr, CLSCTX_INPROC_SERVER, interface_id,
                                    reinterpret_cast<void**>(&raw));
  if (FAILED(result)) return fail(system_failure(result));
  // Creation already handed out a reference; adopting it avoids a second AddRef that nothing would
  // release.
  ComPtr<IFileDialog> dialog = ComPtr<IFileDialog>::adopt(raw);
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Added to the dialog's default options rather than replacing them. Limiting choices to the file
  // system matters below, where a file system path is asked of the chosen item.
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  if (kind == FileDialog::folder) options |= FOS_PICKFOLDERS;
  if (kind == FileDialog::save) options |= FOS_OVERWRITEPROMPT;
  if (kind == FileDialog::open) options |= FOS_FILEMUSTEXIST;
  dialog->SetOptions(options);
  dialog->SetTitle(title);
  if (kind == FileDialog::folder) dialog->SetOkButtonLabel(L"Choose");
  if (kind != FileDialog::folder) {
    const COMDLG_FILTERSPEC markdown[] = {{L"Markdown", L"*.md"}};
    dialog->SetFileTypes(1, markdown);
    dialog->SetDefaultExtension(L"md");
  }
  if (default_name) dialog->SetFileName(wide_from_utf8(*default_name).c_str());
  // A start folder that cannot be turned into a shell item is no failure: the dialog then opens
  // where the system chooses.
  if (start) {
    IShellItem* folder = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(start->c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(&folder)))) {
      dialog->SetFolder(folder);
      folder->Release();
    }
  }
  result = dialog->Show(parent);
  // Cancelling arrives as a failing HRESULT, so it must be tested before FAILED or it would be
  // reported as an error.
  if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::optional<fs::path>();
  if (FAILED(result)) return fail(system_failure(result));
  IShellItem* chosen = nullptr;
  if (FAILED(dialog->GetResult(&chosen)) || chosen == nullptr) return std::optional<fs::path>();
  CoText path;
  result = chosen->GetDisplayName(SIGDN_FILESYSPATH, path.put());
  chosen->Release();
  if (FAILED(result)) return fail(system_failure(result));
  return std::optional<fs::path>(fs::path(path.value()));
}

}  // namespace

// Passes the functions, not their results, so the folders are looked up afresh each time a dialog
// opens.
DialogFolders system_dialog_folders() {
  return DialogFolders{remembered_journal_folder, platform::documents_folder};
}

DialogAnswer WindowsDialogs::pick_folder() {
  // A journal folder that is gone leaves the documents folder to start in.
  auto start = existing_folder(folders_.journal());
  if (!start) start = existing_folder(folders_.documents());
  return run_file_dialog(parent_, FileDialog::folder, wide_from_utf8(kPickFolderTitle).c_str(),
                         start, std::nullopt);
}

DialogAnswer WindowsDialogs::pick_save_file(std::string_view default_name) {
  return run_file_dialog(parent_, FileDialog::save, wide_from_utf8(kExportTitle).c_str(),
                         existing_folder(folders_.documents()), default_name);
}

DialogAnswer WindowsDialogs::pick_open_file() {
  return run_file_dialog(parent_, FileDialog::open, wide_from_utf8(kImportTitle).c_str(),
                         existing_folder(folders_.documents()), std::nullopt);
}

QuestionAnswer WindowsDialogs::confirm(std::string_view message, std::string_view accept) {
  // The config below holds bare pointers into these strings, so they must live until the dialog
  // has closed.
  const std::wstring text = wide_from_utf8(message);
  const std::wstring accept_label = wide_from_utf8(accept);
  const TASKDIALOG_BUTTON buttons[] = {{IDOK, accept_label.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = parent_;
  config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW | TDF_ALLOW_DIALOG_CANCELLATION;
  config.pszWindowTitle = L"Dovrel";
  config.pszContent = text.c_str();
  config.cButtons = 1;
  config.pButtons = buttons;
  config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
  // Enter alone must not throw a journal away.
  config.nDefaultButton = IDCANCEL;
  // Only the accept button yields IDOK; Cancel, Escape and closing the window all answer false.
  int chosen = IDCANCEL;
  const HRESULT result = TaskDialogIndirect(&config, &chosen, nullptr, nullptr);
  if (FAILED(result)) return fail(system_failure(result));
  return chosen == IDOK;
}

}  // namespace dovrel::windows
