// For the dialog tests: waits on a thread of its own for a dialog window of
// the given thread to show, reads its title and default button, and closes it
// as the user's Escape or close button would.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace dovrel::windows::testing {

class DialogCloser {
 public:
  explicit DialogCloser(DWORD owner_thread)
      : owner_thread_(owner_thread), thread_([this] { watch(); }) {}
  ~DialogCloser() {
    stop_ = true;
    thread_.join();
  }
  DialogCloser(const DialogCloser&) = delete;
  DialogCloser& operator=(const DialogCloser&) = delete;

  // What was seen, once the dialog has returned.
  bool found() const { return found_; }
  const std::wstring& title() const { return title_; }
  // The dialog's default button (DM_GETDEFID), or 0 when it names none.
  int default_button() const { return default_button_; }

 private:
  struct Search {
    DWORD thread;
    HWND found = nullptr;
  };

  static BOOL CALLBACK each_window(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t type[64] = {};
    GetClassNameW(window, type, 64);
    if (GetWindowThreadProcessId(window, nullptr) == search->thread && IsWindowVisible(window) &&
        std::wstring(type) == L"#32770") {
      search->found = window;
      return FALSE;
    }
    return TRUE;
  }

  void watch() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      Search search{owner_thread_};
      EnumWindows(each_window, reinterpret_cast<LPARAM>(&search));
      if (search.found != nullptr) {
        wchar_t text[256] = {};
        GetWindowTextW(search.found, text, 256);
        title_ = text;
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(search.found, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer) &&
            HIWORD(answer) == DC_HASDEFID) {
          default_button_ = LOWORD(answer);
        }
        found_ = true;
        PostMessageW(search.found, WM_CLOSE, 0, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  DWORD owner_thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> found_{false};
  std::wstring title_;
  int default_button_ = 0;
  std::thread thread_;
};

}  // namespace dovrel::windows::testing
