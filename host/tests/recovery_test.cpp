/*
 * Tests recovery copies with real files in a temporary folder. Keeping a copy writes the text
 * under a name made from the given moment and notes it in a JSON list beside the copies; taking
 * the unannounced copies reads that list and uses it up, leaving the copies in place. The tests
 * pass one fixed moment, so copies kept in the same folder compete for the same name. Some tests
 * plant leftovers or a list of their own before the first call.
 */
#include "recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "journal_files.h"
#include "temp_folder.h"

namespace dovrel {
namespace {

using testing::file_bytes;
using testing::names_in;
using testing::put_file;
using testing::TempFolder;

// 2024-05-01 14:30:05 in the local time zone.
std::chrono::system_clock::time_point local_moment() {
  std::tm local{};
  // `tm_year` counts from 1900 and `tm_mon` from zero, so 4 is May.
  local.tm_year = 2024 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 1;
  local.tm_hour = 14;
  local.tm_min = 30;
  local.tm_sec = 5;
  // A negative value lets `mktime` work out whether daylight saving applies. The zero from the
  // initializer would claim standard time and could shift the hour, and with it the expected
  // 143005.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

TEST(RecoveryFolder, LiesUnderTheApplicationsConfigFolder) {
  EXPECT_EQ(recovery_folder(fs::path("/home/u/.config")).value(),
            fs::path("/home/u/.config/app.dovrel.journal/recovered"));
  EXPECT_EQ(recovery_folder(std::nullopt).error(), "unknown path");
}

TEST(RecoveryFileName, NamesTheLocalMomentAndNumbersLaterCopiesOfTheSameSecond) {
  EXPECT_EQ(recovery_file_name(local_moment(), 1), "dovrel-recovered-2024-05-01-143005.md");
  EXPECT_EQ(recovery_file_name(local_moment(), 2), "dovrel-recovered-2024-05-01-143005-2.md");
}

TEST(KeepRecoveryCopy, WritesTheTextIntoANewFileAndNeverOverAnEarlierOne) {
  TempFolder temp;
  const fs::path folder = temp / "config/app.dovrel.journal/recovered";
  // A leftover temporary companion of the first name, as a failed write leaves it.
  put_file(folder / "dovrel-recovered-2024-05-01-143005-2.md.tmp", "half");

  auto first = keep_recovery_copy(folder, "# Journal\n\nfirst ✓\n", local_moment());
  auto second = keep_recovery_copy(folder, "second\n", local_moment());
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(first.value(), folder / "dovrel-recovered-2024-05-01-143005.md");
  // The first copy holds the plain name and the leftover `.tmp` blocks number 2, so the second
  // copy gets number 3.
  EXPECT_EQ(second.value(), folder / "dovrel-recovered-2024-05-01-143005-3.md");
  EXPECT_EQ(file_bytes(first.value()), "# Journal\n\nfirst ✓\n");
  EXPECT_EQ(file_bytes(second.value()), "second\n");
  // The names are expected in byte order: '-' sorts before '.', which puts the numbered names
  // ahead of the plain one.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{
                                  "dovrel-recovered-2024-05-01-143005-2.md.tmp",
                                  "dovrel-recovered-2024-05-01-143005-3.md",
                                  "dovrel-recovered-2024-05-01-143005.md",
                                  std::string(kUnannouncedListName),
                              }));
}

TEST(KeepRecoveryCopy, FailsWithTheSystemsTextWhenTheFolderCannotBeMade) {
  TempFolder temp;
  // A file where the folder belongs: the copy cannot be written, as on a full or read-only disk.
  put_file(temp / "recovered", "not a folder");
  auto copy = keep_recovery_copy(temp / "recovered", "words\n", local_moment());
  ASSERT_FALSE(copy);
  EXPECT_NE(copy.error().find("(os error "), std::string::npos) << copy.error();
}

TEST(TakeUnannouncedCopies, AnswersEachKeptCopyOnceOldestFirst) {
  TempFolder temp;
  const fs::path folder = temp / "recovered";
  // The folder does not exist yet, which counts as nothing to announce and not as a failure.
  EXPECT_TRUE(take_unannounced_copies(folder).value().empty());

  const fs::path older = keep_recovery_copy(folder, "a", local_moment()).value();
  const fs::path newer = keep_recovery_copy(folder, "b", local_moment()).value();
  // Both names carry the same second and "-2.md" would sort before ".md", so this order can only
  // be the one in which the copies were kept.
  EXPECT_EQ(take_unannounced_copies(folder).value(), (std::vector<fs::path>{older, newer}));
  EXPECT_TRUE(take_unannounced_copies(folder).value().empty());
  // The copies themselves stay.
  EXPECT_EQ(file_bytes(older), "a");

  // A copy kept after the announcement is announced on its own.
  const fs::path later = keep_recovery_copy(folder, "c", local_moment()).value();
  EXPECT_EQ(take_unannounced_copies(folder).value(), (std::vector<fs::path>{later}));
}

TEST(TakeUnannouncedCopies, PassesOverWhatTheNoteCannotMeanAndCopiesThatAreGone) {
  struct Case {
    const char* name;
    std::string note;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"damaged note", "[\"kept.md\"", {}},
      {"not a list", "{\"kept.md\": 1}", {}},
      {"copy removed by the user", "[\"gone.md\", \"kept.md\"]", {"kept.md"}},
      {"names outside the folder", "[\"../settings.json\", \"../x.md\", \"/etc/x.md\", 3]", {}},
      {"names that are not copies", "[\"unannounced.json\", \"..\", \"\"]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path folder = temp / "recovered";
    put_file(folder / "kept.md", "kept");
    // This file really exists, so "../x.md" is passed over for its form and not because it is
    // missing.
    put_file(temp / "x.md", "outside");
    put_file(folder / kUnannouncedListName, c.note);
    std::vector<fs::path> expected;
    for (const std::string& name : c.expected) expected.push_back(folder / name);
    // Even a damaged note answers a value, here an empty list, and not an error.
    EXPECT_EQ(take_unannounced_copies(folder).value(), expected);
    EXPECT_TRUE(take_unannounced_copies(folder).value().empty());
  }
}

TEST(KeepRecoveryCopy, StartsADamagedNoteAfresh) {
  TempFolder temp;
  const fs::path folder = temp / "recovered";
  put_file(folder / kUnannouncedListName, "not json");
  const fs::path copy = keep_recovery_copy(folder, "words", local_moment()).value();
  EXPECT_EQ(take_unannounced_copies(folder).value(), (std::vector<fs::path>{copy}));
}

}  // namespace
}  // namespace dovrel
