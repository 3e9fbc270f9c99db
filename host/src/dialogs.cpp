#include "dialogs.h"

#include <nlohmann/json.hpp>

#include "gobject_ptr.h"
#include "platform.h"

namespace dovrel {

DialogAnswer NativeDialogs::pick_folder() {
  return run(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, std::nullopt);
}

DialogAnswer NativeDialogs::pick_save_file(std::string_view default_name) {
  return run(GTK_FILE_CHOOSER_ACTION_SAVE, default_name);
}

DialogAnswer NativeDialogs::pick_open_file() {
  return run(GTK_FILE_CHOOSER_ACTION_OPEN, std::nullopt);
}

void NativeDialogs::cancel() {
  if (showing_ != nullptr) gtk_native_dialog_hide(showing_);
}

DialogAnswer NativeDialogs::run(GtkFileChooserAction action,
                                std::optional<std::string_view> default_name) {
  // No title and no starting folder: the toolkit's defaults apply.
  GObjectPtr<GtkFileChooserNative> dialog(
      gtk_file_chooser_native_new(nullptr, parent_, action, nullptr, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  if (action != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) {
    GtkFileFilter* markdown = gtk_file_filter_new();
    gtk_file_filter_set_name(markdown, "Markdown");
    gtk_file_filter_add_pattern(markdown, "*.md");
    gtk_file_chooser_add_filter(chooser, markdown);
  }
  if (default_name) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, std::string(*default_name).c_str());
  }
  showing_ = GTK_NATIVE_DIALOG(dialog.get());
  const gint response = gtk_native_dialog_run(showing_);
  showing_ = nullptr;
  if (response != GTK_RESPONSE_ACCEPT) return std::optional<fs::path>();
  GCharPtr chosen(gtk_file_chooser_get_filename(chooser));
  if (!chosen) return std::optional<fs::path>();
  return std::optional<fs::path>(fs::path(chosen.get()));
}

DialogAnswer ScriptedDialogs::pick_folder() {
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

std::optional<DialogAnswer> ScriptedDialogs::scripted(std::string_view kind) {
  auto text = platform::read_file(script_);
  if (!text) return DialogAnswer(fail("The dialog script could not be read: " + text.error()));
  const auto script = nlohmann::json::parse(text.value(), nullptr, false);
  if (!script.is_object()) return DialogAnswer(fail("The dialog script is not a JSON object."));
  const auto answer = script.find(kind);
  if (answer == script.end()) return std::nullopt;
  if (answer->is_null()) return DialogAnswer(std::optional<fs::path>());
  if (!answer->is_string()) return DialogAnswer(fail("The dialog script's answer is not a path."));
  return DialogAnswer(std::optional<fs::path>(fs::path(answer->get<std::string>())));
}

}  // namespace dovrel
