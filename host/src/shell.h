// The desktop shell: the window "main" with its web view, the page served
// from the asset table on the dovrel://app/ origin, the bridge's transport
// and the window's close request.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "assets.h"
#include "bridge.h"
#include "dialogs.h"
#include "gobject_ptr.h"
#include "result.h"
#include "startup_probe.h"

namespace dovrel {

namespace fs = std::filesystem;

inline constexpr std::string_view kOrigin = "dovrel://app/";

struct ShellOptions {
  // Started by WebKitWebDriver: allow the driver to control the view.
  bool automation = false;
  // Tests only: dialogs answer from this file (see ScriptedDialogs).
  std::optional<fs::path> dialog_script;
  // Benchmarks only: report the milestones of the start (see StartupProbe).
  std::shared_ptr<StartupProbe> startup_probe;
};

class Shell {
 public:
  // Creates the window and its web view and starts loading the page. GTK
  // must be initialised.
  static Result<std::unique_ptr<Shell>> start(const ShellOptions& options, AssetTable assets);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  Bridge& bridge() { return bridge_; }
  Dialogs& dialogs();

  // Runs the event loop until the window has been destroyed.
  void run();

  // Destroys the window; the event loop then ends.
  void destroy_window();

  // Dispatches the DOM event "dovrel:<name>" (a CustomEvent carrying
  // `detail`) on the page's window, when the view shows the page.
  void emit_page_event(std::string_view name, const json& detail);

 private:
  explicit Shell(AssetTable assets) : assets_(assets) {}

  bool shows_own_page() const;
  void request_close();
  // Answers one page message exactly once, now or after a queued command ran.
  Reply page_reply(WebKitScriptMessageReply* reply, JSCContext* context);
  // Keeps a large answer's text for the page to fetch; answers its address.
  std::string keep_answer(std::string text);
  void serve_kept_answer(WebKitURISchemeRequest* request, const std::string& path);
  void on_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void on_scheme_request(WebKitURISchemeRequest* request);
  bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void add_shell_operations();

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_close_timeout(gpointer self);

  AssetTable assets_;
  Bridge bridge_;
  std::unique_ptr<NativeDialogs> native_dialogs_;
  std::unique_ptr<Dialogs> dialogs_;  // scripted dialogs for tests, else none
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  std::shared_ptr<StartupProbe> probe_;  // benchmarks only, else none
  GtkWidget* window_ = nullptr;  // owned by GTK as a toplevel
  WebKitWebView* view_ = nullptr;  // owned by the window
  GMainLoop* loop_ = nullptr;
  // Large answers of the current document, by address, until fetched.
  std::map<std::string, std::string> kept_answers_;

  // The close request: whether the current page listens for it, whether one
  // is pending, and the timer that closes the window anyway.
  bool page_listens_ = false;
  bool close_pending_ = false;
  guint close_timer_ = 0;
};

}  // namespace dovrel
