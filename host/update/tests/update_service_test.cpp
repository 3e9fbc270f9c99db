#include "update_service.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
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

std::unique_ptr<ReleaseFixture> fixture;

class UpdateServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fixture = makeReleaseFixture(); }

  static void TearDownTestSuite() { fixture.reset(); }

  void SetUp() override {
    target_ = work_.path() / "dovrel";
    writeBytes(target_, fixture->oldApp);
    fs::permissions(target_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  UpdateSettings settings(const std::string& endpoint) const {
    return UpdateSettings{endpoint, fixture->keys.publicKeyBase64, "linux-x86_64", "0.1.0",
                          fixture->certificates.authority.string(), target_};
  }

  std::string manifestUrl(const std::string& name) const { return fixture->server->url("/manifests/" + name); }

  // What the program at the install target reports itself to be.
  std::string installedLabel() const { return runAndReadOutput(target_, work_.path() / "label.txt"); }

  TemporaryFolder work_;
  fs::path target_;
};

void expectWholeDownload(const std::vector<DownloadEvent>& events, std::optional<std::uint64_t> contentLength) {
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, Kind::Started);
  EXPECT_EQ(events.front().contentLength, contentLength);
  EXPECT_EQ(events.back().kind, Kind::Finished);
  std::uint64_t received = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, Kind::Progress);
    received += events[i].chunkLength;
  }
  EXPECT_EQ(received, fixture->newApp.size());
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
  bool pumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!ready_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return false;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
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
  UpdateService service(settings(manifestUrl("newer.json")));
  PageThread page;
  const auto pageThread = std::this_thread::get_id();
  std::vector<std::thread::id> callbackThreads;
  UpdateWorker worker(service, [&](std::function<void()> task) { page.post(std::move(task)); });

  std::optional<Result<std::optional<UpdateInfo>>> found;
  worker.check([&](auto result) {
    callbackThreads.push_back(std::this_thread::get_id());
    found = std::move(result);
  });
  ASSERT_TRUE(page.pumpUntil([&] { return found.has_value(); }));
  ASSERT_TRUE(*found) << found->error();
  ASSERT_TRUE(found->value().has_value());
  EXPECT_EQ(found->value()->version, "0.2.0");
  EXPECT_EQ(found->value()->notes, "Notes of 0.2.0");
  EXPECT_EQ(found->value()->pubDate, "2026-12-16T10:00:00Z");

  std::vector<DownloadEvent> events;
  std::optional<Status> downloaded;
  worker.download(
      [&](const DownloadEvent& event) {
        callbackThreads.push_back(std::this_thread::get_id());
        EXPECT_FALSE(downloaded.has_value()) << "an event after the download ended";
        events.push_back(event);
      },
      [&](Status result) { downloaded = result; });
  ASSERT_TRUE(page.pumpUntil([&] { return downloaded.has_value(); }));
  ASSERT_TRUE(*downloaded) << downloaded->error();
  expectWholeDownload(events, fixture->newApp.size());
  EXPECT_EQ(installedLabel(), "old") << "downloading installs nothing";

  std::optional<Status> installed;
  worker.install([&](Status result) {
    callbackThreads.push_back(std::this_thread::get_id());
    installed = result;
  });
  ASSERT_TRUE(page.pumpUntil([&] { return installed.has_value(); }));
  ASSERT_TRUE(*installed) << installed->error();
  EXPECT_EQ(installedLabel(), "new");
  EXPECT_TRUE(fs::status(target_).permissions() == (fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec));
  for (auto id : callbackThreads) EXPECT_EQ(id, pageThread);

  // The restart is asked for while the window exists and happens after it.
  fs::path relaunchOutput = work_.path() / "relaunched.txt";
  Relauncher relauncher(target_, {target_.string(), relaunchOutput.string()});
  ASSERT_TRUE(relauncher.startIfRequested().value() == std::nullopt);
  relauncher.request();
  auto started = relauncher.startIfRequested();
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(started.value().has_value());
  int status = 0;
  ASSERT_EQ(::waitpid(*started.value(), &status, 0), *started.value());
  EXPECT_EQ(readText(relaunchOutput), "new");
}

TEST_F(UpdateServiceTest, InstallsEveryAcceptedDownloadForm) {
  struct Case {
    const char* name;
    const char* manifest;
    std::optional<std::uint64_t> contentLength;
  };
  const std::vector<Case> cases = {
      {"prehashed signature", "newer.json", fixture->newApp.size()},
      {"plain (legacy) signature", "legacy.json", fixture->newApp.size()},
      {"answer without a length", "chunked.json", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    UpdateService service(settings(manifestUrl(c.manifest)));
    auto found = service.check();
    ASSERT_TRUE(found && found.value().has_value()) << (found ? "no update" : found.error());
    std::vector<DownloadEvent> events;
    Status downloaded = service.download([&](const DownloadEvent& e) { events.push_back(e); });
    ASSERT_TRUE(downloaded) << downloaded.error();
    expectWholeDownload(events, c.contentLength);
    Status installed = service.install();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(installedLabel(), "new");
  }
}

TEST_F(UpdateServiceTest, NeverInstallsWhatFailsAnyCheck) {
  enum class Stage { CheckFails, NoUpdate, DownloadFails };
  struct Case {
    const char* name;
    std::string endpoint;
    Stage stage;
    std::string message;
    bool trustTestAuthority = true;
  };
  const std::string port = std::to_string(fixture->server->port());
  const std::vector<Case> cases = {
      {"bad signature", manifestUrl("bad-signature.json"), Stage::DownloadFails, kBadSignature},
      {"signed with another key", manifestUrl("other-key.json"), Stage::DownloadFails, kOtherKey},
      {"tampered file", manifestUrl("tampered.json"), Stage::DownloadFails, kBadSignature},
      {"malformed signature", manifestUrl("malformed-signature.json"), Stage::DownloadFails, kMalformedSignature},
      {"older build offered as newer", manifestUrl("relabelled.json"), Stage::DownloadFails,
       "The update signature is not for version 0.3.0 on linux-x86_64."},
      {"signature naming no version", manifestUrl("default-comment.json"), Stage::DownloadFails,
       "The update signature is not for version 0.2.0 on linux-x86_64."},
      {"signature for another platform", manifestUrl("other-platform.json"), Stage::DownloadFails,
       "The update signature is not for version 0.2.0 on linux-x86_64."},
      {"download missing", manifestUrl("missing-download.json"), Stage::DownloadFails,
       "The update server answered with status 404."},
      {"older version", manifestUrl("older.json"), Stage::NoUpdate, ""},
      {"equal version", manifestUrl("equal.json"), Stage::NoUpdate, ""},
      {"plain-HTTP endpoint", "http://127.0.0.1:" + port + "/manifests/newer.json", Stage::CheckFails,
       "The update address must use HTTPS: http://127.0.0.1:" + port + "/manifests/newer.json"},
      {"plain-HTTP download", manifestUrl("plain-http-download.json"), Stage::CheckFails,
       "The update address must use HTTPS: http://"},
      {"server down", "https://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/updates/latest.json",
       Stage::CheckFails, "Could not reach the update server: Failed to connect"},
      {"certificate not trusted", manifestUrl("newer.json"), Stage::CheckFails,
       "Could not reach the update server: SSL certificate problem", false},
      {"manifest missing", manifestUrl("absent.json"), Stage::CheckFails,
       "The update server answered with status 404."},
      {"manifest not JSON", manifestUrl("not-json.json"), Stage::CheckFails,
       "The release manifest is not a JSON object."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    UpdateSettings s = settings(c.endpoint);
    if (!c.trustTestAuthority) s.caBundle.clear();
    UpdateService service(s);
    auto found = service.check();
    std::vector<DownloadEvent> events;
    Status downloaded = service.download([&](const DownloadEvent& e) { events.push_back(e); });
    switch (c.stage) {
      case Stage::CheckFails:
        ASSERT_FALSE(found);
        EXPECT_NE(found.error().find(c.message), std::string::npos) << found.error();
        EXPECT_EQ(downloaded.error(), kNoRelease);
        break;
      case Stage::NoUpdate:
        ASSERT_TRUE(found) << found.error();
        EXPECT_FALSE(found.value().has_value());
        EXPECT_EQ(downloaded.error(), kNoRelease);
        break;
      case Stage::DownloadFails:
        ASSERT_TRUE(found && found.value().has_value()) << (found ? "no update" : found.error());
        ASSERT_FALSE(downloaded);
        EXPECT_EQ(downloaded.error(), c.message);
        break;
    }
    Status installed = service.install();
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), kNoDownload);
    EXPECT_EQ(readBytes(target_), fixture->oldApp);
  }
}

TEST_F(UpdateServiceTest, KeepsTheVerifiedDownloadWhenInstallingFails) {
  fs::remove(target_);
  UpdateService service(settings(manifestUrl("newer.json")));
  ASSERT_TRUE(service.check());
  ASSERT_TRUE(service.download([](const DownloadEvent&) {}));
  Status first = service.install();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().rfind("Cannot install the update over " + target_.string() + ": ", 0), 0u) << first.error();

  // "Try again" installs the same download without fetching it again.
  writeBytes(target_, fixture->oldApp);
  fs::permissions(target_, fs::perms::owner_all);
  Status second = service.install();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(installedLabel(), "new");
}

TEST_F(UpdateServiceTest, RefusesASecondOperationWhileOneRuns) {
  UpdateService service(settings(manifestUrl("newer.json")));
  PageThread page;
  UpdateWorker worker(service, [&](std::function<void()> task) { page.post(std::move(task)); });
  std::optional<Result<std::optional<UpdateInfo>>> first;
  std::optional<Status> second;
  worker.check([&](auto result) { first = std::move(result); });
  worker.install([&](Status result) { second = result; });
  ASSERT_TRUE(page.pumpUntil([&] { return first.has_value() && second.has_value(); }));
  EXPECT_TRUE(*first);
  ASSERT_FALSE(*second);
  EXPECT_EQ(second->error(), kAlreadyRunning);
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
    Status replaced = replaceExecutable(c.target, bytes);
    ASSERT_FALSE(replaced) << c.name;
    std::string prefix = "Cannot install the update over " + c.target.string() + ": ";
    EXPECT_EQ(replaced.error().rfind(prefix, 0), 0u) << c.name << ": " << replaced.error();
    EXPECT_NE(replaced.error().find(c.reason), std::string::npos) << c.name << ": " << replaced.error();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 0)
      << "no temporary file is left behind";
}

}  // namespace
}  // namespace dovrel::update
