// Work handed to the program's main loop: the thread GTK, WebKit and the
// bridge run on.
#pragma once

#include <glib.h>

#include <functional>

namespace dovrel {

// Queues task on the default main context, from any thread; it runs once the
// loop reaches it, never at once, so a caller on the main thread finishes what
// it is doing first. priority orders it among the loop's other sources
// (G_PRIORITY_DEFAULT_IDLE: once nothing else is waiting). A task still
// queued when the program ends is dropped unrun.
void run_on_main_loop(std::function<void()> task, int priority = G_PRIORITY_DEFAULT);

}  // namespace dovrel
