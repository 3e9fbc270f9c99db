// Microsoft's WebView2 loader (WebView2Loader.dll), which finds the installed
// WebView2 runtime and starts its browser processes. It ships beside the
// program and is loaded from the program's own folder only, never through the
// DLL search path, so that a DLL planted elsewhere is never run.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <filesystem>
#include <string>

#include "result.h"

namespace dovrel::windows {

namespace fs = std::filesystem;

inline constexpr const wchar_t* kLoaderFileName = L"WebView2Loader.dll";

// What the program says when it cannot show its window for want of the runtime.
inline constexpr std::string_view kNoRuntimeMessage =
    "Dovrel needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. "
    "Install it from https://developer.microsoft.com/microsoft-edge/webview2/ and start Dovrel "
    "again.";
inline constexpr std::string_view kNoLoaderMessage =
    "Dovrel cannot start: its file WebView2Loader.dll is missing or damaged. Install Dovrel "
    "again.";

class WebViewLoader {
 public:
  // The loader beside the running program.
  static Result<WebViewLoader> beside_program();
  // The loader at this full path. Fails with kNoLoaderMessage when the file is
  // missing or lacks the loader's functions.
  static Result<WebViewLoader> at(const fs::path& dll);

  WebViewLoader(WebViewLoader&& other) noexcept;
  WebViewLoader& operator=(WebViewLoader&&) = delete;
  WebViewLoader(const WebViewLoader&) = delete;
  ~WebViewLoader();

  // The installed runtime's version; kNoRuntimeMessage when there is none.
  Result<std::wstring> runtime_version() const;

  // Starts making the browser environment; the handler receives it.
  HRESULT create_environment(
      const fs::path& user_data, ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) const;

 private:
  using CreateEnvironment =
      HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  using GetVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
  WebViewLoader(HMODULE module, CreateEnvironment create, GetVersion version)
      : module_(module), create_(create), version_(version) {}

  HMODULE module_ = nullptr;
  CreateEnvironment create_ = nullptr;
  GetVersion version_ = nullptr;
};

// The folder of the running program.
fs::path program_folder();

}  // namespace dovrel::windows
