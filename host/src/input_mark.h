// The input mark: a key event the host puts behind every key the window has
// received, so the page can tell when all of them have reached it.
//
// The web view hands key events to the page one after another, each only once
// the page has handled the one before; a script the host runs meanwhile does
// not wait behind them. A close request announced by a script can therefore
// overtake keys typed just before it. The mark travels the same way as typed
// keys, so when the page sees it, every earlier key has been handled.
#pragma once

#include <gtk/gtk.h>

namespace dovrel {

// The mark as the page sees it: this key, with Ctrl, Alt, Shift and Meta held.
inline constexpr const char* kInputMarkKey = "F24";

// Puts the mark behind the keys the view has received. False when it could
// not be sent (the view is not shown), so the page would never see it.
bool send_input_mark(GtkWidget* view);

}  // namespace dovrel
