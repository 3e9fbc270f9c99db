// The Windows side of the main loop (main_loop.h): a message-only window on
// the thread that runs the window, to which tasks and timers are posted.
#pragma once

#include <chrono>
#include <functional>

namespace dovrel::windows {

// Makes the calling thread the main loop's thread. Call once, before any task
// is queued, on the thread that will run the message loop.
void attach_main_loop();

// Runs the thread's messages until the quit message (PostQuitMessage); answers
// its exit code.
int run_message_loop();

// Tests only: runs the thread's messages until `done` holds or the time is up;
// answers whether it holds.
bool run_messages_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace dovrel::windows
