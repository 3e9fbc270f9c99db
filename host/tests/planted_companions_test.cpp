// Every writer that goes through `safe_write`, against an entry planted at
// the name of its temporary or backup companion: a link to a file outside the
// folder, a folder, a pipe (Linux only: Windows has no pipes in folders). The
// outside file must never change, the call must not wait on the pipe, and a
// write that succeeds leaves the target a regular file holding exactly the
// text.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <functional>
#include <future>

#include "journal_files.h"
#include "recovery.h"
#include "settings.h"
#include "system_facts.h"
#include "temp_folder.h"
#include "text_files.h"

namespace dovrel {
namespace {

using testing::file_bytes;
using testing::put_file;
using testing::TempFolder;

constexpr std::string_view kOld = "old contents\n";
constexpr std::string_view kOutside = "a file outside the folder\n";

std::chrono::system_clock::time_point some_moment() {
  return std::chrono::system_clock::from_time_t(1717300000);
}

// One writer: the file it replaces (relative to the folder, already holding
// `kOld` unless it is always a new file), how to call it, and the text it
// must leave there. `write` answers the file actually written.
struct Writer {
  std::string name;  // a test name's part
  std::string target;
  std::function<Result<fs::path>(const fs::path& folder)> write;
  std::string expected;
  // Recovery copies pass over a name whose companion is taken, so their
  // target never exists beforehand and a planted entry is simply avoided.
  bool always_new = false;
};

Result<fs::path> written(Status status, fs::path path) {
  if (!status) return status.failure();
  return path;
}

Writer journal_file(const std::string& name, const std::string& relative) {
  return {name, relative,
          [relative](const fs::path& folder) {
            return written(write_files(folder, {{relative, "new ✓\n"}}), folder / relative);
          },
          "new ✓\n"};
}

std::vector<Writer> writers() {
  const std::string copy_name = recovery_file_name(some_moment(), 1);
  return {
      journal_file("WriteFilesDay", "journals/2024-06-02.md"),
      journal_file("WriteFilesNotebook", "notebooks/x.md"),
      journal_file("WriteFilesSidecar", "dovrel.json"),
      {"WriteTextFile", "export.md",
       [](const fs::path& folder) {
         const ChosenFile chosen{"shown", folder / "export.md"};
         return written(write_text_file(chosen, "shown", "exported\n"), chosen.path);
       },
       "exported\n"},
      {"SaveSettings", "settings.json",
       [](const fs::path& folder) {
         return written(save_settings(folder / "settings.json", Settings{"/j"}),
                        folder / "settings.json");
       },
       format_settings(Settings{"/j"})},
      {"RecoveryList", std::string(kUnannouncedListName),
       [](const fs::path& folder) {
         auto copy = keep_recovery_copy(folder, "kept\n", some_moment());
         return written(copy ? done() : Status(copy.failure()), folder / kUnannouncedListName);
       },
       // The old list is no JSON array, so only the new copy is noted.
       "[\"" + copy_name + "\"]"},
      {"RecoveryCopy", copy_name,
       [](const fs::path& folder) { return keep_recovery_copy(folder, "kept\n", some_moment()); },
       "kept\n", true},
  };
}

enum class Companion { temporary, backup };
enum class Plant { link_outside, folder, pipe };

#ifdef _WIN32
constexpr Plant kPlants[] = {Plant::link_outside, Plant::folder};

// Whether anything, a dangling link included, is at the path.
bool entry_exists(const fs::path& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A regular file itself, not a link to one.
bool is_plain_file(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}
#else
constexpr Plant kPlants[] = {Plant::link_outside, Plant::folder, Plant::pipe};

bool entry_exists(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

bool is_plain_file(const fs::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
#endif

struct Case {
  Writer writer;
  Companion companion;
  Plant plant;
};

std::string case_name(const Case& c) {
  return c.writer.name + (c.companion == Companion::temporary ? "_Temporary" : "_Backup") +
         (c.plant == Plant::link_outside ? "_Link"
          : c.plant == Plant::folder     ? "_Folder"
                                         : "_Pipe");
}

void PrintTo(const Case& c, std::ostream* out) { *out << case_name(c); }

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const Writer& writer : writers()) {
    for (Companion companion : {Companion::temporary, Companion::backup}) {
      for (Plant plant : kPlants) {
        all.push_back({writer, companion, plant});
      }
    }
  }
  return all;
}

// Runs the call on its own thread. A call that waits longer than a generous
// limit (on a pipe with no reader) fails the test; a reader is then opened so
// that the call can end and the test does not hang.
Result<fs::path> without_waiting(const std::function<Result<fs::path>()>& call,
                                 const fs::path& pipe) {
  auto answer = std::async(std::launch::async, call);
  if (answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
    return answer.get();
  }
  ADD_FAILURE() << "the call waited on the pipe " << pipe;
#ifndef _WIN32
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  answer.wait();
  if (reader >= 0) ::close(reader);
#else
  answer.wait();
#endif
  return fail("hung");
}

class PlantedCompanion : public ::testing::TestWithParam<Case> {};

TEST_P(PlantedCompanion, NeverReachesOutsideOrWaitsAndLeavesARegularTarget) {
  const Case& c = GetParam();
  TempFolder temp;
  const fs::path folder = temp / "folder";
  const fs::path outside = temp / "outside.txt";
  const fs::path target = folder / c.writer.target;
  put_file(outside, std::string(kOutside));
  fs::create_directories(target.parent_path());
  if (!c.writer.always_new) put_file(target, std::string(kOld));

  const fs::path planted =
      c.companion == Companion::temporary ? temporary_companion(target) : backup_companion(target);
  switch (c.plant) {
    case Plant::link_outside:
#ifdef _WIN32
      // Links need the right to make them, or the developer mode.
      if (!::CreateSymbolicLinkW(planted.c_str(), outside.c_str(),
                                 SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "this system does not let the tests make symbolic links";
      }
#else
      fs::create_symlink(outside, planted);
#endif
      break;
    case Plant::folder:
      put_file(planted / "inside.md", "inside");
      break;
    case Plant::pipe:
#ifndef _WIN32
      ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
#endif
      break;
  }

  auto result = without_waiting([&] { return c.writer.write(folder); }, planted);

  EXPECT_EQ(file_bytes(outside), kOutside);
  EXPECT_TRUE(is_plain_file(outside));

  // A folder at the temporary name cannot be removed and is never written
  // into: the write fails and the target keeps its old contents. The same
  // holds for a folder at the backup name of an existing target.
  const bool blocked = c.plant == Plant::folder && !c.writer.always_new;
  if (blocked) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), testing::kIsAFolderError);
    EXPECT_EQ(file_bytes(target), kOld);
    EXPECT_EQ(file_bytes(planted / "inside.md"), "inside");
    return;
  }
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(is_plain_file(result.value()));
  EXPECT_EQ(file_bytes(result.value()), c.writer.expected);
  // No companion stays behind, unless it was passed over untouched.
  if (!c.writer.always_new) {
    EXPECT_FALSE(entry_exists(temporary_companion(target)));
    EXPECT_FALSE(entry_exists(backup_companion(target)));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, PlantedCompanion, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return case_name(info.param);
                         });

}  // namespace
}  // namespace dovrel
