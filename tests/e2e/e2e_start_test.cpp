// Start: the four tabs of the emulated set come up, and the window shows the keyboard's page.
#include <cstdio>
#include <fstream>

#include "device_core/json_file.h"
#include "devices/keyboard_codec.h"
#include "devices/keyboard_device.h"
#include "emulator/keyboard_firmware.h"
#include "platform/win/winshell.h"
#include "tests/e2e/e2e_support.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

// A PNG file's signature and its header's size.
bool PngOfSize(const std::string& path, int width, int height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(signature, signature + 8, head)) return false;
  auto be32 = [&](int at) {
    return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
  };
  return be32(16) == width && be32(20) == height;
}

TEST_F(E2eTest, StartShowsFourTabsAndTheKeyboardPage) {
  Start();
  double ms = 0;
  ASSERT_TRUE(WaitForTabs(4, &ms)) << ShownTabs() << " tabs shown";
  // The goal (2 s) belongs to the benchmark; the figure is printed for the record.
  std::printf("[e2e] four tabs %.0f ms after the window was created\n", ms);
  RecordProperty("four_tabs_ms", std::to_string(static_cast<int>(ms)));
  EXPECT_FALSE(Find(_T("No_device_Link"))->IsVisible());
  for (int which = 0; which < kDeviceCount; ++which) {
    CDeviceOptionUI* tab = TabOf(Device(which));
    ASSERT_NE(tab, nullptr) << DeviceName(which);
    EXPECT_TRUE(tab->IsShown()) << DeviceName(which);
  }

  ASSERT_TRUE(SelectTab(kKeyboard));
  COstrelUSBDevice* keyboard = Device(kKeyboard);
  // The keyboard's page is the one on show: its key buttons are visible and have their places.
  CControlUI* page = Find(_T("keyboard_device_page"));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsVisible());
  CControlUI* escape = FindIn(keyboard, _T("key_0"));
  ASSERT_NE(escape, nullptr);
  PumpFor(200);
  EXPECT_TRUE(escape->IsVisible());
  // The picture: the page's area is drawn (many colours), and so is a key button.
  const RECT pageRect = page->GetPos();
  EXPECT_GT(pageRect.right - pageRect.left, 200);
  EXPECT_GT(ColoursIn(pageRect), 50u);
  EXPECT_GT(ColoursIn(escape->GetPos()), 2u);
  const std::string shot = Scratch() + "start.png";
  ASSERT_TRUE(Screenshot(shot));
  RECT client{};
  ::GetClientRect(Handle(), &client);
  EXPECT_TRUE(PngOfSize(shot, client.right - client.left, client.bottom - client.top));
  Snap("keyboard page");
}

// The keyboard's light mode, brightness and one key changed through its page reach the
// keyboard's settings block and key area; a new window over the same folders and the same
// keyboard shows them again.
TEST_F(E2eTest, KeyboardSettingsReachTheDeviceAndSurviveARestart) {
  Start();
  ASSERT_TRUE(WaitForTabs(4));
  ASSERT_TRUE(SelectTab(kKeyboard));
  auto* keyboard = dynamic_cast<COstrelKeyboardDevice*>(Device(kKeyboard));
  ASSERT_NE(keyboard, nullptr);
  auto& firmware = Firmware<emulator::KeyboardFirmware>(kKeyboard);
  auto block = [&] {
    auto lock = Emulated(kKeyboard).Lock();
    return firmware.Block(0);
  };
  constexpr int kKeys = 125;
  auto keyMap = [&] {
    auto lock = Emulated(kKeyboard).Lock();
    return firmware.KeyMap(kKeys);
  };
  PumpFor(300);

  // Light mode: another mode of the combo, as a user picks it.
  auto* modes = FindInAs<CComboUI>(keyboard, _T("light_combo_modeSelect"));
  ASSERT_NE(modes, nullptr);
  const int oldMode = keyboard->GetLightInfo().SelectItem;
  int mode = -1;
  for (int i = 0; i < modes->GetCount() && mode < 0; ++i)
    if (i != oldMode && modes->GetItemAt(i)->IsVisible()) mode = i;
  ASSERT_GE(mode, 0);
  ASSERT_TRUE(SelectItem(modes, mode));
  const BYTE deviceMode = keyboard::DeviceModeOfIndex(keyboard->GetLightModeCodes(), mode);
  EXPECT_TRUE(PumpUntil([&] { return block()[keyboard::config::kMode] == deviceMode; }))
      << "mode byte " << int(block()[keyboard::config::kMode]) << ", expected " << int(deviceMode);
  EXPECT_EQ(keyboard->GetLightInfo().SelectItem, mode);

  // Brightness: the slider moved.
  auto* brightness = FindInAs<CSliderUI>(keyboard, _T("deng_light_slider"));
  ASSERT_NE(brightness, nullptr);
  const int level = brightness->GetValue() == 1 ? 2 : 1;
  ASSERT_TRUE(SetValue(brightness, level));
  EXPECT_TRUE(PumpUntil([&] { return block()[keyboard::config::kBrightness] == level; }))
      << "brightness byte " << int(block()[keyboard::config::kBrightness]);
  // The mode stayed.
  EXPECT_EQ(block()[keyboard::config::kMode], deviceMode);

  // A key: on the key page key 5 gets the first media function, then the page writes the keys.
  ASSERT_TRUE(Click(FindIn(keyboard, _T("key_Op_tab"))));
  constexpr int kKey = 5;
  const std::vector<emulator::KeyCode> mapBefore = keyMap();
  const DWORD assignmentBefore = keyboard->GetKeyAssignments()[kKey].Assignment();
  ASSERT_TRUE(Click(FindIn(keyboard, _T("key_5"))));
  auto* functions = FindInAs<CComboUI>(keyboard, _T("keyset_function_combo"));
  ASSERT_NE(functions, nullptr);
  int media = -1;
  for (int i = 0; i < functions->GetCount(); ++i)
    if (functions->GetItemAt(i)->GetUserData() == _T("7")) media = i;
  ASSERT_GE(media, 0);
  ASSERT_TRUE(SelectItem(functions, media));
  ASSERT_TRUE(SelectItem(FindIn(keyboard, _T("keyset_media_combo")), 1));
  const DWORD assignment = keyboard->GetKeyAssignments()[kKey].Assignment();
  EXPECT_NE(assignment, assignmentBefore);
  {
    BoxAnswers boxes({}, true);
    ASSERT_TRUE(Click(FindIn(keyboard, _T("key_butt_prosave"))));
    EXPECT_TRUE(boxes.Texts().empty());
  }
  std::vector<emulator::KeyCode> mapAfter;
  EXPECT_TRUE(PumpUntil([&] { return (mapAfter = keyMap()) != mapBefore; })) << "the key area did not change";
  int changed = 0;
  for (std::size_t k = 0; k < mapAfter.size() && k < mapBefore.size(); ++k) changed += mapAfter[k] != mapBefore[k];
  EXPECT_EQ(changed, 1) << "keys changed in the key area";
  Snap("keyboard changed");

  // A new window over the same folders and the same keyboard.
  const emulator::KeyboardBlock blockBefore = block();
  const std::vector<emulator::KeyCode> keysBefore = keyMap();
  Stop();
  Start();
  ASSERT_TRUE(WaitForTabs(4));
  ASSERT_TRUE(SelectTab(kKeyboard));
  keyboard = dynamic_cast<COstrelKeyboardDevice*>(Device(kKeyboard));
  ASSERT_NE(keyboard, nullptr);
  PumpFor(300);
  modes = FindInAs<CComboUI>(keyboard, _T("light_combo_modeSelect"));
  brightness = FindInAs<CSliderUI>(keyboard, _T("deng_light_slider"));
  ASSERT_NE(modes, nullptr);
  ASSERT_NE(brightness, nullptr);
  EXPECT_EQ(modes->GetCurSel(), mode);
  EXPECT_EQ(brightness->GetValue(), level);
  EXPECT_EQ(keyboard->GetKeyAssignments()[kKey].Assignment(), assignment);
  // What the page shows is what the profile file holds...
  const Json::Value profile = ReadJsonFile(
      (keyboard->GetUserDataFolder() + keyboard->GetProfileId() + _T(".Json")).str());
  const Json::Value& section = profile["Device"][0];
  EXPECT_EQ(section["LightInfo"]["SelectItem"].asInt(), mode);
  EXPECT_EQ(section["LightInfo"]["Light"].asInt(), level);
  EXPECT_EQ(section["KeyList"][kKey]["Assignment"].asUInt(), assignment);
  // ... and what the keyboard still holds (the start wrote nothing else over it).
  EXPECT_EQ(block()[keyboard::config::kMode], blockBefore[keyboard::config::kMode]);
  EXPECT_EQ(block()[keyboard::config::kBrightness], blockBefore[keyboard::config::kBrightness]);
  EXPECT_EQ(keyMap(), keysBefore);
  Snap("after the restart");
}

}  // namespace
}  // namespace pellix::e2e
