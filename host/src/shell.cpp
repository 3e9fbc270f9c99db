#include "shell.h"

#include <libsoup/soup.h>
#include <malloc.h>

#include "bridge_script.h"
#include "json_text.h"
#include "platform.h"
#include "settings.h"

namespace dovrel {
namespace {

// How long a close request waits for the page before the window closes
// anyway: a window must always be closable, even when the page hangs or
// never registered for the request.
constexpr guint kCloseWaitWithoutListenerSeconds = 3;
constexpr guint kCloseWaitWithListenerSeconds = 5;

// An answer this large is followed by handing freed memory back.
constexpr std::size_t kLargeAnswerBytes = 1 << 20;

// An answer this large reaches the page as a download of its own rather than
// inside the message reply: a reply's text is converted for the script
// engines of both processes and copied between them, where a download carries
// the bytes as they are (a whole journal folder is megabytes, at every start).
constexpr std::size_t kFetchedAnswerBytes = 64 * 1024;

// Where such answers wait, one address each, until the page fetches them once.
constexpr std::string_view kKeptAnswerPrefix = "/.answers/";

constexpr int kMinimumWidth = 720;
constexpr int kMinimumHeight = 520;
constexpr int kInitialWidth = 1100;
constexpr int kInitialHeight = 760;

bool is_own_origin(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(kOrigin);
}

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const {
    webkit_script_message_reply_unref(reply);
  }
};

// A page message waiting for its turn on the event loop.
struct PendingMessage {
  Bridge* bridge;
  json message;
  Reply reply;
};

WebKitWebsiteDataManager* new_data_manager() {
  const auto data = platform::data_folder();
  const auto cache = platform::cache_folder();
  if (!data || !cache) return webkit_website_data_manager_new_ephemeral();
  const fs::path data_dir = *data / kApplicationIdentifier;
  const fs::path cache_dir = *cache / kApplicationIdentifier;
  return webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                         "base-cache-directory", cache_dir.c_str(), nullptr);
}

// Hands freed memory back once the event loop is idle: a large answer leaves
// many freed pieces behind (the files, their JSON).
void trim_memory_later() {
  g_idle_add(
      +[](gpointer) -> gboolean {
        malloc_trim(0);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

// Finishes a request for a page address with a body of bytes.
void finish_request(WebKitURISchemeRequest* request, GBytes* body, const std::string& content_type,
                    bool with_security_policy) {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  GObjectPtr<WebKitURISchemeResponse> reply(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(reply.get(), 200, nullptr);
  // With headers set, WebKit reads the content type from them only.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (with_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                std::string(kContentSecurityPolicy).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

void finish_request_with_error(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

Result<std::unique_ptr<Shell>> Shell::start(const ShellOptions& options, AssetTable assets) {
  if (find_asset(assets, "/index.html") == nullptr) return fail("the page has no index.html");
  platform::choose_web_renderer();
  std::unique_ptr<Shell> shell(new Shell(assets));
  Shell* self = shell.get();

  GObjectPtr<WebKitWebsiteDataManager> data_manager(new_data_manager());
  shell->context_.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  WebKitWebContext* context = shell->context_.get();
  webkit_web_context_set_spell_checking_enabled(context, FALSE);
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
          WebKitApplicationInfo* info = webkit_application_info_new();
          webkit_application_info_set_name(info, "dovrel");
          webkit_application_info_set_version(info, DOVREL_VERSION_MAJOR, DOVREL_VERSION_MINOR,
                                              DOVREL_VERSION_PATCH);
          webkit_automation_session_set_application_info(session, info);
          webkit_application_info_unref(info);
          g_signal_connect(session, "create-web-view",
                           G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
                             return static_cast<Shell*>(data)->view_;
                           }),
                           data);
        }),
        self);
  }

  shell->content_manager_.reset(webkit_user_content_manager_new());
  WebKitUserContentManager* content = shell->content_manager_.get();
  const gchar* own_pages[] = {"dovrel://app/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(
      kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-with-reply-received::dovrel",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                     static_cast<Shell*>(data)->on_message(value, reply);
                     return TRUE;
                   }),
                   self);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "dovrel",
                                                                         nullptr);

  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  shell->view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, "settings",
      settings.get(), "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  WebKitWebView* view = shell->view_;
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                     return static_cast<Shell*>(data)->decide_policy(decision, type);
                   }),
                   self);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event != WEBKIT_LOAD_COMMITTED) return;
                     // A new document has not registered for the close request yet,
                     // and will never fetch the answers kept for the one before.
                     auto* shell = static_cast<Shell*>(data);
                     shell->page_listens_ = false;
                     shell->kept_answers_.clear();
                   }),
                   self);
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                     static_cast<Shell*>(data)->page_listens_ = false;
                   }),
                   self);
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
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), self);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), self);

  shell->native_dialogs_ = std::make_unique<NativeDialogs>(GTK_WINDOW(window));
  if (options.dialog_script) {
    shell->dialogs_ =
        std::make_unique<ScriptedDialogs>(*options.dialog_script, *shell->native_dialogs_);
  }
  shell->add_shell_operations();

  const std::string page = std::string(kOrigin) + "index.html";
  shell->probe_ = options.startup_probe;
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

Shell::~Shell() {
  if (close_timer_ != 0) g_source_remove(close_timer_);
  if (window_ != nullptr) gtk_widget_destroy(window_);
  if (loop_ != nullptr) g_main_loop_unref(loop_);
}

Dialogs& Shell::dialogs() {
  if (dialogs_) return *dialogs_;
  return *native_dialogs_;
}

void Shell::run() {
  if (window_ == nullptr) return;
  loop_ = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop_);
}

void Shell::destroy_window() {
  if (window_ == nullptr) return;
  if (close_timer_ != 0) {
    g_source_remove(close_timer_);
    close_timer_ = 0;
  }
  // A dialog still showing ends first, as if cancelled.
  native_dialogs_->cancel();
  gtk_widget_destroy(window_);
}

void Shell::emit_page_event(std::string_view name, const json& detail) {
  if (view_ == nullptr || !shows_own_page()) return;
  const json event_name = "dovrel:" + std::string(name);
  const std::string script =
      "window.dispatchEvent(new CustomEvent(" + event_name.dump() +
      ", { detail: " + detail.dump(-1, ' ', false, json::error_handler_t::replace) + " }));";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

bool Shell::shows_own_page() const {
  return view_ != nullptr && is_own_origin(webkit_web_view_get_uri(view_));
}

void Shell::request_close() {
  if (close_pending_) {
    // Asked again while the page never took the request: close now.
    if (!page_listens_) destroy_window();
    return;
  }
  close_pending_ = true;
  emit_page_event("close-requested", nullptr);
  close_timer_ = g_timeout_add_seconds(
      page_listens_ ? kCloseWaitWithListenerSeconds : kCloseWaitWithoutListenerSeconds,
      on_close_timeout, this);
}

Reply Shell::page_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto held = std::shared_ptr<WebKitScriptMessageReply>(webkit_script_message_reply_ref(reply),
                                                        ReplyUnref());
  auto js = std::shared_ptr<JSCContext>(JSC_CONTEXT(g_object_ref(context)), GObjectUnref());
  auto answered = std::make_shared<bool>(false);
  return [this, held, js, answered](Result<json> result) {
    if (*answered) return;
    *answered = true;
    // The answer goes as its JSON text, which the bridge script parses in the
    // page: not an object built in the host's script engine and copied to the
    // page piece by piece. A large one is kept for the page to fetch.
    std::string text = json_text(reply_envelope(std::move(result)));
    if (text.size() >= kFetchedAnswerBytes) {
      text = json_text(json{{"ok", true}, {"fetch", keep_answer(std::move(text))}});
    }
    GObjectPtr<JSCValue> value(jsc_value_new_string(js.get(), text.c_str()));
    webkit_script_message_reply_return_value(held.get(), value.get());
  };
}

std::string Shell::keep_answer(std::string text) {
  GCharPtr id(g_uuid_string_random());
  std::string path = std::string(kKeptAnswerPrefix) + id.get();
  kept_answers_[path] = std::move(text);
  return path;
}

void Shell::serve_kept_answer(WebKitURISchemeRequest* request, const std::string& path) {
  const auto kept = kept_answers_.find(path);
  if (kept == kept_answers_.end()) {
    finish_request_with_error(request, "No answer is kept at this address.");
    return;
  }
  // Served once: the text moves into the response, which frees it when sent.
  auto* body = new std::string(std::move(kept->second));
  kept_answers_.erase(kept);
  const std::size_t size = body->size();
  GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), size, +[](gpointer data) { delete static_cast<std::string*>(data); }, body));
  finish_request(request, bytes.get(), "application/json; charset=utf-8", false);
  if (size >= kLargeAnswerBytes) trim_memory_later();
}

void Shell::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  Reply respond = page_reply(reply, jsc_value_get_context(value));
  // The handler is visible to any page the view shows; only our own may use it.
  if (!shows_own_page()) {
    respond(fail("Only Dovrel's own page may call the host."));
    return;
  }
  GCharPtr text(jsc_value_to_json(value, 0));
  json message = json::parse(text ? text.get() : "null", nullptr, false);
  if (message.is_discarded()) {
    respond(fail("The host could not read the message."));
    return;
  }
  if (probe_) respond = probe_->timed(message, std::move(respond));
  // Run on the event loop rather than inside WebKit's signal, since a dialog
  // command runs a nested loop until the user answers.
  auto* pending = new PendingMessage{&bridge_, std::move(message), std::move(respond)};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* call = static_cast<PendingMessage*>(data);
        call->bridge->post(call->message, call->reply);
        return G_SOURCE_REMOVE;
      },
      pending, +[](gpointer data) { delete static_cast<PendingMessage*>(data); });
}

void Shell::on_scheme_request(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const bool own = is_own_origin(uri) || std::string_view(uri) == "dovrel://app";
  if (own && path != nullptr && std::string_view(path).starts_with(kKeptAnswerPrefix)) {
    serve_kept_answer(request, path);
    return;
  }
  auto response = own ? serve_asset(assets_, path != nullptr ? path : "")
                      : Result<AssetResponse>(fail("Unknown origin."));
  if (!response) {
    finish_request_with_error(request, response.error());
    return;
  }
  AssetResponse& answer = response.value();
  GBytesPtr bytes(g_bytes_new(answer.body.data(), answer.body.size()));
  finish_request(request, bytes.get(), answer.content_type, answer.is_html);
}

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
  bridge_.add_shell_operation("listenClose", [this](const json&, Reply reply) {
    page_listens_ = true;
    reply(json(nullptr));
    // A request that came before the page listened is announced again.
    if (close_pending_) emit_page_event("close-requested", nullptr);
  });
  bridge_.add_shell_operation("destroyWindow", [this](const json&, Reply reply) {
    reply(json(nullptr));
    g_idle_add(
        +[](gpointer data) -> gboolean {
          static_cast<Shell*>(data)->destroy_window();
          return G_SOURCE_REMOVE;
        },
        this);
  });
}

gboolean Shell::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<Shell*>(self)->request_close();
  return TRUE;  // the page, or the timer, destroys the window
}

void Shell::on_destroy(GtkWidget*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  shell->window_ = nullptr;
  shell->view_ = nullptr;
  if (shell->loop_ != nullptr) g_main_loop_quit(shell->loop_);
}

gboolean Shell::on_close_timeout(gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  shell->close_timer_ = 0;
  shell->destroy_window();
  return G_SOURCE_REMOVE;
}

}  // namespace dovrel
