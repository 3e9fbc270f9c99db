// Test tool: asks the windows of a process to close the way a window
// manager's close button does, with a WM_DELETE_WINDOW client message. The
// desktop tests run under Xvfb with no window manager to click.
//
// usage: send_close_request <pid>
// Exits 0 when at least one window of the process got the request.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <iostream>

namespace {

// Whether the window's _NET_WM_PID names the process.
bool belongs_to(Display* display, Window window, Atom pid_atom, unsigned long pid) {
  Atom type;
  int format;
  unsigned long count;
  unsigned long remaining;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &remaining, &data) != Success ||
      data == nullptr) {
    return false;
  }
  const bool match = count == 1 && format == 32 && *reinterpret_cast<unsigned long*>(data) == pid;
  XFree(data);
  return match;
}

int request_close(Display* display, Window parent, Atom pid_atom, unsigned long pid) {
  Window root;
  Window parent_of;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &parent_of, &children, &count)) return 0;
  int sent = 0;
  for (unsigned int i = 0; i < count; ++i) {
    if (belongs_to(display, children[i], pid_atom, pid)) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, children[i], False, NoEventMask, &event);
      ++sent;
    }
  }
  if (children != nullptr) XFree(children);
  return sent;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: send_close_request <pid>\n";
    return 2;
  }
  const unsigned long pid = std::strtoul(argv[1], nullptr, 10);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::cerr << "send_close_request: cannot open the display\n";
    return 1;
  }
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  const int sent = request_close(display, DefaultRootWindow(display), pid_atom, pid);
  XSync(display, False);
  XCloseDisplay(display);
  if (sent == 0) {
    std::cerr << "send_close_request: no window of process " << pid << '\n';
    return 1;
  }
  return 0;
}
