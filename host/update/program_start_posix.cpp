/*
 * Starts a program with posix_spawn and gives its process id without waiting for it.
 */
#include <spawn.h>

#include <cstring>

#include "relaunch.h"

extern char** environ;

namespace dovrel::update {

Result<pid_t> start_program(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments) {
  std::string name = program.string();
  std::vector<char*> argv;
  // Programs expect a name in argv[0], so an empty list gets the path.
  if (arguments.empty()) argv.push_back(name.data());
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself.
  int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) return fail("Could not start " + name + ": " + std::strerror(error));
  return pid;
}

}  // namespace dovrel::update
