// The mouse page: the build from a small skin (key and LED buttons, "light_0_" buttons met out of
// order, the logo, a skin without the settings layout), the DPI rows with the two-rate scale and
// the lock on the last enabled stage, the polling options, the key-information list and tool tips,
// the logo tool tip, the hint hidden on every function page, and the profile operations.
#include <gtest/gtest.h>

#include "device_core/json_access.h"
#include "devices/tests/mouse_test_support.h"
#include "pages/device_key_button_ui.h"
#include "pages/macro_control_ui.h"

namespace {

using mouse_test::ClockReleaser;
using mouse_test::MouseRig;

// The expected pointers come from looking controls up by name in the window, so each check
// compares what the page stored while it was built with what the skin really holds.
TEST(MousePageBuild, ButtonsFromTheSmallSkin) {
  MouseRig rig(emulator::StandardMouse(), false);
  ASSERT_TRUE(rig.Ready());
  COstrelMouseDevice& m = *rig.mouse;
  const auto& keys = m.GetKeyButtons();
  EXPECT_EQ(keys[0], rig.Host().Find(L"key_0"));
  EXPECT_EQ(keys[3], rig.Host().Find(L"key_3"));
  // Slots follow the number in the control's name, not the order of the buttons: the skin goes
  // from key_1 to key_3, so slot 2 stays null and code that walks the list has to expect gaps.
  EXPECT_EQ(keys[2], nullptr);
  EXPECT_EQ(m.GetLogoButton(), keys[3]) << "key 3 with the tool tip logo is also the logo";
  EXPECT_EQ(m.GetLedButtons()[14], rig.Host().Find(L"key_4")) << "user data light_14";
  EXPECT_EQ(m.GetLedButtons()[2], rig.Host().Find(L"light_2"));
  const auto& zero = m.GetLightZeroButtons();
  // An ASSERT, because the loop below indexes three entries and would read past the end of a
  // shorter list.
  ASSERT_EQ(zero.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(zero[i], rig.Host().Find((L"light_0_" + std::to_wstring(i)).c_str())) << "met out of order: " << i;
  EXPECT_EQ(m.GetPicturePanel(), rig.Host().Find(L"mouse_picture"));
  auto* option0 = rig.Host().FindAs<DuiLib::COptionUI>(L"mouse_device_seting_option_0");
  EXPECT_TRUE(option0->IsSelected()) << "settings tab 0 shown";
}

TEST(MousePageBuild, ASkinWithoutTheSettingsLayoutStillDrives) {
  constexpr wchar_t kSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,300"><VerticalLayout name="root"><OstrelMouseDevice name="mouse">
  <SelectPanel><DeviceKeyButton name="key_0" /></SelectPanel>
</OstrelMouseDevice></VerticalLayout></Window>)";
  MouseRig rig(emulator::StandardMouse(), false, kSkin);
  ASSERT_TRUE(rig.Ready());
  // The skin does contain a key_0, but outside a mouse_device_seting_layout, so the page does not
  // pick it up.
  EXPECT_EQ(rig.mouse->GetKeyButtons()[0], nullptr);
  EXPECT_EQ(rig.mouse->GetPicturePanel(), nullptr);
  ClockReleaser releaser;
  // These two calls have no check of their own; they have to get through with the key and picture
  // pointers null.
  rig.mouse->OnConnected();
  rig.mouse->RefreshPage(1);
  EXPECT_EQ(rig.mouse->WriteSettings(0, 0, 1, 800, 600), 1);
}

TEST(MousePageBuild, TheMacroPageLoadsTheMousesMacroList) {
  constexpr wchar_t kSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,300"><VerticalLayout name="root"><OstrelMouseDevice name="mouse">
  <TabLayout name="mouse_device_seting_layout"><SelectPanel><DeviceKeyButton name="key_0" /></SelectPanel></TabLayout>
  <MacroControl name="MacroControlItem" />
</OstrelMouseDevice></VerticalLayout></Window>)";
  // The class must be known to the factory before the rig opens its window, because the skin's
  // MacroControl element is created there.
  DuiLib::CControlFactory::GetInstance()->RegistControl(L"CMacroControlUI", &CreateMacroControlUI);
  MouseRig rig(emulator::StandardMouse(), false, kSkin);
  ASSERT_TRUE(rig.Ready());
  // The folder is asked of the mouse, so the file can only be written once the rig exists;
  // BuildPage then runs with the file in place.
  rig.WriteUserFile(L"macro.config", R"({"MacroInfo": [{"MacroName": "jump", "Guid": "g"}]})");
  rig.mouse->BuildPage();
  auto* macros = rig.Host().FindAs<CMacroControlUI>(L"MacroControlItem");
  ASSERT_NE(macros, nullptr);
  ASSERT_EQ(macros->GetMacroNames().size(), 1u);
  EXPECT_EQ(macros->GetMacroNames()[0], DuiLib::CDuiString(L"jump"));
}

TEST(MouseDpiRows, TwoRateScaleTypedValuesAndPolling) {
  emulator::MouseDescription d = emulator::StandardMouse();
  d.sensor = 0x3325, d.minDpi = 100, d.dpiStep = 100, d.dpiSteps = 100;
  MouseRig rig(d, false);
  ASSERT_TRUE(rig.Ready());
  ClockReleaser releaser;
  // The description above was given to the emulated device; the page has to read it from there
  // before its rows can use this DPI range.
  rig.mouse->ReadDeviceInfo();
  auto* edit = rig.Host().FindAs<DuiLib::CEditUI>(L"DPI_edit_0");
  // Position 48 is 100 + 48 * 100 = 4900. The next position adds 200 instead of 100, which gives
  // 5100, so these two calls sit on either side of the change of rate.
  rig.mouse->SetDpiStageValue(0, 48);
  EXPECT_EQ(edit->GetText(), DuiLib::CDuiString(L"4900"));
  rig.mouse->SetDpiStageValue(0, 49);
  EXPECT_EQ(edit->GetText(), DuiLib::CDuiString(L"5100"));
  EXPECT_EQ(rig.mouse->GetDpiStageValue(0), 49);
  struct Typed {
    const wchar_t* text;
    int position;
  };
  // 5000 lies between two positions and goes down to 48. 50 is under the minimum of 100 and gives
  // 0, as does empty text. "12abc" gives 0 as well, and its leading 12 would be under the minimum
  // anyway. The last text does not fit in 32 bits and must end at the top position, 100, not wrap
  // round.
  for (const Typed& t : {Typed{L"5000", 48}, Typed{L"5100", 49}, Typed{L"50", 0}, Typed{L"", 0}, Typed{L"12abc", 0},
                         Typed{L"99999999999999", 100}}) {
    edit->SetText(t.text);
    EXPECT_EQ(rig.mouse->GetDpiStageEditValue(0), t.position) << t.text;
  }
  // The skin has rows 0 to 2 only, so there is no edit to read for stage 4.
  EXPECT_EQ(rig.mouse->GetDpiStageEditValue(4), 0) << "a missing row";

  // The skin's options end at 4; a rate without an option shows option 0.
  rig.mouse->SelectPollingRate(7);
  EXPECT_TRUE(rig.Host().FindAs<DuiLib::COptionUI>(L"polling_rate_option_0")->IsSelected());
  rig.mouse->SelectPollingRate(3);
  EXPECT_TRUE(rig.Host().FindAs<DuiLib::COptionUI>(L"polling_rate_option_3")->IsSelected());
  // The skin puts these options in no group, so selecting one does not clear the others by itself;
  // the page has to do it.
  EXPECT_FALSE(rig.Host().FindAs<DuiLib::COptionUI>(L"polling_rate_option_0")->IsSelected());
  rig.mouse->SetDpiStageColor(1, 0xFF102030);
  EXPECT_EQ(rig.mouse->GetDpiStageColor(1), 0xFF102030u);
}

TEST(MouseDpiRows, TheLastEnabledStageIsNeverDisabled) {
  MouseRig rig(emulator::StandardMouse(), false);
  ASSERT_TRUE(rig.Ready());
  COstrelMouseDevice& m = *rig.mouse;
  auto check = [&](int i) { return rig.Host().FindAs<DuiLib::COptionUI>((L"DPI_enable_check_" + std::to_wstring(i)).c_str()); };
  // Stage 2 is made the current one so that the lock found on stage 0 further down can only come
  // from its being the last enabled stage.
  m.SelectDpiStage(2);
  for (int i = 0; i < 3; ++i) m.SetDpiStageEnabled(i, true);
  m.SetDpiStageEnabled(1, false);
  EXPECT_TRUE(check(0)->IsEnabled());
  // Stages 0 and 2 were left on, so this leaves stage 0 alone. It also turns off the current
  // stage, whose select check is still expected to be set at the end.
  m.SetDpiStageEnabled(2, false);
  EXPECT_FALSE(check(0)->IsEnabled()) << "stage 0 is the last enabled one: its check is locked";
  m.SetDpiStageEnabled(0, false);
  EXPECT_TRUE(m.IsDpiStageEnabled(0)) << "and it stays enabled, current or not";
  m.SetDpiStageEnabled(1, true);
  EXPECT_TRUE(check(0)->IsEnabled()) << "enabling another stage lifts the lock";
  EXPECT_TRUE(rig.Host().FindAs<DuiLib::COptionUI>(L"DPI_select_check_2")->IsSelected());
}

// A refresh shows the loaded profile's stages whatever the page showed before: the previous
// profile's lone enabled stage does not stay enabled because its check was the last one selected.
TEST(MouseDpiRows, ARefreshShowsTheProfilesStagesNotThePreviousPage) {
  MouseRig rig(emulator::StandardMouse(), false);
  ASSERT_TRUE(rig.Ready());
  COstrelMouseDevice& m = *rig.mouse;
  auto check = [&](int i) { return rig.Host().FindAs<DuiLib::COptionUI>((L"DPI_enable_check_" + std::to_wstring(i)).c_str()); };
  auto row = [&](int i) { return rig.Host().Find((L"DPI_layout_" + std::to_wstring(i)).c_str()); };
  // Builds three stages from on/off flags; flags left out mean off, and more than three would
  // write past the end of the list.
  auto stages = [](std::initializer_list<int> active) {
    std::vector<DpiStage> list(3);
    std::size_t i = 0;
    for (int on : active) list[i++].StageActive = static_cast<BYTE>(on);
    return list;
  };
  m.SetDpiStages(stages({1, 0, 0}));
  m.RefreshPage(1);
  // Asserted, not just expected: without stage 0 alone and locked, the second half would prove
  // nothing.
  ASSERT_TRUE(m.IsDpiStageEnabled(0));
  ASSERT_FALSE(check(0)->IsEnabled()) << "profile A: stage 0 alone, locked";

  m.SelectDpiStage(1);
  // Applied row by row under the last-stage rule, this list would fail: stage 0 is turned off
  // while 1 and 2 are still off from profile A, so the request would be refused and stage 0 would
  // stay on.
  m.SetDpiStages(stages({0, 1, 1}));
  m.RefreshPage(1);
  EXPECT_FALSE(m.IsDpiStageEnabled(0)) << "profile B has stage 0 off";
  EXPECT_FALSE(row(0)->IsEnabled());
  for (int i : {1, 2}) {
    EXPECT_TRUE(m.IsDpiStageEnabled(i)) << i;
    EXPECT_TRUE(row(i)->IsEnabled()) << i;
  }
  EXPECT_TRUE(check(2)->IsEnabled()) << "two stages on: neither is locked (stage 1 is the current one)";
}

// Builds an assignment for one key. The second half of the entry carries type 0x10, the type the
// profile test expects once an assignment has fallen back to its default.
KeyListEntry Entry(int index, BYTE type, BYTE p1, BYTE p2) {
  return KeyListEntry{static_cast<WORD>(index), type, p1, p2, static_cast<WORD>(index), 0x10, 1, 0};
}

TEST(MouseKeyInfo, ListRowsAndToolTips) {
  MouseRig rig(emulator::StandardMouse(), false);
  ASSERT_TRUE(rig.Ready());
  rig.WriteUserFile(L"macro.config", R"({"MacroInfo": [{"MacroName": "jump", "Guid": "g"}]})");
  // In the first entry 0x01 is the left Ctrl modifier bit and 0x04 the key code of A, hence the
  // combined text checked below.
  rig.mouse->SetKeyAssignments({Entry(0, 0x20, 0x01, 0x04), Entry(1, 0x05, 0, 0), Entry(2, 0x70, 0, 0),
                                Entry(3, 0x70, 4, 0), Entry(4, 0x72, 3, 0)});
  rig.mouse->RefreshPage(1);
  auto* list = rig.Host().FindAs<DuiLib::CListUI>(L"device_setkeyinfo_list");
  ASSERT_NE(list, nullptr);
  const auto text = [&](int row, int label) {
    auto* r = dynamic_cast<DuiLib::CContainerUI*>(list->GetItemAt(row));
    return r != nullptr ? std::wstring(r->GetItemAt(label)->GetText().GetData()) : std::wstring(L"<none>");
  };
  EXPECT_EQ(text(0, 1), L"keyboard_key_LCtrl+keyboard_key_A");
  EXPECT_EQ(text(0, 0), L"mouse_key_left");
  EXPECT_EQ(text(1, 1), L"关闭");
  // The row is hidden, not left out, so row numbers stay equal to key numbers and key 4 is still
  // found in row 4.
  EXPECT_FALSE(list->GetItemAt(2)->IsVisible()) << "key 2 has no button on this page";
  // The entry's code is 3 while the text counts from 1, hence gun_4.
  EXPECT_EQ(text(4, 1), L"gun_4_txt");
  auto* key3 = rig.mouse->GetKeyButtons()[3];
  EXPECT_EQ(std::wstring(key3->GetToolTipTitle().GetData()), L"Logo") << "key 3 is the logo: its tip is the light's";
  EXPECT_EQ(std::wstring(rig.mouse->GetKeyButtons()[0]->GetToolTip().GetData()), L"keyboard_key_LCtrl+keyboard_key_A");
  EXPECT_EQ(std::wstring(rig.mouse->GetKeyButtons()[4]->GetToolTip().GetData()), L"gun_4_txt");
}

TEST(MouseKeyInfo, LogoToolTipNamesTheModeOrTheCustomLight) {
  MouseRig rig(emulator::StandardMouse(), false);
  ASSERT_TRUE(rig.Ready());
  // The file name is the light configuration name the rig sets plus ".config". The custom light
  // stands in the second inner list; the first is empty.
  rig.WriteUserFile(L"morvel_light.config", R"({"LightInfo": [[], [{"LightName": "My light"}]]})");
  LightInfo info;
  // Mode 10 is the first custom mode, so it takes entry 0 of the custom lights, "My light".
  info.SelectItem = 10;
  rig.mouse->SetLightInfo(info);
  rig.mouse->ApplyProfile();
  // The lists have to be loaded before the tip is built, since the tip takes the custom light's
  // name from them.
  rig.mouse->LoadLists();
  rig.mouse->SetLogoToolTip();
  const std::wstring tip = rig.mouse->GetLogoButton()->GetToolTip().GetData();
  EXPECT_EQ(tip, L"Light_Set\nOverall_Light_SetMy light");
}

TEST(MouseProfile, RefreshKeyListRestoreDefaultsAndTheHint) {
  MouseRig rig(emulator::StandardMouse(), false);
  ASSERT_TRUE(rig.Ready());
  rig.WriteUserFile(L"macro.config",
                    R"({"MacroInfo": [{"MacroName": "a", "Guid": "a"}, {"MacroName": "b", "Guid": "b"},
                       {"MacroName": "c", "Guid": "c"}, {"MacroName": "d", "Guid": "d"}, {"MacroName": "e", "Guid": "e"}]})");
  rig.mouse->LoadProfile(1);
  // The two sides of the limit: with five macros, index 5 is one past the end and index 4 is the
  // last valid one, which must survive the refresh.
  rig.mouse->SetKeyAssignments({Entry(0, 0x70, 5, 0), Entry(1, 0x70, 4, 0)});
  rig.mouse->RefreshKeyList();
  const auto keys = rig.mouse->GetKeyAssignments();
  EXPECT_EQ(keys[0].type, 0x10) << "macro 5 of five (0..4) falls back to the default";
  EXPECT_EQ(keys[1].code1, 4);

  rig.mouse->RestoreDefaults();
  EXPECT_EQ(rig.mouse->GetProfilePath(), DuiLib::CDuiString((rig.UserFolder() + L"profile1.Json").c_str()));
  const Json::Value file = ReadJsonFile(rig.mouse->GetProfilePath().str());
  // Only two assignments were set above, so a full list of kKeyCount entries shows that the
  // defaults replaced them in the file.
  EXPECT_EQ(JsonArraySize(JsonMember(JsonItem(JsonMember(file, "Device"), Json::ArrayIndex{0}), "KeyList")),
            static_cast<Json::ArrayIndex>(mouse::kKeyCount))
      << "the default section was saved into the current profile file";

  auto* hint = rig.Host().Find(L"device_tishi_info");
  // Page 7 lies beyond the five pages of the skin's function switch; the hint has to go even then.
  for (int page : {1, 2, 7}) {
    // Shown again on each turn, as the previous page has already hidden it and the check would
    // otherwise pass by itself.
    hint->SetVisible(true);
    rig.mouse->ShowFunctionPage(page);
    EXPECT_FALSE(hint->IsVisible()) << page;
  }
}

}  // namespace
