// The window's size, position and maximised state, remembered from one run
// to the next in "window.json" beside the settings (settings.json keeps its
// own format). A missing or damaged file means the window opens as it does
// the first time.
#pragma once

#ifndef _WIN32
#include <gtk/gtk.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

// Where the window stood when it was last closed. The size is that of the
// content area while not maximised (what it returns to when unmaximised);
// the position is absent where the desktop does not tell windows theirs.
struct WindowPosition {
  int x = 0;
  int y = 0;
  bool operator==(const WindowPosition&) const = default;
};

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<WindowPosition> position;
  bool maximized = false;
  bool operator==(const WindowState&) const = default;
};

// The window can be no smaller than this; a remembered size below it is raised
// to it, one above kLargestWindowSide is taken for damage.
inline constexpr int kSmallestWindowWidth = 720;
inline constexpr int kSmallestWindowHeight = 520;
inline constexpr int kLargestWindowSide = 32767;

// "<config folder>/app.dovrel.journal/window.json"; nothing when there is no
// config folder. Nothing is created.
std::optional<fs::path> window_state_path(const std::optional<fs::path>& config_folder);

// Reads the file's text: a JSON object with the whole numbers `width` and
// `height`, optionally the whole numbers `x` and `y` (together) and the
// boolean `maximized`; other members are ignored. Anything else, a member of
// the wrong type or a side out of range gives nothing.
std::optional<WindowState> parse_window_state(std::string_view text);

// The written form: a JSON object on several lines, `x` and `y` only with a
// position.
std::string format_window_state(const WindowState& state);

// The state in the file, or nothing when it is missing, unreadable or damaged.
std::optional<WindowState> load_window_state(const fs::path& file);

// Replaces the file (creating its folder) with the written form of the state.
Status save_window_state(const fs::path& file, const WindowState& state);

#ifndef _WIN32
// Gives a window the state remembered in a file, follows what the user does
// with it, and writes the state back when the window is destroyed. Lives at
// least as long as the window.
class WindowStateKeeper {
 public:
  // Call before the window is shown: sizes, places and maximises it.
  WindowStateKeeper(GtkWindow* window, std::optional<fs::path> file);
  ~WindowStateKeeper();
  WindowStateKeeper(const WindowStateKeeper&) = delete;
  WindowStateKeeper& operator=(const WindowStateKeeper&) = delete;

 private:
  void restore(const WindowState& state);
  void follow_configure();
  void follow_window_state(const GdkEventWindowState* event);
  void save() const;

  GtkWindow* window_;
  std::optional<fs::path> file_;
  WindowState state_;
  // After a maximised start the sizes the window takes are the desktop's, not
  // the user's, until the user unmaximises it.
  bool keep_remembered_size_ = false;
  gulong handlers_[3] = {0, 0, 0};
};

#endif

}  // namespace dovrel
