// The one remembered setting, the journal folder, kept in settings.json
// under the user's configuration folder; and where the journal folder lies
// when nothing is remembered.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

inline constexpr std::string_view kApplicationIdentifier = "app.dovrel.journal";
inline constexpr std::string_view kProductName = "Dovrel";
inline constexpr std::string_view kUnknownPath = "unknown path";
inline constexpr std::string_view kInvalidFolder = "Invalid folder.";

// The settings record: the journal folder, or none.
struct Settings {
  std::optional<std::string> data_dir;
  bool operator==(const Settings&) const = default;
};

// Hands a URI to the desktop's default handler (the platform's, or a fake).
using UriOpener = std::function<Status(const std::string& uri)>;

// Shows a folder in the file manager (the platform's, or a fake).
using FolderShower = std::function<Status(const fs::path& folder)>;

// "<config folder>/app.dovrel.journal/settings.json", creating the folder on
// every call. Fails with "unknown path" when there is no config folder.
Result<fs::path> settings_path(const std::optional<fs::path>& config_folder);

// Reads settings text: a JSON object whose `dataDir` is text, null or
// absent; other members are ignored. A second `dataDir`, a `dataDir` of
// another type, anything but an object, or anything after it fails with the
// reader's description, line and column.
Result<Settings> parse_settings(std::string_view text);

// The written form: three lines, "{", the `dataDir` member, "}", with no
// line feed at the end.
std::string format_settings(const Settings& settings);

// The settings in the file; no file means no folder remembered.
Result<Settings> load_settings(const fs::path& file);

// Replaces the file with the written form of the settings.
Status save_settings(const fs::path& file, const Settings& settings);

// "<documents folder>/Dovrel" as text; fails with "unknown path" when there
// is no documents folder. Nothing is created.
Result<std::string> default_data_dir(const std::optional<fs::path>& documents_folder);

// Creates the folder (trimmed of white space) and shows it in the file
// manager; an empty folder fails with "Invalid folder.".
Status open_data_dir(std::string_view path, const FolderShower& show_folder);

}  // namespace dovrel
