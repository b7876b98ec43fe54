// The forwarders' cost on the UI thread (goal: under 16 ms a change, one frame), on the real main
// window (headless) over emulated devices with the real clock:
// - a brightness change, from its "valuechanged" notification to the settings block on the
//   emulated keyboard, and beside it its two writes alone: the profile save and the settings
//   write (which holds the link's end wait);
// - "deng_same_mode" over four devices (keyboard, mouse, pad, headset), and beside it the four
//   profile saves and the four settings writes alone.
// "Time" is the wall time of one change on the calling (UI) thread, "CPU" that thread's CPU time.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/tests/four_device_window.h"
#include "devices/keyboard_codec.h"
#include "platform/dui/controls.h"
#include "platform/win/winclock.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

using Rig = FourDeviceWindow;

// The rig's devices on the real clock; false (and the benchmark skipped) when they are missing.
bool Prepared(Rig& rig, benchmark::State& state) {
  platform::Clock::UseReal();  // the connects and the links wait in real time
  if (!rig.Connect()) state.SkipWithError("the devices are not in the main window");
  return rig.ready;
}

// Brightness 3 and 4 in turn: every notification is a change. Each one is checked (outside the
// timing) to have written a settings block to the keyboard; the last value is in its block.
void BM_BrightnessChange(benchmark::State& state) {
  Rig rig;
  auto* slider = rig.Find<CSliderUI>(L"deng_light_slider");
  if (!Prepared(rig, state)) return;
  if (!slider) {
    state.SkipWithError("no brightness slider");
    return;
  }
  int value = rig.kb->GetLightInfo().Light;
  long missed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    value = value == 3 ? 4 : 3;
    slider->SetValue(value);
    rig.keyboardDevice->ClearRecords();
    state.ResumeTiming();
    rig.Notify(DUI_MSGTYPE_VALUECHANGED, L"deng_light_slider");
    state.PauseTiming();
    missed += Rig::ConfigWrites(*rig.keyboardDevice) == 0;
    state.ResumeTiming();
  }
  if (missed != 0 || rig.KeyboardBlock()[keyboard::config::kBrightness] != value)
    state.SkipWithError("the brightness did not reach the keyboard's block each time");
}
BENCHMARK(BM_BrightnessChange)->Unit(benchmark::kMillisecond);

// The change's profile save alone.
void BM_BrightnessProfileSave(benchmark::State& state) {
  Rig rig;
  if (!Prepared(rig, state)) return;
  for (auto _ : state) rig.kb->SaveProfile();
}
BENCHMARK(BM_BrightnessProfileSave)->Unit(benchmark::kMillisecond);

// The change's settings write alone (with the link's end wait).
void BM_BrightnessSettingsWrite(benchmark::State& state) {
  Rig rig;
  if (!Prepared(rig, state)) return;
  for (auto _ : state) rig.host->Window().WriteCurrentSettings(rig.kb);
}
BENCHMARK(BM_BrightnessSettingsWrite)->Unit(benchmark::kMillisecond);

// "deng_same_mode" with the keyboard static: the four devices get its lighting.
void BM_SameModeFourDevices(benchmark::State& state) {
  Rig rig;
  if (!Prepared(rig, state)) return;
  LightInfo info = rig.kb->GetLightInfo();
  info.SelectItem = 5;  // static: a mode every family knows
  rig.kb->SetLightInfo(info);
  const std::shared_ptr<emulator::VirtualDevice>* devices[] = {&rig.keyboardDevice, &rig.mouseDevice, &rig.padDevice,
                                                               &rig.headsetDevice};
  long missed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (auto* d : devices) (*d)->ClearRecords();
    state.ResumeTiming();
    rig.Notify(DUI_MSGTYPE_CLICK, L"deng_same_mode");
    state.PauseTiming();
    for (auto* d : devices) missed += Rig::ConfigWrites(**d) == 0;
    state.ResumeTiming();
  }
  if (missed != 0) state.SkipWithError("a device was not written each time");
}
BENCHMARK(BM_SameModeFourDevices)->Unit(benchmark::kMillisecond);

// Its four profile saves alone.
void BM_SameModeProfileSaves(benchmark::State& state) {
  Rig rig;
  if (!Prepared(rig, state)) return;
  const auto devices = rig.Devices();
  for (auto _ : state)
    for (COstrelUSBDevice* d : devices) d->SaveProfile();
}
BENCHMARK(BM_SameModeProfileSaves)->Unit(benchmark::kMillisecond);

// Its four settings writes alone.
void BM_SameModeSettingsWrites(benchmark::State& state) {
  Rig rig;
  if (!Prepared(rig, state)) return;
  const auto devices = rig.Devices();
  for (auto _ : state)
    for (COstrelUSBDevice* d : devices) rig.host->Window().WriteCurrentSettings(d);
}
BENCHMARK(BM_SameModeSettingsWrites)->Unit(benchmark::kMillisecond);

}  // namespace
