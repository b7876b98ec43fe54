// Input hook benchmarks: an injected event's way to the target's handler; under a real X display
// (Xvfb when none is set) the time from an XTest event to the hook procedure, which recorded macro
// delays are measured with; and the reader thread's wake-ups while hooks are installed and no
// input comes.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "app/device_hook.h"
#include "platform/dui/sdl/tests/xvfb_display.h"
#include "platform/input/x11_backend.h"
#include "tests/support/input_support.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_InjectedEventToHandler(benchmark::State& state) {
  test_support::InjectedInput input;
  test_support::HookMessageRecorder target;
  CDeviceHook hook;
  hook.SetHooks(0, HOOK_MODE_MACRO, target.Handle(), TRUE, TRUE);
  for (auto _ : state) {
    input.Key(30, true);
    while (target.Messages().empty()) platform::PumpMessages();
    target.Clear();
  }
  hook.Unhook();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InjectedEventToHandler);

struct X11Session {
  Display* xtest = nullptr;
  platform::input::X11InputBackend backend;
  platform::input::IInputBackend* previous = nullptr;
  bool ok = false;
  X11Session() {
    std::string why;
    if (!platform::dui::testing::EnsureDisplay(&why)) return;
    xtest = XOpenDisplay(nullptr);
    int a, b, c, d;
    ok = xtest && XTestQueryExtension(xtest, &a, &b, &c, &d);
    previous = platform::input::SetInputBackend(&backend);
  }
  ~X11Session() {
    platform::input::SetInputBackend(previous);
    if (xtest) XCloseDisplay(xtest);
  }
};

// Hooks of macro recording on a real display sending to a recording target.
struct X11Recording {
  X11Session x;
  test_support::HookMessageRecorder target;
  CDeviceHook hook;
  bool Start(benchmark::State& state) {
    if (!x.ok) {
      state.SkipWithError("no X display with XTEST");
      return false;
    }
    return hook.SetHooks(0, HOOK_MODE_MACRO, target.Handle(), TRUE, TRUE) == 1;
  }
};

void BM_XTestEventToHookProcedure(benchmark::State& state) {
  X11Recording r;
  if (!r.Start(state)) return;
  auto& target = r.target;
  std::vector<double> latencies;
  bool down = true;
  for (auto _ : state) {
    const auto start = Clock::now();
    XTestFakeKeyEvent(r.x.xtest, 38, down ? True : False, CurrentTime);
    XFlush(r.x.xtest);
    while (target.Messages().empty()) platform::PumpMessages();
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    target.Clear();
    down = !down;
  }
  if (!latencies.empty()) {
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
  }
}
BENCHMARK(BM_XTestEventToHookProcedure)->Iterations(400);

void BM_IdleReaderWakeups(benchmark::State& state) {
  X11Recording r;
  if (!r.Start(state)) return;
  std::uint64_t wakeups = 0;
  for (auto _ : state) {
    const std::uint64_t before = r.x.backend.ReaderWakeups();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    wakeups += r.x.backend.ReaderWakeups() - before;
  }
  state.counters["wakeups_per_500ms"] = static_cast<double>(wakeups) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleReaderWakeups)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
