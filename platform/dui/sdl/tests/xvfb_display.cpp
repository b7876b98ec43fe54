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

// The Xvfb executable found on $PATH, empty when there is none. Looked up before forking, so
// the child only has to exec.
std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(at, end - at);
    candidate = (candidate.empty() ? std::string(".") : candidate) + "/Xvfb";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

bool StartXvfb(std::string* why) {
  const std::string xvfb = FindXvfb();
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
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {xvfb, "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The server ends with the thread that started it even when this process is killed or
    // crashes (a test's time-out), so no server is left behind holding a display.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    // Neither output stays open in the server: a test runner reading this process's output
    // must see its end when the process ends.
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    *why = std::string("Xvfb cannot be started: ") + std::strerror(errno);
    return false;
  }
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    *why = "Xvfb started but reported no display (it cannot run here)";
    return false;
  }
  TheServer().pid = pid;
  TheServer().display = ":" + number;
  setenv("DISPLAY", TheServer().display.c_str(), 1);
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

}  // namespace platform::dui::testing
