// The window's close request: the page is told and saves first, then asks for
// the window to go. A window must always be closable, so the window also goes
// after a wait when the page hangs or never listened, and at once when the
// request comes again before the page listened.
#pragma once

#include <functional>
#include <string_view>

#include "bridge.h"

namespace dovrel {

class CloseRequest {
 public:
  struct Window {
    // Destroys the window.
    std::function<void()> destroy;
    // Queues the input mark behind keys still on their way; false if it
    // could not.
    std::function<bool()> send_input_mark;
    // Dispatches "dovrel:<name>" with detail on the page.
    std::function<void(std::string_view name, const json& detail)> emit;
    // Where no mark can be sent at all (WebView2 offers no way): the page is
    // asked to wait until keys stop coming instead, for a bounded time.
    bool asks_for_quiet = false;
  };

  explicit CloseRequest(Window window) : window_(std::move(window)) {}
  ~CloseRequest() { stop(); }
  CloseRequest(const CloseRequest&) = delete;
  CloseRequest& operator=(const CloseRequest&) = delete;

  // The window manager asked the window to close.
  void request();
  // A new document (or none) shows: it has not registered for the request.
  void page_left() { page_listens_ = false; }
  // The window is going anyway: the wait ends.
  void stop();

  // Adds the shell operations "listenClose" (the page listens from now on)
  // and "destroyWindow" (the page saved; the window goes).
  void add_operations(Bridge& bridge);

 private:
  Window window_;
  bool page_listens_ = false;
  bool pending_ = false;
  unsigned timer_ = 0;  // the wait, while it runs
};

}  // namespace dovrel
