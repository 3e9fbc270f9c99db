// One window per user session: the first start holds a named mutex; a later
// start finds it held, lets the first window come forward
// (AllowSetForegroundWindow) and asks it to by a message, then ends.
#pragma once

#include <windows.h>

#include <string>

namespace dovrel::windows {

// The window class of the program's main window, by which a second start finds it.
inline constexpr const wchar_t* kMainWindowClass = L"DovrelMainWindow";
// The message that asks the main window to come forward.
inline constexpr UINT kBringForwardMessage = WM_APP + 20;
// What a second start says (on the message log only) before it ends.
inline constexpr std::string_view kAlreadyRunning =
    "Dovrel is already running: its window was brought forward.";

class SingleInstance {
 public:
  // Takes the session's mutex of this name ("Local\\<name>").
  explicit SingleInstance(const std::wstring& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Whether this is the first start: no other process held the mutex.
  bool first() const { return first_; }

  // From a later start: brings the first start's window (of the class given)
  // forward. False when there is no such window (yet).
  static bool bring_first_forward(const wchar_t* window_class = kMainWindowClass);

 private:
  HANDLE mutex_ = nullptr;
  bool first_ = false;
};

}  // namespace dovrel::windows
