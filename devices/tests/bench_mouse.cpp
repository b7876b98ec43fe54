// The mouse's costs: one lighting pass per light mode over its 15 LEDs (the pass runs every
// millisecond: it must stay far below 1 % of it), the process CPU the lighting thread takes over
// 5 s of real time with the link open and closed, WriteSettings on the emulated bus wired and
// through the receiver (beyond its 10 ms end wait: a few link exchanges), and a macro upload that
// fills the whole macro area.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "devices/tests/mouse_test_support.h"
#include "platform/win/winclock.h"
#include "tests/support/process_load.h"

namespace {

using mouse_test::MouseRig;

void BM_LightingPass(benchmark::State& state) {
  keyboard_test::ScopedUserData userData;
  COstrelMouseDevice mouse;
  mouse.SetLedCount(mouse::kLedCount);
  LightInfo info;
  info.SelectItem = static_cast<BYTE>(state.range(0));
  info.Light = 4;
  info.MultiColor = 1;
  mouse.SetLightInfo(info);
  mouse.ApplyProfile();
  mouse.TriggerReactiveAll(0, 1);
  for (auto _ : state) mouse.RunLightStep(info.SelectItem);
  state.SetLabel("mode " + std::to_string(state.range(0)));
}
BENCHMARK(BM_LightingPass)->DenseRange(0, 10);

// Process CPU (all threads) and wake-ups per second of real time while the lighting thread runs:
// the link open with wave (mode 0) or static (mode 3) at speed 4, or the link closed.
void BM_LightThreadCpu(benchmark::State& state) {
  platform::Clock::UseReal();
  keyboard_test::ScopedUserData userData;
  COstrelMouseDevice mouse;
  mouse.SetLedCount(mouse::kLedCount);
  mouse.GetCommandLink().SetOpen(state.range(0) != 0 ? TRUE : FALSE);
  LightInfo info;
  info.SelectItem = static_cast<BYTE>(state.range(1));
  info.Speed = 4;
  mouse.SetLightInfo(info);
  mouse.ApplyProfile();
  for (auto _ : state) {
    mouse.StartLightThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past the first passes
    const test_support::ProcessLoad load;
    std::this_thread::sleep_for(std::chrono::seconds(5));
    state.counters["cpu_percent_of_a_core"] = load.CpuPercent();
    state.counters["wake_ups_per_s"] = load.WakeUpsPerSecond();
    mouse.StopLightThread();
  }
  state.SetLabel(state.range(0) != 0 ? "link open" : "link closed");
}
BENCHMARK(BM_LightThreadCpu)->Args({1, 0})->Args({1, 3})->Args({0, 0})->ArgNames({"link_open", "mode"})->Iterations(1)->Unit(benchmark::kSecond);

void BM_WriteSettings(benchmark::State& state) {
  platform::Clock::UseReal();
  MouseRig rig(emulator::StandardMouse(), state.range(0) != 0);
  platform::Clock::UseReal();
  if (!rig.Ready()) {
    state.SkipWithError("no mouse");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(rig.mouse->WriteSettings(0, 0, 1, 1920, 1080));
  state.SetLabel(state.range(0) != 0 ? "receiver" : "wired");
}
BENCHMARK(BM_WriteSettings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FullMacroUpload(benchmark::State& state) {
  platform::Clock::UseReal();
  MouseRig rig(emulator::StandardMouse(), false);
  platform::Clock::UseReal();
  if (!rig.Ready()) {
    state.SkipWithError("no mouse");
    return;
  }
  // 1024 bytes: 16 + 6 + 4 x 251 = 1026 is one too many, 250 events fill it.
  rig.WriteUserFile(L"macro.config", R"({"MacroInfo": [{"MacroName": "m", "Guid": "g"}]})");
  rig.WriteUserFile(L"g.mac", mouse_test::MacroFile(250));
  rig.mouse->ReadDeviceInfo();
  for (auto _ : state) {
    const int r = rig.mouse->WriteMacro({0});
    if (r != 0) state.SkipWithError("upload refused");
  }
}
BENCHMARK(BM_FullMacroUpload)->Unit(benchmark::kMillisecond);

}  // namespace
