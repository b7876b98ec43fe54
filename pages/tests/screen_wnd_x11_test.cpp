// The screen editor in a real X11 window (under Xvfb when no display is set): the canvas as the
// screen shows it, and a stroke shown while the button is still held.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pages/screen_wnd.h"
#include "platform/dui/cairo/cairo_images.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/tests/xvfb_display.h"
#include "platform/win/win.h"

using platform::dui::CSdlWindowBackend;

namespace {

// Runs the program's message loop for about ms milliseconds: it sleeps in the backend meanwhile.
void RunLoopFor(UINT ms) {
  HWND timer = platform::CreateWindowHandle([](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_TIMER) {
      KillTimer(h, 1);
      PostQuitMessage(0);
    }
    return 0;
  });
  SetTimer(timer, 1, ms, nullptr);
  platform::RunMessageLoop();
  DestroyWindow(timer);
}

}  // namespace

TEST(ScreenEditorX11, AStrokeShowsOnTheScreenBeforeTheButtonIsReleased) {
  std::string why;
  if (!platform::dui::testing::EnsureDisplay(&why)) GTEST_SKIP() << "no X display: " << why;
  CSdlWindowBackend backend("x11");
  if (!backend.Ok()) GTEST_SKIP() << "SDL cannot open the X display: " << backend.Error();
  DuiLib::SetWindowBackend(&backend);
  DuiLib::CPaintManagerUI::SetResourcePath(L"skin/");
  ScreenUndoIndex = 0;
  {
    ScreenWnd wnd;
    wnd.m_columns = 240;
    wnd.m_rows = 135;
    wnd.m_penColor = ScreenRgb{0xFF, 0, 0};
    wnd.m_bkColor = ScreenRgb{0, 0, 0x40};
    HWND hwnd = wnd.Create(nullptr, L"ScreenWnd", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, 40, 40, 480, 270);
    ASSERT_NE(hwnd, nullptr);
    RunLoopFor(100);
    auto shown = [&](int x, int y) {
      int w = 0, h = 0;
      const std::vector<std::uint32_t> pixels = backend.ReadPresentedPixels(hwnd, &w, &h);
      return pixels.size() == 480u * 270u ? pixels[static_cast<std::size_t>(y) * w + x] : 0u;
    };
    EXPECT_EQ(shown(4, 7), 0xFF323232u);   // a grid line
    EXPECT_EQ(shown(7, 4), 0xFF323232u);
    EXPECT_EQ(shown(5, 5), 0xFF000040u);   // inside an unset cell
    EXPECT_EQ(shown(479, 5), 0xFF000000u); // the frame

    // Cells (10, 5) and (11, 5): one pixel each at cell size 2.
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(21, 11));
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(23, 11));
    RunLoopFor(30);
    EXPECT_TRUE(wnd.IsDrawing());
    EXPECT_EQ(shown(21, 11), 0xFFFF0000u);
    EXPECT_EQ(shown(23, 11), 0xFFFF0000u);
    EXPECT_EQ(shown(22, 11), 0xFF323232u);  // the grid line between them stays
    const std::string file = ::testing::TempDir() + "screen_editor_stroke.png";
    ASSERT_TRUE(platform::dui::WriteWindowScreenshot(hwnd, file));
    auto picture = platform::dui::LoadPictureFile(file);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->PixelAt(23, 11), 0xFFFF0000u);
    std::remove(file.c_str());

    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(23, 11));
    EXPECT_EQ(ScreenUndoIndex, 2);
  }
  platform::PumpMessages();
  DuiLib::SetWindowBackend(nullptr);
  ScreenUndoIndex = 0;
}
