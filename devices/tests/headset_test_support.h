// A headset page in a headless window with its device object attached to the emulated headset
// the way the main window attaches it (names, counts and folders of the headset's template row),
// a temporary user data folder, an owner window that records what the headset sends it, and the
// LED reports the headset took.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device_core/json_file.h"
#include "devices/headset_device.h"
#include "devices/tests/mouse_pad_test_support.h"
#include "emulator/headset_firmware.h"
#include "pages/magic_control_ui.h"
#include "pages/own_widgets.h"
#include "pages/voice6533_control_ui.h"

namespace headset_test {

using pad_test::ClockReleaser;
using pad_test::MessageOwner;

inline void RegisterHeadsetControls() {
  device_test::RegisterDeviceControls();
  RegisterProfileBar();
  RegisterOwnWidgets();
  DuiLib::CControlFactory::GetInstance()->RegistControl(L"OstrelHS6533Device", &CreateOstrelHS6533Device);
}

// A headset page of a few controls: the device tab, the picture with its thirteen LEDs, the
// lighting page's mode combo, the voice changer and the equaliser and microphone page.
inline constexpr wchar_t kSmallHeadsetSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <VerticalLayout name="root">
    <DeviceOption name="hs_tab" height="40" />
    <OstrelHS6533Device name="hs">
      <SelectPanel name="hs6533_device_key_light">
        <DeviceKeyButton name="light_0" /><DeviceKeyButton name="light_1" /><DeviceKeyButton name="light_2" />
        <DeviceKeyButton name="light_3" /><DeviceKeyButton name="light_4" /><DeviceKeyButton name="light_5" />
        <DeviceKeyButton name="light_6" /><DeviceKeyButton name="light_7" /><DeviceKeyButton name="light_8" />
        <DeviceKeyButton name="light_9" /><DeviceKeyButton name="light_10" /><DeviceKeyButton name="light_11" />
        <DeviceKeyButton name="light_12" />
      </SelectPanel>
      <LightControl name="LightControlItem">
        <Combo name="light_combo_modeSelect" />
      </LightControl>
      <MagicControl name="MagicControlItem">
        <Option name="magic_enable_option" />
        <HorizontalLayout name="magic_option_layout">
          <Option name="magic_option_1" /><Option name="magic_option_2" />
          <Option name="magic_option_3" /><Option name="magic_option_4" />
        </HorizontalLayout>
      </MagicControl>
      <Voice6533Control name="Voice6533ControlItem">
        <Option name="6533_eq_option_1" /><Option name="6533_eq_option_2" /><Option name="6533_eq_option_3" />
        <Option name="6533_eq_option_4" /><Option name="6533_eq_option_5" /><Option name="6533_eq_option_6" />
        <Option name="6533_eq_option_7" /><Option name="6533_eq_option_8" /><Option name="6533_eq_option_9" />
        <Option name="6533_eq_option_10" /><Option name="6533_eq_option_11" /><Option name="6533_eq_option_12" />
        <Option name="6533_eq_option_13" />
        <HorizontalLayout name="custom_eq_option_layout">
          <Combo name="custom_eq_name_combo" /><Edit name="custom_eq_name_edit" />
        </HorizontalLayout>
        <Slider name="6533_eq_hz_slider_0" min="-20" max="20" /><Slider name="6533_eq_hz_slider_1" min="-20" max="20" />
        <Slider name="6533_eq_hz_slider_2" min="-20" max="20" /><Slider name="6533_eq_hz_slider_3" min="-20" max="20" />
        <Slider name="6533_eq_hz_slider_4" min="-20" max="20" /><Slider name="6533_eq_hz_slider_5" min="-20" max="20" />
        <Slider name="6533_eq_hz_slider_6" min="-20" max="20" /><Slider name="6533_eq_hz_slider_7" min="-20" max="20" />
        <Slider name="6533_eq_hz_slider_8" min="-20" max="20" /><Slider name="6533_eq_hz_slider_9" min="-20" max="20" />
        <Option name="6533_MicIn_option" /><Slider name="6533_MicIn_slider" min="0" max="100" />
        <Option name="6533_MicMoniter_option" /><Slider name="6533_MicMoniter_slider" min="0" max="100" />
      </Voice6533Control>
    </OstrelHS6533Device>
  </VerticalLayout>
</Window>)";

// Opens the headset's one interface as the command link's wired interface and marks it open.
inline bool AttachHeadsetLink(CDeviceLink& link, const emulator::VirtualDevice& device) {
  const std::wstring path = device.PathOf(emulator::headset::kInterface, 1);
  if (!link.GetWiredInterface().Open(path.c_str(), TRUE, TRUE, TRUE, FALSE)) return false;
  link.SetLinkType(kLinkTypeWired);
  link.SetOpen(TRUE);
  return true;
}

// One headset on the emulated bus, its page in a headless window and the device object attached
// to it. profileJson (when given) is written as the user's profile "profile1" before the page is
// built.
class HeadsetRig {
 public:
  explicit HeadsetRig(const emulator::LightBlockDescription& description = emulator::StandardHeadset(),
                      const wchar_t* skin = kSmallHeadsetSkin, const std::string& profileJson = {},
                      bool attach = true)
      : m_host(skin) {
    RegisterHeadsetControls();
    device = m_bus.Plug(emulator::models::MakeHeadset(description));
    if (!m_host.Open(800, 600)) return;
    hs = m_host.FindAs<COstrelHS6533Device>(L"hs");
    tab = m_host.FindAs<CDeviceOptionUI>(L"hs_tab");
    if (hs == nullptr || device == nullptr) return;
    hs->SetPageXmlPath(L"XML/DeviceXml/hs6533device.xml");
    hs->SetOwnerWindow(owner.GetHWND());
    hs->SetKeyCount(0);
    hs->SetLedCount(kHeadsetLedCount);
    hs->SetProfileId(L"profile1");
    hs->SetDeviceName(L"HD");
    hs->SetDeviceIndex(kHeadsetDeviceIndex);
    hs->SetLightConfigName(L"morvel_light");
    if (!profileJson.empty()) WriteTextFile((hs->GetUserDataFolder() + L"profile1.Json").str(), profileJson);
    if (tab != nullptr) tab->AttachDevice(hs);
    hs->InitPage();
    attached = !attach || AttachHeadsetLink(hs->GetCommandLink(), *device);
  }
  ~HeadsetRig() {
    if (hs != nullptr) hs->StopLightThread();
  }
  bool Ready() const { return hs != nullptr && attached; }

  emulator::HeadsetFirmware& Firmware() { return device->FirmwareAs<emulator::HeadsetFirmware>(); }
  std::vector<emulator::headset::LedReport> LedReports() {
    auto lock = device->Lock();
    return Firmware().LedReports();
  }
  void ClearLedReports() {
    auto lock = device->Lock();
    Firmware().ClearLedReports();
  }
  std::vector<int> Commands() const { return device_test::CommandsTaken(*device); }
  pellix::test::DuiHost& Host() { return m_host; }

 private:
  static void WriteTextFile(const std::wstring& path, const std::string& text) {
    std::FILE* f = std::fopen(platform::ToUtf8(path).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  pellix::test::DuiEnvironment m_env;
  devices_test::ScopedUserData m_userData;
  test_support::ScopedEmulatedBus m_bus;

 public:
  MessageOwner owner;
  std::shared_ptr<emulator::VirtualDevice> device;
  COstrelHS6533Device* hs = nullptr;
  CDeviceOptionUI* tab = nullptr;
  bool attached = false;

 private:
  pellix::test::DuiHost m_host;
};

}  // namespace headset_test
