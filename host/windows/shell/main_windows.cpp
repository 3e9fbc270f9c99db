// Dovrel's Windows program: shows the journal page in a WebView2 window and
// answers its commands with the same services as on Linux.

#include <windows.h>

#include <cstdio>
#include <string>

#include "program_message.h"
#include "webview_loader.h"

namespace {

using namespace dovrel::windows;

// The program says this and ends with 1 when it cannot run.
int refuse_to_start(std::string_view why) {
  show_program_message(why);
  return 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // DLLs the program loads by name come from System32 only, never from the
  // current folder or the search path.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

  auto loader = WebViewLoader::beside_program();
  if (!loader) return refuse_to_start(loader.error());
  if (auto version = loader.value().runtime_version(); !version) {
    return refuse_to_start(version.error());
  }
  return 0;
}
