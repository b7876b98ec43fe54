// CPU time of an idle program: one real window (X11, under Xvfb when no display is set) shown
// and painted, then the message loop left alone for 5 seconds. The process's CPU time over
// that span is reported; a loop that polls instead of sleeping shows up as tens of percent.
#include <benchmark/benchmark.h>

#include <ctime>

#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/tests/xvfb_display.h"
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

void BM_IdleWindowCpu(benchmark::State& state) {
  std::string why;
  if (!platform::dui::testing::EnsureDisplay(&why)) {
    state.SkipWithError(("no X display: " + why).c_str());
    return;
  }
  platform::dui::CSdlWindowBackend backend("x11");
  if (!backend.Ok()) {
    state.SkipWithError(("SDL cannot open the display: " + backend.Error()).c_str());
    return;
  }
  platform::SetMessageWaiter(&backend);
  constexpr UINT_PTR kEndTimer = 1;
  HWND hwnd = platform::CreateWindowHandle([](HWND h, UINT m, WPARAM w, LPARAM) -> LRESULT {
    if (m == WM_TIMER && w == kEndTimer) {
      KillTimer(h, kEndTimer);
      PostQuitMessage(0);
    }
    return 0;
  });
  DuiLib::NativeWindowParams params;
  params.title = L"idle";
  params.rc = RECT{0, 0, 800, 572};
  backend.CreateNativeWindow(hwnd, params);
  backend.ShowNativeWindow(hwnd, SW_SHOW);
  DuiLib::IRenderer* r = backend.BeginPaint(hwnd, RECT{0, 0, 800, 572});
  r->FillRect(RECT{0, 0, 800, 572}, 0xFF202830);
  backend.EndPaint(hwnd, RECT{0, 0, 800, 572});
  platform::PumpMessages();

  double cpuMs = 0, wallMs = 0;
  for (auto _ : state) {
    const double cpu0 = ProcessCpuMs(), wall0 = WallMs();
    SetTimer(hwnd, kEndTimer, 5000, nullptr);
    platform::RunMessageLoop();
    cpuMs = ProcessCpuMs() - cpu0;
    wallMs = WallMs() - wall0;
    state.SetIterationTime(wallMs / 1000.0);
  }
  state.counters["idle_wall_ms"] = wallMs;
  state.counters["idle_cpu_ms"] = cpuMs;
  state.counters["idle_cpu_percent"] = wallMs > 0 ? 100.0 * cpuMs / wallMs : 0;
  backend.DestroyNativeWindow(hwnd);
  DestroyWindow(hwnd);
  platform::PumpMessages();
  platform::SetMessageWaiter(nullptr);
}
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
