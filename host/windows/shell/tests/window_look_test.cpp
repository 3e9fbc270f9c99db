/*
 * Checks the rule for a dark window frame over a table of theme settings and system modes.
 */
#include "window_look_windows.h"

#include <gtest/gtest.h>

namespace dovrel::windows {
namespace {

TEST(WindowLook, TheFrameIsDarkForTheDarkThemeOrADarkSystem) {
  // Each row is theme, system_dark, expected. An explicit theme wins over the system, while
  // "system" and no theme at all follow it.
  const std::tuple<std::optional<std::string>, bool, bool> cases[] = {
      {"dark", false, true},      {"dark", true, true},         {"light", true, false},
      {"light", false, false},    {"system", true, true},       {"system", false, false},
      {std::nullopt, true, true}, {std::nullopt, false, false},
  };
  for (const auto& [theme, system_dark, dark] : cases) {
    EXPECT_EQ(WindowLook::wants_dark(theme, system_dark), dark)
        << theme.value_or("none") << " on a " << (system_dark ? "dark" : "light") << " system";
  }
}

}  // namespace
}  // namespace dovrel::windows
