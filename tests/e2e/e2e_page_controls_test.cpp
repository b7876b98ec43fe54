// The controls of the shipped skin that the main window serves, worked as a user works them on the
// real window, each checked at the device model, the file or the pixels it changes:
// - the mouse: a DPI stage's colour opens the colour picker and its choice reaches the stage's
//   swatch, the profile and the mouse's settings block; the battery display shows the charge the
//   mouse reports in its text and its bar, with its picture; a drag over the whole picture ends in the selection handler;
//   the desktop's mouse settings; the mouse, pad and headset pages have no screen tab;
// - the keyboard's lighting: a preset colour, the lights switched off and on again, the custom
//   colours filled and cleared, the music colours (a preset, the background cleared, the music
//   colour window), the screen's frame interval the keyboard reports, the repeat test cleared,
//   the desktop's keyboard settings, the defaults;
// - the custom-colour slots: keys clicked and all keys lit or dark in one slot reach that slot's
//   group in the profile and its page at the keyboard, another slot keeps its own, and the slot
//   and its keys are there again after a restart;
// - a key assigned another function shows its mark on the keyboard picture, and loses it when
//   set back to its default;
// - the key page's keyboard picture offers only keys it can assign, and each key chosen there
//   becomes the key's function, at the keyboard too;
// - the main window: the device tabs' arrows, the light-control switch, the setting progress, and
//   the no-device panel's button.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/light_sync.h"
#include "app/main_wnd_messages.h"
#include "app/tests/main_window_test_support.h"
#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "devices/keyboard_codec.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_codec.h"
#include "devices/mouse_device.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/mouse_firmware.h"
#include "pages/key_set_control_ui.h"
#include "pages/key_tables.h"
#include "pages/mp_device_power_ui.h"
#include "platform/dui/list.h"
#include "platform/dui/sdl/tests/sdl_input.h"
#include "platform/win/winshell.h"
#include "tests/e2e/e2e_device_pages.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

using PageControls = DevicePageTest;
using pellix::test::ManagerOf;
using pellix::test::PostClick;

// The section of the device's profile file that holds member (null when none does).
Json::Value ProfileSection(COstrelUSBDevice* device, const char* member) {
  const Json::Value profile = ReadJsonFile(device->GetProfilePath().str());
  for (const Json::Value& section : JsonMember(profile, "Device"))
    if (section.isObject() && section.isMember(member)) return section;
  return Json::Value();
}

// The desktop settings programs started through the buttons, as "<path> <parameters>".
class LaunchRecorder {
 public:
  LaunchRecorder() {
    SetDesktopSettingsLauncherForTesting([](const std::wstring&) { return true; },
                                         [this](const std::wstring& path, const std::wstring& parameters) {
                                           std::lock_guard guard(m_lock);
                                           m_started.push_back(path + L" " + parameters);
                                           return true;
                                         });
  }
  ~LaunchRecorder() { SetDesktopSettingsLauncherForTesting({}, {}); }
  std::vector<std::wstring> Started() {
    std::lock_guard guard(m_lock);
    return m_started;
  }

 private:
  std::mutex m_lock;
  std::vector<std::wstring> m_started;
};

// --- The mouse.

TEST_F(PageControls, MouseStageColourBatteryPictureDragAndDesktopSettings) {
  COstrelUSBDevice* device = OpenPage(kMouse);
  ASSERT_NE(device, nullptr);
  auto* ms = dynamic_cast<COstrelMouseDevice*>(device);
  ASSERT_NE(ms, nullptr);
  auto& firmware = Firmware<emulator::MouseFirmware>(kMouse);
  auto block = [&] {
    auto lock = Emulated(kMouse).Lock();
    return firmware.Block(0);
  };
  auto settingsWrites = [&] {
    auto lock = Emulated(kMouse).Lock();
    const auto& commands = firmware.Commands();
    return std::count(commands.begin(), commands.end(), 0x06);
  };

  // Stage 2's colour, on the cursor page: the picker opens over the window; option 5 of the
  // picker, then OK.
  ASSERT_TRUE(Click(FindIn(ms, L"cursor_Op_tab")));
  CControlUI* swatch = FindIn(ms, L"DPI_color_option_2");
  ASSERT_NE(swatch, nullptr);
  const DWORD before = swatch->GetBkColor();
  constexpr DWORD kPicked = 0xFF00FF7F;  // the picker's option 5 (its default colour file)
  ASSERT_NE(before, kPicked);
  {
    WhenOpen choose([&] { return CMainWndTestAccess::ColorWnd(Window()); },
                    [&](HWND picker) {
                      EXPECT_TRUE(PostClick(picker, L"color_option_5"));
                      EXPECT_TRUE(PostClick(picker, L"okbtn"));
                    });
    ASSERT_TRUE(Click(swatch));
    EXPECT_TRUE(PumpUntil([&] { return choose.Ran() && CMainWndTestAccess::ColorWnd(Window()) == nullptr; }));
    ASSERT_TRUE(choose.Ran()) << "a click on the stage's colour opened no colour picker";
  }
  EXPECT_EQ(swatch->GetBkColor(), kPicked) << "the stage's swatch";
  const std::vector<DpiStage> stages = ms->GetDpiStages();
  ASSERT_GE(stages.size(), 3u);
  EXPECT_EQ(stages[2].StageColorR, 0x00);
  EXPECT_EQ(stages[2].StageColorG, 0xFF);
  EXPECT_EQ(stages[2].StageColorB, 0x7F);
  const Json::Value section = ProfileSection(ms, "DPIStages");
  const Json::Value stored = section["DPIStages"]["StageDPIs"][2];
  EXPECT_EQ(JsonInt(JsonMember(stored, "StageColorR")), 0x00);
  EXPECT_EQ(JsonInt(JsonMember(stored, "StageColorG")), 0xFF);
  EXPECT_EQ(JsonInt(JsonMember(stored, "StageColorB")), 0x7F) << "the mouse profile's stage 2";
  constexpr std::size_t kStage2 = mouse::block::kStages + 2 * mouse::block::kStageBytes;
  EXPECT_TRUE(PumpUntil([&] {
    const auto b = block();
    return b[kStage2 + 6] == 0x00 && b[kStage2 + 7] == 0xFF && b[kStage2 + 8] == 0x7F;
  })) << "the colour bytes of stage 2 in the mouse's settings block";
  Snap("stage colour chosen");

  // The battery display of the mouse's tab: the charge the mouse reports (80 %, on battery),
  // with the charge picture drawn.
  CMpDevicePowerUI* power = ms->GetPowerControl();
  ASSERT_NE(power, nullptr);
  CControlUI* layout = FindIn(power, L"device_power_Layout");
  ASSERT_NE(layout, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return layout->IsVisible(); })) << "the charge was not shown";
  EXPECT_EQ(FindIn(power, L"device_power_value")->GetText().str(), L"80%");
  CControlUI* charge = FindIn(power, L"device_power_status");
  EXPECT_EQ(std::wstring(charge->GetBkImage()), L"file='power/powered.png'");
  PumpFor(50);
  EXPECT_GT(ColoursIn(charge->GetPos()), 3u) << "the charge picture is drawn";
  {
    // The bar shows the charge: four fifths of its middle row in the charge's green.
    CControlUI* bar = FindIn(power, L"device_Power_progress");
    ASSERT_NE(bar, nullptr);
    const RECT r = bar->GetPos();
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = Pixels(&width, &height);
    const int y = (r.top + r.bottom) / 2;
    ASSERT_TRUE(r.right > r.left && y >= 0 && y < height && r.right <= width);
    int green = 0;
    for (int x = r.left; x < r.right; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      green += (p >> 8 & 0xFF) >= 150 && (p >> 16 & 0xFF) < 120;
    }
    EXPECT_NEAR(static_cast<double>(green) / (r.right - r.left), 0.8, 0.1)
        << green << " of " << r.right - r.left << " pixels of the bar green at 80 %";
  }

  // Only the keyboard has a screen.
  for (int which : {kMouse, kPad, kHeadset}) {
    CControlUI* tab = FindIn(Device(which), L"screen_Op_tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->IsOwnVisible()) << DeviceName(which);
  }
  EXPECT_TRUE(FindIn(Device(kKeyboard), L"screen_Op_tab")->IsOwnVisible());

  // A drag over the whole picture marks every LED. Without the profile the handler asks for,
  // nothing is written; with it, the profile is loaded and the settings written.
  ASSERT_TRUE(Click(FindIn(ms, L"deng_Op_tab")));
  CControlUI* picture = FindIn(ms, L"mouse_device_key_light");
  ASSERT_NE(picture, nullptr);
  auto dragOverPicture = [&] {
    platform::PumpMessages();
    const RECT r = picture->GetPos();
    ASSERT_TRUE(platform::dui::testing::InjectLeftDrag(Backend(), Handle(), POINT{r.left + 1, r.top + 1},
                                                       POINT{r.right - 2, r.bottom - 2}));
    PumpFor(100);
  };
  long writes = settingsWrites();
  dragOverPicture();
  EXPECT_EQ(settingsWrites(), writes) << "no profile named by the data folder: nothing written";
  ASSERT_EQ(WriteJsonFile(ms->GetUserDataFolder().str() + L".json", Json::Value(Json::objectValue)), 0);
  dragOverPicture();
  EXPECT_TRUE(PumpUntil([&] { return settingsWrites() > writes; })) << "the settings were not written";

  // The desktop's mouse settings, on the system page.
  LaunchRecorder launcher;
  ASSERT_TRUE(Click(FindIn(ms, L"system_Op_tab")));
  ASSERT_TRUE(Click(FindIn(ms, L"windowdeviceset_1")));
  EXPECT_TRUE(PumpUntil([&] { return !launcher.Started().empty(); }));
  const auto started = launcher.Started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_NE(started[0].find(L"mouse"), std::wstring::npos) << platform::ToUtf8(started[0]);
}

// --- The keyboard's pages.

TEST_F(PageControls, KeyboardPresetsLightSwitchCustomAndMusicColoursSystemPageAndDefaults) {
  COstrelUSBDevice* device = OpenPage(kKeyboard);
  ASSERT_NE(device, nullptr);
  auto* kb = dynamic_cast<COstrelKeyboardDevice*>(device);
  ASSERT_NE(kb, nullptr);
  auto& firmware = Firmware<emulator::KeyboardFirmware>(kKeyboard);
  auto block = [&] {
    auto lock = Emulated(kKeyboard).Lock();
    return firmware.Block(0);
  };
  const auto original = block();
  CControlUI* modes = FindIn(kb, L"light_combo_modeSelect");
  auto selectMode = [&](UINT_PTR id) {
    const int item = ItemWithTag(modes, id);
    ASSERT_GE(item, 0) << "mode " << id;
    ASSERT_TRUE(SelectItem(modes, item));
  };

  // Static light in the preset colour 5 (blue).
  selectMode(5);
  ASSERT_TRUE(Click(FindIn(kb, L"color_option_5")));
  EXPECT_TRUE(PumpUntil([&] {
    const auto b = block();
    return b[keyboard::config::kRed] == 0 && b[keyboard::config::kGreen] == 0 && b[keyboard::config::kBlue] == 0xFF;
  })) << "the preset's colour in the keyboard's settings block";
  EXPECT_EQ(kb->GetLightInfo().Blue, 0xFF);

  // Lights off and on again: the switch stays on show while the light's settings hide.
  CControlUI* lights = FindIn(kb, L"check_light_on_off");
  ASSERT_TRUE(Click(lights));
  EXPECT_TRUE(PumpUntil([&] { return block()[keyboard::config::kLightOff] == 1; }));
  EXPECT_FALSE(FindIn(kb, L"light_mode_param_layout")->IsVisible());
  ASSERT_TRUE(Click(lights)) << "the switch is gone with the settings it hides";
  EXPECT_TRUE(PumpUntil([&] { return block()[keyboard::config::kLightOff] == 0; }));
  EXPECT_TRUE(FindIn(kb, L"light_mode_param_layout")->IsVisible());

  // Custom colours: every key lit in the light's colour, then every key off.
  selectMode(21);
  ASSERT_TRUE(ShownOnScreen(FindIn(kb, L"custom_bright_color_btn")));
  const std::size_t colourBytes = static_cast<std::size_t>(firmware.Description().keyCount) * 3;
  auto keyColours = [&] {
    auto lock = Emulated(kKeyboard).Lock();
    return firmware.KeyColors(0, colourBytes);
  };
  auto litKeys = [&](const std::vector<std::uint8_t>& c) {
    int lit = 0;
    for (std::size_t i = 0; i + 2 < c.size(); i += 3) lit += c[i] == 0 && c[i + 1] == 0 && c[i + 2] == 0xFF;
    return lit;
  };
  ASSERT_TRUE(Click(FindIn(kb, L"custom_bright_color_btn")));
  EXPECT_TRUE(PumpUntil([&] { return litKeys(keyColours()) > 60; })) << "keys lit: " << litKeys(keyColours());
  ASSERT_TRUE(Click(FindIn(kb, L"custom_off_color_btn")));
  EXPECT_TRUE(PumpUntil([&] {
    const auto c = keyColours();
    return std::all_of(c.begin(), c.end(), [](std::uint8_t b) { return b == 0; });
  })) << "keys still lit: " << litKeys(keyColours());
  Snap("custom colours");

  // Music: the background takes preset 4 (cyan), then is cleared; the music colour window's
  // fourth group is chosen.
  selectMode(20);
  ASSERT_TRUE(ShownOnScreen(FindIn(kb, L"audiocolor_option_4")));
  auto* background = FindInAs<COptionUI>(kb, L"audio_BkColor_check");
  ASSERT_NE(background, nullptr);
  if (!background->IsSelected()) {
    ASSERT_TRUE(Click(background));
  }
  auto storedBackground = [&] {
    const Json::Value music = ProfileSection(kb, "AudioLightInfo")["AudioLightInfo"];
    return std::vector<int>{JsonInt(JsonMember(music, "BkColorR")), JsonInt(JsonMember(music, "BkColorG")),
                            JsonInt(JsonMember(music, "BkColorB"))};
  };
  ASSERT_TRUE(Click(FindIn(kb, L"audiocolor_option_4")));
  EXPECT_EQ(storedBackground(), (std::vector<int>{0x00, 0xFF, 0xFF})) << "the profile's music background";
  ASSERT_TRUE(Click(FindIn(kb, L"Close_bkColor_btn")));
  EXPECT_EQ(storedBackground(), (std::vector<int>{0, 0, 0}));
  {
    WhenOpen choose([&] { return CMainWndTestAccess::MusicWnd(Window()); },
                    [&](HWND music) {
                      EXPECT_TRUE(PostClick(music, L"audio_select_tab4"));
                      EXPECT_TRUE(PostClick(music, L"okbtn"));
                    });
    ASSERT_TRUE(Click(FindIn(kb, L"music_setting_btn")));
    EXPECT_TRUE(PumpUntil([&] { return choose.Ran() && CMainWndTestAccess::MusicWnd(Window()) == nullptr; }));
    ASSERT_TRUE(choose.Ran()) << "the music colour window did not open";
  }
  const Json::Value styles = ReadJsonFile(CMainWndTestAccess::AudioFilePath(Window()).str());
  EXPECT_EQ(JsonInt(JsonMember(JsonMember(JsonMember(styles, "Device"), "AudioLightInfo"), "nAudioStyle")), 3)
      << "the fourth group in AudioFile.json";
  Snap("music colours");

  // The system page: the screen's frame interval as the keyboard reported it at the start; the
  // repeat test emptied; the desktop's keyboard settings.
  ASSERT_TRUE(Click(FindIn(kb, L"system_Op_tab")));
  const int interval = original[keyboard::config::kFrameInterval] | original[keyboard::config::kFrameInterval + 1] << 8;
  EXPECT_GE(interval, 60) << "the keyboard's screen animates at a frame interval the page takes";
  CControlUI* intervalEdit = FindIn(kb, L"frame_interval_time_edit");
  ASSERT_TRUE(ShownOnScreen(intervalEdit));
  EXPECT_EQ(intervalEdit->GetText().str(), std::to_wstring(interval));
  CControlUI* repeatTest = FindIn(kb, L"repeat_input_richedit");
  ASSERT_TRUE(ShownOnScreen(repeatTest));
  repeatTest->SetText(L"aaaaaa");
  ASSERT_TRUE(Click(FindIn(kb, L"reset_repeat_btn")));
  EXPECT_EQ(repeatTest->GetText().str(), L"");
  {
    LaunchRecorder launcher;
    ASSERT_TRUE(Click(FindIn(kb, L"windowdeviceset_0")));
    EXPECT_TRUE(PumpUntil([&] { return !launcher.Started().empty(); }));
    const auto started = launcher.Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].find(L"keyboard"), std::wstring::npos) << platform::ToUtf8(started[0]);
  }

  // Another polling rate, then the defaults (confirmed): the block is the default profile's again.
  const int rate = original[keyboard::config::kPollingRate] == 2 ? 1 : 2;
  ASSERT_TRUE(Click(FindIn(kb, (L"polling_rate_option_" + std::to_wstring(rate)).c_str())));
  ASSERT_TRUE(PumpUntil([&] { return block()[keyboard::config::kPollingRate] == rate; }));
  {
    BoxAnswers boxes({1});
    ASSERT_TRUE(Click(FindIn(kb, L"default_btn")));
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"message_text_22"});
  }
  EXPECT_TRUE(PumpUntil([&] {
    const auto b = block();
    return b[keyboard::config::kPollingRate] == original[keyboard::config::kPollingRate] &&
           b[keyboard::config::kMode] == original[keyboard::config::kMode] &&
           b[keyboard::config::kBlue] == original[keyboard::config::kBlue];
  })) << "polling rate " << int(block()[keyboard::config::kPollingRate]) << ", mode " << int(block()[keyboard::config::kMode]);
}

// The custom-colour mode's slots, worked on the lighting page: each slot keeps its own keys, in
// the profile's group of that slot and in the keyboard's colour page of that slot; the slot stays
// chosen across a restart, and the keyboard's read-back finds its keys again.
TEST_F(PageControls, CustomColourSlotsKeepTheirOwnKeysAtTheKeyboardAndInTheProfile) {
  auto* kb = dynamic_cast<COstrelKeyboardDevice*>(OpenPage(kKeyboard));
  ASSERT_NE(kb, nullptr);
  auto& firmware = Firmware<emulator::KeyboardFirmware>(kKeyboard);
  const std::size_t colourBytes = static_cast<std::size_t>(firmware.Description().keyCount) * 3;
  // The keys lit in blue (the light's colour chosen below): at the keyboard, in the profile.
  auto litAtKeyboard = [&](int slot) {
    std::vector<std::uint8_t> c;
    {
      auto lock = Emulated(kKeyboard).Lock();
      c = firmware.KeyColors(slot, colourBytes);
    }
    int lit = 0;
    for (std::size_t i = 0; i + 2 < c.size(); i += 3) lit += c[i] == 0 && c[i + 1] == 0 && c[i + 2] == 0xFF;
    return lit;
  };
  auto isBlue = [](const Json::Value& item) {
    return JsonInt(JsonMember(item, "Red")) == 0 && JsonInt(JsonMember(item, "Green")) == 0 &&
           JsonInt(JsonMember(item, "Blue")) == 0xFF;
  };
  auto groupInProfile = [&](int slot) {
    return JsonMember(JsonMember(ProfileSection(kb, "CustomLightMode"), "CustomLightMode"), "LightColorInfo")
        [static_cast<Json::ArrayIndex>(slot)];
  };
  auto litInProfile = [&](int slot) {
    int lit = 0;
    for (const Json::Value& item : groupInProfile(slot)) lit += isBlue(item);
    return lit;
  };
  auto slotInBlock = [&] {
    auto lock = Emulated(kKeyboard).Lock();
    return static_cast<int>(firmware.Block(0)[keyboard::config::kCustomSlot]);
  };
  auto chooseSlot = [&](CControlUI* slots, int slot) {
    ASSERT_TRUE(SelectItem(slots, slot));
    EXPECT_TRUE(PumpUntil([&] { return slotInBlock() == slot; })) << "slot " << slotInBlock() << " in the block";
  };

  CControlUI* modes = FindIn(kb, L"light_combo_modeSelect");
  ASSERT_TRUE(SelectItem(modes, ItemWithTag(modes, 21)));
  auto* slots = FindInAs<CComboUI>(kb, L"light_combo_custommodeSelect");
  ASSERT_TRUE(ShownOnScreen(slots));
  ASSERT_EQ(slots->GetCount(), 4);
  EXPECT_EQ(slots->GetCurSel(), 0) << "the profile's slot";
  ASSERT_TRUE(Click(FindIn(kb, L"color_option_5")));
  ASSERT_EQ(kb->GetLightInfo().Blue, 0xFF);

  // The first slot: every key on.
  ASSERT_TRUE(Click(FindIn(kb, L"custom_bright_color_btn")));
  EXPECT_TRUE(PumpUntil([&] { return litAtKeyboard(0) > 60; })) << "keys lit: " << litAtKeyboard(0);
  EXPECT_GT(litInProfile(0), 60);

  // The second slot starts dark; A and Esc clicked on the picture, then A again.
  chooseSlot(slots, 1);
  EXPECT_TRUE(PumpUntil([&] { return litAtKeyboard(1) == 0; })) << "keys lit: " << litAtKeyboard(1);
  for (const wchar_t* key : {L"key_64", L"key_0", L"key_64"}) ASSERT_TRUE(Click(FindIn(kb, key)));
  EXPECT_TRUE(PumpUntil([&] { return litAtKeyboard(1) == 1; })) << "keys lit: " << litAtKeyboard(1);
  EXPECT_EQ(litInProfile(1), 1);
  EXPECT_TRUE(isBlue(groupInProfile(1)[0])) << "Esc";
  EXPECT_GT(litInProfile(0), 60) << "the first slot kept its keys";
  EXPECT_GT(litAtKeyboard(0), 60);
  Snap("second slot");

  // The first slot again, every key off there; the second keeps its key.
  chooseSlot(slots, 0);
  ASSERT_TRUE(Click(FindIn(kb, L"custom_off_color_btn")));
  EXPECT_TRUE(PumpUntil([&] { return litAtKeyboard(0) == 0; })) << "keys lit: " << litAtKeyboard(0);
  EXPECT_EQ(litInProfile(0), 0);
  EXPECT_EQ(litAtKeyboard(1), 1);
  EXPECT_EQ(litInProfile(1), 1);

  // Back on the second slot; then a new window over the same folders and keyboard.
  chooseSlot(slots, 1);
  EXPECT_EQ(litAtKeyboard(1), 1);
  Stop();
  kb = dynamic_cast<COstrelKeyboardDevice*>(OpenPage(kKeyboard));
  ASSERT_NE(kb, nullptr);
  slots = FindInAs<CComboUI>(kb, L"light_combo_custommodeSelect");
  ASSERT_NE(slots, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return slots->GetCurSel() == 1; })) << "slot " << slots->GetCurSel() << " shown";
  EXPECT_EQ(kb->GetLightInfo().CustomGroup, 1);
  EXPECT_EQ(litInProfile(1), 1) << "the read-back kept the slot's key";
  EXPECT_TRUE(isBlue(groupInProfile(1)[0])) << "Esc";
  EXPECT_EQ(litAtKeyboard(1), 1);
  Snap("second slot after a restart");
}

// --- The key-set mark.

// Pixels of the mark's amber (much red, some green, little blue) in the top-right corner of the
// key as the window presents it.
int MarkPixels(const std::vector<std::uint32_t>& pixels, int width, CControlUI* key) {
  const RECT r = key->GetPos();
  int amber = 0;
  for (int y = r.top + 1; y < r.top + 9; ++y) {
    for (int x = r.right - 9; x < r.right - 1; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      const int red = p >> 16 & 0xFF, green = p >> 8 & 0xFF, blue = p & 0xFF;
      amber += red > 200 && green > 110 && green < 210 && blue < 90;
    }
  }
  return amber;
}

TEST_F(PageControls, AKeyAssignedAnotherFunctionShowsItsMarkUntilItIsSetBackToItsDefault) {
  COstrelUSBDevice* device = OpenPage(kKeyboard);
  ASSERT_NE(device, nullptr);
  auto* kb = dynamic_cast<COstrelKeyboardDevice*>(device);
  ASSERT_NE(kb, nullptr);
  ASSERT_TRUE(Click(FindIn(kb, L"key_Op_tab")));
  CControlUI* changed = FindIn(kb, L"key_7");
  CControlUI* untouched = FindIn(kb, L"key_8");
  ASSERT_NE(changed, nullptr);
  ASSERT_NE(untouched, nullptr);
  auto marks = [&](CControlUI* key) {
    PumpFor(60);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = Pixels(&width, &height);
    return MarkPixels(pixels, width, key);
  };
  {
    // A keyboard whose keys all keep their own functions: no key shows a mark.
    PumpFor(60);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = Pixels(&width, &height);
    for (int k = 0; k < 126; ++k) {
      CControlUI* key = FindIn(kb, (L"key_" + std::to_wstring(k)).c_str());
      ASSERT_NE(key, nullptr) << k;
      EXPECT_EQ(MarkPixels(pixels, width, key), 0) << "key_" << k << " " << platform::ToUtf8(key->GetText().str());
    }
  }

  // Key 7 becomes a media key.
  ASSERT_TRUE(Click(changed));
  CControlUI* functions = FindIn(kb, L"keyset_function_combo");
  ASSERT_TRUE(SelectItem(functions, ItemWithUserData(functions, L"7")));
  ASSERT_TRUE(SelectItem(FindIn(kb, L"keyset_media_combo"), 1));
  ASSERT_NE(kb->GetKeyAssignments()[7].Assignment(), kb->GetKeyAssignments()[7].DefaultAssignment());
  EXPECT_GT(marks(changed), 10) << "the reassigned key shows its mark";
  EXPECT_EQ(marks(untouched), 0) << "the key beside it shows none";
  Snap("key 7 reassigned");

  // Set back to its default function and kept: the mark goes.
  ASSERT_TRUE(Click(FindIn(kb, L"key_butt_keydefalut")));
  ASSERT_TRUE(Click(FindIn(kb, L"key_butt_keysave")));
  EXPECT_EQ(kb->GetKeyAssignments()[7].Assignment(), kb->GetKeyAssignments()[7].DefaultAssignment());
  EXPECT_EQ(marks(changed), 0) << "the key back on its default keeps no mark";
}

// The "Keyboard key" tab's picture: every key on show names a row the page assigns by name, and
// choosing it gives the key being set that key (its usage, no modifier); the last one chosen
// reaches the keyboard with the key page's write.
TEST_F(PageControls, TheKeyPagesPictureOffersOnlyKeysItAssignsAndEachChosenIsAssigned) {
  auto* kb = dynamic_cast<COstrelKeyboardDevice*>(OpenPage(kKeyboard));
  ASSERT_NE(kb, nullptr);
  ASSERT_TRUE(Click(FindIn(kb, L"key_Op_tab")));
  constexpr int kKey = 7;
  ASSERT_TRUE(Click(FindIn(kb, (L"key_" + std::to_wstring(kKey)).c_str())));
  CControlUI* functions = FindIn(kb, L"keyset_function_combo");
  ASSERT_TRUE(SelectItem(functions, ItemWithUserData(functions, std::to_wstring(kKeyFunctionKeyboardKey))));
  Snap("keyboard key tab");

  int offered = 0;
  DWORD last = 0;
  for (int i = 0; i < CKeySetControlUI::kPictureKeyCount; ++i) {
    CControlUI* key = FindIn(kb, (L"keyboard_key_" + std::to_wstring(i)).c_str());
    ASSERT_NE(key, nullptr) << i;
    if (!ShownOnScreen(key)) continue;
    ++offered;
    const std::wstring name = key->GetUserData().str();
    const int row = FindKeyboardKeyByShortName(name.c_str());
    EXPECT_GE(row, 0) << "keyboard_key_" << i << " offers \"" << platform::ToUtf8(name) << "\", which the page cannot assign";
    if (row < 8) continue;  // no key (a modifier is chosen with the modifier boxes)
    ASSERT_TRUE(Click(key));
    const KeyFunction& k = KeyboardKeyTable[static_cast<std::size_t>(row)];
    last = static_cast<DWORD>(k.type) << 16 | k.p2;
    EXPECT_EQ(kb->GetKeyAssignments()[kKey].Assignment(), last) << "keyboard_key_" << i << " " << platform::ToUtf8(name);
  }
  EXPECT_GE(offered, 100) << "keys of the picture on show";
  ASSERT_NE(last, kb->GetKeyAssignments()[kKey].DefaultAssignment());
  auto& firmware = Firmware<emulator::KeyboardFirmware>(kKeyboard);
  auto keysDoing = [&](DWORD assignment) {
    std::vector<emulator::KeyCode> keyMap;
    {
      auto lock = Emulated(kKeyboard).Lock();
      keyMap = firmware.KeyMap(firmware.Description().keyCount);
    }
    return std::count_if(keyMap.begin(), keyMap.end(), [&](const emulator::KeyCode& c) {
      return c[0] == (assignment >> 16 & 0xFF) && c[1] == (assignment >> 8 & 0xFF) && c[2] == (assignment & 0xFF);
    });
  };
  const auto before = keysDoing(last);
  ASSERT_TRUE(Click(FindIn(kb, L"key_butt_prosave")));
  EXPECT_EQ(keysDoing(last), before + 1) << "one more key of the keyboard does what was chosen last";
}

// --- The main window.

TEST_F(PageControls, TabArrowsLightControlSwitchSettingProgressAndTheNoDevicePanel) {
  Start();
  ASSERT_TRUE(WaitForTabs(4));
  ASSERT_TRUE(SelectTab(kMouse));

  // The arrows beside the tabs: the next tab and back.
  ASSERT_TRUE(Click(Find(L"device_select_next")));
  EXPECT_FALSE(IsSelected(kMouse));
  int selected = -1;
  for (int which = 0; which < kDeviceCount; ++which)
    if (IsSelected(which)) selected = which;
  ASSERT_GE(selected, 0) << "no tab selected after the arrow";
  ASSERT_TRUE(Click(Find(L"device_select_prev")));
  EXPECT_TRUE(IsSelected(kMouse));

  // The light-control switch: another program gets the lighting, then this one again.
  CControlUI* control = Find(L"control_light_status");
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetText().str(), L"Lighting: this program");
  ASSERT_TRUE(Click(control));
  EXPECT_EQ(control->GetText().str(), L"Lighting: another program");
  for (int which : {kKeyboard, kMouse, kPad}) EXPECT_EQ(Device(which)->HasLightControl(), 0) << DeviceName(which);
  ASSERT_TRUE(Click(control));
  EXPECT_EQ(control->GetText().str(), L"Lighting: this program");
  for (int which : {kKeyboard, kMouse, kPad}) EXPECT_EQ(Device(which)->HasLightControl(), 1) << DeviceName(which);

  // The setting progress, shown by its message.
  CControlUI* progress = Find(L"setting_progress");
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(progress->IsVisible());
  ::SendMessageW(Handle(), UWM_SHOW_SETTING_PROGRESS, 0, 0);
  EXPECT_TRUE(progress->IsVisible());
  Snap("the status bar");

  // Every device pulled: the no-device panel, whose button hides the window to the tray.
  for (int which = 0; which < kDeviceCount; ++which) Emulated(which).Unplug();
  ASSERT_TRUE(WaitForTabs(0));
  CControlUI* ok = Find(L"nodevice_ok_btn");
  ASSERT_TRUE(PumpUntil([&] { return ok != nullptr && ok->IsVisible(); })) << "the no-device panel";
  Snap("no device");
  ASSERT_TRUE(Click(ok));
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(Handle()); })) << "the window is still shown";
}

}  // namespace
}  // namespace pellix::e2e
