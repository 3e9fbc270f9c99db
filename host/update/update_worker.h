// Runs the update service's blocking operations on a background thread, one
// at a time, and hands every event and result to the thread that owns the
// page (through post), so the page hears of them on its own event thread.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "update_service.h"

namespace dovrel::update {

// Queues a function to run on the page's thread.
using PostToPage = std::function<void(std::function<void()>)>;

class UpdateWorker {
 public:
  UpdateWorker(UpdateService& service, PostToPage post);
  // Abandons a running transfer and waits for the thread.
  ~UpdateWorker();
  UpdateWorker(const UpdateWorker&) = delete;
  UpdateWorker& operator=(const UpdateWorker&) = delete;

  void check(std::function<void(Result<std::optional<UpdateInfo>>)> done);
  void download(DownloadListener on_event, std::function<void(Status)> done);
  void install(std::function<void(Status)> done);

 private:
  // Runs job on a fresh thread unless one is running (then refuses) and
  // posts the function it gives back, which hands the result to the page.
  bool start(std::function<std::function<void()>()> job);

  UpdateService& service_;
  PostToPage post_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

inline constexpr const char* kAlreadyRunning = "An update operation is already running.";

}  // namespace dovrel::update
