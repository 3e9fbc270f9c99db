/*
 * Checks how dictionary names are gathered from folders and how spelling languages are chosen from
 * those names and the system's locales.
 */
#include "dictionaries.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace dovrel {
namespace {

using testing::put_file;
using testing::TempFolder;

TEST(InstalledDictionaries, AreTheDicFilesWithTheirAffixesSortedOnce) {
  TempFolder temp;
  // Only en_US and de_DE count from this folder: fr has no .aff, it_IT has no .dic, and the pair
  // with a space in its name is left out.
  for (const char* name : {"en_US.dic", "en_US.aff", "de_DE.dic", "de_DE.aff", "fr.dic",
                           "it_IT.aff", "bad name.dic", "bad name.aff", "README"}) {
    put_file(temp / "one" / name, "");
  }
  put_file(temp / "two/en_US.dic", "");
  put_file(temp / "two/en_US.aff", "");
  put_file(temp / "two/en_GB.dic", "");
  put_file(temp / "two/en_GB.aff", "");
  // The missing folder is passed over without an error, and en_US, present in both folders, is
  // listed once.
  EXPECT_EQ(installed_dictionaries({temp / "one", temp / "missing", temp / "two"}),
            (std::vector<std::string>{"de_DE", "en_GB", "en_US"}));
}

struct LanguageCase {
  std::vector<std::string> installed;
  std::vector<std::string> locales;
  std::vector<std::string> languages;
};

class SystemSpellLanguages : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(SystemSpellLanguages, FollowTheLocaleAmongTheInstalled) {
  EXPECT_EQ(system_spell_languages(GetParam().installed, GetParam().locales), GetParam().languages);
}

// de_AT is not installed, so that case falls back to de_DE, the same language in another region. C
// and POSIX name no language: they give en_US where it is installed and nothing otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemSpellLanguages,
    ::testing::Values(
        LanguageCase{{"de_CH", "de_DE", "en_US"}, {"de_CH.UTF-8", "de_CH", "de", "C"}, {"de_CH"}},
        LanguageCase{{"de_DE", "en_US"}, {"de_AT.UTF-8@euro", "de_AT", "de", "C"}, {"de_DE"}},
        LanguageCase{{"en_GB", "en_US"}, {"C.UTF-8", "C"}, {"en_US"}},
        LanguageCase{{"en_GB", "en_US"}, {"POSIX"}, {"en_US"}}, LanguageCase{{"fr_FR"}, {"C"}, {}},
        LanguageCase{{}, {"en_US.UTF-8"}, {}}));

}  // namespace
}  // namespace dovrel
