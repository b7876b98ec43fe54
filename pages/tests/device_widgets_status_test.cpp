// The battery display, the voice changer and the music-light part of the lighting page, each
// built headless from a small skin and driven through its operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_core/tests/device_test_host.h"
#include "platform/dui/list.h"

namespace {

using pellix::test::DuiHost;

// The extra blocks each lack something their class looks for: power_without_phone has neither the
// phone control nor the power layout, light_without_combo has no combo and light_without_button no
// colour button. The combo of the full light block has five items, m0 to m4, so the music modes
// used below, up to 4, can serve directly as item indices.
constexpr wchar_t kStatusSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="600,400">
  <VerticalLayout name="root">
    <MpDevicePower name="power">
      <HorizontalLayout name="device_power_Layout" />
      <Label name="device_power_value" />
      <Control name="device_wuxian_logo" />
      <Control name="device_power_status" />
      <Progress name="device_Power_progress" />
      <Control name="device_phone_type" />
    </MpDevicePower>
    <MpDevicePower name="power_without_phone">
      <Label name="device_power_value" />
      <Control name="device_wuxian_logo" />
      <Control name="device_power_status" />
      <Progress name="device_Power_progress" />
    </MpDevicePower>
    <MagicControl name="magic">
      <Option name="magic_enable_option" />
      <HorizontalLayout name="magic_option_layout">
        <Option name="magic_option_1" group="voices" />
        <Option name="magic_option_2" group="voices" />
        <Option name="magic_option_3" group="voices" />
        <Option name="magic_option_4" group="voices" />
      </HorizontalLayout>
    </MagicControl>
    <LightControl name="light">
      <Combo name="light_combo_audiomodeSelect">
        <ListLabelElement text="m0" /><ListLabelElement text="m1" /><ListLabelElement text="m2" />
        <ListLabelElement text="m3" /><ListLabelElement text="m4" />
      </Combo>
      <ColorPalette name="deng_audioColor_Pallet" />
      <Button name="deng_audiocolordp_btn" />
      <Edit name="deng_audioedit_R" /><Edit name="deng_audioedit_G" /><Edit name="deng_audioedit_B" />
      <Option name="deng_7audiocolor_check" />
      <Option name="audio_BkColor_check" />
      <Option name="audio_FgColor_check" />
      <HorizontalLayout name="light_audiocolor_layout" />
      <HorizontalLayout name="audiocolorpallet_layout" />
    </LightControl>
    <LightControl name="light_without_combo">
      <Button name="deng_audiocolordp_btn" />
    </LightControl>
    <LightControl name="light_without_button">
      <Combo name="light_combo_audiomodeSelect"><ListLabelElement text="m0" /></Combo>
    </LightControl>
  </VerticalLayout>
</Window>)";

class DeviceStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    device_test::RegisterDeviceControls();
    ASSERT_TRUE(host.Open(600, 400));
    power = host.FindAs<CMpDevicePowerUI>(L"power");
    magic = host.FindAs<CMagicControlUI>(L"magic");
    light = host.FindAs<CLightControlUI>(L"light");
    ASSERT_NE(power, nullptr);
    ASSERT_NE(magic, nullptr);
    ASSERT_NE(light, nullptr);
  }
  // The named control below parent (every page repeats the same names).
  template <class T = DuiLib::CControlUI>
  T* Child(DuiLib::CControlUI* parent, LPCTSTR name) {
    // The cast gives null when the name is absent or the control has another type. Callers use the
    // result directly, so names and types asked for must match kStatusSkin.
    return dynamic_cast<T*>(host.Manager().FindSubControlByName(parent, name));
  }

  pellix::test::DuiEnvironment env;
  DuiHost host{kStatusSkin};
  CMpDevicePowerUI* power = nullptr;
  CMagicControlUI* magic = nullptr;
  CLightControlUI* light = nullptr;
};

// The block is read by position: byte 0 is the charge in percent, byte 1 the charge state, byte 3
// the wireless logo flag and byte 5 the phone type. The kind given to SetDeviceInfo decides which
// of them apply: the rows of kinds 1 and 2 set the logo, those of kinds 3 and 7 leave it, and only
// the kind 3 rows set the phone. States 0, 1 and 2 pick powered.png, powering.png and power.png.
TEST_F(DeviceStatus, PowerStatusShowsWhatTheBlockHolds) {
  struct Case {
    const char* what;
    int kind;
    std::vector<BYTE> block;
    // The bar holds the used part, 100 minus the charge: 42 gives 58 and 100 gives 0.
    int bar;                   // -1: left as it was
    const wchar_t* text;       // null: left as it was
    int logo;                  // 1 shown, 0 hidden, -1 left as it was
    const wchar_t* chargeImage;  // null: left as it was
    const wchar_t* phone;      // tooltip; null: left as it was
  };
  const Case cases[] = {
      {"42 %, charging, wireless", 2, {42, 1, 0, 1, 0, 0}, 58, L"42%", 1, L"file='power/powering.png'", nullptr},
      {"0 % is not shown", 2, {0, 0, 0, 0, 0, 0}, -1, nullptr, 0, L"file='power/powered.png'", nullptr},
      {"101 % is not shown, charge state 3 neither", 1, {101, 3, 0, 0, 0, 0}, -1, nullptr, 0, nullptr, nullptr},
      {"100 % full", 1, {100, 2, 0, 1, 0, 0}, 0, L"100%", 1, L"file='power/power.png'", nullptr},
      {"a headset leaves the wireless logo", 7, {50, 2, 0, 1, 0, 0}, 50, L"50%", -1, L"file='power/power.png'", nullptr},
      {"pad, Samsung", 3, {10, 0, 0, 0, 0, 2}, 90, L"10%", -1, L"file='power/powered.png'", L"Phone_type_samsung"},
      {"pad, unknown phone 9", 3, {10, 0, 0, 0, 0, 9}, 90, L"10%", -1, L"file='power/powered.png'",
       L"Phone_type_no_device"},
      {"pad, a 3-byte block reads bytes 3 to 5 as zero", 3, {20, 2, 0}, 80, L"20%", -1, L"file='power/power.png'",
       L"Phone_type_no_device"},
      {"pad, iPhone in a block longer than 64 bytes", 3, [] {
         // Bytes 0, 1 and 5 are set: charge 70 makes the bar 30, state 1 is charging and type 1
         // the iPhone. The bytes after them must not disturb this.
         std::vector<BYTE> b(100, 0);
         b[0] = 70;
         b[1] = 1;
         b[5] = 1;
         return b;
       }(), 30, L"70%", -1, L"file='power/powering.png'", L"Phone_type_iphone"},
  };
  auto* bar = Child<DuiLib::CProgressUI>(power, L"device_Power_progress");
  DuiLib::CControlUI* value = Child(power, L"device_power_value");
  DuiLib::CControlUI* logo = Child(power, L"device_wuxian_logo");
  DuiLib::CControlUI* status = Child(power, L"device_power_status");
  DuiLib::CControlUI* phone = Child(power, L"device_phone_type");
  for (const Case& c : cases) {
    // A row starts from values that no row expects as a result, so a control the call leaves alone
    // still shows 77, "-" or "none".
    bar->SetValue(77);
    bar->SetVisible(false);
    value->SetText(L"-");
    logo->SetVisible(c.kind == 7);  // a headset's logo must stay as it is
    status->SetBkImage(L"none");
    phone->SetToolTip(L"none");
    phone->SetBkImage(L"none");
    power->SetDeviceInfo(c.kind, 0);
    power->ShowPowerStatus(c.block.data(), static_cast<int>(c.block.size()));
    EXPECT_EQ(bar->GetValue(), c.bar >= 0 ? c.bar : 77) << c.what;
    EXPECT_EQ(value->GetText().str(), c.text ? c.text : L"-") << c.what;
    EXPECT_EQ(logo->IsOwnVisible(), c.logo >= 0 ? c.logo == 1 : c.kind == 7) << c.what;
    EXPECT_EQ(std::wstring(status->GetBkImage()), c.chargeImage ? c.chargeImage : L"none") << c.what;
    // The bar's visibility follows the charge state, not the charge: the 0 % row keeps the value
    // 77 yet shows the bar, while state 3 leaves it hidden.
    EXPECT_EQ(bar->IsOwnVisible(), c.chargeImage != nullptr) << c.what;
    EXPECT_EQ(phone->GetToolTip().str(), c.phone ? c.phone : L"none") << c.what;
    if (c.phone != nullptr) {
      EXPECT_EQ(std::wstring(phone->GetBkImage()), L"file='power/" + std::wstring(c.phone) + L".png'") << c.what;
    }
  }
}

// The update is all or nothing. On the complete block these bytes would move the bar to 58 and set
// the text to 42%; here even the controls that exist stay as they were. The null block with length
// 6 must change nothing either.
TEST_F(DeviceStatus, PowerStatusWithAMissingControlShowsNothing) {
  auto* partial = host.FindAs<CMpDevicePowerUI>(L"power_without_phone");
  ASSERT_NE(partial, nullptr);
  auto* bar = Child<DuiLib::CProgressUI>(partial, L"device_Power_progress");
  bar->SetValue(77);
  partial->SetDeviceInfo(2, 0);
  const BYTE block[6] = {42, 1, 0, 1, 0, 0};
  partial->ShowPowerStatus(block, 6);
  partial->ShowPowerStatus(nullptr, 6);
  EXPECT_EQ(bar->GetValue(), 77);
  EXPECT_EQ(Child(partial, L"device_power_value")->GetText().str(), L"");
}

// Two facts decide: the argument of HidePowerLayout, 1 for a battery, and the charge last given to
// ShowPowerStatus, where 0 counts as not reported. ShowPowerStatus brings the layout up itself
// once both hold, and HidePowerLayout(0) hides it whatever the charge.
TEST_F(DeviceStatus, PowerLayoutShowsOnlyAReportedChargeOfADeviceWithABattery) {
  DuiLib::CControlUI* layout = Child(power, L"device_power_Layout");
  power->SetDeviceInfo(2, 0);
  const BYTE charged[6] = {42, 0, 0, 0, 0, 0};
  const BYTE noCharge[6] = {0, 0, 0, 0, 0, 0};
  power->HidePowerLayout(0);
  EXPECT_FALSE(layout->IsOwnVisible());
  power->HidePowerLayout(1);  // a battery, but no charge reported yet
  EXPECT_FALSE(layout->IsOwnVisible());
  power->ShowPowerStatus(noCharge, 6);
  EXPECT_FALSE(layout->IsOwnVisible());
  power->ShowPowerStatus(charged, 6);
  EXPECT_TRUE(layout->IsOwnVisible());
  power->HidePowerLayout(1);
  EXPECT_TRUE(layout->IsOwnVisible());
  power->HidePowerLayout(0);  // the device has no battery after all
  EXPECT_FALSE(layout->IsOwnVisible());
  EXPECT_EQ(std::wstring(power->GetClass()), L"MpDevicePower");
}

TEST_F(DeviceStatus, VoiceChangerSelectsOneVoiceAndEnablesTheVoicesWithTheSwitch) {
  struct Case {
    int n;
    int kept;
    const char* selected;  // options 1 to 4
  };
  const Case cases[] = {{2, 2, "0100"}, {4, 4, "0001"}, {0, 0, "0000"}, {5, 0, "0000"}, {1, 1, "1000"}, {-1, 0, "0000"}};
  for (const Case& c : cases) {
    // Voice 3 is selected first so that a row starts with a voice on. The values 0, 5 and -1 have
    // to clear it rather than leave it, and the last two, being out of range, read back as 0.
    magic->SelectMagicType(3);
    magic->SelectMagicType(c.n);
    std::string selected;
    for (int i = 1; i <= 4; ++i)
      selected += Child<DuiLib::COptionUI>(magic, (L"magic_option_" + std::to_wstring(i)).c_str())->IsSelected() ? '1'
                                                                                                               : '0';
    EXPECT_EQ(selected, c.selected) << c.n;
    EXPECT_EQ(magic->GetMagicType(), c.kept) << c.n;
  }

  DuiLib::CControlUI* voices = Child(magic, L"magic_option_layout");
  magic->SetMagicEnabled(1);
  EXPECT_TRUE(magic->IsMagicEnabled());
  EXPECT_TRUE(voices->IsOwnEnabled());
  magic->SetMagicEnabled(0);
  EXPECT_FALSE(magic->IsMagicEnabled());
  EXPECT_FALSE(voices->IsOwnEnabled());
  // Acts on the layout directly: turning the switch off has just disabled the voices, and this
  // enables them again without SetMagicEnabled.
  magic->EnableMagicOptions(1);
  EXPECT_TRUE(voices->IsOwnEnabled());
}

// The palette keeps its colour as hue, saturation and brightness: a colour comes back within a
// few steps per channel.
bool Near(DWORD a, DWORD b) {
  // Walks all four bytes, alpha included, and accepts a difference of up to 6 in each: 0x12
  // against 0x18 passes, against 0x19 it fails.
  for (int shift = 0; shift < 32; shift += 8) {
    // Both bytes become int before the subtraction, because a negative difference of unsigned
    // DWORD values would wrap to a huge number.
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 6 || d < -6) return false;
  }
  return true;
}

// The background comes before the foreground. A type of 1 means the foreground is the colour being
// edited, 0 the background; seven is the state of the seven-colour check.
AudioLightInfo Audio(BYTE mode, BYTE bkR, BYTE bkG, BYTE bkB, BYTE fgR, BYTE fgG, BYTE fgB, BYTE seven, BYTE type) {
  AudioLightInfo info;
  info.AudioMode = mode;
  info.BkColorR = bkR;
  info.BkColorG = bkG;
  info.BkColorB = bkB;
  info.FgColorR = fgR;
  info.FgColorG = fgG;
  info.FgColorB = fgB;
  info.SevenColorFlags = seven;
  info.ColorTypeFlags = type;
  return info;
}

TEST_F(DeviceStatus, MusicLightShowsTheColourBeingEdited) {
  auto* combo = Child<DuiLib::CComboUI>(light, L"light_combo_audiomodeSelect");
  auto* seven = Child<DuiLib::COptionUI>(light, L"deng_7audiocolor_check");
  auto* bk = Child<DuiLib::COptionUI>(light, L"audio_BkColor_check");
  auto* fg = Child<DuiLib::COptionUI>(light, L"audio_FgColor_check");
  auto* pallet = Child<DuiLib::CColorPaletteUI>(light, L"deng_audioColor_Pallet");
  DuiLib::CControlUI* button = Child(light, L"deng_audiocolordp_btn");
  auto edits = [&] {
    return Child(light, L"deng_audioedit_R")->GetText().str() + L"," + Child(light, L"deng_audioedit_G")->GetText().str() +
           L"," + Child(light, L"deng_audioedit_B")->GetText().str();
  };
  auto layoutsEnabled = [&] {
    return Child(light, L"light_audiocolor_layout")->IsOwnEnabled() &&
           Child(light, L"audiocolorpallet_layout")->IsOwnEnabled();
  };
  // Cleared before the first call so that the count at the end covers the SetAudioLightInfo calls,
  // which move the combo from mode to mode.
  host.ClearNotes();

  // The foreground is edited: its colour is shown and the seven-colour check applies.
  light->SetAudioLightInfo(Audio(2, 1, 2, 3, 0x12, 0x34, 0x56, 1, 1));
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_FALSE(bk->IsSelected());
  EXPECT_TRUE(fg->IsSelected());
  EXPECT_TRUE(seven->IsOwnEnabled());
  EXPECT_TRUE(seven->IsSelected());
  // 0x12, 0x34 and 0x56 appear in decimal in the edits; the button takes the same bytes below an
  // opaque alpha of 0xFF.
  EXPECT_EQ(edits(), L"18,52,86");
  EXPECT_EQ(button->GetBkColor(), 0xFF123456u);
  EXPECT_TRUE(Near(pallet->GetSelectColor(), 0xFF123456u)) << std::hex << pallet->GetSelectColor();
  EXPECT_TRUE(layoutsEnabled());

  // The background is edited: the seven-colour check is disabled and keeps its state.
  light->SetAudioLightInfo(Audio(1, 200, 100, 50, 0x12, 0x34, 0x56, 0, 0));
  EXPECT_TRUE(bk->IsSelected());
  EXPECT_FALSE(fg->IsSelected());
  EXPECT_FALSE(seven->IsOwnEnabled());
  // The flag passed was 0, so the check would be off had it been applied; it is still on from the
  // first call.
  EXPECT_TRUE(seven->IsSelected());
  EXPECT_EQ(edits(), L"200,100,50");
  EXPECT_EQ(button->GetBkColor(), 0xFFC86432u);
  EXPECT_TRUE(Near(pallet->GetSelectColor(), 0xFFC86432u)) << std::hex << pallet->GetSelectColor();

  // Music mode 3 has no colour to edit.
  light->SetAudioLightInfo(Audio(3, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(layoutsEnabled());
  light->SetAudioLightInfo(Audio(4, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(layoutsEnabled());
  EXPECT_EQ(device_test::CountFrom(host, DuiLib::DUI_MSGTYPE_ITEMSELECT, combo), 0) << "selections raise no notification";
}

// GetAudioLightInfo works out the edited colour from the two checks and the type it stored before.
// With both checks selected, the one that was not being edited wins: stored 1 gives 0, stored 0
// gives 1. With the background check off the rows give 1, even when neither check is selected.
// Passing 0 leaves both colours alone; passing 1 puts the button's colour into the edited one, and
// the result becomes the new stored state.
TEST_F(DeviceStatus, MusicLightReadsBackWhichColourIsEditedAndTakesTheButtonColour) {
  auto* combo = Child<DuiLib::CComboUI>(light, L"light_combo_audiomodeSelect");
  auto* seven = Child<DuiLib::COptionUI>(light, L"deng_7audiocolor_check");
  auto* bk = Child<DuiLib::COptionUI>(light, L"audio_BkColor_check");
  auto* fg = Child<DuiLib::COptionUI>(light, L"audio_FgColor_check");
  DuiLib::CControlUI* button = Child(light, L"deng_audiocolordp_btn");

  struct Case {
    BYTE wasForeground;
    bool bkChecked, fgChecked;
    BYTE colourType;
  };
  const Case cases[] = {
      {1, true, true, 0},  {1, true, false, 0}, {0, true, false, 0},
      {0, true, true, 1},  {1, false, true, 1}, {0, false, false, 1},
  };
  for (const Case& c : cases) {
    // Stores the starting type and also sets both checks from it, so it has to come before the two
    // lines that put the checks into the row's state.
    light->SetAudioLightInfo(Audio(1, 1, 2, 3, 4, 5, 6, 0, c.wasForeground));
    bk->Selected(c.bkChecked, false);
    fg->Selected(c.fgChecked, false);
    const AudioLightInfo info = light->GetAudioLightInfo(0);
    EXPECT_EQ(info.ColorTypeFlags, c.colourType)
        << "was fg " << int(c.wasForeground) << " bk " << c.bkChecked << " fg " << c.fgChecked;
    EXPECT_TRUE(info.BkColorR == 1 && info.FgColorB == 6) << "colours kept without takeColour";
  }

  // The background check selected while the foreground was edited: the button's colour lands
  // in the background colour; mode and seven-colour flag come from the controls.
  light->SetAudioLightInfo(Audio(1, 1, 2, 3, 4, 5, 6, 0, 1));
  // The stored type is 1 and the background check is now on, so the type turns to 0. The button's
  // 0xFFABCDEF then splits into AB, CD and EF for the background, with its alpha dropped, while
  // the foreground keeps 4, 5, 6.
  bk->Selected(true, false);
  seven->Selected(true, false);
  combo->SelectItem(4, false, false);
  button->SetBkColor(0xFFABCDEF);
  AudioLightInfo info = light->GetAudioLightInfo(1);
  EXPECT_EQ(info, Audio(4, 0xAB, 0xCD, 0xEF, 4, 5, 6, 1, 0));
  // Stored: the next read starts from it (the background is now the colour being edited).
  bk->Selected(false, false);
  button->SetBkColor(0xFF010203);
  info = light->GetAudioLightInfo(1);
  EXPECT_EQ(info, Audio(4, 0xAB, 0xCD, 0xEF, 1, 2, 3, 1, 1));
}

// Setting and reading both need the combo and the colour button, and throw CLightControlError when
// either is absent. The message is compared character by character, including the leading space in
// the first row.
TEST_F(DeviceStatus, MusicLightWithoutItsControlsRaisesTheSkinFault) {
  struct Case {
    const wchar_t* page;
    bool set;
    const char* text;
  };
  const Case cases[] = {
      {L"light_without_combo", true, " SetAudioLightInfo control is NULL"},
      {L"light_without_button", true, "GetAudioLightInfo control is NULL"},
      {L"light_without_combo", false, "GetAudioLightInfo control is NULL"},
      {L"light_without_button", false, "GetAudioLightInfo control is NULL"},
  };
  for (const Case& c : cases) {
    auto* page = host.FindAs<CLightControlUI>(c.page);
    ASSERT_NE(page, nullptr);
    try {
      if (c.set)
        page->SetAudioLightInfo(AudioLightInfo{});
      else
        page->GetAudioLightInfo(1);
      // Reached only when the call returned normally. An exception of another type is not caught
      // here and fails the test through the framework.
      ADD_FAILURE() << "no error raised";
    } catch (const CLightControlError& error) {
      EXPECT_STREQ(error.what(), c.text);
    }
  }
}

}  // namespace
