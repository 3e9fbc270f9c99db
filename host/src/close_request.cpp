#include "close_request.h"

#include "main_loop.h"

namespace dovrel {
namespace {

// How long a close request waits for the page before the window closes
// anyway. A listening page may first wait up to 4 s for keys still on their
// way, then 1.5 s for the saving and 1 s for a rescue.
constexpr unsigned kCloseWaitWithoutListenerSeconds = 3;
constexpr unsigned kCloseWaitWithListenerSeconds = 8;

}  // namespace

void CloseRequest::request() {
  if (pending_) {
    // Asked again while the page never took the request: close now.
    if (!page_listens_) window_.destroy();
    return;
  }
  pending_ = true;
  // Keys typed just before the request may still be on their way to the page:
  // the mark goes behind them, and the page saves once it has seen it.
  const bool marked = window_.send_input_mark();
  json detail{{"inputMark", marked}};
  if (!marked && window_.asks_for_quiet) detail["waitForQuiet"] = true;
  window_.emit("close-requested", detail);
  const unsigned seconds =
      page_listens_ ? kCloseWaitWithListenerSeconds : kCloseWaitWithoutListenerSeconds;
  timer_ = run_after(seconds * 1000, [this] {
    timer_ = 0;
    window_.destroy();
  });
}

void CloseRequest::add_operations(Bridge& bridge) {
  bridge.add_shell_operation("listenClose", [this](const json&, Reply reply) {
    page_listens_ = true;
    reply(json(nullptr));
    // A request that came before the page listened is announced again.
    if (pending_) window_.emit("close-requested", nullptr);
  });
  bridge.add_shell_operation("destroyWindow", [this](const json&, Reply reply) {
    reply(json(nullptr));
    run_on_main_loop([this] { window_.destroy(); }, kLoopPriorityIdle);
  });
}

void CloseRequest::stop() {
  cancel_timer(timer_);
  timer_ = 0;
}

}  // namespace dovrel
