/*
 * Watches and drives a running program from outside. The process side reads /proc for processor
 * time, memory and per-thread counters; a load figure needs two thread samples and the wall time
 * between them. The window side opens its own X connection for each call, finds the window by its
 * exact title and then measures, captures or clicks it. Failures come back as -1, false or an
 * empty result, so a caller has to check for them.
 */
#include "app/tests/program_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace test_support {

// The entries set here replace any of the same name that the folders supply.
std::map<std::string, std::string> EmulatedProgramEnvironment(const ProgramFolders& folders,
                                                              const std::string& busAddress) {
  auto env = folders.Environment();
  env["PELLIX_HID"] = "emulated";
  env["SDL_VIDEODRIVER"] = "x11";
  // An empty value removes the variable: without a bus the program runs without a tray.
  env["DBUS_SESSION_BUS_ADDRESS"] = busAddress;
  return env;
}

// Returns the user and system time used since the process started, or -1 when its stat line cannot
// be read. Two calls have to be subtracted to get the use over an interval.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return -1;
  // The command name (field 2) is in parentheses and may hold spaces: count from the last ')'.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Skips the parenthesis and the blank after it, so the first word read is field 3. In "12 (a b)
  // S 1" the stream starts at "S".
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Fields 3.. follow: utime is field 14, stime field 15 (both in clock ticks, all threads).
  unsigned long long utime = 0, stime = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (n == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  // Ticks become seconds: 250 ticks at 100 per second give 2.5.
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Takes one snapshot keyed by thread id. If the task folder cannot be opened, the map is empty.
std::map<pid_t, ThreadSample> SampleThreads(pid_t pid) {
  std::map<pid_t, ThreadSample> threads;
  const std::string root = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    const std::string tid = entry.path().filename().string();
    ThreadSample sample;
    std::ifstream comm(entry.path() / "comm");
    std::ifstream sched(entry.path() / "schedstat");
    std::uint64_t waitNs = 0;
    // The second number of schedstat is read only to reach the third. A thread that ends between
    // the listing and the reading is left out.
    if (!std::getline(comm, sample.name) || !(sched >> sample.cpuNs >> waitNs >> sample.runs)) continue;
    threads[static_cast<pid_t>(std::strtol(tid.c_str(), nullptr, 10))] = sample;
  }
  return threads;
}

// Only threads present in both samples count, since a difference needs two readings. Threads of
// the same name are added together, and the result is sorted with the busiest name first. A wall
// time of zero or less gives an empty list.
std::vector<ThreadLoad> LoadByThreadName(const std::map<pid_t, ThreadSample>& before,
                                         const std::map<pid_t, ThreadSample>& after, double wallSeconds) {
  std::map<std::string, ThreadLoad> byName;
  for (const auto& [tid, a] : after) {
    const auto b = before.find(tid);
    if (b == before.end() || wallSeconds <= 0) continue;
    ThreadLoad& load = byName[a.name];
    load.name = a.name;
    ++load.threads;
    // The percentage is of one processor: 50,000,000 ns over 2 seconds is 2.5. Several busy
    // threads under one name can pass 100.
    load.cpuPercent += 100.0 * static_cast<double>(a.cpuNs - b->second.cpuNs) / 1e9 / wallSeconds;
    load.runsPerSecond += static_cast<double>(a.runs - b->second.runs) / wallSeconds;
  }
  std::vector<ThreadLoad> loads;
  for (auto& [name, load] : byName) loads.push_back(load);
  std::sort(loads.begin(), loads.end(), [](const ThreadLoad& x, const ThreadLoad& y) { return x.cpuPercent > y.cpuPercent; });
  return loads;
}

// The kernel gives the value in kB, so 20480 becomes 20. The result is -1 when the process is gone
// or has no such line.
double ProcessResidentMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // strtod skips the blanks after the label and stops at the unit.
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return -1;
}

namespace {

// Calls visit on the display's top-level windows (the root's children and, below a window
// manager's frames, their children) until it returns true.
bool ForEachWindow(Display* display, Window window, int depth, const std::function<bool(Window)>& visit) {
  // The root itself, at depth 0, is not visited. Its children are depth 1 and theirs depth 2,
  // where the search stops. A window is tried before its children.
  if (depth > 0 && visit(window)) return true;
  if (depth >= 2) return false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // A window that cannot be queried counts as no match, and the search goes on with its siblings.
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
  bool done = false;
  for (unsigned i = 0; i < count && !done; ++i) done = ForEachWindow(display, children[i], depth + 1, visit);
  if (children) XFree(children);
  return done;
}

bool TitleIs(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || !name) return false;
  const bool same = title == name;
  XFree(name);
  return same;
}

// Runs use with the display and the window (found or not).
template <class F>
auto WithWindow(const std::string& title, F use) {
  // Opens the display named by the DISPLAY variable. When that fails, use still runs with a null
  // display, so each caller tests the display before anything else.
  Display* display = XOpenDisplay(nullptr);
  Window found = 0;
  if (display) {
    ForEachWindow(display, DefaultRootWindow(display), 0, [&](Window w) {
      if (!TitleIs(display, w, title)) return false;
      // Returning true ends the search, so the first window with the title wins.
      found = w;
      return true;
    });
  }
  // The result is formed before the connection closes, so it must not hold anything that belongs
  // to the display.
  auto result = use(display, found);
  if (display) XCloseDisplay(display);
  return result;
}

}  // namespace

WindowFound FindWindow(const std::string& title) {
  return WithWindow(title, [](Display* display, Window window) {
    WindowFound out;
    XWindowAttributes attributes{};
    if (!display || !window || !XGetWindowAttributes(display, window, &attributes)) return out;
    out.found = true;
    // Viewable means that the window and all its ancestors are mapped; a window can be found
    // without being viewable.
    out.viewable = attributes.map_state == IsViewable;
    out.width = attributes.width;
    out.height = attributes.height;
    return out;
  });
}

// The outputs are written only after the image has been fetched, so they keep their old values
// when the result is false.
bool CaptureWindow(const std::string& title, int* width, int* height, std::vector<std::uint32_t>* pixels) {
  return WithWindow(title, [&](Display* display, Window window) {
    XWindowAttributes attributes{};
    // The map state is tested first because XGetImage raises an X error for a window that is not
    // viewable.
    if (!display || !window || !XGetWindowAttributes(display, window, &attributes) ||
        attributes.map_state != IsViewable)
      return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    *width = attributes.width;
    *height = attributes.height;
    // Pixels are stored row by row from the top: in a window 100 wide, x 3 and y 2 is entry 203.
    pixels->assign(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height), 0);
    // A 24-bit TrueColor visual (Xvfb's and a desktop's): the pixel value is 0xRRGGBB.
    for (int y = 0; y < *height; ++y)
      for (int x = 0; x < *width; ++x)
        (*pixels)[static_cast<std::size_t>(y) * static_cast<std::size_t>(*width) + static_cast<std::size_t>(x)] =
            static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return true;
  });
}

// Takes x and y relative to the window. The click is a real pointer event on the screen, so it
// goes to whatever window lies on top at that point. True means the events were sent, not that the
// program has handled them.
bool ClickWindow(const std::string& title, int x, int y) {
  return WithWindow(title, [&](Display* display, Window window) {
    XWindowAttributes attributes{};
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !window || !XGetWindowAttributes(display, window, &attributes) ||
        attributes.map_state != IsViewable || !XTestQueryExtension(display, &event, &error, &major, &minor))
      return false;
    int rootX = 0, rootY = 0;
    Window child = 0;
    // The fake motion needs root coordinates: 10, 20 in a window whose origin is at 200, 100
    // becomes 210, 120.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    // The pointer has to move first, as the button events carry no position of their own.
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    // Sends the buffered requests and waits until the server has processed them, before the
    // connection is closed.
    XSync(display, False);
    return true;
  });
}

}  // namespace test_support
