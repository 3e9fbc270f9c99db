// The journal folder read ahead: at start the host reads the folder the page
// will ask for on a thread of its own, while the window and the page start,
// and the page's `read_tree` takes that answer as long as nothing in the
// folder changed since the read began. Without it the read (and, after a cold
// start, the disk) waits until the page has started.
//
// When the read is done before the page's document is made, its answer goes
// into the page with the bridge (`early_page_script`): the page then has it
// without a download, and `read_tree` only says whether it still holds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bridge.h"

namespace dovrel {

namespace fs = std::filesystem;

// What `read_tree` answers for a folder: { files, versions, missing }.
Result<json> read_tree_answer(const fs::path& root);

// What `read_tree` answers when the page already holds the answer read ahead:
// the bridge script then gives the page that one.
inline const json kEarlyAnswerMarker = json{{"early", true}};

// The global through which the early answer reaches the bridge script.
inline constexpr const char* kEarlyAnswerGlobal = "__dovrelEarlyAnswer";

class TreePrefetch {
 public:
  // How long before a read began a change must lie to be certainly in it:
  // file systems keep change times coarsely (two seconds on some), and a
  // folder another machine writes stamps them by its own clock.
  static constexpr std::chrono::seconds kSettled{5};

  // Starts reading the folder now. A change at or after `unseen_from` may be
  // missing from what is read, and makes the answer unusable; the program
  // passes the moment the read begins less `kSettled`.
  TreePrefetch(fs::path root, std::chrono::system_clock::time_point unseen_from);
  // Waits for the read, if it is still running.
  ~TreePrefetch();
  TreePrefetch(const TreePrefetch&) = delete;
  TreePrefetch& operator=(const TreePrefetch&) = delete;

  // The answer read ahead, when root is the folder read, the read succeeded
  // and nothing in the folder (its sidecar, its sub-folders "journals" and
  // "notebooks" and what they hold) changed since; else empty, and the caller
  // reads the folder itself. Given at most once: the answer moves out. Once
  // the answer went into the page, what is given is `kEarlyAnswerMarker`.
  std::optional<json> take(const fs::path& root);

  // Calls `done` once the read is done: at once when it is, else on the
  // reader's thread.
  void when_read(std::function<void()> done);

  // The script that puts the answer into the page, when the read is done and
  // succeeded; else empty, without waiting. Given at most once: from then on
  // `take` answers with the marker instead of the answer itself.
  std::optional<std::string> early_page_script();

 private:
  // Whether the folder is as it was when the read began.
  bool unchanged_since_read(bool read_missing) const;

  const fs::path root_;
  // Nanoseconds since the epoch; a change at or after it may be missing from
  // the answer.
  const std::int64_t unseen_from_;
  std::mutex taking_;
  std::optional<Result<json>> answer_;
  // The script of `early_page_script`, made by the reader as well.
  std::string early_script_;
  std::condition_variable read_finished_;
  bool read_done_ = false;
  std::function<void()> when_read_;
  bool taken_ = false;
  bool handed_to_page_ = false;
  bool read_missing_ = false;
  std::thread reader_;
};

}  // namespace dovrel
