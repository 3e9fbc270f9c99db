#include "webview_loader.h"

#include <gtest/gtest.h>

#include "com.h"

namespace dovrel::windows {
namespace {

TEST(WebViewLoader, MissingFileIsAMessageNotACrash) {
  auto loader = WebViewLoader::at(program_folder() / "no-such-folder" / kLoaderFileName);
  ASSERT_FALSE(loader);
  EXPECT_EQ(loader.error(), kNoLoaderMessage);
}

TEST(WebViewLoader, ADllWithoutTheLoaderFunctionsIsRefused) {
  // kernel32 loads, but it is not the loader.
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  auto loader = WebViewLoader::at(fs::path(system) / L"kernel32.dll");
  ASSERT_FALSE(loader);
  EXPECT_EQ(loader.error(), kNoLoaderMessage);
}

// Microsoft's loader is copied beside the tests; Wine has no WebView2 runtime.
TEST(WebViewLoader, RealLoaderReportsNoRuntimeUnderWine) {
  auto loader = WebViewLoader::beside_program();
  ASSERT_TRUE(loader) << loader.error();
  auto version = loader.value().runtime_version();
  ASSERT_FALSE(version);
  EXPECT_EQ(version.error(), kNoRuntimeMessage);
}

TEST(ComHelpers, CallbackCountsReferencesAndAnswersItsInterfacesOnly) {
  int calls = 0;
  auto handler = callback<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT, LPCWSTR result) {
    ++calls;
    EXPECT_STREQ(result, L"42");
    return S_OK;
  });
  ASSERT_TRUE(handler);
  EXPECT_EQ(handler->Invoke(S_OK, L"42"), S_OK);
  EXPECT_EQ(calls, 1);
  ComPtr<IUnknown> unknown = handler.as<IUnknown>();
  EXPECT_TRUE(unknown);
  EXPECT_FALSE(handler.as<ICoreWebView2WebMessageReceivedEventHandler>());
  // The handle held here and the one just taken: two references, then one.
  EXPECT_EQ(handler->AddRef(), 3u);
  EXPECT_EQ(handler->Release(), 2u);
}

}  // namespace
}  // namespace dovrel::windows
