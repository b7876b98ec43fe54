// The real program watched from outside, for the whole-program benchmark and the screenshot tool:
// its environment with the emulated devices on a display, the trace lines that mark its start
// (the main window's first presented frame; the four device tabs shown), its CPU time and
// resident memory from /proc, and its main window on the X display.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace test_support {

// The main window's title (the product name) and the trace lines the measurements wait for.
inline constexpr char kMainWindowTitle[] = "Brevik R210-NX";
inline constexpr char kFirstFrameLine[] = "SDL backend: first frame after show presented: Brevik R210-NX";
inline constexpr char kFourTabsLine[] = "device tabs shown: 4";

// The folders' environment plus the emulated devices (PELLIX_HID=emulated), SDL's X11 driver on
// $DISPLAY, and the session bus busAddress (empty: none, so no tray).
std::map<std::string, std::string> EmulatedProgramEnvironment(const ProgramFolders& folders,
                                                              const std::string& busAddress = {});

// The whole process (every thread): CPU time used so far, in seconds; negative when unknown.
double ProcessCpuSeconds(pid_t pid);
// Resident memory now, in MiB; negative when unknown.
double ProcessResidentMb(pid_t pid);

// One thread of a process as the scheduler counts it (/proc/<pid>/task/<tid>/comm and schedstat).
struct ThreadSample {
  std::string name;
  std::uint64_t cpuNs = 0;  // time on a processor
  std::uint64_t runs = 0;   // times it was put on a processor: about its wake-ups
};
// Every thread of the process now, by thread id.
std::map<pid_t, ThreadSample> SampleThreads(pid_t pid);
// Between two samples over wall seconds, per thread name (threads of one name summed, those
// that came or went left out): percent of one core and runs per second, busiest first.
struct ThreadLoad {
  std::string name;
  int threads = 0;
  double cpuPercent = 0;
  double runsPerSecond = 0;
};
std::vector<ThreadLoad> LoadByThreadName(const std::map<pid_t, ThreadSample>& before,
                                         const std::map<pid_t, ThreadSample>& after, double wallSeconds);

// The top-level window on $DISPLAY whose title is title (the first found).
struct WindowFound {
  bool found = false;
  bool viewable = false;
  int width = 0;
  int height = 0;
};
WindowFound FindWindow(const std::string& title);
// Its pixels (0x00RRGGBB, row by row); false when it is not found or not viewable.
bool CaptureWindow(const std::string& title, int* width, int* height, std::vector<std::uint32_t>* pixels);
// A left click of the pointer (XTest) at (x, y) of its client area; false when it is not found or
// not viewable, or the display has no XTest.
bool ClickWindow(const std::string& title, int x, int y);

}  // namespace test_support
