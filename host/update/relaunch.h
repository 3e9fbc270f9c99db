// Starting the program anew: a separate process of the (possibly just
// replaced) program file, with the arguments the running one was given.
// The page asks for it while its window still exists; the process is started
// only once the window is gone, so two windows never hold the journal.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "outcome.h"

namespace dovrel::update {

// Starts program with arguments (the first is the program's own name, as
// in argv) and the current environment, without waiting for it.
Result<pid_t> start_program(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments);

class Relauncher {
 public:
  Relauncher(std::filesystem::path program, std::vector<std::string> arguments)
      : program_(std::move(program)), arguments_(std::move(arguments)) {}

  void request() { requested_ = true; }
  bool requested() const { return requested_; }

  // Starts the program when a restart was asked for; gives the new process
  // or nothing when none was asked for.
  Result<std::optional<pid_t>> start_if_requested() const;

 private:
  std::filesystem::path program_;
  std::vector<std::string> arguments_;
  bool requested_ = false;
};

}  // namespace dovrel::update
