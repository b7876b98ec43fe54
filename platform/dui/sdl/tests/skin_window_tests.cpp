// The shipped skin in a real window: the main window's layout from "skin/res.xml", painted by
// Cairo into an X11 window (under Xvfb when no display is set), checked on its pixels; and the
// same skin painted with SDL's offscreen driver gives the same picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dui/cairo/cairo_images.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/tests/shipped_skin.h"
#include "platform/dui/sdl/tests/xvfb_display.h"
#include "platform/dui/window.h"
#include "platform/win/win.h"

using namespace DuiLib;
using platform::dui::CSdlWindowBackend;

namespace {

// The main window's skin as the program loads it, without the program's own controls.
class CSkinWnd : public WindowImplBase {
 public:
  LPCTSTR GetWindowClassName() const override { return L"MainWnd"; }
  CDuiString GetSkinFile() override { return L"XML_MAIN"; }
  void OnFinalMessage(HWND) override {}
  CPaintManagerUI& Manager() { return m_pm; }
};

// Shows the skin in a window of the backend, paints it, writes the screenshot to path and
// hands the window to check (called while it is shown).
template <typename Check>
void PaintSkin(CSdlWindowBackend& backend, const std::string& path, Check check) {
  SetWindowBackend(&backend);
  {
    CSkinWnd wnd;
    ASSERT_NE(wnd.Create(nullptr, L"Brevik R210-NX", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 800, 572),
              nullptr);
    wnd.CenterWindow();
    wnd.ShowWindow(true);
    for (int i = 0; i < 5; ++i) platform::PumpMessages();  // layout, WM_PAINT, present
    ASSERT_TRUE(backend.WriteScreenshot(wnd.GetHWND(), path));
    check(wnd);
    DestroyWindow(wnd.GetHWND());
    platform::PumpMessages();
  }
  SetWindowBackend(nullptr);
}

RECT PosOf(CSkinWnd& wnd, LPCTSTR name) {
  CControlUI* control = wnd.Manager().FindControl(name);
  EXPECT_NE(control, nullptr) << platform::ToUtf8(name);
  return control ? control->GetPos() : RECT{};
}

// Pixels of rc in the picture that differ from colour.
int Differing(const platform::dui::CPicture& shot, const RECT& rc, DWORD colour) {
  int n = 0;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) n += shot.PixelAt(x, y) != colour;
  return n;
}

}  // namespace

TEST(SkinWindow, TheMainSkinPaintsInARealWindowAndTheSameOffscreen) {
  std::string why;
  if (!platform::dui::testing::EnsureDisplay(&why)) GTEST_SKIP() << "no X display: " << why;
  platform::dui::testing::LoadShippedSkinResources();
  const std::string x11Shot = ::testing::TempDir() + "skin_x11.png";
  const std::string offShot = ::testing::TempDir() + "skin_offscreen.png";
  {
    CSdlWindowBackend backend("x11");
    if (!backend.Ok()) GTEST_SKIP() << "SDL cannot open the X display: " << backend.Error();
    PaintSkin(backend, x11Shot, [&](CSkinWnd& wnd) {
      // What the window presents is what was painted.
      int w = 0, h = 0;
      const auto shown = backend.ReadPresentedPixels(wnd.GetHWND(), &w, &h);
      ASSERT_EQ(w, 800);
      ASSERT_EQ(h, 572);
      const auto* surface = backend.SurfaceOf(wnd.GetHWND());
      int differ = 0;
      for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3) differ += shown[y * w + x] != surface->PixelAt(x, y);
      EXPECT_EQ(differ, 0);

      auto shot = platform::dui::LoadPictureFile(x11Shot);
      ASSERT_TRUE(shot);
      // The caption bar's colour beside the title; the page's colour below the panel.
      EXPECT_EQ(shot->PixelAt(400, 4), 0xFF12151Au);
      EXPECT_EQ(shot->PixelAt(400, 520), 0xFF1B1F26u);
      // Inside the help button, left of its text: the button's colour.
      const RECT button = PosOf(wnd, L"no_device_help_btn");
      ASSERT_GT(button.right - button.left, 20);
      EXPECT_EQ(shot->PixelAt(button.left + 3, (button.top + button.bottom) / 2), 0xFF00AAFFu);
      // Text in the button and in the title label: the translated texts are drawn there.
      EXPECT_GT(Differing(*shot, button, 0xFF00AAFF), 30);
      const RECT title = PosOf(wnd, L"no_device_title");
      EXPECT_GT(Differing(*shot, title, 0xFF1B1F26), 100);
      // The close button shows its picture: the cross's centre in the picture's grey.
      const RECT close = PosOf(wnd, L"closebtn");
      EXPECT_EQ(shot->PixelAt((close.left + close.right) / 2, (close.top + close.bottom) / 2) & 0xFFFFFF, 0xAAB2BEu);
    });
  }
  {
    CSdlWindowBackend backend("offscreen");
    if (!backend.Ok()) GTEST_SKIP() << "SDL's offscreen driver cannot start: " << backend.Error();
    PaintSkin(backend, offShot, [](CSkinWnd&) {});
  }
  auto a = platform::dui::LoadPictureFile(x11Shot);
  auto b = platform::dui::LoadPictureFile(offShot);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->Width(), b->Width());
  ASSERT_EQ(a->Height(), b->Height());
  int differ = 0;
  for (int y = 0; y < a->Height(); ++y)
    for (int x = 0; x < a->Width(); ++x) differ += a->PixelAt(x, y) != b->PixelAt(x, y);
  EXPECT_EQ(differ, 0);
}
