// The whole program as a user runs it: the real executable on a real display (Xvfb when none is
// set), the four emulated devices (PELLIX_HID=emulated), fresh folders.
// - Start: from the spawn to the main window's first presented frame (the manual time) and to
//   the four device tabs shown (four_tabs_ms); a user's first start (fresh folders each time)
//   and later starts (folders kept). Goals: 300 ms and 1 s.
// - Idle: the CPU of the whole process (every thread) over 10 s with the devices running their
//   default light effects, the window shown (cpu_percent, of one core; goal under 1), and hidden
//   to the tray (the same), and shown with the four devices in a static mode (goal under 0.2);
//   each thread's share and wake-ups; the floors of bare loops measured in the same run;
//   resident memory when the four tabs are shown and after the 10 s (rss_start_mb, rss_10s_mb;
//   goal under 150). A private message bus with a stand-in tray
//   host lets the tray's activation hide the window as a panel click does.
// The trace (PELLIX_TRACE=1) gives the start's marks: the SDL backend's first-frame line and the
// main window's "device tabs shown: 4".
#include <benchmark/benchmark.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "app/tests/program_probe.h"
#include "platform/dui/sdl/tests/xvfb_display.h"
#include "tests/support/dbus_support.h"
#include "tests/support/program_run.h"

namespace {

using test_support::ProgramFolders;
using test_support::ProgramRun;

constexpr int kTimeoutMs = 60000;
constexpr int kSettleMs = 2000;
constexpr int kIdleSeconds = 10;
constexpr int kFloorSeconds = 5;

double Ms(ProgramRun::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool Display(benchmark::State& state) {
  std::string why;
  if (platform::dui::testing::EnsureDisplay(&why)) return true;
  state.SkipWithError(("no display: " + why).c_str());
  return false;
}

// Starts the program and waits for its two start marks; false (the reason in the state) when one
// did not come.
bool StartToTabs(benchmark::State& state, ProgramRun& run, const ProgramFolders& folders,
                 const std::string& bus, ProgramRun::Clock::duration* frame, ProgramRun::Clock::duration* tabs) {
  if (!run.Start(test_support::ExecutableFolder() + "/pellix",
                 test_support::EmulatedProgramEnvironment(folders, bus))) {
    state.SkipWithError("the program could not be started");
    return false;
  }
  *frame = run.WaitForLine(test_support::kFirstFrameLine, kTimeoutMs);
  *tabs = run.WaitForLine(test_support::kFourTabsLine, kTimeoutMs);
  if (frame->count() < 0 || tabs->count() < 0) {
    state.SkipWithError("no first frame or not four device tabs shown");
    return false;
  }
  return true;
}

bool EndsCleanly(benchmark::State& state, ProgramRun& run) {
  run.Signal(SIGTERM);
  if (run.WaitForExit(kTimeoutMs) == 0) return true;
  state.SkipWithError("the program did not end with 0 on SIGTERM");
  return false;
}

bool StartOnce(benchmark::State& state, const ProgramFolders& folders, bool measure) {
  ProgramRun run;
  ProgramRun::Clock::duration frame{}, tabs{};
  if (!StartToTabs(state, run, folders, {}, &frame, &tabs) || !EndsCleanly(state, run)) return false;
  if (measure) {
    state.SetIterationTime(std::chrono::duration<double>(frame).count());
    state.counters["four_tabs_ms"] = Ms(tabs);
  }
  return true;
}

void BM_ProgramFirstStart(benchmark::State& state) {
  if (!Display(state)) return;
  for (auto _ : state) {
    ProgramFolders folders;
    if (!StartOnce(state, folders, true)) break;
  }
}
BENCHMARK(BM_ProgramFirstStart)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_ProgramLaterStart(benchmark::State& state) {
  if (!Display(state)) return;
  static std::unique_ptr<ProgramFolders> folders;
  if (!folders) {
    folders = std::make_unique<ProgramFolders>();
    if (!StartOnce(state, *folders, false)) return;  // the first start makes the folders
  }
  for (auto _ : state) {
    if (!StartOnce(state, *folders, true)) break;
  }
}
BENCHMARK(BM_ProgramLaterStart)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Waits (wall time) until the main window's map state is the one wanted.
bool WaitForViewable(bool viewable, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto w = test_support::FindWindow(test_support::kMainWindowTitle);
    if (w.found && w.viewable == viewable) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The CPU of threads that each sleep to the next multiple of its period in a loop and do nothing
// else, over seconds (percent of one core): the floor that waking at those periods costs on this
// machine, measured in the same run as the program so that both see the same load.
double BareLoopsPercent(const std::vector<int>& periodsMs, int seconds) {
  std::atomic<bool> stop{false};
  std::atomic<long long> cpuNs{0};
  std::vector<std::thread> threads;
  const auto start = std::chrono::steady_clock::now();
  for (const int period : periodsMs)
    threads.emplace_back([&, period] {
      const std::chrono::milliseconds step(period);
      while (!stop.load()) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::this_thread::sleep_until(start + (elapsed / step + 1) * step);
      }
      timespec ts{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
      cpuNs += static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    });
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  for (auto& t : threads) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return 100.0 * static_cast<double>(cpuNs.load()) / 1e9 / wall;
}

// The CPU of every thread of the process between two samples as the scheduler counts it (to the
// nanosecond, where the process's own figure counts clock ticks), percent of one core; a thread
// that came meanwhile counts from its start.
double ThreadsCpuPercent(const std::map<pid_t, test_support::ThreadSample>& before,
                         const std::map<pid_t, test_support::ThreadSample>& after, double wallSeconds) {
  std::uint64_t ns = 0;
  for (const auto& [tid, a] : after) {
    const auto b = before.find(tid);
    ns += a.cpuNs - (b == before.end() ? 0 : b->second.cpuNs);
  }
  return wallSeconds > 0 ? 100.0 * static_cast<double>(ns) / 1e9 / wallSeconds : 0;
}

// The profiles a first start wrote, each device's light setting turned to a static mode (the
// mode that shows one colour: the keyboard's 5, the others' 3).
bool MakeLightStatic(const ProgramFolders& folders) {
  int changed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folders.Root(), error)) {
    if (entry.path().extension() != ".Json") continue;
    const std::string device = entry.path().parent_path().filename().string();
    if (device != "keyboard" && device != "mouse" && device != "MousePad" && device != "HD") continue;
    Json::Value root;
    {
      std::ifstream in(entry.path());
      if (!(in >> root)) continue;
    }
    Json::Value& light = root["Device"][0]["LightInfo"];
    if (!light.isObject()) continue;
    light["SelectItem"] = device == "keyboard" ? 5 : 3;
    std::ofstream out(entry.path());
    out << root;
    ++changed;
  }
  return changed >= 4;
}

// state.range(0): 0 the window shown, 1 hidden to the tray, 2 shown with every device in a
// static mode. Beside the whole process's CPU (cpu_percent in clock ticks, cpu_threads_pct to the
// nanosecond), each thread's (thr_<name>_pct, the threads of a name summed) and its runs on a
// processor per second (thr_<name>_runs_s, about its wake-ups), and, measured after the program
// ended, the floor of four bare 1 ms loops (floor_4x1ms_pct) and that of two bare loops waking
// every 34 ms and every 100 ms (floor_34ms_100ms_pct: what the preview tick and the hot-plug pass
// cost when they do nothing).
void BM_ProgramIdle(benchmark::State& state) {
  if (!Display(state)) return;
  const bool hidden = state.range(0) == 1;
  const bool staticLight = state.range(0) == 2;
  for (auto _ : state) {
    test_support::PrivateBus bus;
    test_support::FakeTrayWatcher watcher;
    if (!bus.Ok() || !watcher.Start(bus.Address(), true)) {
      state.SkipWithError("no private message bus with a tray host");
      break;
    }
    ProgramFolders folders;
    if (staticLight) {
      // A first start writes the profiles; the measured start reads them changed.
      if (!StartOnce(state, folders, false)) break;
      if (!MakeLightStatic(folders)) {
        state.SkipWithError("the first start wrote no profile of the four devices");
        break;
      }
    }
    ProgramRun run;
    ProgramRun::Clock::duration frame{}, tabs{};
    if (!StartToTabs(state, run, folders, bus.Address(), &frame, &tabs)) break;
    const double rssStart = test_support::ProcessResidentMb(run.Pid());
    if (!watcher.WaitForItems(1, kTimeoutMs) || !WaitForViewable(true, kTimeoutMs)) {
      state.SkipWithError("no tray item, or the main window is not shown");
      break;
    }
    if (hidden) {
      // The panel's click on the icon: the shown window goes to the tray.
      if (!watcher.CallItem(watcher.Items().front().service, "Activate") || !WaitForViewable(false, kTimeoutMs)) {
        state.SkipWithError("the tray's activation did not hide the window");
        break;
      }
    }
    // The start's exchanges with the devices end first.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    const double cpu0 = test_support::ProcessCpuSeconds(run.Pid());
    const auto threads0 = test_support::SampleThreads(run.Pid());
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const double cpu1 = test_support::ProcessCpuSeconds(run.Pid());
    const auto threads1 = test_support::SampleThreads(run.Pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double rss10 = test_support::ProcessResidentMb(run.Pid());
    const bool stillAsWanted = test_support::FindWindow(test_support::kMainWindowTitle).viewable != hidden;
    if (!EndsCleanly(state, run)) break;
    if (cpu0 < 0 || cpu1 < 0 || rssStart < 0 || rss10 < 0 || !stillAsWanted) {
      state.SkipWithError("the process could not be read, or the window changed its state");
      break;
    }
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * (cpu1 - cpu0) / wall;
    for (const test_support::ThreadLoad& load : test_support::LoadByThreadName(threads0, threads1, wall)) {
      std::string name = load.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      state.counters["thr_" + name + "_pct"] = load.cpuPercent;
      state.counters["thr_" + name + "_runs_s"] = load.runsPerSecond;
    }
    state.counters["cpu_threads_pct"] = ThreadsCpuPercent(threads0, threads1, wall);
    state.counters["floor_4x1ms_pct"] = BareLoopsPercent({1, 1, 1, 1}, kFloorSeconds);
    // The wakes a static light still needs: the preview tick and the hot-plug pass.
    state.counters["floor_34ms_100ms_pct"] = BareLoopsPercent({34, 100}, kFloorSeconds);
    state.counters["rss_start_mb"] = rssStart;
    state.counters["rss_10s_mb"] = rss10;
  }
}
BENCHMARK(BM_ProgramIdle)->ArgName("hidden_static")->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
