// The spell checker's dictionaries installed on the system, by name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dovrel {

namespace fs = std::filesystem;

// The folders Debian's hunspell dictionaries are installed in.
std::vector<fs::path> system_dictionary_folders();

// The names ("en_US", "de_DE") of the dictionaries in the folders: each
// ".dic" file with its ".aff" beside it, sorted, each name once. A folder
// that is missing or unreadable adds none.
std::vector<std::string> installed_dictionaries(const std::vector<fs::path>& folders);

// The dictionaries for the system's language among the installed ones: the
// first of the user's locale names ("de_CH.UTF-8" → "de_CH", else "de") that
// is installed; "en_US" when none is and it is; else none.
std::vector<std::string> system_spell_languages(const std::vector<std::string>& installed,
                                                const std::vector<std::string>& locale_names);

}  // namespace dovrel
