// The forwarders' cost on the UI thread (goal: under 16 ms a change, one frame), on the real main
// window (headless) over emulated devices with the real clock:
// - a brightness change, from its "valuechanged" notification to the settings block on the
//   emulated keyboard, and beside it its two writes alone: the profile save and the settings
//   write (which holds the link's end wait);
// - "deng_same_mode" over four devices (keyboard, mouse, pad, headset), and beside it the four
//   profile saves and the four settings writes alone.
// "Time" is the wall time of one change on the calling (UI) thread, "CPU" that thread's CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/main_window_test_support.h"
#include "device_core/tests/device_test_link.h"
#include "devices/headset_device.h"
#include "devices/keyboard_codec.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_device.h"
#include "devices/mouse_pad_device.h"
#include "emulator/headset_firmware.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/light_block_firmware.h"
#include "emulator/mouse_firmware.h"
#include "pages/device_option_ui.h"
#include "pages/light_control_ui.h"
#include "platform/win/winclock.h"
#include "tests/support/hid_support.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

constexpr char kSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1000,640">
  <VerticalLayout name="root">
    <HorizontalLayout height="40">
      <Button name="closebtn" virtualwnd="mainpage"/>
      <Label name="str_test" visible="false"/>
    </HorizontalLayout>
    <HorizontalLayout name="device_select_layout" height="40"/>
    <VerticalLayout name="device_pages">
      <OstrelKeyboardDevice name="keyboard">
        <SelectPanel name="keyboard_device_key_light_0"/>
        <LightControl name="LightControlItem">
          <Combo name="light_combo_modeSelect"/>
          <Slider name="deng_light_slider" min="0" max="4"/>
          <Slider name="deng_speed_slider" min="0" max="4"/>
        </LightControl>
      </OstrelKeyboardDevice>
      <OstrelMouseDevice name="mouse"><LightControl name="LightControlItem"/></OstrelMouseDevice>
      <OstrelMousePadDevice name="pad"><LightControl name="LightControlItem"/></OstrelMousePadDevice>
      <OstrelHS6533Device name="headset"><LightControl name="LightControlItem"/></OstrelHS6533Device>
    </VerticalLayout>
    <VerticalLayout name="No_device_Link"/>
  </VerticalLayout>
</Window>
)";

constexpr int kWriteConfig = 0x06;

// The headset's one interface as the command link's wired interface.
bool AttachHeadset(CDeviceLink& link, const emulator::VirtualDevice& device) {
  const std::wstring path = device.PathOf(emulator::headset::kInterface, 1);
  if (!link.GetWiredInterface().Open(path.c_str(), TRUE, TRUE, TRUE, FALSE)) return false;
  link.SetLinkType(kLinkTypeWired);
  link.SetOpen(TRUE);
  return true;
}

// The main window with the four emulated devices attached, the keyboard current, the hot-plug
// thread and the devices' light threads stopped (nothing else on the links).
class Rig {
 public:
  Rig() {
    env.Folder().Write(L"skin/main.xml", kSkin);
    host = std::make_unique<MainWindowHost>();
    // Plugged once the hot-plug thread has ended: the devices are this rig's alone.
    CMainWndTestAccess::StopHotPlug(host->Window());
    keyboardDevice = bus.Plug(emulator::models::MakeKeyboard());
    mouseDevice = bus.Plug(emulator::models::MakeMouse());
    padDevice = bus.Plug(emulator::models::MakeLightBlockDevice());
    headsetDevice = bus.Plug(emulator::models::MakeHeadset());
    kb = Find<COstrelKeyboardDevice>(L"keyboard");
    if (kb) kb->SetPageXmlPath(L"XML/DeviceXml/keyboarddevice.xml");  // the page with its lighting page
    auto* ms = Find<COstrelMouseDevice>(L"mouse");
    auto* pad = Find<COstrelMousePadDevice>(L"pad");
    auto* hs = Find<COstrelHS6533Device>(L"headset");
    if (!kb || !ms || !pad || !hs) return;
    struct Entry {
      COstrelUSBDevice* device;
      const wchar_t* name;
      int keys, leds;
    };
    const Entry entries[] = {{kb, L"keyboard", keyboard::kKeyPositions, keyboard::kKeyPositions},
                             {ms, L"mouse", mouse::kKeyCount, mouse::kLedCount},
                             {pad, L"MousePad", 0, 15},
                             {hs, L"HD", 0, 4}};
    int index = 0;
    std::vector<CDeviceOptionUI*> tabs;
    for (const Entry& e : entries) {
      e.device->SetOwnerWindow(host->Handle());
      e.device->SetKeyCount(e.keys);
      e.device->SetLedCount(e.leds);
      e.device->SetProfileId(L"profile1");
      e.device->SetDeviceName(e.name);
      e.device->SetDeviceIndex(index++);
      e.device->SetLightConfigName(L"morvel_light");
      e.device->InitPage();
      tabs.push_back(host->AddDeviceTab(e.device, false));
    }
    bool attached = device_test::AttachCommandLink(kb->GetCommandLink(), *keyboardDevice, false) &&
                    device_test::AttachCommandLink(ms->GetCommandLink(), *mouseDevice, false) &&
                    device_test::AttachCommandLink(pad->GetCommandLink(), *padDevice, false) &&
                    AttachHeadset(hs->GetCommandLink(), *headsetDevice);
    if (!attached) return;
    platform::Clock::UseReal();  // the connects wait in real time
    for (const Entry& e : entries) e.device->OnConnected();
    kb->StopLightThreads();
    ms->StopLightThread();
    pad->StopLightThread();
    hs->StopLightThread();
    tabs[0]->SelectDevice(true);
    ready = host->Window().GetCurrentDevice() == kb;
  }
  ~Rig() { host.reset(); }

  template <class T>
  T* Find(const wchar_t* name) {
    return dynamic_cast<T*>(Pm().FindControl(name));
  }
  CPaintManagerUI& Pm() { return *host->Window().GetPaintManager(); }
  void Notify(LPCTSTR type, LPCTSTR name) {
    CControlUI control;
    control.SetName(name);
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = &control;
    host->Window().Notify(msg);
  }
  std::vector<COstrelUSBDevice*> Devices() {
    CMainWnd& w = host->Window();
    return {w.KeyboardDevices()[0], w.MouseDevices()[0], w.PadDevices()[0], w.HeadsetDevices()[0]};
  }
  static std::size_t ConfigWrites(const emulator::VirtualDevice& device) {
    const std::vector<int> commands = device_test::CommandsTaken(device);
    return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), kWriteConfig));
  }
  emulator::KeyboardBlock KeyboardBlock() {
    auto lock = keyboardDevice->Lock();
    return keyboardDevice->FirmwareAs<emulator::KeyboardFirmware>().Block(0);
  }

  MainWindowEnvironment env;
  test_support::ScopedEmulatedBus bus;
  std::shared_ptr<emulator::VirtualDevice> keyboardDevice, mouseDevice, padDevice, headsetDevice;
  std::unique_ptr<MainWindowHost> host;
  COstrelKeyboardDevice* kb = nullptr;
  bool ready = false;
};

// The rig's devices on the real clock; false (and the benchmark skipped) when they are missing.
bool Prepared(Rig& rig, benchmark::State& state) {
  platform::Clock::UseReal();
  if (!rig.ready) state.SkipWithError("the devices are not in the main window");
  return rig.ready;
}

// Brightness 3 and 4 in turn: every notification is a change. Each one is checked (outside the
// timing) to have written a settings block to the keyboard; the last value is in its block.
void BM_BrightnessChange(benchmark::State& state) {
  Rig rig;
  auto* slider = rig.Find<CSliderUI>(L"deng_light_slider");
  if (!Prepared(rig, state)) return;
  if (!slider) {
    state.SkipWithError("no brightness slider");
    return;
  }
  int value = rig.kb->GetLightInfo().Light;
  long missed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    value = value == 3 ? 4 : 3;
    slider->SetValue(value);
    rig.keyboardDevice->ClearRecords();
    state.ResumeTiming();
    rig.Notify(DUI_MSGTYPE_VALUECHANGED, L"deng_light_slider");
    state.PauseTiming();
    missed += Rig::ConfigWrites(*rig.keyboardDevice) == 0;
    state.ResumeTiming();
  }
  if (missed != 0 || rig.KeyboardBlock()[keyboard::config::kBrightness] != value)
    state.SkipWithError("the brightness did not reach the keyboard's block each time");
}
BENCHMARK(BM_BrightnessChange)->Unit(benchmark::kMillisecond);

// The change's profile save alone.
void BM_BrightnessProfileSave(benchmark::State& state) {
  Rig rig;
  if (!Prepared(rig, state)) return;
  for (auto _ : state) rig.kb->SaveProfile();
}
BENCHMARK(BM_BrightnessProfileSave)->Unit(benchmark::kMillisecond);

// The change's settings write alone (with the link's end wait).
void BM_BrightnessSettingsWrite(benchmark::State& state) {
  Rig rig;
  if (!Prepared(rig, state)) return;
  for (auto _ : state) rig.host->Window().WriteCurrentSettings(rig.kb);
}
BENCHMARK(BM_BrightnessSettingsWrite)->Unit(benchmark::kMillisecond);

// "deng_same_mode" with the keyboard static: the four devices get its lighting.
void BM_SameModeFourDevices(benchmark::State& state) {
  Rig rig;
  if (!Prepared(rig, state)) return;
  LightInfo info = rig.kb->GetLightInfo();
  info.SelectItem = 5;  // static: a mode every family knows
  rig.kb->SetLightInfo(info);
  const std::shared_ptr<emulator::VirtualDevice>* devices[] = {&rig.keyboardDevice, &rig.mouseDevice, &rig.padDevice,
                                                               &rig.headsetDevice};
  long missed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (auto* d : devices) (*d)->ClearRecords();
    state.ResumeTiming();
    rig.Notify(DUI_MSGTYPE_CLICK, L"deng_same_mode");
    state.PauseTiming();
    for (auto* d : devices) missed += Rig::ConfigWrites(**d) == 0;
    state.ResumeTiming();
  }
  if (missed != 0) state.SkipWithError("a device was not written each time");
}
BENCHMARK(BM_SameModeFourDevices)->Unit(benchmark::kMillisecond);

// Its four profile saves alone.
void BM_SameModeProfileSaves(benchmark::State& state) {
  Rig rig;
  if (!Prepared(rig, state)) return;
  const auto devices = rig.Devices();
  for (auto _ : state)
    for (COstrelUSBDevice* d : devices) d->SaveProfile();
}
BENCHMARK(BM_SameModeProfileSaves)->Unit(benchmark::kMillisecond);

// Its four settings writes alone.
void BM_SameModeSettingsWrites(benchmark::State& state) {
  Rig rig;
  if (!Prepared(rig, state)) return;
  const auto devices = rig.Devices();
  for (auto _ : state)
    for (COstrelUSBDevice* d : devices) rig.host->Window().WriteCurrentSettings(d);
}
BENCHMARK(BM_SameModeSettingsWrites)->Unit(benchmark::kMillisecond);

}  // namespace
