#include "program_message.h"

#include <cstdio>
#include <string>

#include "platform_windows.h"

namespace dovrel::windows {

void show_program_message(std::string_view text, HWND owner) {
  if (const wchar_t* log = _wgetenv(L"DOVREL_MESSAGE_LOG"); log != nullptr && *log != L'\0') {
    if (FILE* file = _wfopen(log, L"ab")) {
      std::fwrite(text.data(), 1, text.size(), file);
      std::fputc('\n', file);
      std::fclose(file);
    }
    return;
  }
  const std::wstring message = platform::windows::wide_from_utf8(text);
  MessageBoxW(owner, message.c_str(), L"Dovrel", MB_OK | MB_ICONINFORMATION);
}

}  // namespace dovrel::windows
