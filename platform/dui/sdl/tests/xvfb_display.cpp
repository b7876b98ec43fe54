#include "platform/dui/sdl/tests/xvfb_display.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::dui::testing {

namespace {

// The Xvfb server this process started; ended (by its id) when the process exits.
struct Server {
  pid_t pid = -1;
  std::string display;
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

Server& TheServer() {
  static Server server;
  return server;
}

// The executable name found on $PATH, empty when there is none. Looked up before forking, so the
// child only has to exec.
std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(at, end - at);
    candidate = (candidate.empty() ? std::string(".") : candidate) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// Starts args[0] (with DISPLAY=display when display is not empty); its output goes to /dev/null,
// closeFd (when not -1) is closed in it, and it ends with the calling thread however the process
// ends. The child's id, -1 when it could not be forked.
pid_t Spawn(std::vector<std::string> args, const std::string& display, int closeFd) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The child ends with the thread that started it even when this process is killed or
    // crashes (a test's time-out), so nothing is left behind holding a display. SIGKILL: the X
    // server can miss a SIGTERM that comes just before it goes back to sleep, and would then stay
    // until its next client; its lock file and socket, left behind, are taken over by the next
    // server that picks the number.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (closeFd >= 0) close(closeFd);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    // Neither output stays open in the child: a test runner reading this process's output must
    // see its end when the process ends.
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Asks the child to end (SIGTERM, so that an X server removes its lock file and socket), and
// kills it when it has not ended after a few seconds: a signal that came just before the server
// went back to sleep is not seen until something else wakes it.
void End(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int waited = 0; waited < 5000; waited += 10) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) {
      pid = -1;
      return;
    }
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// A new Xvfb server: its id in *pid and its display (":N") in *display.
bool LaunchXvfb(pid_t* pid, std::string* display, std::string* why) {
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) {
    *why = "Xvfb is not installed (no Xvfb on PATH)";
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe for Xvfb";
    return false;
  }
  // -displayfd: Xvfb picks a free display number and writes it to the pipe once it accepts
  // connections, so nothing has to poll or sleep, and test processes running side by side never
  // fight over a display number.
  *pid = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, "",
               fds[0]);
  close(fds[1]);
  if (*pid < 0) {
    close(fds[0]);
    *why = std::string("Xvfb cannot be started: ") + std::strerror(errno);
    return false;
  }
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) {
    End(*pid);
    *why = "Xvfb started but reported no display (it cannot run here)";
    return false;
  }
  *display = ":" + number;
  return true;
}

// Whether a window manager that follows the EWMH manages display's screen (the root window names
// its check window).
bool ManagedByWindowManager(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
  bool managed = false;
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                           &data) == Success) {
      managed = type == XA_WINDOW && items == 1;
      if (data != nullptr) XFree(data);
    }
  }
  XCloseDisplay(x);
  return managed;
}

// Whether the window manager on display manages a window the moment it is mapped. Openbox names
// its check window before its event loop runs, and a window mapped in between is never managed
// (its map request is lost; SDL would wait for the map for ever). A probe window is mapped, and
// mapped again every half second, until the manager has framed it (given it its WM_STATE).
bool ManagesNewWindows(const std::string& display, int limitMs) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  const Atom wmState = XInternAtom(x, "WM_STATE", False);
  const ::Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 8, 8, 0, 0, 0);
  bool managed = false;
  for (int waited = 0; waited < limitMs && !managed; waited += 20) {
    if (waited % 500 == 0) {
      XMapWindow(x, probe);
      XSync(x, False);
    }
    usleep(20000);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, probe, wmState, 0, 2, False, AnyPropertyType, &type, &format, &items, &after, &data) ==
        Success)
      managed = type != None && items > 0;
    if (data != nullptr) XFree(data);
  }
  XDestroyWindow(x, probe);
  XSync(x, False);
  XCloseDisplay(x);
  return managed;
}

bool StartXvfb(std::string* why) {
  pid_t pid = -1;
  std::string display;
  if (!LaunchXvfb(&pid, &display, why)) return false;
  TheServer().pid = pid;
  TheServer().display = display;
  setenv("DISPLAY", display.c_str(), 1);
  return true;
}

}  // namespace

bool EnsureDisplay(std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return true;
  return StartXvfb(why);
}

int StartedXvfbPid() { return TheServer().pid; }

PrivateDisplay::~PrivateDisplay() {
  End(m_windowManager);
  End(m_server);
}

bool PrivateDisplay::Start(bool withWindowManager, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  if (m_server > 0) {
    *why = "the display runs already";
    return false;
  }
  std::string openbox;
  if (withWindowManager) {
    openbox = FindOnPath("openbox");
    if (openbox.empty()) {
      *why = "no window manager: openbox is not installed (scripts/setup installs it)";
      return false;
    }
  }
  if (!LaunchXvfb(&m_server, &m_name, why)) return false;
  if (!withWindowManager) return true;
  // Managed once openbox has named its check window on the root window and frames new windows. It
  // may also give up (another manager, a broken set-up); on a loaded machine it now and then ends
  // at once for no reason of the display's, and a second start takes it.
  for (int attempt = 1;; ++attempt) {
    m_windowManager = Spawn({openbox, "--sm-disable"}, m_name, -1);
    if (m_windowManager < 0) {
      *why = std::string("openbox cannot be started: ") + std::strerror(errno);
      return false;
    }
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 20000 && !ended; waited += 20) {
      if (ManagedByWindowManager(m_name)) {
        if (ManagesNewWindows(m_name, 20000)) return true;
        *why = "openbox named its check window but manages no window within 20 s";
        return false;
      }
      ended = waitpid(m_windowManager, &status, WNOHANG) == m_windowManager;
      if (!ended) usleep(20000);
    }
    if (!ended) break;
    m_windowManager = -1;
    if (attempt == 3) {
      *why = "openbox ended at once (status " + std::to_string(status) + ", three times): it cannot run here";
      return false;
    }
  }
  *why = "openbox did not take the display within 20 s";
  return false;
}

}  // namespace platform::dui::testing
