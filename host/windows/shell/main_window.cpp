/*
 * Makes the program's top-level window, restores and saves its place, and keeps the web view
 * fitted to its client area. create() builds the object first and then the window, hidden; show()
 * reveals it with the remembered state. Messages reach the object through a pointer stored in the
 * window, and handle_message turns them into calls on the controller or the event callbacks. A
 * close request goes to its callback if there is one, and WM_DESTROY saves the state, closes the
 * controller and clears window_, after which the other methods do nothing.
 */
#include "main_window.h"

#include <algorithm>
#include <string_view>

#include "single_instance.h"

namespace dovrel::windows {
namespace {

constexpr int kInitialWidth = 1100;
constexpr int kInitialHeight = 760;
constexpr UINT kDefaultDpi = USER_DEFAULT_SCREEN_DPI;

// Sizes are remembered at the default 96 dpi and converted at the edges: 1100 at 144 dpi becomes
// 1650 pixels, and unscaled() turns 1650 back into 1100. MulDiv rounds to the nearest whole
// number.
int scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), kDefaultDpi); }
int unscaled(int pixels, UINT dpi) { return MulDiv(pixels, kDefaultDpi, static_cast<int>(dpi)); }

// Whether a window's top edge at this rectangle lies on a monitor: enough of
// it to grab by its title bar.
bool on_a_monitor(const RECT& rectangle) {
  // Tests a strip at the top left, at most 160 pixels wide and 40 high. A window at 3000, 100 is
  // tested from 3000 to 3160 across and 100 to 140 down, and fails if no monitor touches that
  // strip.
  RECT grab = rectangle;
  grab.right = std::min<LONG>(grab.right, grab.left + 160);
  grab.bottom = grab.top + 40;
  return MonitorFromRect(&grab, MONITOR_DEFAULTTONULL) != nullptr;
}

}  // namespace

// Only the size is scaled; the position is used as it was stored. Without a position the corner is
// CW_USEDEFAULT, which is no real coordinate here: create() replaces it, and needs only the
// rectangle's width and height to be right.
WINDOWPLACEMENT MainWindow::placement_for(const WindowState& state, UINT dpi) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  placement.showCmd = state.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  const int width = scaled(std::max(state.width, kSmallestWindowWidth), dpi);
  const int height = scaled(std::max(state.height, kSmallestWindowHeight), dpi);
  const int x = state.position ? state.position->x : CW_USEDEFAULT;
  const int y = state.position ? state.position->y : CW_USEDEFAULT;
  placement.rcNormalPosition = RECT{x, y, x + width, y + height};
  return placement;
}

// Reads the normal rectangle, which Windows keeps even while the window is maximized or minimized,
// so the size to return to is what gets remembered. A minimized window is saved as not maximized.
WindowState MainWindow::state_of(const WINDOWPLACEMENT& placement, UINT dpi) {
  const RECT& normal = placement.rcNormalPosition;
  WindowState state;
  state.width = std::max(unscaled(normal.right - normal.left, dpi), kSmallestWindowWidth);
  state.height = std::max(unscaled(normal.bottom - normal.top, dpi), kSmallestWindowHeight);
  state.position = WindowPosition{normal.left, normal.top};
  state.maximized = placement.showCmd == SW_SHOWMAXIMIZED || placement.showCmd == SW_MAXIMIZE;
  return state;
}

Result<std::unique_ptr<MainWindow>> MainWindow::create(std::optional<fs::path> state_file,
                                                       Events events) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.style = CS_HREDRAW | CS_VREDRAW;
  type.lpfnWndProc = procedure;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  type.lpszClassName = kMainWindowClass;
  RegisterClassExW(&type);

  // The object must exist before the window, since CreateWindowExW sends WM_NCCREATE before it
  // returns and procedure() sets window_ from the pointer passed here. Moving the unique_ptr later
  // leaves that address unchanged.
  std::unique_ptr<MainWindow> made(new MainWindow(std::move(state_file), std::move(events)));
  const UINT dpi = GetDpiForSystem();
  HWND window =
      CreateWindowExW(0, kMainWindowClass, L"Dovrel", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, scaled(kInitialWidth, dpi), scaled(kInitialHeight, dpi),
                      nullptr, nullptr, instance, made.get());
  if (window == nullptr) return fail("The window cannot be made.");
  if (made->state_file_) {
    // If nothing can be loaded, the window keeps the initial size and the place the system chose.
    if (auto remembered = load_window_state(*made->state_file_)) {
      WINDOWPLACEMENT placement = placement_for(*remembered, GetDpiForWindow(window));
      if (!remembered->position || !on_a_monitor(placement.rcNormalPosition)) {
        // Keep the system's place, with the remembered size.
        RECT now;
        GetWindowRect(window, &now);
        const RECT& wanted = placement.rcNormalPosition;
        placement.rcNormalPosition =
            RECT{now.left, now.top, now.left + (wanted.right - wanted.left),
                 now.top + (wanted.bottom - wanted.top)};
      }
      // The show command is set aside for show() and replaced by SW_HIDE, because
      // SetWindowPlacement would otherwise put the window on screen at once.
      made->show_command_ = placement.showCmd;
      placement.showCmd = SW_HIDE;
      SetWindowPlacement(window, &placement);
    }
  }
  return made;
}

// DestroyWindow sends WM_DESTROY before it returns, so the state is saved and the destroyed
// callback runs while the members still exist. If the window has gone already, nothing happens.
MainWindow::~MainWindow() { destroy(); }

void MainWindow::show() {
  if (window_ == nullptr) return;
  ShowWindow(window_, show_command_);
  UpdateWindow(window_);
}

void MainWindow::destroy() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void MainWindow::bring_forward() {
  if (window_ == nullptr) return;
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
}

void MainWindow::set_controller(ComPtr<ICoreWebView2Controller> controller) {
  controller_ = std::move(controller);
  // Fitted at once, because a WM_SIZE that came before the controller was set had nothing to
  // resize.
  fit_web_view();
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void MainWindow::fit_web_view() {
  if (!controller_ || window_ == nullptr) return;
  RECT client;
  GetClientRect(window_, &client);
  controller_->put_Bounds(client);
}

void MainWindow::save_state() const {
  if (!state_file_ || window_ == nullptr) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window_, &placement)) return;
  // A state that cannot be written leaves the last one; the window goes anyway.
  (void)save_window_state(*state_file_, state_of(placement, GetDpiForWindow(window_)));
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages, such as the first WM_GETMINMAXINFO, come before WM_NCCREATE has stored the
  // pointer, and get the default handling.
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle_message(message, wparam, lparam);
}

LRESULT MainWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      const UINT dpi = GetDpiForWindow(window_);
      // The smallest outer size whose client area is 720 × 520 at this dpi.
      RECT smallest{0, 0, scaled(kSmallestWindowWidth, dpi), scaled(kSmallestWindowHeight, dpi)};
      // Adds the frame and title bar around the client area. This moves left and top below zero,
      // so the outer size is the difference of the edges and not right and bottom alone.
      AdjustWindowRectExForDpi(&smallest, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
      limits->ptMinTrackSize.x = smallest.right - smallest.left;
      limits->ptMinTrackSize.y = smallest.bottom - smallest.top;
      return 0;
    }
    case WM_DPICHANGED: {
      // Windows proposes a rectangle that suits the new dpi. Taking it changes the window's size,
      // and the WM_SIZE that follows refits the web view.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      fit_web_view();
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      // The web view cannot see its parent move, and needs to be told so that what it places by
      // screen position stays in line.
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      break;
    case WM_SETFOCUS:
      if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    case WM_CLOSE:
      // Cancelled: the page saves first and then destroys the window.
      if (events_.close_requested) {
        events_.close_requested();
      } else {
        destroy();
      }
      return 0;
    case WM_DESTROY:
      // The state is saved first, while window_ is still set and its placement can be read. The
      // callback comes last, when the controller is closed and window_ is null, so a destroy()
      // from there does nothing.
      save_state();
      if (controller_) controller_->Close();
      controller_.reset();
      window_ = nullptr;
      if (events_.destroyed) events_.destroyed();
      return 0;
    case WM_SETTINGCHANGE:
      // The parameter may be null, so it is tested before it is read as text. Other setting
      // changes pass on to the default handling.
      if (lparam != 0 &&
          std::wstring_view(reinterpret_cast<const wchar_t*>(lparam)) == L"ImmersiveColorSet" &&
          events_.colours_changed) {
        events_.colours_changed();
      }
      break;
    case kBringForwardMessage:
      bring_forward();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace dovrel::windows
