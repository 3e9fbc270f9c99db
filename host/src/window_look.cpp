/*
 * Turns the reader's choices into GTK's prefer-dark property and the web context's spell checking.
 * The constructor gathers what the choices are weighed against (dictionaries, desktop settings,
 * GTK's own value) and then applies a default set. `apply` stores the choices it is given, so a
 * change of the desktop's colour scheme can replay them, and it ends in `set_spelling_wanted`,
 * where the page's last request meets the list of usable languages.
 */
#include "window_look.h"

#include <algorithm>
#include <string_view>

#include "dictionaries.h"

namespace dovrel {
namespace {

// Lowers only the characters of the name, so the suffixes must be written in lower case:
// "Yaru-Dark" matches, while plain "dark" is shorter than either suffix and does not.
bool ends_with_dark(std::string_view name) {
  const auto lower_end = [&](std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(),
                      [](char a, char b) { return g_ascii_tolower(a) == b; });
  };
  return lower_end(":dark") || lower_end("-dark");
}

constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";
constexpr const char* kColourScheme = "color-scheme";

// The desktop's interface settings where their schema with the colour scheme
// is installed, else none: asking GSettings for an unknown schema aborts.
GSettings* interface_settings() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return nullptr;
  g_autoptr(GSettingsSchema) schema =
      g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE);
  // The key is checked as well as the schema, because reading a key the schema lacks aborts too.
  if (schema == nullptr || !g_settings_schema_has_key(schema, kColourScheme)) return nullptr;
  return g_settings_new(kInterfaceSchema);
}

}  // namespace

WindowLook::WindowLook(WebKitWebContext* context)
    : context_(context),
      dictionaries_(installed_dictionaries(system_dictionary_folders())),
      interface_(interface_settings()) {
  GtkSettings* gtk = gtk_settings_get_default();
  gboolean prefer_dark = FALSE;
  if (gtk != nullptr) g_object_get(gtk, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
  // GTK's own setting as the desktop gave it, before the choices change it.
  gtk_prefers_dark_ = prefer_dark;
  if (interface_ != nullptr) {
    // The desktop's colour scheme changed: a page that follows the system follows it.
    g_signal_connect(interface_, "changed::color-scheme",
                     G_CALLBACK(+[](GSettings*, gchar*, gpointer self) {
                       auto* look = static_cast<WindowLook*>(self);
                       look->apply(look->applied_);
                     }),
                     this);
  }
  apply(Preferences{});
}

WindowLook::~WindowLook() {
  // The unref need not drop the last reference, so the handler that carries `this` goes first;
  // otherwise a later change could call into a destroyed object.
  if (interface_ != nullptr) {
    g_signal_handlers_disconnect_by_data(interface_, this);
    g_object_unref(interface_);
  }
}

bool WindowLook::desktop_prefers_dark() const {
  g_autofree gchar* theme = nullptr;
  if (GtkSettings* gtk = gtk_settings_get_default(); gtk != nullptr) {
    g_object_get(gtk, "gtk-theme-name", &theme, nullptr);
  }
  const char* forced_theme = g_getenv("GTK_THEME");
  g_autofree gchar* scheme =
      interface_ != nullptr ? g_settings_get_string(interface_, kColourScheme) : nullptr;
  // One dark source is enough, so a "prefer-light" scheme does not outweigh a dark theme name. The
  // saved `gtk_prefers_dark_` is used because `apply` overwrites the live property: read back
  // after a "dark" choice, it would keep "system" dark.
  return gtk_prefers_dark_ || (theme != nullptr && ends_with_dark(theme)) ||
         (forced_theme != nullptr && ends_with_dark(forced_theme)) ||
         (scheme != nullptr && std::string_view(scheme) == "prefer-dark");
}

void WindowLook::apply(const Preferences& preferences) {
  applied_ = preferences;
  const std::string theme = preferences.theme.value_or("system");
  // A theme text other than "dark" or "system" comes out light.
  const bool dark = theme == "dark" || (theme == "system" && desktop_prefers_dark());
  if (GtkSettings* gtk = gtk_settings_get_default(); gtk != nullptr) {
    g_object_set(gtk, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  }

  const bool spelling = preferences.spell_check.value_or(true);
  std::vector<std::string> languages;
  // A chosen language without an installed dictionary falls back to the system's languages.
  if (preferences.spell_language && std::find(dictionaries_.begin(), dictionaries_.end(),
                                              *preferences.spell_language) != dictionaries_.end()) {
    languages = {*preferences.spell_language};
  } else {
    std::vector<std::string> locales;
    for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
      locales.emplace_back(*name);
    }
    languages = system_spell_languages(dictionaries_, locales);
  }
  std::vector<const gchar*> names;
  // The pointers borrow from `languages`, which must stay unchanged until the call below; the list
  // ends with a null.
  for (const std::string& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context_, names.data());
  // Empty means either spelling is off or no language was found, so one test covers both.
  spell_languages_ = spelling ? languages : std::vector<std::string>{};
  // Replays the page's last request, so new choices count at once.
  set_spelling_wanted(spelling_wanted_);
}

void WindowLook::set_spelling_wanted(bool wanted) {
  spelling_wanted_ = wanted;
  webkit_web_context_set_spell_checking_enabled(context_, wanted && !spell_languages_.empty());
}

}  // namespace dovrel
