#include "main_loop.h"

namespace dovrel {

void run_on_main_loop(std::function<void()> task, int priority) {
  // g_main_context_invoke would run the task at once on a thread that may
  // take the context, which a worker thread can whenever the loop is not busy.
  g_idle_add_full(
      priority,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace dovrel
