// The wait path of the core: what the program's 1 ms polling loops cost while nothing happens, and
// a signal's round trip between two threads while such loops run beside it.
// - BM_PollingLoops/N: N threads each in the lighting threads' shape (a 1 ms wait on a stop event
//   that stays unset), for the benchmark's time; cpu_percent is the process's CPU over the wall
//   time (of one core). BM_BareSleepLoops/N is the same with a plain sleep to the next
//   millisecond: the floor that any 1 ms loop costs on this machine.
// - BM_SignalRoundTrip/N: SetEvent to a thread blocked in WaitForSingleObject and its answer back
//   by a second event, with N polling loops running beside; cpu_us is the process's CPU per round
//   trip.
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/win/win.h"

namespace {

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// n threads waiting 1 ms on a stop event in a loop until stopped.
class PollingLoops {
 public:
  explicit PollingLoops(int n) : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    for (int i = 0; i < n; ++i)
      m_threads.push_back(StartThread([stop = m_stop] {
        while (WaitForSingleObject(stop, 1) == WAIT_TIMEOUT) {
        }
        return 0u;
      }));
  }
  ~PollingLoops() {
    SetEvent(m_stop);
    for (HANDLE t : m_threads) {
      JoinThread(t);
      CloseHandle(t);
    }
    CloseHandle(m_stop);
  }

 private:
  HANDLE m_stop;
  std::vector<HANDLE> m_threads;
};

template <class Body>
void MeasureIdle(benchmark::State& state, Body body) {
  const auto wall0 = std::chrono::steady_clock::now();
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double cpu1 = ProcessCpuSeconds();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  body();
  state.counters["cpu_percent"] = 100.0 * (cpu1 - cpu0) / wall;
}

void BM_PollingLoops(benchmark::State& state) {
  PollingLoops loops(static_cast<int>(state.range(0)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // all of them in their loop
  MeasureIdle(state, [] {});
}
BENCHMARK(BM_PollingLoops)->Arg(1)->Arg(4)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareSleepLoops(benchmark::State& state) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < state.range(0); ++i)
    threads.emplace_back([&] {
      while (!stop.load()) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::this_thread::sleep_until(start + ms + std::chrono::milliseconds(1));
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  MeasureIdle(state, [&] {
    stop = true;
    for (auto& t : threads) t.join();
  });
}
BENCHMARK(BM_BareSleepLoops)->Arg(1)->Arg(4)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SignalRoundTrip(benchmark::State& state) {
  PollingLoops loops(static_cast<int>(state.range(0)));
  HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  HANDLE echo = StartThread([&] {
    while (WaitForSingleObject(ping, INFINITE) == WAIT_OBJECT_0 && !stop.load()) SetEvent(pong);
    return 0u;
  });
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    SetEvent(ping);
    WaitForSingleObject(pong, INFINITE);
  }
  const double cpu1 = ProcessCpuSeconds();
  stop = true;
  SetEvent(ping);
  JoinThread(echo);
  CloseHandle(echo);
  CloseHandle(ping);
  CloseHandle(pong);
  state.counters["cpu_us"] = benchmark::Counter(1e6 * (cpu1 - cpu0), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SignalRoundTrip)->Arg(0)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
