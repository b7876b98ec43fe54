// The lighting page: mode list, light setting, getters and setters, and the mode layout of every
// device kind, built headless from a small skin.
#include <gtest/gtest.h>

#include <bitset>
#include <fstream>
#include <string>
#include <vector>

#include "device_core/tests/device_test_host.h"
#include "pages/light_mode_layout.h"
#include "platform/dui/list.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace {

using DuiLib::CControlUI;
using pellix::test::DuiHost;

// Three pages share one window. "light" has the full set of children, "bare" has none, and
// "two_music_edits" lacks the green edit. The gaps in "light" are used by the tests: only presets
// 0 and 7 exist, so preset 3 has no button, and the slot and secondary combos list three items
// each, so index 3 is the first one past the end. The mode combo starts empty and is filled by
// FillModes or by a test itself.
constexpr wchar_t kLightSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <VerticalLayout name="root">
    <LightControl name="light">
      <Combo name="light_combo_modeSelect" />
      <Slider name="deng_light_slider" min="0" max="100" />
      <Slider name="deng_speed_slider" min="0" max="100" />
      <Edit name="deng_edit_R" /><Edit name="deng_edit_G" /><Edit name="deng_edit_B" />
      <ColorPalette name="deng_Color_Pallet" />
      <Button name="deng_colordp_btn" />
      <Button name="color_option_0" bkcolor="#FF102030" />
      <Button name="color_option_7" bkcolor="#FFA0B0C0" />
      <Option name="deng_7color_check" />
      <Option name="deng_FXL_check" group="light_fx" />
      <Option name="deng_FXR_check" group="light_fx" />
      <Option name="deng_same_mode" />
      <Combo name="light_combo_custommodeSelect">
        <ListLabelElement text="c0" /><ListLabelElement text="c1" /><ListLabelElement text="c2" />
      </Combo>
      <Combo name="light_combo_ZZCCmodeSelect">
        <ListLabelElement text="z0" /><ListLabelElement text="z1" /><ListLabelElement text="z2" />
      </Combo>
      <Combo name="light_combo_audiomodeSelect"><ListLabelElement text="a0" /></Combo>
      <ColorPalette name="deng_audioColor_Pallet" /><Button name="deng_audiocolordp_btn" />
      <Edit name="deng_audioedit_R" /><Edit name="deng_audioedit_G" /><Edit name="deng_audioedit_B" />
      <Button name="audiocolor_option_2" bkcolor="#FF445566" />
      <HorizontalLayout name="lighteffect_layout" />
      <HorizontalLayout name="deng_color_layout" />
      <HorizontalLayout name="colorpallet_layout" />
      <HorizontalLayout name="light_color_layout" />
      <HorizontalLayout name="deng_light_layout" />
      <HorizontalLayout name="deng_speed_layout" />
      <HorizontalLayout name="deng_fx_layout" />
      <HorizontalLayout name="lightcustom_layout" />
      <HorizontalLayout name="light_combo_ZZCCmodeSelectLayout" />
      <HorizontalLayout name="light_combo_AudiomodeSelectLayout" />
      <TabLayout name="light_color_tablayout">
        <Control name="colour_page_0" /><Control name="colour_page_1" />
      </TabLayout>
    </LightControl>
    <LightControl name="bare" />
    <LightControl name="two_music_edits">
      <Edit name="deng_audioedit_R" /><Edit name="deng_audioedit_B" />
    </LightControl>
  </VerticalLayout>
</Window>)";

// The groups whose enabled state the layout sets, in the order of the expectation strings.
constexpr const wchar_t* kEnabledGroups[] = {
    L"lighteffect_layout", L"deng_7color_check", L"deng_color_layout", L"colorpallet_layout",
    L"light_color_layout", L"deng_fx_layout",    L"deng_light_layout", L"deng_speed_layout",
};
// The groups whose visibility the layout sets.
constexpr const wchar_t* kVisibleGroups[] = {
    L"deng_speed_layout",        L"deng_same_mode", L"lightcustom_layout", L"light_combo_ZZCCmodeSelectLayout",
    L"light_combo_AudiomodeSelectLayout",
};

// Opens the skin for each test anew, so no selection, enabled state or notification carries over
// from one test to the next.
class LightPage : public ::testing::Test {
 protected:
  // The controls are registered before the window opens, because building the skin is what creates
  // them by name.
  void SetUp() override {
    device_test::RegisterDeviceControls();
    ASSERT_TRUE(host.Open(800, 600));
    light = host.FindAs<CLightControlUI>(L"light");
    ASSERT_NE(light, nullptr);
  }
  // Searches below one page, "light" unless another is given, since names such as
  // "deng_audioedit_R" occur in two pages. The result is null both for a missing name and for a
  // control of another type.
  template <class T = CControlUI>
  T* Child(LPCTSTR name, CControlUI* page = nullptr) {
    return dynamic_cast<T*>(host.Manager().FindSubControlByName(page ? page : light, name));
  }
  // Mode items whose tags are the given ids (item i shows "mode_i").
  void FillModes(const std::vector<int>& ids) {
    // The position in ids becomes the item index and the value its tag: after FillModes({1, 3}),
    // SelectMode(1) means mode id 3.
    LightModeList list;
    for (size_t i = 0; i < ids.size(); ++i) {
      list.names.push_back(DuiLib::CDuiString(L"mode_") + std::to_wstring(i).c_str());
      list.visible.push_back(1);
    }
    list.modeIds = ids;
    light->FillModeCombo(list);
  }

  // Every group set to one state (enabled and visible, or the opposite), the colour tab on the
  // page and the direction texts as marks: what a layout step leaves alone stays so.
  void Baseline(bool on) {
    for (const wchar_t* name : kEnabledGroups) Child(name)->SetEnabled(on);
    for (const wchar_t* name : kVisibleGroups) Child(name)->SetVisible(on);
    // The tab starts on page 1 in one baseline and on page 0 in the other, so a layout that does
    // not touch it ends on different pages.
    Child<DuiLib::CTabLayoutUI>(L"light_color_tablayout")->SelectItem(on ? 1 : 0, false);
    Child(L"deng_FXL_check")->SetText(on ? L"mark_on" : L"mark_off");
    Child(L"deng_FXR_check")->SetText(on ? L"mark_on" : L"mark_off");
  }

  // The layout of (kind, index) read off the page from both baselines: per group 'E'/'D'
  // (enabled/disabled), 'V'/'H' (shown/hidden) or '-' (left alone); then the colour tab page and
  // the two direction texts.
  std::wstring LayoutOf(int kind, int index) {
    // One slot per baseline. A state that the layout sets comes out the same in both passes, and
    // one that it leaves alone keeps the baseline and differs.
    std::wstring states[2], texts[2];
    for (int pass = 0; pass < 2; ++pass) {
      Baseline(pass == 0);
      light->ApplyModeLayout(kind, index);
      for (const wchar_t* name : kEnabledGroups) states[pass] += Child(name)->IsOwnEnabled() ? L'E' : L'D';
      states[pass] += L' ';
      for (const wchar_t* name : kVisibleGroups) states[pass] += Child(name)->IsOwnVisible() ? L'V' : L'H';
      // The blanks are equal in both passes, so they survive the merge and separate the three
      // fields of the result.
      states[pass] += L' ';
      states[pass] += static_cast<wchar_t>(L'0' + Child<DuiLib::CTabLayoutUI>(L"light_color_tablayout")->GetCurSel());
      // The raw text is the language key, which is what the expectations hold, so the result does
      // not depend on a loaded language.
      texts[pass] = Child(L"deng_FXL_check")->GetRawText().str() + L'/' + Child(L"deng_FXR_check")->GetRawText().str();
    }
    std::wstring merged;
    // For the mouse and mode id 1 the first pass gives EDDDEDEE and the second EDDDDDEE. The fifth
    // letter, the light colour group, differs and becomes '-', which makes EDDD-DEE.
    for (size_t i = 0; i < states[0].size(); ++i) merged += states[0][i] == states[1][i] ? states[0][i] : L'-';
    return merged + L' ' + (texts[0] == texts[1] ? texts[0] : L"-");
  }

  // Members are built in this order and destroyed in reverse, so env is there before host and
  // outlasts it. Keep env first.
  pellix::test::DuiEnvironment env;
  DuiHost host{kLightSkin};
  // Points into the control tree of host, which owns it; null until SetUp.
  CLightControlUI* light = nullptr;
};

// Expected layouts, from the tables of the lighting page: enabled state of lighteffect, seven-
// colour, colour, palette, light colour, direction, brightness, speed; visibility of speed, same-
// mode option, custom slot, secondary mode, music modes; colour tab page; direction texts.
constexpr wchar_t kR2L[] = L"light_set_right_to_left_text/light_set_left_to_right_text";

// One expectation for a group of mode ids that share a layout. The test joins layout and texts
// with a blank to get the form that LayoutOf returns.
struct LayoutCase {
  int kind;
  std::vector<int> ids;
  std::wstring layout;  // without the texts
  std::wstring texts;
};

// A keyboard layout sets each group, so no '-' occurs here. As an example, the string of id 20
// reads: everything enabled but the speed, only the music modes shown, colour tab page 1. The last
// row holds ids that fall back to the common layout; 200 and -1 have no item in the combo at all.
std::vector<LayoutCase> KeyboardCases() {
  // The text of the left check comes first, then that of the right one. Mode id 30 uses the same
  // two keys the other way round.
  const std::wstring d2u = L"light_set_down_to_up_text/light_set_up_to_down_text";
  return {
      {1, {1, 2}, L"EEEEEEEE VHHHH 0", kR2L},
      {1, {3}, L"EDDDDDEE VVHHH 0", kR2L},
      {1, {4, 23}, L"EEEEEDEE VVHHH 0", kR2L},
      {1, {5}, L"EEEEEDED VVHHH 0", kR2L},
      {1, {6, 7, 8, 11, 12, 13, 18, 19, 25}, L"EEEEEDEE VHHHH 0", kR2L},
      {1, {9, 26}, L"EDDDDDEE VHHHH 0", kR2L},
      {1, {10}, L"EDDDDEEE VHHHH 0", d2u},
      {1, {14}, L"EEEEEDED VHHHH 0", kR2L},
      {1, {15}, L"EDDDDEED VHHHH 0", L"light_set_outside_to_inside_text/light_set_inside_to_outside_text"},
      {1, {16}, L"EDDDDDDD VVHHH 0", kR2L},
      {1, {17, 24}, L"EEEEEEEE VHHHH 0", L"light_set_clockwise_text/light_set_anticlockwise_text"},
      {1, {20}, L"EEEEEEED HHHHV 1", kR2L},
      {1, {21}, L"EDEEEDED HHVHH 0", kR2L},
      {1, {22}, L"EDDDDDED VHHHH 0", kR2L},
      {1, {27}, L"EDDDEDEE VHHHH 0", kR2L},
      {1, {29}, L"EDDDDDEE HHHVH 0", kR2L},
      {1, {30}, L"EEEEEEEE VHHHH 0", L"light_set_up_to_down_text/light_set_down_to_up_text"},
      {1, {0, 28, 31, 200, -1}, L"EDDDEDDD VHHHH 0", kR2L},
  };
}

// The '-' marks matter as much as the letters here: they prove that a kind leaves alone the groups
// that it does not use.
std::vector<LayoutCase> OtherKindCases() {
  std::vector<LayoutCase> cases = {
      // Mouse: the keyboard-only groups, the tab and the texts are left alone.
      {2, {0, 5}, L"EEEE-EEE -H--- -", L"-"},
      {2, {1}, L"EDDD-DEE -V--- -", L"-"},
      {2, {2, 4, 6}, L"EEEE-DEE -V--- -", L"-"},
      {2, {3}, L"EDEE-DED -V--- -", L"-"},
      {2, {7, 8}, L"EDDD-DEE -H--- -", L"-"},
      {2, {9}, L"EDDD-DDD -V--- -", L"-"},
      {2, {10, 12, 31, 99}, L"EDDD-DDD -H--- -", L"-"},
      // Kind 5: direction and same-mode option untouched as well.
      {5, {0, 2, 3}, L"EEEE--EE ----- -", L"-"},
      {5, {1}, L"EDEE--ED ----- -", L"-"},
      {5, {4}, L"EDDD--EE ----- -", L"-"},
      {5, {5, 6, 40}, L"EDDD--DD ----- -", L"-"},
      // Kind 6 and unknown kinds: nothing.
      {6, {0, 3, 20}, L"-------- ----- -", L"-"},
      {0, {1}, L"-------- ----- -", L"-"},
      {8, {1}, L"-------- ----- -", L"-"},
  };
  // The strings are those of mouse rows, but the ids differ. Id 8 keeps brightness and speed
  // enabled on the mouse and hides the same-mode option; for these kinds it disables both and
  // shows the option.
  for (int kind : {3, 4, 7}) {  // mouse pad and headset
    cases.push_back({kind, {0}, L"EEEE-EEE -H--- -", L"-"});
    cases.push_back({kind, {1}, L"EDDD-DEE -V--- -", L"-"});
    cases.push_back({kind, {2, 4}, L"EEEE-DEE -V--- -", L"-"});
    cases.push_back({kind, {3}, L"EDEE-DED -V--- -", L"-"});
    cases.push_back({kind, {8}, L"EDDD-DDD -V--- -", L"-"});
    cases.push_back({kind, {5, 6, 7, 9, 30}, L"EDDD-DDD -H--- -", L"-"});
  }
  return cases;
}

TEST_F(LightPage, ModeLayoutOfEveryKindAndModeId) {
  // Item i carries tag i, so the index is the mode id (ids past the items: the index itself).
  std::vector<int> ids;
  // With 32 items, the ids 0 to 31 are found through a tag, while 200 and -1 in the cases take the
  // way of an index without an item.
  for (int i = 0; i < 32; ++i) ids.push_back(i);
  FillModes(ids);
  // Without the allowance the same-mode option stays hidden, and each expectation with V in that
  // column would fail.
  light->SetSameModeAllowed(1);
  std::vector<LayoutCase> cases = KeyboardCases();
  for (LayoutCase& c : OtherKindCases()) cases.push_back(c);
  std::bitset<32> keyboardSeen;
  for (const LayoutCase& c : cases) {
    for (int id : c.ids) {
      // The range check keeps 200 and -1 out of the bitset, whose set() throws for a position past
      // its end.
      if (c.kind == 1 && id >= 0 && id < 32) keyboardSeen.set(static_cast<size_t>(id));
      EXPECT_EQ(LayoutOf(c.kind, id), c.layout + L" " + c.texts) << "kind " << c.kind << ", mode id " << id;
    }
  }
  // Guards the expectations themselves: removing an id between 0 and 31 from the keyboard cases
  // fails here, even though the remaining cases still pass.
  EXPECT_TRUE(keyboardSeen.all()) << "every keyboard mode id is checked";
  host.ClearNotes();
}

// Checks the tables directly, for mistakes that a layout comparison could miss, such as an id
// claimed by two rows with equal contents.
TEST_F(LightPage, ModeLayoutTablesGiveEveryModeIdOneRow) {
  for (int kind : {1, 2, 3, 5}) {
    const pages::ModeLayoutTable* table = pages::ModeLayoutTableOf(kind);
    ASSERT_NE(table, nullptr) << kind;
    int othersRows = 0;
    for (const pages::ModeLayoutRow& row : table->rows) othersRows += row.others ? 1 : 0;
    // The row marked others serves the ids that no row names, so there has to be one, and a second
    // would make the choice ambiguous.
    EXPECT_EQ(othersRows, 1) << "kind " << kind << ": one row for other ids";
    for (int id = 0; id < 32; ++id) {
      int rows = 0;
      // ids is a bit mask with one bit per mode id: a row for the ids 4 and 23 has bits 4 and 23
      // set. The shift brings the bit of id to the lowest place before the test.
      for (const pages::ModeLayoutRow& row : table->rows) rows += (row.ids >> id & 1u) != 0 ? 1 : 0;
      EXPECT_LE(rows, 1) << "kind " << kind << ", mode id " << id;
      // The keyboard table has to name each id up to 30, even 0 and 28, whose layout equals that
      // of the unnamed ids. Id 31 may be left to the others row.
      if (kind == 1 && id <= 30) {
        EXPECT_EQ(rows, 1) << "keyboard mode id " << id;
      }
    }
  }
  // Compares addresses: the kinds 3, 4 and 7 share one table, which is why the loop above needs
  // only kind 3.
  EXPECT_EQ(pages::ModeLayoutTableOf(4), pages::ModeLayoutTableOf(3));
  EXPECT_EQ(pages::ModeLayoutTableOf(7), pages::ModeLayoutTableOf(3));
  // A null table stands for a kind whose layout leaves the page as it is.
  EXPECT_EQ(pages::ModeLayoutTableOf(6), nullptr);
}

TEST(LightModeLayout, EveryDirectionTextIsInTheEnglishLanguageFile) {
  std::ifstream in(std::string(PELLIX_RESOURCES_DIR) + "/lan_en.xml", std::ios::binary);
  const std::string english((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened gives an empty string and stops the test here, instead of
  // reporting each key as missing.
  ASSERT_FALSE(english.empty());
  std::vector<const wchar_t*> keys = {pages::kDirectionLeftText, pages::kDirectionRightText};
  for (int kind : {1, 2, 3, 5}) {
    for (const pages::ModeLayoutRow& row : pages::ModeLayoutTableOf(kind)->rows) {
      // A row with a null left text adds no keys of its own. A row that has one must have the
      // right text as well, since both are taken.
      if (row.leftText != nullptr) keys.insert(keys.end(), {row.leftText, row.rightText});
    }
  }
  // Two default texts plus four rows with a pair of their own: 2 + 4 * 2 = 10. Repeated keys count
  // again, as the up and down texts do, so a new row with texts changes this number.
  EXPECT_EQ(keys.size(), 10u);
  for (const wchar_t* key : keys) {
    // The closing quote is part of the search, so a longer key that merely begins with this one
    // does not count as found.
    const std::string id = "id=\"" + platform::ToUtf8(key) + "\"";
    EXPECT_NE(english.find(id), std::string::npos) << id;
  }
}

TEST_F(LightPage, ModeIdComesFromTheItemTagAndTheLayoutFollowsTheMode) {
  light->SetDeviceKind(1);
  // Tags and indexes are kept apart on purpose. Index 3 carries tag 29; taken as an id, 3 would
  // show the speed group and hide the secondary modes, the opposite of what is expected below.
  FillModes({1, 2, 3, 29, 20});
  auto* speed = Child(L"deng_speed_layout");
  auto* secondary = Child(L"light_combo_ZZCCmodeSelectLayout");
  auto* music = Child(L"light_combo_AudiomodeSelectLayout");
  auto* tab = Child<DuiLib::CTabLayoutUI>(L"light_color_tablayout");
  auto* combo = Child<DuiLib::CComboUI>(L"light_combo_modeSelect");

  light->SelectMode(3);  // tag 29 at index 3
  EXPECT_EQ(light->GetSelectedMode(), 3);
  EXPECT_TRUE(secondary->IsOwnVisible());
  EXPECT_FALSE(speed->IsOwnVisible());

  light->SelectMode(4);  // keyboard mode 20
  EXPECT_FALSE(speed->IsOwnVisible());
  EXPECT_FALSE(secondary->IsOwnVisible());
  EXPECT_TRUE(music->IsOwnVisible());
  EXPECT_EQ(tab->GetCurSel(), 1);
  light->SelectMode(0);  // keyboard mode 1
  EXPECT_TRUE(speed->IsOwnVisible());
  EXPECT_TRUE(speed->IsOwnEnabled());
  EXPECT_FALSE(music->IsOwnVisible());
  // Mode 20 had moved the tab to page 1, so this shows that the next layout moves it back.
  EXPECT_EQ(tab->GetCurSel(), 0);

  // An index past the items (a damaged profile): nothing selected, laid out as mode id 29.
  light->SelectMode(29);
  EXPECT_EQ(light->GetSelectedMode(), -1);
  EXPECT_EQ(combo->GetCurSel(), -1);
  // Mode id 1 had hidden this group just before, so seeing it now proves that the layout ran
  // although no item was selected.
  EXPECT_TRUE(secondary->IsOwnVisible());
  // Counts from the start of the test, so it covers the four SelectMode calls together.
  EXPECT_EQ(device_test::CountFrom(host, DuiLib::DUI_MSGTYPE_ITEMSELECT, combo), 0) << "no notification";
}

// The option needs the allowance and, besides it, a request from the mode's layout or from
// ShowSameModeOption. The steps try each without the other.
TEST_F(LightPage, SameModeOptionNeedsTheAllowance) {
  light->SetDeviceKind(1);
  FillModes({1, 3});
  auto* same = Child(L"deng_same_mode");
  light->SelectMode(1);  // keyboard mode 3 offers it
  EXPECT_FALSE(same->IsOwnVisible()) << "not allowed yet";
  light->ShowSameModeOption(true);
  // A direct request does not get past the missing allowance either.
  EXPECT_FALSE(same->IsOwnVisible());
  light->SetSameModeAllowed(1);  // lays the page out again
  EXPECT_TRUE(same->IsOwnVisible());
  light->SelectMode(0);  // mode 1 does not offer it
  EXPECT_FALSE(same->IsOwnVisible());
  light->ShowSameModeOption(true);
  // With the allowance given, the direct request shows the option even on a mode whose layout
  // hides it.
  EXPECT_TRUE(same->IsOwnVisible());
  light->SelectMode(1);
  // Taking the allowance back hides the option at once, without a new SelectMode.
  light->SetSameModeAllowed(0);
  EXPECT_FALSE(same->IsOwnVisible());
}

TEST_F(LightPage, FillModeComboMakesOneItemPerModeAndSetsTheSliderMaxima) {
  LightModeList list;
  list.names = {L"light_mode_wave", L"light_mode_static", L"light_mode_off"};
  // The middle mode is hidden but still gets its item. Leaving it out would shift the index of
  // each mode behind it, and stored settings select by index.
  list.visible = {1, 0, 1};
  list.modeIds = {7, 12, 30};
  list.maxBrightness = 4;
  list.maxSpeed = 3;
  auto* combo = Child<DuiLib::CComboUI>(L"light_combo_modeSelect");
  // Without the clearing, the count below would be 4 and each mode would sit one index too far
  // down.
  combo->Add(new DuiLib::CListLabelElementUI);  // an item of an earlier fill goes
  light->FillModeCombo(list);
  ASSERT_EQ(combo->GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    auto* item = dynamic_cast<DuiLib::CListLabelElementUI*>(combo->GetItemAt(i));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetFixedHeight(), 30);
    // Text and user data both hold the language key, and the item is marked as resource text, so
    // the key itself is not the text meant for display.
    EXPECT_EQ(item->GetRawText(), list.names[static_cast<size_t>(i)]);
    EXPECT_EQ(item->GetUserData(), list.names[static_cast<size_t>(i)]);
    EXPECT_TRUE(item->IsResourceText());
    EXPECT_EQ(static_cast<int>(item->GetTag()), list.modeIds[static_cast<size_t>(i)]);
    EXPECT_EQ(item->IsOwnVisible(), list.visible[static_cast<size_t>(i)] != 0);
  }
  EXPECT_EQ(Child<DuiLib::CSliderUI>(L"deng_light_slider")->GetMaxValue(), 4);
  EXPECT_EQ(Child<DuiLib::CSliderUI>(L"deng_speed_slider")->GetMaxValue(), 3);
  // The maximum 4 came with the mode list, so 9 is cut to 4.
  light->SetBrightness(9);
  EXPECT_EQ(light->GetBrightness(), 4) << "the slider keeps its maximum";
}

TEST_F(LightPage, SetLightInfoShowsTheSetting) {
  light->SetDeviceKind(1);
  FillModes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  LightInfo info;
  // SelectItem is an index, not a mode id: index 9 is the tenth item, which carries tag 10.
  info.SelectItem = 9;  // keyboard mode 10: its own direction texts
  info.Light = 3;
  info.Speed = 2;
  info.Fx = 1;
  info.MultiColor = 1;
  info.Red = 0x12;
  info.Green = 0x34;
  info.Blue = 0x56;
  info.ZZCCLedMode = 2;
  // A conspicuous value in the fields that the page does not show. If one of them leaked into a
  // control, a check below would differ; the custom slot, for example, has to stay at -1.
  info.Unstored8 = info.Unstored9 = info.Present = info.CustomGroup = info.OldLedmode = 0xEE;  // not shown
  light->SetLightInfo(info);
  EXPECT_EQ(light->GetSelectedMode(), 9);
  EXPECT_EQ(light->GetBrightness(), 3);
  EXPECT_EQ(light->GetSpeed(), 2);
  // The edits show decimal numbers: 0x12 is 18, 0x34 is 52 and 0x56 is 86.
  EXPECT_EQ(light->GetRedText(), L"18");
  EXPECT_EQ(light->GetGreenText(), L"52");
  EXPECT_EQ(light->GetBlueText(), L"86");
  // The button gets the same three bytes with full alpha in front, exact to the bit, unlike the
  // palette below.
  EXPECT_EQ(Child(L"deng_colordp_btn")->GetBkColor(), 0xFF123456u);
  const DWORD pallet = light->GetPalletColor();
  EXPECT_EQ(pallet >> 24, 0xFFu);
  // Each colour byte is compared by itself with a tolerance of 6, since the palette gives back a
  // near colour and not necessarily the same one. Comparing the whole number would let a small
  // difference in red look huge.
  for (int shift : {0, 8, 16}) EXPECT_NEAR(int(pallet >> shift & 0xFF), int(0xFF123456u >> shift & 0xFF), 6);
  EXPECT_TRUE(light->IsSevenColor());
  EXPECT_EQ(light->GetSelectedZZCCMode(), 2);
  EXPECT_EQ(light->GetSelectedCustomMode(), -1);
  EXPECT_TRUE(Child<DuiLib::COptionUI>(L"deng_FXL_check")->IsSelected());
  EXPECT_FALSE(Child<DuiLib::COptionUI>(L"deng_FXR_check")->IsSelected());
  EXPECT_EQ(Child(L"deng_FXL_check")->GetRawText(), L"light_set_down_to_up_text") << "laid out for mode 10";
  EXPECT_TRUE(Child(L"deng_fx_layout")->IsOwnEnabled());

  // The second call clears what the first one set, so a setter that only ever switches things on
  // would fail here.
  info.Fx = 0;
  info.MultiColor = 0;
  light->SetLightInfo(info);
  EXPECT_FALSE(Child<DuiLib::COptionUI>(L"deng_FXL_check")->IsSelected());
  EXPECT_TRUE(Child<DuiLib::COptionUI>(L"deng_FXR_check")->IsSelected());
  EXPECT_FALSE(light->IsSevenColor());

  EXPECT_EQ(light->GetPresetColor(7), 0xFFA0B0C0u);
  EXPECT_EQ(light->GetPresetColor(0), 0xFF102030u);
  // The skin has no button for preset 3, and 0 with its zero alpha cannot be mistaken for the
  // opaque colours of the two presets checked above.
  EXPECT_EQ(light->GetPresetColor(3), 0u);
  light->SelectCustomMode(1);
  EXPECT_EQ(light->GetSelectedCustomMode(), 1);
  // A slot or secondary mode that the skin lists no item for (a damaged profile, another
  // program's setting) leaves none selected rather than the one shown before.
  light->SelectZZCCMode(1);
  // 3 is the first index past the three items, 7 lies further out and -2 is below the usual -1.
  for (int beyond : {3, 7, -2}) {
    SCOPED_TRACE(beyond);
    // Selecting a valid slot first matters: otherwise the -1 left by the previous round would
    // satisfy the check without any work done.
    light->SelectCustomMode(1);
    light->SelectCustomMode(beyond);
    EXPECT_EQ(light->GetSelectedCustomMode(), -1);
    light->SelectZZCCMode(1);
    light->SelectZZCCMode(beyond);
    EXPECT_EQ(light->GetSelectedZZCCMode(), -1);
  }
  // Covers the whole test, so filling the combo and both SetLightInfo calls are included.
  EXPECT_EQ(host.CountNotes(DuiLib::DUI_MSGTYPE_ITEMSELECT), 0) << "selections raise no notification";
  EXPECT_EQ(host.CountNotes(DuiLib::DUI_MSGTYPE_SELECTCHANGED), 0);
}

// Each setter is called as well, because it has to pass over the missing children without a crash;
// the getters then show that nothing was remembered in their place.
TEST_F(LightPage, WithoutItsControlsEachGetterGivesItsNeutralResult) {
  auto* bare = host.FindAs<CLightControlUI>(L"bare");
  ASSERT_NE(bare, nullptr);
  bare->SetDeviceKind(1);
  LightInfo info;
  info.SelectItem = 3;
  info.Red = 9;
  bare->SetLightInfo(info);  // nothing to show it on
  bare->FillModeCombo(LightModeList{{L"m"}, {1}, {1}, 4, 4});
  bare->SetDirection(1);
  bare->SetSameModeAllowed(1);
  bare->ShowSameModeOption(true);
  bare->ApplyModeLayout(1, 0);
  EXPECT_EQ(bare->GetSelectedMode(), -1);
  EXPECT_EQ(bare->GetSelectedCustomMode(), -1);
  EXPECT_EQ(bare->GetSelectedZZCCMode(), -1);
  EXPECT_EQ(bare->GetBrightness(), 0);
  EXPECT_EQ(bare->GetSpeed(), 0);
  // A missing edit gives an empty text, which differs from the "9" passed in and also from a "0".
  EXPECT_EQ(bare->GetRedText(), L"");
  EXPECT_EQ(bare->GetGreenText(), L"");
  EXPECT_EQ(bare->GetBlueText(), L"");
  // Opaque black, not 0: the palette getter keeps full alpha even without a palette.
  EXPECT_EQ(bare->GetPalletColor(), 0xFF000000u);
  EXPECT_EQ(bare->GetPresetColor(0), 0u);
  EXPECT_FALSE(bare->IsSevenColor());
  EXPECT_EQ(bare->GetAudioPalletColor(), 0xFF000000u);
  // The capture begins only here, so lines traced by the calls above are not part of the
  // comparison.
  platform::TraceCapture trace;
  EXPECT_EQ(bare->GetAudioPresetColor(2), 0u);
  EXPECT_EQ(light->GetAudioPresetColor(2), 0xFF445566u);
  // Each call traces two lines, the control name and the method name, whether the button exists or
  // not. The two calls therefore give the same pair twice.
  const std::vector<std::wstring> expected = {L"audiocolor_option_2", L"GetLightAudioColor", L"audiocolor_option_2",
                                              L"GetLightAudioColor"};
  EXPECT_EQ(trace.Lines(), expected);
}

TEST_F(LightPage, MusicEditTextNeedsAllThreeEdits) {
  // The second, third and fourth values go to the red, green and blue edits, so index 0 reads 1
  // and index 2 reads 3. With all edits present, an index outside 0 to 2 gives an empty text.
  light->SetAudioLightInfo(AudioLightInfo{0, 1, 2, 3, 4, 5, 6, 0, 0});
  EXPECT_EQ(light->GetAudioEditText(0), L"1");
  EXPECT_EQ(light->GetAudioEditText(2), L"3");
  EXPECT_EQ(light->GetAudioEditText(3), L"");
  EXPECT_EQ(light->GetAudioEditText(-1), L"");
  // One missing edit is as bad as three: the first page has red and blue, yet asking for either of
  // them throws.
  for (const wchar_t* page : {L"two_music_edits", L"bare"}) {
    auto* broken = host.FindAs<CLightControlUI>(page);
    // Index 5 throws here although a similar index on the full page gives an empty text, so the
    // edits are checked before the index.
    for (int i : {0, 1, 2, 5}) {
      try {
        broken->GetAudioEditText(i);
        // Reached only when nothing was thrown. It does not end the test, so the remaining edits
        // and the other page are still tried.
        ADD_FAILURE() << "no error for edit " << i;
      } catch (const CLightControlError& error) {
        EXPECT_STREQ(error.what(), "GetLightAudioColor control is NULL");
      }
    }
  }
}

}  // namespace
