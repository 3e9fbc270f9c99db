#include "folder_watch_windows.h"

#include <atomic>

#include "command_contract.h"
#include "main_loop.h"
#include "platform.h"
#include "platform_windows.h"

namespace dovrel {
namespace {

// Quiet time before a report, and the longest a change waits while others
// keep coming (as on Linux).
constexpr unsigned kQuietMilliseconds = 200;
constexpr ULONGLONG kLongestWaitMilliseconds = 1000;

constexpr std::string_view kSidecar = "dovrel.json";

}  // namespace

// What the reading thread and the watch share: the event that ends the thread.
struct FolderWatch::Shared {
  HANDLE stop = nullptr;
  ~Shared() {
    if (stop != nullptr) CloseHandle(stop);
  }
};

namespace {

// One folder read with ReadDirectoryChangesW: the root, "journals" or
// "notebooks" (each on its own, as a watch of the whole tree is not reported
// everywhere: Wine reports only the top folder's own entries).
struct WatchedFolder {
  std::wstring name;  // "" for the root
  HANDLE handle = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
  std::vector<DWORD> records =
      std::vector<DWORD>(16 * 1024);  // DWORD-aligned, as the system writes

  WatchedFolder(std::wstring folder_name, const fs::path& path) : name(std::move(folder_name)) {
    handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~WatchedFolder() {
    if (handle != INVALID_HANDLE_VALUE) {
      // Closing the handle ends a read still under way; the records stay
      // until it has (Wine does not end such a read on CancelIoEx alone).
      CancelIoEx(handle, &overlapped);
      CloseHandle(handle);
      if (overlapped.hEvent != nullptr) WaitForSingleObject(overlapped.hEvent, 2000);
    }
    if (overlapped.hEvent != nullptr) CloseHandle(overlapped.hEvent);
  }
  WatchedFolder(const WatchedFolder&) = delete;
  WatchedFolder& operator=(const WatchedFolder&) = delete;

  bool open() const { return handle != INVALID_HANDLE_VALUE && overlapped.hEvent != nullptr; }

  // Starts the next read; false when the folder cannot be read (it went).
  bool arm() {
    ResetEvent(overlapped.hEvent);
    return ReadDirectoryChangesW(handle, records.data(), static_cast<DWORD>(records.size() * 4),
                                 FALSE,
                                 FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                     FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE,
                                 nullptr, &overlapped, nullptr) != FALSE;
  }
};

constexpr const wchar_t* kSubfolders[] = {L"journals", L"notebooks"};

// Watches a sub-folder of the root too, unless it is watched already or missing.
void add_watched_folder(std::vector<std::unique_ptr<WatchedFolder>>& folders, const fs::path& root,
                        const std::wstring& name) {
  for (const auto& watched : folders) {
    if (watched->name == name) return;
  }
  auto folder = std::make_unique<WatchedFolder>(name, root / name);
  if (folder->open() && folder->arm()) folders.push_back(std::move(folder));
}

}  // namespace

std::string FolderWatch::journal_path(std::wstring_view relative) {
  const std::string path = platform::windows::utf8_from_wide(relative);
  if (path == kSidecar) return std::string(kSidecar);
  for (const std::string_view folder : {"journals", "notebooks"}) {
    const std::string prefix = std::string(folder) + "\\";
    if (!path.starts_with(prefix)) continue;
    const std::string name = path.substr(prefix.size());
    if (name.size() <= 3 || !name.ends_with(".md") || name.find('\\') != std::string::npos) {
      return {};
    }
    return std::string(folder) + "/" + name;
  }
  return {};
}

void FolderWatch::stop() {
  if (shared_) {
    SetEvent(shared_->stop);
    if (reader_.joinable()) reader_.join();
    shared_.reset();
  }
  ++generation_;
  pending_.clear();
  cancel_timer(quiet_timer_);
  quiet_timer_ = 0;
}

Status FolderWatch::watch(const fs::path& root) {
  stop();
  root_ = platform::path_text(root);
  auto folder = std::make_unique<WatchedFolder>(L"", root);
  if (folder->handle == INVALID_HANDLE_VALUE) {
    return fail(platform::os_error_text(static_cast<int>(GetLastError())));
  }
  if (!folder->open() || !folder->arm()) {
    return fail(platform::os_error_text(static_cast<int>(GetLastError())));
  }
  auto shared = std::make_shared<Shared>();
  shared->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (shared->stop == nullptr)
    return fail(platform::os_error_text(static_cast<int>(GetLastError())));
  shared_ = shared;
  // The reads start here, before watch() returns, so that every change made
  // after it is reported: the system keeps a folder's changes from its first read on.
  std::vector<std::unique_ptr<WatchedFolder>> folders;
  folders.push_back(std::move(folder));
  for (const wchar_t* name : kSubfolders) add_watched_folder(folders, root, name);
  const unsigned generation = generation_;
  reader_ = std::thread([this, shared, generation, root, folders = std::move(folders)]() mutable {
    for (;;) {
      std::vector<HANDLE> waits{shared->stop};
      for (const auto& watched : folders) waits.push_back(watched->overlapped.hEvent);
      const DWORD woke =
          WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
      if (woke <= WAIT_OBJECT_0 || woke >= WAIT_OBJECT_0 + waits.size()) break;
      WatchedFolder& watched = *folders[woke - WAIT_OBJECT_0 - 1];
      DWORD size = 0;
      const bool read = GetOverlappedResult(watched.handle, &watched.overlapped, &size, FALSE);
      std::vector<std::string> paths;
      std::vector<std::wstring> appeared;
      // A full buffer (size 0) lost its names: name the sidecar, which makes
      // the page look again.
      if (read && size == 0) paths.push_back(std::string(kSidecar));
      const auto* bytes = reinterpret_cast<const unsigned char*>(watched.records.data());
      for (DWORD at = 0; read && size > 0;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(bytes + at);
        const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
        if (watched.name.empty() &&
            (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME)) {
          appeared.push_back(name);
        }
        std::string path = journal_path(watched.name.empty() ? name : watched.name + L"\\" + name);
        if (!path.empty()) paths.push_back(std::move(path));
        if (info->NextEntryOffset == 0) break;
        at += info->NextEntryOffset;
      }
      const bool rearmed = read && watched.arm();
      // A sub-folder made (or moved in) after the watch began is watched from now on.
      for (const std::wstring& name : appeared) {
        for (const wchar_t* subfolder : kSubfolders) {
          if (name == subfolder) add_watched_folder(folders, root, name);
        }
      }
      if (!paths.empty()) {
        run_on_main_loop([this, generation, paths = std::move(paths)]() mutable {
          note(generation, std::move(paths));
        });
      }
      if (!rearmed) {
        // The folder went: the root's end ends the watch; a sub-folder may come back.
        if (watched.name.empty()) break;
        folders.erase(folders.begin() + (woke - WAIT_OBJECT_0 - 1));
      }
    }
  });
  return done();
}

void FolderWatch::note(unsigned generation, std::vector<std::string> paths) {
  // A report from a folder no longer watched.
  if (generation != generation_) return;
  const ULONGLONG now = GetTickCount64();
  if (pending_.empty()) first_pending_ = now;
  pending_.insert(paths.begin(), paths.end());
  cancel_timer(quiet_timer_);
  quiet_timer_ = 0;
  if (now - first_pending_ >= kLongestWaitMilliseconds) {
    report_now();
    return;
  }
  quiet_timer_ = run_after(kQuietMilliseconds, [this] {
    quiet_timer_ = 0;
    report_now();
  });
}

void FolderWatch::report_now() {
  std::vector<std::string> paths(pending_.begin(), pending_.end());
  pending_.clear();
  if (!paths.empty()) report_(root_, std::move(paths));
}

void add_folder_watch_command(Bridge& bridge, FolderWatch& watch, FolderLock& lock) {
  add_declared_command(
      bridge, "watch_folder", [&watch, &lock](const json& arguments) -> Result<json> {
        const fs::path root = platform::path_from_text(arguments.at("root").get<std::string>());
        if (auto held = lock.hold(root); !held) return held.failure();
        auto watched = watch.watch(root);
        if (!watched) return watched.failure();
        return json(nullptr);
      });
}

}  // namespace dovrel
