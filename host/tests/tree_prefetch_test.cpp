#include "tree_prefetch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <future>
#include <thread>

#include "commands.h"
#include "platform.h"
#include "temp_folder.h"

namespace dovrel {
namespace {

using testing::file_bytes;
using testing::put_file;
using testing::TempFolder;
using Clock = std::chrono::system_clock;

void put_journal(const fs::path& root) {
  put_file(root / "dovrel.json", "{}");
  put_file(root / "journals/2024-05-01.md", "first");
  put_file(root / "notebooks/lamp.md", "2024-05-01 \xE2\x80\x94 lit\n");
}

// Waits until the file system stamps changes at or after `moment`: its clock
// runs a little behind the system's, so a change made at once could bear an
// earlier time.
void wait_for_file_clock(const fs::path& probe, Clock::time_point moment) {
  const auto wanted =
      std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count();
  for (;;) {
    put_file(probe, "tick");
    struct stat info {};
    ASSERT_EQ(::stat(probe.c_str(), &info), 0);
    if (info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec >= wanted) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until the read ahead is done, which `when_read` tells on the reader's
// thread or, when it is done already, at once.
void wait_until_read(TreePrefetch& prefetch) {
  std::promise<void> read;
  prefetch.when_read([&read] { read.set_value(); });
  ASSERT_EQ(read.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  std::promise<void> again;
  prefetch.when_read([&again] { again.set_value(); });
  EXPECT_EQ(again.get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

TEST(TreePrefetch, AnswersAsAReadOfTheUnchangedFolderDoesOnce) {
  TempFolder temp;
  const fs::path root = temp / "journal";
  put_journal(root);
  put_file(root / "journals/not-markdown.txt", "left out");
  TreePrefetch prefetch(root, Clock::now());
  EXPECT_EQ(prefetch.take(temp / "elsewhere"), std::nullopt);
  const auto answer = prefetch.take(root);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, read_tree_answer(root).value());
  EXPECT_EQ((*answer)["files"].size(), 3u);
  EXPECT_EQ(prefetch.take(root), std::nullopt);
}

TEST(TreePrefetch, AnswersAMissingFolderAsMissingWhileItIs) {
  TempFolder temp;
  TreePrefetch prefetch(temp / "journal", Clock::now());
  EXPECT_EQ(prefetch.take(temp / "journal"),
            (json{{"files", json::object()}, {"versions", json::object()}, {"missing", true}}));
}

// Every kind of change made after the read began leaves the answer unused (the
// caller then reads the folder as it is), whether the read saw it or not, and
// also once the answer went into the page.
TEST(TreePrefetch, GivesNoAnswerAfterAChange) {
  struct Case {
    const char* name;
    bool journal_before;
    std::function<void(const fs::path& root)> change;
  };
  const Case cases[] = {
      {"day rewritten in place", true,
       [](const fs::path& root) { put_file(root / "journals/2024-05-01.md", "second"); }},
      {"day added", true,
       [](const fs::path& root) { put_file(root / "journals/2024-05-02.md", "new"); }},
      {"day removed", true,
       [](const fs::path& root) { fs::remove(root / "journals/2024-05-01.md"); }},
      {"sidecar rewritten", true,
       [](const fs::path& root) { put_file(root / "dovrel.json", "{\"keywords\":[]}"); }},
      {"notebooks removed", true, [](const fs::path& root) { fs::remove_all(root / "notebooks"); }},
      {"day renamed over another", true,
       [](const fs::path& root) {
         put_file(root / "elsewhere.md", "moved in");
         fs::rename(root / "elsewhere.md", root / "journals/2024-05-01.md");
       }},
      {"folder made", false, [](const fs::path& root) { put_journal(root); }},
  };
  for (const bool into_page : {false, true}) {
    for (const Case& test : cases) {
      SCOPED_TRACE(std::string(test.name) + (into_page ? ", answer in the page" : ""));
      TempFolder temp;
      const fs::path root = temp / "journal";
      if (test.journal_before) put_journal(root);
      const auto started = Clock::now();
      TreePrefetch prefetch(root, started);
      if (into_page) {
        wait_until_read(prefetch);
        ASSERT_TRUE(prefetch.early_page_script().has_value());
      }
      wait_for_file_clock(temp / "probe", started);
      test.change(root);
      EXPECT_EQ(prefetch.take(root), std::nullopt);
    }
  }
}

// The answer goes into the page once the read is done: as an assignment of the
// reply's JSON text, once; the first read of the folder then says the page
// holds it, and no other read does. After a first read it goes into no page.
TEST(TreePrefetch, PutsTheAnswerIntoThePageOnceAndThenSaysSo) {
  TempFolder temp;
  const fs::path root = temp / "journal";
  put_journal(root);
  TreePrefetch prefetch(root, Clock::now());
  wait_until_read(prefetch);
  const auto script = prefetch.early_page_script();
  ASSERT_TRUE(script.has_value());
  const std::string head = std::string("window.") + kEarlyAnswerGlobal + " = ";
  ASSERT_TRUE(script->starts_with(head));
  ASSERT_TRUE(script->ends_with(";"));
  const json reply = json::parse(script->substr(head.size(), script->size() - head.size() - 1));
  EXPECT_EQ(reply, (json{{"ok", true}, {"value", read_tree_answer(root).value()}}));
  EXPECT_EQ(prefetch.early_page_script(), std::nullopt);

  EXPECT_EQ(prefetch.take(temp / "elsewhere"), std::nullopt);
  EXPECT_EQ(prefetch.take(root), kEarlyAnswerMarker);
  EXPECT_EQ(prefetch.take(root), std::nullopt);

  // Once the page's first read took the answer, it goes into no page.
  TreePrefetch taken(root, Clock::now());
  ASSERT_TRUE(taken.take(root).has_value());
  EXPECT_EQ(taken.early_page_script(), std::nullopt);
}

// `read_tree` takes the answer read ahead for its folder, and reads any other itself.
TEST(TreePrefetch, ServesTheFirstReadTreeOfItsFolder) {
  TempFolder temp;
  const fs::path root = temp / "journal";
  put_journal(root);
  put_file(temp / "other/dovrel.json", "{}");
  HostServices services;
  services.tree_prefetch = std::make_shared<TreePrefetch>(root, Clock::now());
  Bridge bridge;
  add_commands(bridge, services);
  const auto read = [&](const fs::path& folder) {
    std::optional<Result<json>> answer;
    bridge.post({{"command", "read_tree"}, {"args", {{"root", folder.string()}}}},
                [&](Result<json> result) { answer = std::move(result); });
    return answer && answer->ok() ? answer->value() : json();
  };
  EXPECT_EQ(read(temp / "other"), read_tree_answer(temp / "other").value());
  EXPECT_EQ(read(root), read_tree_answer(root).value());
  EXPECT_EQ(services.tree_prefetch->take(root), std::nullopt);
}

TEST(TreePrefetch, GivesNoAnswerForAFolderChangedJustBeforeTheReadBegan) {
  TempFolder temp;
  const fs::path root = temp / "journal";
  put_journal(root);
  // Changes this recent may fall on either side of the read, as far as their times tell.
  TreePrefetch prefetch(root, Clock::now() - TreePrefetch::kSettled);
  EXPECT_EQ(prefetch.take(root), std::nullopt);
}

}  // namespace
}  // namespace dovrel
