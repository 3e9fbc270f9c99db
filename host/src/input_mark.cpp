#include "input_mark.h"

namespace dovrel {

bool send_input_mark(GtkWidget* view) {
  GdkWindow* window = gtk_widget_get_window(view);
  if (window == nullptr || !gtk_widget_get_realized(view)) return false;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
  GdkDevice* keyboard = seat == nullptr ? nullptr : gdk_seat_get_keyboard(seat);
  if (keyboard == nullptr) return false;

  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_MOD1_MASK |
                                                  GDK_SHIFT_MASK | GDK_META_MASK);
  event->key.keyval = GDK_KEY_F24;
  event->key.string = g_strdup("");
  event->key.length = 0;
  event->key.hardware_keycode = 0;
  gdk_event_set_device(event, keyboard);
  // Straight to the view, as a key event it is given: it joins the view's own
  // queue of keys for the page, behind every one received before.
  gtk_widget_event(view, event);
  gdk_event_free(event);
  return true;
}

}  // namespace dovrel
