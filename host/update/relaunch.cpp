/*
 * Holds a restart back until it is due: Relauncher needs a request, RelaunchOrder both reports, in
 * either order.
 */
#include "relaunch.h"

namespace dovrel::update {

Result<std::optional<pid_t>> Relauncher::start_if_requested() const {
  if (!requested_) return std::optional<pid_t>();
  auto started = start_program(program_, arguments_);
  if (!started) return fail(started.error());
  return std::optional<pid_t>(started.value());
}

RelaunchOrder::RelaunchOrder(std::function<void()> relaunch) : relaunch_(std::move(relaunch)) {}

void RelaunchOrder::window_destroyed() {
  window_gone_ = true;
  run_when_ready();
}

void RelaunchOrder::browser_process_exited() {
  browser_gone_ = true;
  run_when_ready();
}

void RelaunchOrder::run_when_ready() {
  if (!window_gone_ || !browser_gone_ || relaunched_) return;
  // Set before the call, so a report made from inside relaunch_ cannot run it twice.
  relaunched_ = true;
  if (relaunch_) relaunch_();
}

}  // namespace dovrel::update
