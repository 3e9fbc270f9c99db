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
  // Takes GTK's own prefer-dark setting now, before any choice changes it,
  // and follows the desktop's colour scheme (which GTK 3 itself does not
  // read) while the program runs.
  explicit WindowLook(WebKitWebContext* context);
  ~WindowLook();
  WindowLook(const WindowLook&) = delete;
  WindowLook& operator=(const WindowLook&) = delete;

  // Applies the choices; choices never made take their defaults (the
  // system's theme, spelling on in the system's language).
  void apply(const Preferences& preferences);

  // Whether the shown text wants its spelling checked. WebKitGTK's checker,
  // once on for the view, costs every key of a long day even in a field that
  // checks nothing, so it is on only while the page asks for it and the
  // choices allow it. Off until the page asks.
  void set_spelling_wanted(bool wanted);

  // Whether the desktop asks for dark colours: a dark GTK theme, GTK's own
  // prefer-dark setting as the program found it, or the colour scheme.
  bool desktop_prefers_dark() const;

 private:
  WebKitWebContext* context_;
  std::vector<std::string> dictionaries_;
  GSettings* interface_ = nullptr;  // owned; none without the schema
  bool gtk_prefers_dark_ = false;
  Preferences applied_;
  bool spelling_wanted_ = false;
  std::vector<std::string> spell_languages_;
};

}  // namespace dovrel
