/*
 * Keeps rescued text as time-stamped files in one folder, with a JSON array of file names beside
 * them as a note of the copies not yet announced. Saving picks a free name, writes the copy and
 * then adds its name to the note; taking reads the note, returns the copies that still exist and
 * deletes it. The two share no state but that note on disk.
 */
#include "recovery.h"

#include <nlohmann/json.hpp>

#include <ctime>

#include "journal_files.h"
#include "platform.h"
#include "settings.h"

namespace dovrel {
namespace {

using json = nlohmann::json;
using platform::FileKind;

// The names in the note that still name a copy; anything else in it (a
// damaged note, a name that is not a plain file name) is passed over.
std::vector<std::string> noted_names(const fs::path& list) {
  std::vector<std::string> names;
  auto bytes = platform::read_file(list);
  if (!bytes) return names;
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an array, so
  // a damaged note reads as an empty one.
  const json noted = json::parse(bytes.value(), nullptr, false);
  if (!noted.is_array()) return names;
  for (const json& name : noted) {
    if (!name.is_string()) continue;
    const std::string& text = name.get_ref<const std::string&>();
    const bool plain = !text.empty() && text != "." && text != ".." &&
                       text.find('/') == std::string::npos && text.find('\0') == std::string::npos;
    if (plain && text.ends_with(".md")) names.push_back(text);
  }
  return names;
}

}  // namespace

Result<fs::path> recovery_folder(const std::optional<fs::path>& config_folder) {
  if (!config_folder) return fail(std::string(kUnknownPath));
  return *config_folder / kApplicationIdentifier / kRecoveryFolderName;
}

// The stamp is local time to the second, and a number follows from the second copy on: at 14:05:09
// copy 1 ends in "-140509.md" and copy 2 in "-140509-2.md".
std::string recovery_file_name(std::chrono::system_clock::time_point moment, int copy) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  const std::tm local = platform::local_time(seconds);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  std::string name = "dovrel-recovered-" + std::string(stamp);
  if (copy > 1) name += "-" + std::to_string(copy);
  return name + ".md";
}

Result<fs::path> keep_recovery_copy(const fs::path& folder, std::string_view text,
                                    std::chrono::system_clock::time_point now) {
  fs::path copy;
  for (int n = 1;; ++n) {
    copy = folder / recovery_file_name(now, n);
    // A leftover temporary companion of a name counts as taken as well.
    if (platform::file_kind(copy) == FileKind::missing &&
        platform::file_kind(temporary_companion(copy)) == FileKind::missing) {
      break;
    }
  }
  // The copy goes first so that the note never names a file still unwritten. If the note then
  // fails, the caller gets a failure although the copy stays in the folder.
  if (auto written = safe_write(copy, text); !written) return written.failure();

  const fs::path list = folder / kUnannouncedListName;
  json names = json::array();
  // The note is rewritten whole, so entries that noted_names passes over are dropped here.
  for (std::string& name : noted_names(list)) names.push_back(std::move(name));
  names.push_back(platform::path_text(copy.filename()));
  if (auto noted = safe_write(list, names.dump()); !noted) return noted.failure();
  return copy;
}

Result<std::vector<fs::path>> take_unannounced_copies(const fs::path& folder) {
  const fs::path list = folder / kUnannouncedListName;
  std::vector<fs::path> copies;
  if (platform::file_kind(list) == FileKind::missing) return copies;
  for (const std::string& name : noted_names(list)) {
    const fs::path copy = folder / platform::path_from_text(name);
    // A noted copy that has since gone is left out without an error.
    if (platform::file_kind(copy) == FileKind::file) copies.push_back(copy);
  }
  // Failing to forget them only means they are announced once more.
  (void)platform::remove_file(list);
  return copies;
}

}  // namespace dovrel
