#include "update_worker.h"

#include <memory>

namespace dovrel::update {

UpdateWorker::UpdateWorker(UpdateService& service, PostToPage post)
    : service_(service), post_(std::move(post)) {}

UpdateWorker::~UpdateWorker() {
  service_.cancel();
  if (thread_.joinable()) thread_.join();
}

bool UpdateWorker::start(std::function<std::function<void()>()> job) {
  bool idle = false;
  if (!running_.compare_exchange_strong(idle, true)) return false;
  // The previous job has cleared running_ as its last step, so this waits
  // only for its thread to end.
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread([this, job = std::move(job)] {
    std::function<void()> deliver = job();
    // Free before the result reaches the page, which may start the next
    // operation as soon as it hears of this one's end.
    running_ = false;
    post_(std::move(deliver));
  });
  return true;
}

void UpdateWorker::check(std::function<void(Result<std::optional<UpdateInfo>>)> done) {
  auto shared = std::make_shared<decltype(done)>(std::move(done));
  bool started = start([this, shared]() -> std::function<void()> {
    auto result = service_.check();
    return [shared, result = std::move(result)] { (*shared)(result); };
  });
  if (!started) post_([shared] { (*shared)(fail(kAlreadyRunning)); });
}

void UpdateWorker::download(DownloadListener onEvent, std::function<void(Status)> done) {
  auto listener = std::make_shared<DownloadListener>(std::move(onEvent));
  auto shared = std::make_shared<std::function<void(Status)>>(std::move(done));
  bool started = start([this, listener, shared]() -> std::function<void()> {
    Status result = service_.download([this, listener](const DownloadEvent& event) {
      post_([listener, event] { (*listener)(event); });
    });
    return [shared, result] { (*shared)(result); };
  });
  if (!started) post_([shared] { (*shared)(fail(kAlreadyRunning)); });
}

void UpdateWorker::install(std::function<void(Status)> done) {
  auto shared = std::make_shared<std::function<void(Status)>>(std::move(done));
  bool started = start([this, shared]() -> std::function<void()> {
    Status result = service_.install();
    return [shared, result] { (*shared)(result); };
  });
  if (!started) post_([shared] { (*shared)(fail(kAlreadyRunning)); });
}

}  // namespace dovrel::update
