/*
 * Tests how the settings text is parsed and written, how its file is found, loaded and saved, and
 * how data folders and web links are opened. The parsing tests are tables of cases run through
 * parse_settings, and the writing tests feed the text from format_settings back into it, so the
 * two must stay inverse. The file tests get a path from settings_path inside a TempFolder of their
 * own, since that call also makes the folder the file lives in. The opening tests pass in
 * recorders in place of the system's file manager and browser, so nothing is launched and the
 * exact value handed on can be compared.
 */
#include "settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "links.h"
#include "platform.h"
#include "system_facts.h"
#include "temp_folder.h"

namespace dovrel {
namespace {

using testing::file_bytes;
using testing::names_in;
using testing::put_file;
using testing::TempFolder;

// ---- reading ----

struct ReadableCase {
  std::string text;
  // Empty both when the member is absent and when it is null; the two are not told apart.
  std::optional<std::string> data_dir;
};

// GoogleTest finds this by argument type when it prints a parameter; without it a failing case
// would show as raw bytes. PrintToString quotes and escapes, so line feeds in the text stay
// visible.
void PrintTo(const ReadableCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.text); }

class ReadableSettings : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(ReadableSettings, GiveTheFolder) {
  auto settings = parse_settings(GetParam().text);
  // The streamed error is evaluated only when the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings.value().data_dir, GetParam().data_dir);
}

// Only a top-level member spelled exactly "dataDir" counts: the 5 and the 1 nested in other
// members would be type errors at the top, yet here they are passed over, and "DataDir" is just an
// unknown member. Unknown members and white space around the object are accepted.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadableSettings,
    ::testing::Values(ReadableCase{"{}", std::nullopt},
                      ReadableCase{"{\"dataDir\": null}", std::nullopt},
                      ReadableCase{"{\n  \"dataDir\": \"/home/a/Dovrel\"\n}", "/home/a/Dovrel"},
                      ReadableCase{"{\"dataDir\":\"C:\\\\x\\\"y\"}", "C:\\x\"y"},
                      ReadableCase{"{\"theme\": [1, {\"dataDir\": 5}], \"dataDir\": \"/d\"}", "/d"},
                      ReadableCase{"{\"dataDir\": \"/d\", \"other\": {\"dataDir\": 1}}", "/d"},
                      ReadableCase{"  {\"DataDir\": 5}  \n\t", std::nullopt}));

struct UnreadableCase {
  std::string text;
  // The whole message, position included, so a change in the JSON reader's wording also shows up
  // here.
  std::string error;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.text);
}

class UnreadableSettings : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableSettings, FailWithTheReadersPosition) {
  auto settings = parse_settings(GetParam().text);
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error(), GetParam().error);
}

// The column is that of the last character read, not the start of the value. In {"dataDir": true}
// the word fills columns 13 to 16, so 16 is reported; an array is refused at its opening bracket,
// column 13. A repeated member is refused at its second name, even where its value would be fine.
// Syntax and overflow errors come before the checks of type: 676e7678 alone is reported as an
// overflow at column 8, not as a missing object.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnreadableSettings,
    ::testing::Values(
        UnreadableCase{"{\n  \"dataDir\": 5\n}",
                       "parse error at line 2, column 14: \"dataDir\" must be text or null, "
                       "not a number"},
        UnreadableCase{"{\"dataDir\": true}",
                       "parse error at line 1, column 16: \"dataDir\" must be text or null, "
                       "not a boolean"},
        UnreadableCase{"{\"dataDir\": [\"/a\"]}",
                       "parse error at line 1, column 13: \"dataDir\" must be text or null, "
                       "not an array"},
        UnreadableCase{"{\n\"dataDir\": \"/a\",\n\"dataDir\": null}",
                       "parse error at line 3, column 9: duplicate member \"dataDir\""},
        UnreadableCase{"[]", "parse error at line 1, column 1: expected a JSON object"},
        UnreadableCase{"\"/a\"", "parse error at line 1, column 4: expected a JSON object"},
        UnreadableCase{"{\"dataDir\": \"/a\"} x",
                       "parse error at line 1, column 19: syntax error while parsing value - "
                       "invalid literal; last read: '\"/a\"} x'; expected end of input"},
        UnreadableCase{"{\"dataDir\": \"/a\"}{}",
                       "parse error at line 1, column 18: syntax error while parsing value - "
                       "unexpected '{'; expected end of input"},
        UnreadableCase{"not json",
                       "parse error at line 1, column 2: syntax error while parsing value - "
                       "invalid literal; last read: 'no'"},
        UnreadableCase{"",
                       "parse error at line 1, column 1: syntax error while parsing value - "
                       "unexpected end of input; expected '[', '{', or a literal"},
        UnreadableCase{"{\"other\": 1,\n \"dataDir\": 1e999}",
                       "parse error at line 2, column 17: number overflow parsing '1e999'"},
        UnreadableCase{"676e7678",
                       "parse error at line 1, column 8: number overflow parsing '676e7678'"}));

// ---- writing ----

TEST(SettingsForm, IsThreeLinesWithoutFinalLineFeed) {
  // The last path holds a line feed, which must be written as an escape for the form to stay at
  // three lines, while the two UTF-8 bytes of the accented letter go out as they are. Default
  // settings write no line for any choice.
  const std::vector<std::pair<Settings, std::string>> forms = {
      {Settings{}, "{\n  \"dataDir\": null\n}"},
      {Settings{"/home/a/Dovrel"}, "{\n  \"dataDir\": \"/home/a/Dovrel\"\n}"},
      {Settings{"C:\\Users\\a \"b\""}, "{\n  \"dataDir\": \"C:\\\\Users\\\\a \\\"b\\\"\"\n}"},
      {Settings{"/h\xC3\xA9/\n"}, "{\n  \"dataDir\": \"/h\xC3\xA9/\\n\"\n}"},
  };
  for (const auto& [settings, form] : forms) {
    EXPECT_EQ(format_settings(settings), form);
    EXPECT_EQ(parse_settings(form).value(), settings);
  }
}

// Pins the order and the names of the members as well as their values. The spell check is set to
// false on purpose: a chosen false must be written out, not mistaken for a choice never made.
TEST(SettingsForm, ChoicesFollowTheFolderOneALine) {
  Settings settings{"/j"};
  settings.preferences.theme = "dark";
  settings.preferences.text_size = 125;
  settings.preferences.spell_check = false;
  settings.preferences.spell_language = "en_GB";
  settings.preferences.day_start_hour = 3;
  settings.preferences.on_this_day = true;
  const std::string form =
      "{\n  \"dataDir\": \"/j\",\n  \"theme\": \"dark\",\n  \"textSize\": 125,\n"
      "  \"spellCheck\": false,\n  \"spellLanguage\": \"en_GB\",\n  \"dayStartHour\": 3,\n"
      "  \"onThisDay\": true\n}";
  EXPECT_EQ(format_settings(settings), form);
  EXPECT_EQ(parse_settings(form).value(), settings);
}

// Each choice holding a value the program does not know is left out; the
// folder and the other choices are kept.
struct ChoiceCase {
  // Spliced in after the folder member, so it must be one or more complete members without a
  // leading or trailing comma.
  std::string members;
  // Compared as a whole, so a damaged choice that leaked through would fail the case even if the
  // theme were right.
  Preferences kept;
};

class DamagedChoices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DamagedChoices, AreIgnoredAndTheRestKept) {
  // With "theme": "dark", "textSize": 79 as members, the text is {"dataDir": "/j", "theme":
  // "dark", "textSize": 79}; parsing has to succeed with the folder and the theme, and with the
  // size left at its default.
  auto settings = parse_settings("{\"dataDir\": \"/j\", " + GetParam().members + "}");
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings.value().data_dir, "/j");
  EXPECT_EQ(settings.value().preferences, GetParam().kept);
}

Preferences dark() {
  Preferences preferences;
  preferences.theme = "dark";
  return preferences;
}

// A bad choice is dropped silently, unlike a bad dataDir, which fails the whole parse. The sizes
// 79 and 201 are refused where 125 is accepted above, and the hours -1 and 7 where 0 and 3 are
// accepted. A wrong type, such as "120" as text, is not converted. The last two cases damage the
// theme itself, so nothing is kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedChoices,
    ::testing::Values(ChoiceCase{"\"theme\": \"dark\"", dark()},
                      ChoiceCase{"\"theme\": \"dark\", \"theme2\": 1, \"window\": {\"x\": [1]}",
                                 dark()},
                      ChoiceCase{"\"theme\": \"dark\", \"textSize\": 79", dark()},
                      ChoiceCase{"\"theme\": \"dark\", \"textSize\": 201", dark()},
                      ChoiceCase{"\"theme\": \"dark\", \"textSize\": 12.5", dark()},
                      ChoiceCase{"\"theme\": \"dark\", \"textSize\": \"120\"", dark()},
                      ChoiceCase{"\"theme\": \"dark\", \"spellCheck\": \"yes\"", dark()},
                      ChoiceCase{"\"theme\": \"dark\", \"spellLanguage\": \"../../etc\"", dark()},
                      ChoiceCase{"\"theme\": \"dark\", \"spellLanguage\": \"\"", dark()},
                      ChoiceCase{"\"theme\": \"dark\", \"dayStartHour\": 7", dark()},
                      ChoiceCase{"\"theme\": \"dark\", \"dayStartHour\": -1", dark()},
                      ChoiceCase{"\"theme\": \"dark\", \"onThisDay\": null", dark()},
                      ChoiceCase{"\"theme\": \"purple\"", Preferences{}},
                      ChoiceCase{"\"theme\": 1, \"textSize\": 1e3", Preferences{}}));

// ---- the file ----

TEST(SettingsFile, FirstLoadCreatesTheFolderButNoFile) {
  TempFolder temp;
  auto file = settings_path(temp / "config");
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file.value(), temp / "config/app.dovrel.journal/settings.json");
  auto settings = load_settings(file.value());
  // A file that does not exist yet loads as default settings and is not an error.
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings.value().data_dir, std::nullopt);
  EXPECT_TRUE(fs::is_directory(temp / "config/app.dovrel.journal"));
  EXPECT_TRUE(names_in(temp / "config/app.dovrel.journal").empty());
}

TEST(SettingsFile, SaveWritesTheFormAndDropsOtherMembers) {
  TempFolder temp;
  const fs::path file = settings_path(temp.path()).value();
  // The "window" member stands for content that Settings has no place for. Saving writes only what
  // Settings holds, so it is gone afterwards.
  put_file(file, "{\"dataDir\": \"/old\", \"window\": {\"x\": 1}}");
  EXPECT_EQ(load_settings(file).value().data_dir, "/old");
  ASSERT_TRUE(save_settings(file, Settings{"/new"}));
  EXPECT_EQ(file_bytes(file), "{\n  \"dataDir\": \"/new\"\n}");
  ASSERT_TRUE(save_settings(file, Settings{}));
  EXPECT_EQ(load_settings(file).value().data_dir, std::nullopt);
  // Also shows that saving leaves no second file beside the settings.
  EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"settings.json"});
}

TEST(SettingsFile, ChoicesRoundTripAndAnOlderFileStillReads) {
  TempFolder temp;
  const fs::path file = settings_path(temp.path()).value();
  put_file(file, "{\n  \"dataDir\": \"/old\"\n}");
  auto older = load_settings(file);
  ASSERT_TRUE(older);
  EXPECT_EQ(older.value(), Settings{"/old"});
  Settings settings{"/new"};
  // Hour 0 has to come through saving and loading like any other hour.
  settings.preferences.day_start_hour = 0;
  settings.preferences.spell_check = true;
  ASSERT_TRUE(save_settings(file, settings));
  EXPECT_EQ(load_settings(file).value(), settings);
  EXPECT_EQ(readable_preferences(file), settings.preferences);
  // load_settings reports an error for such a file, but readable_preferences has no error to give
  // and falls back to the defaults.
  put_file(file, "not json");
  EXPECT_EQ(readable_preferences(file), Preferences{});
}

TEST(SettingsFile, UnreadableFileFailsAndStaysUntouched) {
  TempFolder temp;
  const fs::path file = settings_path(temp.path()).value();
  // In the first case the byte E9 opens a longer UTF-8 sequence that the closing quote breaks off.
  // That is reported with its own text and no position, unlike the second case, which is valid
  // UTF-8 and fails in the parser.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"dataDir\": \"/caf\xE9\"}", "stream did not contain valid UTF-8"},
      {"{\"dataDir\": 1}",
       "parse error at line 1, column 13: \"dataDir\" must be text or null, "
       "not a number"},
  };
  for (const auto& [bytes, error] : cases) {
    put_file(file, bytes);
    auto settings = load_settings(file);
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error(), error);
    // A failed load must not replace the file with defaults, or the user's own text would be lost.
    EXPECT_EQ(file_bytes(file), bytes);
  }
}

TEST(SettingsFile, WithoutAConfigFolderThePathIsUnknown) {
  auto file = settings_path(std::nullopt);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "unknown path");
}

TEST(SettingsFile, FolderThatCannotBeCreatedFailsWithTheSystemText) {
  TempFolder temp;
  // A plain file sits where the config folder should be, so settings_path cannot make its
  // subfolder and already fails before anything is loaded.
  put_file(temp / "config", "a file");
  auto file = settings_path(temp / "config");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), testing::kNotAFolderError);
}

// ---- default and opened folders ----

TEST(DefaultDataDir, IsDovrelInTheDocumentsFolderAndNeverCreated) {
  TempFolder temp;
  auto folder = default_data_dir(temp / "Documents");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder.value(), platform::path_text(temp / "Documents" / "Dovrel"));
  EXPECT_EQ(default_data_dir(temp / "Documents").value(), folder.value());
  // Asking for the default, even twice, only works out a path; the parent folder is still absent
  // too.
  EXPECT_FALSE(fs::exists(temp / "Documents"));
  EXPECT_EQ(default_data_dir(std::nullopt).error(), "unknown path");
  // A name that is not valid Unicode reaches the page with U+FFFD in its place.
  EXPECT_EQ(default_data_dir(temp / testing::kNotUnicodeName).value(),
            platform::path_text(temp / platform::path_from_text(testing::kNotUnicodeNameText) /
                                "Dovrel"));
}

// Records what would go to the browser. The returned opener keeps a pointer to this object, so the
// object must outlive it and stay where it is.
struct OpenedUris {
  std::vector<std::string> uris;
  UriOpener opener() {
    return [this](const std::string& uri) {
      uris.push_back(uri);
      return done();
    };
  }
};

// The same for the file manager, with the same rule on lifetime.
struct ShownFolders {
  std::vector<fs::path> folders;
  FolderShower shower() {
    return [this](const fs::path& folder) {
      folders.push_back(folder);
      return done();
    };
  }
};

TEST(OpenDataDir, CreatesTheTrimmedFolderAndShowsIt) {
  TempFolder temp;
  ShownFolders shown;
  // Neither level exists yet, so both must be created. The leading dash, the space and the # have
  // to arrive as plain parts of the path, not as an option or a fragment.
  const fs::path folder = temp / "-a b" / "#c";
  // The trailing bytes E3 80 80 are the ideographic space U+3000, so trimming covers Unicode white
  // space and not just ASCII.
  ASSERT_TRUE(
      open_data_dir(" \t" + platform::path_text(folder) + "\xE3\x80\x80\n", shown.shower()));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(shown.folders, std::vector<fs::path>{folder});
}

TEST(OpenDataDir, RefusesBlankAndReportsFailures) {
  TempFolder temp;
  ShownFolders shown;
  // C2 A0 is the no-break space; a text of white space alone counts as empty.
  EXPECT_EQ(open_data_dir(" \t\xC2\xA0 ", shown.shower()).error(), "Invalid folder.");
  EXPECT_EQ(open_data_dir("", shown.shower()).error(), "Invalid folder.");
  put_file(temp / "file", "x");
  EXPECT_EQ(open_data_dir(platform::path_text(temp / "file" / "sub"), shown.shower()).error(),
            testing::kNotAFolderError);
  // None of the refused or failed calls reached the shower: the folder must exist before it is
  // shown.
  EXPECT_TRUE(shown.folders.empty());
  const FolderShower broken = [](const fs::path&) { return Status(fail("no file manager")); };
  // Here the folder exists and only the showing fails, and the shower's own error is passed
  // through unchanged.
  EXPECT_EQ(open_data_dir(platform::path_text(temp.path()), broken).error(), "no file manager");
}

// ---- links ----

TEST(OpenUrl, HandsOnTrimmedWebLinksOnly) {
  OpenedUris opened;
  // Only the ends are trimmed. The space inside the first link and the shell characters in the
  // others are handed on unescaped, so an opener must take the link as one argument.
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"  https://example.org/a b  ", "https://example.org/a b"},
      {"http://example.org/?a=1&b=2|x", "http://example.org/?a=1&b=2|x"},
      {"https://x/$(touch /tmp/p);`id`", "https://x/$(touch /tmp/p);`id`"},
  };
  for (const auto& [link, handed] : accepted) {
    ASSERT_TRUE(open_url(link, opened.opener())) << link;
    EXPECT_EQ(opened.uris.back(), handed);
  }
  for (const std::string link : {"HTTPS://example.org", "mailto:a@b.c", "file:///etc/passwd",
                                 "ftp://x", "", " ", "javascript:alert(1)", "https:/x"}) {
    EXPECT_EQ(open_url(link, opened.opener()).error(), "Invalid url.") << link;
  }
  // Still three after eight refused links, so no refused link got as far as the opener.
  EXPECT_EQ(opened.uris.size(), accepted.size());
}

}  // namespace
}  // namespace dovrel
