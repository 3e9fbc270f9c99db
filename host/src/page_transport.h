// The bridge's transport: the page's messages arrive through the script
// message handler "dovrel" and run on the main loop; each answer goes back
// exactly once, as JSON text in the message reply or, when large, kept at an
// address of the page's origin for the page to fetch once.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bridge.h"
#include "startup_probe.h"

namespace dovrel {

// Hands freed memory back once the event loop is idle: a large answer leaves
// many freed pieces behind (the files, their JSON).
void trim_memory_later();

class PageTransport {
 public:
  // shows_own_page: whether the view shows our own page now; only that page
  // may call the host. probe: benchmarks only, else none.
  PageTransport(Bridge& bridge, std::function<bool()> shows_own_page,
                std::shared_ptr<StartupProbe> probe)
      : bridge_(bridge), shows_own_page_(std::move(shows_own_page)), probe_(std::move(probe)) {}
  PageTransport(const PageTransport&) = delete;
  PageTransport& operator=(const PageTransport&) = delete;

  // Receives the page's messages through content's handler "dovrel".
  void attach(WebKitUserContentManager* content);

  // Answers request when path is the address of a kept answer; false when
  // it is not one.
  bool serve(WebKitURISchemeRequest* request, std::string_view path);

  // A new document shows: it will never fetch the answers kept for the last.
  void page_left() { kept_answers_.clear(); }

 private:
  // Answers one page message exactly once, now or after a queued command ran
  // or a background operation ended.
  Reply page_reply(WebKitScriptMessageReply* reply);
  // Keeps a large answer's text for the page to fetch; answers its address.
  std::string keep_answer(std::string text);
  void serve_kept_answer(WebKitURISchemeRequest* request, const std::string& path);
  void on_message(JSCValue* value, WebKitScriptMessageReply* reply);

  Bridge& bridge_;
  std::function<bool()> shows_own_page_;
  std::shared_ptr<StartupProbe> probe_;
  // Large answers of the current document, by address, until fetched.
  std::map<std::string, std::string> kept_answers_;
};

}  // namespace dovrel
