// CPU time of an idle program: the main window's skin in a real window (X11, under Xvfb when
// no display is set) shown and painted, then the message loop left alone for 5 seconds. The process's CPU time over
// that span is reported; a loop that polls instead of sleeping shows up as tens of percent.
#include <benchmark/benchmark.h>

#include <ctime>

#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/tests/shipped_skin.h"
#include "platform/dui/sdl/tests/xvfb_display.h"
#include "platform/dui/window.h"
#include "platform/win/win.h"

namespace {

double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double WallMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The main skin; a timer of its own ends the idle span.
class CIdleWnd : public DuiLib::WindowImplBase {
 public:
  static constexpr UINT_PTR kEndTimer = 0x5EED;
  LPCTSTR GetWindowClassName() const override { return L"MainWnd"; }
  DuiLib::CDuiString GetSkinFile() override { return L"XML_MAIN"; }
  void OnFinalMessage(HWND) override {}
  LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM, BOOL& handled) override {
    if (msg == WM_TIMER && wParam == kEndTimer) {
      KillTimer(m_hWnd, kEndTimer);
      PostQuitMessage(0);
      handled = TRUE;
    }
    return 0;
  }
};

// The main skin shown in a window of backend, for the span of one benchmark; hwnd is null (and
// the benchmark skipped) when it cannot be built.
struct MainSkinWindow {
  CIdleWnd wnd;
  HWND hwnd = nullptr;
  MainSkinWindow(platform::dui::CSdlWindowBackend& backend, benchmark::State& state) {
    if (!backend.Ok()) {
      state.SkipWithError(("SDL cannot start its video: " + backend.Error()).c_str());
      return;
    }
    platform::dui::testing::LoadShippedSkinResources();
    DuiLib::SetWindowBackend(&backend);
    hwnd = wnd.Create(nullptr, L"Brevik R210-NX", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572);
    if (!hwnd) {
      state.SkipWithError("the main skin could not be built");
      return;
    }
    wnd.CenterWindow();
    for (int i = 0; i < 5; ++i) platform::PumpMessages();  // layout, paint, present
  }
  ~MainSkinWindow() {
    if (hwnd) DestroyWindow(hwnd);
    platform::PumpMessages();
    DuiLib::SetWindowBackend(nullptr);
  }
};

void BM_IdleWindowCpu(benchmark::State& state) {
  std::string why;
  if (!platform::dui::testing::EnsureDisplay(&why)) {
    state.SkipWithError(("no X display: " + why).c_str());
    return;
  }
  platform::dui::CSdlWindowBackend backend("x11");
  MainSkinWindow main(backend, state);
  if (!main.hwnd) return;
  double cpuMs = 0, wallMs = 0;
  int waits = 0;
  for (auto _ : state) {
    waits = -backend.Waits();
    const double cpu0 = ProcessCpuMs(), wall0 = WallMs();
    SetTimer(main.hwnd, CIdleWnd::kEndTimer, 5000, nullptr);
    platform::RunMessageLoop();
    cpuMs = ProcessCpuMs() - cpu0;
    wallMs = WallMs() - wall0;
    waits += backend.Waits();
    state.SetIterationTime(wallMs / 1000.0);
  }
  state.counters["idle_wall_ms"] = wallMs;
  state.counters["idle_cpu_ms"] = cpuMs;
  state.counters["idle_cpu_percent"] = wallMs > 0 ? 100.0 * cpuMs / wallMs : 0;
  state.counters["idle_wakeups"] = waits;
}
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One full repaint of the main skin (layout done, pictures cached): what a user waits for when
// the window is restored or a page changes. SDL's offscreen driver, so no display is needed.
void BM_PaintMainSkin(benchmark::State& state) {
  platform::dui::CSdlWindowBackend backend("offscreen");
  MainSkinWindow main(backend, state);
  if (!main.hwnd) return;
  const int presents = backend.Presents();
  for (auto _ : state) {
    InvalidateRect(main.hwnd, nullptr, FALSE);
    UpdateWindow(main.hwnd);
  }
  // 1 when every iteration really painted and presented.
  state.counters["presents_per_paint"] =
      static_cast<double>(backend.Presents() - presents) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PaintMainSkin)->Unit(benchmark::kMillisecond);

}  // namespace
