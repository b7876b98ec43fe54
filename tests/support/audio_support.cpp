/*
 * Gives audio tests three scoped fixtures: a switch to a scripted backend, a window that logs
 * copied data blocks, and a private sound server with an optional tone player. For the server,
 * helper programs are located on PATH, then run with fork and exec under a replacement
 * environment, and their exit codes decide success. The constructor starts the daemon and polls
 * until a control command gets through; sink changes and tones are refused before that. Teardown
 * runs backwards: tone first, then environment variable, daemon and folder.
 */
#include "tests/support/audio_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace test_support {

namespace fake = platform::audio::fake;

// The initializer reads the current backend before the body selects the fake one; the destructor
// depends on that saved value.
ScopedFakeAudio::ScopedFakeAudio() : m_previous(platform::audio::CurrentBackend()) {
  fake::Reset();
  platform::audio::SelectBackend(platform::audio::Backend::Fake);
}

ScopedFakeAudio::~ScopedFakeAudio() {
  fake::Reset();
  platform::audio::SelectBackend(m_previous);
}

// Sets the id and name and leaves the other fields at the defaults of Endpoint. The endpoint is
// added first because SetDefault refers to it by id.
fake::Endpoint ScopedFakeAudio::AddDefault(const std::wstring& id, const std::wstring& friendlyName) {
  fake::Endpoint e;
  e.id = id;
  e.friendlyName = friendlyName;
  fake::AddEndpoint(e);
  fake::SetDefault(id);
  return e;
}

RecordingTarget::RecordingTarget() {
  // The handler captures this, so the object must stay at one address while the window exists; the
  // deleted copy operations keep it there.
  m_hwnd = platform::CreateWindowHandle(
      [this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg != WM_COPYDATA) return 0;
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        CopyDataRecord r;
        r.sender = reinterpret_cast<HWND>(wParam);
        if (cds) {
          r.kind = cds->dwData;
          r.bytes = cds->cbData;
          r.hasData = cds->lpData != nullptr;
          if (cds->lpData) {
            const auto* v = static_cast<const std::int32_t*>(cds->lpData);
            // The values are copied because the sender's block is valid only while the message is
            // handled. Integer division drops a trailing partial value: 10 bytes give 2 values,
            // while bytes still says 10.
            r.values.assign(v, v + cds->cbData / sizeof(std::int32_t));
          }
        }
        m_records.push_back(std::move(r));
        return 0;
      },
      L"RecordingTarget");
}

RecordingTarget::~RecordingTarget() { DestroyWindow(m_hwnd); }

std::size_t RecordingTarget::Count(ULONG_PTR kind) const {
  std::size_t n = 0;
  for (const auto& r : m_records) n += r.kind == kind;
  return n;
}

// ---------------------------------------------------------------------------------------------
// The daemon and its control go through the daemon's own programs (pulseaudio, pactl, pacat) in
// processes of their own: the test process's only client of the server is the backend under
// test, so the sanitizers see every libpulse call of the process under its one lock.

namespace {

// Returns the first executable match in PATH order, or an empty string, which callers test as "not
// installed".
std::string FindInPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The bound is inclusive so that an empty entry after a final colon is still visited: for "/a:"
  // start becomes 3, equal to the size, and the entry reads as the current directory.
  while (start <= dirs.size()) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

// Starts a program with the given arguments and environment; stdin from stdinFd (-1: none),
// stdout to /dev/null, stderr to logPath. Returns the pid or -1.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, const std::string& logPath, int stdinFd = -1) {
  // These arrays point into the strings of args and env, which this function owns by value. They
  // are built before fork because allocating memory in the child is not allowed there.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
    const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (logFd >= 0) dup2(logFd, 2);
    const int nullFd = open("/dev/null", O_RDWR);
    if (nullFd >= 0) dup2(nullFd, 1);
    // The duplicate on descriptor 0 does not inherit close-on-exec, so a pipe end opened with that
    // flag reaches the program as stdin alone.
    if (stdinFd >= 0)
      dup2(stdinFd, 0);
    else if (nullFd >= 0)
      dup2(nullFd, 0);
    execve(argv[0], argv.data(), envp.data());
    // A failed exec shows up as exit code 127 from Reap, not as -1 from Spawn. _exit skips the
    // exit handlers and buffered output inherited from the test process.
    _exit(127);
  }
  return pid;
}

// Waits up to ms for the process to end; its exit code, or -1 (then it is killed and reaped).
int Reap(pid_t pid, int ms) {
  // Polls every 5 ms, so 5000 allows 1000 checks; a program ended by a signal also counts as -1.
  for (int i = 0; i < ms / 5; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Joins the module arguments with spaces, for example "sink_name=a rate=48000 channels=2
// sink_properties=device.description=b".
std::string NullSinkArguments(const std::string& name, const std::string& description, std::uint32_t rate,
                              std::uint8_t channels) {
  return "sink_name=" + name + " rate=" + std::to_string(rate) + " channels=" + std::to_string(channels) +
         " sink_properties=device.description=" + description;
}

}  // namespace

// This replaces the inherited environment entirely, which keeps the user's own sound configuration
// out. m_folder and m_server must be set before the call.
std::vector<std::string> ScopedPulseDaemon::Environment() const {
  const std::string run = m_folder + "/run";
  const std::string home = m_folder + "/home";
  return {"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_RUNTIME_DIR=" + run, "XDG_CONFIG_HOME=" + home + "/config",
          "XDG_STATE_HOME=" + home + "/state", "PULSE_RUNTIME_PATH=" + run + "/pulse",
          "PULSE_STATE_PATH=" + home + "/state", "PULSE_SERVER=" + m_server, "LANG=C"};
}

bool ScopedPulseDaemon::Control(std::vector<std::string> args) {
  if (m_pactl.empty()) return false;
  // The full path goes first because execve does not search PATH.
  args.insert(args.begin(), {m_pactl, "--server=" + m_server});
  const pid_t pid = Spawn(std::move(args), Environment(), m_folder + "/control.log");
  return pid > 0 && Reap(pid, 5000) == 0;
}

ScopedPulseDaemon::ScopedPulseDaemon(const std::string& sinkName, const std::string& description, std::uint32_t rate,
                                     std::uint8_t channels) {
  const std::string daemon = FindInPath("pulseaudio");
  m_pactl = FindInPath("pactl");
  m_pacat = FindInPath("pacat");
  if (daemon.empty() || m_pactl.empty() || m_pacat.empty()) {
    m_why = "the pulseaudio daemon and its utilities are not installed";
    return;
  }
  char folder[] = "/tmp/pellix-pulse.XXXXXX";
  if (!mkdtemp(folder)) {
    m_why = "no temporary folder";
    return;
  }
  // Stored as soon as the folder exists, so the destructor removes it even when a later step
  // fails.
  m_folder = folder;
  const std::string run = m_folder + "/run";
  mkdir(run.c_str(), 0700);
  mkdir((m_folder + "/home").c_str(), 0700);
  m_server = "unix:" + run + "/native";

  // Running in the foreground keeps the forked pid the daemon's own, which the later waits and
  // signals rely on. With -n the default startup script is skipped, leaving the two modules named
  // here.
  const pid_t pid = Spawn({daemon, "-n", "--daemonize=no", "--use-pid-file=no", "--system=no", "--exit-idle-time=-1",
                           "--disable-shm=yes", "--realtime=no", "--high-priority=no", "--log-target=stderr",
                           "--load=module-native-protocol-unix socket=" + run + "/native auth-anonymous=1",
                           "--load=module-null-sink " + NullSinkArguments(sinkName, description, rate, channels)},
                          Environment(), m_folder + "/daemon.log");
  if (pid < 0) {
    m_why = "fork failed";
    return;
  }
  m_pid = pid;
  // Up when it answers; a daemon that ends or stays silent is not started.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool up = false;
  while (!up && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // This wait also reaps the process, so m_pid is cleared to keep the destructor from signalling
    // a number that may be reused.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      m_why = "the daemon ended at start (see " + m_folder + "/daemon.log)";
      return;
    }
    // Checking for the socket first avoids launching pactl while nothing listens. One Control call
    // may take 5 seconds, so the loop can run past its deadline.
    up = access((run + "/native").c_str(), F_OK) == 0 && Control({"info"});
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!up) {
    m_why = "the daemon did not answer";
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return;
  }
  // Done after the daemon answers, so a failed start leaves the variable alone. The flag tells an
  // unset variable from one set to an empty string.
  if (const char* old = std::getenv("PULSE_SERVER")) {
    m_hadServer = true;
    m_oldServer = old;
  }
  setenv("PULSE_SERVER", m_server.c_str(), 1);
}

ScopedPulseDaemon::~ScopedPulseDaemon() {
  StopTone();
  if (m_pid > 0) {
    if (m_hadServer)
      setenv("PULSE_SERVER", m_oldServer.c_str(), 1);
    else
      unsetenv("PULSE_SERVER");
    kill(m_pid, SIGTERM);
    Reap(m_pid, 3000);
  }
  if (!m_folder.empty()) {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
  }
}

bool ScopedPulseDaemon::AddNullSink(const std::string& sinkName, const std::string& description, std::uint32_t rate,
                                    std::uint8_t channels) {
  if (!Started()) return false;
  std::vector<std::string> args = {"load-module", "module-null-sink", "sink_name=" + sinkName,
                                   "rate=" + std::to_string(rate), "channels=" + std::to_string(channels),
                                   "sink_properties=device.description=" + description};
  return Control(std::move(args));
}

bool ScopedPulseDaemon::SetDefaultSink(const std::string& sinkName) {
  return Started() && Control({"set-default-sink", sinkName});
}

bool ScopedPulseDaemon::RemoveNullSinks() { return Started() && Control({"unload-module", "module-null-sink"}); }

bool ScopedPulseDaemon::PlayTone(const std::string& sinkName, double frequency, double amplitude, std::uint32_t rate,
                                 std::uint8_t channels) {
  // A tone stays joinable until StopTone, even if its player has already gone, so a second one is
  // refused until then.
  if (!Started() || m_tone.joinable()) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  m_tonePid = Spawn({m_pacat, "--server=" + m_server, "--playback", "--device=" + sinkName, "--format=s16le",
                     "--rate=" + std::to_string(rate), "--channels=" + std::to_string(channels), "--raw",
                     "--latency-msec=20"},
                    Environment(), m_folder + "/tone.log", fds[0]);
  // The player must hold the sole read end; a copy kept here would stop writes from failing once
  // it exits.
  close(fds[0]);
  if (m_tonePid < 0) {
    close(fds[1]);
    return false;
  }
  m_toneStop = false;
  const int out = fds[1];
  m_tone = std::thread([this, out, frequency, amplitude, rate, channels] {
    // A player that has gone makes the write fail (EPIPE) instead of ending the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // The mask applies to this thread alone and leaves the rest of the process unchanged.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    // The pipe's fill level paces the writes: the player takes what the server plays.
    const std::uint32_t frames = rate / 100;
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(frames) * channels);
    std::uint64_t position = 0;
    while (!m_toneStop) {
      for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(position + i) / rate;
        // The running position keeps the phase continuous across blocks. At 1000 Hz and 48000
        // frames per second, frame 12 is a quarter period, so amplitude 0.5 gives 16384.
        const auto v = static_cast<std::int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * frequency * t)));
        for (std::uint8_t c = 0; c < channels; ++c) buffer[static_cast<std::size_t>(i) * channels + c] = v;
      }
      position += frames;
      const auto* bytes = reinterpret_cast<const char*>(buffer.data());
      std::size_t left = buffer.size() * sizeof(std::int16_t);
      // A pipe may accept part of a block; the rest follows from where it stopped, keeping samples
      // aligned.
      while (left > 0 && !m_toneStop) {
        const ssize_t n = write(out, bytes, left);
        if (n <= 0) return;
        bytes += n;
        left -= static_cast<std::size_t>(n);
      }
    }
  });
  m_toneFd = out;
  return true;
}

// The order matters: ending the player releases a blocked write, the join then completes, and the
// descriptor is closed last so the thread never writes to a reused number. Without a tone the call
// does nothing beyond setting the flag, which PlayTone clears.
void ScopedPulseDaemon::StopTone() {
  m_toneStop = true;
  if (m_tonePid > 0) {
    kill(m_tonePid, SIGTERM);  // ends a write blocked on the full pipe too (EPIPE)
    Reap(m_tonePid, 3000);
    m_tonePid = -1;
  }
  if (m_tone.joinable()) m_tone.join();
  if (m_toneFd >= 0) close(m_toneFd);
  m_toneFd = -1;
}

}  // namespace test_support
