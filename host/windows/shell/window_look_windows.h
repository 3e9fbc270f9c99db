// The window's frame following the reader's theme on Windows: a dark title
// bar for the dark theme, and for the system's theme when Windows is set to
// dark apps. The page itself follows the theme on its own (a chosen theme is
// an attribute of its root; the system's reaches it as prefers-color-scheme,
// which WebView2 takes from Windows), and spelling follows the page's
// `spellcheck` attribute with Windows' own spell checker and languages.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "settings.h"

namespace dovrel::windows {

class WindowLook {
 public:
  explicit WindowLook(HWND window) : window_(window) {}

  // Applies the reader's choices (a theme never chosen follows the system).
  void apply(const Preferences& preferences);
  // Windows' app colours changed: a frame that follows the system follows.
  void system_changed() { apply_frame(); }

  // Whether the frame is dark for a chosen theme ("light", "dark", "system"
  // or none) when Windows' apps are dark or not.
  static bool wants_dark(const std::optional<std::string>& theme, bool system_dark);
  // Whether Windows is set to dark apps (AppsUseLightTheme is 0).
  static bool system_prefers_dark();

 private:
  void apply_frame() const;

  HWND window_;
  std::optional<std::string> theme_;
};

}  // namespace dovrel::windows
