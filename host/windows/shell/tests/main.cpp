// The shell's tests run on a thread with a main loop and COM, as the program's
// window thread does.
#include <objbase.h>

#include <gtest/gtest.h>

#include "main_loop_windows.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  dovrel::windows::attach_main_loop();
  const int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
