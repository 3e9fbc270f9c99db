// The page in the WebView2 view: the view's settings, the page's files
// answered from the asset table for the page's own origin (page_origin.h),
// every other navigation refused and no new window ever made, and the bridge:
// the page's web messages run on the main loop and each is answered once, by
// its id, as a web message or, when large, kept at an address of the page's
// origin for the page to fetch once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "assets.h"
#include "bridge.h"
#include "com.h"
#include "result.h"

namespace dovrel::windows {

class WebViewPage {
 public:
  struct Events {
    // A new document shows, or the page's process ended: what was said to the
    // old one (its calls, the close request it listened for) is gone.
    std::function<void()> page_left;
    // The page called window.close().
    std::function<void()> close_window;
  };

  WebViewPage(Bridge& bridge, AssetTable assets, Events events);
  ~WebViewPage();
  WebViewPage(const WebViewPage&) = delete;
  WebViewPage& operator=(const WebViewPage&) = delete;

  // Sets the view up and loads the page once the bridge script is in place.
  Status attach(ICoreWebView2Environment* environment, ICoreWebView2* view);

  // Whether the view shows a document of the page's own origin now.
  bool shows_own_page() const;

  // Dispatches "dovrel:<name>" with detail on the page's window, when the view
  // shows the page.
  void emit_page_event(std::string_view name, const json& detail);

 private:
  HRESULT on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  void new_document();
  // The answer to one message, by the id the page gave it.
  Reply page_reply(json id);
  void post_to_page(const json& message);
  std::string keep_answer(std::string text);
  ComPtr<ICoreWebView2WebResourceResponse> response(int status, std::string_view reason,
                                                    std::string_view content_type,
                                                    const std::string& body, bool html);

  Bridge& bridge_;
  AssetTable assets_;
  Events events_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2> view_;
  std::map<std::string, EventRegistrationToken> tokens_;
  // Large answers of the current document, by path, until fetched.
  std::map<std::string, std::string> kept_answers_;
  // Counts the documents shown: an answer for an earlier one is dropped.
  unsigned document_ = 0;
  unsigned long thread_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace dovrel::windows
