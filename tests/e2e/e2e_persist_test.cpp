// The emulated devices remember between runs: the set made as the program makes it over a state
// folder (emulator::KeptEmulatedSet, what main plugs under PELLIX_HID=emulated), worked through
// the real window in two runs over the same folders. What the first run wrote to each device
// through its pages (the keyboard's lights off and one key, a mouse DPI stage and the current
// stage, the headset's equaliser preset and microphone level) is in the devices at the second
// start, and the second run reads it back into its pages (the mouse when it asks to be read); a
// damaged state file then gives the factory state and is kept aside.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/headset_device.h"
#include "devices/keyboard_codec.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_codec.h"
#include "devices/mouse_device.h"
#include "emulator/emulated_set.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/light_block_firmware.h"
#include "emulator/mouse_firmware.h"
#include "pages/voice6533_control_ui.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"
#include "tests/e2e/e2e_device_pages.h"
#include "tests/e2e/e2e_headset_store.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kKeyCount = 125;
constexpr int kKey = 5;          // the key given a media function
constexpr int kDpiPosition = 31;  // DPI stage 1's slider position
constexpr int kCurrentStage = 2;  // the mouse's current DPI stage (its own is 1)
constexpr int kEqPreset = 3;
constexpr int kMicLevel = 37;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PersistScenario : public HeadsetStoreTest {
 protected:
  void SetUp() override {
    HeadsetStoreTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    char pattern[] = "/tmp/pellix-e2e-state-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_stateRoot = pattern;
    m_folder = m_stateRoot + "/emulated/";
    StartRun();
  }
  void TearDown() override {
    HeadsetStoreTest::TearDown();
    m_set.reset();
    std::error_code ignored;
    if (!m_stateRoot.empty()) fs::remove_all(m_stateRoot, ignored);
  }

  // A run's devices: the set made from the state folder as the program makes it, in place of the
  // harness's fresh devices.
  void StartRun() {
    m_set = std::make_unique<emulator::KeptEmulatedSet>(platform::FromUtf8(m_folder));
    ReplaceDevices(m_set->Devices());
  }
  // A run's end as the program ends: the window, then the set; the next process's library starts
  // without values.
  void EndRun() {
    Stop();
    m_set->End();
    store.Reset(true);
  }

  emulator::KeyboardBlock KeyboardBlock() {
    auto lock = Emulated(kKeyboard).Lock();
    return Firmware<emulator::KeyboardFirmware>(kKeyboard).Block(0);
  }
  std::vector<emulator::KeyCode> KeyMap() {
    auto lock = Emulated(kKeyboard).Lock();
    return Firmware<emulator::KeyboardFirmware>(kKeyboard).KeyMap(kKeyCount);
  }
  emulator::MouseBlock MouseBlock() {
    auto lock = Emulated(kMouse).Lock();
    return Firmware<emulator::MouseFirmware>(kMouse).Block(0);
  }
  // The slider position of DPI stage 1 in the mouse's settings block.
  int StagePosition() {
    const emulator::MouseBlock block = MouseBlock();
    const std::size_t at = mouse::block::kStages + mouse::block::kStageBytes + 2;
    return block[at] | block[at + 1] << 8;
  }
  // The settings reads (command 0x05) the device answered so far.
  int SettingsReads(int which) {
    auto lock = Emulated(which).Lock();
    const auto& commands = Firmware<emulator::GenericFirmware>(which).Commands();
    return static_cast<int>(std::count(commands.begin(), commands.end(), 0x05));
  }

  std::unique_ptr<emulator::KeptEmulatedSet> m_set;
  std::string m_stateRoot, m_folder;
};

TEST_F(PersistScenario, WhatTheFirstRunWroteIsInTheDevicesAndPagesOfTheSecond) {
  const std::vector<int> preset(BuiltInEqPresets[kEqPreset].begin(), BuiltInEqPresets[kEqPreset].end());

  // --- The first run.
  auto* keyboard = dynamic_cast<COstrelKeyboardDevice*>(OpenPage(kKeyboard));
  ASSERT_NE(keyboard, nullptr);
  auto* lights = FindInAs<CCheckBoxUI>(keyboard, L"check_light_on_off");
  ASSERT_NE(lights, nullptr);
  ASSERT_TRUE(lights->GetCheck()) << "the keyboard comes with its lights on";
  ASSERT_TRUE(Click(lights));
  EXPECT_TRUE(PumpUntil([&] { return KeyboardBlock()[keyboard::config::kLightOff] == 1; })) << "the lights off";

  // Key 5 gets the first media function, and the key page writes the keys.
  ASSERT_TRUE(Click(FindIn(keyboard, L"key_Op_tab")));
  const std::vector<emulator::KeyCode> factoryKeys = KeyMap();
  ASSERT_TRUE(Click(FindIn(keyboard, L"key_5")));
  auto* functions = FindInAs<CComboUI>(keyboard, L"keyset_function_combo");
  ASSERT_NE(functions, nullptr);
  ASSERT_TRUE(SelectItem(functions, ItemWithUserData(functions, L"7")));
  ASSERT_TRUE(SelectItem(FindIn(keyboard, L"keyset_media_combo"), 1));
  const DWORD assignment = keyboard->GetKeyAssignments()[kKey].Assignment();
  {
    BoxAnswers boxes({}, true);
    ASSERT_TRUE(Click(FindIn(keyboard, L"key_butt_prosave")));
  }
  std::vector<emulator::KeyCode> keys;
  ASSERT_TRUE(PumpUntil([&] { return (keys = KeyMap()) != factoryKeys; })) << "the key area did not change";

  // The mouse's DPI stage 1, and stage 2 made the current one.
  COstrelUSBDevice* ms = OpenPage(kMouse);
  ASSERT_NE(ms, nullptr);
  ASSERT_TRUE(Click(FindIn(ms, L"cursor_Op_tab")));
  ASSERT_TRUE(SetValue(FindIn(ms, L"DPI_slider_1"), kDpiPosition));
  EXPECT_EQ(StagePosition(), kDpiPosition);
  ASSERT_NE(MouseBlock()[mouse::block::kCurrentStage], kCurrentStage);
  ASSERT_TRUE(Click(FindIn(ms, (L"DPI_select_check_" + std::to_wstring(kCurrentStage)).c_str())));
  EXPECT_EQ(MouseBlock()[mouse::block::kCurrentStage], kCurrentStage);

  // The headset's equaliser preset and microphone level.
  COstrelUSBDevice* hs = OpenPage(kHeadset);
  ASSERT_NE(hs, nullptr);
  ASSERT_TRUE(Click(FindIn(hs, L"6533_voice_Op_tab")));
  ASSERT_TRUE(Click(FindIn(hs, (L"6533_eq_option_" + std::to_wstring(kEqPreset)).c_str())));
  ASSERT_TRUE(SetValue(FindIn(hs, L"6533_MicIn_slider"), kMicLevel));
  EXPECT_EQ(StoredBands(), preset);
  EXPECT_NEAR(StoredMicLevel(), kMicLevel / 100.0f, 0.001f);
  Snap("first run");
  EndRun();

  // --- The second run: the devices hold it before the window starts...
  StartRun();
  EXPECT_EQ(KeyboardBlock()[keyboard::config::kLightOff], 1);
  EXPECT_EQ(KeyMap(), keys);
  EXPECT_EQ(StagePosition(), kDpiPosition);
  EXPECT_EQ(MouseBlock()[mouse::block::kCurrentStage], kCurrentStage);
  EXPECT_EQ(StoredBands(), preset);
  EXPECT_NEAR(StoredMicLevel(), kMicLevel / 100.0f, 0.001f);

  // ... and the program reads it back from them.
  keyboard = dynamic_cast<COstrelKeyboardDevice*>(OpenPage(kKeyboard));
  ASSERT_NE(keyboard, nullptr);
  lights = FindInAs<CCheckBoxUI>(keyboard, L"check_light_on_off");
  ASSERT_NE(lights, nullptr);
  EXPECT_FALSE(lights->GetCheck()) << "the lights stay off";
  EXPECT_EQ(keyboard->GetSystemSettings().LightOnOff, 0);
  EXPECT_EQ(keyboard->GetKeyAssignments()[kKey].Assignment(), assignment);
  ms = OpenPage(kMouse);
  ASSERT_NE(ms, nullptr);
  ASSERT_TRUE(Click(FindIn(ms, L"cursor_Op_tab")));
  // The mouse is read back when it asks to (as its own buttons make it): the current stage it kept
  // reaches the profile and the page. (Its stages' values are the profile's: no read takes them.)
  const int readsBefore = SettingsReads(kMouse);
  ASSERT_TRUE(Emulated(kMouse).SendConsumerUsage(emulator::kUsageReadMeBack));
  ASSERT_TRUE(PumpUntil([&] { return SettingsReads(kMouse) >= readsBefore + 2; })) << "the mouse was not read back";
  PumpFor(100);
  EXPECT_EQ(dynamic_cast<COstrelMouseDevice&>(*ms).GetProfile().GetCurrentDpiStage(), kCurrentStage);
  auto* current = FindInAs<COptionUI>(ms, (L"DPI_select_check_" + std::to_wstring(kCurrentStage)).c_str());
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(current->IsSelected()) << "the page shows the current stage the mouse kept";
  hs = OpenPage(kHeadset);
  ASSERT_NE(hs, nullptr);
  ASSERT_TRUE(Click(FindIn(hs, L"6533_voice_Op_tab")));
  CVoice6533ControlUI* voice = Voice();
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->GetMicInValue(), kMicLevel) << "the level the library kept";
  for (int b = 0; b < 10; ++b) EXPECT_EQ(voice->GetEqBandValue(b), preset[static_cast<std::size_t>(b)]) << "band " << b;
  Snap("second run");
  // The connection read it and wrote nothing else over it.
  EXPECT_EQ(KeyboardBlock()[keyboard::config::kLightOff], 1);
  EXPECT_EQ(KeyMap(), keys);
  EXPECT_EQ(StagePosition(), kDpiPosition);
  EXPECT_EQ(MouseBlock()[mouse::block::kCurrentStage], kCurrentStage);
  EndRun();

  // --- A damaged keyboard file: the keyboard starts at its factory state, the file is kept aside,
  // and the other devices still remember.
  const std::string file = m_folder + "keyboard.state";
  std::string damaged = FileText(file);
  ASSERT_GT(damaged.size(), 100u);
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x10);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
  platform::TraceCapture trace;
  StartRun();
  EXPECT_EQ(Emulated(kKeyboard).Memory(), emulator::MakeEmulatedSet()[kKeyboard]->Memory());
  EXPECT_EQ(KeyboardBlock()[keyboard::config::kLightOff], 0);
  EXPECT_EQ(FileText(file + ".damaged"), damaged) << "the damaged file is kept as it was";
  bool said = false;
  for (const std::wstring& line : trace.Lines())
    said = said || (line.find(L"keyboard.state") != std::wstring::npos && line.find(L"damaged") != std::wstring::npos);
  EXPECT_TRUE(said) << "a trace line tells";
  EXPECT_EQ(StagePosition(), kDpiPosition);
}

}  // namespace
}  // namespace pellix::e2e
