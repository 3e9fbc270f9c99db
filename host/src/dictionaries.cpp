/*
 * Finds spelling dictionaries by the file names in the system folders and chooses one from the
 * user's locale names. The choice works on the list of names it is given and does not look at the
 * disk itself.
 */
#include "dictionaries.h"

#include <algorithm>
#include <system_error>

#include "settings.h"

namespace dovrel {

std::vector<fs::path> system_dictionary_folders() {
  return {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts"};
}

std::vector<std::string> installed_dictionaries(const std::vector<fs::path>& folders) {
  std::vector<std::string> names;
  for (const fs::path& folder : folders) {
    std::error_code error;
    // A folder that cannot be opened sets `error` and ends the loop before its first pass; a
    // failure part way keeps the names found so far.
    for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
      const fs::path& file = at->path();
      if (file.extension() != ".dic") continue;
      fs::path affixes = file;
      affixes.replace_extension(".aff");
      std::error_code missing;
      const std::string name = file.stem().string();
      // Only names the settings may hold; others could not be chosen anyway.
      if (fs::is_regular_file(affixes, missing) && is_dictionary_name(name)) {
        names.push_back(name);
      }
    }
  }
  std::sort(names.begin(), names.end());
  // `unique` drops only neighbours, so the sort must come first; a dictionary present in two
  // folders is then named once.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> system_spell_languages(const std::vector<std::string>& installed,
                                                const std::vector<std::string>& locale_names) {
  const auto has = [&](const std::string& name) {
    return std::find(installed.begin(), installed.end(), name) != installed.end();
  };
  for (const std::string& locale : locale_names) {
    // "de_CH.UTF-8@euro" → "de_CH"; "C" and "POSIX" name no language.
    const std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") continue;
    if (has(name)) return {name};
    const std::string language = name.substr(0, name.find('_'));
    // A language without its country takes the first installed one of it.
    for (const std::string& candidate : installed) {
      // The underscore keeps "de" from matching a longer code that begins alike. With "de_AT" and
      // "de_DE" installed, "de_CH" takes whichever stands first in `installed`.
      if (candidate == language || candidate.starts_with(language + "_")) return {candidate};
    }
  }
  if (has("en_US")) return {"en_US"};
  return {};
}

}  // namespace dovrel
