/*
 * Connects a WebView2 view to the shell's bridge and serves the page its files. attach sets the
 * view up, then loads the start page once the bridge script is in place. A command arrives in
 * on_message, is checked for its sender, and runs on the main loop; page_reply brings the result
 * back to the window's thread and posts it, or keeps a large one for the page to fetch through
 * on_resource_requested. A document counter ties each reply to the document that asked, and
 * new_document advances it, so late replies are dropped.
 */
#include "web_view_page.h"

// windows.h comes first: the others need its types.
#include <windows.h>

#include <bcrypt.h>
#include <shlwapi.h>

#include "bridge_script.h"
#include "command_contract.h"
#include "json_text.h"
#include "main_loop.h"
#include "page_origin.h"
#include "platform_windows.h"

namespace dovrel::windows {
namespace {

using platform::windows::utf8_from_wide;
using platform::windows::wide_from_utf8;

// An answer this large reaches the page as a download of its own: a web
// message's text is parsed into a script value in the page, a download
// carries the bytes as they are (a whole journal folder is megabytes).
constexpr std::size_t kFetchedAnswerBytes = 64 * 1024;

// Where such answers wait, one address each, until the page fetches them once.
constexpr std::string_view kKeptAnswerPrefix = "/.answers/";

// Sixteen bytes give 32 hex digits, high half first: the byte 0xA7 becomes "a7". Kept answers get
// an address that cannot be guessed from an earlier one.
std::string random_name() {
  unsigned char bytes[16];
  BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name;
  for (const unsigned char byte : bytes) {
    name += kDigits[byte >> 4];
    name += kDigits[byte & 15];
  }
  return name;
}

std::wstring source_of(ICoreWebView2* view) {
  // The view is null until attach has run, and shows_own_page may be asked before that. An empty
  // string stands for an unknown address.
  CoText source;
  if (view == nullptr || FAILED(view->get_Source(source.put()))) return {};
  return source.value();
}

}  // namespace

// Must run on the window's thread: thread_ is taken from the caller here, and page_reply later
// compares against it to decide whether it may call the runtime directly.
WebViewPage::WebViewPage(Bridge& bridge, AssetTable assets, Events events)
    : bridge_(bridge), assets_(assets), events_(std::move(events)), thread_(GetCurrentThreadId()) {}

WebViewPage::~WebViewPage() {
  *alive_ = false;
  // Without attach there is no view and nothing was registered.
  if (!view_) return;
  // The names are the keys that attach stores, so an event added there needs its own line here
  // with the same spelling.
  for (const auto& [event, token] : tokens_) {
    if (event == "WebResourceRequested") view_->remove_WebResourceRequested(token);
    if (event == "NavigationStarting") view_->remove_NavigationStarting(token);
    if (event == "NewWindowRequested") view_->remove_NewWindowRequested(token);
    if (event == "WebMessageReceived") view_->remove_WebMessageReceived(token);
    if (event == "ContentLoading") view_->remove_ContentLoading(token);
    if (event == "ProcessFailed") view_->remove_ProcessFailed(token);
    if (event == "WindowCloseRequested") view_->remove_WindowCloseRequested(token);
    // This event belongs to a later interface than the others, so it is removed through the one
    // that added it.
    if (event == "ContextMenuRequested") {
      if (auto menus = view_.as<ICoreWebView2_11>()) menus->remove_ContextMenuRequested(token);
    }
  }
}

Status WebViewPage::attach(ICoreWebView2Environment* environment, ICoreWebView2* view) {
  // Kept beyond this call because response() needs the environment to build an answer for each
  // later request.
  environment_ = ComPtr<ICoreWebView2Environment>(environment);
  view_ = ComPtr<ICoreWebView2>(view);

  // The browser's own means of leaving or inspecting the page are off: its
  // developer tools, status bar, zoom, host objects, and (below) its keys.
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(view->get_Settings(settings.put())) || !settings) {
    return fail("The web view's settings cannot be read.");
  }
  settings->put_AreDevToolsEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsZoomControlEnabled(FALSE);
  settings->put_AreHostObjectsAllowed(FALSE);
  // The bridge needs both of these: its script runs in the page, and the page's commands come back
  // as web messages.
  settings->put_IsWebMessageEnabled(TRUE);
  settings->put_IsScriptEnabled(TRUE);
  // Reload, back and forward, zoom, find and print keys reach the page instead;
  // editing and clipboard keys keep working.
  if (auto keys = settings.as<ICoreWebView2Settings3>()) {
    keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  }
  // The browser's context menu only where text is edited (cut, copy, paste,
  // spelling); where the runtime cannot tell, none at all.
  if (auto menus = view_.as<ICoreWebView2_11>()) {
    EventRegistrationToken token{};
    const HRESULT added = menus->add_ContextMenuRequested(
        callback<ICoreWebView2ContextMenuRequestedEventHandler>(
            [](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
              ComPtr<ICoreWebView2ContextMenuTarget> target;
              // Starts as FALSE so that a failed query counts as not editable and the menu stays
              // closed.
              BOOL editable = FALSE;
              if (SUCCEEDED(args->get_ContextMenuTarget(target.put())) && target) {
                target->get_IsEditable(&editable);
              }
              if (!editable) args->put_Handled(TRUE);
              return S_OK;
            })
            .get(),
        &token);
    if (SUCCEEDED(added)) tokens_["ContextMenuRequested"] = token;
  } else {
    settings->put_AreDefaultContextMenusEnabled(FALSE);
  }

  const PageOrigin& origin = page_origin();
  // The runtime raises WebResourceRequested only for addresses that match a filter, so without
  // this the page's own files would be looked for on the network.
  HRESULT result = view->AddWebResourceRequestedFilter(origin.filter.c_str(),
                                                       COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  if (FAILED(result)) return fail("The web view does not answer for the page's origin.");

  // Returns whether the registration succeeded, so that ok can gather the results and attach
  // reports one failure after all have been tried.
  auto add = [this](const char* event, HRESULT registered, EventRegistrationToken token) {
    if (SUCCEEDED(registered)) tokens_[event] = token;
    return SUCCEEDED(registered);
  };
  EventRegistrationToken token{};
  bool ok = add("WebResourceRequested",
                view->add_WebResourceRequested(
                    callback<ICoreWebView2WebResourceRequestedEventHandler>(
                        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                          return on_resource_requested(args);
                        })
                        .get(),
                    &token),
                token);
  // The call stands before "&& ok" on purpose: the other way round, one failure would skip the
  // registrations after it.
  ok = add("NavigationStarting",
           view->add_NavigationStarting(
               callback<ICoreWebView2NavigationStartingEventHandler>(
                   [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                     return on_navigation_starting(args);
                   })
                   .get(),
               &token),
           token) &&
       ok;
  // No window is ever made: the request is taken and nothing opens. Links
  // leave through the command open_url.
  ok = add("NewWindowRequested",
           view->add_NewWindowRequested(
               callback<ICoreWebView2NewWindowRequestedEventHandler>(
                   [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                     return args->put_Handled(TRUE);
                   })
                   .get(),
               &token),
           token) &&
       ok;
  ok = add("WebMessageReceived",
           view->add_WebMessageReceived(
               callback<ICoreWebView2WebMessageReceivedEventHandler>(
                   [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                     return on_message(args);
                   })
                   .get(),
               &token),
           token) &&
       ok;
  ok = add("ContentLoading",
           view->add_ContentLoading(
               callback<ICoreWebView2ContentLoadingEventHandler>(
                   [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                     new_document();
                     return S_OK;
                   })
                   .get(),
               &token),
           token) &&
       ok;
  ok =
      add("ProcessFailed",
          view->add_ProcessFailed(callback<ICoreWebView2ProcessFailedEventHandler>(
                                      [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*) {
                                        new_document();
                                        return S_OK;
                                      })
                                      .get(),
                                  &token),
          token) &&
      ok;
  ok = add("WindowCloseRequested",
           view->add_WindowCloseRequested(
               callback<ICoreWebView2WindowCloseRequestedEventHandler>([this](ICoreWebView2*,
                                                                              IUnknown*) {
                 if (events_.close_window) events_.close_window();
                 return S_OK;
               }).get(),
               &token),
           token) &&
       ok;
  if (!ok) return fail("The web view does not report its page's events.");

  // The page loads once the bridge script is in place for its first document.
  const std::wstring script =
      wide_from_utf8(bridge_script(kWebView2Transport, utf8_from_wide(origin.origin)));
  // The completion may arrive after this page is destroyed. The weak pointer lets the handler find
  // that out before it touches view_.
  std::weak_ptr<bool> alive = alive_;
  result = view->AddScriptToExecuteOnDocumentCreated(
      script.c_str(),
      callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([this, alive](
                                                                                     HRESULT added,
                                                                                     LPCWSTR) {
        if (alive.expired()) return S_OK;
        if (FAILED(added)) return added;
        return view_->Navigate(page_origin().start_page.c_str());
      }).get());
  if (FAILED(result)) return fail("The web view does not take the bridge script.");
  // Success means the setup was accepted, not that the page has loaded: the navigation starts
  // later, in the handler above.
  return done();
}

bool WebViewPage::shows_own_page() const { return is_own_address(source_of(view_.get())); }

void WebViewPage::emit_page_event(std::string_view name, const json& detail) {
  // An event is dropped, not queued, when there is no view yet or the view shows another page.
  if (!view_ || !shows_own_page()) return;
  post_to_page(json{{"event", std::string(name)}, {"detail", detail}});
}

void WebViewPage::post_to_page(const json& message) {
  view_->PostWebMessageAsJson(wide_from_utf8(json_text(message)).c_str());
}

void WebViewPage::new_document() {
  // Replies carry the number that was current when they were asked for. One asked for under 3 no
  // longer matches once this makes it 4, and is dropped on delivery.
  ++document_;
  // Only the old document was told these addresses, so the answers would otherwise stay in memory
  // unfetched.
  kept_answers_.clear();
  if (events_.page_left) events_.page_left();
}

HRESULT WebViewPage::on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  CoText address;
  if (FAILED(args->get_Request(request.put())) || !request ||
      FAILED(request->get_Uri(address.put()))) {
    return S_OK;
  }
  // Empty for an address outside the page's origin, which is then answered with 404 here.
  const auto path = own_path(address.value());
  ComPtr<ICoreWebView2WebResourceResponse> answer;
  if (!path) {
    answer = response(404, "Not Found", "text/plain; charset=utf-8", "Unknown origin.", false);
  } else if (path->starts_with(kKeptAnswerPrefix)) {
    // The path is the same text that keep_answer used as the key, prefix included.
    const auto kept = kept_answers_.find(*path);
    if (kept == kept_answers_.end()) {
      answer = response(404, "Not Found", "text/plain; charset=utf-8",
                        declared_shell_failure("no_kept_answer"), false);
    } else {
      // Served once.
      const std::string text = std::move(kept->second);
      // The text is moved out first, since erasing destroys the entry. A second request for the
      // address gets 404 with "no_kept_answer".
      kept_answers_.erase(kept);
      answer = response(200, "OK", "application/json; charset=utf-8", text, false);
    }
  } else {
    auto asset = serve_asset(assets_, *path);
    if (!asset) {
      answer = response(404, "Not Found", "text/plain; charset=utf-8", asset.error(), false);
    } else {
      const AssetResponse& file = asset.value();
      answer = response(200, "OK", file.content_type, file.body, file.is_html);
    }
  }
  // Without a response object the event ends unanswered, and the request is left to the runtime.
  if (answer) args->put_Response(answer.get());
  return S_OK;
}

ComPtr<ICoreWebView2WebResourceResponse> WebViewPage::response(int status, std::string_view reason,
                                                               std::string_view content_type,
                                                               const std::string& body, bool html) {
  // SHCreateMemStream copies the bytes, so body need not outlive this call. It returns a reference
  // that is already the caller's, which is why the pointer is adopted.
  ComPtr<IStream> stream = ComPtr<IStream>::adopt(SHCreateMemStream(
      reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
  std::string headers = "Content-Type: " + std::string(content_type);
  // Headers go in as one string with CRLF between them and none at the end. Only HTML gets the
  // policy.
  if (html) headers += "\r\nContent-Security-Policy: " + std::string(kContentSecurityPolicy);
  ComPtr<ICoreWebView2WebResourceResponse> made;
  environment_->CreateWebResourceResponse(stream.get(), status, wide_from_utf8(reason).c_str(),
                                          wide_from_utf8(headers).c_str(), made.put());
  return made;
}

HRESULT WebViewPage::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  CoText address;
  // An address that cannot be read is refused like a foreign one.
  if (FAILED(args->get_Uri(address.put())) || !is_own_address(address.value())) {
    args->put_Cancel(TRUE);
  }
  return S_OK;
}

HRESULT WebViewPage::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoText text;
  args->get_WebMessageAsJson(text.put());
  // The last argument turns off exceptions: text that is not JSON gives a discarded value, which
  // is not an object, and so ends as "unreadable_message" if the sender is accepted.
  const json envelope = json::parse(utf8_from_wide(text.value()), nullptr, false);
  // The envelope is const, and reading a missing key from a const object is undefined, so contains
  // comes first. Without an id the refusal carries null.
  const json id = envelope.is_object() && envelope.contains("id") ? envelope["id"] : json(nullptr);
  // Made before the checks so that a refusal takes the same path as a result, and so that
  // document_ is read while the message is being handled.
  Reply respond = page_reply(id);
  // Every document the view shows can post; only our own page may use the
  // bridge. The sender is the document that posted, not the one shown now.
  CoText source;
  if (FAILED(args->get_Source(source.put())) || !is_own_address(source.value()) ||
      !shows_own_page()) {
    respond(fail(declared_shell_failure("not_own_page")));
    return S_OK;
  }
  if (!envelope.is_object() || !id.is_number_integer() || !envelope.contains("message")) {
    respond(fail(declared_shell_failure("unreadable_message")));
    return S_OK;
  }
  // Run on the main loop rather than inside the runtime's event, since a
  // dialog command runs a nested loop until the user answers.
  run_on_main_loop([this, alive = std::weak_ptr<bool>(alive_), message = envelope["message"],
                    respond = std::move(respond)] {
    // The page may be destroyed while this waits in the queue, and bridge_ is reached through it.
    if (!alive.expired()) bridge_.post(message, respond);
  });
  return S_OK;
}

Reply WebViewPage::page_reply(json id) {
  // Shared by all copies of the reply, so that only the first answer counts, whichever copy it
  // comes through.
  auto answered = std::make_shared<bool>(false);
  const unsigned document = document_;
  std::weak_ptr<bool> alive = alive_;
  return [this, id = std::move(id), answered, document, alive](Result<json> result) {
    if (*answered) return;
    *answered = true;
    auto deliver = [this, id, document, alive,
                    envelope = reply_envelope(std::move(result))]() mutable {
      // The document that asked is gone: the new one never asked. Nothing
      // goes to a document that is not our own page.
      if (alive.expired() || document != document_ || !shows_own_page()) return;
      std::string text = json_text(envelope);
      // Measured on the whole envelope's text in bytes: 65,535 is posted as it is, 65,536 is kept
      // and only its address posted. The kept text is the full envelope, not just the value inside
      // it.
      if (text.size() >= kFetchedAnswerBytes) {
        envelope = json{{"ok", true}, {"fetch", keep_answer(std::move(text))}};
      }
      post_to_page(json{{"id", id}, {"answer", std::move(envelope)}});
    };
    // The runtime is called on the window's thread only.
    if (GetCurrentThreadId() == thread_) {
      // Runs at once, so the reply is posted before respond returns. From another thread it waits
      // for the main loop, and the checks in deliver are made then, against the document shown at
      // that time.
      deliver();
    } else {
      run_on_main_loop(std::move(deliver));
    }
  };
}

// Returns the path the page is to fetch: the 10 characters of the prefix and 32 hex digits. It is
// called from deliver on the window's thread, where the map is also read and cleared, so the map
// has no lock.
std::string WebViewPage::keep_answer(std::string text) {
  std::string path = std::string(kKeptAnswerPrefix) + random_name();
  kept_answers_[path] = std::move(text);
  return path;
}

}  // namespace dovrel::windows
