// A language chosen in the settings reaches the devices: a real CMainWnd (headless) with the
// pages of the emulated keyboard and mouse and a language file of two languages. The keyboard's
// key captions and the mouse's key list are shown in the new language, the keyboards' key-light
// layout number is the language index (from the start, too), and only a change the user made is
// written to the keyboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/tests/main_window_test_support.h"
#include "device_core/tests/device_test_host.h"
#include "device_core/tests/device_test_link.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_codec.h"
#include "devices/mouse_device.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/mouse_firmware.h"
#include "platform/dui/list.h"
#include "tests/support/hid_support.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

constexpr char kTwoDevicesSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1000,640">
  <VerticalLayout name="root">
    <HorizontalLayout height="40"><Button name="closebtn" virtualwnd="mainpage"/></HorizontalLayout>
    <HorizontalLayout name="device_select_layout" height="40"/>
    <VerticalLayout name="device_pages">
      <OstrelKeyboardDevice name="keyboard">
        <SelectPanel name="keyboard_device_key_light_0"><DeviceKeyButton name="key_64"/></SelectPanel>
        <Label name="text_test" visible="false"/>
      </OstrelKeyboardDevice>
      <OstrelMouseDevice name="mouse">
        <HorizontalLayout name="mouse_device_seting_layout">
          <SelectPanel name="mouse_picture"><DeviceKeyButton name="key_0"/></SelectPanel>
        </HorizontalLayout>
        <List name="device_setkeyinfo_list"/>
        <Label name="text_test" visible="false"/>
      </OstrelMouseDevice>
    </VerticalLayout>
    <VerticalLayout name="No_device_Link"/>
  </VerticalLayout>
</Window>
)";

// The key "A" (picture position 64) and the mouse's left button in two languages.
constexpr char kEnglish[] = R"xml(<Language><Text id="keyboard_key_A" value="A"/><Text id="Key_Set" value=" is "/>
<Text id="mouse_key_left" value="Left button"/></Language>)xml";
constexpr char kGerman[] = R"xml(<Language><Text id="keyboard_key_A" value="A (de)"/><Text id="Key_Set" value=" ist "/>
<Text id="mouse_key_left" value="Linke Taste"/></Language>)xml";
constexpr char kLanguages[] = R"({"Language": [
    {"Language_ID": 1033, "Language_name": "English", "Language_file": "lan_en.xml"},
    {"Language_ID": 1031, "Language_name": "Deutsch", "Language_file": "lan_de.xml"}]})";

class LanguageTest : public ::testing::Test {
 protected:
  LanguageTest() {
    env.Folder().Write(L"skin/main.xml", kTwoDevicesSkin);
    env.Folder().Write(L"skin/lan_en.xml", kEnglish);
    env.Folder().Write(L"skin/lan_de.xml", kGerman);
    env.WriteLanguageConfig(kLanguages);
    // The shipped default profiles (beside this program), which hold the devices' key lists.
    const std::filesystem::path shipped = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "DefaultData";
    for (const char* name : {"keyboard.Json", "mouse.Json"}) {
      std::ifstream in(shipped / name, std::ios::binary);
      env.Folder().Write(L"DefaultData/" + platform::FromUtf8(name),
                         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
  }
  ~LanguageTest() override {
    host.reset();
    COstrelKeyboardDevice::SetKeyLightLayout(0);
  }

  // The window, with the emulated keyboard (current) and mouse on their pages.
  void Open() {
    host = std::make_unique<MainWindowHost>();
    CMainWndTestAccess::StopHotPlug(host->Window());  // the devices are this fixture's alone
    keyboardDevice = bus.Plug(emulator::models::MakeKeyboard());
    mouseDevice = bus.Plug(emulator::models::MakeMouse());
    CPaintManagerUI& pm = *host->Window().GetPaintManager();
    kb = dynamic_cast<COstrelKeyboardDevice*>(pm.FindControl(_T("keyboard")));
    ms = dynamic_cast<COstrelMouseDevice*>(pm.FindControl(_T("mouse")));
    ASSERT_NE(kb, nullptr);
    ASSERT_NE(ms, nullptr);
    ASSERT_NE(keyboardDevice, nullptr);
    ASSERT_NE(mouseDevice, nullptr);
    SetUpPage(kb, L"keyboard", keyboard::kKeyPositions, keyboard::kKeyPositions, 0);
    SetUpPage(ms, L"mouse", mouse::kKeyCount, mouse::kLedCount, 1);
    ASSERT_TRUE(device_test::AttachCommandLink(kb->GetCommandLink(), *keyboardDevice, false));
    ASSERT_TRUE(device_test::AttachCommandLink(ms->GetCommandLink(), *mouseDevice, false));
    host->AddDeviceTab(ms, false);
    host->AddDeviceTab(kb, true);
    device_test::SleepReleaser release(10, 50);
    kb->OnConnected();
    ms->ReadDeviceInfo(0);
    ms->LoadProfile(1);
    ms->RefreshPage(1);
  }
  void SetUpPage(COstrelUSBDevice* d, const std::wstring& name, int keys, int leds, int index) {
    d->SetPageXmlPath((L"XML/DeviceXml/" + name + L"device.xml").c_str());
    d->SetOwnerWindow(host->Handle());
    d->SetKeyCount(keys);
    d->SetLedCount(leds);
    d->SetProfileId(L"profile1");
    d->SetDeviceName(name.c_str());
    d->SetDeviceIndex(index);
    d->SetLightConfigName(L"morvel_light");
    d->InitPage();
  }
  void Send(UINT message, WPARAM index) {
    device_test::SleepReleaser release(10, 50);
    host->Send(message, index);
  }
  std::wstring KeyTip() {
    return host->Window().GetPaintManager()->FindSubControlByName(kb, _T("key_64"))->GetToolTip().str();
  }
  // The name shown in the mouse's key list for its first key.
  std::wstring MouseKeyName() {
    auto* list = dynamic_cast<CListUI*>(host->Window().GetPaintManager()->FindSubControlByName(ms, _T("device_setkeyinfo_list")));
    auto* row = list != nullptr && list->GetCount() > 0 ? dynamic_cast<CContainerUI*>(list->GetItemAt(0)) : nullptr;
    return row != nullptr && row->GetCount() > 0 ? row->GetItemAt(0)->GetText().str() : L"(no row)";
  }
  std::size_t SettingsWrites() {
    auto lock = keyboardDevice->Lock();
    std::size_t n = 0;
    for (const auto& w : keyboardDevice->FirmwareAs<emulator::KeyboardFirmware>().Writes())
      n += w.command == 0x06 && w.framed && w.offset == 0;
    return n;
  }

  MainWindowEnvironment env;
  test_support::ScopedEmulatedBus bus;
  std::unique_ptr<MainWindowHost> host;
  std::shared_ptr<emulator::VirtualDevice> keyboardDevice, mouseDevice;
  COstrelKeyboardDevice* kb = nullptr;
  COstrelMouseDevice* ms = nullptr;
};

TEST_F(LanguageTest, TheSecondLanguageReachesTheKeyCaptionsTheMouseKeyListAndTheLayout) {
  Open();
  if (HasFatalFailure()) return;
  ASSERT_EQ(host->Window().GetLanguageIndex(), 0);
  EXPECT_EQ(KeyTip(), L"A is A");
  EXPECT_EQ(MouseKeyName(), L"Left button");
  EXPECT_EQ(COstrelKeyboardDevice::GetKeyLightLayout(), 0);

  // The settings window's change: shown in the new language, the layout set, the settings written.
  const std::size_t writes = SettingsWrites();
  Send(UWM_LANGUAGE_CHANGED, 1);
  EXPECT_EQ(KeyTip(), L"A (de) ist A (de)");
  EXPECT_EQ(MouseKeyName(), L"Linke Taste");
  EXPECT_EQ(COstrelKeyboardDevice::GetKeyLightLayout(), 1);
  EXPECT_EQ(SettingsWrites(), writes + 1);

  // Applied without the settings write.
  Send(UWM_LANGUAGE_APPLY, 0);
  EXPECT_EQ(KeyTip(), L"A is A");
  EXPECT_EQ(MouseKeyName(), L"Left button");
  EXPECT_EQ(COstrelKeyboardDevice::GetKeyLightLayout(), 0);
  EXPECT_EQ(SettingsWrites(), writes + 1);

  // An index the file does not hold changes nothing.
  Send(UWM_LANGUAGE_CHANGED, 5);
  EXPECT_EQ(KeyTip(), L"A is A");
  EXPECT_EQ(COstrelKeyboardDevice::GetKeyLightLayout(), 0);
  EXPECT_EQ(SettingsWrites(), writes + 1);
}

TEST_F(LanguageTest, TheLayoutIsTheStartLanguagesIndex) {
  env.SetRegistryValue(L"LANGUAGE", 1031);
  host = std::make_unique<MainWindowHost>();
  EXPECT_EQ(host->Window().GetLanguageIndex(), 1);
  EXPECT_EQ(COstrelKeyboardDevice::GetKeyLightLayout(), 1);
}

}  // namespace
