// Starts the update's signature library and writes what came of it, "ready"
// or the failure text, into the file its first argument names: the Windows
// tests run copies of it beside a real, a damaged or no libsodium.dll.
#include <fstream>

#include "minisign.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  dovrel::Status started = dovrel::update::start_signature_library();
  std::ofstream(argv[1]) << (started ? std::string("ready") : started.error());
  return 0;
}
