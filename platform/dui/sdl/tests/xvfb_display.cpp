#include "platform/dui/sdl/tests/xvfb_display.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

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

bool StartXvfb(std::string* why) {
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe for Xvfb";
    return false;
  }
  // -displayfd: Xvfb picks a free display number and writes it to the pipe once it accepts
  // connections, so nothing has to poll or sleep.
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    *why = std::string("Xvfb cannot be started: ") + std::strerror(rc);
    return false;
  }
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) {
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

}  // namespace platform::dui::testing
