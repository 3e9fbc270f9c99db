#include "update_worker.h"

#include <exception>
#include <memory>

namespace dovrel::update {
namespace {

// Runs an operation of the service; anything it throws becomes a failure, so
// that an update operation can never end the program.
template <typename Operation>
auto guarded(Operation operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const std::exception& error) {
    return fail(std::string("The update operation failed: ") + error.what());
  } catch (...) {
    return fail("The update operation failed.");
  }
}

}  // namespace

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
  thread_ = std::thread([this, job = std::move(job)]() mutable {
    std::function<void()> deliver = job();
    // The job has handed everything it held to `deliver`; what is left of it
    // goes here, before the result can reach the page.
    job = nullptr;
    // Free before the result reaches the page, which may start the next
    // operation as soon as it hears of this one's end.
    running_ = false;
    post_(std::move(deliver));
  });
  return true;
}

// The page's callbacks may hold objects that only the page's thread may
// release (the web view's message replies). Each job therefore moves its
// reference to the callback into the function it gives back, which is posted
// to the page's thread: the worker thread never holds the last reference.

void UpdateWorker::check(std::function<void(Result<std::optional<UpdateInfo>>)> done) {
  auto shared = std::make_shared<decltype(done)>(std::move(done));
  bool started = start([this, shared]() mutable -> std::function<void()> {
    auto result = guarded([this] { return service_.check(); });
    return [shared = std::move(shared), result = std::move(result)] { (*shared)(result); };
  });
  if (!started) post_([shared] { (*shared)(fail(kAlreadyRunning)); });
}

void UpdateWorker::download(DownloadListener on_event, std::function<void(Status)> done) {
  auto listener = std::make_shared<DownloadListener>(std::move(on_event));
  auto shared = std::make_shared<std::function<void(Status)>>(std::move(done));
  bool started = start([this, listener, shared]() mutable -> std::function<void()> {
    Status result = guarded([this, &listener] {
      return service_.download([this, &listener](const DownloadEvent& event) {
        post_([listener, event] { (*listener)(event); });
      });
    });
    return
        [shared = std::move(shared), listener = std::move(listener), result] { (*shared)(result); };
  });
  if (!started) post_([shared] { (*shared)(fail(kAlreadyRunning)); });
}

void UpdateWorker::install(std::function<void(Status)> done) {
  auto shared = std::make_shared<std::function<void(Status)>>(std::move(done));
  bool started = start([this, shared]() mutable -> std::function<void()> {
    Status result = guarded([this] { return service_.install(); });
    return [shared = std::move(shared), result] { (*shared)(result); };
  });
  if (!started) post_([shared] { (*shared)(fail(kAlreadyRunning)); });
}

}  // namespace dovrel::update
