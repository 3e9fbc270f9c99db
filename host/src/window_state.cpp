#include "window_state.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "journal_files.h"
#include "platform.h"
#include "settings.h"

namespace dovrel {
namespace {

using json = nlohmann::json;

// Where a remembered position may lie: further out than any desktop reaches.
constexpr int kFarthestPosition = 1 << 20;

// How much of the window's top edge must lie on a monitor for a remembered
// position to be used: enough to grab it by its title bar.
constexpr int kGrabWidth = 160;
constexpr int kGrabHeight = 40;

// A whole number member within [low, high], or nothing.
std::optional<int> whole_number(const json& object, const char* name, int low, int high) {
  const auto member = object.find(name);
  if (member == object.end() || !member->is_number_integer()) return std::nullopt;
  const auto value = member->get<long long>();
  if (value < low || value > high) return std::nullopt;
  return static_cast<int>(value);
}

#ifndef _WIN32
// Whether the desktop lets a window learn and choose its position: X11 does,
// Wayland does not. (By the display's type name: the X11 header would bring
// Xlib's macros, among them one named Status.)
bool positions_known(GdkDisplay* display) {
  return std::string_view(G_OBJECT_TYPE_NAME(display)) == "GdkX11Display";
}

// The monitor on which a window at this position could be grabbed, if any.
GdkMonitor* monitor_holding(GdkDisplay* display, const WindowPosition& position, int width) {
  const GdkRectangle grab{position.x, position.y, std::min(width, kGrabWidth), kGrabHeight};
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    if (gdk_rectangle_intersect(&grab, &area, nullptr)) return monitor;
  }
  return nullptr;
}

#endif

}  // namespace

std::optional<fs::path> window_state_path(const std::optional<fs::path>& config_folder) {
  if (!config_folder) return std::nullopt;
  return *config_folder / kApplicationIdentifier / "window.json";
}

std::optional<WindowState> parse_window_state(std::string_view text) {
  // With exceptions off, text that does not parse gives a discarded value, which is not an object
  // and so fails the next test.
  const json value = json::parse(text, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto width = whole_number(value, "width", 1, kLargestWindowSide);
  const auto height = whole_number(value, "height", 1, kLargestWindowSide);
  if (!width || !height) return std::nullopt;
  WindowState state;
  // A width of 300 becomes 720 here, while 0 or 40000 was already refused above.
  state.width = std::max(*width, kSmallestWindowWidth);
  state.height = std::max(*height, kSmallestWindowHeight);

  // `whole_number` answers nothing both for an absent member and for a bad one, so presence is
  // asked first: no position at all is fine, but `x` alone, or `x` as a string, discards the
  // state.
  const bool has_x = value.contains("x");
  const bool has_y = value.contains("y");
  if (has_x || has_y) {
    const auto x = whole_number(value, "x", -kFarthestPosition, kFarthestPosition);
    const auto y = whole_number(value, "y", -kFarthestPosition, kFarthestPosition);
    if (!x || !y) return std::nullopt;
    state.position = WindowPosition{*x, *y};
  }

  if (const auto maximized = value.find("maximized"); maximized != value.end()) {
    if (!maximized->is_boolean()) return std::nullopt;
    state.maximized = maximized->get<bool>();
  }
  return state;
}

std::string format_window_state(const WindowState& state) {
  json value = json::object();
  value["width"] = state.width;
  value["height"] = state.height;
  if (state.position) {
    value["x"] = state.position->x;
    value["y"] = state.position->y;
  }
  value["maximized"] = state.maximized;
  return value.dump(2);
}

std::optional<WindowState> load_window_state(const fs::path& file) {
  if (platform::file_kind(file) != platform::FileKind::file) return std::nullopt;
  auto text = platform::read_file(file);
  if (!text) return std::nullopt;
  return parse_window_state(text.value());
}

Status save_window_state(const fs::path& file, const WindowState& state) {
  if (auto created = platform::create_folders(file.parent_path()); !created) return created;
  return safe_write(file, format_window_state(state));
}

// The GTK window's keeper; the Windows shell keeps its window's state itself.
#ifndef _WIN32
WindowStateKeeper::WindowStateKeeper(GtkWindow* window, std::optional<fs::path> file)
    : window_(window), file_(std::move(file)) {
  gtk_window_get_default_size(window_, &state_.width, &state_.height);
  if (file_) {
    if (auto remembered = load_window_state(*file_)) restore(*remembered);
  }
  handlers_[0] = g_signal_connect(window_, "configure-event",
                                  G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                                    static_cast<WindowStateKeeper*>(self)->follow_configure();
                                    return FALSE;
                                  }),
                                  this);
  handlers_[1] = g_signal_connect(
      window_, "window-state-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
        static_cast<WindowStateKeeper*>(self)->follow_window_state(event);
        return FALSE;
      }),
      this);
  handlers_[2] = g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                    auto* keeper = static_cast<WindowStateKeeper*>(self);
                                    keeper->save();
                                    keeper->window_ = nullptr;
                                  }),
                                  this);
}

// The handlers hold a bare pointer to the keeper, so they must not outlive it. Nothing is saved
// here; that belongs to "destroy".
WindowStateKeeper::~WindowStateKeeper() {
  if (window_ == nullptr) return;
  for (gulong handler : handlers_) g_signal_handler_disconnect(window_, handler);
}

void WindowStateKeeper::restore(const WindowState& remembered) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = nullptr;
  if (remembered.position && positions_known(display)) {
    monitor = monitor_holding(display, *remembered.position, remembered.width);
    if (monitor != nullptr) state_.position = remembered.position;
  }
  // Without a usable position the size still has to fit some screen: the primary one, or the first
  // where the display names no primary, as on Wayland.
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  // A size remembered on a larger screen is cut down to the screen it opens on.
  state_.width = remembered.width;
  state_.height = remembered.height;
  if (monitor != nullptr) {
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // The smallest size wins over the screen: a remembered width of 2560 becomes 1920 on a work
    // area 1920 wide, but 720 on one 640 wide.
    state_.width = std::max(std::min(state_.width, area.width), kSmallestWindowWidth);
    state_.height = std::max(std::min(state_.height, area.height), kSmallestWindowHeight);
  }
  gtk_window_set_default_size(window_, state_.width, state_.height);
  if (state_.position) gtk_window_move(window_, state_.position->x, state_.position->y);
  if (remembered.maximized) {
    state_.maximized = true;
    // Set before maximising, so that a size the desktop then imposes does not replace the
    // remembered one: 1200 by 800 stays in `state_` and is saved again if the user never
    // unmaximises.
    keep_remembered_size_ = true;
    gtk_window_maximize(window_);
  }
}

void WindowStateKeeper::follow_configure() {
  if (keep_remembered_size_) return;
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  // There is no GDK window, and so no state to ask for, until the widget is realised.
  if (surface == nullptr) return;
  const GdkWindowState flags = gdk_window_get_state(surface);
  if ((flags &
       (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) != 0) {
    return;
  }
  // Asked of GTK and not read from the event: this size leaves out client-side decorations and is
  // the kind gtk_window_set_default_size takes back, so the window does not grow from run to run.
  gtk_window_get_size(window_, &state_.width, &state_.height);
  if (positions_known(gtk_widget_get_display(GTK_WIDGET(window_)))) {
    WindowPosition position;
    gtk_window_get_position(window_, &position.x, &position.y);
    state_.position = position;
  }
}

void WindowStateKeeper::follow_window_state(const GdkEventWindowState* event) {
  const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  // The event also reports other changes, such as focus. Without this test, one that came before
  // the maximising took effect would clear `keep_remembered_size_` too early.
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    state_.maximized = maximized;
    // Unmaximised by the user: from now on the sizes are theirs.
    if (!maximized) keep_remembered_size_ = false;
  }
}

void WindowStateKeeper::save() const {
  // Nothing to tell the user about: the window opens at its first size then.
  if (file_) (void)save_window_state(*file_, state_);
}

#endif

}  // namespace dovrel
