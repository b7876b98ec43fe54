// One 64-byte command report written and its reply read through the emulated bus, per exchange:
// the HID layer's own cost, to set beside the 1 ms of a full-speed USB interrupt transfer.
#include <benchmark/benchmark.h>

#include "tests/support/hid_support.h"

namespace {

void BM_CommandExchange(benchmark::State& state) {
  test_support::ScopedEmulatedBus bus;
  auto keyboard = bus.Plug(emulator::models::kKeyboard);
  HIDHANDLE h = HidOpenInterface(keyboard->CommandPath().c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE);
  const emulator::Report request = test_support::CommandRequest(0x05, 0, std::vector<std::uint8_t>(56, 0x5A));
  emulator::Report reply;
  for (auto _ : state) {
    if (!test_support::Exchange(h, request, &reply, 1000)) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  HidCloseInterface(h);
}
BENCHMARK(BM_CommandExchange);

}  // namespace
