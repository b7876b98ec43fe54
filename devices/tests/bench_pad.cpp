// The mouse pad's costs on the real clock.
//   BM_PadPass: one lighting-thread pass (the mode's effect and the layer composition, 15 LEDs)
//     per mode, at speed 255 so that the effect runs in every pass; "round_pct" is its share of
//     the pass's 2 ms round (a 1 ms wait and a 1 ms pause), which must stay under 1 %.
//   BM_PadLightThreadCpu: the lighting thread left running for 5 s of real time, the link open
//     (wave or static at speed 4) or closed; "core_pct" is the process's CPU time over the wall
//     time, which must stay under 1 % while it runs and near 0 with the link closed or the light
//     static, "wake_ups_per_s" its wake-ups (a step every 14 ms: about 71 a second; static: none).
//   BM_PadWriteSettings: WriteSettings over the emulated bus; "beyond_end_wait" is what it takes
//     beyond the end command's 10 ms wait (as long as a 10 ms sleep takes on this machine), in
//     units of one plain exchange on the same link, which must stay within a few.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "device_core/tests/device_test_link.h"
#include "devices/mouse_pad_device.h"
#include "emulator/light_block_firmware.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"
#include "tests/support/hid_support.h"
#include "tests/support/process_load.h"

namespace {

constexpr double kRoundMs = 2.0;
constexpr double kEndWaitMs = 10.0;

struct Engine {
  Engine(BYTE mode, BYTE speed) : side(engine, link, light_side::kPadWave, L"bench light thread") {
    lighting::SetLedCount(engine, kMousePadLedCount);
    LightInfo info;
    info.SelectItem = mode;
    info.Light = 4;
    info.MultiColor = 1;
    info.Fx = 1;
    engine.m_lightInfo.Store(info);
    light_block::LightSettingsBlock mirror{};
    mirror[light_block::kMode] = mode;
    mirror[light_block::kSpeed] = speed;
    side.SetMirror(mirror);
    link.SetOpen(TRUE);
  }
  lighting::LightEngineState engine;
  CDeviceLink link;
  CLightSide side;
};

void BM_PadPass(benchmark::State& state) {
  Engine e(static_cast<BYTE>(state.range(0)), 255);
  DWORD now = 1000;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(e.side.RunPass(now));
    now += 2;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["round_pct"] =
      state.iterations() > 0 ? ms / static_cast<double>(state.iterations()) / kRoundMs * 100.0 : 0;
}

void BM_PadLightThreadCpu(benchmark::State& state) {
  const bool open = state.range(0) != 0;
  Engine e(static_cast<BYTE>(state.range(1)), 4);
  e.link.SetOpen(open ? TRUE : FALSE);
  for (auto _ : state) {
    e.side.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past the first rounds
    const test_support::ProcessLoad load;
    std::this_thread::sleep_for(std::chrono::seconds(5));
    state.counters["core_pct"] = load.CpuPercent();
    state.counters["wake_ups_per_s"] = load.WakeUpsPerSecond();
    e.side.Stop();
  }
  state.counters["passes"] = e.side.GetPassCount();
}

void BM_PadWriteSettings(benchmark::State& state) {
  pellix::test::TempFolder userData;
  setenv("XDG_DATA_HOME", platform::ToUtf8(userData.Path()).c_str(), 1);
  test_support::ScopedEmulatedBus bus;
  auto device = bus.Plug(emulator::models::MakeLightBlockDevice());
  COstrelMousePadDevice pad;
  pad.SetLedCount(kMousePadLedCount);
  pad.SetDeviceName(L"MousePad");
  pad.SetDeviceIndex(kMousePadDeviceIndex);
  if (!device || !device_test::AttachCommandLink(pad.GetCommandLink(), *device, false) || pad.ReadSettings(nullptr) != 1) {
    state.SkipWithError("no pad on the emulated bus");
    unsetenv("XDG_DATA_HOME");
    return;
  }
  // One plain exchange on the same link, for scale.
  constexpr int kExchanges = 200;
  BYTE status[6] = {};
  const auto exchangeStart = std::chrono::steady_clock::now();
  for (int i = 0; i < kExchanges; ++i) pad.GetCommandLink().ReadStatus(status, sizeof status, 0);
  const double exchangeMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - exchangeStart).count() / kExchanges;

  // The end command's wait as the clock gives it here.
  constexpr int kSleeps = 20;
  const auto sleepStart = std::chrono::steady_clock::now();
  for (int i = 0; i < kSleeps; ++i) Sleep(static_cast<DWORD>(kEndWaitMs));
  const double endWaitMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sleepStart).count() / kSleeps;

  double totalMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pad.WriteSettings(0, 0, 1, 1920, 1080));
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double perWrite = state.iterations() > 0 ? totalMs / static_cast<double>(state.iterations()) : 0;
  state.counters["exchange_ms"] = exchangeMs;
  state.counters["end_wait_ms"] = endWaitMs;
  state.counters["beyond_end_wait"] = exchangeMs > 0 ? (perWrite - endWaitMs) / exchangeMs : 0;
  unsetenv("XDG_DATA_HOME");
}

}  // namespace

BENCHMARK(BM_PadPass)->DenseRange(0, 9)->ArgName("mode");
BENCHMARK(BM_PadLightThreadCpu)
    ->Args({1, 0})
    ->Args({1, 3})
    ->Args({0, 0})
    ->ArgNames({"link_open", "mode"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PadWriteSettings)->Unit(benchmark::kMillisecond)->UseRealTime();
