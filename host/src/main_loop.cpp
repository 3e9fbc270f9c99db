#include "main_loop.h"

#include <glib.h>

namespace dovrel {
namespace {

static_assert(kLoopPriorityDefault == G_PRIORITY_DEFAULT);
static_assert(kLoopPriorityIdle == G_PRIORITY_DEFAULT_IDLE);

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main_loop(std::function<void()> task, int priority) {
  // g_main_context_invoke would run the task at once on a thread that may
  // take the context, which a worker thread can whenever the loop is not busy.
  g_idle_add_full(priority, run_task, new std::function<void()>(std::move(task)), delete_task);
}

unsigned run_after(unsigned milliseconds, std::function<void()> task) {
  return g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, run_task,
                            new std::function<void()>(std::move(task)), delete_task);
}

void cancel_timer(unsigned id) {
  // An id whose timer ran is no longer a source (and GLib does not reuse ids soon).
  if (id == 0) return;
  if (GSource* source = g_main_context_find_source_by_id(nullptr, id)) g_source_destroy(source);
}

}  // namespace dovrel
