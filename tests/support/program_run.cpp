/*
 * Starts a program with a prepared environment and collects its standard error as timed lines.
 * Start spawns the child and a reader thread, which appends to m_lines under m_mutex and signals
 * m_changed. WaitForLine sleeps on that condition, and WaitForExit uses it to let the final lines
 * come in after the child is reaped. m_pid and m_exitCode have no lock, so Start, Signal and
 * WaitForExit belong on one thread.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace test_support {

ProgramFolders::ProgramFolders() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a string
  // literal.
  char pattern[] = "/tmp/pellix-program-XXXXXX";
  if (const char* made = ::mkdtemp(pattern)) m_root = made;
  for (const char* sub : {"/run", "/data", "/config", "/state", "/home"}) ::mkdir((m_root + sub).c_str(), 0700);
}

ProgramFolders::~ProgramFolders() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
}

std::map<std::string, std::string> ProgramFolders::Environment() const {
  return {{"XDG_RUNTIME_DIR", m_root + "/run"},
          {"XDG_DATA_HOME", m_root + "/data"},
          {"XDG_CONFIG_HOME", m_root + "/config"},
          {"XDG_STATE_HOME", m_root + "/state"},
          {"HOME", m_root + "/home"}};
}

std::string ExecutableFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

ProgramRun::~ProgramRun() {
  // An exit code below zero means the child has not been reaped yet.
  if (m_pid > 0 && m_exitCode < 0) {
    ::kill(m_pid, SIGKILL);
    WaitForExit(10000);
  }
  // The flag ends the reader within about one poll interval even if the pipe is still open. The
  // join must follow, since destroying a joinable std::thread terminates the process.
  m_stopReading = true;
  if (m_reader.joinable()) m_reader.join();
}

bool ProgramRun::Start(const std::string& path, const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    // Splits at the first equals sign, so A=b=c gives the name A and the value b=c.
    const auto eq = kv.find('=');
    if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v.empty()) {
      all.erase(k);
    } else {
      all[k] = v;
    }
  }
  // Set after the caller's changes, so env cannot turn it off.
  all["PELLIX_TRACE"] = "1";
  std::vector<std::string> strings;
  for (const auto& [k, v] : all) strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // Pointers are taken only once strings is complete, because growing the vector could move the
  // text they point to.
  for (auto& s : strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child's program. The dup2 copy on descriptor 2
  // does not inherit the flag and stays open.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string arg0 = path;
  char* argv[] = {arg0.data(), nullptr};
  m_started = Clock::now();
  const int rc = ::posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, envp.data());
  // The parent's write end is closed as well: while it stayed open, the reader would never see the
  // end of the pipe.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    m_pid = -1;
    ::close(fds[0]);
    return false;
  }
  m_reader = std::thread([this, fd = fds[0]] { ReadLines(fd); });
  return true;
}

void ProgramRun::ReadLines(int fd) {
  std::string pending;
  char buf[4096];
  // A process the program started may keep the pipe open after the program ended: the reader
  // also stops when asked.
  while (!m_stopReading) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n <= 0) break;
    const auto now = Clock::now();
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    std::lock_guard lock(m_mutex);
    // One read may hold several lines or part of one: "ab\ncd" stores "ab" and leaves "cd" pending
    // for the next read. Lines completed by the same read share one arrival time.
    while ((nl = pending.find('\n')) != std::string::npos) {
      m_lines.emplace_back(pending.substr(0, nl), now);
      pending.erase(0, nl + 1);
    }
    m_changed.notify_all();
  }
  ::close(fd);
  std::lock_guard lock(m_mutex);
  // A last line without a newline is kept too.
  if (!pending.empty()) m_lines.emplace_back(pending, Clock::now());
  m_eof = true;
  m_changed.notify_all();
}

ProgramRun::Clock::duration ProgramRun::WaitForLine(const std::string& text, int timeoutMs,
                                                    Clock::duration notBefore) {
  std::unique_lock lock(m_mutex);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Kept across wake-ups, so a line already rejected is not searched again. It is safe as an index
  // because lines are only ever appended.
  std::size_t seen = 0;
  auto find = [&]() -> Clock::duration {
    for (; seen < m_lines.size(); ++seen) {
      const auto at = m_lines[seen].second - m_started;
      if (at >= notBefore && m_lines[seen].first.find(text) != std::string::npos) return at;
    }
    return Clock::duration(-1);
  };
  for (;;) {
    if (const auto at = find(); at.count() >= 0) return at;
    // The last look after a timeout catches a line stored before the lock was taken again.
    if (m_eof || m_changed.wait_until(lock, deadline) == std::cv_status::timeout) return find();
  }
}

bool ProgramRun::HasLine(const std::string& text) {
  std::lock_guard lock(m_mutex);
  for (const auto& l : m_lines) {
    if (l.first.find(text) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> ProgramRun::Lines() {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> out;
  for (const auto& l : m_lines) out.push_back(l.first);
  return out;
}

void ProgramRun::Signal(int sig) {
  // Once reaped, the process number may be reused by the system, so no signal is sent after that.
  if (m_pid > 0 && m_exitCode < 0) ::kill(m_pid, sig);
}

int ProgramRun::WaitForExit(int timeoutMs) {
  // A second call returns the stored code, as a child can be reaped only once.
  if (m_pid <= 0 || m_exitCode >= 0) return m_exitCode;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
      m_ended = Clock::now();
      // A child ended by SIGKILL (9) gives 137.
      m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      // The last lines: the pipe ends with the program (or, kept open by another process, soon
      // enough for what the program wrote to be read).
      std::unique_lock lock(m_mutex);
      m_changed.wait_for(lock, std::chrono::seconds(2), [this] { return m_eof; });
      return m_exitCode;
    }
    // A waitpid error also gives -1. The deadline is checked after the poll, so even a timeout of
    // 0 notices a child that has already ended.
    if (r < 0 || Clock::now() > deadline) return -1;
    ::usleep(1000);
  }
}

}  // namespace test_support
