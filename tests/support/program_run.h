// The program as a child process, for tests and benchmarks: its own fresh runtime, data, config
// and home folders (ProgramFolders), its trace (PELLIX_TRACE=1) read line by line with the time
// each line arrived, signals, and the exit code.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// A temporary tree with "run" (0700: the runtime folder), "data", "config", "state" and "home";
// removed with everything in it at the end.
class ProgramFolders {
 public:
  ProgramFolders();
  ~ProgramFolders();
  ProgramFolders(const ProgramFolders&) = delete;
  ProgramFolders& operator=(const ProgramFolders&) = delete;
  const std::string& Root() const { return m_root; }
  std::string Runtime() const { return m_root + "/run"; }
  // XDG_RUNTIME_DIR, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME and HOME for the program.
  std::map<std::string, std::string> Environment() const;

 private:
  std::string m_root;
};

// The folder of the running executable (tests and benchmarks sit beside the program).
std::string ExecutableFolder();

class ProgramRun {
 public:
  using Clock = std::chrono::steady_clock;
  ProgramRun() = default;
  // Sends SIGKILL to a child that still runs, and reaps it.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Starts path with this process's environment changed by env (an empty value removes the
  // variable) and PELLIX_TRACE=1; its standard error is read line by line.
  bool Start(const std::string& path, const std::map<std::string, std::string>& env);
  pid_t Pid() const { return m_pid; }
  // Waits (wall time) for a trace line that contains text and arrived notBefore the start or
  // later; the time from the start to its arrival, or a negative duration when none came in time
  // or the program ended first.
  Clock::duration WaitForLine(const std::string& text, int timeoutMs,
                              Clock::duration notBefore = Clock::duration::zero());
  bool HasLine(const std::string& text);
  std::vector<std::string> Lines();
  void Signal(int sig);
  // Waits (wall time) for the end; the exit code, 128 + signal for a killed child, -1 when it
  // still runs.
  int WaitForExit(int timeoutMs);
  // Time from the start to the end that WaitForExit saw.
  Clock::duration RunTime() const { return m_ended - m_started; }

 private:
  void ReadLines(int fd);
  pid_t m_pid = -1;
  int m_exitCode = -1;
  Clock::time_point m_started{};
  Clock::time_point m_ended{};
  std::thread m_reader;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::pair<std::string, Clock::time_point>> m_lines;
  bool m_eof = false;
  std::atomic<bool> m_stopReading{false};
};

}  // namespace test_support
