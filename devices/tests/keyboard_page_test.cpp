// The keyboard page built headless from small skins: key and LED buttons by name and user data,
// the key-light containers, the function pages, the lists of "default_light.json", the profile
// apply with its effect restart, the key-list check, the re-read after a sync request, the
// restore of the defaults, and a page without a skin.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <json/value.h>

#include "device_core/json_file.h"
#include "devices/tests/keyboard_test_support.h"

namespace {

using keyboard_test::ClockReleaser;
using keyboard_test::KeyboardRig;

// A keyboard that counts its effect restarts.
class RecordingKeyboard : public COstrelKeyboardDevice {
 public:
  // Does not call the base class, so no effect runs and a test sees just the number of restarts.
  void EffectWave() override { ++waves; }
  int waves = 0;
};

// A free function, because the control factory is given a function pointer to call when the skin
// names the class.
DuiLib::CControlUI* CreateRecordingKeyboard() { return new RecordingKeyboard; }

// The numbers 170, -2 and -1 lie outside the button lists on purpose. Container 0 has seven
// children, and the sixth, at index 5, is a plain Button with a key-like name; tests depend on
// both its type and its place, so new children belong at the end. There is no container 2, so the
// lookup of containers meets a gap.
constexpr wchar_t kPictureSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <VerticalLayout>
    <Label name="24g_device_Linkerror" visible="false" resourcetext="false" text="link error" />
    <RecordingKeyboard name="keyboard">
      <SelectPanel name="keyboard_device_key_light_0">
        <DeviceKeyButton name="key_5" userdata="light_7" />
        <DeviceKeyButton name="light_9" />
        <DeviceKeyButton name="key_170" userdata="light_170" />
        <DeviceKeyButton name="key_-2" userdata="light_-1" />
        <DeviceKeyButton name="key_110" />
        <Button name="key_6" userdata="light_6" />
        <DeviceKeyButton name="key_112" />
      </SelectPanel>
      <SelectPanel name="keyboard_device_key_light_1" />
      <SelectPanel name="keyboard_device_key_light_3" />
      <TabLayout name="device_function_switch"><Control /><Control /><Control /><Control /><Control /></TabLayout>
      <TabLayout name="device_key_function_switch"><Control /><Control /><Control /></TabLayout>
      <Edit name="frame_interval_time_edit" />
      <Slider name="key_shake_slider" />
      <Edit name="key_shake_edit" />
      <LightControl name="LightControlItem">
        <Combo name="light_combo_modeSelect" />
      </LightControl>
      <KeySetControl name="KeySetControlItem">
        <VerticalLayout name="keyset_layout" />
      </KeySetControl>
    </RecordingKeyboard>
  </VerticalLayout>
</Window>)";

class KeyboardPage : public ::testing::Test {
 protected:
  KeyboardPage() {
    // Has to happen before a rig is built, because the skin creates the keyboard by this class
    // name.
    DuiLib::CControlFactory::GetInstance()->RegistControl(L"RecordingKeyboard", &CreateRecordingKeyboard);
  }
  // Null when the rig was built from a skin that does not use the RecordingKeyboard element.
  RecordingKeyboard* Recording(KeyboardRig& rig) { return dynamic_cast<RecordingKeyboard*>(rig.keyboard); }
};

// A button can serve two lists at once: the name key_5 puts it at key 5 and its user data light_7
// at LED 7. Without user data the name alone decides, as for light_9. Numbers outside the lists
// must be dropped before they are used as an index.
TEST_F(KeyboardPage, ButtonsByNameAndUserDataNumbersPastTheListsIgnored) {
  KeyboardRig rig(emulator::StandardKeyboard(), false, kPictureSkin);
  ASSERT_TRUE(rig.Ready());
  const auto& keys = rig.keyboard->GetKeyButtons();
  const auto& leds = rig.keyboard->GetLedButtons();
  auto* both = rig.Host().FindAs<CDeviceKeyButtonUI>(L"key_5");
  auto* ledByName = rig.Host().FindAs<CDeviceKeyButtonUI>(L"light_9");
  EXPECT_EQ(keys[5], both);
  EXPECT_EQ(leds[7], both);
  EXPECT_EQ(leds[9], ledByName);
  EXPECT_EQ(keys[6], nullptr) << "a plain button is no key button";
  // The counts catch what the single lookups cannot: a button stored under a wrong number. key_170
  // and key_-2 add no key, and light_170 and light_-1 add no LED.
  int keyButtons = 0, ledButtons = 0;
  for (auto* b : keys) keyButtons += b != nullptr;
  for (auto* b : leds) ledButtons += b != nullptr;
  EXPECT_EQ(keyButtons, 3);  // 5, 110, 112
  EXPECT_EQ(ledButtons, 2);  // 7, 9
  // The locals start at zero, so white, full alpha and shown must come from the buttons
  // themselves.
  for (auto* led : {both, ledByName}) {
    DWORD colour = 0;
    int alpha = 0;
    BYTE shown = 0;
    led->GetLightColor(&colour, &alpha, &shown);
    EXPECT_EQ(colour, 0xFFFFFFu);
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(shown, 1);
  }
  EXPECT_EQ(rig.keyboard->GetPicturePanel(), rig.Host().Find(L"keyboard_device_key_light_0"));
  EXPECT_FALSE(rig.Host().Find(L"keyset_layout")->IsVisible()) << "the key page starts without its layout";
  EXPECT_EQ(rig.Host().FindAs<DuiLib::CEditUI>(L"frame_interval_time_edit")->GetMaxValue(), 0xFFFE);
  // The slider and the edit stand for the same value, so their upper limits have to agree.
  EXPECT_EQ(rig.Host().FindAs<DuiLib::CSliderUI>(L"key_shake_slider")->GetMaxValue(), 4);
  EXPECT_EQ(rig.Host().FindAs<DuiLib::CEditUI>(L"key_shake_edit")->GetMaxValue(), 4);
}

// Covers two things that meet on the same page: which container is visible, and which controls are
// disabled while function page 2 is current.
TEST_F(KeyboardPage, KeyLightLayoutShowsContainer0AndFunctionPage2DisablesItsSixthChildAndTheFnKeys) {
  KeyboardRig rig(emulator::StandardKeyboard(), false, kPictureSkin);
  ASSERT_TRUE(rig.Ready());
  // Hidden first, so that the visibility checked below is the work of the call.
  rig.Host().Find(L"keyboard_device_key_light_0")->SetVisible(false);
  // The argument 3 does not pick the container of that number: container 0 is shown, and 1 and 3
  // are hidden.
  rig.keyboard->BuildKeyLightButtons(3);
  EXPECT_TRUE(rig.Host().Find(L"keyboard_device_key_light_0")->IsVisible());
  EXPECT_FALSE(rig.Host().Find(L"keyboard_device_key_light_1")->IsVisible());
  EXPECT_FALSE(rig.Host().Find(L"keyboard_device_key_light_3")->IsVisible());

  // The tab lives on the stack and needs the host's manager for its timers. The keyboard keeps a
  // pointer to it, so the test has to detach it and kill its timers before it goes out of scope.
  CDeviceOptionUI tab;
  tab.SetManager(&rig.Host().Manager(), nullptr, false);
  rig.keyboard->SetOptionTab(&tab);
  auto* fn = rig.Host().Find(L"key_110");
  auto* fn2 = rig.Host().Find(L"key_112");
  rig.keyboard->ShowFunctionPage(2);
  EXPECT_FALSE(fn->IsEnabled());
  EXPECT_FALSE(fn2->IsEnabled());
  // The buttons are built again while page 2 is still current, and the sixth child has to be
  // disabled after that as well.
  rig.keyboard->BuildKeyLightButtons(0);
  auto* container = rig.Host().FindAs<DuiLib::CContainerUI>(L"keyboard_device_key_light_0");
  EXPECT_FALSE(container->GetItemAt(5)->IsEnabled()) << "the sixth child, a plain button here";
  // Leaving page 2 must enable the keys again, or they would stay dead on the other pages.
  rig.keyboard->ShowFunctionPage(1);
  EXPECT_TRUE(fn->IsEnabled());
  EXPECT_TRUE(fn2->IsEnabled());
  rig.keyboard->SetOptionTab(nullptr);
  // Without this a timer armed by ShowFunctionPage could still name the destroyed tab.
  rig.Host().Manager().KillTimer(&tab);
}

TEST_F(KeyboardPage, EveryFunctionPageArmsThePreviewFor50ms) {
  KeyboardRig rig(emulator::StandardKeyboard(), false, kPictureSkin);
  ASSERT_TRUE(rig.Ready());
  // Counts the preview timer and passes no event on to the base class, so no preview is actually
  // run.
  struct CountingTab : CDeviceOptionUI {
    void DoEvent(DuiLib::TEventUI& event) override {
      if (event.Type == DuiLib::UIEVENT_TIMER && event.wParam == TIMER_LIGHT_PREVIEW) ++previews;
    }
    int previews = 0;
  } tab;
  tab.SetManager(&rig.Host().Manager(), nullptr, false);
  rig.keyboard->SetOptionTab(&tab);
  for (int page : {1, 2, 5}) {
    SCOPED_TRACE(page);
    tab.previews = 0;
    rig.keyboard->ShowFunctionPage(page);
    // 49 ms must not fire the timer and one more must, which pins the delay at 50 ms from the
    // call.
    device_test::Step(49);
    EXPECT_EQ(tab.previews, 0);
    device_test::Step(1);
    EXPECT_GE(tab.previews, 1);
    // Each page has to arm the timer itself; one left running from the previous page would hide a
    // page that does not.
    rig.Host().Manager().KillTimer(&tab, TIMER_LIGHT_PREVIEW);
  }
  rig.keyboard->SetOptionTab(nullptr);
}

// Loads the lists twice: first for a device index that has an entry, then for index 9, which has
// none. The second load must leave the earlier lists in place and not empty them.
TEST_F(KeyboardPage, ListsFromTheShippedFileAndKeptForADeviceIndexWithoutAnEntry) {
  KeyboardRig rig(emulator::StandardKeyboard(), false, kPictureSkin);
  ASSERT_TRUE(rig.Ready());
  rig.keyboard->LoadLists();
  const auto codes = rig.keyboard->GetLightModeCodes();
  ASSERT_EQ(codes.size(), 31u);
  for (int j = 0; j < 31; ++j) EXPECT_EQ(codes[j], j) << "the keyboard's value is its index";
  // Mode 0 stays in the list though it is hidden. Dropping it would shift the others, and a mode's
  // value would no longer equal its index.
  EXPECT_EQ(rig.keyboard->GetLightModeVisible()[0], 0);
  EXPECT_EQ(rig.keyboard->GetLightModeVisible()[5], 1);
  EXPECT_FALSE(rig.keyboard->GetAreaLightNames().empty());

  // The page's mode combo was filled when the page was built, and shows the mode after a refresh.
  auto* light = rig.Host().FindAs<CLightControlUI>(L"LightControlItem");
  EXPECT_EQ(rig.Host().FindAs<DuiLib::CComboUI>(L"light_combo_modeSelect")->GetCount(), 31);
  // The profile has to be loaded first, since the refresh shows the mode it holds: 5, the default.
  rig.keyboard->LoadProfile(1);
  rig.keyboard->RefreshPage(1);
  EXPECT_EQ(light->GetSelectedMode(), 5);

  rig.keyboard->SetDeviceIndex(9);
  rig.keyboard->LoadLists();
  // codes is a copy taken before the index changed, so this compares with the earlier lists.
  EXPECT_EQ(rig.keyboard->GetLightModeCodes(), codes);
  EXPECT_EQ(rig.keyboard->GetLightModeNames().size(), 31u);
}

// Applying restarts the effect when the mode differs from the running one, and for mode 21, the
// custom colours, on each apply. The steps 5, 5, 7, 7, 21, 21, 5 therefore give 0, 0, 1, 0, 1, 1,
// 1 restarts.
TEST_F(KeyboardPage, ApplyingAProfileRestartsTheEffectOnlyOnAChangeOrForCustomColours) {
  KeyboardRig rig(emulator::StandardKeyboard(), false, kPictureSkin);
  ASSERT_TRUE(rig.Ready());
  RecordingKeyboard* kb = Recording(rig);
  rig.keyboard->LoadLists();
  rig.keyboard->LoadProfile(1);  // the default profile: static (5)
  struct Step {
    BYTE mode;
    int restarts;
  };
  kb->waves = 0;
  for (const Step& s : {Step{5, 0}, Step{5, 0}, Step{7, 1}, Step{7, 0}, Step{21, 1}, Step{21, 1}, Step{5, 1}}) {
    SCOPED_TRACE(s.mode);
    // The change is made on a copy and written to the profile alone. The keyboard's own light
    // settings still hold the old mode, which lets ApplyProfile notice the difference.
    LightInfo light = rig.keyboard->GetLightInfo();
    light.SelectItem = s.mode;
    rig.keyboard->GetProfile().WriteLightInfo(light);
    const int before = kb->waves;
    ClockReleaser releaser;  // the custom colours are sent to the keyboard
    EXPECT_EQ(rig.keyboard->ApplyProfile(), 1);
    EXPECT_EQ(kb->waves - before, s.restarts);
    EXPECT_EQ(rig.keyboard->GetEffectNumber(), s.mode);
    // Expected after every apply, including those without a restart.
    EXPECT_TRUE(rig.keyboard->TakeEffectCounterReset());
  }
}

// A macro key stores the macro's index in the MacroInfo list, so a shorter list leaves keys that
// point past its end. The check returns those to their default and leaves other assignment types
// alone, even when their code1 would be out of range as a macro number.
TEST_F(KeyboardPage, KeysOfMacrosThatNoLongerExistFallBackToTheirDefault) {
  KeyboardRig rig(emulator::StandardKeyboard(), false, kPictureSkin);
  ASSERT_TRUE(rig.Ready());
  rig.keyboard->LoadProfile(1);
  std::vector<KeyListEntry> list = rig.keyboard->GetKeyAssignments();
  ASSERT_EQ(list.size(), 170u);
  list[3].type = 0x70;  // macro 0
  list[3].code1 = 0;
  list[4].type = 0x71;  // macro 1, repeated
  list[4].code1 = 1;
  list[5].type = 0x22;  // a shortcut stays
  list[5].code1 = 1;
  rig.keyboard->SetKeyAssignments(list);

  // One macro left: macro 0 stays, macro 1 is gone.
  Json::Value config;
  // The entry's index counts, not its name: "macro_1" is macro 0 here, so key 3 stays valid and
  // key 4 does not.
  config["MacroInfo"][0]["MacroName"] = "macro_1";
  config["MacroInfo"][0]["Guid"] = "g1";
  ASSERT_EQ(WriteJsonFile((rig.keyboard->GetUserDataFolder() + L"macro.config").str(), config), 0);
  rig.keyboard->RefreshKeyList();
  // Read from the profile and not from the keyboard's list, so the result must also have been
  // stored.
  std::vector<KeyListEntry> after = rig.keyboard->GetProfile().ReadKeyList();
  ASSERT_EQ(after.size(), 170u);
  EXPECT_EQ(after[3].type, 0x70);
  EXPECT_EQ(after[4].Assignment(), after[4].DefaultAssignment());
  // A default is type 0x20 with code1 zero and the position's code from the table in the low byte.
  EXPECT_EQ(after[4].Assignment(), 0x200000u | keyboard::KeyboardKeyPositionTable[4].code2);
  EXPECT_EQ(after[5].type, 0x22);

  // No macro at all: every macro key falls back.
  std::remove(platform::ToUtf8((rig.keyboard->GetUserDataFolder() + L"macro.config").str()).c_str());
  // With no file the macro count is zero, so key 3, still valid a moment ago, falls back too.
  rig.keyboard->RefreshKeyList();
  after = rig.keyboard->GetProfile().ReadKeyList();
  EXPECT_EQ(after[3].Assignment(), after[3].DefaultAssignment());
  EXPECT_EQ(after[5].type, 0x22);
}

// Only an auto-added keyboard takes the file's value. The other one keeps the 31 it loaded on
// connecting, although the file on disk now says 7.
TEST_F(KeyboardPage, ASyncRequestOfAnAutoAddedKeyboardLoadsItsProfileFirst) {
  for (bool autoAdded : {false, true}) {
    SCOPED_TRACE(autoAdded);
    KeyboardRig rig(emulator::StandardKeyboard(), false, kPictureSkin);
    ASSERT_TRUE(rig.Ready());
    {
      ClockReleaser releaser;
      rig.keyboard->OnConnected();
    }
    ASSERT_FALSE(rig.LinkErrorShown());
    // The profile file changes behind the keyboard's back (Repeat is host-side: not in the block).
    const std::wstring path = rig.keyboard->GetProfilePath().str();
    Json::Value doc = ReadJsonFile(path);
    doc["Device"][0]["SystemStages"]["Repeat"] = 7;
    ASSERT_EQ(WriteJsonFile(path, doc), 0);
    // The connect has already read the settings, so the check below works with the difference: two
    // more reads of 0x05 in either case.
    const int reads = rig.Count(0x05);
    // Set after the connect, so that both runs start from the same state and differ in the sync
    // alone.
    rig.keyboard->SetAutoAdded(autoAdded ? 1 : 0);
    {
      ClockReleaser releaser;
      rig.keyboard->SyncFromDevice();
    }
    EXPECT_EQ(rig.keyboard->GetSystemSettings().Repeat, autoAdded ? 7 : 31);
    EXPECT_EQ(rig.Count(0x05), reads + 2) << "the settings are read back in both cases";
  }
}

// The small keyboard page with a profile bar.
std::wstring SkinWithProfileBar() {
  // Works on a copy of the shared skin. The bar goes in front of the first SelectPanel; if the
  // skin had none, find would return npos and insert would throw.
  std::wstring skin = keyboard_test::kSmallKeyboardSkin;
  const std::wstring bar = LR"(<DeviceProfile name="DeviceProfileItem"><Combo name="device_profile_combo" /></DeviceProfile>)";
  skin.insert(skin.find(L"<SelectPanel"), bar);
  return skin;
}

// With a profile bar in the skin, an auto-added keyboard does not load its edited file as in the
// test before, but has the profile reset. The planted 7 must therefore vanish from both the
// settings and the file.
TEST_F(KeyboardPage, TheProfileBarNamesTheProfileAndResetsItForAnAutoAddedKeyboard) {
  const std::wstring skin = SkinWithProfileBar();
  KeyboardRig rig(emulator::StandardKeyboard(), false, skin.c_str());
  ASSERT_TRUE(rig.Ready());
  auto* bar = rig.Host().FindAs<CDeviceProfileUI>(L"DeviceProfileItem");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->GetCurrentProfileUUID().IsEmpty());
  EXPECT_EQ(rig.keyboard->GetProfileId(), bar->GetCurrentProfileUUID()) << "the page takes the bar's profile";
  {
    ClockReleaser releaser;
    rig.keyboard->OnConnected();
  }
  const std::wstring path = rig.keyboard->GetProfilePath().str();
  // The file is named after the bar's profile, so the edit below reaches the profile that is in
  // use.
  EXPECT_NE(path.find(bar->GetCurrentProfileUUID().str()), std::wstring::npos);
  Json::Value doc = ReadJsonFile(path);
  doc["Device"][0]["SystemStages"]["Repeat"] = 7;
  ASSERT_EQ(WriteJsonFile(path, doc), 0);
  rig.keyboard->SetAutoAdded(1);
  {
    ClockReleaser releaser;
    rig.keyboard->SyncFromDevice();
  }
  EXPECT_EQ(rig.keyboard->GetSystemSettings().Repeat, 31) << "the profile was reset from the template";
  EXPECT_EQ(ReadJsonFile(path)["Device"][0]["SystemStages"]["Repeat"].asInt(), 31);
}

TEST_F(KeyboardPage, TheScreenTabShowsOnlyForAKeyboardThatReportsAScreen) {
  std::wstring skin = keyboard_test::kSmallKeyboardSkin;
  // Same insertion as in SkinWithProfileBar, with the screen tab added inside the bar.
  skin.insert(skin.find(L"<SelectPanel"), LR"(<DeviceProfile name="DeviceProfileItem"><Combo name="device_profile_combo" />
      <Option name="screen_Op_tab" /></DeviceProfile>)");
  struct Case {
    int width, height;
    bool shown;
  };
  // The middle case has a width and no height: both must be non-zero for a screen to count.
  for (const Case c : {Case{0, 0, false}, Case{96, 0, false}, Case{96, 48, true}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    emulator::KeyboardDescription d = emulator::StandardKeyboard();
    d.screenWidth = static_cast<std::uint8_t>(c.width);
    d.screenHeight = static_cast<std::uint8_t>(c.height);
    KeyboardRig rig(d, false, skin.c_str());
    ASSERT_TRUE(rig.Ready());
    DuiLib::CControlUI* tab = rig.Host().Find(L"screen_Op_tab");
    ASSERT_NE(tab, nullptr);
    // Starts from the opposite of the expected state, so the connect has to change the tab and a
    // default cannot pass.
    tab->SetVisible(!c.shown);
    {
      ClockReleaser releaser;
      rig.keyboard->OnConnected();
    }
    EXPECT_EQ(tab->IsVisible(), c.shown);
  }
}

// Saves mode 9 first and checks it on disk, so that the 5 found afterwards proves that the restore
// wrote the file and did not just reset the values in memory.
TEST_F(KeyboardPage, RestoringTheDefaultsSavesTheDefaultProfileIntoTheCurrentFile) {
  KeyboardRig rig(emulator::StandardKeyboard(), false, kPictureSkin);
  ASSERT_TRUE(rig.Ready());
  rig.keyboard->LoadProfile(1);
  LightInfo light = rig.keyboard->GetLightInfo();
  light.SelectItem = 9;
  rig.keyboard->SetLightInfo(light);
  rig.keyboard->SaveProfile();
  // Taken before the restore: the defaults must land in this same file, not in another profile's.
  const std::wstring path = rig.keyboard->GetProfilePath().str();
  EXPECT_EQ(ReadJsonFile(path)["Device"][0]["LightInfo"]["SelectItem"].asInt(), 9);
  rig.keyboard->RestoreDefaults();
  EXPECT_EQ(rig.keyboard->GetLightInfo().SelectItem, 5);
  EXPECT_EQ(ReadJsonFile(path)["Device"][0]["LightInfo"]["SelectItem"].asInt(), 5);
  EXPECT_EQ(rig.keyboard->GetKeyAssignments().size(), 170u);
}

// Builds the page twice, first with no macro list on disk and then with two macros. The second
// InitPage must replace the items, because a combo index that no longer matched the list would
// assign the wrong macro.
TEST_F(KeyboardPage, TheMacroPageReadsTheUserFoldersListAndTheKeyPageOffersItsMacros) {
  const std::wstring skin = keyboard_test::SkinWithMacroPage();
  KeyboardRig rig(emulator::StandardKeyboard(), false, skin.c_str());
  ASSERT_TRUE(rig.Ready());
  auto* macros = rig.Host().FindAs<CMacroControlUI>(L"MacroControlItem");
  auto* list = rig.Host().FindAs<DuiLib::CListUI>(L"macro_name_list");
  auto* combo = rig.Host().FindAs<DuiLib::CComboUI>(L"keyset_macro_combo");
  ASSERT_NE(macros, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(macros->GetMacroNames().empty()) << "no macro.config in the user folder yet";
  EXPECT_EQ(combo->GetCount(), 0);

  Json::Value config;
  config["MacroInfo"][0]["MacroName"] = "copy";
  config["MacroInfo"][0]["Guid"] = "g1";
  // These are the UTF-8 bytes of a name with accents, which must arrive as the wide characters
  // checked below. The escape before the t ends there because t is no hex digit.
  config["MacroInfo"][1]["MacroName"] = "\xC3\xA9t\xC3\xA9";
  config["MacroInfo"][1]["Guid"] = "g2";
  ASSERT_EQ(WriteJsonFile((rig.keyboard->GetUserDataFolder() + L"macro.config").str(), config), 0);
  // Built again, as the attach code does once the folders are known: nothing is listed twice.
  rig.keyboard->InitPage();
  ASSERT_EQ(macros->GetMacroNames().size(), 2u);
  EXPECT_EQ(macros->GetMacroNames()[1].str(), L"\u00E9t\u00E9");
  EXPECT_EQ(list->GetCount(), 2);
  ASSERT_EQ(combo->GetCount(), 2) << "the combo's item index is the macro number";
  EXPECT_EQ(std::wstring(combo->GetItemAt(0)->GetText().GetData()), L"copy");
  EXPECT_EQ(std::wstring(combo->GetItemAt(1)->GetText().GetData()), L"\u00E9t\u00E9");
  // Filling the combo must not select an item, since index 0 would stand for a macro that nobody
  // chose.
  EXPECT_EQ(combo->GetCurSel(), -1);
}

TEST(KeyboardPageWithoutSkin, NoPagePathLeavesNoKeysNoLedsAndNoControls) {
  // Declared before the keyboard, so the DuiLib environment exists when the control is created and
  // is still there when it is destroyed.
  pellix::test::DuiEnvironment env;
  COstrelKeyboardDevice keyboard;
  // Non-zero counts to start with, so the zeros below show that InitPage lowered them to match the
  // empty button lists; a count above the list size would let a loop run past its end.
  keyboard.SetKeyCount(126);
  keyboard.SetLedCount(170);
  keyboard.InitPage();
  EXPECT_EQ(keyboard.GetKeyCount(), 0);
  EXPECT_EQ(keyboard.GetLedCount(), 0);
  EXPECT_TRUE(keyboard.GetKeyButtons().empty());
  EXPECT_TRUE(keyboard.GetLedButtons().empty());
  EXPECT_EQ(keyboard.GetPicturePanel(), nullptr);
  // The kind and the class name do not depend on a page.
  EXPECT_EQ(keyboard.GetKind(), kDeviceKindKeyboard);
  EXPECT_STREQ(keyboard.GetClass(), L"OstrelKeyboardDevice");
}

}  // namespace
