// The shared dialogs' costs with real pixels: a message box from its creation to its first paint
// with the Cairo renderer (the user waits for it; budget 20 ms), the same inside a real SDL window
// (offscreen driver), whose own creation SDL dominates, and the handling of one progress message
// by the progress window (an upload posts one per chunk; budget 0.1 ms).
#include <benchmark/benchmark.h>

#include <chrono>

#include "pages/msg_progress_wnd.h"
#include "pages/msg_wnd.h"
#include "platform/dui/cairo/cairo_renderer.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/tests/shipped_skin.h"
#include "platform/dui/window.h"
#include "platform/win/win.h"
#include "tests/support/dui_support.h"

namespace {

// The shipped skin with the SDL backend installed for one benchmark.
struct RealWindows {
  platform::dui::CSdlWindowBackend backend{"offscreen"};
  explicit RealWindows(benchmark::State& state) {
    if (!backend.Ok()) {
      state.SkipWithError(("SDL cannot start its video: " + backend.Error()).c_str());
      return;
    }
    platform::dui::testing::LoadShippedSkinResources();
    DuiLib::SetWindowBackend(&backend);
  }
  ~RealWindows() {
    CloseAllMessageBoxes();
    platform::PumpMessages();
    DuiLib::SetWindowBackend(nullptr);
  }
};

// The box's window (headless), laid out and painted whole into a Cairo surface of its size.
void BM_MessageBoxToFirstPaint(benchmark::State& state) {
  platform::dui::testing::LoadShippedSkinResources();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ShowMessageBoxModeless(nullptr, L"", L"message_text_4", 96, 1, 1);
    const HWND box = OpenMessageBoxRegistry().empty() ? nullptr : OpenMessageBoxRegistry().begin()->second;
    DuiLib::CPaintManagerUI* pm = pellix::test::ManagerOf(box);
    if (pm == nullptr || pm->GetRoot() == nullptr) {
      state.SkipWithError("the box was not built");
      break;
    }
    pm->UpdateLayout();
    RECT client{};
    GetClientRect(box, &client);
    platform::dui::CCairoRenderer renderer;
    renderer.Resize(client.right, client.bottom);
    renderer.BeginPass(client);
    pm->GetRoot()->Paint(&renderer, client);
    renderer.EndPass();
    benchmark::DoNotOptimize(renderer.PixelAt(client.right / 2, client.bottom / 2));
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    CloseAllMessageBoxes();
    platform::PumpMessages();
  }
  state.counters["budget_ms"] = 20;
}
BENCHMARK(BM_MessageBoxToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same box in a real window until its first paint is presented.
void BM_MessageBoxInSdlWindow(benchmark::State& state) {
  RealWindows windows(state);
  if (!windows.backend.Ok()) return;
  for (auto _ : state) {
    const int presents = windows.backend.Presents();
    const auto start = std::chrono::steady_clock::now();
    ShowMessageBoxModeless(nullptr, L"", L"message_text_4", 96, 1, 1);
    while (windows.backend.Presents() == presents && platform::PumpMessages() > 0) {
    }
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (windows.backend.Presents() == presents) {
      state.SkipWithError("the box was never presented");
      break;
    }
    CloseAllMessageBoxes();
    platform::PumpMessages();
  }
}
BENCHMARK(BM_MessageBoxInSdlWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProgressMessage(benchmark::State& state) {
  RealWindows windows(state);
  if (!windows.backend.Ok()) return;
  CMsgProgressWnd* wnd = CMsgProgressWnd::Open(nullptr);
  if (wnd == nullptr) {
    state.SkipWithError("the progress window could not be created");
    return;
  }
  wnd->ShowWindow(true, false);
  platform::PumpMessages();
  const HWND hwnd = GetProgressWndHandle();
  LPARAM percent = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SendMessageW(hwnd, UWM_UPDATE_PROGRESS, 0, percent));
    percent = (percent + 1) % 101;
  }
  state.counters["budget_us"] = 100;
  DestroyWindow(hwnd);
  platform::PumpMessages();
}
BENCHMARK(BM_ProgressMessage)->Unit(benchmark::kMicrosecond);

}  // namespace
