// The options the browser environment is made with: our own object for
// ICoreWebView2EnvironmentOptions (the SDK's helper needs WRL, which MinGW
// lacks). It asks the browser for none of Edge's own pop-ups and online
// checks, and for a runtime at least as new as the SDK. Spelling is left to
// the page's `spellcheck` attribute, which follows the reader's choice.
#pragma once

#include <string>

#include "com.h"

namespace dovrel::windows {

// The browser arguments, exactly.
inline constexpr const wchar_t* kBrowserArguments =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,"
    L"msUseSpellCheckCorrectionsCard";

class EnvironmentOptions : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;

 private:
  std::wstring arguments_ = kBrowserArguments;
  std::wstring language_;
  std::wstring target_version_ = DOVREL_WEBVIEW2_TARGET_VERSION;
  BOOL single_sign_on_ = FALSE;
};

}  // namespace dovrel::windows
