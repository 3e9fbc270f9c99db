// Fake WebView2 objects for the shell's tests: they implement what the shell
// calls, behave as the runtime documents it (a navigation raises
// NavigationStarting and, unless cancelled, ContentLoading and a new source;
// completion handlers run later, on the main loop), and record every call.
#pragma once

#include <shlwapi.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "com.h"
#include "main_loop.h"
#include "platform_windows.h"
#include "webview2_stubs.h"

namespace dovrel::windows::testing {

using platform::windows::utf8_from_wide;
using platform::windows::wide_from_utf8;

// The settings the shell may change, by name, as last put.
class FakeSettings : public StubSettings {
 public:
  std::map<std::string, BOOL> put;
#define DOVREL_FAKE_SETTING(Name)                             \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override { \
    put[#Name] = value;                                       \
    return S_OK;                                              \
  }
  DOVREL_FAKE_SETTING(IsScriptEnabled)
  DOVREL_FAKE_SETTING(IsWebMessageEnabled)
  DOVREL_FAKE_SETTING(AreDefaultScriptDialogsEnabled)
  DOVREL_FAKE_SETTING(IsStatusBarEnabled)
  DOVREL_FAKE_SETTING(AreDevToolsEnabled)
  DOVREL_FAKE_SETTING(AreDefaultContextMenusEnabled)
  DOVREL_FAKE_SETTING(AreHostObjectsAllowed)
  DOVREL_FAKE_SETTING(IsZoomControlEnabled)
  DOVREL_FAKE_SETTING(IsBuiltInErrorPageEnabled)
#undef DOVREL_FAKE_SETTING
};

// A response as the environment made it.
class FakeResponse : public StubWebResourceResponse {
 public:
  int status = 0;
  std::string reason;
  std::string headers;  // "Name: value" lines joined by CRLF, as the shell gave them
  std::string body;

  // The value of one header, or nothing.
  std::optional<std::string> header(std::string_view name) const {
    std::size_t at = 0;
    while (at <= headers.size()) {
      std::size_t end = headers.find("\r\n", at);
      if (end == std::string::npos) end = headers.size();
      const std::string line = headers.substr(at, end - at);
      const std::string prefix = std::string(name) + ": ";
      if (line.starts_with(prefix)) return line.substr(prefix.size());
      at = end + 2;
    }
    return std::nullopt;
  }
};

class FakeEnvironment : public StubEnvironment {
 public:
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status_code, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    auto made = make_com<FakeResponse>();
    made->status = status_code;
    made->reason = utf8_from_wide(reason);
    made->headers = utf8_from_wide(headers);
    if (content != nullptr) {
      char buffer[4096];
      ULONG read = 0;
      LARGE_INTEGER start{};
      content->Seek(start, STREAM_SEEK_SET, nullptr);
      while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0) {
        made->body.append(buffer, read);
      }
    }
    *response = made.get();
    (*response)->AddRef();
    return S_OK;
  }
};

class FakeRequest : public StubWebResourceRequest {
 public:
  explicit FakeRequest(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out_text(uri_, uri); }

 private:
  std::wstring uri_;
};

class FakeResourceArgs : public StubWebResourceRequestedEventArgs {
 public:
  explicit FakeResourceArgs(std::wstring uri) : request_(make_com<FakeRequest>(std::move(uri))) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    *request = request_.get();
    (*request)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = ComPtr<ICoreWebView2WebResourceResponse>(response);
    return S_OK;
  }
  // The response the shell put, as the fake environment made it.
  FakeResponse* response() const { return static_cast<FakeResponse*>(response_.get()); }

 private:
  ComPtr<FakeRequest> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
};

class FakeNavigationArgs : public StubNavigationStartingEventArgs {
 public:
  explicit FakeNavigationArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out_text(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancelled = cancel != FALSE;
    return S_OK;
  }
  bool cancelled = false;

 private:
  std::wstring uri_;
};

class FakeNewWindowArgs : public StubNewWindowRequestedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
    given_window = true;
    return S_OK;
  }
  bool handled = false;
  bool given_window = false;
};

class FakeMessageArgs : public StubWebMessageReceivedEventArgs {
 public:
  FakeMessageArgs(std::wstring source, std::wstring json)
      : source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    return hand_out_text(source_, source);
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    return hand_out_text(json_, json);
  }

 private:
  std::wstring source_;
  std::wstring json_;
};

// The web view: records filters, scripts, navigations and posted messages, and
// keeps the handlers the shell registered so that a test can raise events.
class FakeWebView : public StubWebView {
 public:
  ComPtr<FakeSettings> settings = make_com<FakeSettings>();
  std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters;
  std::vector<std::wstring> scripts;
  std::vector<std::wstring> navigations;  // every Navigate call, in order
  std::vector<std::string> posted;        // PostWebMessageAsJson texts, in order
  std::wstring source = L"about:blank";
  // Whether Navigate's address had the bridge script in place when called.
  std::vector<bool> navigated_with_script;

  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> on_resource;
  ComPtr<ICoreWebView2NavigationStartingEventHandler> on_navigation;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> on_new_window;
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> on_message;
  ComPtr<ICoreWebView2ContentLoadingEventHandler> on_content_loading;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> on_process_failed;
  ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> on_close_requested;
  int removed_handlers = 0;
  bool scripts_completed = false;

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    *out = settings.get();
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    filters.emplace_back(uri, context);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    scripts.emplace_back(script);
    // The runtime answers later, never inside the call.
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler(done);
    ComPtr<FakeWebView> self(this);
    run_on_main_loop([self, handler] {
      self->scripts_completed = true;
      if (handler) handler->Invoke(S_OK, L"script-1");
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    navigations.emplace_back(uri);
    navigated_with_script.push_back(scripts_completed);
    navigate_from_page(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return hand_out_text(source, uri); }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    posted.push_back(utf8_from_wide(json));
    return S_OK;
  }

#define DOVREL_FAKE_EVENT(Event, Handler, member)                                        \
  HRESULT STDMETHODCALLTYPE add_##Event(Handler* handler, EventRegistrationToken* token) \
      override {                                                                         \
    member = ComPtr<Handler>(handler);                                                   \
    token->value = ++tokens_;                                                            \
    return S_OK;                                                                         \
  }                                                                                      \
  HRESULT STDMETHODCALLTYPE remove_##Event(EventRegistrationToken) override {            \
    ++removed_handlers;                                                                  \
    member.reset();                                                                      \
    return S_OK;                                                                         \
  }
  DOVREL_FAKE_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler,
                    on_resource)
  DOVREL_FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, on_navigation)
  DOVREL_FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, on_new_window)
  DOVREL_FAKE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, on_message)
  DOVREL_FAKE_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, on_content_loading)
  DOVREL_FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, on_process_failed)
  DOVREL_FAKE_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler,
                    on_close_requested)
#undef DOVREL_FAKE_EVENT

  // A navigation as the page (a link, a script) starts it: true when it went
  // ahead, false when the shell cancelled it.
  bool navigate_from_page(const std::wstring& uri) {
    auto args = make_com<FakeNavigationArgs>(uri);
    if (on_navigation) on_navigation->Invoke(this, args.get());
    if (args->cancelled) return false;
    source = uri;
    if (on_content_loading) on_content_loading->Invoke(this, nullptr);
    return true;
  }

  // A request of the page for an address the filter covers; the response the
  // shell put, if any.
  ComPtr<FakeResponse> request(const std::wstring& uri) {
    auto args = make_com<FakeResourceArgs>(uri);
    if (on_resource) on_resource->Invoke(this, args.get());
    return ComPtr<FakeResponse>(args->response());
  }

  // A message the page (a document at `from`) posted: { id, message } as JSON.
  void message_from_page(const std::string& json, const std::wstring& from) {
    auto args = make_com<FakeMessageArgs>(from, wide_from_utf8(json));
    if (on_message) on_message->Invoke(this, args.get());
  }

 private:
  UINT64 tokens_ = 0;
};

}  // namespace dovrel::windows::testing
