// A stand-in for the program in the install tests: it writes its label to
// the file named by its first argument, so a test can tell which build of
// it a path holds.
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc > 1) {
    std::ofstream(argv[1]) << DOVREL_FAKE_APP_LABEL;
  } else {
    std::cout << DOVREL_FAKE_APP_LABEL << '\n';
  }
  return 0;
}
