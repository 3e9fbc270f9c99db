/*
 * Checks the store that keeps earlier texts of journal files outside the journal folder. A text
 * goes in through keep_versions with a path, a reason and a time; list_versions then gives ids,
 * newest first, and read_version turns an id back into its text. Keeping a version also thins old
 * ones and holds the store under its size limit, so a single call can drop versions of other
 * files. The tests pass the time in, which makes ages exact and independent of the clock. Both
 * folders lie in a temporary folder that the fixture owns.
 */
#include "history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform.h"
#include "temp_folder.h"

namespace dovrel {
namespace {

using namespace std::chrono_literals;
using testing::file_bytes;
using testing::put_file;
using testing::TempFolder;

constexpr auto kDay = 24h;

// Takes milliseconds since the Unix epoch, the unit that KeptVersion::time_ms is compared in
// below.
std::chrono::system_clock::time_point at_ms(std::int64_t ms) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

// A fixed moment (2026-06-15 12:00 UTC), so that ages are exact.
const auto kNow = at_ms(1781524800000);

// GoogleTest builds a new fixture for each test, so each starts with no history and no journal
// folder on disk.
class History : public ::testing::Test {
 protected:
  fs::path history() const { return temp_ / "data/app.dovrel.journal/history"; }
  fs::path journal() const { return temp_ / "Journal"; }

  // A failed listing is recorded as a test failure and answered as an empty list, so the calling
  // test goes on without reading a value that is not there.
  std::vector<KeptVersion> versions(const std::string& path) {
    auto listed = list_versions(history(), journal(), path);
    EXPECT_TRUE(listed) << listed.error();
    return listed ? listed.value() : std::vector<KeptVersion>{};
  }

  // The ASSERT leaves only this helper, not the test that called it; later checks in that test
  // still run after a failed keep.
  void keep(const std::string& path, const std::string& text, const std::string& reason,
            std::chrono::system_clock::time_point when) {
    auto kept = keep_versions(history(), journal(), {{path, text}}, reason, when);
    ASSERT_TRUE(kept) << kept.error();
  }

  TempFolder temp_;
};

TEST_F(History, LiesInTheDataFolderOneFolderPerJournalFolderThatNamesIt) {
  EXPECT_EQ(history_root(fs::path("/home/u/.local/share")).value(),
            fs::path("/home/u/.local/share/app.dovrel.journal/history"));
  EXPECT_EQ(history_root(std::nullopt).error(), "unknown path");
  // The same folder however its path ends; another folder elsewhere.
  EXPECT_EQ(journal_history_folder(history(), journal()),
            journal_history_folder(history(), journal() / ""));
  // The folder's name depends on the journal's path, so two journals that share one history root
  // do not mix their versions.
  EXPECT_NE(journal_history_folder(history(), journal()),
            journal_history_folder(history(), temp_ / "Other"));

  keep("journals/2026-06-01.md", "morning ✓\n", "writing", kNow);
  const fs::path folder = journal_history_folder(history(), journal());
  // folder.txt holds the journal's path as text, which ties the history folder back to its
  // journal.
  EXPECT_EQ(file_bytes(folder / "folder.txt"), platform::path_text(journal()));
  // Nothing is written into the journal folder itself.
  EXPECT_FALSE(fs::exists(journal()));
}

TEST_F(History, KeepsEachTextWithItsTimeAndReasonNewestFirstAndReadsItBack) {
  keep("journals/2026-06-01.md", "first\n", "writing", kNow - 2h);
  keep("journals/2026-06-01.md", "second\n", "outside", kNow - 1h);
  keep("notebooks/idea.md", "a lamp\n", "import", kNow);
  const auto listed = versions("journals/2026-06-01.md");
  // An ASSERT, because the lines below index into the list.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].reason, "outside");
  // The second text was kept at kNow - 1h, and one hour is 3600000 ms.
  EXPECT_EQ(listed[0].time_ms, 1781524800000 - 3600000);
  // The size is in bytes and counts the line end: "second" is 6, plus 1.
  EXPECT_EQ(listed[0].size, 7u);
  EXPECT_EQ(listed[1].reason, "writing");
  EXPECT_EQ(read_version(history(), journal(), "journals/2026-06-01.md", listed[1].id).value(),
            "first\n");
  EXPECT_EQ(versions("notebooks/idea.md").size(), 1u);
  EXPECT_TRUE(versions("journals/2026-06-02.md").empty());
}

TEST_F(History, AnEqualVersionIsNotKeptAgain) {
  keep("journals/2026-06-01.md", "same\n", "writing", kNow - 2h);
  keep("journals/2026-06-01.md", "same\n", "outside", kNow - 1h);
  keep("journals/2026-06-01.md", "other\n", "writing", kNow);
  // This text equals the oldest version, not the newest, and is still not kept again: the
  // comparison covers the file's earlier versions, whatever their reason. Two distinct texts
  // therefore leave two versions.
  keep("journals/2026-06-01.md", "same\n", "restore", kNow);
  EXPECT_EQ(versions("journals/2026-06-01.md").size(), 2u);
}

TEST_F(History, RefusesWhatItDoesNotKeep) {
  struct Case {
    const char* path;
    const char* reason;
    std::string_view failure;
  };
  const Case cases[] = {
      {"journals/2026-06-01.md", "because", kUnknownReason},
      {"dovrel.json", "writing", kInvalidJournalPath},
      {"journals/../x.md", "writing", kInvalidJournalPath},
      {"journals/a/b.md", "writing", kInvalidJournalPath},
      {"other/x.md", "writing", kInvalidJournalPath},
  };
  for (const Case& c : cases) {
    auto kept = keep_versions(history(), journal(), {{c.path, "x"}}, c.reason, kNow);
    ASSERT_FALSE(kept) << c.path;
    EXPECT_EQ(kept.error(), c.failure) << c.path;
  }
  // A refusal comes before anything is written, so not even the history's folder has been made.
  EXPECT_FALSE(fs::exists(history()));
  keep("journals/2026-06-01.md", "x", "writing", kNow);
  const auto id = versions("journals/2026-06-01.md").at(0).id;
  // An id is matched as a name and not followed as a path: ids with path steps in them fail like
  // unknown ones, even when a real id is part of them.
  for (const std::string& bad : std::vector<std::string>{"../folder", "x", id + "/../" + id, ""}) {
    auto read = read_version(history(), journal(), "journals/2026-06-01.md", bad);
    ASSERT_FALSE(read) << bad;
    EXPECT_EQ(read.error(), kNoSuchVersion);
  }
  // An id is valid only together with the path it was kept for.
  EXPECT_FALSE(read_version(history(), journal(), "journals/2026-06-02.md", id));
}

TEST(HistoryThinning, KeepsAMonthWholeThenOneADayForAYearThenOneAMonth) {
  const std::int64_t now = 1781524800000;
  const std::int64_t day = 86400000;
  // Index: age.
  const std::vector<std::int64_t> times = {
      now - 1 * day,           // 0: recent, kept
      now - 1 * day - 60000,   // 1: recent, same day, kept
      now - 40 * day,          // 2: newest of its day, kept
      now - 40 * day - 60000,  // 3: same day, dropped
      now - 400 * day,         // 4: newest of its month, kept
      now - 402 * day,         // 5: same month or the one before
      now - 800 * day,         // 6: kept (its own month)
  };
  // The answer holds indexes into times, not times. Index 3 must be among them, and the loop below
  // checks those that must not be; index 5 is checked neither way.
  const auto dropped = versions_to_thin(times, at_ms(now));
  EXPECT_NE(std::find(dropped.begin(), dropped.end(), 3u), dropped.end());
  for (const std::size_t kept : {0u, 1u, 2u, 4u, 6u}) {
    EXPECT_EQ(std::find(dropped.begin(), dropped.end(), kept), dropped.end()) << kept;
  }
}

TEST_F(History, OldVersionsOfEveryFileThinOutWhenANewOneIsKept) {
  // Both versions are 100 days old, past the month that is kept whole, and one hour apart. Only
  // the newer of that day, "b", may stay.
  keep("journals/2026-01-01.md", "a\n", "writing", kNow - 100 * kDay);
  keep("journals/2026-01-01.md", "b\n", "writing", kNow - 100 * kDay + 1h);
  // A day is seldom written again: another file's new version thins it too.
  keep("notebooks/idea.md", "c\n", "writing", kNow);
  const auto listed = versions("journals/2026-01-01.md");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(read_version(history(), journal(), "journals/2026-01-01.md", listed[0].id).value(),
            "b\n");
}

TEST_F(History, TheOldestGoFirstOnceTheHistoryIsLargerThanItsLimit) {
  // Asking for the usage works before any history exists: it answers zero bytes and the default
  // limit.
  auto usage = history_usage(history());
  ASSERT_TRUE(usage);
  EXPECT_EQ(usage.value().limit, kDefaultHistoryLimit);
  EXPECT_EQ(usage.value().bytes, 0u);

  const std::string half_megabyte(512 * 1024, 'x');
  for (int i = 0; i < 5; ++i) {
    // Version i is 5 - i hours old, so the file of 06-01 is the oldest and that of 06-05 the
    // newest. The digit added to each text makes it 524289 bytes long.
    keep("journals/2026-06-0" + std::to_string(i + 1) + ".md", half_megabyte + std::to_string(i),
         "writing", kNow - std::chrono::hours(5 - i));
  }
  EXPECT_EQ(history_usage(history()).value().bytes, 5 * (512 * 1024 + 1));
  // The limit is given as text in units of 1024 * 1024 bytes, so "2" means 2097152. Four versions
  // take 4 * 524289 = 2097156 bytes, four too many; the two oldest must go, leaving 1572867.
  auto limited = set_history_limit(history(), "2");
  ASSERT_TRUE(limited) << limited.error();
  EXPECT_EQ(limited.value().limit, 2u * 1024 * 1024);
  EXPECT_LE(limited.value().bytes, 2u * 1024 * 1024);
  // The two oldest went; the newest three stay.
  EXPECT_TRUE(versions("journals/2026-06-01.md").empty());
  EXPECT_TRUE(versions("journals/2026-06-02.md").empty());
  EXPECT_EQ(versions("journals/2026-06-05.md").size(), 1u);
  // The limit is kept for later calls, and a new version pushes out the next oldest.
  keep("journals/2026-06-06.md", half_megabyte, "writing", kNow);
  // The three versions left and the new one would take 1572867 + 524288 = 2097155 bytes, three
  // over the limit, so the oldest of them goes.
  EXPECT_TRUE(versions("journals/2026-06-03.md").empty());
  EXPECT_EQ(history_usage(history()).value().limit, 2u * 1024 * 1024);

  // Only whole numbers within the range are taken. Empty text, zero, signs, fractions and letters
  // fail, and so do 1000001, which is too large, and a number that does not fit into 64 bits.
  for (const char* bad : {"", "0", "-1", "2.5", "abc", "1000001", "9999999999999999999999"}) {
    auto refused = set_history_limit(history(), bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), kInvalidHistoryLimit);
  }
}

TEST_F(History, AHistoryThatCannotBeWrittenFailsWithTheSystemsText) {
  // A file where the history's folder should be.
  put_file(history(), "in the way");
  auto kept =
      keep_versions(history(), journal(), {{"journals/2026-06-01.md", "x"}}, "writing", kNow);
  ASSERT_FALSE(kept);
  // The system's own message is passed on to the caller; only the part tested here is expected in
  // it, since the rest differs between systems.
  EXPECT_NE(kept.error().find("os error"), std::string::npos) << kept.error();
}

}  // namespace
}  // namespace dovrel
