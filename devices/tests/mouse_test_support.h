// A mouse page in a headless window with its device object attached to a mouse of the emulated
// bus the way the main window attaches it, a temporary user data folder and helpers to write the
// macro and gun files the uploads read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "device_core/json_file.h"
#include "device_core/tests/device_test_host.h"
#include "device_core/tests/device_test_link.h"
#include "devices/mouse_device.h"
#include "devices/tests/keyboard_test_support.h"
#include "emulator/mouse_firmware.h"
#include "pages/key_set_control_ui.h"
#include "pages/shoot_control_ui.h"
#include "tests/support/dui_support.h"
#include "tests/support/hid_support.h"

namespace mouse_test {

using keyboard_test::ClockReleaser;
using keyboard_test::ScopedUserData;

inline void RegisterMouseControls() {
  device_test::RegisterDeviceControls();
  DuiLib::CControlFactory::GetInstance()->RegistControl(L"CKeySetControlUI", &CreateKeySetControlUI);
}

// The builder callback of the main window's part: the mouse page element.
inline DuiLib::CControlUI* CreateMouseElement(LPCTSTR name) {
  return std::wstring(name) == L"OstrelMouseDevice" ? new COstrelMouseDevice : nullptr;
}

// A mouse page of a few controls: the picture panel with the keys (key 3 also the logo) and the
// "light_0_" buttons out of order, two DPI stage rows, the polling options, the key list.
inline constexpr wchar_t kSmallMouseSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <VerticalLayout name="root">
    <OstrelMouseDevice name="mouse">
      <Label name="text_test" visible="false" />
      <Label name="device_tishi_info" />
      <TabLayout name="mouse_device_seting_layout">
        <SelectPanel name="mouse_picture">
          <DeviceKeyButton name="key_0" />
          <DeviceKeyButton name="key_1" />
          <DeviceKeyButton name="key_3" tooltip="logo" />
          <DeviceKeyButton name="key_4" userdata="light_14" />
          <DeviceKeyButton name="light_0_2" />
          <DeviceKeyButton name="light_0_0" />
          <DeviceKeyButton name="light_0_1" />
          <DeviceKeyButton name="light_2" />
        </SelectPanel>
        <Control name="second_tab" />
      </TabLayout>
      <HorizontalLayout name="mouse_option_layout">
        <Option name="mouse_device_seting_option_0" />
        <Option name="mouse_device_seting_option_1" />
      </HorizontalLayout>
      <HorizontalLayout name="DPI_layout_0"><Option name="DPI_enable_check_0" /><Option name="DPI_select_check_0" />
        <Slider name="DPI_slider_0" /><Edit name="DPI_edit_0" /><Control name="DPI_color_option_0" /></HorizontalLayout>
      <HorizontalLayout name="DPI_layout_1"><Option name="DPI_enable_check_1" /><Option name="DPI_select_check_1" />
        <Slider name="DPI_slider_1" /><Edit name="DPI_edit_1" /><Control name="DPI_color_option_1" /></HorizontalLayout>
      <HorizontalLayout name="DPI_layout_2"><Option name="DPI_enable_check_2" /><Option name="DPI_select_check_2" />
        <Slider name="DPI_slider_2" /><Edit name="DPI_edit_2" /><Control name="DPI_color_option_2" /></HorizontalLayout>
      <Option name="polling_rate_option_0" /><Option name="polling_rate_option_1" /><Option name="polling_rate_option_2" />
      <Option name="polling_rate_option_3" /><Option name="polling_rate_option_4" />
      <List name="device_setkeyinfo_list" />
      <TabLayout name="device_function_switch"><Control /><Control /><Control /><Control /><Control /></TabLayout>
      <TabLayout name="device_key_function_switch"><Control /><Control /><Control /></TabLayout>
    </OstrelMouseDevice>
  </VerticalLayout>
</Window>)";

// One mouse (wired or behind its receiver) on the emulated bus, its page in a headless window and
// the device object attached as the main window attaches it.
class MouseRig {
 public:
  MouseRig(const emulator::MouseDescription& description, bool receiver, const wchar_t* skin = kSmallMouseSkin)
      : m_receiver(receiver), m_host(skin, &CreateMouseElement) {
    RegisterMouseControls();
    device = m_bus.Plug(emulator::models::MakeMouse(description, receiver));
    if (!m_host.Open(800, 600)) return;
    mouse = m_host.FindAs<COstrelMouseDevice>(L"mouse");
    if (mouse == nullptr || device == nullptr) return;
    mouse->SetPageXmlPath(L"XML/DeviceXml/mousedevice.xml");
    mouse->SetKeyCount(mouse::kKeyCount);
    mouse->SetLedCount(mouse::kLedCount);
    mouse->SetProfileId(L"profile1");
    mouse->SetDeviceName(L"mouse");
    mouse->SetDeviceIndex(1);
    mouse->SetLightConfigName(L"morvel_light");
    mouse->SetLogoLedIndex(14);
    mouse->InitPage();
    attached = device_test::AttachCommandLink(mouse->GetCommandLink(), *device, receiver);
  }
  bool Ready() const { return mouse != nullptr && attached; }
  emulator::MouseFirmware& Firmware() { return device->FirmwareAs<emulator::MouseFirmware>(); }
  std::vector<int> Commands() const { return device_test::CommandsTaken(*device); }
  void ClearCommands() { device->ClearRecords(); }
  pellix::test::DuiHost& Host() { return m_host; }
  std::wstring UserFolder() const { return mouse->GetUserDataFolder().str(); }
  // Writes a file of the mouse's user data folder.
  void WriteUserFile(const std::wstring& name, const std::string& text) {
    WriteJsonText(UserFolder() + name, text);
  }
  static void WriteJsonText(const std::wstring& path, const std::string& text) {
    FILE* f = fopen(platform::ToUtf8(path).c_str(), "wb");
    if (f == nullptr) return;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }

 private:
  pellix::test::DuiEnvironment m_env;
  ScopedUserData m_userData;
  test_support::ScopedEmulatedBus m_bus;
  bool m_receiver;

 public:
  std::shared_ptr<emulator::VirtualDevice> device;
  COstrelMouseDevice* mouse = nullptr;
  bool attached = false;

 private:
  pellix::test::DuiHost m_host;
};

// A macro file's text with n key events.
inline std::string MacroFile(int n) {
  std::string text = "{\"Events\": [";
  for (int i = 0; i < n; ++i)
    text += std::string(i ? "," : "") + "{\"Action\": \"down\", \"Button\": " + std::to_string(4 + i) +
            ", \"Delay\": \"" + std::to_string(10 * i) + "\", \"Type\": 10}";
  return text + "]}";
}

}  // namespace mouse_test
