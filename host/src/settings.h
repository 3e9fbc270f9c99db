// The remembered settings, kept in settings.json under the user's
// configuration folder: the journal folder and the reader's choices (theme,
// text size, spelling, the hour a day starts, on this day); and where the
// journal folder lies when nothing is remembered.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

inline constexpr std::string_view kApplicationIdentifier = "app.dovrel.journal";
inline constexpr std::string_view kProductName = "Dovrel";
inline constexpr std::string_view kUnknownPath = "unknown path";
inline constexpr std::string_view kInvalidFolder = "Invalid folder.";

// The reader's choices; each is absent while it was never made, or when the
// file held a value the program does not know.
struct Preferences {
  std::optional<std::string> theme;  // "system", "light" or "dark"
  std::optional<int> text_size;      // percent, 80 to 200
  std::optional<bool> spell_check;
  std::optional<std::string> spell_language;  // a dictionary name such as "en_US"
  std::optional<int> day_start_hour;          // 0 (midnight) to 6
  std::optional<bool> on_this_day;
  bool operator==(const Preferences&) const = default;
};

// The settings record: the journal folder, or none, and the choices.
struct Settings {
  Settings(std::optional<std::string> folder = std::nullopt, Preferences choices = {})
      : data_dir(std::move(folder)), preferences(std::move(choices)) {}
  std::optional<std::string> data_dir;
  Preferences preferences;
  bool operator==(const Settings&) const = default;
};

// Hands a URI to the desktop's default handler (the platform's, or a fake).
using UriOpener = std::function<Status(const std::string& uri)>;

// Shows a folder in the file manager (the platform's, or a fake).
using FolderShower = std::function<Status(const fs::path& folder)>;

// "<config folder>/app.dovrel.journal/settings.json", creating the folder on
// every call. Fails with "unknown path" when there is no config folder.
Result<fs::path> settings_path(const std::optional<fs::path>& config_folder);

// A dictionary name as the spell checker takes it ("en_US", "de-CH",
// "pt_BR_ortho"): letters, digits, "_" and "-", at most 32 of them.
bool is_dictionary_name(const std::string& name);

// Reads settings text: a JSON object whose `dataDir` is text, null or
// absent. A second `dataDir`, a `dataDir` of another type, anything but an
// object, or anything after it fails with the reader's description, line and
// column. The choices' members are taken when they hold a known value;
// unknown members and unknown values are ignored.
Result<Settings> parse_settings(std::string_view text);

// The choices among a JSON value's members that hold a known value; nothing
// when the value is not an object.
Preferences read_preferences(const nlohmann::json& members);

// The choices as a JSON object of the members that are set.
nlohmann::json preferences_json(const Preferences& preferences);

// The written form: "{", the `dataDir` member, one line for each choice
// that is set, "}", with no line feed at the end. Without choices it is the
// three lines older versions wrote.
std::string format_settings(const Settings& settings);

// The settings in the file; no file means no folder remembered.
Result<Settings> load_settings(const fs::path& file);

// The choices in the file, as far as it can be read as JSON at all: a file
// whose `dataDir` is damaged still gives its choices. Nothing when there is
// no file or it is not JSON.
Preferences readable_preferences(const fs::path& file);

// Replaces the file with the written form of the settings.
Status save_settings(const fs::path& file, const Settings& settings);

// "<documents folder>/Dovrel" as text; fails with "unknown path" when there
// is no documents folder. Nothing is created.
Result<std::string> default_data_dir(const std::optional<fs::path>& documents_folder);

// Creates the folder (trimmed of white space) and shows it in the file
// manager; an empty folder fails with "Invalid folder.".
Status open_data_dir(std::string_view path, const FolderShower& show_folder);

}  // namespace dovrel
