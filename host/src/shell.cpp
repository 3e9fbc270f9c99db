#include "shell.h"

#include "bridge_script.h"
#include "input_mark.h"
#include "platform.h"
#include "scheme_reply.h"
#include "settings.h"
#include "window_state.h"

namespace dovrel {
namespace {

constexpr int kMinimumWidth = kSmallestWindowWidth;
constexpr int kMinimumHeight = kSmallestWindowHeight;
constexpr int kInitialWidth = 1100;
constexpr int kInitialHeight = 760;
// Where the host's own scripts go.
constexpr const char* kOwnPages = "dovrel://app/*";

bool is_own_origin(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(kOrigin);
}

// Both folders are needed: when either is missing the manager is ephemeral and keeps website data
// in memory only. Otherwise each base gets its own sub-folder, such as "<data
// folder>/app.dovrel.journal".
WebKitWebsiteDataManager* new_data_manager() {
  const auto data = platform::data_folder();
  const auto cache = platform::cache_folder();
  if (!data || !cache) return webkit_website_data_manager_new_ephemeral();
  const fs::path data_dir = *data / kApplicationIdentifier;
  const fs::path cache_dir = *cache / kApplicationIdentifier;
  return webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                         "base-cache-directory", cache_dir.c_str(), nullptr);
}

}  // namespace

// Fails only on a table without index.html, before any WebKit or GTK object is made. The callbacks
// below hold the plain `self` pointer; it stays valid when the unique_ptr is returned, since the
// object itself does not move.
Result<std::unique_ptr<Shell>> Shell::start(const ShellOptions& options, AssetTable assets) {
  if (find_asset(assets, "/index.html") == nullptr) return fail("the page has no index.html");
  platform::choose_web_renderer();
  std::unique_ptr<Shell> shell(new Shell(assets));
  Shell* self = shell.get();
  // Made directly after the Shell, because the destructor and the signal handlers use it without a
  // null check. The second callback returns false once the view is gone.
  shell->close_request_ = std::make_unique<CloseRequest>(CloseRequest::Window{
      [self] { self->destroy_window(); },
      [self] { return self->view_ != nullptr && send_input_mark(GTK_WIDGET(self->view_)); },
      [self](std::string_view name, const json& detail) { self->emit_page_event(name, detail); }});

  g_autoptr(WebKitWebsiteDataManager) data_manager = new_data_manager();
  shell->context_ = webkit_web_context_new_with_website_data_manager(data_manager);
  WebKitWebContext* context = shell->context_;
  // Spelling and the dark preference as the desktop has them, until the page's
  // settings are read.
  shell->look_ = std::make_unique<WindowLook>(context);
  // Must be registered before the view loads, as the page itself is fetched through this scheme.
  // The unary plus turns the lambda into the plain function pointer that the C interface takes, so
  // the Shell travels as the data argument.
  webkit_web_context_register_uri_scheme(
      context, "dovrel",
      +[](WebKitURISchemeRequest* request, gpointer data) {
        static_cast<Shell*>(data)->on_scheme_request(request);
      },
      self, nullptr);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(
        context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
          g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
          webkit_application_info_set_name(info, "dovrel");
          webkit_application_info_set_version(info, DOVREL_VERSION_MAJOR, DOVREL_VERSION_MINOR,
                                              DOVREL_VERSION_PATCH);
          webkit_automation_session_set_application_info(session, info);
          // The driver is given the one existing view instead of a new one. The view is created
          // further down, so the handler looks up `view_` when it is asked, not here.
          g_signal_connect(session, "create-web-view",
                           G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
                             return static_cast<Shell*>(data)->view_;
                           }),
                           data);
        }),
        self);
  }

  shell->content_manager_ = webkit_user_content_manager_new();
  WebKitUserContentManager* content = shell->content_manager_;
  const gchar* own_pages[] = {kOwnPages, nullptr};
  // Injected at document start, so the bridge exists before the page's own scripts run, and only
  // in the top frame of pages that match the list. The list must end with a null pointer.
  g_autoptr(WebKitUserScript) script = webkit_user_script_new(
      bridge_script(kWebKitTransport).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
  webkit_user_content_manager_add_script(content, script);
  shell->probe_ = options.startup_probe;
  shell->transport_ = std::make_unique<PageTransport>(
      shell->bridge_, [self] { return self->shows_own_page(); }, shell->probe_);
  shell->transport_->attach(content);

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // The context, the content manager and the automation flag can only be given at construction, so
  // all three must be ready by now. The view takes its own references; the Shell's are released in
  // the destructor.
  shell->view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, "settings",
      settings, "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  WebKitWebView* view = shell->view_;
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                     return static_cast<Shell*>(data)->decide_policy(decision, type);
                   }),
                   self);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto* shell = static_cast<Shell*>(data);
                     // WebKit reports this state after a failed load too, so the script is dropped
                     // either way. Later loads come through here as well and find nothing to
                     // remove.
                     if (event == WEBKIT_LOAD_FINISHED) shell->end_first_load_script();
                     if (event != WEBKIT_LOAD_COMMITTED) return;
                     // Never reset, so from the first commit on no first-load script is accepted
                     // any more.
                     shell->first_load_committed_ = true;
                     // A new document has not registered for the close request yet,
                     // and will never fetch the answers kept for the one before.
                     shell->close_request_->page_left();
                     shell->transport_->page_left();
                   }),
                   self);
  g_signal_connect(
      view, "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        // A page whose process has died cannot answer a close request, so it is treated like a
        // page that was left.
        static_cast<Shell*>(data)->close_request_->page_left();
      }),
      self);
  // The engine's page menu (Back, Forward, Stop, Reload) means nothing in the
  // program's one window: a right-click outside a text field shows no menu,
  // and a text field keeps its menu of editing commands.
  g_signal_connect(view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult* hit, gpointer) -> gboolean {
                     return webkit_hit_test_result_context_is_editable(hit) ? FALSE : TRUE;
                   }),
                   nullptr);
  // window.close() from the page, and WebDriver ending its session.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     static_cast<Shell*>(data)->destroy_window();
                   }),
                   self);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  shell->window_ = window;
  gtk_widget_set_name(window, "main");
  gtk_window_set_role(GTK_WINDOW(window), "main");
  gtk_window_set_title(GTK_WINDOW(window), std::string(kProductName).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), kInitialWidth, kInitialHeight);
  GdkGeometry minimum{};
  minimum.min_width = kMinimumWidth;
  minimum.min_height = kMinimumHeight;
  // The flag names the fields of the geometry that count; the others stay zero and are ignored.
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  // The size, place and maximised state the window had when it last closed.
  shell->window_state_ = std::make_unique<WindowStateKeeper>(
      GTK_WINDOW(window), window_state_path(platform::config_folder()));
  // The container takes over the view's floating reference, so the view lives and dies with the
  // window.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // The two signals are separate stages: "delete-event" is the user's wish to close, and "destroy"
  // the actual end, from whichever side it came.
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), self);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), self);

  // Made even when scripted dialogs follow, because those are built on it and destroy_window()
  // cancels it without a check.
  shell->native_dialogs_ =
      std::make_unique<NativeDialogs>(GTK_WINDOW(window), system_dialog_folders());
  if (options.dialog_script) {
    shell->dialogs_ =
        std::make_unique<ScriptedDialogs>(*options.dialog_script, *shell->native_dialogs_);
  }
  // Needs the close request and the look, and comes before the load so that the page's first
  // message finds the operations registered.
  shell->add_shell_operations();

  const std::string page = std::string(kOrigin) + "index.html";
  if (shell->probe_) {
    shell->probe_->attach(view, content);
    shell->probe_->load(view, page.c_str());
  } else {
    webkit_web_view_load_uri(view, page.c_str());
  }
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  if (shell->probe_) shell->probe_->shell_started();
  return shell;
}

// The order matters: destroying the window runs on_destroy() at once, which still reads `loop_`,
// so the loop is released afterwards. If the window went earlier, `window_` is already null and
// that step is skipped.
Shell::~Shell() {
  close_request_->stop();
  if (window_ != nullptr) gtk_widget_destroy(window_);
  g_clear_pointer(&loop_, g_main_loop_unref);
  g_clear_pointer(&first_load_script_, webkit_user_script_unref);
  g_clear_object(&content_manager_);
  g_clear_object(&context_);
}

// At most one script is taken in the life of the Shell: a second call is ignored while the first
// script waits, and after that the commit refuses it.
void Shell::add_first_load_script(const std::string& text) {
  if (!takes_first_load_script()) return;
  const gchar* own_pages[] = {kOwnPages, nullptr};
  first_load_script_ =
      webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
  webkit_user_content_manager_add_script(content_manager_, first_load_script_);
}

void Shell::end_first_load_script() {
  if (first_load_script_ == nullptr) return;
  // Its document has run it by now; a later load (a reload) must not carry it.
  webkit_user_content_manager_remove_script(content_manager_, first_load_script_);
  // Removing the script dropped only the manager's reference; this releases the Shell's own and
  // sets the pointer to null.
  g_clear_pointer(&first_load_script_, webkit_user_script_unref);
  trim_memory_later();
}

Dialogs& Shell::dialogs() {
  if (dialogs_) return *dialogs_;
  return *native_dialogs_;
}

void Shell::run() {
  // Without this check a window destroyed before the call would leave a loop that nothing quits,
  // since on_destroy() has already run.
  if (window_ == nullptr) return;
  loop_ = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop_);
}

void Shell::present() {
  if (window_ != nullptr) gtk_window_present(GTK_WINDOW(window_));
}

// Calling it again does nothing, because the destroy signal has set `window_` to null. This lets
// the page, the close request and the driver all end here.
void Shell::destroy_window() {
  if (window_ == nullptr) return;
  close_request_->stop();
  // A dialog still showing ends first, as if cancelled.
  native_dialogs_->cancel();
  gtk_widget_destroy(window_);
}

// With name "saved" and detail {"n":1} the script reads: window.dispatchEvent(new
// CustomEvent("dovrel:saved", { detail: {"n":1} })); Dumping the name as JSON supplies its quotes
// and escapes. Invalid UTF-8 in the detail is replaced instead of throwing, but the name must be
// valid. Nothing waits for the script's result.
void Shell::emit_page_event(std::string_view name, const json& detail) {
  if (view_ == nullptr || !shows_own_page()) return;
  const json event_name = "dovrel:" + std::string(name);
  const std::string script =
      "window.dispatchEvent(new CustomEvent(" + event_name.dump() +
      ", { detail: " + detail.dump(-1, ' ', false, json::error_handler_t::replace) + " }));";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

bool Shell::shows_own_page() const {
  return view_ != nullptr && is_own_origin(webkit_web_view_get_uri(view_));
}

void Shell::on_scheme_request(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const bool own = is_own_origin(uri) || std::string_view(uri) == "dovrel://app";
  // When the transport returns true it has taken over the request, which must then not be finished
  // a second time below.
  if (own && path != nullptr && transport_->serve(request, path)) return;
  auto response = own ? serve_asset(assets_, path != nullptr ? path : "")
                      : Result<AssetResponse>(fail("Unknown origin."));
  if (!response) {
    finish_request_with_error(request, response.error());
    return;
  }
  AssetResponse& answer = response.value();
  // g_bytes_new copies the body, so the bytes do not depend on `answer`, which ends with this
  // method.
  g_autoptr(GBytes) bytes = g_bytes_new(answer.body.data(), answer.body.size());
  finish_request(request, bytes, answer.content_type, answer.is_html);
}

// True tells WebKit that the decision has been made here; false leaves it to WebKit's default, as
// for responses. Navigation stays on the program's own origin, and requests for new windows are
// ignored.
bool Shell::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (is_own_origin(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return true;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return true;
    default:
      return false;
  }
}

void Shell::add_shell_operations() {
  close_request_->add_operations(bridge_);
  bridge_.add_shell_operation("spellChecking", [this](const json& arguments, Reply reply) {
    const auto enabled = arguments.find("enabled");
    // Only a true boolean turns spelling on: {"enabled":true} does, while {"enabled":1},
    // {"enabled":"true"} and a missing member all turn it off. The page gets a null reply in each
    // case.
    look_->set_spelling_wanted(enabled != arguments.end() && enabled->is_boolean() &&
                               enabled->get<bool>());
    reply(json(nullptr));
  });
}

gboolean Shell::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<Shell*>(self)->close_request_->request();
  return TRUE;  // the page, or the timer, destroys the window
}

// The view goes with its window, so both pointers are cleared together. The loop is still null
// when the window ends before run().
void Shell::on_destroy(GtkWidget*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  shell->window_ = nullptr;
  shell->view_ = nullptr;
  if (shell->loop_ != nullptr) g_main_loop_quit(shell->loop_);
}

}  // namespace dovrel
