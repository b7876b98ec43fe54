// What the keyboard's light and stream threads cost while nothing moves: a static light mode for
// 5 s on the real clock, with the command link open and then closed. "cpu_percent" is the process
// time over the wall time in percent of one core (under 2 is the aim); the benchmark's own thread
// sleeps meanwhile.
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

namespace {

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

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
  double percent = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    percent = (ProcessCpuMs() - cpuStart) / wall * 100.0;
  }
  keyboard.StopLightThreads();
  state.counters["cpu_percent"] = percent;
  unsetenv("XDG_DATA_HOME");
}

}  // namespace

BENCHMARK(BM_KeyboardLightIdle)->Arg(1)->Arg(0)->ArgName("link_open")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
