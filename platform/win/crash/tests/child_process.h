// Runs a piece of a test in a forked child, for failures that end the process.
#pragma once

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace crash_test {

struct ChildEnd {
  bool exited = false;
  int code = -1;    // exit status, when exited
  int signal = 0;   // the signal that ended it, when not exited
  std::string Describe() const {
    return exited ? "exited with " + std::to_string(code) : "ended by signal " + std::to_string(signal);
  }
};

inline ChildEnd EndOf(pid_t pid) {
  int status = 0;
  ChildEnd end;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return end;
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

// Runs body in a child that cannot leave a core file; a body that returns exits with 99.
inline ChildEnd RunInChild(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_DUMPABLE, 0);
    body();
    _exit(99);
  }
  return EndOf(pid);
}

// Runs the program at path with args and waits for its end.
inline ChildEnd RunProgram(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return ChildEnd{};
  return EndOf(pid);
}

}  // namespace crash_test
