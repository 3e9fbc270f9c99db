/*
 * Drives the host's commands through the same Bridge::post the page uses and compares the answers,
 * the failure texts and the bytes left on disk. A fixture gives each test a bridge of its own, a
 * temporary folder standing for the configuration and documents folders, scripted dialogs, and
 * lists that record opened links and shown folders. Tests queue the dialog answers first, then
 * call commands, then look at the answer and at what was recorded. A parameterised suite on the
 * same fixture sends faulty arguments and checks that nothing was touched. The last test pins the
 * hash by which file versions are compared.
 */
#include "commands.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "folder_versions.h"
#include "platform.h"
#include "system_facts.h"
#include "temp_folder.h"

namespace dovrel {
namespace {

using testing::file_bytes;
using testing::names_in;
using testing::put_file;
using testing::TempFolder;

// Dialogs that answer from a list, and remember what they were asked.
class FakeDialogs : public Dialogs {
 public:
  // Used up from the front, one for each picker call, whichever of the three pickers asks; a test
  // must queue them in the order of its calls.
  std::deque<DialogAnswer> answers;
  // One line for each question in call order, pickers and confirmations together, so an empty list
  // proves that no dialog was opened.
  std::vector<std::string> asked;

  DialogAnswer pick_folder() override { return next("folder"); }
  DialogAnswer pick_save_file(std::string_view default_name) override {
    return next("save " + std::string(default_name));
  }
  DialogAnswer pick_open_file() override { return next("open"); }
  // Logs the question before looking for an answer, so a question that ends in a failure is
  // recorded too. With nothing queued it answers false, the same as a user who declines.
  QuestionAnswer confirm(std::string_view message, std::string_view accept) override {
    asked.push_back("confirm " + std::string(message) + " / " + std::string(accept));
    if (confirmations.empty()) return false;
    QuestionAnswer answer = std::move(confirmations.front());
    confirmations.pop_front();
    return answer;
  }
  // Kept apart from the picker answers because a confirmation yields yes, no or a failure, never a
  // path.
  std::deque<QuestionAnswer> confirmations;

 private:
  // The shared body of the three pickers: log the question, then take the front answer. An empty
  // queue gives an empty optional, which is a cancelled dialog and not a failure; tests rely on
  // this when they want a cancel without queuing one.
  DialogAnswer next(std::string question) {
    asked.push_back(std::move(question));
    if (answers.empty()) return std::optional<fs::path>();
    DialogAnswer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

// SHA-256 of "{}": the version a fixed text always has on either side.
constexpr std::string_view kEmptyObjectVersion =
    "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a";

// A dialog answer that holds a path, as opposed to the empty optional of a cancel or the fail() of
// a broken dialog.
DialogAnswer chose(const fs::path& path) { return std::optional<fs::path>(path); }

// GoogleTest builds a new fixture for each test, so files, queued answers, recorded calls and the
// path a dialog last allowed do not carry over from one test to the next.
class Commands : public ::testing::Test {
 protected:
  Commands() { add_commands(bridge, fake_services()); }

  // The lambdas capture this fixture and the dialogs are passed by pointer, so a bridge given
  // these services must not be used after the fixture is gone. No preference callback is set here;
  // a test that needs one adds it to its own copy.
  HostServices fake_services() {
    HostServices services;
    services.config_folder = [this] { return std::optional<fs::path>(temp / "config"); };
    services.documents_folder = [this] { return std::optional<fs::path>(temp / "Documents"); };
    services.open_uri = [this](const std::string& uri) {
      opened.push_back(uri);
      return done();
    };
    services.show_folder = [this](const fs::path& folder) {
      shown.push_back(folder);
      return done();
    };
    services.dialogs = &dialogs;
    return services;
  }

  // Calls a command the way the page does and answers what the page sees.
  Result<json> call(const std::string& command, json arguments = json::object()) {
    return call_on(bridge, command, std::move(arguments));
  }

  // Takes the bridge as a parameter so that a test can use one registered with other services. The
  // callback writes into a local variable, so the command has to answer before post returns; if it
  // did not, the expectation fails and the caller gets a "no answer" failure instead of reading an
  // empty optional.
  Result<json> call_on(Bridge& on, const std::string& command, json arguments) {
    std::optional<Result<json>> answer;
    on.post({{"command", command}, {"args", std::move(arguments)}},
            [&](Result<json> result) { answer = std::move(result); });
    EXPECT_TRUE(answer.has_value());
    return answer ? *answer : Result<json>(fail("no answer"));
  }

  TempFolder temp;
  FakeDialogs dialogs;
  std::vector<std::string> opened;
  std::vector<fs::path> shown;
  // Declared last and therefore destroyed first, while the dialogs, the lists and the folder its
  // commands work with still exist.
  Bridge bridge;
};

// With no settings file yet, loading still succeeds and answers a null folder with empty
// preferences.
TEST_F(Commands, Settings) {
  const json none = json::object();
  EXPECT_EQ(call("load_settings").value(), (json{{"dataDir", nullptr}, {"preferences", none}}));
  EXPECT_EQ(call("save_settings", {{"dataDir", "/j"}}).value(), nullptr);
  EXPECT_EQ(call("load_settings").value(), (json{{"dataDir", "/j"}, {"preferences", none}}));
  // The exact bytes are part of the check: two-space indent, no newline at the end, and no entry
  // for preferences that were never set.
  EXPECT_EQ(file_bytes(temp / "config/app.dovrel.journal/settings.json"),
            "{\n  \"dataDir\": \"/j\"\n}");
  EXPECT_EQ(call("save_settings", {{"dataDir", nullptr}}).value(), nullptr);
  EXPECT_EQ(call("load_settings").value(), (json{{"dataDir", nullptr}, {"preferences", none}}));
  // In this text the opening brace is column 1, the quoted name takes columns 2 to 10, the colon
  // is 11 and the space 12, so column 13 in the expected error points at the wrong value itself,
  // the 3.
  put_file(temp / "config/app.dovrel.journal/settings.json", "{\"dataDir\": 3}");
  EXPECT_EQ(call("load_settings").error(),
            "parse error at line 1, column 13: \"dataDir\" must be text or null, not a number");
}

TEST_F(Commands, ChoicesAreKeptWhenOnlyTheFolderIsSaved) {
  const fs::path file = temp / "config/app.dovrel.journal/settings.json";
  const json choices = {{"theme", "dark"}, {"dayStartHour", 4}};
  EXPECT_EQ(call("save_settings", {{"dataDir", "/j"}, {"preferences", choices}}).value(), nullptr);
  // Leaving out "preferences" means keep what is stored, which differs from sending an empty
  // object.
  EXPECT_EQ(call("save_settings", {{"dataDir", "/k"}}).value(), nullptr);
  EXPECT_EQ(call("load_settings").value(), (json{{"dataDir", "/k"}, {"preferences", choices}}));
  // A damaged folder makes the file unreadable, yet its choices survive the
  // next save of a folder.
  put_file(file, "{\"dataDir\": 3, \"theme\": \"light\", \"textSize\": 999}");
  // The number in "dataDir" makes the whole load fail; the choices beside it are not answered on
  // their own.
  EXPECT_FALSE(call("load_settings"));
  EXPECT_EQ(call("save_settings", {{"dataDir", "/l"}}).value(), nullptr);
  // The theme is "light" from the damaged file, not the "dark" saved earlier, so the save builds
  // on what is on disk. The text size of 999 is dropped instead of being written back. Choices lie
  // beside "dataDir" in the file, though the command nests them under "preferences".
  EXPECT_EQ(file_bytes(file), "{\n  \"dataDir\": \"/l\",\n  \"theme\": \"light\"\n}");
}

TEST_F(Commands, SavedAndReadChoicesReachTheWindow) {
  std::vector<Preferences> applied;
  // The fixture's own bridge was registered without a preference callback, so this test registers
  // the commands a second time on a bridge whose services have one.
  Bridge with_window;
  HostServices services = fake_services();
  services.apply_preferences = [&applied](const Preferences& preferences) {
    applied.push_back(preferences);
  };
  add_commands(with_window, services);
  ASSERT_TRUE(call_on(with_window, "save_settings",
                      {{"dataDir", nullptr}, {"preferences", {{"theme", "dark"}}}}));
  ASSERT_TRUE(call_on(with_window, "load_settings", json::object()));
  // One entry from the save and one from the load. The assertion stops the test here on a wrong
  // count, since the lines below index both entries.
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0].theme, "dark");
  EXPECT_EQ(applied[1], applied[0]);
}

TEST_F(Commands, Folders) {
  const fs::path documents_folder = temp / "Documents" / "Dovrel";
  const std::string documents = platform::path_text(documents_folder);
  EXPECT_EQ(call("default_data_dir").value(), documents);
  // Asking for the default folder only names it; not even its parent is created.
  EXPECT_FALSE(fs::exists(temp / "Documents"));
  // The path is trimmed before use, and the folder is created with its missing parent before it is
  // shown.
  EXPECT_EQ(call("open_data_dir", {{"path", " " + documents + " "}}).value(), nullptr);
  EXPECT_TRUE(fs::is_directory(documents_folder));
  EXPECT_EQ(shown, std::vector<fs::path>{documents_folder});
  // Two spaces trim down to an empty path, which is refused instead of being taken as some current
  // folder.
  EXPECT_EQ(call("open_data_dir", {{"path", "  "}}).error(), "Invalid folder.");
}

TEST_F(Commands, JournalFolder) {
  const std::string root = (temp / "journal").string();
  // A journal folder that does not exist is an ordinary answer with "missing" set, not an error.
  EXPECT_EQ(call("read_tree", {{"root", root}}).value(),
            (json{{"files", json::object()}, {"versions", json::object()}, {"missing", true}}));
  // The backslash in the first name is taken as a separator: the file is read back below as
  // journals/2024-05-01.md. "createdRoot" tells the page that this write had to make the folder.
  EXPECT_EQ(
      call("write_files",
           {{"root", root},
            {"files", {{"journals\\2024-05-01.md", "day \xE2\x80\x94 1"}, {"dovrel.json", "{}"}}}})
          .value(),
      (json{{"createdRoot", true}}));
  // The folder exists now, so the same kind of write answers plain null.
  EXPECT_EQ(call("write_files", {{"root", root}, {"files", {{"dovrel.json", "{}"}}}}).value(),
            nullptr);
  EXPECT_EQ(
      call("read_tree", {{"root", root}}).value(),
      (json{{"files", {{"journals/2024-05-01.md", "day \xE2\x80\x94 1"}, {"dovrel.json", "{}"}}},
            {"versions",
             {{"journals/2024-05-01.md", content_version("day \xE2\x80\x94 1")},
              {"dovrel.json", kEmptyObjectVersion}}},
            {"missing", false}}));
  // Names that lead out of the root are refused before a file is written.
  EXPECT_EQ(call("write_files", {{"root", root}, {"files", {{"../x.md", "x"}}}}).error(),
            "Invalid journal path.");
  // A file that is already absent counts as removed, so the second path does not turn the call
  // into a failure.
  EXPECT_EQ(call("remove_files", {{"root", root}, {"paths", {"dovrel.json", "journals/none.md"}}})
                .value(),
            nullptr);
  EXPECT_EQ(names_in(root), std::vector<std::string>{"journals"});
  // This path stays inside the root, but a folder nested below journals is not a journal path
  // either.
  EXPECT_EQ(call("remove_files", {{"root", root}, {"paths", {"journals/a/b.md"}}}).error(),
            "Invalid journal path.");
}

// A write or removal with expectations touches only files that still hold
// what the page last saw; the others are named, and the sidecar waits.
TEST_F(Commands, WritesReplaceOnlyTheVersionsThePageSaw) {
  const std::string root = (temp / "journal").string();
  const fs::path day = temp / "journal/journals/2024-05-01.md";
  const fs::path other = temp / "journal/journals/2024-05-02.md";
  // A null expectation says the page believes the file absent. Giving expectations also changes
  // the answer: it now carries the version of each file written and the list of those that differ.
  auto written = call("write_files", {{"root", root},
                                      {"files", {{"journals/2024-05-01.md", "mine"}}},
                                      {"expected", {{"journals/2024-05-01.md", nullptr}}}});
  EXPECT_EQ(written.value(),
            (json{{"versions", {{"journals/2024-05-01.md", content_version("mine")}}},
                  {"differ", json::array()},
                  {"createdRoot", true}}));
  // What the page last saw of the day; it stays the expectation below even after the file has
  // changed.
  const std::string mine = content_version("mine");

  // Another program changes the day; the page still expects its own text.
  put_file(day, "theirs");
  written = call("write_files", {{"root", root},
                                 {"files",
                                  {{"journals/2024-05-01.md", "mine, longer"},
                                   {"journals/2024-05-02.md", "new day"},
                                   {"dovrel.json", "{}"}}},
                                 {"expected",
                                  {{"journals/2024-05-01.md", mine},
                                   {"journals/2024-05-02.md", nullptr},
                                   {"dovrel.json", nullptr}}}});
  // Each file is judged alone, so the new day is written although the other one differs.
  // "createdRoot" is left out because the folder was already there.
  EXPECT_EQ(written.value(),
            (json{{"versions", {{"journals/2024-05-02.md", content_version("new day")}}},
                  {"differ", {"journals/2024-05-01.md"}}}));
  EXPECT_EQ(file_bytes(day), "theirs");
  EXPECT_EQ(file_bytes(other), "new day");
  // The sidecar's own expectation, absent, holds, yet it is not written: one differing file in the
  // same call is enough to hold it back.
  EXPECT_FALSE(fs::exists(temp / "journal/dovrel.json"));

  // A file the page believes absent is not replaced when it appeared.
  written = call("write_files", {{"root", root},
                                 {"files", {{"journals/2024-05-02.md", "again"}}},
                                 {"expected", {{"journals/2024-05-02.md", nullptr}}}});
  // Braces around a single string build a one-element array in this JSON library, so this compares
  // with a list and not with a text.
  EXPECT_EQ(written.value()["differ"], json{"journals/2024-05-02.md"});
  EXPECT_EQ(file_bytes(other), "new day");

  // Every written file needs an expectation once any is given.
  EXPECT_EQ(call("write_files", {{"root", root},
                                 {"files", {{"journals/2024-05-03.md", "x"}}},
                                 {"expected", json::object()}})
                .error(),
            "The expected version of \"journals/2024-05-03.md\" is missing.");

  // Removals: the changed day stays, the one still as seen goes.
  auto removed =
      call("remove_files", {{"root", root},
                            {"paths", {"journals/2024-05-01.md", "journals/2024-05-02.md"}},
                            {"expected",
                             {{"journals/2024-05-01.md", mine},
                              {"journals/2024-05-02.md", content_version("new day")}}}});
  // The first day holds "theirs" while the page expects the version of "mine", so it is named and
  // kept; the second matches and is removed without being listed.
  EXPECT_EQ(removed.value(), (json{{"differ", {"journals/2024-05-01.md"}}}));
  EXPECT_TRUE(fs::exists(day));
  EXPECT_FALSE(fs::exists(other));

  auto read = call("read_files", {{"root", root},
                                  {"paths", {"journals/2024-05-01.md", "journals/2024-05-02.md"}}});
  // The removed file is simply left out of both maps. "missing" speaks of the root folder, not of
  // single files, and so stays false.
  EXPECT_EQ(read.value(),
            (json{{"files", {{"journals/2024-05-01.md", "theirs"}}},
                  {"versions", {{"journals/2024-05-01.md", content_version("theirs")}}},
                  {"missing", false}}));
  EXPECT_EQ(call("read_files", {{"root", root}, {"paths", {"../x.md"}}}).error(),
            "Invalid journal path.");
}

TEST_F(Commands, DialogsAnswerThePathOrNull) {
  // One answer for each call below, in that order: chosen, cancelled, chosen, cancelled, a name
  // that is not Unicode, and a failure.
  dialogs.answers = {chose("/home/a/journal"),
                     std::optional<fs::path>(),
                     chose("/home/a/export.md"),
                     std::optional<fs::path>(),
                     chose(fs::path("/home") / testing::kNotUnicodeName),
                     fail("dialog broke")};
  EXPECT_EQ(call("pick_folder").value(), platform::path_text("/home/a/journal"));
  EXPECT_EQ(call("pick_folder").value(), nullptr);
  EXPECT_EQ(call("pick_save_file", {{"defaultName", "dovrel-2024-05-01.md"}}).value(),
            platform::path_text("/home/a/export.md"));
  EXPECT_EQ(call("pick_save_file", {{"defaultName", "x.md"}}).value(), nullptr);
  // The page gets text for a name that is not Unicode, and that text must be the one
  // path_from_text turns back into the path.
  EXPECT_EQ(call("pick_open_file").value(),
            platform::path_text(fs::path("/home") /
                                platform::path_from_text(testing::kNotUnicodeNameText)));
  // A broken dialog reaches the page as an error, so it can be told apart from a cancel, which is
  // null.
  EXPECT_EQ(call("pick_open_file").error(), "dialog broke");
  const std::vector<std::string> asked = {"folder",    "folder", "save dovrel-2024-05-01.md",
                                          "save x.md", "open",   "open"};
  EXPECT_EQ(dialogs.asked, asked);
}

TEST_F(Commands, TextFilesOnlyAtTheLastChosenPath) {
  const fs::path chosen = temp / "out/export.md";
  const fs::path other = temp / "other.md";
  put_file(other, "not chosen");

  // No dialog has been answered yet, so even a path that will be chosen later is refused.
  EXPECT_EQ(call("write_text_file", {{"path", chosen.string()}, {"contents", "x"}}).error(),
            "Only the file chosen in the save dialog can be written.");
  dialogs.answers = {chose(chosen)};
  ASSERT_EQ(call("pick_save_file", {{"defaultName", "export.md"}}).value(), chosen.string());
  EXPECT_EQ(call("write_text_file", {{"path", other.string()}, {"contents", "x"}}).error(),
            "Only the file chosen in the save dialog can be written.");
  EXPECT_EQ(file_bytes(other), "not chosen");
  // Nothing has created the "out" folder so far, so this write also has to make the parent of the
  // chosen file.
  EXPECT_EQ(call("write_text_file", {{"path", chosen.string()}, {"contents", "a\r\nb"}}).value(),
            nullptr);
  // One choice allows repeated writes to the same path, and the second replaces the whole text.
  EXPECT_EQ(call("write_text_file", {{"path", chosen.string()}, {"contents", "replaced"}}).value(),
            nullptr);
  // Only the export itself is left in the folder, with no helper file from either write.
  EXPECT_EQ(names_in(chosen.parent_path()), std::vector<std::string>{"export.md"});
  EXPECT_EQ(file_bytes(chosen), "replaced");

  // Reading: only the open dialog's answer counts, not the save dialog's.
  EXPECT_EQ(call("read_text_file", {{"path", chosen.string()}}).error(),
            "Only the file chosen in the open dialog can be read.");
  put_file(chosen, "\xEF\xBB\xBFline\r\nend");
  dialogs.answers = {chose(chosen)};
  ASSERT_EQ(call("pick_open_file").value(), chosen.string());
  EXPECT_EQ(call("read_text_file", {{"path", other.string()}}).error(),
            "Only the file chosen in the open dialog can be read.");
  // The byte order mark and the CRLF come back untouched; reading does not tidy the text.
  EXPECT_EQ(call("read_text_file", {{"path", chosen.string()}}).value(), "\xEF\xBB\xBFline\r\nend");
  // A lone E9 byte starts a three-byte sequence in UTF-8, and here nothing follows it.
  put_file(chosen, "caf\xE9");
  EXPECT_EQ(call("read_text_file", {{"path", chosen.string()}}).error(),
            "stream did not contain valid UTF-8");
  fs::remove(chosen);
  // The choice outlives failed reads: the error now comes from the file system, not from the path
  // check.
  EXPECT_EQ(call("read_text_file", {{"path", chosen.string()}}).error(), testing::kNoSuchFileError);

  // A cancelled dialog allows nothing any more.
  ASSERT_EQ(call("pick_open_file").value(), nullptr);
  // The file is gone too, so getting the refusal and not the missing-file error shows that the
  // path is checked before the disk is touched.
  EXPECT_EQ(call("read_text_file", {{"path", chosen.string()}}).error(),
            "Only the file chosen in the open dialog can be read.");
}

TEST_F(Commands, TextFilesFollowTheChosenNameWhenItIsNotUtf8) {
  const fs::path chosen = temp / testing::kNotUnicodeName;
  if (!testing::can_hold(chosen)) GTEST_SKIP() << "this file system cannot hold such a name";
  // The same path twice, once for the save dialog and once for the open dialog, because each
  // allows only its own kind of access.
  dialogs.answers = {chose(chosen), chose(chosen)};
  // The page holds only this text, never the raw name, and sends it back unchanged; the host has
  // to reach the real file from it.
  const json shown = call("pick_save_file", {{"defaultName", "x.md"}}).value();
  EXPECT_EQ(call("write_text_file", {{"path", shown}, {"contents", "text"}}).value(), nullptr);
  EXPECT_EQ(file_bytes(chosen), "text");
  ASSERT_EQ(call("pick_open_file").value(), shown);
  EXPECT_EQ(call("read_text_file", {{"path", shown}}).value(), "text");
}

TEST_F(Commands, ConfirmAnswersTheUsersChoiceOrTheDialogsFailure) {
  dialogs.confirmations = {true, false, QuestionAnswer(fail("no display"))};
  const json question = {{"message", "Replace the whole journal?"}, {"accept", "Replace"}};
  EXPECT_EQ(call("confirm", question).value(), true);
  EXPECT_EQ(call("confirm", question).value(), false);
  EXPECT_EQ(call("confirm", question).error(), "no display");
  // Three equal entries: the failed dialog was asked as well, with the same message and button
  // text.
  EXPECT_EQ(dialogs.asked,
            std::vector<std::string>(3, "confirm Replace the whole journal? / Replace"));
}

TEST_F(Commands, OpenUrl) {
  // Outer spaces are trimmed, while characters such as & and | must reach the opener exactly as
  // given.
  EXPECT_EQ(call("open_url", {{"url", " https://example.org/?a=1&b=2|c "}}).value(), nullptr);
  EXPECT_EQ(call("open_url", {{"url", "file:///etc"}}).error(), "Invalid url.");
  // A NUL byte would cut the link short where the handler reads it.
  EXPECT_EQ(call("open_url", {{"url", std::string("https://a.test/\0evil", 20)}}).error(),
            "Invalid url.");
  // A single entry, so neither refused link was passed on.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/?a=1&b=2|c"});
}

// The host names the recovery copy itself: a path the page sends along is
// never used, and the copy lands under the configuration folder.
TEST_F(Commands, RecoveryCopies) {
  // Before the first copy is kept the answer is an empty list, not null or an error.
  EXPECT_EQ(call("take_recovered_copies").value(), json::array());
  auto kept = call("keep_recovery_copy",
                   {{"contents", "# words\n"}, {"path", (temp / "elsewhere.md").string()}});
  ASSERT_TRUE(kept) << kept.error();
  const fs::path copy = kept.value().get<std::string>();
  EXPECT_EQ(copy.parent_path(), temp / "config/app.dovrel.journal/recovered");
  EXPECT_EQ(file_bytes(copy), "# words\n");
  // Only the configuration folder was created, so the file named by the page's extra argument does
  // not exist.
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"config"});
  EXPECT_EQ(call("take_recovered_copies").value(), json::array({copy.string()}));
  // Copies are handed out once; a second call no longer lists them.
  EXPECT_EQ(call("take_recovered_copies").value(), json::array());
}

// Every command refuses a missing or wrongly typed argument, and then does
// nothing: no dialog, no opened link, no file.
struct ArgumentCase {
  std::string command;
  // Any JSON value, not just an object, because some cases send an array, a text, a number or a
  // boolean in its place.
  json arguments;
  std::string error;
};

// GoogleTest finds this by the argument's namespace, so it must stay in the same one as the type.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* out) {
  *out << c.command << ' ' << c.arguments.dump();
}

// Inherits the fixture, so each case runs with empty records and an empty temporary folder, which
// the checks for "nothing happened" depend on.
class CommandArguments : public Commands, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(CommandArguments, AreCheckedBeforeTheCommandRuns) {
  const ArgumentCase& c = GetParam();
  auto result = call(c.command, c.arguments);
  // Stops here if the call succeeded, since there would be no error to compare.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), c.error);
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(shown.empty());
  // Not even the configuration folder may appear.
  EXPECT_TRUE(names_in(temp.path()).empty());
}

// Spells the text out here instead of reading it from the contract, so a changed wording shows up
// as a failure.
std::string needs(const std::string& command, const std::string& argument) {
  return "The command \"" + command + "\" needs the argument \"" + argument + "\".";
}

// The type is the contract's wording for people, such as "text or null", not a JSON type name.
std::string must(const std::string& command, const std::string& argument, const std::string& type) {
  return "The argument \"" + argument + "\" of \"" + command + "\" must be " + type + ".";
}

// Mind the braces when adding a case: {"/x"} builds an array of one text, while {{"a", "b"}}
// builds an object with the name a. So the "root" case sends a list where a text belongs, and the
// "paths" case an object where a list belongs. One wrong entry refuses a whole map, as the null
// under "files" shows. The cases with a bare array, text, number or boolean cover commands called
// here without arguments, which still insist on an object.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CommandArguments,
    ::testing::Values(
        ArgumentCase{"save_settings", json::object(), needs("save_settings", "dataDir")},
        ArgumentCase{
            "save_settings", {{"dataDir", 1}}, must("save_settings", "dataDir", "text or null")},
        ArgumentCase{"open_data_dir", json::object(), needs("open_data_dir", "path")},
        ArgumentCase{"open_data_dir", {{"path", nullptr}}, must("open_data_dir", "path", "text")},
        ArgumentCase{"read_tree", {{"dir", "/x"}}, needs("read_tree", "root")},
        ArgumentCase{"read_tree", {{"root", {"/x"}}}, must("read_tree", "root", "text")},
        ArgumentCase{"write_files", {{"files", json::object()}}, needs("write_files", "root")},
        ArgumentCase{"write_files", {{"root", "/x"}}, needs("write_files", "files")},
        ArgumentCase{"write_files",
                     {{"root", "/x"}, {"files", {{"dovrel.json", nullptr}}}},
                     must("write_files", "files", "an object of texts")},
        ArgumentCase{"write_files",
                     {{"root", "/x"}, {"files", json::object()}, {"expected", {{"a", 1}}}},
                     must("write_files", "expected", "an object of texts or nulls")},
        ArgumentCase{"remove_files", {{"root", "/x"}}, needs("remove_files", "paths")},
        ArgumentCase{"read_files", {{"root", "/x"}}, needs("read_files", "paths")},
        ArgumentCase{"remove_files",
                     {{"root", "/x"}, {"paths", {{"a", "b"}}}},
                     must("remove_files", "paths", "an array of texts")},
        ArgumentCase{"pick_save_file", json::object(), needs("pick_save_file", "defaultName")},
        ArgumentCase{"pick_save_file",
                     {{"defaultName", false}},
                     must("pick_save_file", "defaultName", "text")},
        ArgumentCase{"write_text_file", {{"path", "/x.md"}}, needs("write_text_file", "contents")},
        ArgumentCase{"write_text_file", {{"contents", "x"}}, needs("write_text_file", "path")},
        ArgumentCase{"write_text_file",
                     {{"path", "/x.md"}, {"contents", 1}},
                     must("write_text_file", "contents", "text")},
        ArgumentCase{"read_text_file", json::object(), needs("read_text_file", "path")},
        ArgumentCase{"keep_recovery_copy", json::object(), needs("keep_recovery_copy", "contents")},
        ArgumentCase{"keep_recovery_copy",
                     {{"contents", {"x"}}},
                     must("keep_recovery_copy", "contents", "text")},
        ArgumentCase{"confirm", {{"message", "Replace?"}}, needs("confirm", "accept")},
        ArgumentCase{
            "confirm", {{"message", 1}, {"accept", "Replace"}}, must("confirm", "message", "text")},
        ArgumentCase{"open_url", json::object(), needs("open_url", "url")},
        ArgumentCase{
            "open_url", {{"url", {{"href", "https://x"}}}}, must("open_url", "url", "text")},
        ArgumentCase{"load_settings", json::array(),
                     "The arguments of \"load_settings\" must be an object."},
        ArgumentCase{"pick_folder", "x", "The arguments of \"pick_folder\" must be an object."},
        ArgumentCase{"pick_open_file", 1, "The arguments of \"pick_open_file\" must be an object."},
        ArgumentCase{"default_data_dir", true,
                     "The arguments of \"default_data_dir\" must be an object."},
        ArgumentCase{"read_dir", json::object(), "Unknown command \"read_dir\"."}));

// A version is the SHA-256 of the file's bytes, the same on every system.
TEST(ContentVersion, IsTheSha256OfTheBytes) {
  // Empty text has a version of its own, so an empty file is never confused with an absent one,
  // whose expectation is null.
  EXPECT_EQ(content_version(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(content_version("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace dovrel
