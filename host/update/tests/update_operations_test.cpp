/*
 * Drives UpdateOperations through its bridge the way a page would and checks the answers, the
 * download events and the program file on disk. The suite builds one ReleaseFixture, while each
 * fixture test starts with a fresh target that holds the old build. attach() wires an operations
 * object to the test's bridge; call() then posts a shell operation and turns the default GLib main
 * context until the answer arrives. Answers and events collect in vectors of the test object, so a
 * test can compare their order. The order of calls matters: a check finds the release, a download
 * fetches it, and only then can an install succeed.
 */
#include "update_operations.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "minisign.h"
#include "test_support.h"

namespace dovrel::update {
namespace {

using namespace testing;

// A pointer rather than an object, so that the suite hooks decide when the server starts and when
// it and its folder go away.
std::unique_ptr<ReleaseFixture> fixture;

// The page as the bridge sees it: messages in, answers and events out, all
// on this thread's main loop.
class UpdateOperationsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fixture = make_release_fixture(); }
  static void TearDownTestSuite() { fixture.reset(); }

  void SetUp() override {
    target_ = work_.path() / "dovrel";
    write_bytes(target_, fixture->old_app);
    // The target gets the execute bit explicitly, because writing bytes to a new file does not
    // promise one.
    fs::permissions(target_, fs::perms::owner_all);
  }

  // The callbacks capture this and fill the test's own vectors, so the returned object must not
  // outlive the test. Its second argument is the command line for a relaunch: the target, then the
  // file into which the started program writes its label.
  std::unique_ptr<UpdateOperations> attach(const std::string& manifest) {
    UpdateSettings settings{fixture->manifest_url(manifest),
                            fixture->keys.public_key_base64,
                            "linux-x86_64",
                            "0.1.0",
                            fixture->certificates.authority.string(),
                            target_};
    auto operations = std::make_unique<UpdateOperations>(
        settings,
        std::vector<std::string>{target_.string(), (work_.path() / "relaunched.txt").string()});
    operations->attach(
        bridge_,
        [this](std::string_view name, const json& detail) {
          EXPECT_EQ(std::this_thread::get_id(), pageThread_);
          // Stores how many answers had arrived when the event came, which later proves the order
          // of events and answers.
          events_.push_back({{"name", name}, {"detail", detail}, {"answered", answers_.size()}});
        },
        [this] { ++windowsDestroyed_; });
    return operations;
  }

  // Posts one shell operation and runs the main loop until it is answered.
  json call(const std::string& operation) {
    // An answer is recognised by the vector growing past this count. After 60 seconds the loop
    // gives up and the text "no answer" is returned, which equals no reply envelope, so the
    // caller's comparison fails instead of hanging.
    std::size_t before = answers_.size();
    bridge_.post({{"shell", operation}, {"args", json::object()}}, [this](Result<json> result) {
      EXPECT_EQ(std::this_thread::get_id(), pageThread_);
      answers_.push_back(reply_envelope(result));
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answers_.size() == before && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(nullptr, FALSE);
      // The iteration above does not block, so this short sleep keeps the loop from using a whole
      // processor while it waits.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return answers_.size() > before ? answers_.back() : json("no answer");
  }

  // Lets tasks already handed to the main loop run.
  void drain_main_loop() {
    // A fixed number of non-blocking turns ends even if some source stays ready forever.
    for (int i = 0; i < 100; ++i) g_main_context_iteration(nullptr, FALSE);
  }

  TemporaryFolder work_;
  fs::path target_;
  Bridge bridge_;
  std::vector<json> answers_;
  std::vector<json> events_;
  int windowsDestroyed_ = 0;
  const std::thread::id pageThread_ = std::this_thread::get_id();
};

TEST_F(UpdateOperationsTest, TakesThePageFromCheckToRestart) {
  auto operations = attach("newer.json");
  EXPECT_EQ(call("checkUpdate"), (json{{"ok", true},
                                       {"value",
                                        {{"version", "0.2.0"},
                                         {"notes", "Notes of 0.2.0"},
                                         {"pubDate", "2026-12-16T10:00:00Z"}}}}));

  EXPECT_EQ(call("downloadUpdate"), (json{{"ok", true}, {"value", nullptr}}));
  // The least possible sequence is Started, one Progress and Finished.
  ASSERT_GE(events_.size(), 3u);
  EXPECT_EQ(events_.front()["detail"],
            (json{{"event", "Started"}, {"data", {{"contentLength", fixture->new_app.size()}}}}));
  EXPECT_EQ(events_.back()["detail"], (json{{"event", "Finished"}, {"data", nullptr}}));
  std::uint64_t received = 0;
  for (const json& event : events_) {
    EXPECT_EQ(event["name"], "update-download");
    // The one answer counted here is that of checkUpdate.
    EXPECT_EQ(event["answered"], 1) << "every event comes before the download's answer";
    if (event["detail"]["event"] == "Progress")
      received += event["detail"]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(received, fixture->new_app.size());

  EXPECT_EQ(call("installUpdate"), (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(run_and_read_output(target_, work_.path() / "label.txt"), "new");

  // Installing alone must not cause a relaunch; only the restart operation below asks for one.
  ASSERT_EQ(operations->relaunch_if_requested().value(), false);
  EXPECT_EQ(call("restart"), (json{{"ok", true}, {"value", nullptr}}));
  drain_main_loop();
  EXPECT_EQ(windowsDestroyed_, 1);
  // The event loop has ended: the new program starts.
  ASSERT_EQ(operations->relaunch_if_requested().value(), true);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (read_text(work_.path() / "relaunched.txt") != "new" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(read_text(work_.path() / "relaunched.txt"), "new");
  // Collects the children that have already ended, and WNOHANG keeps it from waiting for those
  // still running.
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

TEST_F(UpdateOperationsTest, AnswersFailuresAsPlainTexts) {
  struct Case {
    const char* manifest;
    const char* operation;
    json answer;
  };
  const std::vector<Case> cases = {
      {"equal.json", "checkUpdate", {{"ok", true}, {"value", nullptr}}},
      {"equal.json", "downloadUpdate", {{"ok", false}, {"error", kNoRelease}}},
      {"equal.json", "installUpdate", {{"ok", false}, {"error", kNoDownload}}},
      {"absent.json",
       "checkUpdate",
       {{"ok", false}, {"error", "The update server answered with status 404."}}},
  };
  for (const Case& c : cases) {
    // Each case gets a new object, so a release found in one case cannot carry over into the next.
    auto operations = attach(c.manifest);
    // Download and install cases need a check first. With equal.json that check finds 0.1.0, the
    // version already running, so there is no release to fetch.
    if (std::string(c.operation) != "checkUpdate") call("checkUpdate");
    EXPECT_EQ(call(c.operation), c.answer) << c.manifest << " " << c.operation;
  }
  EXPECT_EQ(read_bytes(target_), fixture->old_app);
}

TEST_F(UpdateOperationsTest, RefusesADownloadThatFailsVerificationAfterItsEvents) {
  auto operations = attach("tampered.json");
  call("checkUpdate");
  // The download reports its events as the bytes arrive, but its answer is the failed
  // verification, and the install that follows finds nothing to use.
  EXPECT_EQ(call("downloadUpdate"), (json{{"ok", false}, {"error", kBadSignature}}));
  EXPECT_EQ(call("installUpdate"), (json{{"ok", false}, {"error", kNoDownload}}));
  EXPECT_EQ(read_bytes(target_), fixture->old_app);
}

TEST(DownloadEventJson, MatchesWhatThePageReads) {
  // With no known length the data object stays empty instead of carrying a null or zero
  // contentLength.
  EXPECT_EQ(download_event_json({DownloadEvent::Kind::started, std::nullopt, 0}),
            (json{{"event", "Started"}, {"data", json::object()}}));
  EXPECT_EQ(download_event_json({DownloadEvent::Kind::started, 12u, 0}),
            (json{{"event", "Started"}, {"data", {{"contentLength", 12}}}}));
  EXPECT_EQ(download_event_json({DownloadEvent::Kind::progress, std::nullopt, 5}),
            (json{{"event", "Progress"}, {"data", {{"chunkLength", 5}}}}));
}

}  // namespace
}  // namespace dovrel::update
