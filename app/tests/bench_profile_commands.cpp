// The profile commands' cost on the real main window headless:
// - ApplySelectedProfile on the emulated keyboard and mouse, per device exchange (each report the
//   device took): "us_per_exchange" (real time) and "cpu_us_per_exchange" (the calling thread's
//   CPU time, which is where the emulated device answers too). Goal: within twice
//   bench_device_link's BM_LinkTransact. The device classes' own pauses (10 ms before each end
//   command, the keyboard's colour read) run on the stepping clock and are stepped through at
//   once: they are the device's, not the program's cost. Each apply is paired with one on a
//   stand-in without a device ("device_us_per_exchange", "device_cpu_us_per_exchange": the
//   difference per exchange, the device operations' own share).
// - DeleteMacro with keys naming the macros in 50 profiles (every file renumbered and rewritten),
//   beside the plain read and write of those 50 files. Goal: within twice that. Its two message
//   boxes are answered at once and counted in.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/tests/commands_test_support.h"
#include "device_core/json_file.h"
#include "device_core/tests/device_test_link.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/mouse_firmware.h"
#include "platform/win/winclock.h"
#include "tests/support/hid_support.h"

namespace {

using namespace pellix::test;

class PlainKeyboard : public COstrelKeyboardDevice {
 public:
  explicit PlainKeyboard(int kind) { SetKind(kind, 0); }
};
class PlainMouse : public COstrelMouseDevice {
 public:
  explicit PlainMouse(int kind) { SetKind(kind, 0); }
};

// The command tests' window and devices, outside a test. The window's hot-plug thread is ended
// (it would claim the emulated devices and wait on the window).
class Rig : public CommandsTest {
 public:
  Rig() {
    SetUp();
    CMainWndTestAccess::StopHotPlug(Window());
  }
  ~Rig() override { TearDown(); }
  void TestBody() override {}
  using CommandsTest::Add;
  using CommandsTest::Bar;
  using CommandsTest::Child;
  using CommandsTest::ProfilePath;
  using CommandsTest::Select;
  using CommandsTest::UserFolder;
  using CommandsTest::Window;
  using CommandsTest::WriteMacros;
  using CommandsTest::WriteTemplate;
};

// Steps the stepping clock whenever more threads wait with a deadline than the window's idle
// workers did when it started (their one-second waits never end by themselves), so a device
// class's pause ends at once. A pause it cannot tell apart is released after 20 ms of real time.
class PauseReleaser {
 public:
  PauseReleaser() : m_idle(platform::Clock::TimedWaiters()), m_thread([this] { Run(); }) {}
  ~PauseReleaser() {
    m_stop = true;
    m_thread.join();
  }
  PauseReleaser(const PauseReleaser&) = delete;
  PauseReleaser& operator=(const PauseReleaser&) = delete;

 private:
  void Run() {
    auto since = std::chrono::steady_clock::now();
    while (!m_stop.load()) {
      const std::size_t waiting = platform::Clock::TimedWaiters();
      const auto now = std::chrono::steady_clock::now();
      if (waiting > m_idle || (waiting > 0 && now - since > std::chrono::milliseconds(20))) {
        platform::Clock::Advance(kStepMs);
        since = now;
        // Until the woken thread has left its wait.
        while (platform::Clock::TimedWaiters() > m_idle && !m_stop.load() &&
               std::chrono::steady_clock::now() - now < std::chrono::milliseconds(20))
          std::this_thread::yield();
      }
      std::this_thread::yield();
    }
  }
  static constexpr std::uint32_t kStepMs = 10;
  const std::size_t m_idle;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kProfiles = 50;
const std::vector<DWORD> kTemplateKeys = {0x200004, 0x200005, 0x200006, 0x200007, 0x200008};

// Keys naming macros 0, 1 and 3 (and one in repeat form) in a profile file.
void WriteKeys(const std::wstring& path) {
  Json::Value document = ReadJsonFile(path);
  const DWORD keys[] = {0x700000, 0x700100, 0x700300, 0x200005, 0x710102};
  for (Json::ArrayIndex i = 0; i < 5; ++i)
    document["Device"][0]["KeyList"][i]["Assignment"] = static_cast<int>(keys[i]);
  WriteJsonFile(path, document);
}

// A keyboard page with 50 profiles, each naming the macros; its file paths.
std::vector<std::wstring> FiftyProfiles(Rig& rig, RecordingKeyboard** out) {
  rig.WriteTemplate(L"kb", kTemplateKeys);
  auto* keyboard = rig.Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  keyboard->real = true;
  for (int i = 1; i < kProfiles; ++i) rig.Bar(keyboard)->NewProfile();
  std::vector<std::wstring> paths;
  for (int i = 0; i < kProfiles; ++i) paths.push_back(rig.ProfilePath(keyboard, i));
  for (const std::wstring& p : paths) WriteKeys(p);
  *out = keyboard;
  return paths;
}

DWORD AssignmentIn(const std::wstring& path, Json::ArrayIndex key) {
  return static_cast<DWORD>(ReadJsonFile(path)["Device"][0]["KeyList"][key]["Assignment"].asInt());
}

void BM_DeleteMacro50Profiles(benchmark::State& state) {
  Rig rig;
  RecordingKeyboard* keyboard = nullptr;
  const std::vector<std::wstring> paths = FiftyProfiles(rig, &keyboard);
  if (paths.size() != static_cast<std::size_t>(kProfiles)) {
    state.SkipWithError("the profiles were not made");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::wstring& p : paths) WriteKeys(p);
    keyboard->LoadProfile(1);
    rig.WriteMacros(keyboard, 4);
    rig.Child<DuiLib::CListUI>(keyboard, L"macro_name_list")->SelectItem(1, false);
    state.ResumeTiming();
    {
      BoxAnswers boxes({1, 1});
      rig.Window().DeleteMacro();
    }
    state.PauseTiming();
    // Macro 3 is macro 2 now in every file, the current one and the last other one.
    if (AssignmentIn(paths.front(), 2) != 0x700200 || AssignmentIn(paths.back(), 2) != 0x700200) {
      state.SkipWithError("the profiles were not renumbered");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["profiles"] = kProfiles;
}
BENCHMARK(BM_DeleteMacro50Profiles)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ReadWrite50Profiles(benchmark::State& state) {
  Rig rig;
  RecordingKeyboard* keyboard = nullptr;
  const std::vector<std::wstring> paths = FiftyProfiles(rig, &keyboard);
  for (auto _ : state) {
    for (const std::wstring& p : paths) WriteJsonFile(p, ReadJsonFile(p));
  }
  state.counters["profiles"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_ReadWrite50Profiles)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same device class with its settings, key and macro writes left out and no link: the
// apply's work besides the device's.
template <class Base>
class WithoutDevice : public Base {
 public:
  explicit WithoutDevice(int kind) : Base(kind) {}
  int WriteSettings(int, int, int, int, int) override { return 1; }
  std::vector<int> GetMacroList() override { return {}; }
  int WriteMacro(const std::vector<int>&) override { return 0; }
  int SyncMacros(int) override { return 1; }
};

struct Sample {
  double seconds = 0;
  double cpu = 0;
};

Sample TimedApply(CMainWnd& window) {
  const double cpu0 = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  window.ApplySelectedProfile();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          ThreadCpuSeconds() - cpu0};
}

// Apply on a device of the emulated bus (its information and tables read as at a connection);
// the exchanges are the reports the device took. Each iteration also applies the same profile on
// the stand-in without a device: "device_us_per_exchange" is the difference per exchange.
template <class Device>
void ApplyOn(benchmark::State& state, std::shared_ptr<emulator::VirtualDevice> device, int kind,
             const std::vector<DWORD>& keys, int macros) {
  Rig rig;
  test_support::ScopedEmulatedBus bus;
  bus.Plug(device);
  rig.WriteTemplate(L"dev", keys);
  rig.WriteTemplate(L"alone", keys);
  auto* alone = rig.Add<WithoutDevice<Device>>(kind, L"alone");
  auto* d = rig.Add<Device>(kind, L"dev");
  if (!device_test::AttachCommandLink(d->GetCommandLink(), *device, false)) {
    state.SkipWithError("no link");
    return;
  }
  struct Closer {
    CDeviceLink& link;
    ~Closer() {
      link.SetOpen(FALSE);
      link.GetWiredInterface().Close();
    }
  } closer{d->GetCommandLink()};
  {
    PauseReleaser releaser;
    if constexpr (std::is_void_v<decltype(d->ReadDeviceInfo(0))>) {
      d->ReadDeviceInfo(0);
    } else if (d->ReadDeviceInfo(0) != kReadDone) {
      state.SkipWithError("device information not read");
      return;
    }
  }
  if (macros > 0) {
    rig.WriteMacros(d, macros);
    rig.WriteMacros(alone, macros);
  }
  d->LoadProfile(1);
  alone->LoadProfile(1);
  std::size_t exchanges = 0;
  Sample full;
  Sample without;
  PauseReleaser releaser;
  for (auto _ : state) {
    rig.Select(d);
    device->ClearRecords();
    const Sample s = TimedApply(rig.Window());
    state.SetIterationTime(s.seconds);
    exchanges += device->Writes().size();
    full.seconds += s.seconds;
    full.cpu += s.cpu;
    rig.Select(alone);
    const Sample a = TimedApply(rig.Window());
    without.seconds += a.seconds;
    without.cpu += a.cpu;
  }
  const double n = static_cast<double>(exchanges);
  auto per = [&](double seconds) { return exchanges > 0 ? seconds * 1e6 / n : 0.0; };
  state.counters["exchanges"] = n / static_cast<double>(state.iterations());
  state.counters["us_per_exchange"] = per(full.seconds);
  state.counters["cpu_us_per_exchange"] = per(full.cpu);
  state.counters["device_us_per_exchange"] = per(full.seconds - without.seconds);
  state.counters["device_cpu_us_per_exchange"] = per(full.cpu - without.cpu);
}

// The keyboard: key 2 runs macro 0, so the apply uploads a macro too.
void BM_ApplyKeyboard(benchmark::State& state) {
  ApplyOn<PlainKeyboard>(state, emulator::models::MakeKeyboard(), kDeviceKindKeyboard,
                         {0x200004, 0x200005, 0x700000, 0x200007, 0x200008}, 1);
}
void BM_ApplyMouse(benchmark::State& state) {
  ApplyOn<PlainMouse>(state, emulator::models::MakeMouse(), kDeviceKindMouse, {0x100100, 0x100200, 0x100300}, 0);
}
BENCHMARK(BM_ApplyKeyboard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_ApplyMouse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

}  // namespace
