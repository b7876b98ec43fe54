// The keyboard's frame stream on the real clock, wired and through the receiver, over the emulated
// bus in the screen-colour mode. "mean_ms" and "max_ms" are the periods between the frames the
// keyboard took; "ratio" is the mean over the nominal period (30 ms wired, 40 ms through the
// receiver): at most 1.05 is the aim, and "late" counts periods past twice the nominal one (0 is
// the aim). "cpu_ms_per_frame" is the process time spent per frame sent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <thread>

#include "device_core/tests/device_test_link.h"
#include "devices/keyboard_device.h"
#include "emulator/keyboard_firmware.h"
#include "platform/dui/screen_copy.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"
#include "tests/support/hid_support.h"

namespace {

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_KeyboardStream(benchmark::State& state) {
  const bool receiver = state.range(0) != 0;
  const double period = receiver ? 40 : 30;
  pellix::test::TempFolder userData;
  setenv("XDG_DATA_HOME", platform::ToUtf8(userData.Path()).c_str(), 1);
  DuiLib::SetHeadlessScreenPicture(200, 200, std::vector<DWORD>(200 * 200, 0x336699));
  test_support::ScopedEmulatedBus bus;
  emulator::KeyboardDescription description = emulator::StandardKeyboard();
  for (auto& block : description.blocks) block[1] = 22;  // the screen-colour mode
  auto device = bus.Plug(emulator::models::MakeKeyboard(description, receiver));
  COstrelKeyboardDevice keyboard;
  keyboard.SetKeyCount(keyboard::kKeyPositions);
  keyboard.SetLedCount(keyboard::kKeyPositions);
  keyboard.SetProfileId(L"profile1");
  keyboard.SetDeviceName(L"keyboard");
  keyboard.SetLightConfigName(L"morvel_light");
  if (!device || !device_test::AttachCommandLink(keyboard.GetCommandLink(), *device, receiver)) {
    state.SkipWithError("no keyboard on the emulated bus");
    return;
  }
  keyboard.OnConnected();
  auto& firmware = device->FirmwareAs<emulator::KeyboardFirmware>();
  double mean = 0, worst = 0, late = 0, cpuPerFrame = 0;
  for (auto _ : state) {
    std::size_t first = 0;
    {
      auto lock = device->Lock();
      first = firmware.LightFrames().size();
    }
    const double cpuStart = ProcessCpuMs();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double cpu = ProcessCpuMs() - cpuStart;
    std::vector<std::uint32_t> ticks;
    {
      auto lock = device->Lock();
      const auto& frames = firmware.LightFrames();
      for (std::size_t i = first; i < frames.size(); ++i) ticks.push_back(frames[i].tick);
    }
    if (ticks.size() < 2) {
      state.SkipWithError("no frames streamed");
      break;
    }
    double sum = 0;
    worst = 0;
    late = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      const double d = ticks[i] - ticks[i - 1];
      sum += d;
      worst = std::max(worst, d);
      late += d > 2 * period ? 1 : 0;
    }
    mean = sum / static_cast<double>(ticks.size() - 1);
    cpuPerFrame = cpu / static_cast<double>(ticks.size());
  }
  keyboard.StopLightThreads();
  state.counters["mean_ms"] = mean;
  state.counters["max_ms"] = worst;
  state.counters["ratio"] = mean / period;
  state.counters["late"] = late;
  state.counters["cpu_ms_per_frame"] = cpuPerFrame;
  DuiLib::SetHeadlessScreenPicture(0, 0, {});
  unsetenv("XDG_DATA_HOME");
}

}  // namespace

BENCHMARK(BM_KeyboardStream)->Arg(0)->Arg(1)->ArgName("receiver")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
