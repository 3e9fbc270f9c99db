// The program's window "main": a Win32 window of 1100 × 760 at first and never
// smaller than 720 × 520 (both in pixels at 96 dpi, scaled with the monitor),
// its size, place and maximised state kept in "window.json" as on Linux, and
// the web view's controller filling it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "com.h"
#include "result.h"
#include "window_state.h"

namespace dovrel::windows {

namespace fs = std::filesystem;

class MainWindow {
 public:
  struct Events {
    // The user (or the system) asked the window to close; it stays until destroy().
    std::function<void()> close_requested;
    // The window is gone.
    std::function<void()> destroyed;
    // Windows' colours or theme changed.
    std::function<void()> colours_changed;
  };

  // Makes the window, not yet shown, placed as the state file remembers.
  static Result<std::unique_ptr<MainWindow>> create(std::optional<fs::path> state_file,
                                                    Events events);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const { return window_; }
  void show();
  // Destroys the window (its state is written first); does nothing once gone.
  void destroy();
  // Brings the window forward (a second start asked for it).
  void bring_forward();
  // The web view that fills the window from now on.
  void set_controller(ComPtr<ICoreWebView2Controller> controller);

  // The remembered state as this window's placement: the rectangle in
  // physical pixels for a window at `dpi`, and whether it is maximised.
  static WINDOWPLACEMENT placement_for(const WindowState& state, UINT dpi);
  // The state to remember for a window's placement at `dpi`.
  static WindowState state_of(const WINDOWPLACEMENT& placement, UINT dpi);

 private:
  MainWindow(std::optional<fs::path> state_file, Events events)
      : state_file_(std::move(state_file)), events_(std::move(events)) {}
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  void fit_web_view();
  void save_state() const;

  HWND window_ = nullptr;
  std::optional<fs::path> state_file_;
  Events events_;
  ComPtr<ICoreWebView2Controller> controller_;
  int show_command_ = SW_SHOWNORMAL;
};

}  // namespace dovrel::windows
