// The journal folder watch: GIO file monitors on the folder, "journals" and
// "notebooks", which tell the page which journal files another program
// changed (a sync tool, another editor). Reports are gathered for a short
// quiet time so that a burst of changes comes as one. The page compares what
// it reads with what it last wrote, so its own writes coming back cost a read.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bridge.h"
#include "folder_lock.h"

namespace dovrel {

namespace fs = std::filesystem;

// Called with the watched root and the relative paths of the journal files
// that changed there ("dovrel.json", "journals/<name>.md",
// "notebooks/<name>.md"), sorted.
using FolderChanged = std::function<void(const std::string& root, std::vector<std::string> paths)>;

class FolderWatch {
 public:
  explicit FolderWatch(FolderChanged report) : report_(std::move(report)) {}
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches this folder from now on, instead of any earlier one. Sub-folders
  // that do not exist yet are watched for when they appear.
  Status watch(const fs::path& root);

  // The relative journal path a monitor's file names, or "" for none.
  static std::string journal_path(std::string_view folder, std::string_view name);

 private:
  struct Monitor {
    Monitor(FolderWatch* watch, std::string folder, GFileMonitor* monitor)
        : watch(watch), folder(std::move(folder)), monitor(monitor) {}
    ~Monitor() { g_clear_object(&monitor); }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    FolderWatch* watch;
    std::string folder;     // "" for the root, else "journals" or "notebooks"
    GFileMonitor* monitor;  // owned
  };

  static void on_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                         gpointer monitor);
  static gboolean on_quiet(gpointer self);
  void note(const Monitor& monitor, GFile* file);
  void stop();

  FolderChanged report_;
  std::string root_;
  std::vector<std::unique_ptr<Monitor>> monitors_;
  std::set<std::string> pending_;
  guint quiet_timer_ = 0;
  gint64 first_pending_ = 0;
};

// Registers the command `watch_folder` { root } → null: the folder becomes the
// one watched and the one locked against a second writer. When another copy
// of the program holds it, the command fails with `kFolderInUse` and neither
// changes.
void add_folder_watch_command(Bridge& bridge, FolderWatch& watch, FolderLock& lock);

}  // namespace dovrel
