// The headset's preview tick on the real clock.
//   BM_HeadsetPreviewTick: one ShowLightFrame of 13 LEDs with light control held: the twelve LED
//     output reports through the control pipe of the emulated headset. "tick_pct" is its share of
//     the 34 ms preview tick, which must stay under 3 % (under 1 ms a tick).
//   BM_HeadsetLightThreadCpu: the lighting thread's CPU and wake-ups in wave and static.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "devices/headset_device.h"
#include "emulator/headset_firmware.h"
#include "tests/support/dui_support.h"
#include "tests/support/hid_support.h"
#include "tests/support/process_load.h"

namespace {

constexpr double kTickMs = 34.0;

void BM_HeadsetPreviewTick(benchmark::State& state) {
  pellix::test::DuiEnvironment env;
  test_support::ScopedEmulatedBus bus;
  auto device = bus.Plug(emulator::models::MakeHeadset());
  COstrelHS6533Device hs;
  hs.SetLedCount(kHeadsetLedCount);
  for (int i = 0; i < kHeadsetLedCount; ++i) hs.SetLedColor(i, LedColor{static_cast<BYTE>(20 * i), 128, 255, 200});
  CDeviceLink& link = hs.GetCommandLink();
  const std::wstring path = device->PathOf(emulator::headset::kInterface, 1);
  if (!link.GetWiredInterface().Open(path.c_str(), TRUE, TRUE, TRUE, FALSE)) {
    state.SkipWithError("the emulated headset did not open");
    return;
  }
  link.SetOpen(TRUE);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) hs.ShowLightFrame();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double perTick = state.iterations() > 0 ? ms / static_cast<double>(state.iterations()) : 0;
  state.counters["tick_ms"] = perTick;
  state.counters["tick_pct"] = perTick / kTickMs * 100.0;
  std::size_t reports = 0;
  {
    auto lock = device->Lock();
    reports = device->FirmwareAs<emulator::HeadsetFirmware>().LedReportCount();
  }
  state.counters["reports_per_tick"] =
      state.iterations() > 0 ? static_cast<double>(reports) / static_cast<double>(state.iterations()) : 0;
  link.GetWiredInterface().Close();
}
BENCHMARK(BM_HeadsetPreviewTick)->Unit(benchmark::kMicrosecond);

// The headset's lighting thread for 5 s of real time with its link open, the mirror's mode at
// speed 2 (the default profile's: wave, a step every 36 ms) or static: the process's CPU in
// percent of one core and its wake-ups per second.
void BM_HeadsetLightThreadCpu(benchmark::State& state) {
  lighting::LightEngineState engine;
  CDeviceLink link;
  CLightSide side(engine, link, light_side::kHeadsetWave, L"bench headset light thread");
  lighting::SetLedCount(engine, kHeadsetLedCount);
  LightInfo info;
  info.SelectItem = static_cast<BYTE>(state.range(0));
  info.Light = 4;
  info.Speed = 2;
  info.MultiColor = 1;
  engine.m_lightInfo.Store(info);
  light_block::LightSettingsBlock mirror{};
  mirror[light_block::kMode] = info.SelectItem;
  mirror[light_block::kSpeed] = info.Speed;
  side.SetMirror(mirror);
  link.SetOpen(TRUE);
  for (auto _ : state) {
    side.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past the first rounds
    const test_support::ProcessLoad load;
    std::this_thread::sleep_for(std::chrono::seconds(5));
    state.counters["core_pct"] = load.CpuPercent();
    state.counters["wake_ups_per_s"] = load.WakeUpsPerSecond();
    side.Stop();
  }
}
BENCHMARK(BM_HeadsetLightThreadCpu)->Arg(0)->Arg(3)->ArgName("mode")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
