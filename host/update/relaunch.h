// Starting the program anew: a separate process of the (possibly just
// replaced) program file, with the arguments the running one was given.
// The page asks for it while its window still exists; the process is started
// only once the window is gone, so two windows never hold the journal.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "outcome.h"

namespace dovrel::update {

// Starts program with arguments (the first is the program's own name, as
// in argv) and the current environment, without waiting for it. On Windows
// the arguments (UTF-8) are quoted into one command line by the C runtime's
// rules, and the program is named by its full path: no search, no command
// interpreter.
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

// The order of a restart where the web view runs in processes of its own
// (WebView2): the new program may start only once the window is gone and the
// web view's browser process has ended, because that process holds the web
// view's data folder, which a second program's web view could not open. The
// shell reports each end as it happens (and the browser's also when it gives
// up waiting for it); relaunch runs once, after both.
class RelaunchOrder {
 public:
  explicit RelaunchOrder(std::function<void()> relaunch);

  void window_destroyed();
  void browser_process_exited();
  bool relaunched() const { return relaunched_; }

 private:
  void run_when_ready();

  std::function<void()> relaunch_;
  bool window_gone_ = false;
  bool browser_gone_ = false;
  bool relaunched_ = false;
};

}  // namespace dovrel::update
