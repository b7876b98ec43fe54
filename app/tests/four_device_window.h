// The real main window (headless) with four emulated devices of the brand in it, for the
// handler tests and bench_forwarders. No test framework: the benchmark uses it too.
#pragma once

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
#include "tests/support/hid_support.h"

namespace pellix::test {

inline constexpr char kFourDevicesSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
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

// The headset's one interface as the command link's wired interface.
inline bool AttachHeadset(CDeviceLink& link, const emulator::VirtualDevice& device) {
  const std::wstring path = device.PathOf(emulator::headset::kInterface, 1);
  if (!link.GetWiredInterface().Open(path.c_str(), TRUE, TRUE, TRUE, FALSE)) return false;
  link.SetLinkType(kLinkTypeWired);
  link.SetOpen(TRUE);
  return true;
}

// The real main window (headless) with the emulated keyboard, mouse, pad and headset attached to
// their pages, each in a tab of its own; the hot-plug thread stopped before they were plugged.
// Connect() runs the devices' connects (they wait on the clock: the caller sets it going), stops
// their light threads (nothing else on the links) and makes the keyboard current.
class FourDeviceWindow {
 public:
  FourDeviceWindow() {
    env.Folder().Write(L"skin/main.xml", kFourDevicesSkin);
    host = std::make_unique<MainWindowHost>();
    // Plugged once the hot-plug thread has ended: the devices are this rig's alone.
    CMainWndTestAccess::StopHotPlug(host->Window());
    keyboardDevice = bus.Plug(emulator::models::MakeKeyboard());
    mouseDevice = bus.Plug(emulator::models::MakeMouse());
    padDevice = bus.Plug(emulator::models::MakeLightBlockDevice());
    headsetDevice = bus.Plug(emulator::models::MakeHeadset());
    kb = Find<COstrelKeyboardDevice>(L"keyboard");
    if (kb) kb->SetPageXmlPath(L"XML/DeviceXml/keyboarddevice.xml");  // the page with its lighting page
    ms = Find<COstrelMouseDevice>(L"mouse");
    pad = Find<COstrelMousePadDevice>(L"pad");
    hs = Find<COstrelHS6533Device>(L"headset");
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
    attached = device_test::AttachCommandLink(kb->GetCommandLink(), *keyboardDevice, false) &&
               device_test::AttachCommandLink(ms->GetCommandLink(), *mouseDevice, false) &&
               device_test::AttachCommandLink(pad->GetCommandLink(), *padDevice, false) &&
               AttachHeadset(hs->GetCommandLink(), *headsetDevice);
  }
  ~FourDeviceWindow() { host.reset(); }

  // True when all four are connected and the keyboard is the current device.
  bool Connect() {
    if (!attached) return false;
    for (COstrelUSBDevice* d : std::vector<COstrelUSBDevice*>{kb, ms, pad, hs}) d->OnConnected();
    kb->StopLightThreads();
    ms->StopLightThread();
    pad->StopLightThread();
    hs->StopLightThread();
    tabs[0]->SelectDevice(true);
    ready = host->Window().GetCurrentDevice() == kb;
    return ready;
  }

  template <class T>
  T* Find(const wchar_t* name) {
    return dynamic_cast<T*>(Pm().FindControl(name));
  }
  DuiLib::CPaintManagerUI& Pm() { return *host->Window().GetPaintManager(); }
  void Notify(LPCTSTR type, LPCTSTR name) {
    DuiLib::CControlUI control;
    control.SetName(name);
    DuiLib::TNotifyUI msg;
    msg.sType = type;
    msg.pSender = &control;
    host->Window().Notify(msg);
  }
  std::vector<COstrelUSBDevice*> Devices() {
    CMainWnd& w = host->Window();
    return {w.KeyboardDevices()[0], w.MouseDevices()[0], w.PadDevices()[0], w.HeadsetDevices()[0]};
  }
  // The settings-area write reports (0x06) among the device's latest records.
  static std::size_t ConfigWrites(const emulator::VirtualDevice& device) {
    const std::vector<int> commands = device_test::CommandsTaken(device);
    return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), 0x06));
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
  COstrelMouseDevice* ms = nullptr;
  COstrelMousePadDevice* pad = nullptr;
  COstrelHS6533Device* hs = nullptr;
  std::vector<CDeviceOptionUI*> tabs;
  bool attached = false;
  bool ready = false;
};

}  // namespace pellix::test
