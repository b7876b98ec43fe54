// A keyboard page in a headless window with its device object attached to a keyboard of the
// emulated bus the way the main window attaches it, a temporary user data folder, an owner window
// that records the firmware-update requests, and a clock releaser for the waits of the sequences.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device_core/tests/device_test_host.h"
#include "device_core/tests/device_test_link.h"
#include "devices/keyboard_device.h"
#include "devices/tests/user_data_folder.h"
#include "emulator/keyboard_firmware.h"
#include "pages/device_profile_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/macro_control_ui.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"
#include "tests/support/hid_support.h"

namespace keyboard_test {

// Releases the waits of the sequences by stepping the clock (device_test_host.h): 10 ms steps, or
// longer ones for reads that wait out their time-outs.
class ClockReleaser : public device_test::SleepReleaser {
 public:
  explicit ClockReleaser(std::uint32_t stepMs = kReleaseStepMs) : SleepReleaser(stepMs, 50) {}
};

using devices_test::ScopedUserData;

// A window that stands for the main window: records UWM_FIRMWARE_UPDATE_REQUEST and runs a hook
// on it (a test's way to act in the middle of the connect).
class FirmwareRequestOwner {
 public:
  struct Request {
    WPARAM productId;
    LPARAM release;
  };
  FirmwareRequestOwner() {
    m_hwnd = platform::CreateWindowHandle([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg == UWM_FIRMWARE_UPDATE_REQUEST) {
        requests.push_back({wParam, lParam});
        if (onRequest) onRequest();
      }
      return 0;
    });
  }
  ~FirmwareRequestOwner() { DestroyWindow(m_hwnd); }
  FirmwareRequestOwner(const FirmwareRequestOwner&) = delete;
  FirmwareRequestOwner& operator=(const FirmwareRequestOwner&) = delete;
  HWND GetHWND() const { return m_hwnd; }

  std::vector<Request> requests;
  std::function<void()> onRequest;

 private:
  HWND m_hwnd = nullptr;
};

// The control classes a keyboard page names.
inline void RegisterKeyboardControls() {
  device_test::RegisterDeviceControls();
  DuiLib::CControlFactory::GetInstance()->RegistControl(L"OstrelKeyboardDevice", &CreateOstrelKeyboardDevice);
  DuiLib::CControlFactory::GetInstance()->RegistControl(L"CKeySetControlUI", &CreateKeySetControlUI);
  DuiLib::CControlFactory::GetInstance()->RegistControl(L"CMacroControlUI", &CreateMacroControlUI);
  RegisterProfileBar();
}

// A keyboard page of a few controls: the link-error label, the key-light container with three
// keys (FN and FN2 among them), the function tabs and the page's edits.
inline constexpr wchar_t kSmallKeyboardSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <VerticalLayout name="root">
    <Label name="24g_device_Linkerror" visible="false" resourcetext="false" text="link error" />
    <OstrelKeyboardDevice name="keyboard">
      <SelectPanel name="keyboard_device_key_light_0">
        <DeviceKeyButton name="key_0" userdata="light_0" />
        <DeviceKeyButton name="key_110" userdata="light_110" />
        <DeviceKeyButton name="key_112" userdata="light_112" />
      </SelectPanel>
      <TabLayout name="device_function_switch"><Control /><Control /><Control /><Control /><Control /></TabLayout>
      <TabLayout name="device_key_function_switch"><Control /><Control /><Control /></TabLayout>
      <Edit name="frame_interval_time_edit" />
      <Slider name="key_shake_slider" />
      <Edit name="key_shake_edit" />
    </OstrelKeyboardDevice>
  </VerticalLayout>
</Window>)";

// The small keyboard page with the macro page's list and the key page's macro combo.
inline std::wstring SkinWithMacroPage() {
  std::wstring skin = kSmallKeyboardSkin;
  const std::wstring pages = LR"(<MacroControl name="MacroControlItem"><List name="macro_name_list" /></MacroControl>
      <KeySetControl name="KeySetControlItem"><Combo name="keyset_macro_combo" /></KeySetControl>)";
  skin.insert(skin.find(L"<SelectPanel"), pages);
  return skin;
}

// A window holding the shipped keyboard page (its device object is "keyboard_device_page").
inline constexpr wchar_t kShippedPageSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="900,700">
  <VerticalLayout name="root">
    <Include source="skin/XML/DeviceXml/keyboarddevice.xml" />
  </VerticalLayout>
</Window>)";
inline constexpr wchar_t kShippedPageName[] = L"keyboard_device_page";

// One keyboard (wired or behind its receiver) on the emulated bus, its page in a headless window
// and the device object attached to it.
class KeyboardRig {
 public:
  // pageName: the name of the page's device object in skin.
  KeyboardRig(const emulator::KeyboardDescription& description, bool receiver, const wchar_t* skin = kSmallKeyboardSkin,
              const wchar_t* pageName = L"keyboard")
      : m_receiver(receiver), m_host(skin) {
    RegisterKeyboardControls();
    device = m_bus.Plug(emulator::models::MakeKeyboard(description, receiver));
    if (!m_host.Open(800, 600)) return;
    keyboard = m_host.FindAs<COstrelKeyboardDevice>(pageName);
    if (keyboard == nullptr || device == nullptr) return;
    keyboard->SetPageXmlPath(L"XML/DeviceXml/keyboarddevice.xml");
    keyboard->SetOwnerWindow(owner.GetHWND());
    keyboard->SetKeyCount(keyboard::kKeyPositions);
    keyboard->SetLedCount(keyboard::kKeyPositions);
    keyboard->SetProfileId(L"profile1");
    keyboard->SetDeviceName(L"keyboard");
    keyboard->SetDeviceIndex(0);
    keyboard->SetLightConfigName(L"morvel_light");
    keyboard->InitPage();
    attached = device_test::AttachCommandLink(keyboard->GetCommandLink(), *device, receiver);
  }
  bool Ready() const { return keyboard != nullptr && attached; }

  emulator::KeyboardFirmware& Firmware() { return device->FirmwareAs<emulator::KeyboardFirmware>(); }
  // The command bytes the keyboard took, with each run of one command as one entry.
  std::vector<int> CommandRuns() const {
    std::vector<int> runs;
    for (int c : device_test::CommandsTaken(*device))
      if (runs.empty() || runs.back() != c) runs.push_back(c);
    return runs;
  }
  int Count(int command) const {
    const auto all = device_test::CommandsTaken(*device);
    return static_cast<int>(std::count(all.begin(), all.end(), command));
  }
  // Requests of a command with their 16-bit offsets.
  std::vector<int> OffsetsOf(int command) const {
    std::vector<int> offsets;
    for (const auto& w : device->Writes())
      if (w.report.size() == 64 && w.report[0] == 4 && w.report[3] == command) offsets.push_back(w.report[5] | w.report[6] << 8);
    return offsets;
  }
  bool LinkErrorShown() { return m_host.Find(L"24g_device_Linkerror")->IsVisible(); }
  pellix::test::DuiHost& Host() { return m_host; }

 private:
  pellix::test::DuiEnvironment m_env;
  ScopedUserData m_userData;
  test_support::ScopedEmulatedBus m_bus;
  bool m_receiver;

 public:
  FirmwareRequestOwner owner;
  std::shared_ptr<emulator::VirtualDevice> device;
  COstrelKeyboardDevice* keyboard = nullptr;
  bool attached = false;

 private:
  pellix::test::DuiHost m_host;
};

}  // namespace keyboard_test
