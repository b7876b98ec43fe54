// The keyboard page's key and system tabs headless, with the shipped English texts: the key
// captions and tips from a table of assignments, the key selection, the system options, the light
// switch and the upload flag at the firmware, the custom per-key colours of mode 21 at the
// firmware, and a profile switch reported on an input thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <json/value.h>

#include "device_core/hid_device.h"
#include "device_core/json_file.h"
#include "devices/tests/keyboard_test_support.h"
#include "pages/device_key_button_ui.h"
#include "pages/light_control_ui.h"
#include "platform/dui/resource.h"

namespace {

using keyboard_test::ClockReleaser;
using keyboard_test::KeyboardRig;

// A keyboard that notes the threads its page refreshes ran on.
class ThreadNotingKeyboard : public COstrelKeyboardDevice {
 public:
  void RefreshPage(int flag) override {
    refreshThreads.push_back(std::this_thread::get_id());
    COstrelKeyboardDevice::RefreshPage(flag);
  }
  std::vector<std::thread::id> refreshThreads;
};

DuiLib::CControlUI* CreateThreadNotingKeyboard() { return new ThreadNotingKeyboard; }

constexpr wchar_t kKeyPageSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <VerticalLayout>
    <Label name="24g_device_Linkerror" visible="false" resourcetext="false" text="link error" />
    <ThreadNotingKeyboard name="keyboard">
      <SelectPanel name="keyboard_device_key_light_0">
        <DeviceKeyButton name="key_0" />
        <DeviceKeyButton name="key_16" />
        <DeviceKeyButton name="key_64" />
      </SelectPanel>
      <TabLayout name="device_function_switch"><Control /><Control /><Control /><Control /><Control /></TabLayout>
      <TabLayout name="device_key_function_switch"><Control /><Control /><Control /></TabLayout>
      <Label name="text_test" visible="false" />
      <Option name="polling_rate_option_0" /><Option name="polling_rate_option_1" />
      <Option name="polling_rate_option_2" /><Option name="polling_rate_option_3" />
      <Option name="winlockflag_option" /><Option name="wflag_option" /><Option name="6flag_option" />
      <Slider name="repeat_rate_slider" />
      <Option name="repeat_delay_check_0" /><Option name="repeat_delay_check_1" />
      <Option name="repeat_delay_check_2" /><Option name="repeat_delay_check_3" />
      <Label name="repeat_delay_time_label1" resourcetext="false" />
      <RichEdit name="repeat_input_richedit" />
      <Slider name="key_shake_slider" />
      <Edit name="key_shake_edit" />
      <Label name="key_shake_text" resourcetext="false" />
      <CheckBox name="check_light_on_off" />
      <HorizontalLayout name="light_mode_param_layout" />
      <TabLayout name="light_color_tablayout" />
      <Option name="keyboard_key_3" selected="true" />
      <LightControl name="LightControlItem">
        <Combo name="light_combo_modeSelect" />
        <Combo name="light_combo_custommodeSelect">
          <ListLabelElement text="slot 0" /><ListLabelElement text="slot 1" /><ListLabelElement text="slot 2" />
        </Combo>
      </LightControl>
      <KeySetControl name="KeySetControlItem">
        <VerticalLayout name="keyset_layout" />
      </KeySetControl>
    </ThreadNotingKeyboard>
  </VerticalLayout>
</Window>)";

const std::filesystem::path kLanguageFile = std::filesystem::path(PELLIX_RESOURCES_DIR) / "lan_en.xml";

// The shipped English text of a language key.
std::wstring T(const wchar_t* key) {
  LPCTSTR text = DuiLib::CResourceManager::GetInstance()->GetText(key);
  return text != nullptr ? text : key;
}

// Registers the page's keyboard class before the fixture's rig builds the page.
struct ThreadNotingKeyboardRegistered {
  ThreadNotingKeyboardRegistered() {
    DuiLib::CControlFactory::GetInstance()->RegistControl(L"ThreadNotingKeyboard", &CreateThreadNotingKeyboard);
  }
};

class KeyboardKeyPage : public ::testing::Test, private ThreadNotingKeyboardRegistered {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.Ready());
    ASSERT_TRUE(DuiLib::CResourceManager::GetInstance()->LoadLanguage(platform::FromUtf8(kLanguageFile.string()).c_str()));
  }
  void TearDown() override { DuiLib::CResourceManager::GetInstance()->ResetTextMap(); }
  void Connect() {
    ClockReleaser releaser;
    rig.keyboard->OnConnected();
    ASSERT_FALSE(rig.LinkErrorShown());
  }
  CDeviceKeyButtonUI* Button(const wchar_t* name) { return rig.Host().FindAs<CDeviceKeyButtonUI>(name); }
  template <class C>
  C* Find(const wchar_t* name) {
    return rig.Host().FindAs<C>(name);
  }
  void SetEntry(int position, BYTE type, BYTE code1, BYTE code2) {
    std::vector<KeyListEntry> list = rig.keyboard->GetKeyAssignments();
    list[position].type = type;
    list[position].code1 = code1;
    list[position].code2 = code2;
    rig.keyboard->SetKeyAssignments(list);
  }

  KeyboardRig rig{emulator::StandardKeyboard(), false, kKeyPageSkin};
};

TEST_F(KeyboardKeyPage, CaptionsAndTipsFromTheAssignments) {
  rig.keyboard->LoadProfile(1);
  // One macro, named like a language key: macro names are shown as written.
  Json::Value config;
  config["MacroInfo"][0]["MacroName"] = "close_text";
  config["MacroInfo"][0]["Guid"] = "g";
  ASSERT_EQ(WriteJsonFile((rig.keyboard->GetUserDataFolder() + L"macro.config").str(), config), 0);
  rig.keyboard->LoadLists();

  struct Case {
    const char* what;
    int position;  // 64 is A, 16 a place without a key of its own ("Null")
    BYTE type, code1, code2;
    std::wstring caption;  // empty: the button keeps its tip
    int defaultMark;
  };
  const std::wstring a = T(L"keyboard_key_A"), null = T(L"keyboard_key_NULL");
  const Case cases[] = {
      {"left Ctrl with A: two names joined", 64, 0x20, 0x01, 0x04, T(L"keyboard_key_LCtrl") + L"+" + a, 0},
      {"its own key", 64, 0x20, 0x00, 0x04, a, 1},
      {"no key", 64, 0x20, 0x00, 0x00, null, 0},
      {"no key where the default is none", 16, 0x20, 0x00, 0x00, null, 1},
      {"a right-Ctrl shortcut", 64, 0x20, 0x10, 0x06, T(L"custem_copy"), 0},
      {"macro 0 by its name", 64, 0x70, 0x00, 0x02, L"close_text", 0},
      {"macro past the names", 64, 0x71, 0x05, 0x00, L"", 0},
      {"gun key", 64, 0x72, 0x01, 0x00, L"关闭", 0},
      {"type 0x15", 64, 0x15, 0x00, 0x00, L"", 0},
      {"pointer move, bit 7", 64, 0x11, 0x00, 0x81, T(L"mouse_key_right_Swing"), 0},
      {"pointer move", 64, 0x11, 0x00, 0x7F, T(L"mouse_key_left_Swing"), 0},
      {"wheel, bit 7", 64, 0x12, 0x00, 0x80, T(L"mouse_key_down_Swing"), 0},
      {"mouse button by byte 1", 64, 0x10, 0x04, 0x09, T(L"mouse_key_middle"), 0},
      {"smart key", 64, 0xA0, 0x02, 0x07, T(L"mouse_key_smart_key"), 0},
      {"layer 0", 64, 0xA0, 0x00, 0x05, T(L"close_text"), 0},
      {"FN2", 64, 0xA0, 0x01, 0x01, T(L"keyboard_key_FN2"), 0},
      {"edit command by byte 1", 64, 0x22, 0x01, 0x00, T(L"custem_copy"), 0},
      {"edit command past the nine", 64, 0x22, 0x09, 0x00, L"", 0},
      {"mute", 64, 0x30, 0xE2, 0x00, T(L"media_mute"), 0},
      {"show window", 64, 0x23, 0x00, 0x00, T(L"show_window"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDeviceKeyButtonUI* button = rig.keyboard->GetKeyButtons()[c.position];
    ASSERT_NE(button, nullptr);
    button->SetToolTip(L"earlier tip");
    button->SetDefaultMark(7);
    SetEntry(c.position, c.type, c.code1, c.code2);
    rig.keyboard->RefreshKeyCaptions();
    if (c.caption.empty()) {
      EXPECT_EQ(button->GetToolTip().str(), L"earlier tip");
      EXPECT_EQ(button->GetDefaultMark(), 7);
      continue;
    }
    const std::wstring name = c.position == 64 ? a : null;
    EXPECT_EQ(button->GetToolTipTitle().str(), name);
    EXPECT_EQ(button->GetToolTip().str(), name + T(L"Key_Set") + c.caption);
    EXPECT_EQ(button->GetDefaultMark(), c.defaultMark);
  }
  EXPECT_EQ(Find<DuiLib::CRichEditUI>(L"repeat_input_richedit")->GetTipValue().str(), T(L"Repeat_input_text"));
}

TEST_F(KeyboardKeyPage, SelectingAKeyShowsItsEntryOnlyInsideTheListAndTakesTheRecordBack) {
  rig.keyboard->LoadProfile(1);
  auto* keySet = Find<CKeySetControlUI>(L"KeySetControlItem");
  SetEntry(64, 0x70, 2, 1);
  rig.keyboard->SelectKey(64);
  EXPECT_FALSE(Find<DuiLib::COptionUI>(L"keyboard_key_3")->IsSelected());
  EXPECT_EQ(keySet->GetCurrentKeyFunction(), (KeyFunction{64, KeyFunctionType::Macro, 2, 1, 0}));
  EXPECT_EQ(keySet->GetCurrentKeyFunction().keyCode, 64);
  EXPECT_EQ(keySet->GetDefaultKeyFunction(), (KeyFunction{64, KeyFunctionType::Key, 0, 0x04, 0}));

  // The key page's record comes back into the selected entry and the profile section.
  rig.keyboard->SetKeyAssignment({{64, KeyFunctionType::Media, 0xE2, 0x00, 0}, keySet->GetDefaultKeyFunction()});
  EXPECT_EQ(rig.keyboard->GetKeyAssignments()[64].Assignment(), 0x30E200u);
  EXPECT_EQ(rig.keyboard->GetProfile().ReadKeyList()[64].Assignment(), 0x30E200u);

  // A position outside the list: the page keeps what it showed, and no entry changes.
  for (int outside : {170, -1}) {
    rig.keyboard->SelectKey(outside);
    EXPECT_EQ(keySet->GetCurrentKeyFunction().type, KeyFunctionType::Macro) << "still the entry of 64";
    const auto before = rig.keyboard->GetKeyAssignments();
    rig.keyboard->SetKeyAssignment({{0, KeyFunctionType::Macro, 0, 0, 0}, {}});
    EXPECT_EQ(rig.keyboard->GetKeyAssignments(), before);
  }
}

TEST_F(KeyboardKeyPage, SystemOptionsOnThePage) {
  auto* label = Find<DuiLib::CLabelUI>(L"repeat_delay_time_label1");
  rig.keyboard->ShowRepeatDelay(2);
  EXPECT_EQ(label->GetText().str(), T(L"Repeat_Delay_Time") + L"750ms");
  rig.keyboard->ShowRepeatDelay(7);
  EXPECT_EQ(label->GetText().str(), T(L"Repeat_Delay_Time") + L"250ms");
  rig.keyboard->ShowKeyShake(0);
  EXPECT_EQ(Find<DuiLib::CLabelUI>(L"key_shake_text")->GetText().str(), L"3 ms");
  rig.keyboard->ShowKeyShake(4);
  EXPECT_EQ(Find<DuiLib::CLabelUI>(L"key_shake_text")->GetText().str(), L"15 ms");

  rig.keyboard->SetPollingRateOption(2);
  rig.keyboard->SetPollingRateOption(9);
  for (int i = 0; i < 4; ++i) {
    const std::wstring name = L"polling_rate_option_" + std::to_wstring(i);
    EXPECT_EQ(Find<DuiLib::COptionUI>(name.c_str())->IsSelected(), i == 0) << i;
  }
  rig.keyboard->SetRepeatDelayOption(3);
  EXPECT_TRUE(Find<DuiLib::COptionUI>(L"repeat_delay_check_3")->IsSelected());
  EXPECT_EQ(label->GetText().str(), T(L"Repeat_Delay_Time") + L"1000ms");
  rig.keyboard->SetWinLockOption(true);
  rig.keyboard->SetKey6FlagOption(true);
  EXPECT_TRUE(rig.keyboard->GetWinLockOption());
  EXPECT_FALSE(rig.keyboard->GetWFlagOption());
  EXPECT_TRUE(rig.keyboard->GetKey6FlagOption());
  rig.keyboard->SetRepeatRate(31);
  EXPECT_EQ(rig.keyboard->GetRepeatRate(), 31);

  auto* edit = Find<DuiLib::CEditUI>(L"key_shake_edit");
  for (auto [typed, value] : {std::pair{L"1000", 4}, {L"-3", 0}, {L"", 0}, {L"2", 2}}) {
    SCOPED_TRACE(typed);
    edit->SetText(typed);
    EXPECT_EQ(rig.keyboard->GetKeyShakeEditValue(), value);
  }
  rig.keyboard->SetKeyShake(3);
  EXPECT_EQ(rig.keyboard->GetKeyShake(), 3);
  EXPECT_EQ(edit->GetText().str(), L"3");
}

// The shipped page holds every system-option control: a connect shows the keyboard's options
// and the profile's host-side repeat settings on it.
TEST(KeyboardShippedPage, SystemOptionsShowWhatTheKeyboardAndTheProfileHold) {
  emulator::KeyboardDescription d = emulator::StandardKeyboard();
  for (auto& block : d.blocks) {
    block[19] = 0;  // W flag
    block[20] = 1;  // 6-key flag
    block[21] = 1;  // Windows-key lock
    block[22] = 2;  // polling rate index
    block[46] = 3;  // key debounce index
  }
  KeyboardRig rig(d, false, keyboard_test::kShippedPageSkin, keyboard_test::kShippedPageName);
  ASSERT_TRUE(rig.Ready());
  ASSERT_TRUE(DuiLib::CResourceManager::GetInstance()->LoadLanguage(platform::FromUtf8(kLanguageFile.string()).c_str()));
  {
    ClockReleaser releaser;
    rig.keyboard->OnConnected();
  }
  rig.keyboard->StopLightThreads();
  ASSERT_FALSE(rig.LinkErrorShown());
  auto find = [&](const wchar_t* name) { return rig.Host().Find(name); };
  auto option = [&](const std::wstring& name) { return rig.Host().FindAs<DuiLib::COptionUI>(name.c_str()); };
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(option(L"polling_rate_option_" + std::to_wstring(i)), nullptr) << i;
    EXPECT_EQ(option(L"polling_rate_option_" + std::to_wstring(i))->IsSelected(), i == 2) << i;
  }
  ASSERT_NE(option(L"winlockflag_option"), nullptr);
  EXPECT_TRUE(rig.keyboard->GetWinLockOption());
  EXPECT_FALSE(rig.keyboard->GetWFlagOption());
  EXPECT_TRUE(rig.keyboard->GetKey6FlagOption());
  EXPECT_EQ(rig.keyboard->GetKeyShake(), 3);
  ASSERT_NE(find(L"key_shake_text"), nullptr);
  EXPECT_EQ(find(L"key_shake_text")->GetText().str(), L"12 ms");

  // The repeat settings live only in the profile.
  KeyboardSystemStages stages = rig.keyboard->GetSystemSettings();
  stages.Repeat = 20;
  stages.RepeatDelay = 1;
  rig.keyboard->SetSystemSettings(stages);
  rig.keyboard->RefreshPage(1);
  EXPECT_EQ(rig.keyboard->GetRepeatRate(), 20);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(option(L"repeat_delay_check_" + std::to_wstring(i))->IsSelected(), i == 1) << i;
  ASSERT_NE(find(L"repeat_delay_time_label1"), nullptr);
  EXPECT_EQ(find(L"repeat_delay_time_label1")->GetText().str(), T(L"Repeat_Delay_Time") + L"500ms");
  auto* tryField = rig.Host().FindAs<DuiLib::CRichEditUI>(L"repeat_input_richedit");
  ASSERT_NE(tryField, nullptr);
  EXPECT_EQ(tryField->GetTipValue().str(), T(L"Repeat_input_text"));
  DuiLib::CResourceManager::GetInstance()->ResetTextMap();
}

TEST_F(KeyboardKeyPage, LightSwitchReachesTheBlockAndTheUploadFlagPassesOnlyScreenCommands) {
  Connect();
  auto* check = Find<DuiLib::CCheckBoxUI>(L"check_light_on_off");
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    check->SetCheck(on, false);
    {
      ClockReleaser releaser;
      rig.keyboard->OnLightOnOff();
    }
    EXPECT_EQ(rig.Firmware().Block(0)[16], on ? 0 : 1);
    EXPECT_EQ(Find<DuiLib::CControlUI>(L"light_mode_param_layout")->IsVisible(), on);
    EXPECT_EQ(rig.keyboard->GetSystemSettings().LightOnOff, on ? 1 : 0);
  }
  // With the link closed only the page follows.
  rig.keyboard->GetCommandLink().SetOpen(FALSE);
  check->SetCheck(false, false);
  rig.keyboard->OnLightOnOff();
  EXPECT_FALSE(Find<DuiLib::CControlUI>(L"light_color_tablayout")->IsVisible());
  EXPECT_EQ(rig.keyboard->GetSystemSettings().LightOnOff, 1);
  rig.keyboard->GetCommandLink().SetOpen(TRUE);

  rig.keyboard->SetUploading(1);
  rig.device->ClearRecords();
  {
    ClockReleaser releaser;
    rig.keyboard->SyncMacros(0);
    EXPECT_EQ(rig.keyboard->GetCommandLink().PrepareScreenUpload(), 1);
  }
  EXPECT_EQ(rig.CommandRuns(), (std::vector<int>{0x23}));
  EXPECT_EQ(rig.keyboard->IsUploading(), 1);
  rig.keyboard->SetUploading(0);
  {
    ClockReleaser releaser;
    EXPECT_EQ(rig.keyboard->SyncMacros(0), 1);
  }
}

TEST_F(KeyboardKeyPage, CustomKeyColoursOfMode21AtTheFirmware) {
  Connect();
  // The frame holds what the test and the operations put there: a running light thread would
  // paint it in the mode it has seen last (static red until it takes mode 21 in).
  rig.keyboard->StopLightThreads();
  auto* slots = Find<DuiLib::CComboUI>(L"light_combo_custommodeSelect");
  LightInfo light = rig.keyboard->GetLightInfo();
  light.Red = 10, light.Green = 20, light.Blue = 30;
  rig.keyboard->SetLightInfo(light);
  // Outside mode 21 nothing happens.
  rig.device->ClearRecords();
  EXPECT_EQ(rig.keyboard->ToggleCustomKeyColor(0), 0);
  EXPECT_EQ(rig.keyboard->SendCustomKeyColors(), 0);
  EXPECT_TRUE(rig.CommandRuns().empty());
  light.SelectItem = 21;
  rig.keyboard->SetLightInfo(light);

  // Esc (position 0) is LED 80 of the standard keyboard; the places without a key of their own
  // (16, 104, 126..169) are its key 124, LED 0. Position 169 is lit in the frame.
  rig.keyboard->SetLedColor(169, LedColor{7, 8, 9, 255});
  slots->SelectItem(2, false);
  const std::wstring profile = rig.keyboard->GetProfilePath().str();
  auto savedRed = [&] {
    return ReadJsonFile(profile)["Device"][0]["CustomLightMode"]["LightColorInfo"][2][0]["Red"].asInt();
  };
  const std::vector<std::uint8_t> lit = {10, 20, 30}, dark = {0, 0, 0};
  for (const auto& expected : {lit, dark}) {
    rig.device->ClearRecords();
    int result = 0;
    {
      ClockReleaser releaser;
      result = rig.keyboard->ToggleCustomKeyColor(0);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rig.CommandRuns(), (std::vector<int>{0x01, 0x0B, 0x02}));
    EXPECT_EQ(rig.OffsetsOf(0x0B).front(), 0) << "page 0";
    const auto colours = rig.Firmware().KeyColors(0, 375);
    EXPECT_EQ(std::vector<std::uint8_t>(colours.begin() + 240, colours.begin() + 243), expected);
    EXPECT_EQ(std::vector<std::uint8_t>(colours.begin(), colours.begin() + 3), dark)
        << "positions after the first whose LED is 0 are left out";
    EXPECT_EQ(savedRed(), expected[0]) << "the profile is written on every toggle";
  }

  // All keys: the LED-0 positions are not skipped, so the last of them (169) gives LED 0.
  rig.device->ClearRecords();
  {
    ClockReleaser releaser;
    EXPECT_EQ(rig.keyboard->SendCustomKeyColors(), 1);
  }
  EXPECT_EQ(rig.CommandRuns(), (std::vector<int>{0x01, 0x0B, 0x02}));
  EXPECT_EQ(rig.Firmware().KeyColors(0, 3), (std::vector<std::uint8_t>{7, 8, 9}));

  // No slot chosen: only the frame changes.
  slots->SelectItem(-1, false);
  rig.device->ClearRecords();
  EXPECT_EQ(rig.keyboard->ToggleCustomKeyColor(0), 0);
  // The colour (its brightness is the light thread's: mode 21 shows the custom colours at the level).
  const LedColor toggled = rig.keyboard->GetLedColor(0);
  EXPECT_EQ((RgbTriple{toggled.red, toggled.green, toggled.blue}), (RgbTriple{10, 20, 30}));
  EXPECT_TRUE(rig.CommandRuns().empty());
  EXPECT_EQ(savedRed(), 0);

  // A failed colour write is reported, and the send of all keys pauses 200 ms after it.
  slots->SelectItem(1, false);
  rig.Firmware().FailCommand(0x0B, 0, 0xFF);
  rig.Firmware().FailCommand(0x0B, 0, 0xFF);
  {
    ClockReleaser releaser;
    EXPECT_EQ(rig.keyboard->ToggleCustomKeyColor(0), -102);
  }
  ClockReleaser releaser;
  EXPECT_EQ(rig.keyboard->SendCustomKeyColors(), -102);
  EXPECT_GE(releaser.Released(), 200);
}

TEST_F(KeyboardKeyPage, CustomColourSlotsLoadReloadAndFill) {
  Connect();
  rig.keyboard->StopLightThreads();  // the frame holds what the operations put there
  auto* slots = Find<DuiLib::CComboUI>(L"light_combo_custommodeSelect");
  CKeyboardProfiledata& profile = rig.keyboard->GetProfile();
  const std::wstring file = rig.keyboard->GetProfilePath().str();
  auto saved = [&] { return ReadJsonFile(file)["Device"][0]["CustomLightMode"]; };
  auto sentAtEsc = [&] {  // Esc (position 0) is LED 80 of the standard keyboard
    const auto colours = rig.Firmware().KeyColors(0, 375);
    return std::vector<std::uint8_t>(colours.begin() + 240, colours.begin() + 243);
  };
  auto rgb = [&](int led) {
    const LedColor c = rig.keyboard->GetLedColor(led);
    return std::vector<std::uint8_t>{c.red, c.green, c.blue};
  };
  LightInfo light = rig.keyboard->GetLightInfo();
  light.SelectItem = 21;
  light.Red = 10, light.Green = 20, light.Blue = 30;
  rig.keyboard->SetLightInfo(light);

  // A slot: shown on the page, the profile's group, saved. No slot: only the page follows.
  rig.keyboard->SelectCustomLightSlot(2);
  EXPECT_EQ(slots->GetCurSel(), 2);
  EXPECT_EQ(profile.GetCustomLightGroupIndex(), 2);
  EXPECT_EQ(saved()["CustomLightModeGroupIndex"].asInt(), 2);
  rig.keyboard->SelectCustomLightSlot(-1);
  EXPECT_EQ(slots->GetCurSel(), -1);
  EXPECT_EQ(profile.GetCustomLightGroupIndex(), 2);

  // Group 1 of the profile into the frame, onto the page and to the keyboard.
  std::vector<LedColor> group(170, LedColor{0, 0, 0, 255});
  group[0] = LedColor{5, 6, 7, 255};
  profile.WriteCustomLightColors(group, 1);
  profile.SetCustomLightGroupIndex(1);
  rig.device->ClearRecords();
  {
    ClockReleaser releaser;
    rig.keyboard->LoadCustomLightColors();
  }
  EXPECT_EQ(rgb(0), (std::vector<std::uint8_t>{5, 6, 7}));
  EXPECT_EQ(slots->GetCurSel(), 1);
  EXPECT_EQ(rig.CommandRuns(), (std::vector<int>{0x01, 0x0B, 0x02}));
  EXPECT_EQ(sentAtEsc(), (std::vector<std::uint8_t>{5, 6, 7}));
  // Reloaded after the group changed: the page keeps what it shows.
  slots->SelectItem(0, false);
  group[0] = LedColor{8, 9, 10, 255};
  profile.WriteCustomLightColors(group, 1);
  {
    ClockReleaser releaser;
    rig.keyboard->ReloadCustomLightColors();
  }
  EXPECT_EQ(rgb(0), (std::vector<std::uint8_t>{8, 9, 10}));
  EXPECT_EQ(slots->GetCurSel(), 0);
  EXPECT_EQ(sentAtEsc(), (std::vector<std::uint8_t>{8, 9, 10}));

  // Filled with the light colour: the brightness stays, the page's group 0 stores it.
  rig.keyboard->SetLedColor(5, LedColor{1, 1, 1, 77});
  {
    ClockReleaser releaser;
    rig.keyboard->FillCustomLightColors(1);
  }
  EXPECT_EQ(rig.keyboard->GetLedColor(5), (LedColor{10, 20, 30, 77}));
  EXPECT_EQ(sentAtEsc(), (std::vector<std::uint8_t>{10, 20, 30}));
  EXPECT_EQ(saved()["LightColorInfo"][0][5]["Red"].asInt(), 10);
  EXPECT_EQ(saved()["LightColorInfo"][0][5]["Alpha"].asInt(), 77);
  // Black without a slot on the page: sent, nothing stored.
  slots->SelectItem(-1, false);
  {
    ClockReleaser releaser;
    rig.keyboard->FillCustomLightColors(0);
  }
  EXPECT_EQ(rgb(0), (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(sentAtEsc(), (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(profile.ReadCustomLightColors(0, 170)[5].red, 10);
  EXPECT_EQ(saved()["LightColorInfo"][0][5]["Red"].asInt(), 10);

  // Outside the custom-colour mode the frame takes the group, nothing is sent.
  light.SelectItem = 5;
  rig.keyboard->SetLightInfo(light);
  rig.device->ClearRecords();
  rig.keyboard->ReloadCustomLightColors();
  EXPECT_EQ(rgb(0), (std::vector<std::uint8_t>{8, 9, 10}));
  EXPECT_TRUE(rig.CommandRuns().empty());
}

// A slot other than 0 chosen as the main window chooses it (the slot in the profile and in the
// settings block, its colours reloaded), a key toggled in it: the keyboard keeps the colours in
// that slot's page, so the read-back of a reconnect in the custom-colour mode finds them again and
// the profile's group keeps them.
TEST_F(KeyboardKeyPage, ASlotsColoursSurviveTheReadBackOfAReconnect) {
  Connect();
  rig.keyboard->StopLightThreads();
  LightInfo light = rig.keyboard->GetLightInfo();
  light.SelectItem = 21;
  light.Red = 10, light.Green = 20, light.Blue = 30;
  rig.keyboard->SetLightInfo(light);
  constexpr int kSlot = 1;
  {
    ClockReleaser releaser;
    rig.keyboard->SelectCustomLightSlot(kSlot);
    light.CustomGroup = kSlot;
    rig.keyboard->SetLightInfo(light);
    rig.keyboard->SaveProfile();
    rig.keyboard->WriteSettings(0, 0, 1, 0, 0);
    rig.keyboard->ReloadCustomLightColors();
    EXPECT_EQ(rig.keyboard->ToggleCustomKeyColor(0), 1);  // Esc, LED 80 of the standard keyboard
  }
  const std::vector<std::uint8_t> lit = {10, 20, 30};
  auto atEsc = [&](int page) {
    const auto colours = rig.Firmware().KeyColors(page, 375);
    return std::vector<std::uint8_t>(colours.begin() + 240, colours.begin() + 243);
  };
  EXPECT_EQ(atEsc(kSlot), lit) << "the slot's page";
  auto savedEsc = [&] {
    const Json::Value c = ReadJsonFile(rig.keyboard->GetProfilePath().str())["Device"][0]["CustomLightMode"];
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(c["LightColorInfo"][kSlot][0]["Red"].asInt()),
                                     static_cast<std::uint8_t>(c["LightColorInfo"][kSlot][0]["Green"].asInt()),
                                     static_cast<std::uint8_t>(c["LightColorInfo"][kSlot][0]["Blue"].asInt())};
  };
  ASSERT_EQ(savedEsc(), lit);

  rig.keyboard->SetLedColor(0, LedColor{});
  int profileIndex = -1;
  {
    ClockReleaser releaser;
    ASSERT_EQ(rig.keyboard->ReadSettings(&profileIndex), 1);
  }
  EXPECT_EQ(rig.keyboard->GetLightInfo().CustomGroup, kSlot);
  const LedColor esc = rig.keyboard->GetLedColor(0);
  EXPECT_EQ((std::vector<std::uint8_t>{esc.red, esc.green, esc.blue}), lit) << "the frame after the read-back";
  EXPECT_EQ(savedEsc(), lit) << "the profile's group after the read-back";
}

TEST_F(KeyboardKeyPage, ApplyingTheCustomColourModeLoadsTheProfilesGroupEachTime) {
  Connect();
  rig.keyboard->StopLightThreads();
  CKeyboardProfiledata& profile = rig.keyboard->GetProfile();
  std::vector<LedColor> group(170, LedColor{0, 0, 0, 255});
  group[0] = LedColor{40, 50, 60, 255};
  profile.WriteCustomLightColors(group, 2);
  profile.SetCustomLightGroupIndex(2);
  LightInfo light = profile.ReadLightInfo();
  light.SelectItem = 21;
  profile.WriteLightInfo(light);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    rig.keyboard->SetLedColor(0, LedColor{});
    rig.device->ClearRecords();
    {
      ClockReleaser releaser;
      rig.keyboard->ApplyProfile();
    }
    EXPECT_EQ(rig.keyboard->GetLedColor(0), (LedColor{40, 50, 60, 255}));
    EXPECT_EQ(Find<DuiLib::CComboUI>(L"light_combo_custommodeSelect")->GetCurSel(), 2);
    EXPECT_EQ(rig.CommandRuns(), (std::vector<int>{0x01, 0x0B, 0x02})) << "sent on every apply of the mode";
  }
}

TEST_F(KeyboardKeyPage, AProfileSwitchOnTheKeyboardRefreshesThePageOnTheUserInterfaceThread) {
  Connect();
  auto* keyboard = dynamic_cast<ThreadNotingKeyboard*>(rig.keyboard);
  ASSERT_NE(keyboard, nullptr);
  // The input collection as an input thread reads it.
  CHidDevice input;
  ASSERT_TRUE(input.Open(rig.device->ConsumerPath().c_str(), TRUE, FALSE, TRUE, FALSE));
  auto readAndPass = [&] {
    ClockReleaser releaser(1000);  // a read that found nothing ends at its time-out
    std::thread reader([&] {
      BYTE report[8] = {};
      DWORD got = 0;
      if (input.ReadReport(report, sizeof report, &got, 5000) && got >= 3)
        keyboard->OnProfileSwitch(static_cast<WORD>(report[1] | report[2] << 8));
    });
    reader.join();
  };
  KeyboardSystemStages stages = keyboard->GetSystemSettings();
  stages.KeyShake = 3;
  keyboard->SetSystemSettings(stages);  // shown by the next page refresh
  keyboard->refreshThreads.clear();

  ASSERT_TRUE(emulator::models::SwitchProfile(*rig.device, 3));
  readAndPass();
  EXPECT_EQ(keyboard->GetOnDeviceProfile(), 3);
  EXPECT_TRUE(keyboard->refreshThreads.empty()) << "not on the input thread";
  device_test::Step(kProfileSwitchRefreshMs);
  ASSERT_EQ(keyboard->refreshThreads.size(), 1u);
  EXPECT_EQ(keyboard->refreshThreads[0], std::this_thread::get_id());
  EXPECT_EQ(Find<DuiLib::CEditUI>(L"key_shake_edit")->GetText().str(), L"3");

  // Another usage, and any usage over a closed link, change nothing.
  ASSERT_TRUE(rig.device->SendConsumerUsage(0x1223));
  readAndPass();
  rig.keyboard->GetCommandLink().SetOpen(FALSE);
  ASSERT_TRUE(emulator::models::SwitchProfile(*rig.device, 1, true));
  readAndPass();
  device_test::Step(100);
  EXPECT_EQ(keyboard->GetOnDeviceProfile(), 3);
  EXPECT_EQ(keyboard->refreshThreads.size(), 1u);
}

}  // namespace
