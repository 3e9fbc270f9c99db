/*
 * Checks how journal files are named, read, written and removed under one root folder. Each
 * relative path first goes through resolve_journal_path, which accepts dovrel.json (the sidecar)
 * and files directly inside journals or notebooks. read_tree collects those files as UTF-8 text;
 * write_files and remove_files work through a batch in order and stop at the first error, without
 * undoing what is already done. A single write goes to a temporary companion that is then swapped
 * in, with a backup name beside it, and the sidecar is held back until the other files are
 * written. The tests therefore look at leftover companions as well as at contents.
 */
#include "journal_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform.h"
#include "system_facts.h"
#include "temp_folder.h"

namespace dovrel {
namespace {

using testing::file_bytes;
using testing::kIsAFolderError;
using testing::kNoSuchFileError;
using testing::kNotAFolderError;
using testing::names_in;
using testing::put_file;
using testing::TempFolder;

// ---- resolve_journal_path ----

struct AcceptedPath {
  std::string relative;
  std::string resolved;  // relative to the root
};

// GoogleTest finds this function by argument-dependent lookup. Without it, a failing case would be
// shown as the raw bytes of the struct.
void PrintTo(const AcceptedPath& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.relative);
}

class AcceptedJournalPath : public ::testing::TestWithParam<AcceptedPath> {};

// The root /j is not created here: the path is worked out from its text, without needing the
// folder to exist.
TEST_P(AcceptedJournalPath, ResolvesUnderTheRoot) {
  auto path = resolve_journal_path("/j", GetParam().relative);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(path.value(), fs::path("/j") / GetParam().resolved);
}

// A backslash counts as a separator and comes out as a slash. Three dots are an ordinary file
// name, unlike "." and "..", which are refused below.
INSTANTIATE_TEST_SUITE_P(
    Paths, AcceptedJournalPath,
    ::testing::Values(AcceptedPath{"dovrel.json", "dovrel.json"},
                      AcceptedPath{"journals/2024-05-01.md", "journals/2024-05-01.md"},
                      AcceptedPath{"journals\\2024-05-01.md", "journals/2024-05-01.md"},
                      AcceptedPath{"notebooks/idea.md", "notebooks/idea.md"},
                      AcceptedPath{"journals/notes.txt", "journals/notes.txt"},  // any extension
                      AcceptedPath{"journals/.md", "journals/.md"},
                      AcceptedPath{"journals/...", "journals/..."}));

class RefusedJournalPath : public ::testing::TestWithParam<std::string> {};

TEST_P(RefusedJournalPath, FailsWithTheFixedText) {
  auto path = resolve_journal_path("/j", GetParam());
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error(), "Invalid journal path.");
}

// The layout's names must match exactly, upper and lower case included, with exactly one file name
// below journals or notebooks. Dot steps, doubled slashes, colons and NUL characters are refused.
// The last case gives its length, 14, because the NUL inside it would otherwise end the string
// after "journals/x".
INSTANTIATE_TEST_SUITE_P(Paths, RefusedJournalPath,
                         ::testing::Values("", "Dovrel.json", "./dovrel.json", "settings.json",
                                           "journals", "journals/", "journals/a/b.md",
                                           "journals/..", "journals/.", "../x.md", "/journals/x.md",
                                           "journals//x.md", "notebooks/c:x.md", "Journals/x.md",
                                           "notes/x.md", "journals\\..\\..\\x.md",
                                           std::string("journals/x\0.md", 14)));

// ---- companions ----

TEST(CompanionNames, FollowTheTargetName) {
  // Only the last ending is replaced, so a.tar.gz becomes a.tar.ql-bak. A name without an ending,
  // or with only a leading dot, gets .ql-bak added.
  const std::vector<std::pair<std::string, std::string>> backups = {
      {"2024-05-01.md", "2024-05-01.ql-bak"}, {"dovrel.json", "dovrel.ql-bak"},
      {"settings.json", "settings.ql-bak"},   {"README", "README.ql-bak"},
      {".hidden", ".hidden.ql-bak"},          {"a.tar.gz", "a.tar.ql-bak"}};
  for (const auto& [name, backup] : backups) {
    EXPECT_EQ(backup_companion(fs::path("/f") / name), fs::path("/f") / backup) << name;
  }
  // The temporary name keeps the whole file name and adds to it, so two files that differ only in
  // their ending do not share a temporary file.
  EXPECT_EQ(temporary_companion("/f/2024-05-01.md"), fs::path("/f/2024-05-01.md.tmp"));
}

// ---- read_tree ----

TEST(ReadTree, MissingRootAnswersMissingAndCreatesNothing) {
  TempFolder temp;
  const fs::path root = temp / "absent";
  auto tree = read_tree(root);
  // A missing root is an answer and not an error; the flag lets a caller tell it from a folder
  // that holds no journal files.
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree.value().missing);
  EXPECT_TRUE(tree.value().files.empty());
  EXPECT_FALSE(fs::exists(root));
}

TEST(ReadTree, EmptyFolderOrFileRootAnswersNothingMissingFalse) {
  TempFolder temp;
  put_file(temp / "a-file", "x");
  // A root that is a plain file is treated like an empty folder: it exists, so it is not reported
  // as missing.
  for (const fs::path& root : {temp.path(), temp / "a-file"}) {
    auto tree = read_tree(root);
    ASSERT_TRUE(tree) << tree.error();
    EXPECT_FALSE(tree.value().missing) << root;
    EXPECT_TRUE(tree.value().files.empty()) << root;
  }
}

TEST(ReadTree, ReadsOnlyTheJournalFilesExactlyAsStored) {
  TempFolder temp;
  const fs::path& root = temp.path();
  put_file(root / "dovrel.json", "{\"version\":2}");
  put_file(root / "journals/2024-05-01.md", "day\r\none\r\n");  // carriage returns stay
  // The string is split after the mark because a hex escape takes in as many hex digits as follow,
  // and the "b" of "bom" is one.
  put_file(root / "journals/2024-05-02.md",
           "\xEF\xBB\xBF"
           "bom");  // so does a byte-order mark
  put_file(root / "journals/.md", "just the ending");
  // The ending is compared with its case, so .MD is not a journal file even though
  // resolve_journal_path would accept the name.
  put_file(root / "journals/2024-05-03.MD", "upper-case ending");
  put_file(root / "journals/old/2024-05-04.md", "in a sub-folder");
  put_file(root / "journals/2024-05-05.md.tmp", "temporary companion");
  put_file(root / "journals/2024-05-05.ql-bak", "backup companion");
  put_file(root / "journals/notes.txt", "other ending");
  put_file(root / "journals/latin1.md", "caf\xE9");  // not UTF-8: left out
  // The two parts are joined in their native form, so that no text conversion touches a name that
  // is not valid Unicode.
  put_file(root / "journals" / (testing::kNotUnicodeName.native() + fs::path(".md").native()),
           "name not valid Unicode");
  put_file(root / "notebooks/idea.md", "2024-05-01 \xE2\x80\x94 lamp\n\n");
  put_file(root / "notebooks" / platform::path_from_text("caf\xC3\xA9 \xE2\x9C\x93.md"),
           "unicode name");
  put_file(root / "other/x.md", "outside the layout");
  // Beyond one read's buffer, and nothing at all.
  const std::string long_day(200'000, 'x');
  put_file(root / "journals/2024-05-07.md", long_day);
  put_file(root / "journals/2024-05-08.md", "");

  auto tree = read_tree(root);
  ASSERT_TRUE(tree) << tree.error();
  // The keys are relative paths with forward slashes, on Windows too. Comparing the whole map also
  // catches a file that should have been left out.
  const FolderFiles expected = {
      {"dovrel.json", "{\"version\":2}"},
      {"journals/2024-05-01.md", "day\r\none\r\n"},
      {"journals/2024-05-02.md",
       "\xEF\xBB\xBF"
       "bom"},
      {"journals/.md", "just the ending"},
      {"journals/2024-05-07.md", long_day},
      {"journals/2024-05-08.md", ""},
      {"notebooks/idea.md", "2024-05-01 \xE2\x80\x94 lamp\n\n"},
      {"notebooks/caf\xC3\xA9 \xE2\x9C\x93.md", "unicode name"},
  };
  EXPECT_EQ(tree.value().files, expected);
  EXPECT_FALSE(tree.value().missing);
}

#ifndef _WIN32
// Among a few files and among hundreds, which a folder reads with several
// readers at once: the same files, with their own texts.
TEST(ReadTree, Posix_FollowsLinksToFilesAndPassesOverPipes) {
  for (const int days : {0, 300}) {
    SCOPED_TRACE(days);
    TempFolder temp;
    const fs::path& root = temp.path();
    // The linked file is listed under the link's name. Its target lies directly in the root,
    // outside the layout, and so does not appear by itself.
    FolderFiles expected{{"notebooks/linked.md", "linked in"}};
    for (int day = 0; day < days; ++day) {
      const std::string name = "journals/day-" + std::to_string(day) + ".md";
      // Each day's text has its own length: day 0 is "day " and day 3 is "day xxx". If parallel
      // readers gave one file's text to another, the comparison would fail.
      expected[name] = "day " + std::string(static_cast<std::size_t>(day), 'x');
      put_file(root / name, expected[name]);
    }
    put_file(root / "journals/old/2024-05-04.md", "in a sub-folder");
    put_file(root / "elsewhere.md", "linked in");
    fs::create_directories(root / "notebooks");
    // A link counts as what it points to. This one leads to a folder and is left out despite its
    // .md ending; the next leads to a file and is read; the third leads nowhere and is passed over
    // without failing the whole read.
    fs::create_directory_symlink(root / "journals/old", root / "journals/linked-folder.md");
    fs::create_symlink(root / "elsewhere.md", root / "notebooks/linked.md");
    fs::create_symlink(root / "gone.md", root / "notebooks/dangling.md");
    // Pipes are no files: passed over, directly or through a link, without
    // waiting for a writer.
    ASSERT_EQ(::mkfifo((root / "journals/2024-05-06.md").c_str(), 0600), 0);
    fs::create_symlink(root / "journals/2024-05-06.md", root / "notebooks/pipe.md");

    auto tree = read_tree(root);
    ASSERT_TRUE(tree) << tree.error();
    EXPECT_EQ(tree.value().files, expected);
  }
}
#endif

TEST(ReadTree, LeavesOutASidecarThatIsNotUtf8OrNotAFile) {
  TempFolder temp;
  // The byte FF does not occur in UTF-8, so the sidecar is left out just as a day file would be.
  put_file(temp / "dovrel.json", "\xFF\xFE{}");
  EXPECT_TRUE(read_tree(temp.path()).value().files.empty());
  // The file has to go first, since a folder of the same name cannot be made beside it.
  fs::remove(temp / "dovrel.json");
  fs::create_directory(temp / "dovrel.json");
  EXPECT_TRUE(read_tree(temp.path()).value().files.empty());
}

// ---- safe_write ----

TEST(SafeWrite, CreatesFoldersAndLeavesNoCompanions) {
  TempFolder temp;
  const fs::path target = temp / "a/b/2024-05-01.md";
  ASSERT_TRUE(safe_write(target, "first"));
  // The first call has to create a and b; this one replaces an existing file, which takes the path
  // through the backup name.
  ASSERT_TRUE(safe_write(target, "second, longer than the first"));
  EXPECT_EQ(file_bytes(target), "second, longer than the first");
  // The listing shows the target alone: neither the .tmp nor the .ql-bak companion outlives a
  // successful write.
  EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"2024-05-01.md"});
}

TEST(SafeWrite, ReusesALeftoverTemporaryAndReplacesAStaleBackup) {
  TempFolder temp;
  const fs::path target = temp / "dovrel.json";
  put_file(target, "old");
  // Longer than "new" on purpose: if the leftover were overwritten without being cut to length,
  // its tail would end up in the target.
  put_file(temp / "dovrel.json.tmp", "a leftover temporary file, longer than the new text");
  put_file(temp / "dovrel.ql-bak", "a stale backup");
  ASSERT_TRUE(safe_write(target, "new"));
  EXPECT_EQ(file_bytes(target), "new");
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"dovrel.json"});
}

TEST(SafeWrite, FailedSwapKeepsTheOldContents) {
  TempFolder temp;
  // A target that cannot be replaced by a file: the swap fails.
  const fs::path target = temp / "2024-05-01.md";
  // The file inside makes the target a folder that is not empty, which a rename of a file cannot
  // replace.
  put_file(target / "inside.md", "old contents");
  auto written = safe_write(target, "new");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), kIsAFolderError);
  EXPECT_EQ(file_bytes(target / "inside.md"), "old contents");
  // A failed swap must not leave a backup behind either, or the folder would seem to hold an older
  // version of a file that was not replaced.
  EXPECT_FALSE(fs::exists(temp / "2024-05-01.ql-bak"));
}

TEST(SafeWrite, ReplaceFailureAfterTheBackupRestoresNothingBecauseNothingMoved) {
  TempFolder temp;
  const fs::path target = temp / "day.md";
  put_file(target, "old contents");
  // The replacement vanished before the swap: the rename fails.
  auto replaced = platform::replace_file(temp / "day.md.tmp", target, temp / "day.ql-bak", false);
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), kNoSuchFileError);
  EXPECT_EQ(file_bytes(target), "old contents");
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"day.md"});
}

TEST(SafeWrite, FailsWithTheSystemTextWhenTheFolderCannotBeMade) {
  TempFolder temp;
  put_file(temp / "journals", "a file where the folder should be");
  // The parent "journals" is a file, so creating the folder fails before anything is written, and
  // the system's text is passed on.
  auto written = safe_write(temp / "journals/2024-05-01.md", "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), testing::kFileInTheWayError);
}

// ---- write_files ----

TEST(WriteFiles, CreatesTheRootAndWritesEveryFile) {
  TempFolder temp;
  const fs::path root = temp / "new/journal";
  ASSERT_TRUE(write_files(
      root,
      {{"journals\\2024-05-01.md", "day"}, {"notebooks/idea.md", "entry"}, {"dovrel.json", "{}"}}));
  EXPECT_EQ(file_bytes(root / "journals/2024-05-01.md"), "day");
  EXPECT_EQ(file_bytes(root / "notebooks/idea.md"), "entry");
  EXPECT_EQ(file_bytes(root / "dovrel.json"), "{}");
  // The key with the backslash was stored inside the journals folder and not as a file with a
  // backslash in its name.
  EXPECT_EQ(names_in(root / "journals"), std::vector<std::string>{"2024-05-01.md"});
}

TEST(WriteFiles, EmptyBatchStillCreatesTheRoot) {
  TempFolder temp;
  // An empty batch is a success, and the root is made even though no file asks for it.
  ASSERT_TRUE(write_files(temp / "root", {}));
  EXPECT_TRUE(fs::is_directory(temp / "root"));
}

// Another program writes a later file of the batch while the batch is under
// way (here: while the first file is asked about). That file keeps the other
// program's words, the sidecar is held back, and both the earlier and the
// later file's fates are told; the same holds for removals.
TEST(WriteFiles, AFileChangedDuringTheBatchKeepsItsNewWordsAndHoldsTheSidecar) {
  TempFolder temp;
  put_file(temp / "journals/2024-05-01.md", "seen");
  put_file(temp / "journals/2024-05-02.md", "seen");
  std::vector<std::string> asked;
  // The check gets the path as given and the resolved one, and answers whether the file still
  // holds what the caller last saw. A false answer leaves that file as it is.
  const UnchangedCheck unchanged = [&](const std::string& relative, const fs::path& path) {
    asked.push_back(relative);
    // The list has one entry only at the first question, so the outside write happens once, when
    // the batch has begun and before the second file is asked about.
    if (asked.size() == 1) put_file(temp / "journals/2024-05-02.md", "written outside");
    return file_bytes(path) == "seen";
  };
  std::vector<std::string> changed;
  // The batch still succeeds when a file is held back. The caller learns of it only from the
  // changed list, so an empty error does not mean that every file was written.
  ASSERT_TRUE(write_files(temp.path(),
                          {{"journals/2024-05-01.md", "page"},
                           {"journals/2024-05-02.md", "page"},
                           {"dovrel.json", "{}"}},
                          unchanged, &changed));
  EXPECT_EQ(file_bytes(temp / "journals/2024-05-01.md"), "page");
  EXPECT_EQ(file_bytes(temp / "journals/2024-05-02.md"), "written outside");
  EXPECT_FALSE(fs::exists(temp / "dovrel.json"));
  EXPECT_EQ(changed, std::vector<std::string>{"journals/2024-05-02.md"});
  EXPECT_EQ(names_in(temp / "journals"),
            (std::vector<std::string>{"2024-05-01.md", "2024-05-02.md"}));

  std::vector<std::string> kept;
  // The first file now holds "page" from the batch above and the second "written outside". Neither
  // equals "seen", so both stay and both are named in kept.
  ASSERT_TRUE(remove_files(temp.path(), {"journals/2024-05-01.md", "journals/2024-05-02.md"},
                           unchanged, &kept));
  EXPECT_EQ(kept, (std::vector<std::string>{"journals/2024-05-01.md", "journals/2024-05-02.md"}));
  EXPECT_TRUE(fs::exists(temp / "journals/2024-05-02.md"));
}

class RefusedInBatch : public ::testing::TestWithParam<std::string> {};

TEST_P(RefusedInBatch, StopsThereKeepingEarlierFilesAndSkippingTheSidecar) {
  TempFolder temp;
  // "journals/2024..." sorts before every refused key used here.
  auto written = write_files(
      temp.path(),
      {{"journals/2024-05-01.md", "kept"}, {GetParam(), "refused"}, {"dovrel.json", "{}"}});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Invalid journal path.");
  EXPECT_EQ(file_bytes(temp / "journals/2024-05-01.md"), "kept");
  // By its key dovrel.json comes before journals/, yet it is not there: the sidecar waits for the
  // other files, whatever its place in the map, and a batch that stops early leaves it unwritten.
  EXPECT_FALSE(fs::exists(temp / "dovrel.json"));
}

INSTANTIATE_TEST_SUITE_P(Paths, RefusedInBatch,
                         ::testing::Values("journals/a/b.md", "notebooks/..", "notebooks/c:x.md",
                                           "notebooks//x.md", "settings.json"));

TEST(WriteFiles, FailedWriteStopsTheBatchBeforeTheSidecar) {
  TempFolder temp;
  // A folder with the name of a day file passes the path check, so the error comes from the write
  // itself and not from resolve_journal_path.
  fs::create_directories(temp / "notebooks/blocked.md");
  auto written = write_files(
      temp.path(),
      {{"journals/2024-05-01.md", "kept"}, {"notebooks/blocked.md", "x"}, {"dovrel.json", "{}"}});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), kIsAFolderError);
  EXPECT_EQ(file_bytes(temp / "journals/2024-05-01.md"), "kept");
  EXPECT_FALSE(fs::exists(temp / "dovrel.json"));
}

TEST(WriteFiles, KeepsUnseenBytesUnderTheBackupName) {
  TempFolder temp;
  const fs::path day = temp / "journals/2024-05-01.md";
  // The byte E9 followed by a space is not UTF-8, so read_tree leaves this file out and a caller
  // cannot know what it would overwrite. That is why the backup stays here, while after an
  // ordinary write it is removed.
  put_file(day, "caf\xE9 (Latin-1, never shown)");
  ASSERT_TRUE(write_files(temp.path(), {{"journals/2024-05-01.md", "new text"}}));
  EXPECT_EQ(file_bytes(day), "new text");
  EXPECT_EQ(file_bytes(temp / "journals/2024-05-01.ql-bak"), "caf\xE9 (Latin-1, never shown)");

  // Later writes leave the kept bytes alone.
  ASSERT_TRUE(write_files(temp.path(), {{"journals/2024-05-01.md", "newer text"}}));
  EXPECT_EQ(file_bytes(temp / "journals/2024-05-01.ql-bak"), "caf\xE9 (Latin-1, never shown)");

  // Unseen bytes again: kept under the next free name.
  put_file(day, "\xFF second unseen");
  ASSERT_TRUE(write_files(temp.path(), {{"journals/2024-05-01.md", "newest"}}));
  EXPECT_EQ(file_bytes(day), "newest");
  EXPECT_EQ(file_bytes(temp / "journals/2024-05-01.ql-bak"), "caf\xE9 (Latin-1, never shown)");
  // The number goes before the .ql-bak ending, and the first backup is not overwritten: both sets
  // of unseen bytes remain.
  EXPECT_EQ(file_bytes(temp / "journals/2024-05-01.1.ql-bak"), "\xFF second unseen");
  EXPECT_EQ(
      names_in(temp / "journals"),
      (std::vector<std::string>{"2024-05-01.1.ql-bak", "2024-05-01.md", "2024-05-01.ql-bak"}));
}

TEST(WriteFiles, TwoSpellingsOfOnePathWriteTheLaterText) {
  TempFolder temp;
  // Both keys lead to one file. A slash sorts before a backslash, so the spelling with the
  // backslash is written second and its text stays.
  ASSERT_TRUE(write_files(temp.path(), {{"journals/a.md", "first"}, {"journals\\a.md", "second"}}));
  EXPECT_EQ(file_bytes(temp / "journals/a.md"), "second");
  EXPECT_EQ(names_in(temp / "journals"), std::vector<std::string>{"a.md"});
}

// Large batches are flushed to the device once rather than file by file; the
// outcome must not differ.
class LargeBatch : public ::testing::Test {
 protected:
  // The zero in front of single digits makes the order of the keys the order of the numbers, which
  // the tests below rely on to say which files come before a failure. It holds for counts up to
  // 100. Numbers such as 39 are no days of January, but the names are not checked as dates.
  static FolderFiles days(int count) {
    FolderFiles files;
    for (int i = 0; i < count; ++i) {
      files["journals/2024-01-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".md"] =
          "day " + std::to_string(i);
    }
    return files;
  }
  TempFolder temp;
};

TEST_F(LargeBatch, WritesEveryFileAndLeavesNoCompanions) {
  FolderFiles files = days(40);
  // One file already exists, so the batch mixes a replacement with new files.
  put_file(temp / "journals/2024-01-05.md", "old");
  files["dovrel.json"] = "{}";
  ASSERT_TRUE(write_files(temp.path(), files));
  EXPECT_EQ(file_bytes(temp / "journals/2024-01-05.md"), "day 5");
  EXPECT_EQ(file_bytes(temp / "dovrel.json"), "{}");
  // Exactly the 40 day files: a leftover temporary or backup file would raise the number.
  EXPECT_EQ(names_in(temp / "journals").size(), 40u);
}

TEST_F(LargeBatch, RefusedPathKeepsEarlierFilesOnly) {
  FolderFiles files = days(40);
  // The names differ first after "20", where "." (2E) sorts before "/" (2F), and both come before
  // 2024-01-21. Days 0 to 20 are thus ahead of the refused path.
  files["journals/2024-01-20/x.md"] = "refused";  // sorts right after 2024-01-20.md
  files["dovrel.json"] = "{}";
  auto written = write_files(temp.path(), files);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Invalid journal path.");
  EXPECT_EQ(names_in(temp / "journals").size(), 21u);  // days 0 to 20
  EXPECT_EQ(file_bytes(temp / "journals/2024-01-20.md"), "day 20");
  EXPECT_FALSE(fs::exists(temp / "journals/2024-01-21.md"));
  EXPECT_FALSE(fs::exists(temp / "dovrel.json"));
}

TEST_F(LargeBatch, FailedSwapStopsThereAndRemovesTheLaterCompanions) {
  FolderFiles files = days(40);
  files["dovrel.json"] = "{}";
  // The folder is not empty, so the swap for day 30 fails, while the temporary file beside it can
  // still be written.
  fs::create_directories(temp / "journals/2024-01-30.md/blocked");
  auto written = write_files(temp.path(), files);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), kIsAFolderError);
  // The swaps follow the order of the keys: day 29 is in place, and day 31 was not reached. Its
  // temporary file, and that of the sidecar, must not stay behind.
  EXPECT_EQ(file_bytes(temp / "journals/2024-01-29.md"), "day 29");
  EXPECT_FALSE(fs::exists(temp / "journals/2024-01-31.md"));
  EXPECT_FALSE(fs::exists(temp / "journals/2024-01-31.md.tmp"));
  EXPECT_FALSE(fs::exists(temp / "dovrel.json"));
  EXPECT_FALSE(fs::exists(temp / "dovrel.json.tmp"));
  // Only the failed file's companion stays, to be reused by the next write.
  EXPECT_TRUE(fs::exists(temp / "journals/2024-01-30.md.tmp"));
}

// Notebooks are named by their keyword, which may be written in any script;
// the names travel as UTF-8 and are kept byte for byte (the page decides which
// spelling is the notebook's), on every platform.
TEST(WriteFiles, NotebookNamesInAnyScriptRoundTripThroughTheFolder) {
  TempFolder temp;
  // The composed and the decomposed spelling look alike but differ in bytes, so they are two keys
  // and two files. Their strings are split before the last "e" because it would otherwise be read
  // as part of the hex escape.
  const std::vector<std::string> names = {
      "notebooks/\xD0\xB8\xD0\xB4\xD0\xB5\xD1\x8F.md",  // идея
      "notebooks/\xE6\x97\xA5\xE8\xA8\x98.md",          // 日記
      "notebooks/id\xC3\xA9"
      "e.md",  // idée, composed
      "notebooks/ide\xCC\x81"
      "e.md",                                        // idée, decomposed
      "notebooks/work-\xE6\x97\xA5\xE8\xAA\x8C.md",  // work-日誌
      "notebooks/\xF0\x9D\x90\x80.md",               // a letter beyond the BMP
  };
  FolderFiles files;
  for (const std::string& name : names) files.emplace(name, "entry of " + name);
  ASSERT_TRUE(write_files(temp.path(), files));
  auto tree = read_tree(temp.path());
  ASSERT_TRUE(tree) << tree.error();
  EXPECT_EQ(tree.value().files, files);
  for (const std::string& name : names) {
    auto path = resolve_journal_path(temp.path(), name);
    ASSERT_TRUE(path) << name;
    // The name resolves to the very file that was written, so reading, writing and looking up
    // agree on its form.
    EXPECT_EQ(platform::file_kind(path.value()), platform::FileKind::file) << name;
  }
  // This takes away the first name and the decomposed spelling. Of the six files four remain, and
  // the composed spelling has to be one of them: removing one form must not touch the other.
  ASSERT_TRUE(remove_files(temp.path(), {names[0], names[3]}));
  tree = read_tree(temp.path());
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree.value().files.size(), names.size() - 2);
  EXPECT_EQ(tree.value().files.count(names[2]), 1u);
}

// ---- remove_files ----

TEST(RemoveFiles, DeletesExistingFilesAndPassesOverMissingOnes) {
  TempFolder temp;
  put_file(temp / "dovrel.json", "{}");
  put_file(temp / "journals/2024-05-01.md", "day");
  put_file(temp / "journals/2024-05-02.md", "stays");
  // A path whose file, or even whose folder, does not exist counts as removed, so repeating a
  // removal succeeds. The backslash is accepted here as it is in write_files.
  ASSERT_TRUE(
      remove_files(temp.path(), {"journals\\2024-05-01.md", "notebooks/never.md", "dovrel.json"}));
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"journals"});
  EXPECT_EQ(names_in(temp / "journals"), std::vector<std::string>{"2024-05-02.md"});
}

TEST(RemoveFiles, StopsAtTheFirstRefusedPathOrFailure) {
  TempFolder temp;
  put_file(temp / "journals/a.md", "a");
  put_file(temp / "journals/b.md", "b");
  fs::create_directories(temp / "notebooks/folder.md");

  auto refused = remove_files(temp.path(), {"journals/a.md", "../journals/b.md", "journals/b.md"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Invalid journal path.");
  // The removal made before the refused path stands; the one listed after it was not tried.
  EXPECT_FALSE(fs::exists(temp / "journals/a.md"));
  EXPECT_TRUE(fs::exists(temp / "journals/b.md"));

  // A folder is not removed, even when its name would suit a notebook file. The error ends the
  // batch, so b.md stays this time too.
  auto failed = remove_files(temp.path(), {"notebooks/folder.md", "journals/b.md"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), kIsAFolderError);
  EXPECT_TRUE(fs::exists(temp / "journals/b.md"));
}

TEST(RemoveFiles, DoesNotCreateTheRoot) {
  TempFolder temp;
  // Unlike write_files, which creates its root even for an empty batch, removal from a root that
  // does not exist succeeds and leaves it so.
  ASSERT_TRUE(remove_files(temp / "absent", {"dovrel.json"}));
  EXPECT_FALSE(fs::exists(temp / "absent"));
}

}  // namespace
}  // namespace dovrel
