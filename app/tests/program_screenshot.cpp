// Writes a screenshot of the program's main window: the real executable on a display (Xvfb
// when none is set) with the emulated devices and fresh folders, taken once the four device tabs
// are shown and the pages have settled. scripts/screenshot runs it to keep docs/main_window.png
// current. With --running, the main window of a program already running on $DISPLAY is taken
// instead, and nothing is started.
// Usage: program_screenshot [--running] OUTPUT.png
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/program_probe.h"
#include "platform/dui/cairo/cairo_renderer.h"
#include "platform/dui/sdl/tests/xvfb_display.h"
#include "tests/support/program_run.h"

namespace {

constexpr int kTimeoutMs = 60000;
// Long enough for the start's exchanges with the devices and the light preview's first frames.
constexpr int kSettleMs = 3000;

int Fail(const std::string& why) {
  std::fprintf(stderr, "program_screenshot: %s\n", why.c_str());
  return 1;
}

// The main window as it is now on the display, as a PNG file.
bool WriteMainWindow(const std::string& output, std::string* why) {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  if (!test_support::CaptureWindow(test_support::kMainWindowTitle, &width, &height, &pixels)) {
    *why = "the main window could not be read from the display";
    return false;
  }
  for (auto& p : pixels) p |= 0xFF000000u;
  platform::dui::CCairoRenderer picture;
  if (!picture.Resize(width, height)) {
    *why = "no picture of the window's size";
    return false;
  }
  picture.DrawPixels(RECT{0, 0, width, height}, pixels.data(), width, height, width);
  if (!platform::dui::WriteScreenshotPng(picture, output)) {
    *why = "cannot write " + output;
    return false;
  }
  std::printf("%s: %d x %d\n", output.c_str(), width, height);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool running = argc == 3 && std::string(argv[1]) == "--running";
  if (argc != 2 && !running) return Fail("usage: program_screenshot [--running] OUTPUT.png");
  const std::string output = argv[argc - 1];
  std::string why;
  if (running) return WriteMainWindow(output, &why) ? 0 : Fail(why);
  if (!platform::dui::testing::EnsureDisplay(&why)) return Fail("no display: " + why);

  test_support::ProgramFolders folders;
  test_support::ProgramRun run;
  if (!run.Start(test_support::ExecutableFolder() + "/pellix", test_support::EmulatedProgramEnvironment(folders)))
    return Fail("the program could not be started");
  if (run.WaitForLine(test_support::kFourTabsLine, kTimeoutMs).count() < 0)
    return Fail("the four device tabs were not shown");
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
  const bool written = WriteMainWindow(output, &why);
  run.Signal(SIGTERM);
  const int code = run.WaitForExit(kTimeoutMs);
  if (!written) return Fail(why);
  if (code != 0) return Fail("the program ended with " + std::to_string(code));
  return 0;
}
