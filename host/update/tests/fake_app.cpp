// A stand-in for the program in the install tests: it writes its label to
// the file named by its first argument, so a test can tell which build of
// it a path holds. Given a second file name, it then keeps running until
// that file exists, standing in for a program that runs while it is
// replaced.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

int main(int argc, char** argv) {
  if (argc > 1) {
    std::ofstream(argv[1]) << DOVREL_FAKE_APP_LABEL;
  } else {
    std::cout << DOVREL_FAKE_APP_LABEL << '\n';
  }
  if (argc > 2) {
    // At most two minutes, so that a failed test leaves nothing running.
    for (int waited = 0; waited < 1200 && !std::filesystem::exists(argv[2]); ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}
