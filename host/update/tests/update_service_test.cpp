/*
 * Tests the update path from check through download to install against a local release server, and
 * judges it by the answers given and by which program then stands at the install target. Some
 * tests call UpdateService directly; others go through UpdateWorker, whose callbacks are queued on
 * a page thread class and run when the test pumps it. The order of calls matters: check picks the
 * release, download keeps a verified file, and install consumes it.
 */
#include "update_service.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "minisign.h"
#include "relaunch.h"
#include "self_replace.h"
#include "test_support.h"
#include "update_worker.h"

namespace dovrel::update {
namespace {

using namespace testing;
using Kind = DownloadEvent::Kind;

// Made once for the suite and shared by its tests, so they must leave it unchanged. It is set only
// while UpdateServiceTest runs; the ReplaceExecutable test belongs to another suite and does
// without it.
std::unique_ptr<ReleaseFixture> fixture;

class UpdateServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fixture = make_release_fixture(); }

  static void TearDownTestSuite() { fixture.reset(); }

  // Puts the old program back at the target. gtest runs it before each test of the suite, and two
  // of the table tests also call it themselves at the start of each round.
  void SetUp() override {
    target_ = work_.path() / "dovrel";
    write_bytes(target_, fixture->old_app);
    fs::permissions(target_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  UpdateSettings settings(const std::string& endpoint) const {
    return UpdateSettings{endpoint, fixture->keys.public_key_base64,          "linux-x86_64",
                          "0.1.0",  fixture->certificates.authority.string(), target_};
  }

  std::string manifest_url(const std::string& name) const {
    return fixture->server->url("/manifests/" + name);
  }

  // What the program at the install target reports itself to be.
  std::string installed_label() const {
    return run_and_read_output(target_, work_.path() / "label.txt");
  }

  TemporaryFolder work_;
  fs::path target_;
};

// Expects one started event, then only progress, then one finished event, with the progress chunks
// adding up to the new program's size. content_length is what the started event must announce, or
// nullopt when the server gives no length.
void expect_whole_download(const std::vector<DownloadEvent>& events,
                           std::optional<std::uint64_t> content_length) {
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, Kind::started);
  EXPECT_EQ(events.front().content_length, content_length);
  EXPECT_EQ(events.back().kind, Kind::finished);
  std::uint64_t received = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, Kind::progress);
    received += events[i].chunk_length;
  }
  EXPECT_EQ(received, fixture->new_app.size());
  EXPECT_GT(events.size(), 4u) << "a 300 KiB download reports progress more than once";
}

// The page's event thread, as the worker sees it: posted functions run here,
// in order, when the test pumps.
class PageThread {
 public:
  void post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ready_.notify_one();
  }

  // Runs posted functions until done() holds; false after 60 s.
  bool pump_until(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!ready_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return false;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // Released before the task runs, since the task may post again and the mutex is not
      // recursive.
      lock.unlock();
      task();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

TEST_F(UpdateServiceTest, FindsDownloadsVerifiesInstallsAndRestartsOnThePagesThread) {
  UpdateService service(settings(manifest_url("newer.json")));
  PageThread page;
  const auto page_thread = std::this_thread::get_id();
  std::vector<std::thread::id> callback_threads;
  UpdateWorker worker(service, [&](std::function<void()> task) { page.post(std::move(task)); });

  // Three layers: the outer optional says that the callback has run, the Result whether the check
  // succeeded, and the inner optional whether a newer release is offered.
  std::optional<Result<std::optional<UpdateInfo>>> found;
  worker.check([&](auto result) {
    callback_threads.push_back(std::this_thread::get_id());
    found = std::move(result);
  });
  ASSERT_TRUE(page.pump_until([&] { return found.has_value(); }));
  ASSERT_TRUE(*found) << found->error();
  ASSERT_TRUE(found->value().has_value());
  EXPECT_EQ(found->value()->version, "0.2.0");
  EXPECT_EQ(found->value()->notes, "Notes of 0.2.0");
  EXPECT_EQ(found->value()->pub_date, "2026-12-16T10:00:00Z");

  std::vector<DownloadEvent> events;
  std::optional<Status> downloaded;
  worker.download(
      [&](const DownloadEvent& event) {
        callback_threads.push_back(std::this_thread::get_id());
        EXPECT_FALSE(downloaded.has_value()) << "an event after the download ended";
        events.push_back(event);
      },
      [&](Status result) { downloaded = result; });
  ASSERT_TRUE(page.pump_until([&] { return downloaded.has_value(); }));
  ASSERT_TRUE(*downloaded) << downloaded->error();
  expect_whole_download(events, fixture->new_app.size());
  EXPECT_EQ(installed_label(), "old") << "downloading installs nothing";

  std::optional<Status> installed;
  worker.install([&](Status result) {
    callback_threads.push_back(std::this_thread::get_id());
    installed = result;
  });
  ASSERT_TRUE(page.pump_until([&] { return installed.has_value(); }));
  ASSERT_TRUE(*installed) << installed->error();
  EXPECT_EQ(installed_label(), "new");
  EXPECT_TRUE(fs::status(target_).permissions() ==
              (fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec));
  for (auto id : callback_threads) EXPECT_EQ(id, page_thread);

  // The restart is asked for while the window exists and happens after it.
  fs::path relaunch_output = work_.path() / "relaunched.txt";
  Relauncher relauncher(target_, {target_.string(), relaunch_output.string()});
  ASSERT_TRUE(relauncher.start_if_requested().value() == std::nullopt);
  relauncher.request();
  auto started = relauncher.start_if_requested();
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(started.value().has_value());
  int status = 0;
  // Waits for the child to end, so that its output file is complete before it is read; this also
  // reaps the process.
  ASSERT_EQ(::waitpid(*started.value(), &status, 0), *started.value());
  EXPECT_EQ(read_text(relaunch_output), "new");
}

TEST_F(UpdateServiceTest, InstallsEveryAcceptedDownloadForm) {
  struct Case {
    const char* name;
    const char* manifest;
    std::optional<std::uint64_t> content_length;
  };
  const std::vector<Case> cases = {
      {"prehashed signature", "newer.json", fixture->new_app.size()},
      {"plain (legacy) signature", "legacy.json", fixture->new_app.size()},
      {"answer without a length", "chunked.json", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before left the new program at the target. Without the old one put back, the final
    // label check would pass even if this round installed nothing.
    SetUp();
    UpdateService service(settings(manifest_url(c.manifest)));
    auto found = service.check();
    ASSERT_TRUE(found && found.value().has_value()) << (found ? "no update" : found.error());
    std::vector<DownloadEvent> events;
    Status downloaded = service.download([&](const DownloadEvent& e) { events.push_back(e); });
    ASSERT_TRUE(downloaded) << downloaded.error();
    expect_whole_download(events, c.content_length);
    Status installed = service.install();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(installed_label(), "new");
  }
}

TEST_F(UpdateServiceTest, NeverInstallsWhatFailsAnyCheck) {
  // The step at which a case has to stop. Whatever the step, the later calls are still made, and
  // install must answer kNoDownload and leave the target's bytes as they were.
  enum class Stage { check_fails, no_update, download_fails };
  struct Case {
    const char* name;
    std::string endpoint;
    Stage stage;
    std::string message;
    bool trust_test_authority = true;
  };
  const std::string port = std::to_string(fixture->server->port());
  // Messages about the version come from the trusted comment, which is looked at only after the
  // signature itself has verified. For relabelled.json the manifest offers 0.3.0 and the file
  // matches its signature, but the comment's first three words are not dovrel, 0.3.0 and
  // linux-x86_64.
  const std::vector<Case> cases = {
      {"bad signature", manifest_url("bad-signature.json"), Stage::download_fails, kBadSignature},
      {"signed with another key", manifest_url("other-key.json"), Stage::download_fails, kOtherKey},
      {"tampered file", manifest_url("tampered.json"), Stage::download_fails, kBadSignature},
      {"malformed signature", manifest_url("malformed-signature.json"), Stage::download_fails,
       kMalformedSignature},
      {"older build offered as newer", manifest_url("relabelled.json"), Stage::download_fails,
       "The update signature is not for version 0.3.0 on linux-x86_64."},
      {"signature naming no version", manifest_url("default-comment.json"), Stage::download_fails,
       "The update signature is not for version 0.2.0 on linux-x86_64."},
      {"signature for another platform", manifest_url("other-platform.json"), Stage::download_fails,
       "The update signature is not for version 0.2.0 on linux-x86_64."},
      {"download missing", manifest_url("missing-download.json"), Stage::download_fails,
       "The update server answered with status 404."},
      {"older version", manifest_url("older.json"), Stage::no_update, ""},
      {"equal version", manifest_url("equal.json"), Stage::no_update, ""},
      {"plain-HTTP endpoint", "http://127.0.0.1:" + port + "/manifests/newer.json",
       Stage::check_fails,
       "The update address must use HTTPS: http://127.0.0.1:" + port + "/manifests/newer.json"},
      {"plain-HTTP download", manifest_url("plain-http-download.json"), Stage::check_fails,
       "The update address must use HTTPS: http://"},
      {"server down",
       "https://127.0.0.1:" + std::to_string(unused_loopback_port()) + "/updates/latest.json",
       Stage::check_fails, "Could not reach the update server: Failed to connect"},
      {"certificate not trusted", manifest_url("newer.json"), Stage::check_fails,
       "Could not reach the update server: SSL certificate problem", false},
      {"manifest missing", manifest_url("absent.json"), Stage::check_fails,
       "The update server answered with status 404."},
      {"manifest not JSON", manifest_url("not-json.json"), Stage::check_fails,
       "The release manifest is not a JSON object."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    UpdateSettings s = settings(c.endpoint);
    if (!c.trust_test_authority) s.ca_bundle.clear();
    UpdateService service(s);
    auto found = service.check();
    std::vector<DownloadEvent> events;
    // Called even after a failed or empty check. check() drops the earlier release first and
    // stores a new one only as its last step, so in those cases download must find none and answer
    // kNoRelease.
    Status downloaded = service.download([&](const DownloadEvent& e) { events.push_back(e); });
    switch (c.stage) {
      case Stage::check_fails:
        ASSERT_FALSE(found);
        EXPECT_NE(found.error().find(c.message), std::string::npos) << found.error();
        EXPECT_EQ(downloaded.error(), kNoRelease);
        break;
      case Stage::no_update:
        ASSERT_TRUE(found) << found.error();
        EXPECT_FALSE(found.value().has_value());
        EXPECT_EQ(downloaded.error(), kNoRelease);
        break;
      case Stage::download_fails:
        ASSERT_TRUE(found && found.value().has_value()) << (found ? "no update" : found.error());
        ASSERT_FALSE(downloaded);
        EXPECT_EQ(downloaded.error(), c.message);
        break;
    }
    // No case leaves a verified file, and a download that fails before it was ever kept does not
    // set download_lost_, so install answers kNoDownload instead of fetching again.
    Status installed = service.install();
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), kNoDownload);
    EXPECT_EQ(read_bytes(target_), fixture->old_app);
  }
}

TEST_F(UpdateServiceTest, KeepsTheVerifiedDownloadWhenInstallingFails) {
  // With no file at the target, replacing fails for a reason that lies outside the kept download.
  // install() throws the download away only when the kept file cannot be opened or fails its
  // check, so both file and release stay for the second attempt.
  fs::remove(target_);
  UpdateService service(settings(manifest_url("newer.json")));
  ASSERT_TRUE(service.check());
  ASSERT_TRUE(service.download([](const DownloadEvent&) {}));
  Status first = service.install();
  ASSERT_FALSE(first);
  // rfind with position 0 can match only at the start, so a result of 0 means that the error
  // begins with this text. The reason after the colon is left open.
  EXPECT_EQ(first.error().rfind("Cannot install the update over " + target_.string() + ": ", 0), 0u)
      << first.error();

  // "Try again" installs the same download without fetching it again.
  write_bytes(target_, fixture->old_app);
  fs::permissions(target_, fs::perms::owner_all);
  Status second = service.install();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(installed_label(), "new");
}

TEST_F(UpdateServiceTest, RefusesASecondOperationWhileOneRuns) {
  UpdateService service(settings(manifest_url("newer.json")));
  PageThread page;
  UpdateWorker worker(service, [&](std::function<void()> task) { page.post(std::move(task)); });
  std::optional<Result<std::optional<UpdateInfo>>> first;
  std::optional<Status> second;
  // Nothing is pumped between the two calls, so the answer to check cannot have reached the page
  // when install is asked for. kAlreadyRunning then shows that the refusal comes from the worker:
  // the service itself would answer kNoDownload.
  worker.check([&](auto result) { first = std::move(result); });
  worker.install([&](Status result) { second = result; });
  ASSERT_TRUE(page.pump_until([&] { return first.has_value() && second.has_value(); }));
  EXPECT_TRUE(*first);
  ASSERT_FALSE(*second);
  EXPECT_EQ(second->error(), kAlreadyRunning);
}

// Something a page's callback holds that only the page's thread may release
// (the web view's message replies): counts where each one ends.
struct PageOnlyObject {
  std::thread::id page_thread;
  std::atomic<int>* released_on_page;
  std::atomic<int>* released_elsewhere;
  // Counts by the thread that runs the destructor. The test holds the object through a shared_ptr,
  // so copies of a callback share it and it counts once, where the last copy goes away.
  ~PageOnlyObject() {
    (std::this_thread::get_id() == page_thread ? released_on_page : released_elsewhere)
        ->fetch_add(1);
  }
};

// A page thread that is slow to take a result: the worker's post returns only
// once the page has run the posted function and let it go. Whatever the
// worker still holds after posting is then released last, on its own thread.
class SlowPageThread {
 public:
  void post(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    // Tasks finish in the order they were posted, so a task's number doubles as the count to wait
    // for: the third post returns once finished_ reaches 3.
    const std::uint64_t number = ++posted_;
    tasks_.push_back(std::move(task));
    ready_.notify_all();
    // The page's own thread must not wait here: it is the one that pumps, so finished_ would never
    // move.
    if (std::this_thread::get_id() == page_) return;
    ready_.wait(lock, [&] { return finished_ >= number; });
  }

  bool pump_until(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!ready_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return false;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      // Destroys the function and what it captured on this thread before it is counted as
      // finished. Counted earlier, the worker could go on while the page still held a reference,
      // and the last release would not reliably fall to the worker.
      task = nullptr;
      lock.lock();
      ++finished_;
      ready_.notify_all();
    }
    return true;
  }

 private:
  // The thread that constructs the object counts as the page, so it has to be the one that pumps.
  std::thread::id page_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::uint64_t posted_ = 0;
  std::uint64_t finished_ = 0;
};

TEST_F(UpdateServiceTest, StallsFailOneAfterAnotherAndEveryCallbackEndsOnThePagesThread) {
  std::atomic<int> on_page{0};
  std::atomic<int> elsewhere{0};
  int handed_over = 0;
  // Has to be called on the page's thread, whose id it stores. With every round run, the first
  // block hands over 6 objects and the second 3 rounds of 3, which makes 15 in all.
  auto page_object = [&] {
    ++handed_over;
    return std::shared_ptr<PageOnlyObject>(
        new PageOnlyObject{std::this_thread::get_id(), &on_page, &elsewhere});
  };
  auto stalling = [&](const std::string& endpoint) {
    UpdateSettings s = settings(endpoint);
    s.limits.check_stall_seconds = 1;
    s.limits.download_low_speed_seconds = 1;
    return s;
  };
  const std::string stalled = "Could not reach the update server: Operation too slow.";
  {
    // A manifest server that accepts and never answers.
    UpdateService service(stalling(fixture->server->url("/hang/latest.json")));
    SlowPageThread page;
    UpdateWorker worker(service, [&](std::function<void()> task) { page.post(std::move(task)); });
    // Repeated on one worker, so that each failed check has to free it for the next: a worker
    // still busy would answer kAlreadyRunning, not the stall.
    for (int round = 0; round < 6; ++round) {
      std::optional<Result<std::optional<UpdateInfo>>> found;
      worker.check([&, held = page_object()](auto result) { found = std::move(result); });
      ASSERT_TRUE(page.pump_until([&] { return found.has_value(); }));
      ASSERT_FALSE(*found);
      EXPECT_EQ(found->error().rfind(stalled, 0), 0u) << found->error();
    }
  }
  {
    // A release whose download is never answered.
    UpdateService service(stalling(manifest_url("hang-download.json")));
    SlowPageThread page;
    UpdateWorker worker(service, [&](std::function<void()> task) { page.post(std::move(task)); });
    for (int round = 0; round < 3; ++round) {
      std::optional<Result<std::optional<UpdateInfo>>> found;
      worker.check([&, held = page_object()](auto result) { found = std::move(result); });
      ASSERT_TRUE(page.pump_until([&] { return found.has_value(); }));
      ASSERT_TRUE(*found && found->value().has_value());
      std::optional<Status> downloaded;
      worker.download([held = page_object()](const DownloadEvent&) {},
                      [&, held = page_object()](Status result) { downloaded = result; });
      ASSERT_TRUE(page.pump_until([&] { return downloaded.has_value(); }));
      ASSERT_FALSE(*downloaded);
      EXPECT_EQ(downloaded->error().rfind(stalled, 0), 0u) << downloaded->error();
    }
  }
  // Read after both blocks have ended and their workers and pages are destroyed. The second
  // comparison also finds objects that were never released, which the first would miss.
  EXPECT_EQ(elsewhere.load(), 0);
  EXPECT_EQ(on_page.load(), handed_over);
}

// Sets TMPDIR for one test, so that the service's temporary files land in a
// folder the test can look into.
class TemporaryFolderForUpdates {
 public:
  // The service looks up the temporary folder at each download, so this object has to be alive at
  // that time. folder_ is already made when the body runs, still under the old TMPDIR.
  TemporaryFolderForUpdates() {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) old_ = old;
    ::setenv("TMPDIR", folder_.path().c_str(), 1);
  }
  // An empty old_ means that the variable was not set, and it is then removed again, not left as
  // an empty string. folder_ is destroyed after this body, when TMPDIR no longer names it.
  ~TemporaryFolderForUpdates() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  const fs::path& path() const { return folder_.path(); }
  std::vector<fs::path> files() const {
    return {fs::directory_iterator(folder_.path()), fs::directory_iterator()};
  }

 private:
  TemporaryFolder folder_;
  std::optional<std::string> old_;
};

TEST_F(UpdateServiceTest, BoundsEveryDownloadAndRemovesWhatItReceived) {
  struct Case {
    const char* name;
    const char* manifest;
    std::function<void(UpdateLimits&)> limit;
    std::string failure;
  };
  const std::vector<Case> cases = {
      // Refused at once, from the announced length alone.
      {"8 GiB announced", "huge-download.json", [](UpdateLimits&) {},
       "The update is larger than 256 MiB, more than any release may be."},
      {"a body past the ceiling", "endless-download.json",
       [](UpdateLimits& l) { l.download_max_bytes = 2 * 1024 * 1024; },
       "The update is larger than 2 MiB, more than any release may be."},
      {"4 bytes a second", "trickle-download.json",
       [](UpdateLimits& l) { l.download_low_speed_seconds = 2; },
       "Could not reach the update server: Operation too slow."},
      {"steady but too long in all", "trickle-download.json",
       [](UpdateLimits& l) {
         // The body arrives at 4 bytes a second, above this floor of 1, so the low-speed rule
         // stays quiet and the total limit of 3 seconds ends the transfer. The case before keeps
         // the default floor and sets only its time window.
         l.download_low_speed_bytes_per_second = 1;
         l.download_timeout_seconds = 3;
       },
       "Could not reach the update server: Operation timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolderForUpdates temporary;
    UpdateSettings s = settings(manifest_url(c.manifest));
    c.limit(s.limits);
    UpdateService service(s);
    ASSERT_TRUE(service.check());
    std::uint64_t received = 0;
    Status downloaded =
        service.download([&](const DownloadEvent& event) { received += event.chunk_length; });
    ASSERT_FALSE(downloaded);
    EXPECT_EQ(downloaded.error().rfind(c.failure, 0), 0u) << downloaded.error();
    // Holds for the piece that would cross the ceiling as well: it must not be reported to the
    // listener.
    EXPECT_LE(received, s.limits.download_max_bytes);
    EXPECT_TRUE(temporary.files().empty()) << "the temporary file is removed";
    EXPECT_EQ(service.install().error(), kNoDownload);
  }
}

TEST_F(UpdateServiceTest, TryingAgainAfterTheKeptDownloadFailsItsSecondCheckDownloadsAgain) {
  TemporaryFolderForUpdates temporary;
  UpdateService service(settings(manifest_url("newer.json")));
  ASSERT_TRUE(service.check());
  ASSERT_TRUE(service.download([](const DownloadEvent&) {}));
  // The kept file changes while it waits in the temporary folder.
  auto kept = temporary.files();
  ASSERT_EQ(kept.size(), 1u);
  write_bytes(kept.front(), fixture->old_app);
  // The second check reads the bytes while they are being copied, fails on the signature, and
  // makes install() drop the file and set download_lost_. The release itself is kept, which lets
  // the next call download without a new check().
  Status first = service.install();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), kBadSignature);
  EXPECT_EQ(installed_label(), "old");
  EXPECT_TRUE(temporary.files().empty()) << "the failed download is thrown away";

  // "Try again": the release is downloaded anew, verified and installed.
  Status second = service.install();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(installed_label(), "new");
  EXPECT_TRUE(temporary.files().empty());
}

TEST(ReplaceExecutable, RefusesTargetsItCannotReplace) {
  TemporaryFolder folder;
  const std::vector<std::uint8_t> bytes = {0x7f, 'E', 'L', 'F'};
  struct Case {
    const char* name;
    fs::path target;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"missing file", folder.path() / "absent", "No such file or directory"},
      {"a folder", folder.path(), "it is not a regular file"},
      // Not writable whoever runs the tests, root included.
      {"a read-only system file", "/proc/sys/kernel/ostype", "writable"},
  };
  for (const Case& c : cases) {
    Status replaced = replace_executable(c.target, bytes);
    ASSERT_FALSE(replaced) << c.name;
    std::string prefix = "Cannot install the update over " + c.target.string() + ": ";
    EXPECT_EQ(replaced.error().rfind(prefix, 0), 0u) << c.name << ": " << replaced.error();
    EXPECT_NE(replaced.error().find(c.reason), std::string::npos)
        << c.name << ": " << replaced.error();
  }
  // The folder holds the missing target of the first case and is itself the second target, so a
  // count of 0 also shows that the absent file was not created.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 0)
      << "no temporary file is left behind";
}

}  // namespace
}  // namespace dovrel::update
