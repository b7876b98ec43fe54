// The screen data of a still frame (one 65536-byte block) and of an 80-frame animation sent with
// command 0x21 over the emulated keyboard, wired and through the receiver, on the real clock.
// "ratio" compares the time taken, less the link's fixed 500 ms pause after the first chunk, with
// one 64-byte report a millisecond per chunk (what a full-speed interrupt endpoint carries): at
// most 0.1, the program's own work is a tenth of what the USB transfer itself costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "device_core/tests/device_test_link.h"
#include "devices/screen_codec.h"
#include "emulator/keyboard_firmware.h"
#include "tests/support/hid_support.h"

namespace {

void BM_KeyboardScreenUpload(benchmark::State& state) {
  const bool receiver = state.range(0) != 0;
  const int frames = static_cast<int>(state.range(1));
  test_support::ScopedEmulatedBus bus;
  auto device = bus.Plug(emulator::models::MakeKeyboard(emulator::StandardKeyboard(), receiver));
  CDeviceLink link;
  if (!device || !device_test::AttachCommandLink(link, *device, receiver)) {
    state.SkipWithError("no keyboard on the emulated bus");
    return;
  }
  std::vector<ScreenCell> cells(kScreenCellCount, ScreenCell{200, 100, 50, 0, 1});
  std::vector<BYTE> data;
  for (int f = 0; f < frames; ++f) screen::AppendFrameBlock(cells.data(), 240, 135, data);
  const double chunks = static_cast<double>((data.size() + link.GetChunkSize() - 1) / link.GetChunkSize());
  double totalMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    link.PrepareScreenUpload();
    if (link.WriteScreenData(data.data(), static_cast<DWORD>(data.size()), nullptr) != 1) {
      state.SkipWithError("the transfer failed");
      return;
    }
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    device->ClearRecords();
  }
  const double perRun = state.iterations() > 0 ? totalMs / static_cast<double>(state.iterations()) : 0;
  state.counters["chunks"] = chunks;
  state.counters["ratio"] = (perRun - 500.0) / chunks;
}

}  // namespace

BENCHMARK(BM_KeyboardScreenUpload)
    ->Args({0, 1})
    ->Args({0, 80})
    ->Args({1, 1})
    ->Args({1, 80})
    ->ArgNames({"receiver", "frames"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
