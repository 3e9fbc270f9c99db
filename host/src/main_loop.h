// Work handed to the program's main loop: the thread the window, the web view
// and the bridge run on (GLib's default main context on Linux, the window
// thread's message queue on Windows).
#pragma once

#include <functional>

namespace dovrel {

// The order of queued work among the loop's other sources, GLib's numbers:
// the default, and idle (once nothing else is waiting). Windows keeps one
// order: queued tasks run in the order they were queued.
inline constexpr int kLoopPriorityDefault = 0;
inline constexpr int kLoopPriorityIdle = 200;

// Queues task on the main loop, from any thread; it runs once the loop reaches
// it, never at once, so a caller on the main thread finishes what it is doing
// first. A task still queued when the program ends is dropped unrun.
void run_on_main_loop(std::function<void()> task, int priority = kLoopPriorityDefault);

// Runs task once on the main loop after the given time, unless cancelled
// first; called on the main loop. Answers the timer's id, never 0.
unsigned run_after(unsigned milliseconds, std::function<void()> task);

// Cancels a timer of run_after that has not run yet; 0 and ids of timers that
// ran are ignored.
void cancel_timer(unsigned id);

}  // namespace dovrel
