// The desktop shell: the window "main" with its web view, showing the page
// served from the asset table on the dovrel://app/ origin. The bridge's
// transport (PageTransport) and the close request (CloseRequest) are its parts.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets.h"
#include "bridge.h"
#include "close_request.h"
#include "dialogs.h"
#include "page_transport.h"
#include "result.h"
#include "startup_probe.h"
#include "window_look.h"
#include "window_state.h"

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
  // The window's theme and the spell checker, which follow the reader's choices.
  WindowLook& look() { return *look_; }
  Dialogs& dialogs();

  // Runs the event loop until the window has been destroyed.
  void run();

  // Destroys the window; the event loop then ends.
  void destroy_window();

  // Brings the window forward (a second start of the program asked for it).
  void present();

  // Puts a script into the page's first document, before its own scripts
  // run (the journal folder read ahead, see TreePrefetch); nothing once that
  // document has been committed. The document may still miss it when it was
  // being committed meanwhile, so what the script brings must also come
  // another way.
  void add_first_load_script(const std::string& text);
  // Whether add_first_load_script would still add its script.
  bool takes_first_load_script() const {
    return !first_load_committed_ && first_load_script_ == nullptr;
  }

  // Dispatches the DOM event "dovrel:<name>" (a CustomEvent carrying
  // `detail`) on the page's window, when the view shows the page.
  void emit_page_event(std::string_view name, const json& detail);

 private:
  explicit Shell(AssetTable assets) : assets_(assets) {}

  bool shows_own_page() const;
  void on_scheme_request(WebKitURISchemeRequest* request);
  bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void add_shell_operations();
  void end_first_load_script();

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  AssetTable assets_;
  Bridge bridge_;
  std::unique_ptr<NativeDialogs> native_dialogs_;
  std::unique_ptr<Dialogs> dialogs_;     // scripted dialogs for tests, else none
  WebKitWebContext* context_ = nullptr;  // owned
  std::unique_ptr<WindowLook> look_;
  WebKitUserContentManager* content_manager_ = nullptr;  // owned
  WebKitUserScript* first_load_script_ = nullptr;        // owned, until the first load ends
  bool first_load_committed_ = false;
  std::shared_ptr<StartupProbe> probe_;  // benchmarks only, else none
  GtkWidget* window_ = nullptr;          // owned by GTK as a toplevel
  std::unique_ptr<WindowStateKeeper> window_state_;
  WebKitWebView* view_ = nullptr;  // owned by the window
  GMainLoop* loop_ = nullptr;      // owned
  std::unique_ptr<PageTransport> transport_;
  std::unique_ptr<CloseRequest> close_request_;
};

}  // namespace dovrel
