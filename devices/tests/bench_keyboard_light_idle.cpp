// What the keyboard's light and stream threads cost while nothing moves: a static light mode for
// 5 s on the real clock, with the command link open and then closed. "cpu_percent" is the process
// time over the wall time in percent of one core (under 2 is the aim), "wake_ups_per_s" the
// wake-ups of its threads; the benchmark's own thread sleeps meanwhile.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <thread>

#include "device_core/tests/device_test_link.h"
#include "devices/keyboard_device.h"
#include "emulator/keyboard_firmware.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"
#include "tests/support/hid_support.h"
#include "tests/support/process_load.h"

namespace {

void BM_KeyboardLightIdle(benchmark::State& state) {
  const bool linkOpen = state.range(0) != 0;
  pellix::test::TempFolder userData;
  setenv("XDG_DATA_HOME", platform::ToUtf8(userData.Path()).c_str(), 1);
  test_support::ScopedEmulatedBus bus;
  auto device = bus.Plug(emulator::models::MakeKeyboard(emulator::StandardKeyboard(), false));  // static red
  COstrelKeyboardDevice keyboard;
  keyboard.SetKeyCount(keyboard::kKeyPositions);
  keyboard.SetLedCount(keyboard::kKeyPositions);
  keyboard.SetProfileId(L"profile1");
  keyboard.SetDeviceName(L"keyboard");
  keyboard.SetLightConfigName(L"morvel_light");
  if (!device || !device_test::AttachCommandLink(keyboard.GetCommandLink(), *device, false)) {
    state.SkipWithError("no keyboard on the emulated bus");
    return;
  }
  keyboard.OnConnected();
  keyboard.GetCommandLink().SetOpen(linkOpen ? TRUE : FALSE);
  for (auto _ : state) {
    const test_support::ProcessLoad load;
    std::this_thread::sleep_for(std::chrono::seconds(5));
    state.counters["cpu_percent"] = load.CpuPercent();
    state.counters["wake_ups_per_s"] = load.WakeUpsPerSecond();
  }
  keyboard.StopLightThreads();
  unsetenv("XDG_DATA_HOME");
}

}  // namespace

BENCHMARK(BM_KeyboardLightIdle)->Arg(1)->Arg(0)->ArgName("link_open")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
