// The start-up probe, for the start-up benchmark only (--startup-probe): it
// reports the milestones of one start on standard output, one line each,
//
//   dovrel-startup <event> <microseconds> [<detail>]
//
// with times on the monotonic clock (CLOCK_MONOTONIC, as g_get_monotonic_time
// gives it), so that the process that started the program can put them next
// to its own clock. Events: "main" (the process entered main), "shell" (the
// window exists and the page is loading), "committed" and "finished" (the
// view's load), "received", "computed" and "answered" for every page message
// (detail: the command or shell operation), "paint" (the page's first frame
// with content was drawn; detail: the page's own timings as JSON) and
// "settled" (its fonts are ready and two more frames were drawn).
//
// Without the option no probe exists: no script, no message handler, no
// output, and the bridge is unchanged.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "bridge.h"

namespace dovrel {

// What the probed start shows: the program's own page, or a blank document
// in the same web view (the engine's own start-up, for comparison).
enum class ProbedPage { app, blank };

class StartupProbe {
 public:
  // Reports "main" at `process_started` (monotonic microseconds).
  StartupProbe(ProbedPage page, gint64 process_started);
  StartupProbe(const StartupProbe&) = delete;
  StartupProbe& operator=(const StartupProbe&) = delete;

  // Adds the page-side script and its message handler, and follows the
  // view's loading. Call before the view loads anything.
  void attach(WebKitWebView* view, WebKitUserContentManager* content);

  // Loads the probed page into the view: the program's own page at `app_uri`,
  // or the blank document on the program's origin.
  void load(WebKitWebView* view, const char* app_uri) const;

  // Reports "shell": the window is shown and the page is loading.
  void shell_started() const;

  // Wraps the reply of one page message so that its arrival, its result and
  // its answer are reported.
  Reply timed(const json& message, Reply reply) const;

 private:
  void on_page_message(JSCValue* value) const;

  ProbedPage page_;
};

}  // namespace dovrel
