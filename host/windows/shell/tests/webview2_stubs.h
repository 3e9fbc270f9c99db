// Every method of the WebView2 interfaces the shell's tests stand in for,
// answering E_NOTIMPL: a fake derives from one and implements what the shell
// calls, so that a call the fake does not expect fails loudly in a test.
#pragma once

#include "com.h"

namespace dovrel::windows::testing {

// ICoreWebView2, each method unimplemented.
class StubWebView : public ComObject<ICoreWebView2> {
 public:
  // A pure method of the interface left without an override would keep the class abstract, and no
  // fake of it could be created. The out pointer is not written, so the HRESULT is the only
  // signal. WebViewPage::attach calls this before its other requests to the view and stops with
  // "The web view's settings cannot be read." when it fails.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    return E_NOTIMPL;
  }
  // source_of in the page code turns this failure into an empty string, so shows_own_page then
  // judges an empty address. An override must hand out text from CoTaskMemAlloc, since the
  // WebView2 contract has the caller free it.
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return E_NOTIMPL; }
  // attach gets here only through the completion handler it gives to
  // AddScriptToExecuteOnDocumentCreated, and that handler returns this HRESULT to whoever invoked
  // it. A fake sees the navigation only after it has invoked the handler.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) override { return E_NOTIMPL; }
  // attach passes the raw pointer of a temporary callback, which gives up its own reference when
  // the call's statement ends. An override that keeps the handler to fire it later must take a
  // reference first. The same holds for the other add methods that attach calls.
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                         EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  // The WebViewPage destructor calls this only if the event's name was recorded in tokens_. While
  // the matching add method answers E_NOTIMPL nothing is recorded, and this is not reached.
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  // Firing the handler that attach gives here runs new_document, which drops the replies still
  // owed to the old document and the answers kept for it. A fake can use it to play a page change.
  HRESULT STDMETHODCALLTYPE
  add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* eventHandler,
                     EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* eventHandler,
                                              EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* eventHandler,
                     EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                          EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  // Takes the same handler type as add_NavigationStarting, so a fake that records both must store
  // them apart to tell a frame's navigation from the page's own. attach registers only the other
  // one.
  HRESULT STDMETHODCALLTYPE
  add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                              EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                               EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler,
                          EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* eventHandler,
                          EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  // attach treats a failed process like a new document. Its handler uses neither argument, so
  // firing it needs no fake event arguments.
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                              EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  // This failure makes attach return "The web view does not take the bridge script." The handler
  // is not invoked here, so the start page is not opened either. An override has to invoke it with
  // a success code to get as far as Navigate.
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
    return E_NOTIMPL;
  }
  // The handler is dropped without being invoked, so a caller learns of the failure from the
  // HRESULT alone. An override that answers passes the script's result as JSON text: the number 42
  // arrives as the two characters 42.
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream* imageStream,
                 ICoreWebView2CapturePreviewCompletedHandler* handler) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
  // Replies and page events both leave through here, and post_to_page does not look at the
  // HRESULT, so a fake must override this to observe them. The text is a temporary that lives only
  // for the call: copy it, don't keep the pointer.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) override {
    return E_NOTIMPL;
  }
  // Nothing from post_to_page arrives here, since it uses the JSON form. A test that waits for
  // replies on this method would see none.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) override {
    return E_NOTIMPL;
  }
  // The handler given here is the way in for the page's commands. A fake fires it with arguments
  // derived from StubWebMessageReceivedEventArgs. An accepted message is only queued on the main
  // loop, so a test has to let that loop run before the bridge sees the command.
  HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
      LPCWSTR methodName, LPCWSTR parametersAsJson,
      ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
      LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  // attach registers a handler that marks the request handled and supplies no window. It returns
  // the result of put_Handled, so the arguments' own E_NOTIMPL comes back from Invoke unless the
  // fake overrides that method.
  HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler,
                         EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* eventHandler,
                           EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler,
      EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  get_ContainsFullScreenElement(BOOL* containsFullScreenElement) override {
    return E_NOTIMPL;
  }
  // A failure here does not stop attach at once: it still tries the other registrations, then
  // returns "The web view does not report its page's events." A fake therefore has to override
  // each add method that attach checks, not just this one.
  HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler,
                           EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  // The const on the parameters themselves is not part of the function's type, so it has no
  // bearing on whether this overrides the interface's method. attach calls it before it registers
  // its checked events and gives up at once when it fails.
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override {
    return E_NOTIMPL;
  }
  // The handler's second argument is a plain IUnknown, as this event has no arguments type of its
  // own. The page's handler ignores it and calls events_.close_window if one is set.
  HRESULT STDMETHODCALLTYPE
  add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* eventHandler,
                           EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
};

// ICoreWebView2Settings, each method unimplemented.
class StubSettings : public ComObject<ICoreWebView2Settings> {
 public:
  // attach only writes settings and does not read them back, so a fake for it can leave the
  // getters of this class as they are.
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* isScriptEnabled) override {
    return E_NOTIMPL;
  }
  // attach passes TRUE and does not look at the result. A test that depends on the setting must
  // override this and record the value, since the failure alone does not make attach fail.
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* isWebMessageEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  get_AreDefaultScriptDialogsEnabled(BOOL* areDefaultScriptDialogsEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  put_AreDefaultScriptDialogsEnabled(BOOL areDefaultScriptDialogsEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* isStatusBarEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* areDevToolsEnabled) override {
    return E_NOTIMPL;
  }
  // attach passes FALSE here, and likewise for the status bar, zoom and host objects, before it
  // registers the resource filter or asks for a navigation.
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) override {
    return E_NOTIMPL;
  }
  // Reached only when the view does not offer ICoreWebView2_11. With that interface attach decides
  // about the menu at each request and leaves this setting alone.
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) override { return E_NOTIMPL; }
  // Covers zoom only. The browser's accelerator keys belong to ICoreWebView2Settings3, which
  // attach asks for separately and goes on without when it is absent.
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) override {
    return E_NOTIMPL;
  }
};

// ICoreWebView2Environment, each method unimplemented.
class StubEnvironment : public ComObject<ICoreWebView2Environment> {
 public:
  // WebViewPage does not call this: attach is handed a view that already exists, along with its
  // environment.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    return E_NOTIMPL;
  }
  // WebViewPage::response returns an empty pointer when this fails, and on_resource_requested then
  // skips put_Response. A fake that wants to see the status, headers or body must override this
  // method, where all of them arrive together. The strings are temporaries and must be copied.
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler* eventHandler,
                                 EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  remove_NewBrowserVersionAvailable(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
};

// ICoreWebView2WebResourceRequestedEventArgs, each method unimplemented.
class StubWebResourceRequestedEventArgs
    : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  // With this failing, on_resource_requested returns S_OK without setting a response, so a test
  // must check for the response and not only for the event's result.
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    return E_NOTIMPL;
  }
  // on_resource_requested releases its own reference when it returns, so an override that keeps
  // the response for later checks must add one.
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    return E_NOTIMPL;
  }
  // The page answers inside the event itself, so it asks for no deferral.
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    return E_NOTIMPL;
  }
  // The page registers its filter for all contexts and decides by the address alone, so it does
  // not read this.
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    return E_NOTIMPL;
  }
};

// ICoreWebView2WebResourceRequest, each method unimplemented.
class StubWebResourceRequest : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  // A failure counts the same as a missing request: the event ends with S_OK and no response. An
  // override returns the full address, which own_path then reduces to a path or rejects.
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    return E_NOTIMPL;
  }
};

// ICoreWebView2WebResourceResponse, each method unimplemented.
class StubWebResourceResponse : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  // The page does not read a response back. An override for a test's own use must return the
  // stream with a reference added, as the caller releases what it gets.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override {
    return E_NOTIMPL;
  }
  // The status is fixed when the response is created: on_resource_requested asks for 200 or 404
  // and does not change it afterwards.
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int statusCode) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reasonPhrase) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reasonPhrase) override { return E_NOTIMPL; }
};

// ICoreWebView2NavigationStartingEventArgs, each method unimplemented.
class StubNavigationStartingEventArgs : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  // on_navigation_starting treats a failure like a foreign address and cancels, so a fake without
  // this override sees put_Cancel even for the page's own address.
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  get_RequestHeaders(ICoreWebView2HttpRequestHeaders** requestHeaders) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return E_NOTIMPL; }
  // The page calls this with TRUE to refuse and does not call it at all to allow, so a fake's
  // recorded value should start as FALSE.
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) override { return E_NOTIMPL; }
};

// ICoreWebView2NewWindowRequestedEventArgs, each method unimplemented.
class StubNewWindowRequestedEventArgs : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return E_NOTIMPL; }
  // The page's handler sets no window, so a call here would mean that its behaviour has changed.
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) override { return E_NOTIMPL; }
  // Called with TRUE for each request, whatever its address, and the result becomes the handler's
  // own.
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** value) override {
    return E_NOTIMPL;
  }
};

// ICoreWebView2WebMessageReceivedEventArgs, each method unimplemented.
class StubWebMessageReceivedEventArgs : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  // The address of the document that posted, which may differ from the one the view shows. When
  // this fails, on_message answers "not_own_page" without judging the message's contents.
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override { return E_NOTIMPL; }
  // on_message reads this before it checks the sender, because even a refusal needs the message's
  // id.
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override { return E_NOTIMPL; }
  // By the WebView2 contract this fails for a message that is not a string. on_message does not
  // use it, since its envelopes are JSON objects.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override { return E_NOTIMPL; }
};

}  // namespace dovrel::windows::testing
