#include "window_look_windows.h"

#include <dwmapi.h>

namespace dovrel::windows {
namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE (Windows 10 20H1 and later), which MinGW's
// dwmapi.h does not name yet. Older systems refuse it and keep the light frame.
constexpr DWORD kUseDarkFrame = 20;

}  // namespace

bool WindowLook::wants_dark(const std::optional<std::string>& theme, bool system_dark) {
  if (theme == "dark") return true;
  if (theme == "light") return false;
  return system_dark;
}

bool WindowLook::system_prefers_dark() {
  DWORD light = 1;
  DWORD size = sizeof light;
  const LSTATUS read = RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return read == ERROR_SUCCESS && light == 0;
}

void WindowLook::apply(const Preferences& preferences) {
  theme_ = preferences.theme;
  apply_frame();
}

void WindowLook::apply_frame() const {
  if (window_ == nullptr || !IsWindow(window_)) return;
  const BOOL dark = wants_dark(theme_, system_prefers_dark()) ? TRUE : FALSE;
  DwmSetWindowAttribute(window_, kUseDarkFrame, &dark, sizeof dark);
}

}  // namespace dovrel::windows
