// The light-sync thread's cost: CPU over 5 s with four synced devices of 170 LEDs breathing (goal:
// under 0.5 % of a core) or static (no wake-ups once the colour is written), and its wake-ups per
// second with nothing synced (none); beside them a thread that only waits 1 ms at a time, the
// floor of a per-millisecond loop on this machine.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <memory>
#include <thread>
#include <vector>

#include "app/light_sync.h"
#include "app/main_wnd.h"
#include "platform/win/winsync.h"

namespace {

class BenchDevice : public COstrelUSBDevice {
 public:
  explicit BenchDevice(bool synced) {
    SetLedCount(170);
    GetCommandLink().SetOpen(TRUE);
    GetCommandLink().SetSyncFlag(synced);
  }
  void SetLedColor(int led, LedColor colour) override {
    ++writes;
    COstrelUSBDevice::SetLedColor(led, colour);
  }
  long writes = 0;
};

// Voluntary context switches of a thread of this process: one per wake-up from a wait.
long VoluntarySwitches(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/status";
  long n = -1;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof(line), f))
      if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1) break;
    std::fclose(f);
  }
  return n;
}

double ThreadCpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct ThreadCost {
  double cpuPercent = 0;
  double wakeUpsPerSecond = 0;
};

// Runs body(stop event) on a thread of its own for `seconds`; the thread's CPU share of one core
// and its wake-ups per second.
ThreadCost MeasureThread(const std::function<unsigned(HANDLE)>& body, double seconds) {
  HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  clockid_t clock{};
  pid_t tid = 0;
  std::atomic<bool> haveClock{false};
  HANDLE thread = StartThread([&] {
    pthread_getcpuclockid(pthread_self(), &clock);
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    haveClock = true;
    return body(stop);
  });
  while (!haveClock.load()) std::this_thread::yield();
  const double cpu0 = ThreadCpuSeconds(clock);
  const long switches0 = VoluntarySwitches(tid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu = ThreadCpuSeconds(clock) - cpu0;
  const long switches = VoluntarySwitches(tid) - switches0;
  ::SetEvent(stop);
  JoinThread(thread);
  ::CloseHandle(thread);
  ::CloseHandle(stop);
  return {100.0 * cpu / seconds, static_cast<double>(switches) / seconds};
}

constexpr double kSeconds = 5.0;

// Runs the sync thread for 5 s over four devices; reports its CPU share and its passes.
void RunSyncThread(benchmark::State& state, bool synced, BYTE mode = 0) {
  LightSyncSettings s;
  s.mode = mode;  // breathing: a step every 14 ms at speed 4
  s.brightness = 4;
  s.speed = 4;
  s.direction = 1;
  s.colourful = 1;
  StoreLightSyncSettings(s);
  for (auto _ : state) {
    CMainWnd window;
    std::vector<std::unique_ptr<BenchDevice>> devices;
    for (auto* list : {&window.KeyboardDevices(), &window.MouseDevices(), &window.PadDevices(), &window.HeadsetDevices()}) {
      devices.push_back(std::make_unique<BenchDevice>(synced));
      window.AddToDeviceList(*list, devices.back().get());
    }
    const ThreadCost cost = MeasureThread(
        [&](HANDLE stop) {
          ThreadParam param{&window, stop};
          return CMainWnd::LightSyncThreadProc(&param);
        },
        kSeconds);
    long writes = 0;
    for (auto& d : devices) writes += d->writes;
    state.counters["cpu_percent_of_core"] = cost.cpuPercent;
    state.counters["led_writes_per_s"] = static_cast<double>(writes) / kSeconds;
    state.counters["wake_ups_per_s"] = cost.wakeUpsPerSecond;
  }
  StoreLightSyncSettings(LightSyncSettings{});
}

void BM_LightSyncFourSyncedDevices(benchmark::State& state) { RunSyncThread(state, true); }
void BM_LightSyncNothingSynced(benchmark::State& state) { RunSyncThread(state, false); }
// Static: one colour, written once.
void BM_LightSyncFourSyncedStatic(benchmark::State& state) { RunSyncThread(state, true, 1); }

// The floor under the synced figure: a thread that does nothing but the sync thread's 1 ms wait
// for its stop event. What it costs is the machine's price of a wake-up, not the sync work.
void BM_OneMillisecondWaitAlone(benchmark::State& state) {
  for (auto _ : state) {
    const ThreadCost cost = MeasureThread(
        [](HANDLE stop) {
          while (::WaitForSingleObject(stop, 1) == WAIT_TIMEOUT) {
          }
          return 0u;
        },
        kSeconds);
    state.counters["cpu_percent_of_core"] = cost.cpuPercent;
    state.counters["wake_ups_per_s"] = cost.wakeUpsPerSecond;
  }
}

}  // namespace

BENCHMARK(BM_LightSyncFourSyncedDevices)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LightSyncNothingSynced)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LightSyncFourSyncedStatic)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_OneMillisecondWaitAlone)->Iterations(1)->Unit(benchmark::kSecond);
