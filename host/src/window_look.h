// The window's look and the web view's spell checker, following the reader's
// choices: the theme's dark or light preference handed to GTK (which the web
// view passes on to the page as prefers-color-scheme, and which the window's
// own frame follows where the GTK theme has a dark variant), and spelling on
// or off in the chosen language.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "settings.h"

namespace dovrel {

class WindowLook {
 public:
  // Reads the desktop's own dark preference now, before any choice changes
  // it: the GTK theme's dark variant, GTK's prefer-dark setting, or the
  // desktop's colour scheme, which GTK 3 itself does not read.
  explicit WindowLook(WebKitWebContext* context);

  // Applies the choices; choices never made take their defaults (the
  // system's theme, spelling on in the system's language).
  void apply(const Preferences& preferences);

  // Whether the desktop asked for dark colours before any choice.
  bool desktop_prefers_dark() const { return desktop_prefers_dark_; }

 private:
  WebKitWebContext* context_;
  bool desktop_prefers_dark_ = false;
  std::vector<std::string> dictionaries_;
};

}  // namespace dovrel
