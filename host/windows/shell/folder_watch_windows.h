// The journal folder watch on Windows: ReadDirectoryChangesW on the folder
// and its sub-folders, on a thread of its own, whose reports are handed to the
// main loop and gathered there for a short quiet time, so that a burst of
// changes (a sync tool) comes as one report, as on Linux (folder_watch.h).
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge.h"
#include "folder_lock.h"
#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

// Called with the watched root and the relative paths of the journal files
// that changed there ("dovrel.json", "journals/<name>.md",
// "notebooks/<name>.md"), sorted.
using FolderChanged = std::function<void(const std::string& root, std::vector<std::string> paths)>;

class FolderWatch {
 public:
  explicit FolderWatch(FolderChanged report) : report_(std::move(report)) {}
  ~FolderWatch() { stop(); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches this folder from now on, instead of any earlier one.
  Status watch(const fs::path& root);

  // The journal path of a name the system reported relative to the root
  // ("journals\\2024-05-01.md"), or "" for a file the page does not read.
  static std::string journal_path(std::wstring_view relative);

 private:
  struct Shared;
  void stop();
  void note(unsigned generation, std::vector<std::string> paths);
  void report_now();

  FolderChanged report_;
  std::string root_;
  std::shared_ptr<Shared> shared_;
  std::thread reader_;
  unsigned generation_ = 0;
  std::set<std::string> pending_;
  unsigned quiet_timer_ = 0;
  ULONGLONG first_pending_ = 0;
};

// Registers the command `watch_folder` { root } → null: the folder becomes the
// one watched and the one locked against a second writer.
void add_folder_watch_command(Bridge& bridge, FolderWatch& watch, FolderLock& lock);

}  // namespace dovrel
