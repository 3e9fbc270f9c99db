#include "program_message.h"

#include <cstdio>
#include <string>

#include "platform_windows.h"

namespace dovrel::windows {

namespace {

// Adds the text to the message log as a line; false when there is no log.
bool log_message(std::string_view text) {
  const wchar_t* log = _wgetenv(L"DOVREL_MESSAGE_LOG");
  if (log == nullptr || *log == L'\0') return false;
  if (FILE* file = _wfopen(log, L"ab")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
  }
  return true;
}

}  // namespace

void note_program_event(std::string_view text) { log_message(text); }

void show_program_message(std::string_view text, HWND owner) {
  if (log_message(text)) return;
  const std::wstring message = platform::windows::wide_from_utf8(text);
  MessageBoxW(owner, message.c_str(), L"Dovrel", MB_OK | MB_ICONINFORMATION);
}

}  // namespace dovrel::windows
