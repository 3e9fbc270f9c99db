#include "single_instance.h"

namespace dovrel::windows {

SingleInstance::SingleInstance(const std::wstring& name) {
  const std::wstring full = L"Local\\" + name;
  mutex_ = CreateMutexW(nullptr, FALSE, full.c_str());
  // No mutex at all (out of handles): better two windows than none; the
  // folder lock still keeps a second writer away.
  first_ = mutex_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool SingleInstance::bring_first_forward(const wchar_t* window_class) {
  HWND window = FindWindowW(window_class, nullptr);
  if (window == nullptr) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // Only the process in the foreground may hand the foreground on: this one.
  AllowSetForegroundWindow(process);
  return PostMessageW(window, kBringForwardMessage, 0, 0) != FALSE;
}

}  // namespace dovrel::windows
