/*
 * Keeps the option values as plain members and serves them through COM get and put pairs. Text
 * getters pass their member to hand_out_text and text setters store a copy through take_text, so a
 * put replaces the value the member started with.
 */
#include "environment_options.h"

namespace dovrel::windows {
namespace {

// Null is stored as empty text, since a std::wstring cannot be assigned from a null pointer.
HRESULT take_text(LPCWSTR value, std::wstring& into) {
  into = value != nullptr ? value : L"";
  return S_OK;
}

}  // namespace

HRESULT EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) {
  return hand_out_text(arguments_, value);
}
HRESULT EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) {
  return take_text(value, arguments_);
}
HRESULT EnvironmentOptions::get_Language(LPWSTR* value) { return hand_out_text(language_, value); }
HRESULT EnvironmentOptions::put_Language(LPCWSTR value) { return take_text(value, language_); }
HRESULT EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) {
  return hand_out_text(target_version_, value);
}
HRESULT EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) {
  return take_text(value, target_version_);
}
HRESULT EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) {
  if (allow == nullptr) return E_POINTER;
  *allow = single_sign_on_;
  return S_OK;
}
HRESULT EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) {
  single_sign_on_ = allow;
  return S_OK;
}

}  // namespace dovrel::windows
