// Writes screenshots of the program's main window, one per device page: the real executable on a
// display (Xvfb when none is set) with the emulated devices and fresh folders; once the four
// device tabs are shown, each tab is clicked in turn (XTest) and its page taken when it has
// settled. scripts/screenshot runs it to keep the README's pictures in docs/ current. With
// --running, the main window of a program already running on $DISPLAY is taken as it is, into
// one file, and nothing is started or clicked.
// Usage: program_screenshot FOLDER | program_screenshot --running OUTPUT.png
#include <signal.h>

#include <pugixml.hpp>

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
// After a tab's click: the page's read-back and a few frames of its preview.
constexpr int kPageSettleMs = 1500;

// The device tabs in the order the program makes them with the emulated devices: the mouse's
// and the keyboard's at its start, then the pad's and the headset's as their rows of the
// interface table come.
const char* const kPages[] = {"mouse", "keyboard", "mousepad", "headset"};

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

int Number(const pugi::xml_node& n, const char* attribute, int index = 0) {
  int v[4] = {};
  std::sscanf(n.attribute(attribute).value(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
  return v[index];
}

// The middle of device tab i's icon option in the window, as the shipped skin lays the tab bar
// out: "tab_bar" below "caption_bar", its fixed-width children before "device_select_layout",
// then the tabs, each as wide as DeviceOption.xml's root and the strip's child padding apart.
bool TabPoint(int i, int* x, int* y, std::string* why) {
  const std::string skin = test_support::ExecutableFolder() + "/skin/";
  pugi::xml_document main, tab;
  if (!main.load_file((skin + "main.xml").c_str()) ||
      !tab.load_file((skin + "XML/CustomControlXML/DeviceOption.xml").c_str())) {
    *why = "the skin's main.xml or DeviceOption.xml cannot be read";
    return false;
  }
  const pugi::xml_node caption = main.select_node("//*[@name='caption_bar']").node();
  const pugi::xml_node bar = main.select_node("//*[@name='tab_bar']").node();
  const pugi::xml_node option = tab.select_node("//*[@name='device_select']").node();
  if (!caption || !bar || !option) {
    *why = "the skin has no caption bar, tab bar or tab option";
    return false;
  }
  int left = Number(bar, "inset", 0);
  pugi::xml_node strip;
  for (pugi::xml_node child : bar.children()) {
    if (std::string(child.attribute("name").value()) == "device_select_layout") {
      strip = child;
      break;
    }
    left += Number(child, "width") + Number(child, "padding", 0) + Number(child, "padding", 2) + Number(bar, "childpadding");
  }
  if (!strip) {
    *why = "the tab bar holds no \"device_select_layout\"";
    return false;
  }
  const pugi::xml_node root = tab.document_element();
  *x = left + i * (Number(root, "width") + Number(strip, "childpadding")) + Number(option.parent(), "width") / 2;
  *y = Number(caption, "height") + Number(bar, "inset", 1) + Number(option, "height") / 2;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool running = argc == 3 && std::string(argv[1]) == "--running";
  if (argc != 2 && !running) return Fail("usage: program_screenshot FOLDER | program_screenshot --running OUTPUT.png");
  std::string why;
  if (running) return WriteMainWindow(argv[2], &why) ? 0 : Fail(why);
  const std::string folder = argv[1];
  if (!platform::dui::testing::EnsureDisplay(&why)) return Fail("no display: " + why);

  test_support::ProgramFolders folders;
  test_support::ProgramRun run;
  if (!run.Start(test_support::ExecutableFolder() + "/pellix", test_support::EmulatedProgramEnvironment(folders)))
    return Fail("the program could not be started");
  if (run.WaitForLine(test_support::kFourTabsLine, kTimeoutMs).count() < 0)
    return Fail("the four device tabs were not shown");
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
  bool written = true;
  for (int i = 0; i < static_cast<int>(std::size(kPages)) && written; ++i) {
    int x = 0, y = 0;
    written = TabPoint(i, &x, &y, &why);
    if (written && !test_support::ClickWindow(test_support::kMainWindowTitle, x, y)) {
      why = "no click on the main window (XTest)";
      written = false;
    }
    if (!written) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPageSettleMs));
    written = WriteMainWindow(folder + "/" + kPages[i] + ".png", &why);
  }
  run.Signal(SIGTERM);
  const int code = run.WaitForExit(kTimeoutMs);
  if (!written) return Fail(why);
  if (code != 0) return Fail("the program ended with " + std::to_string(code));
  return 0;
}
