/*
 * Loads the loader DLL from the executable's folder, looks up two of its functions at run time and
 * forwards calls to them. An object comes into being only once both functions are found. It owns
 * the module handle, and the function pointers are usable only while that module stays loaded.
 */
#include "webview_loader.h"

#include "com.h"

namespace dovrel::windows {

fs::path program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A path that doesn't fit returns the full buffer size: 260 of 260 doubles the buffer to 520
    // and retries, while 259 leaves room for the terminator.
    if (length < path.size()) {
      path.resize(length);
      return fs::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

Result<WebViewLoader> WebViewLoader::beside_program() {
  const fs::path folder = program_folder();
  if (folder.empty()) return fail(std::string(kNoLoaderMessage));
  return at(folder / kLoaderFileName);
}

Result<WebViewLoader> WebViewLoader::at(const fs::path& dll) {
  // A full path, and the DLL's own dependencies from System32 only.
  HMODULE module = LoadLibraryExW(dll.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return fail(std::string(kNoLoaderMessage));
  auto create = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  auto version = reinterpret_cast<GetVersion>(reinterpret_cast<void*>(
      GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
  if (create == nullptr || version == nullptr) {
    // No object owns the module yet, so this exit must release it.
    FreeLibrary(module);
    return fail(std::string(kNoLoaderMessage));
  }
  return WebViewLoader(module, create, version);
}

// Clearing the source's handle makes its destructor skip FreeLibrary, so the module reference is
// released once.
WebViewLoader::WebViewLoader(WebViewLoader&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)),
      create_(other.create_),
      version_(other.version_) {}

WebViewLoader::~WebViewLoader() {
  if (module_ != nullptr) FreeLibrary(module_);
}

Result<std::wstring> WebViewLoader::runtime_version() const {
  CoText version;
  const HRESULT result = version_(nullptr, version.put());
  // An empty version counts as no runtime even when the call succeeds.
  if (FAILED(result) || version.value().empty()) return fail(std::string(kNoRuntimeMessage));
  return version.value();
}

HRESULT WebViewLoader::create_environment(
    const fs::path& user_data, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) const {
  return create_(nullptr, user_data.c_str(), options, done);
}

}  // namespace dovrel::windows
