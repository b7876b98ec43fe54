// One command exchange through CDeviceLink over the emulated bus, beside the bus's bare exchange
// (one 64-byte write and its reply read straight through the HID calls): the difference is the
// link's own cost per exchange (framing, locks, busy count, reply matching and the trace).
#include <benchmark/benchmark.h>

#include <memory>

#include "device_core/device_link.h"
#include "emulator/firmware_commands.h"
#include "emulator/virtual_device.h"
#include "platform/hid/hid.h"
#include "platform/win/wintrace.h"

namespace {

struct Bench {
  Bench() {
    platform::hid::SelectBackend(platform::hid::Backend::Emulated);
    device = emulator::models::Make(emulator::models::kKeyboard, std::make_unique<emulator::CommandSetFirmware>());
    device->Plug();
    link.GetWiredInterface().Open(device->CommandPath().c_str(), TRUE, TRUE, TRUE, FALSE);
    link.SetOpen(TRUE);
    link.SetLinkType(kLinkTypeWired);
  }
  ~Bench() {
    link.SetOpen(FALSE);
    link.GetWiredInterface().Close();
    device->Unplug();
  }
  std::shared_ptr<emulator::VirtualDevice> device;
  CDeviceLink link;
};

BYTE* BeginRequest() {
  static BYTE request[kCommandReportSize];
  InitCommandRequest(request, 0x01);
  SealCommandReport(request);
  return request;
}

// The bus alone: write the request, read the reply.
void BM_BusExchange(benchmark::State& state) {
  Bench bench;
  HIDHANDLE handle = HidOpenInterface(bench.device->CommandPath().c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE);
  const BYTE* request = BeginRequest();
  BYTE reply[kCommandReportSize];
  for (auto _ : state) {
    DWORD n = 0;
    if (!HidWriteReport(handle, request, kCommandReportSize, &n, 1000) ||
        !HidReadReport(handle, reply, sizeof reply, &n, 5000)) {
      state.SkipWithError("bus exchange failed");
      break;
    }
    benchmark::DoNotOptimize(reply);
    bench.device->ClearRecords();
  }
  HidCloseInterface(handle);
}

// Begin-command exchanges through the link, traced (Transact) or quiet (TransactQuiet).
void RunExchanges(benchmark::State& state, bool quiet) {
  Bench bench;
  const BYTE* request = BeginRequest();
  BYTE reply[kCommandReportSize];
  for (auto _ : state) {
    const LinkResult result = quiet ? bench.link.TransactQuiet(request, kCommandReportSize, reply, sizeof reply, nullptr)
                                    : bench.link.Transact(request, kCommandReportSize, reply, sizeof reply, nullptr);
    if (result != 1) {
      state.SkipWithError("exchange failed");
      break;
    }
    bench.device->ClearRecords();
  }
}

// CDeviceLink::Transact with its trace dropped by the default sink (as in a normal run).
void BM_LinkTransact(benchmark::State& state) {
  RunExchanges(state, false);
}

// The same with a sink installed that keeps nothing: the cost of formatting the trace lines.
void BM_LinkTransactTraced(benchmark::State& state) {
  platform::TraceSink previous = platform::SetTraceSink([](std::wstring_view text) { benchmark::DoNotOptimize(text); });
  RunExchanges(state, false);
  platform::SetTraceSink(std::move(previous));
}

// The light-frame stream's exchange: no trace.
void BM_LinkTransactQuiet(benchmark::State& state) {
  RunExchanges(state, true);
}

// A whole command operation: request built and sealed, command lock, exchange, status check.
void BM_LinkBeginCommand(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    if (bench.link.BeginCommand() != 1) {
      state.SkipWithError("command failed");
      break;
    }
    bench.device->ClearRecords();
  }
}

BENCHMARK(BM_BusExchange);
BENCHMARK(BM_LinkTransact);
BENCHMARK(BM_LinkTransactTraced);
BENCHMARK(BM_LinkTransactQuiet);
BENCHMARK(BM_LinkBeginCommand);

}  // namespace
