// Stands in for explorer and the default browser in the Windows tests: writes
// the arguments it was started with, as UTF-8, one per line, into the file
// that DOVREL_RECORD_TO names. The file appears whole (written under another
// name first), so a test waiting for it never reads half of it.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace

int main() {
  wchar_t target[4096];
  const DWORD length = ::GetEnvironmentVariableW(L"DOVREL_RECORD_TO", target, 4096);
  if (length == 0 || length >= 4096) return 2;
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) return 3;
  std::string record;
  for (int i = 1; i < count; ++i) record += utf8(arguments[i]) + "\n";
  ::LocalFree(arguments);

  const std::wstring part = std::wstring(target) + L".part";
  HANDLE file = ::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 4;
  DWORD written = 0;
  const BOOL wrote =
      ::WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  ::CloseHandle(file);
  if (!wrote || !::MoveFileExW(part.c_str(), target, MOVEFILE_REPLACE_EXISTING)) return 5;
  return 0;
}
