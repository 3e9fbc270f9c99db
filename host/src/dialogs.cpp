/*
 * Asks the user through GTK dialogs, or takes the answers from a JSON script and falls back to the
 * real dialogs. The three file dialogs of NativeDialogs share run(), where cancelling is a
 * successful answer without a path, not a failure. While a dialog runs its own nested main loop,
 * showing_ or asking_ points to it, which is how cancel() can reach it from that loop.
 */
#include "dialogs.h"

#include <nlohmann/json.hpp>

#include "platform.h"
#include "settings.h"

namespace dovrel {
namespace {

// The folder, when it is one.
std::optional<fs::path> existing_folder(const std::optional<fs::path>& path) {
  if (!path || platform::file_kind(*path) != platform::FileKind::folder) return std::nullopt;
  return path;
}

// The journal folder the settings remember, else the default one, which the
// page remembers at its first start.
std::optional<fs::path> remembered_journal_folder() {
  // Any failure here, be it no settings path, settings that do not load or no remembered folder,
  // falls through to the default. The folder may no longer exist; pick_folder checks that.
  if (auto file = settings_path(platform::config_folder())) {
    auto settings = load_settings(file.value());
    if (settings && settings.value().data_dir) return fs::path(*settings.value().data_dir);
  }
  auto folder = default_data_dir(platform::documents_folder());
  if (!folder) return std::nullopt;
  return fs::path(folder.value());
}

}  // namespace

DialogFolders system_dialog_folders() {
  return DialogFolders{remembered_journal_folder, platform::documents_folder};
}

DialogAnswer NativeDialogs::pick_folder() {
  // A journal folder that is gone leaves the documents folder to start in.
  auto start = existing_folder(folders_.journal());
  if (!start) start = existing_folder(folders_.documents());
  return run(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, kPickFolderTitle, kPickFolderAccept, start,
             std::nullopt);
}

DialogAnswer NativeDialogs::pick_save_file(std::string_view default_name) {
  return run(GTK_FILE_CHOOSER_ACTION_SAVE, kExportTitle, nullptr,
             existing_folder(folders_.documents()), default_name);
}

DialogAnswer NativeDialogs::pick_open_file() {
  return run(GTK_FILE_CHOOSER_ACTION_OPEN, kImportTitle, nullptr,
             existing_folder(folders_.documents()), std::nullopt);
}

QuestionAnswer NativeDialogs::confirm(std::string_view message, std::string_view accept) {
  // The "%s" keeps percent signs in the message from being read as format directives. The texts
  // are copied into strings because a string_view need not end in a null byte.
  GtkWidget* widget = gtk_message_dialog_new(
      parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", std::string(message).c_str());
  GtkDialog* dialog = GTK_DIALOG(widget);
  gtk_dialog_add_button(dialog, "Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(dialog, std::string(accept).c_str(), GTK_RESPONSE_ACCEPT);
  // Enter alone must not throw a journal away.
  gtk_dialog_set_default_response(dialog, GTK_RESPONSE_CANCEL);
  // Set before the nested loop starts and cleared before the widget is destroyed, so that cancel()
  // does not reach a destroyed dialog.
  asking_ = dialog;
  const gint response = gtk_dialog_run(dialog);
  asking_ = nullptr;
  gtk_widget_destroy(widget);
  // Every other response counts as no, including the delete event GTK reports when the dialog is
  // closed.
  return response == GTK_RESPONSE_ACCEPT;
}

void NativeDialogs::cancel() {
  // Both pointers are null when no dialog runs, and then nothing happens. A Cancel response ends
  // gtk_dialog_run just as the button would.
  if (showing_ != nullptr) gtk_native_dialog_hide(showing_);
  if (asking_ != nullptr) gtk_dialog_response(asking_, GTK_RESPONSE_CANCEL);
}

DialogAnswer NativeDialogs::run(GtkFileChooserAction action, const char* title, const char* accept,
                                const std::optional<fs::path>& start,
                                std::optional<std::string_view> default_name) {
  // Without an accept label the toolkit's own ("Save", "Open") applies.
  g_autoptr(GtkFileChooserNative) dialog =
      gtk_file_chooser_native_new(title, parent_, action, accept, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (start) gtk_file_chooser_set_current_folder(chooser, start->c_str());
  if (action != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) {
    // The filter limits which files are listed; it adds no ".md" to a typed name. The chooser
    // takes over the filter's floating reference, so it is not released here.
    GtkFileFilter* markdown = gtk_file_filter_new();
    gtk_file_filter_set_name(markdown, "Markdown");
    gtk_file_filter_add_pattern(markdown, "*.md");
    gtk_file_chooser_add_filter(chooser, markdown);
  }
  // Only pick_save_file passes a name. GTK 3 does not ask before an existing file is chosen for
  // saving unless this confirmation is turned on.
  if (default_name) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, std::string(*default_name).c_str());
  }
  showing_ = GTK_NATIVE_DIALOG(dialog);
  const gint response = gtk_native_dialog_run(showing_);
  showing_ = nullptr;
  if (response != GTK_RESPONSE_ACCEPT) return std::optional<fs::path>();
  g_autofree gchar* chosen = gtk_file_chooser_get_filename(chooser);
  // GTK gives no filename when the choice has no local path; that counts as cancelled.
  if (chosen == nullptr) return std::optional<fs::path>();
  return std::optional<fs::path>(fs::path(chosen));
}

DialogAnswer ScriptedDialogs::pick_folder() {
  // An answer here may also be a failure, which is returned as it is; the real dialog shows only
  // when the script has no such member.
  if (auto answer = scripted("pick_folder")) return std::move(*answer);
  return real_.pick_folder();
}

DialogAnswer ScriptedDialogs::pick_save_file(std::string_view default_name) {
  if (auto answer = scripted("pick_save_file")) return std::move(*answer);
  return real_.pick_save_file(default_name);
}

DialogAnswer ScriptedDialogs::pick_open_file() {
  if (auto answer = scripted("pick_open_file")) return std::move(*answer);
  return real_.pick_open_file();
}

QuestionAnswer ScriptedDialogs::confirm(std::string_view message, std::string_view accept) {
  auto member = script_member("confirm");
  if (!member) return real_.confirm(message, accept);
  // A broken script fails the question instead of showing the real one. Null fails too, as a
  // question has no cancelled answer apart from false.
  if (!*member) return QuestionAnswer(member->failure());
  if (!member->value().is_boolean()) {
    return QuestionAnswer(fail("The dialog script's answer is not true or false."));
  }
  return member->value().get<bool>();
}

std::optional<Result<nlohmann::json>> ScriptedDialogs::script_member(std::string_view kind) {
  using Member = Result<nlohmann::json>;
  auto text = platform::read_file(script_);
  if (!text) return Member(fail("The dialog script could not be read: " + text.error()));
  // The false turns off exceptions: malformed text gives a discarded value, which is no object and
  // so fails the next check.
  const auto script = nlohmann::json::parse(text.value(), nullptr, false);
  if (!script.is_object()) return Member(fail("The dialog script is not a JSON object."));
  const auto answer = script.find(kind);
  // A missing member and a null one differ: {} leads to the real dialog, while {"pick_folder":
  // null} is an answer, read as cancelled.
  if (answer == script.end()) return std::nullopt;
  return Member(*answer);
}

std::optional<DialogAnswer> ScriptedDialogs::scripted(std::string_view kind) {
  auto member = script_member(kind);
  if (!member) return std::nullopt;
  if (!*member) return DialogAnswer(member->failure());
  const nlohmann::json& answer = member->value();
  if (answer.is_null()) return DialogAnswer(std::optional<fs::path>());
  if (!answer.is_string()) return DialogAnswer(fail("The dialog script's answer is not a path."));
  // The path is passed on without a check that it exists.
  return DialogAnswer(std::optional<fs::path>(fs::path(answer.get<std::string>())));
}

}  // namespace dovrel
