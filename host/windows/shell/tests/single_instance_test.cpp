/*
 * Checks how a second start of the program notices the first and gives way to it. One test stays
 * inside this process: two objects compete for one name, then a small window receives the message
 * that brings the first start forward. The other holds the program's own name and starts the real
 * executable, then reads its exit code and the message it logged. Both depend on the first holder
 * staying alive until the second has looked.
 */
#include "single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "main_loop_windows.h"
#include "platform_windows.h"
#include "webview_loader.h"

namespace dovrel::windows {
namespace {

using namespace std::chrono_literals;

TEST(SingleInstance, TheSecondStartFindsTheFirstAndBringsItsWindowForward) {
  // The process id keeps this name apart from the program's own and from that of another test run
  // at the same time.
  const std::wstring name = L"dovrel-test-" + std::to_wstring(GetCurrentProcessId());
  SingleInstance first(name);
  ASSERT_TRUE(first.first());
  {
    SingleInstance second(name);
    EXPECT_FALSE(second.first());
  }
  // A window of a class of its own stands for the first start's window.
  static int asked = 0;
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"DovrelSingleInstanceTest";
  // A lambda can serve as a window procedure only when it captures nothing, which is why the
  // counter is static. Other messages, and this one after counting, go on to the default handling
  // that creating a window needs.
  type.lpfnWndProc = [](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message == kBringForwardMessage) ++asked;
    return DefWindowProcW(window, message, wparam, lparam);
  };
  RegisterClassExW(&type);
  // The class is registered but no window of it exists yet, so there is nothing to bring forward.
  EXPECT_FALSE(SingleInstance::bring_first_forward(L"DovrelSingleInstanceTest"));
  HWND window = CreateWindowExW(0, type.lpszClassName, L"first", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                100, nullptr, nullptr, type.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(SingleInstance::bring_first_forward(L"DovrelSingleInstanceTest"));
  // Window procedures run on the thread that made the window, so this thread has to keep handling
  // messages for a queued one to be counted.
  EXPECT_TRUE(run_messages_until([] { return asked == 1; }, 5s));
  DestroyWindow(window);
}

// dovrel.exe, built beside the tests, started while this process holds the
// program's own mutex: it hands over and ends at once, before anything else.
TEST(SingleInstance, TheProgramStartedASecondTimeEndsAndSaysSo) {
  SingleInstance held(L"app.dovrel.journal");
  ASSERT_TRUE(held.first());
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  const fs::path log =
      fs::path(temporary) / (L"dovrel-second-start-" + std::to_wstring(GetCurrentProcessId()));
  // The log is compared as a whole further down, so text left from an earlier run must not remain.
  fs::remove(log);
  // The new process gets a copy of this environment because CreateProcessW is given none of its
  // own. The variable is therefore set before the start and removed straight after it, so later
  // children do not inherit it.
  SetEnvironmentVariableW(L"DOVREL_MESSAGE_LOG", log.c_str());
  const fs::path program = program_folder() / L"dovrel.exe";
  // CreateProcessW may write into the command line, so it needs a changeable buffer. The quotes
  // keep a path with spaces together as one argument.
  std::wstring line = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  const BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &started);
  SetEnvironmentVariableW(L"DOVREL_MESSAGE_LOG", nullptr);
  ASSERT_TRUE(ok) << GetLastError();
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 60'000), WAIT_OBJECT_0);
  // Starting from 99 means a failed query cannot pass for the expected exit code 0.
  DWORD code = 99;
  GetExitCodeProcess(started.hProcess, &code);
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
  EXPECT_EQ(code, 0u);
  std::ifstream in(log, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), std::string(kAlreadyRunning) + "\n");
  // Windows can refuse to delete a file that is still open, so the stream is closed first.
  in.close();
  fs::remove(log);
}

}  // namespace
}  // namespace dovrel::windows
