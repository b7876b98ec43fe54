// The shipped skin in a real window: the main window's layout from "skin/res.xml", painted by
// Cairo into an X11 window (under Xvfb when no display is set), checked on its pixels; and the
// same skin painted with SDL's offscreen driver gives the same picture.
#include <gtest/gtest.h>

#include <cstdio>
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
    ASSERT_TRUE(platform::dui::WriteWindowScreenshot(wnd.GetHWND(), path));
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
      // Inside the no-device panel's button, left of its text: the button's colour.
      const RECT button = PosOf(wnd, L"nodevice_ok_btn");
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

TEST(SkinWindow, TheTintedImageStringShowsTheLedColourOnItsPicture) {
  // The lighting preview's call: a light picture drawn with the LED's colour word (red in bits
  // 0..7, blue 8..15, green 16..23), an alpha and the shown flag.
  CSdlWindowBackend backend("offscreen");
  if (!backend.Ok()) GTEST_SKIP() << "SDL's offscreen driver cannot start: " << backend.Error();
  // The picture: opaque white with a transparent left column.
  const std::string picture = ::testing::TempDir() + "light_picture.png";
  {
    platform::dui::CCairoRenderer r;
    r.Resize(10, 10);
    r.FillRect(RECT{1, 0, 10, 10}, 0xFFFFFFFF);
    ASSERT_TRUE(platform::dui::WriteScreenshotPng(r, picture));
  }
  SetWindowBackend(&backend);
  {
    class CInlineWnd : public WindowImplBase {
     public:
      LPCTSTR GetWindowClassName() const override { return L"LightTest"; }
      CDuiString GetSkinFile() override { return L"<Window size=\"60,20\"><Control bkcolor=\"#FF000000\"/></Window>"; }
      void OnFinalMessage(HWND) override {}
      CPaintManagerUI& Manager() { return m_pm; }
    } wnd;
    ASSERT_NE(wnd.Create(nullptr, L"light", WS_POPUP, 0, 0, 0, 60, 20), nullptr);
    const std::wstring image = L"file='" + platform::FromUtf8(picture) + L"'";
    const RECT all{0, 0, 60, 20};
    HDC hdc = backend.BeginPaint(wnd.GetHWND(), all);
    ASSERT_NE(hdc, nullptr);
    CRenderEngine::DrawColor(hdc, all, 0xFF000000);
    const DWORD word = 0x10 | (0xF0 << 8) | (0x80 << 16);  // red 0x10, green 0x80, blue 0xF0
    CRenderEngine::DrawImageString(hdc, &wnd.Manager(), RECT{0, 0, 10, 10}, all, image.c_str(), word, 255, 1);
    CRenderEngine::DrawImageString(hdc, &wnd.Manager(), RECT{20, 0, 30, 10}, all, image.c_str(), word, 128, 1);
    CRenderEngine::DrawImageString(hdc, &wnd.Manager(), RECT{40, 0, 50, 10}, all, image.c_str(), 0, 0, 0);
    backend.EndPaint(wnd.GetHWND(), all);
    const auto* s = backend.SurfaceOf(wnd.GetHWND());
    EXPECT_EQ(s->PixelAt(5, 5), 0xFF1080F0u);   // the LED's colour, fully
    EXPECT_EQ(s->PixelAt(0, 5), 0xFF000000u);   // transparent in the picture: untouched
    const DWORD half = s->PixelAt(25, 5);      // at alpha 128 over black: half the colour
    EXPECT_NEAR(static_cast<int>((half >> 8) & 0xFF), 0x40, 2);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 0x78, 2);
    EXPECT_EQ(s->PixelAt(45, 5), 0xFFFFFFFFu);  // flag 0: the picture as it is
    DestroyWindow(wnd.GetHWND());
    platform::PumpMessages();
  }
  SetWindowBackend(nullptr);
  std::remove(picture.c_str());
}
