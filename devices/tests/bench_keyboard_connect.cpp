// The keyboard's whole connect on the real clock, wired and through the receiver, over the
// emulated bus. "ratio" compares the time taken with what the sequence must take at least: its
// own waits (10 ms before each end command, 2 ms before each settings read through the receiver)
// plus 1 ms per exchange, the least a full-speed USB interrupt exchange costs. Below 1: the program
// adds nothing that a real keyboard would notice.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "device_core/tests/device_test_link.h"
#include "devices/keyboard_device.h"
#include "emulator/keyboard_firmware.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"
#include "tests/support/hid_support.h"

namespace {

void BM_KeyboardConnect(benchmark::State& state) {
  const bool receiver = state.range(0) != 0;
  pellix::test::TempFolder userData;
  setenv("XDG_DATA_HOME", platform::ToUtf8(userData.Path()).c_str(), 1);
  test_support::ScopedEmulatedBus bus;
  auto device = bus.Plug(emulator::models::MakeKeyboard(emulator::StandardKeyboard(), receiver));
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
  std::size_t exchanges = 0;
  double totalMs = 0;
  for (auto _ : state) {
    device->ClearRecords();
    const auto start = std::chrono::steady_clock::now();
    keyboard.OnConnected();
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    exchanges = device_test::CommandsTaken(*device).size();
  }
  const double ends = receiver ? 2 : 3;        // information, settings (wired only), key assignments
  const double pauses = receiver ? 2 * 2 : 0;  // before the receiver's settings reads
  const double leastMs = ends * 10 + pauses + static_cast<double>(exchanges);
  state.counters["exchanges"] = static_cast<double>(exchanges);
  state.counters["least_ms"] = leastMs;
  state.counters["ratio"] = state.iterations() > 0 ? totalMs / static_cast<double>(state.iterations()) / leastMs : 0;
  unsetenv("XDG_DATA_HOME");
}

}  // namespace

BENCHMARK(BM_KeyboardConnect)->Arg(0)->Arg(1)->ArgName("receiver")->Unit(benchmark::kMillisecond)->UseRealTime();
