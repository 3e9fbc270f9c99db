#include "main_window.h"

#include <gtest/gtest.h>

namespace dovrel::windows {
namespace {

// The remembered state is in pixels at 96 dpi, as on Linux; the placement in
// the monitor's own pixels.
TEST(MainWindow, RemembersItsPlacementInPixelsAt96Dpi) {
  struct Case {
    WindowState state;
    UINT dpi;
    RECT rectangle;
    UINT show;
  };
  const Case cases[] = {
      {{1100, 760, WindowPosition{10, 20}, false}, 96, {10, 20, 1110, 780}, SW_SHOWNORMAL},
      {{1100, 760, WindowPosition{10, 20}, true}, 144, {10, 20, 1660, 1160}, SW_SHOWMAXIMIZED},
      {{800, 600, WindowPosition{-1900, 5}, false}, 192, {-1900, 5, -300, 1205}, SW_SHOWNORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const WINDOWPLACEMENT placement = MainWindow::placement_for(c.state, c.dpi);
    EXPECT_EQ(placement.showCmd, c.show);
    EXPECT_EQ(placement.rcNormalPosition.left, c.rectangle.left);
    EXPECT_EQ(placement.rcNormalPosition.top, c.rectangle.top);
    EXPECT_EQ(placement.rcNormalPosition.right, c.rectangle.right);
    EXPECT_EQ(placement.rcNormalPosition.bottom, c.rectangle.bottom);
    EXPECT_EQ(MainWindow::state_of(placement, c.dpi), c.state);
  }
  // A size below the smallest is raised to it, both ways.
  const WindowState small{300, 200, WindowPosition{0, 0}, false};
  const WINDOWPLACEMENT raised = MainWindow::placement_for(small, 96);
  EXPECT_EQ(raised.rcNormalPosition.right, kSmallestWindowWidth);
  EXPECT_EQ(raised.rcNormalPosition.bottom, kSmallestWindowHeight);
  WINDOWPLACEMENT tiny = raised;
  tiny.rcNormalPosition = RECT{0, 0, 100, 100};
  const WindowState read = MainWindow::state_of(tiny, 96);
  EXPECT_EQ(read.width, kSmallestWindowWidth);
  EXPECT_EQ(read.height, kSmallestWindowHeight);
}

// The real window, under the test display: it cannot be made smaller than
// 720 × 520 (its client area), and a close request waits for the program.
TEST(MainWindow, KeepsItsSmallestSizeAndAsksBeforeClosing) {
  int asked = 0;
  int gone = 0;
  auto made =
      MainWindow::create(std::nullopt, MainWindow::Events{[&] { ++asked; }, [&] { ++gone; }, {}});
  ASSERT_TRUE(made) << made.error();
  MainWindow& window = *made.value();
  window.show();
  SetWindowPos(window.handle(), nullptr, 0, 0, 200, 200, SWP_NOZORDER | SWP_NOMOVE);
  RECT client;
  GetClientRect(window.handle(), &client);
  const UINT dpi = GetDpiForWindow(window.handle());
  EXPECT_GE(client.right - client.left, MulDiv(kSmallestWindowWidth, dpi, 96));
  EXPECT_GE(client.bottom - client.top, MulDiv(kSmallestWindowHeight, dpi, 96));
  SendMessageW(window.handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(IsWindow(window.handle()));
  window.destroy();
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(window.handle(), nullptr);
}

}  // namespace
}  // namespace dovrel::windows
