// The pad's page built headless from small skins: LED and key buttons by name and user data, a
// page without its picture container or without a skin, the mode lists of the shipped
// "default_light.json" on the lighting page; applying, refreshing and restoring the profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_core/json_file.h"
#include "devices/tests/mouse_pad_test_support.h"
#include "pages/device_key_button_ui.h"
#include "pages/device_profile_ui.h"
#include "pages/light_control_ui.h"

namespace {

using pad_test::PadRig;

// One button can serve both lists: key_3 counts as a key by its name and as an LED by its user
// data light_5. The other buttons probe the edges of the lookup: an upper-case prefix, a number
// one past the last of 15 LEDs (0 to 14), a negative number, and a light_ name on a plain Button.
constexpr wchar_t kButtonsSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <VerticalLayout>
    <OstrelMousePadDevice name="pad">
      <SelectPanel name="mousepad_device_key_light">
        <DeviceKeyButton name="key_3" userdata="light_5" />
        <DeviceKeyButton name="KEY_2" />
        <DeviceKeyButton name="light_9" />
        <DeviceKeyButton name="light_15" userdata="light_-1" />
        <Button name="light_6" />
      </SelectPanel>
    </OstrelMousePadDevice>
  </VerticalLayout>
</Window>)";

// The picture panel carries another name here. The LED button and the mode combo are still
// present, so an empty LED list and an empty combo show that the build stopped early, not that the
// controls were absent.
constexpr wchar_t kNoContainerSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <VerticalLayout>
    <OstrelMousePadDevice name="pad">
      <SelectPanel name="some_other_panel">
        <DeviceKeyButton name="light_1" />
      </SelectPanel>
      <LightControl name="LightControlItem">
        <Combo name="light_combo_modeSelect" />
      </LightControl>
    </OstrelMousePadDevice>
  </VerticalLayout>
</Window>)";

TEST(MousePadPage, ButtonsByNameAndUserDataStartWhiteAndNumbersPastTheListsAreIgnored) {
  PadRig rig(emulator::StandardMousePad(), kButtonsSkin);
  ASSERT_TRUE(rig.Ready());
  // The rig's constructor has already built the page once with a key count of 0, so the key list
  // gets its four places from this second InitPage. The LED count stays at the 15 set by the rig.
  rig.pad->SetKeyCount(4);
  rig.pad->InitPage();
  auto* both = rig.Host().FindAs<CDeviceKeyButtonUI>(L"key_3");
  const auto& keys = rig.pad->GetKeyButtons();
  const auto& leds = rig.pad->GetLedButtons();
  ASSERT_EQ(keys.size(), 4u);
  ASSERT_EQ(leds.size(), 15u);
  EXPECT_EQ(keys[3], both) << "key button by its name";
  EXPECT_EQ(leds[5], both) << "and LED button by its user data";
  EXPECT_EQ(keys[2], rig.Host().FindAs<CDeviceKeyButtonUI>(L"KEY_2")) << "the prefix without regard to case";
  EXPECT_EQ(leds[9], rig.Host().FindAs<CDeviceKeyButtonUI>(L"light_9"));
  EXPECT_EQ(leds[6], nullptr) << "a plain button is no LED button";
  // The two that remain are key_3, found through its user data at index 5, and light_9.
  int ledButtons = 0;
  for (CDeviceKeyButtonUI* led : leds) ledButtons += led != nullptr ? 1 : 0;
  EXPECT_EQ(ledButtons, 2) << "light_15 and light_-1 name no LED of 15";
  for (CDeviceKeyButtonUI* led : {leds[5], leds[9]}) {
    DWORD colour = 0;
    int alpha = 0;
    BYTE shown = 0;
    led->GetLightColor(&colour, &alpha, &shown);
    EXPECT_EQ(colour, 0xFFFFFFu);
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(shown, 1);
  }
  EXPECT_EQ(rig.pad->GetPicturePanel(), rig.Host().Find(L"mousepad_device_key_light"));
}

TEST(MousePadPage, TheProfileBarNamesTheProfileAndShowsTheLightingTab) {
  PadRig rig(emulator::StandardMousePad(), LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <VerticalLayout>
    <OstrelMousePadDevice name="pad">
      <DeviceProfile name="DeviceProfileItem">
        <Combo name="device_profile_combo" />
      </DeviceProfile>
      <SelectPanel name="mousepad_device_key_light" />
    </OstrelMousePadDevice>
  </VerticalLayout>
</Window>)");
  ASSERT_TRUE(rig.Ready());
  auto* bar = rig.Host().FindAs<CDeviceProfileUI>(L"DeviceProfileItem");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(rig.pad->GetProfileBar(), bar);
  EXPECT_EQ(bar->GetDeviceKind(), kDeviceKindMousePad);
  EXPECT_FALSE(bar->GetCurrentProfileUUID().IsEmpty());
  // The rig set the id "profile1" before it built the page, so equality here means that InitPage
  // replaced that id with the bar's.
  EXPECT_EQ(rig.pad->GetProfileId(), bar->GetCurrentProfileUUID()) << "the pad takes the bar's current profile";
  // The profile of the bar is the one the pad loads and saves.
  rig.pad->LoadProfile(1);
  EXPECT_EQ(rig.pad->GetProfilePath(), rig.pad->GetUserDataFolder() + bar->GetCurrentProfileUUID() + L".Json");
  // Read from disk, not from the pad's memory: after the load, a file named after the bar's
  // profile exists and holds mode 0.
  EXPECT_EQ(ReadJsonFile(rig.pad->GetProfilePath().str())["Device"][0]["LightInfo"]["SelectItem"].asInt(), 0);
}

TEST(MousePadPage, WithoutThePictureContainerTheBuildStopsAndWithoutASkinThePageIsEmpty) {
  {
    PadRig rig(emulator::StandardMousePad(), kNoContainerSkin);
    ASSERT_TRUE(rig.Ready());
    EXPECT_EQ(rig.pad->GetPicturePanel(), nullptr);
    for (CDeviceKeyButtonUI* led : rig.pad->GetLedButtons()) EXPECT_EQ(led, nullptr);
    EXPECT_EQ(rig.pad->GetLightControlPage(), nullptr) << "the lighting page is not looked up";
    // The combo is part of this skin, so it is found; a count of 0 means that no mode list was put
    // into it.
    EXPECT_EQ(rig.Host().FindAs<DuiLib::CComboUI>(L"light_combo_modeSelect")->GetCount(), 0);
  }
  {
    PadRig rig;
    ASSERT_TRUE(rig.Ready());
    // The rig's first build left 15 LED places, so the zero counts and empty lists below come from
    // the second InitPage, which must drop the earlier lists when the skin path is empty.
    rig.pad->SetPageXmlPath(L"");
    rig.pad->InitPage();
    EXPECT_EQ(rig.pad->GetKeyCount(), 0);
    EXPECT_EQ(rig.pad->GetLedCount(), 0);
    EXPECT_TRUE(rig.pad->GetLedButtons().empty());
    EXPECT_TRUE(rig.pad->GetKeyButtons().empty());
  }
}

TEST(MousePadPage, TheShippedModeListFillsTheLightingPageAndADeviceIndexWithoutAnEntryKeepsIt) {
  PadRig rig;
  ASSERT_TRUE(rig.Ready());
  const std::vector<int> codes = rig.pad->GetLightModeCodes();
  ASSERT_EQ(codes.size(), 9u);
  for (std::size_t j = 0; j < codes.size(); ++j) {
    EXPECT_EQ(codes[j], static_cast<int>(j)) << "the pad's code of a mode is its index";
    EXPECT_FALSE(rig.pad->GetLightModeNames()[j].IsEmpty());
    // Mode 5 is hidden, not removed. It keeps its place in the lists and in the combo, so the
    // combo still has 9 items and the index of an item stays equal to the mode's code.
    EXPECT_EQ(rig.pad->GetLightModeVisible()[j], j == 5 ? 0 : 1) << "only the custom sequence is not offered";
  }
  auto* combo = rig.Host().FindAs<DuiLib::CComboUI>(L"light_combo_modeSelect");
  ASSERT_EQ(combo->GetCount(), 9);
  EXPECT_EQ(combo->GetItemAt(0)->GetUserData(), L"mousepad_light_wave");
  EXPECT_FALSE(combo->GetItemAt(5)->IsVisible());

  rig.pad->LoadProfile(1);
  rig.pad->RefreshPage(1);
  EXPECT_EQ(rig.Host().FindAs<CLightControlUI>(L"LightControlItem")->GetSelectedMode(), 0);

  // The lists were filled for the rig's own device index. LoadLists finds no entry for index 9 and
  // must leave those nine codes in place instead of clearing them.
  rig.pad->SetDeviceIndex(9);
  rig.pad->LoadLists();
  EXPECT_EQ(rig.pad->GetLightModeCodes(), codes);
}

TEST(MousePadPage, ApplyingAProfileFillsTheMirrorAndRestartsTheRingOnlyWhenTheModeChanges) {
  PadRig rig;
  ASSERT_TRUE(rig.Ready());
  rig.pad->LoadProfile(1);  // the shipped default: multi-colour wave
  CLightSide& side = rig.pad->GetLightSide();
  side.RunPass(1000);  // takes the restart of the construction and of the first apply
  struct Step {
    BYTE mode;
    bool restart;
  };
  // The order matters, since each step is compared with the mode left by the one before: 0 after
  // the default 0 gives no restart, 0 to 7 restarts, 7 again does not, 7 to 6 does. The other
  // fields change too in the first step, which shows that they alone cause no restart.
  for (const Step& s : {Step{0, false}, Step{7, true}, Step{7, false}, Step{6, true}}) {
    SCOPED_TRACE(int{s.mode});
    LightInfo light = rig.pad->GetLightInfo();
    light.SelectItem = s.mode;
    light.Speed = 3;
    light.Green = 0x34;
    light.Fx = 0;
    rig.pad->SetLightInfo(light);
    EXPECT_EQ(rig.pad->ApplyProfile(), 1);
    EXPECT_EQ(side.IsRingRestartPending(), s.restart);
    const auto mirror = side.GetMirror();
    EXPECT_EQ(mirror[1], s.mode);
    // The mirror keeps the speed as it was set. The reversed scale belongs to the block sent to
    // the pad, where speed 0 goes out as 4 and is read back into the mirror as 0.
    EXPECT_EQ(mirror[3], 3);
    EXPECT_EQ(mirror[7], 0x34);
    EXPECT_EQ(rig.pad->GetLightInfo(), light);
    // Takes the pending restart; otherwise the one raised by the change to 7 would still be
    // pending when the next step expects none.
    side.RunPass(1000);
  }
}

TEST(MousePadPage, RestoringTheDefaultsRewritesTheProfileFileAndShowsIt) {
  PadRig rig;
  ASSERT_TRUE(rig.Ready());
  rig.pad->LoadProfile(1);
  LightInfo light = rig.pad->GetLightInfo();
  light.SelectItem = 8;
  light.Blue = 0x77;
  rig.pad->SetLightInfo(light);
  rig.pad->SaveProfile();
  const std::wstring path = rig.pad->GetProfilePath().str();
  // Mode 8 must be in the file before the restore, because the default is 0 and the checks below
  // would otherwise pass without any rewrite.
  ASSERT_EQ(ReadJsonFile(path)["Device"][0]["LightInfo"]["SelectItem"].asInt(), 8);

  // The restore has to reach four places, checked in turn: the profile file, the light setting,
  // the mirror and the selection on the lighting page.
  rig.pad->RestoreDefaults();
  EXPECT_EQ(ReadJsonFile(path)["Device"][0]["LightInfo"]["SelectItem"].asInt(), 0);
  EXPECT_EQ(rig.pad->GetLightInfo().SelectItem, 0);
  EXPECT_EQ(rig.pad->GetLightSide().GetMirror()[1], 0);
  EXPECT_EQ(rig.Host().FindAs<CLightControlUI>(L"LightControlItem")->GetSelectedMode(), 0);
}


// The shipped page: every LED has its button, and the two LEDs of each pair face each other
// across the pad picture, as the running light expects.
TEST(MousePadPage, TheShippedPageHasEveryLedAndEachPairFacesItself) {
  PadRig rig(emulator::StandardMousePad(), LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="900,700">
  <VerticalLayout>
    <DeviceOption name="pad_tab" height="40" />
    <Include source="skin/XML/DeviceXml/mousepaddevice.xml" />
  </VerticalLayout>
</Window>)");
  // The included page is named mousepad_device_page, not "pad", so the rig's constructor returned
  // before configuring or attaching a pad. The test therefore makes the settings itself and does
  // not ask for Ready(). Storing the pointer in the rig also lets its destructor stop the pad's
  // threads.
  rig.pad = rig.Host().FindAs<COstrelMousePadDevice>(L"mousepad_device_page");
  ASSERT_NE(rig.pad, nullptr);
  rig.pad->SetPageXmlPath(L"XML/DeviceXml/mousepaddevice.xml");
  rig.pad->SetDeviceIndex(kMousePadDeviceIndex);
  rig.pad->SetLedCount(kMousePadLedCount);
  rig.pad->InitPage();
  const auto& leds = rig.pad->GetLedButtons();
  ASSERT_EQ(leds.size(), 15u);
  // An assertion, not an expectation, because the pair loop below dereferences these buttons.
  for (int led = 0; led < kMousePadLedCount; ++led) ASSERT_NE(leds[led], nullptr) << "LED " << led;
  for (const light_side::LedPair& pair : light_side::LedPairTable) {
    const RECT a = leds[pair.first]->GetPos();
    const RECT b = leds[pair.second]->GetPos();
    // Facing means the same left edge at different heights, so the two LEDs of a pair lie one
    // above the other.
    EXPECT_EQ(a.left, b.left) << "pair " << int{pair.first} << ", " << int{pair.second};
    EXPECT_NE(a.top, b.top);
  }
  EXPECT_EQ(rig.Host().FindAs<DuiLib::CComboUI>(L"light_combo_modeSelect")->GetCount(), 9);
}

}  // namespace
