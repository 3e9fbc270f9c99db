/*
 * Turns GIO directory events into grouped reports of changed journal files. Each monitor's signal
 * reaches `on_changed`, which passes the file to `note`; that keeps only journal paths, gathers
 * them in `pending_` and restarts a quiet timer. When the timer fires, `on_quiet` hands the
 * gathered paths to the callback. Starting a new watch first drops the monitors, paths and timer
 * of the old one.
 */
#include "folder_watch.h"

#include "command_contract.h"

namespace dovrel {
namespace {

// Quiet time before a report, and the longest a change waits while others
// keep coming: a sync tool writes many files in a row.
constexpr guint kQuietMilliseconds = 200;
constexpr gint64 kLongestWaitMicroseconds = 1'000'000;

constexpr std::string_view kSidecar = "dovrel.json";

}  // namespace

FolderWatch::~FolderWatch() { stop(); }

void FolderWatch::stop() {
  for (auto& monitor : monitors_) {
    // The handler holds a raw pointer to this `Monitor`, so it is disconnected before `clear`
    // frees the object.
    g_signal_handlers_disconnect_by_data(monitor->monitor, monitor.get());
    g_file_monitor_cancel(monitor->monitor);
  }
  monitors_.clear();
  // Gathered paths are relative to the old root and would be reported under the new one if they
  // stayed.
  pending_.clear();
  g_clear_handle_id(&quiet_timer_, g_source_remove);
}

std::string FolderWatch::journal_path(std::string_view folder, std::string_view name) {
  if (folder.empty()) return name == kSidecar ? std::string(kSidecar) : std::string();
  // "a.md" in "journals" gives "journals/a.md"; a bare ".md" is refused for its length, and
  // "a.md.tmp" for its ending.
  if (name.size() <= 3 || !name.ends_with(".md") || name.find('/') != std::string_view::npos) {
    return {};
  }
  return std::string(folder) + "/" + std::string(name);
}

Status FolderWatch::watch(const fs::path& root) {
  stop();
  root_ = root.string();
  for (const char* folder : {"", "journals", "notebooks"}) {
    g_autoptr(GFile) file = g_file_new_for_path((*folder == '\0' ? root : root / folder).c_str());
    g_autoptr(GError) error = nullptr;
    // With WATCH_MOVES a rename inside the folder comes as one RENAMED event carrying both names.
    GFileMonitor* made =
        g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    if (made == nullptr) return fail(error->message);
    auto monitor = std::make_unique<Monitor>(this, folder, made);
    // The pointer stays valid when the vector grows, because the `Monitor` itself lives on the
    // heap.
    g_signal_connect(made, "changed", G_CALLBACK(on_changed), monitor.get());
    monitors_.push_back(std::move(monitor));
  }
  return done();
}

void FolderWatch::on_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                             gpointer data) {
  auto* monitor = static_cast<Monitor*>(data);
  switch (event) {
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
    case G_FILE_MONITOR_EVENT_CHANGED:
      monitor->watch->note(*monitor, file);
      break;
    case G_FILE_MONITOR_EVENT_RENAMED:
      // A temporary file renamed into place changes the file it is renamed to.
      monitor->watch->note(*monitor, file);
      if (other != nullptr) monitor->watch->note(*monitor, other);
      break;
    default:
      break;
  }
}

void FolderWatch::note(const Monitor& monitor, GFile* file) {
  if (file == nullptr) return;
  g_autofree gchar* name = g_file_get_basename(file);
  if (name == nullptr) return;
  std::string path = journal_path(monitor.folder, name);
  if (path.empty()) return;
  // Only the first path of a burst sets the start time, from which the longest wait is counted.
  if (pending_.empty()) first_pending_ = g_get_monotonic_time();
  pending_.insert(std::move(path));
  if (quiet_timer_ != 0) {
    // Past the limit the running timer is left to fire. With a change every 100 ms, the last
    // restart is at 900 ms and the report comes at about 1100 ms.
    if (g_get_monotonic_time() - first_pending_ >= kLongestWaitMicroseconds) return;
    g_clear_handle_id(&quiet_timer_, g_source_remove);
  }
  quiet_timer_ = g_timeout_add(kQuietMilliseconds, on_quiet, this);
}

gboolean FolderWatch::on_quiet(gpointer self) {
  auto* watch = static_cast<FolderWatch*>(self);
  // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten here; otherwise `note` or
  // `stop` would try to remove it again.
  watch->quiet_timer_ = 0;
  std::vector<std::string> paths(watch->pending_.begin(), watch->pending_.end());
  watch->pending_.clear();
  if (!paths.empty()) watch->report_(watch->root_, std::move(paths));
  return G_SOURCE_REMOVE;
}

void add_folder_watch_command(Bridge& bridge, FolderWatch& watch, FolderLock& lock) {
  add_declared_command(bridge, "watch_folder",
                       [&watch, &lock](const json& arguments) -> Result<json> {
                         const fs::path root(arguments.at("root").get<std::string>());
                         // The lock comes first, so a folder held elsewhere fails the command
                         // while the current watch is still running.
                         if (auto held = lock.hold(root); !held) return held.failure();
                         auto watched = watch.watch(root);
                         if (!watched) return watched.failure();
                         return json(nullptr);
                       });
}

}  // namespace dovrel
