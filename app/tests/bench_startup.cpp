// Start-up of the program itself on a real display (Xvfb when none is set), emulated devices:
// from the spawn to the main window's first frame presented after the hot-plug thread's first
// pass shows it. Each run ends with SIGTERM. The parts are reported beside it (milliseconds from
// the spawn): skin built (the window's initialisation), default device tabs made, first hot-plug
// pass done. The first run of a user (fresh folders each time) and later runs (folders kept).
// Under PELLIX_TRACE=1, which the measurement reads.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/dui/sdl/tests/xvfb_display.h"
#include "tests/support/program_run.h"

namespace {

using test_support::ProgramFolders;
using test_support::ProgramRun;

constexpr int kTimeoutMs = 60000;

double Ms(ProgramRun::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One run to the shown frame; false (with the reason in the state) when something did not come.
bool RunOnce(benchmark::State& state, const ProgramFolders& folders, bool measure) {
  auto env = folders.Environment();
  env["PELLIX_HID"] = "emulated";
  env["SDL_VIDEODRIVER"] = "x11";
  env["DBUS_SESSION_BUS_ADDRESS"] = "";
  ProgramRun run;
  if (!run.Start(test_support::ExecutableFolder() + "/pellix", env)) {
    state.SkipWithError("the program could not be started");
    return false;
  }
  const auto skin = run.WaitForLine("CMainWnd::InitWindow", kTimeoutMs);
  const auto tabs = run.WaitForLine("CMainWnd: default device tabs made", kTimeoutMs);
  const auto hotPlug = run.WaitForLine("UWM_SHOW_INSTANCE_MSG 0 0", kTimeoutMs);
  const auto frame =
      run.WaitForLine("SDL backend: first frame after show presented: Brevik R210-NX", kTimeoutMs, hotPlug);
  run.Signal(SIGTERM);
  const int code = run.WaitForExit(kTimeoutMs);
  if (skin.count() < 0 || tabs.count() < 0 || hotPlug.count() < 0 || frame.count() < 0 || code != 0) {
    state.SkipWithError("a start-up step did not come, or the program did not end with 0");
    return false;
  }
  if (measure) {
    state.SetIterationTime(std::chrono::duration<double>(frame).count());
    state.counters["skin_ms"] = Ms(skin);
    state.counters["tabs_ms"] = Ms(tabs);
    state.counters["hotplug_ms"] = Ms(hotPlug);
  }
  return true;
}

bool Display(benchmark::State& state) {
  std::string why;
  if (platform::dui::testing::EnsureDisplay(&why)) return true;
  state.SkipWithError(("no display: " + why).c_str());
  return false;
}

void BM_StartupFirstRun(benchmark::State& state) {
  if (!Display(state)) return;
  for (auto _ : state) {
    ProgramFolders folders;
    if (!RunOnce(state, folders, true)) break;
  }
}
BENCHMARK(BM_StartupFirstRun)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_StartupLaterRun(benchmark::State& state) {
  if (!Display(state)) return;
  static std::unique_ptr<ProgramFolders> folders;
  if (!folders) {
    folders = std::make_unique<ProgramFolders>();
    if (!RunOnce(state, *folders, false)) return;  // the first run makes the folders
  }
  for (auto _ : state) {
    if (!RunOnce(state, *folders, true)) break;
  }
}
BENCHMARK(BM_StartupLaterRun)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
