// The hot-plug scan's cost: one idle pass (the listing and the probes of the claimed entries) on
// the emulated bus with the emulated set plugged and on this machine's hidraw nodes; the scan
// thread's CPU while nothing comes or goes (goal: under 0.5 % of a core); and the time from a
// wired keyboard being plugged to its tab being shown in a real main window (goal: under 200 ms).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "app/control_classes.h"
#include "app/hotplug.h"
#include "app/tests/main_window_test_support.h"
#include "emulator/emulated_set.h"
#include "emulator/keyboard_firmware.h"
#include "pages/device_option_ui.h"
#include "platform/hid/hid_hidraw.h"
#include "platform/win/winclock.h"
#include "platform/win/winsync.h"
#include "tests/support/hid_support.h"

namespace {

// The emulated set: keyboard, mouse through its receiver, pad and headset.
void PlugFourDevices(test_support::ScopedEmulatedBus& bus) {
  for (auto& d : emulator::MakeEmulatedSet()) bus.Plug(d);
}

// Passes of a scan that reports to no window (the reports are dropped).
struct Scan {
  std::vector<HidInterfaceRecord> list = MakeFoundDeviceList();
  std::mutex mutex;
  CDeviceCapture capture{list, mutex, [] { return HWND(nullptr); }, {3090, 3091, 0}};
};

void BM_IdlePassEmulated(benchmark::State& state) {
  test_support::ScopedEmulatedBus bus;
  PlugFourDevices(bus);
  Scan scan;
  scan.capture.RunPass();  // claims the seven interfaces
  for (auto _ : state) scan.capture.RunPass();
  state.counters["claimed"] = static_cast<double>(scan.capture.GetCounters().probes.load()) /
                              static_cast<double>(scan.capture.GetCounters().passes.load());
}
BENCHMARK(BM_IdlePassEmulated)->Unit(benchmark::kMicrosecond);

void BM_IdlePassHidraw(benchmark::State& state) {
  const auto previous = platform::hid::CurrentBackend();
  platform::hid::SelectBackend(platform::hid::Backend::Hidraw);
  std::vector<std::wstring> paths;
  if (!HidEnumerateInterfacePaths(&paths) || paths.empty()) {
    platform::hid::SelectBackend(previous);
    state.SkipWithError("no hidraw nodes on this machine");
    return;
  }
  Scan scan;
  scan.capture.RunPass();
  const std::uint64_t reads = platform::hid::hidraw::SysfsListings();
  for (auto _ : state) scan.capture.RunPass();
  state.counters["nodes_paths"] = static_cast<double>(paths.size());
  state.counters["sysfs_reads_per_pass"] =
      static_cast<double>(platform::hid::hidraw::SysfsListings() - reads) / static_cast<double>(state.iterations());
  state.counters["monitored"] = platform::hid::hidraw::ListingMonitored() ? 1 : 0;
  platform::hid::SelectBackend(previous);
}
BENCHMARK(BM_IdlePassHidraw)->Unit(benchmark::kMicrosecond);

double ThreadCpuSeconds(pthread_t thread) {
  clockid_t id;
  if (pthread_getcpuclockid(thread, &id) != 0) return 0;
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The scan thread over 5 s of real time with the four devices plugged and nothing happening.
void BM_IdleThreadCpu(benchmark::State& state) {
  test_support::ScopedEmulatedBus bus;
  PlugFourDevices(bus);
  for (auto _ : state) {
    Scan scan;
    HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread thread([&] { scan.capture.Run(stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the first pass's claims
    const double cpu0 = ThreadCpuSeconds(thread.native_handle());
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double cpu = ThreadCpuSeconds(thread.native_handle()) - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::SetEvent(stop);
    thread.join();
    ::CloseHandle(stop);
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["passes"] = static_cast<double>(scan.capture.GetCounters().passes.load());
  }
}
BENCHMARK(BM_IdleThreadCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A real main window (headless, the shipped skin's device layouts inlined small), the real scan
// thread on the real clock: a wired keyboard plugged, then the time until its tab is shown.
void BM_PlugToTabShown(benchmark::State& state) {
  pellix::test::MainWindowEnvironment env;
  platform::Clock::UseReal();
  auto& folder = env.Folder();
  folder.Write(L"skin/main.xml", R"(<Window size="800,572"><VerticalLayout name="root">
    <Button name="setbtn" virtualwnd="mainpage"/><Button name="closebtn" virtualwnd="mainpage"/>
    <HorizontalLayout name="device_select_layout" height="60"/><TabLayout name="device_power_switch" height="40"/>
    <TabLayout name="device_switch" visible="false"/><VerticalLayout name="No_device_Link"/></VerticalLayout></Window>)");
  folder.Write(L"skin/XML/CustomControlXML/DeviceOption.xml",
               R"(<DeviceOption width="90"><Option name="device_select"/><Label name="device_select_name"/></DeviceOption>)");
  folder.Write(L"skin/XML/CustomControlXML/MpDevicePower.xml", R"(<MpDevicePower/>)");
  folder.Write(L"skin/XML/DeviceXml/mousedevice.xml", R"(<OstrelMouseDevice><SelectPanel/></OstrelMouseDevice>)");
  folder.Write(L"skin/XML/DeviceXml/keyboarddevice.xml",
               R"(<OstrelKeyboardDevice><SelectPanel/></OstrelKeyboardDevice>)");
  RegisterControlClasses();
  test_support::ScopedEmulatedBus bus;
  pellix::test::MainWindowHost host;
  auto* tabs = static_cast<DuiLib::CContainerUI*>(host.Window().GetPaintManager()->FindControl(_T("device_select_layout")));
  if (!tabs || tabs->GetCount() < 2) {
    state.SkipWithError("the keyboard tab was not made");
    return;
  }
  auto* keyboardTab = static_cast<CDeviceOptionUI*>(tabs->GetItemAt(1));
  double worst = 0;
  for (auto _ : state) {
    auto keyboard = emulator::models::MakeKeyboard();
    const auto t0 = std::chrono::steady_clock::now();
    keyboard->Plug();
    while (!keyboardTab->IsShown() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5)) {
      pellix::test::DuiHost::Pump();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    worst = std::max(worst, ms);
    state.PauseTiming();
    keyboard->Unplug();
    while (keyboardTab->IsShown() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
      pellix::test::DuiHost::Pump();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_PlugToTabShown)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
