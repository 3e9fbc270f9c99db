/*
 * Writes the milestones of a program start to standard output, one line for a milestone. Three
 * sources feed it: calls from the host, the view's load events, and a script in the page that
 * posts its own timings through a message handler. Times taken here come from GLib's monotonic
 * clock, in microseconds. attach has to come before load, so that the script and handlers are
 * there for the first document. Wrapped replies time bridge messages on the same clock.
 */
#include "startup_probe.h"

#include <cstdio>
#include <string>

namespace dovrel {
namespace {

// The same name stands in the signal detail in attach and in the page script's messageHandlers
// lookup; if one of the three differs, the page's messages are lost.
constexpr const char* kProbeHandler = "dovrelStartupProbe";

// The blank document: one line of text, so that its first frame has content
// as the program's first frame has.
constexpr const char* kBlankPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Dovrel</title></head>"
    "<body><p>Dovrel</p></body></html>";

// Runs at document start. The page has drawn its content once its mount
// element holds something (the program's page) or, without one, once its
// body does; two animation frames later that content is on screen. The times
// are the page's own clock; `now` lets the host relate them to its clock.
constexpr const char* kProbeScript = R"js((() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers.dovrelStartupProbe;
  if (!handler) return;
  const marks = { script: performance.now() };
  const report = (kind, extra) =>
    handler.postMessage(JSON.stringify({ kind, now: performance.now(), marks, ...extra }));
  const twoFrames = (then) => requestAnimationFrame(() => requestAnimationFrame(then));
  const hasContent = () => {
    const holder = document.getElementById('root') || document.body;
    return holder !== null && holder.firstElementChild !== null;
  };
  let seen = false;
  const drawn = () => {
    if (seen || !hasContent()) return;
    seen = true;
    observer.disconnect();
    marks.content = performance.now();
    twoFrames(() => {
      marks.paint = performance.now();
      report('paint', {});
      document.fonts.ready.then(() => {
        marks.fonts = performance.now();
        twoFrames(() => report('settled', {
          resources: performance.getEntriesByType('resource').map((entry) => ({
            name: entry.name, start: entry.startTime, end: entry.responseEnd,
          })),
          pageMarks: performance.getEntriesByType('mark').map((entry) => ({
            name: entry.name, at: entry.startTime,
          })),
        }));
      });
    });
  };
  const observer = new MutationObserver(drawn);
  observer.observe(document, { childList: true, subtree: true });
  document.addEventListener('DOMContentLoaded', () => {
    marks.domContentLoaded = performance.now();
    drawn();
  });
})();
)js";

// The event shell at 5000 gives the line "dovrel-startup shell 5000"; a detail follows after one
// more space. The flush matters when stdout is a pipe, which is otherwise written in blocks, so a
// reader would see lines late.
void report(std::string_view event, gint64 at, std::string_view detail = {}) {
  std::string line = "dovrel-startup " + std::string(event) + ' ' + std::to_string(at);
  if (!detail.empty()) line += ' ' + std::string(detail);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// The command or shell operation a page message names, for the report.
std::string message_name(const json& message) {
  // The order settles a message that has both: {"command":"a","shell":"b"} gives a. A value that
  // is not text is passed over, so {"command":5} gives unreadable.
  for (const char* key : {"command", "shell"}) {
    if (message.is_object() && message.contains(key) && message[key].is_string()) {
      return message[key].get<std::string>();
    }
  }
  return "unreadable";
}

}  // namespace

StartupProbe::StartupProbe(ProbedPage page, gint64 process_started) : page_(page) {
  report("main", process_started);
}

void StartupProbe::attach(WebKitWebView* view, WebKitUserContentManager* content) {
  const gchar* own_pages[] = {"dovrel://app/*", nullptr};
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(kProbeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // Connected before the handler is registered, so that no message arrives unheard. The raw this
  // means the probe has to outlive the content manager's signals.
  g_signal_connect(content, "script-message-with-reply-received::dovrelStartupProbe",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                     static_cast<const StartupProbe*>(data)->on_page_message(value);
                     g_autoptr(JSCValue) answer = jsc_value_new_null(jsc_value_get_context(value));
                     webkit_script_message_reply_return_value(reply, answer);
                     return TRUE;
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kProbeHandler,
                                                                         nullptr);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_COMMITTED)
                       report("committed", g_get_monotonic_time());
                     if (event == WEBKIT_LOAD_FINISHED) report("finished", g_get_monotonic_time());
                   }),
                   nullptr);
}

void StartupProbe::load(WebKitWebView* view, const char* app_uri) const {
  if (page_ == ProbedPage::blank) {
    // The base address gives the blank document the page's origin, so the probe script's address
    // pattern matches it too.
    webkit_web_view_load_html(view, kBlankPage, "dovrel://app/");
  } else {
    webkit_web_view_load_uri(view, app_uri);
  }
}

void StartupProbe::shell_started() const { report("shell", g_get_monotonic_time()); }

Reply StartupProbe::timed(const json& message, Reply reply) const {
  const std::string name = message_name(message);
  report("received", g_get_monotonic_time(), name);
  // The name is copied and the reply moved in, since the answer may come after timed has returned.
  // "computed" is written before the reply is passed on and "answered" after, so their difference
  // is the cost of handing it over.
  return [name, reply = std::move(reply)](Result<json> result) {
    report("computed", g_get_monotonic_time(), name);
    reply(std::move(result));
    report("answered", g_get_monotonic_time(), name);
  };
}

void StartupProbe::on_page_message(JSCValue* value) const {
  // Taken first, so that parsing the message does not count in the time.
  const gint64 at = g_get_monotonic_time();
  g_autofree gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  // With exceptions off, bad JSON gives a discarded value, which is not an object; it is dropped
  // below, as is a message that was not text.
  const json timings = json::parse(text != nullptr ? text : "null", nullptr, false);
  if (!timings.is_object() || !timings.contains("kind") || !timings["kind"].is_string()) return;
  const std::string kind = timings["kind"].get<std::string>();
  if (kind != "paint" && kind != "settled") return;
  // The dump has no line feeds, as those inside strings are escaped, so a report stays on one
  // line.
  report(kind, at, timings.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace dovrel
