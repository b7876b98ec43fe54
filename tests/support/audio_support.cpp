#include "tests/support/audio_support.h"

#include <pulse/pulseaudio.h>
#include <pulse/simple.h>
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
#include <functional>

namespace test_support {

namespace fake = platform::audio::fake;

ScopedFakeAudio::ScopedFakeAudio() : m_previous(platform::audio::CurrentBackend()) {
  fake::Reset();
  platform::audio::SelectBackend(platform::audio::Backend::Fake);
}

ScopedFakeAudio::~ScopedFakeAudio() {
  fake::Reset();
  platform::audio::SelectBackend(m_previous);
}

fake::Endpoint ScopedFakeAudio::AddDefault(const std::wstring& id, const std::wstring& friendlyName) {
  fake::Endpoint e;
  e.id = id;
  e.friendlyName = friendlyName;
  fake::AddEndpoint(e);
  fake::SetDefault(id);
  return e;
}

RecordingTarget::RecordingTarget() {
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

namespace {

std::string FindInPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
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

// One synchronous conversation with the server: connect, run one operation, disconnect.
bool WithContext(const std::string& server, const std::function<pa_operation*(pa_context*, int*)>& start) {
  pa_mainloop* loop = pa_mainloop_new();
  pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "pellix-test-control");
  bool ok = false;
  if (pa_context_connect(ctx, server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int result = -1;  // -1 pending, 0 failed, 1 done
    pa_operation* op = nullptr;
    while (std::chrono::steady_clock::now() < deadline) {
      const pa_context_state_t st = pa_context_get_state(ctx);
      if (st == PA_CONTEXT_FAILED || st == PA_CONTEXT_TERMINATED) break;
      if (st == PA_CONTEXT_READY && !op) {
        op = start(ctx, &result);
        if (!op) break;
      }
      if (result >= 0) break;
      pa_mainloop_iterate(loop, 0, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (op) {
      if (result < 0) pa_operation_cancel(op);
      pa_operation_unref(op);
    }
    ok = result == 1;
    pa_context_disconnect(ctx);
  }
  pa_context_unref(ctx);
  pa_mainloop_free(loop);
  return ok;
}

std::string NullSinkArguments(const std::string& name, const std::string& description, std::uint32_t rate,
                              std::uint8_t channels) {
  return "sink_name=" + name + " rate=" + std::to_string(rate) + " channels=" + std::to_string(channels) +
         " sink_properties=device.description=" + description;
}

}  // namespace

ScopedPulseDaemon::ScopedPulseDaemon(const std::string& sinkName, const std::string& description, std::uint32_t rate,
                                     std::uint8_t channels) {
  const std::string daemon = FindInPath("pulseaudio");
  if (daemon.empty()) {
    m_why = "the pulseaudio daemon is not installed";
    return;
  }
  char folder[] = "/tmp/pellix-pulse.XXXXXX";
  if (!mkdtemp(folder)) {
    m_why = "no temporary folder";
    return;
  }
  m_folder = folder;
  const std::string run = m_folder + "/run";
  const std::string home = m_folder + "/home";
  mkdir(run.c_str(), 0700);
  mkdir(home.c_str(), 0700);
  m_server = "unix:" + run + "/native";

  std::vector<std::string> args = {
      daemon, "-n", "--daemonize=no", "--use-pid-file=no", "--system=no", "--exit-idle-time=-1",
      "--disable-shm=yes", "--realtime=no", "--high-priority=no", "--log-target=stderr",
      "--load=module-native-protocol-unix socket=" + run + "/native auth-anonymous=1",
      "--load=module-null-sink " + NullSinkArguments(sinkName, description, rate, channels)};
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_RUNTIME_DIR=" + run,
                                  "XDG_CONFIG_HOME=" + home + "/config", "XDG_STATE_HOME=" + home + "/state",
                                  "PULSE_RUNTIME_PATH=" + run + "/pulse", "PULSE_STATE_PATH=" + home + "/state",
                                  "LANG=C"};
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string log = m_folder + "/daemon.log";

  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // the daemon never outlives the test
    // Only async-signal-safe calls between fork and exec.
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (logFd >= 0) dup2(logFd, 2);
    const int nullFd = open("/dev/null", O_WRONLY);
    if (nullFd >= 0) dup2(nullFd, 1);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) {
    m_why = "fork failed";
    return;
  }
  m_pid = pid;
  // Up when the control connection answers; a daemon that ends or stays silent is not started.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool up = false;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      m_why = "the daemon ended at start (see " + log + ")";
      return;
    }
    if (access((run + "/native").c_str(), F_OK) == 0 &&
        WithContext(m_server, [](pa_context* c, int* result) {
          return pa_context_get_server_info(
              c, [](pa_context*, const pa_server_info* i, void* r) { *static_cast<int*>(r) = i ? 1 : 0; }, result);
        })) {
      up = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!up) {
    m_why = "the daemon did not answer";
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return;
  }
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
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
      ended = waitpid(m_pid, nullptr, WNOHANG) == m_pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  if (!m_folder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
  }
}

bool ScopedPulseDaemon::Command(const std::string& what, const std::string& argument) {
  if (!Started()) return false;
  return WithContext(m_server, [&](pa_context* c, int* result) -> pa_operation* {
    if (what == "load-null-sink") {
      return pa_context_load_module(
          c, "module-null-sink", argument.c_str(),
          [](pa_context*, uint32_t index, void* r) { *static_cast<int*>(r) = index != PA_INVALID_INDEX ? 1 : 0; },
          result);
    }
    return pa_context_set_default_sink(
        c, argument.c_str(), [](pa_context*, int success, void* r) { *static_cast<int*>(r) = success ? 1 : 0; },
        result);
  });
}

bool ScopedPulseDaemon::AddNullSink(const std::string& sinkName, const std::string& description, std::uint32_t rate,
                                    std::uint8_t channels) {
  return Command("load-null-sink", NullSinkArguments(sinkName, description, rate, channels));
}

bool ScopedPulseDaemon::SetDefaultSink(const std::string& sinkName) { return Command("set-default-sink", sinkName); }

bool ScopedPulseDaemon::PlayTone(const std::string& sinkName, double frequency, double amplitude, std::uint32_t rate,
                                 std::uint8_t channels) {
  if (!Started() || m_tone.joinable()) return false;
  pa_sample_spec spec{PA_SAMPLE_S16LE, rate, channels};
  int error = 0;
  pa_simple* s = pa_simple_new(m_server.c_str(), "pellix-test-tone", PA_STREAM_PLAYBACK, sinkName.c_str(), "tone",
                               &spec, nullptr, nullptr, &error);
  if (!s) return false;
  m_toneStop = false;
  m_tone = std::thread([this, s, frequency, amplitude, rate, channels] {
    const std::uint32_t frames = rate / 100;  // 10 ms per write; the server paces the writes
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(frames) * channels);
    std::uint64_t position = 0;
    int error = 0;
    while (!m_toneStop) {
      for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(position + i) / rate;
        const auto v = static_cast<std::int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * frequency * t)));
        for (std::uint8_t c = 0; c < channels; ++c) buffer[static_cast<std::size_t>(i) * channels + c] = v;
      }
      position += frames;
      if (pa_simple_write(s, buffer.data(), buffer.size() * sizeof(std::int16_t), &error) < 0) break;
    }
    pa_simple_free(s);
  });
  return true;
}

void ScopedPulseDaemon::StopTone() {
  m_toneStop = true;
  if (m_tone.joinable()) m_tone.join();
}

}  // namespace test_support
