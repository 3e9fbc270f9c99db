// The folder lock and the folder watch on Windows, on real folders.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>

#include "folder_lock.h"
#include "folder_watch_windows.h"
#include "main_loop_windows.h"

namespace dovrel {
namespace {

using namespace std::chrono_literals;

// Owns a real directory for the length of one test. The name joins the process id and a running
// count, so two objects in one process, or two test processes at once, get separate paths; the
// first in process 4120 ends in "-4120-1".
class ScratchFolder {
 public:
  ScratchFolder() {
    wchar_t temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    path_ = fs::path(temporary) / (L"dovrel-folder-test-" + std::to_wstring(GetCurrentProcessId()) +
                                   L"-" + std::to_wstring(++count_));
    // Windows reuses process ids, so a folder of the same name may be left from an earlier run.
    // These overloads throw, so a folder that cannot be prepared fails the test at the start.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    // A destructor that throws ends the process, so the overload with an error code is used and a
    // folder that cannot be removed is left behind.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  static inline int count_ = 0;
  fs::path path_;
};

// The stream is a temporary, so the file is written out and closed by the end of the statement,
// before the caller's next line looks at it.
void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

TEST(FolderLockWindows, RefusesASecondWriterAndLetsReadersIn) {
  ScratchFolder folder;
  // The locks are declared after the folder and so are destroyed before it, which lets go of the
  // directory before it is removed.
  FolderLock first;
  FolderLock second;
  ASSERT_TRUE(first.hold(folder.path()));
  auto refused = second.hold(folder.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kFolderInUse);
  // The same folder again, also spelled otherwise, is still ours.
  EXPECT_TRUE(first.hold(folder.path()));
  // This path differs as text but names the same directory, so comparing spellings alone would not
  // be enough to pass.
  EXPECT_TRUE(first.hold(folder.path() / L"."));
  // Others may list it and write files inside it.
  HANDLE reader = CreateFileW(folder.path().c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  write(folder.path() / "dovrel.json", "{}");
  EXPECT_TRUE(fs::exists(folder.path() / "dovrel.json"));
  first.release();
  // The object that was refused earlier takes the folder now: a failed hold leaves it usable for
  // another try.
  EXPECT_TRUE(second.hold(folder.path()));
}

TEST(FolderLockWindows, AMissingFolderHoldsNothingAndLetsTheOldLockGo) {
  ScratchFolder folder;
  FolderLock lock;
  FolderLock other;
  ASSERT_TRUE(lock.hold(folder.path()));
  // A missing folder counts as success although nothing is locked. The next line shows that the
  // earlier hold went with this call, since another lock takes the folder while this one still
  // exists.
  EXPECT_TRUE(lock.hold(folder.path() / "not-yet"));
  EXPECT_TRUE(other.hold(folder.path()));
}

// An empty result means the path is not reported. Accepted names come back with forward slashes; a
// file with nothing before ".md", one in a deeper folder and one with another ending all give the
// empty string.
TEST(FolderWatchWindows, JournalPaths) {
  const std::pair<std::wstring, std::string> cases[] = {
      {L"dovrel.json", "dovrel.json"},
      {L"journals\\2024-05-01.md", "journals/2024-05-01.md"},
      {L"notebooks\\idea.md", "notebooks/idea.md"},
      {L"journals\\.md", ""},
      {L"journals\\deeper\\x.md", ""},
      {L"journals\\notes.txt", ""},
      {L"other\\x.md", ""},
      {L"journals", ""},
      {L"dovrel.json.tmp", ""},
  };
  for (const auto& [relative, expected] : cases) {
    EXPECT_EQ(FolderWatch::journal_path(relative), expected);
  }
}

TEST(FolderWatchWindows, ReportsChangedJournalFilesOnTheMainLoop) {
  ScratchFolder folder;
  // The subfolder is made before the watch starts, so its creation is not one of the changes under
  // test.
  fs::create_directories(folder.path() / "journals");
  std::vector<std::string> roots;
  std::set<std::string> reported;
  // A set is used because one file may be reported more than once, for its creation and again for
  // its content. The callback refers to the two containers above, which therefore have to outlive
  // the watch.
  FolderWatch watch([&](const std::string& root, std::vector<std::string> paths) {
    roots.push_back(root);
    reported.insert(paths.begin(), paths.end());
  });
  ASSERT_TRUE(watch.watch(folder.path()));
  write(folder.path() / "journals" / "2024-05-01.md", "first words\n");
  write(folder.path() / "dovrel.json", "{}");
  write(folder.path() / "unrelated.txt", "x");
  // A burst normally comes as one report; a busy machine may split it.
  const std::set<std::string> expected{"dovrel.json", "journals/2024-05-01.md"};
  ASSERT_TRUE(windows::run_messages_until([&] { return reported == expected; }, 10s));
  // The condition never holds, so the loop runs for the full 300 ms. A late report of
  // unrelated.txt would land in the set and fail the comparison below.
  windows::run_messages_until([] { return false; }, 300ms);
  EXPECT_EQ(reported, expected);
  ASSERT_FALSE(roots.empty());
  for (const std::string& root : roots) EXPECT_EQ(root, folder.path().string());
}

}  // namespace
}  // namespace dovrel
