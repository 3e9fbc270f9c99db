/*
 * Runs queued tasks and one-shot timers as messages of a hidden window, so that their functions
 * run on the thread that called attach_main_loop. A task travels as a heap pointer inside a posted
 * message; a timer's function waits in a map under its id until WM_TIMER comes. Without the
 * window, tasks are dropped and timers refused.
 */
#include <windows.h>

#include <map>
#include <memory>

#include "main_loop.h"
#include "main_loop_windows.h"

namespace dovrel {
namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr const wchar_t* kClassName = L"DovrelMainLoop";

HWND loop_window = nullptr;
// Timers by id, on the loop's thread only.
std::map<UINT_PTR, std::function<void()>> timers;
UINT_PTR last_timer = 0;

LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTask) {
    // Takes back the function that run_on_main_loop handed to the message, so that it is freed
    // once it has run.
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    (*task)();
    return 0;
  }
  if (message == WM_TIMER) {
    // Windows timers repeat, so the first tick ends this one. A tick already queued when
    // cancel_timer ran finds no entry below and does nothing.
    KillTimer(window, wparam);
    const auto timer = timers.find(wparam);
    if (timer == timers.end()) return 0;
    // Moved out and erased before the call, because the task may itself start or cancel timers and
    // so change the map.
    std::function<void()> task = std::move(timer->second);
    timers.erase(timer);
    task();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void run_on_main_loop(std::function<void()> task, int) {
  auto* queued = new std::function<void()>(std::move(task));
  if (loop_window == nullptr ||
      !PostMessageW(loop_window, kRunTask, 0, reinterpret_cast<LPARAM>(queued))) {
    delete queued;  // no loop: dropped unrun, as at the program's end
  }
}

unsigned run_after(unsigned milliseconds, std::function<void()> task) {
  // 0 means that no timer was started; real ids begin at 1, so cancel_timer can ignore 0.
  if (loop_window == nullptr) return 0;
  // Ids stay small and are not reused while the program runs.
  const UINT_PTR id = ++last_timer;
  if (SetTimer(loop_window, id, milliseconds, nullptr) == 0) return 0;
  timers[id] = std::move(task);
  return static_cast<unsigned>(id);
}

void cancel_timer(unsigned id) {
  if (id == 0 || loop_window == nullptr) return;
  KillTimer(loop_window, id);
  timers.erase(id);
}

namespace windows {

void attach_main_loop() {
  if (loop_window != nullptr) return;
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = on_message;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = kClassName;
  RegisterClassExW(&type);
  loop_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                type.hInstance, nullptr);
}

int run_message_loop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

bool run_messages_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // The time left is cut to whole milliseconds, so less than one counts as none.
    if (left.count() <= 0) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    MSG message;
    // Empties the queue before the next wait, which may not wake for messages an earlier call has
    // already seen.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

}  // namespace windows
}  // namespace dovrel
