// Real X11 windows (under Xvfb when no display is set): what a window presents is what was
// painted, and the loop's sleep in SDL is ended by posts from other threads.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/tests/xvfb_display.h"
#include "platform/win/win.h"

using platform::dui::CSdlWindowBackend;

namespace {

constexpr UINT kMsgStop = WM_USER + 7;

struct X11Window : ::testing::Test {
  std::unique_ptr<CSdlWindowBackend> backend;
  HWND hwnd = nullptr;
  int stops = 0;

  void SetUp() override {
    std::string why;
    if (!platform::dui::testing::EnsureDisplay(&why)) GTEST_SKIP() << "no X display: " << why;
    backend = std::make_unique<CSdlWindowBackend>("x11");
    if (!backend->Ok()) GTEST_SKIP() << "SDL cannot open the X display: " << backend->Error();
    platform::SetMessageWaiter(backend.get());
    hwnd = platform::CreateWindowHandle([this](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
      if (m == kMsgStop) {
        ++stops;
        PostQuitMessage(0);
      }
      return 0;
    });
    DuiLib::NativeWindowParams params;
    params.title = L"x11 test";
    params.rc = RECT{40, 40, 360, 240};
    ASSERT_TRUE(backend->CreateNativeWindow(hwnd, params)) << backend->Error();
    backend->ShowNativeWindow(hwnd, SW_SHOW);
  }
  void TearDown() override {
    if (backend && backend->Ok()) {
      backend->DestroyNativeWindow(hwnd);
      DestroyWindow(hwnd);
      platform::PumpMessages();
      platform::SetMessageWaiter(nullptr);
    }
  }
};

}  // namespace

TEST_F(X11Window, PresentsWhatWasPaintedAndOnlyUploadsTheChange) {
  EXPECT_EQ(backend->DriverName(), "x11");
  DuiLib::IRenderer* r = backend->BeginPaint(hwnd, RECT{0, 0, 320, 200});
  ASSERT_NE(r, nullptr);
  r->FillRect(RECT{0, 0, 320, 200}, 0xFF3060A0);
  r->FillEllipse(RECT{100, 50, 220, 150}, 0xFFFFC000);
  r->DrawText(RECT{0, 0, 320, 40}, L"Pellix", 0xFFFFFFFF, -1, DuiLib::FontSpec{L"", 20}, DuiLib::DT_CENTER | DuiLib::DT_SINGLELINE);
  backend->EndPaint(hwnd, RECT{0, 0, 320, 200});
  const std::uint64_t uploaded = backend->UploadedPixels();
  r = backend->BeginPaint(hwnd, RECT{0, 180, 20, 200});
  r->FillRect(RECT{0, 0, 320, 200}, 0xFF00FF00);
  backend->EndPaint(hwnd, RECT{0, 180, 20, 200});
  EXPECT_EQ(backend->UploadedPixels() - uploaded, 20u * 20u);

  int w = 0, h = 0;
  const std::vector<std::uint32_t> shown = backend->ReadPresentedPixels(hwnd, &w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  const auto* surface = backend->SurfaceOf(hwnd);
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differ += shown[y * w + x] != surface->PixelAt(x, y);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(shown[160 + 100 * w], 0xFFFFC000u);  // inside the ellipse
  EXPECT_EQ(shown[5 + 195 * w], 0xFF00FF00u);    // the second, partial paint
  EXPECT_EQ(shown[300 + 100 * w], 0xFF3060A0u);
}

TEST_F(X11Window, APostFromAnotherThreadWakesTheLoopSleepingInSdl) {
  std::atomic<bool> go{false};
  HANDLE worker = StartThread([&] {
    while (!go) std::this_thread::yield();
    PostMessageW(hwnd, kMsgStop, 0, 0);
    return 0u;
  });
  // Drain what the window's creation queued, then sleep in SDL until the worker posts.
  platform::PumpMessages();
  go = true;
  EXPECT_EQ(platform::RunMessageLoop(), 0);
  JoinThread(worker);
  CloseHandle(worker);
  EXPECT_EQ(stops, 1);
}
