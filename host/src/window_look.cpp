#include "window_look.h"

#include <algorithm>
#include <string_view>

#include "dictionaries.h"

namespace dovrel {
namespace {

bool ends_with_dark(std::string_view name) {
  const auto lower_end = [&](std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(),
                      [](char a, char b) { return g_ascii_tolower(a) == b; });
  };
  return lower_end(":dark") || lower_end("-dark");
}

// The desktop's colour scheme ("prefer-dark") where its schema is installed;
// looked up first, since asking GSettings for an unknown schema aborts.
bool colour_scheme_prefers_dark() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return false;
  g_autoptr(GSettingsSchema) schema =
      g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
  if (schema == nullptr || !g_settings_schema_has_key(schema, "color-scheme")) return false;
  g_autoptr(GSettings) settings = g_settings_new("org.gnome.desktop.interface");
  g_autofree gchar* scheme = g_settings_get_string(settings, "color-scheme");
  return scheme != nullptr && std::string_view(scheme) == "prefer-dark";
}

}  // namespace

WindowLook::WindowLook(WebKitWebContext* context)
    : context_(context), dictionaries_(installed_dictionaries(system_dictionary_folders())) {
  GtkSettings* gtk = gtk_settings_get_default();
  gboolean prefer_dark = FALSE;
  g_autofree gchar* theme = nullptr;
  if (gtk != nullptr) {
    g_object_get(gtk, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme,
                 nullptr);
  }
  const char* forced_theme = g_getenv("GTK_THEME");
  desktop_prefers_dark_ = prefer_dark || (theme != nullptr && ends_with_dark(theme)) ||
                          (forced_theme != nullptr && ends_with_dark(forced_theme)) ||
                          colour_scheme_prefers_dark();
  apply(Preferences{});
}

void WindowLook::apply(const Preferences& preferences) {
  const std::string theme = preferences.theme.value_or("system");
  const bool dark = theme == "dark" || (theme == "system" && desktop_prefers_dark_);
  if (GtkSettings* gtk = gtk_settings_get_default(); gtk != nullptr) {
    g_object_set(gtk, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  }

  const bool spelling = preferences.spell_check.value_or(true);
  std::vector<std::string> languages;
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
  for (const std::string& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context_, names.data());
  webkit_web_context_set_spell_checking_enabled(context_, spelling && !languages.empty());
}

}  // namespace dovrel
