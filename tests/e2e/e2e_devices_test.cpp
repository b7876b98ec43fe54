// The mouse, the pad and the headset as a user meets them in the real main window:
// - the mouse's DPI stages (a slider dragged, a value typed), its polling rate and one bullet of a
//   gun reach the mouse's settings block and gun area (and the gun file); its macro page shows;
//   a stage switched off is switched on again with its box;
// - the pad's light mode reaches its block, the firmware's own bytes carried unchanged;
// - light sync from the pad with all four devices on: every device's frame holds the pad's colour,
//   and follows when the user gives the pad another colour and syncs again; the headset's LED
//   reports carry it;
// - the headset's equaliser preset, microphone level and a custom preset reach the audio
//   library's store, and a new main window over the same folders shows them again while the
//   store still holds them; deleting a custom preset leaves the headset's equaliser as it was.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/headset_device.h"
#include "devices/mouse_codec.h"
#include "devices/mouse_device.h"
#include "devices/mouse_pad_device.h"
#include "devices/light_block.h"
#include "device_core/json_file.h"
#include "device_core/macro_event.h"
#include "emulator/headset_firmware.h"
#include "emulator/light_block_firmware.h"
#include "emulator/mouse_firmware.h"
#include "pages/gun_file.h"
#include "pages/voice6533_control_ui.h"
#include "platform/conflib/control.h"
#include "platform/dui/list.h"
#include "platform/win/winshell.h"
#include "tests/e2e/e2e_device_pages.h"
#include "tests/e2e/e2e_headset_store.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

using DeviceScenario = DevicePageTest;

// --- Mouse.

// The position a DPI stage holds in the mouse's settings block (stage i: 9 bytes from byte 14).
int StagePosition(const emulator::MouseBlock& block, int stage) {
  const std::size_t at = mouse::block::kStages + mouse::block::kStageBytes * static_cast<std::size_t>(stage) + 2;
  return block[at] | block[at + 1] << 8;
}

TEST_F(DeviceScenario, MouseDpiStagesPollingRateAndAGunBulletReachTheMouse) {
  COstrelUSBDevice* ms = OpenPage(kMouse);
  ASSERT_NE(ms, nullptr);
  auto& firmware = Firmware<emulator::MouseFirmware>(kMouse);
  auto block = [&] {
    auto lock = Emulated(kMouse).Lock();
    return firmware.Block(0);
  };
  mouse::MouseDeviceInfo info;
  info.sensor = firmware.Description().sensor;
  info.dpiStep = firmware.Description().dpiStep;
  info.dpiSteps = firmware.Description().dpiSteps;
  info.minDpi = firmware.Description().minDpi;

  // On the cursor page: stage 1's slider dragged to position 31; stage 2's DPI typed.
  ASSERT_TRUE(Click(FindIn(ms, L"cursor_Op_tab")));
  ASSERT_TRUE(SetValue(FindIn(ms, L"DPI_slider_1"), 31));
  EXPECT_EQ(StagePosition(block(), 1), 31);
  EXPECT_EQ(FindIn(ms, L"DPI_edit_1")->GetText().str(), std::to_wstring(mouse::DisplayedDpi(info, 31)));
  ASSERT_TRUE(TypeInto(FindIn(ms, L"DPI_edit_2"), L"800"));
  EXPECT_EQ(StagePosition(block(), 2), mouse::PositionOfDpi(info, 800));
  EXPECT_EQ(StagePosition(block(), 1), 31) << "stage 1 kept";

  // A polling rate other than the mouse's own.
  const int rate = block()[mouse::block::kPollingRate] == 3 ? 1 : 3;
  ASSERT_TRUE(Click(FindIn(ms, (L"polling_rate_option_" + std::to_wstring(rate)).c_str())));
  EXPECT_EQ(block()[mouse::block::kPollingRate], rate);
  Snap("dpi and polling rate");

  // Gun 2, bullet 4: to the left by 17, down by 9 after 45 ms; then the gun page's save.
  ASSERT_TRUE(Click(FindIn(ms, L"key_Op_tab")));
  auto* keyPage = FindInAs<CContainerUI>(ms, L"key_assign_page");
  ASSERT_NE(keyPage, nullptr);
  keyPage->SetScrollPos(SIZE{0, keyPage->GetScrollRange().cy});  // the wheel turned down to the gun page
  PumpFor(50);
  ASSERT_TRUE(ShownOnScreen(FindIn(ms, L"shootdate_save_btn"))) << "the gun page is on show";
  ASSERT_TRUE(Click(FindIn(ms, L"shoot_gun_op_1")));
  ASSERT_TRUE(Click(FindIn(ms, L"bullet_op_3")));
  auto* left = FindInAs<COptionUI>(ms, L"bullet_x_check");
  ASSERT_NE(left, nullptr);
  if (!left->IsSelected()) {
    ASSERT_TRUE(Click(left));
  }
  auto* up = FindInAs<COptionUI>(ms, L"bullet_y_check");
  ASSERT_NE(up, nullptr);
  if (up->IsSelected()) {
    ASSERT_TRUE(Click(up));
  }
  ASSERT_TRUE(TypeInto(FindIn(ms, L"bullet_x_eidt"), L"17"));
  ASSERT_TRUE(TypeInto(FindIn(ms, L"bullet_y_eidt"), L"9"));
  ASSERT_TRUE(TypeInto(FindIn(ms, L"bullet_delay_eidt"), L"45"));
  const gun_file::Bullet typed{true, false, 17, 9, 45};
  EXPECT_EQ(gun_file::ReadBullet(ReadJsonFile(ms->GetUserDataFolder().str() + L"ShootData_1.Shoot"), 3), typed)
      << "the gun file holds the bullet";
  ASSERT_TRUE(Click(FindIn(ms, L"shootdate_save_btn")));
  Snap("gun saved");

  std::optional<emulator::DecodedArea> guns;
  {
    auto lock = Emulated(kMouse).Lock();
    guns = firmware.GunArea();
  }
  ASSERT_TRUE(guns.has_value()) << "a whole, well-formed gun area";
  ASSERT_EQ(guns->records.size(), 4u);
  const auto& events = guns->records[1];
  ASSERT_EQ(events.size(), static_cast<std::size_t>(gun_file::kEventCount));
  // Events 2 and 3 of bullet 3: the horizontal move (5 ms, distance 17), the vertical (45 ms, 9).
  const std::size_t x = 3 * gun_file::kEventsPerBullet + 2;
  EXPECT_EQ(events[x][0] | events[x][1] << 8, 5);
  EXPECT_EQ(events[x][3], 17);
  EXPECT_EQ(events[x + 1][0] | events[x + 1][1] << 8, 45);
  EXPECT_EQ(events[x + 1][3], 9);
  EXPECT_EQ(events[x][2], 4 | kMacroEventDown) << "a horizontal move to the left";
  EXPECT_EQ(events[x + 1][2], 5) << "a vertical move down";

  // The mouse's macro page is there too.
  ASSERT_TRUE(Click(FindIn(ms, L"macro_Op_tab")));
  EXPECT_TRUE(ShownOnScreen(FindIn(ms, L"macro_btn_starredio"))) << "the mouse's macro page is on show";
}

TEST_F(DeviceScenario, ADpiStageSwitchedOffIsSwitchedOnAgainWithItsBox) {
  COstrelUSBDevice* ms = OpenPage(kMouse);
  ASSERT_NE(ms, nullptr);
  auto& firmware = Firmware<emulator::MouseFirmware>(kMouse);
  ASSERT_TRUE(Click(FindIn(ms, L"cursor_Op_tab")));
  // A stage that is on and not the current one (whose box is locked).
  int stage = -1;
  for (int i = mouse::kStageCount - 1; i >= 0 && stage < 0; --i) {
    auto* box = FindInAs<COptionUI>(ms, (L"DPI_enable_check_" + std::to_wstring(i)).c_str());
    ASSERT_NE(box, nullptr);
    if (box->IsSelected() && box->IsEnabled()) stage = i;
  }
  ASSERT_GE(stage, 0) << "a stage that can be switched off";
  auto* box = FindInAs<COptionUI>(ms, (L"DPI_enable_check_" + std::to_wstring(stage)).c_str());
  CControlUI* row = FindIn(ms, (L"DPI_layout_" + std::to_wstring(stage)).c_str());
  ASSERT_NE(row, nullptr);
  auto active = [&] {
    auto lock = Emulated(kMouse).Lock();
    return firmware.Block(0)[mouse::block::kStages + mouse::block::kStageBytes * static_cast<std::size_t>(stage)];
  };

  ASSERT_TRUE(Click(box));
  EXPECT_FALSE(box->IsSelected());
  EXPECT_FALSE(row->IsEnabled()) << "the stage's row goes with the stage";
  EXPECT_EQ(active(), 0) << "the stage is off at the mouse";
  Snap("stage switched off");
  EXPECT_TRUE(box->IsEnabled()) << "the box of the stage switched off";
  ASSERT_TRUE(Click(box));
  EXPECT_TRUE(box->IsSelected());
  EXPECT_TRUE(row->IsEnabled());
  EXPECT_NE(active(), 0) << "the stage is on again at the mouse";
  Snap("stage switched on again");
}

// --- Pad and light sync.

// Every LED of the device's frame holds the colour (red, green, blue; any brightness).
bool FrameHolds(COstrelUSBDevice* d, BYTE red, BYTE green, BYTE blue) {
  const lighting::LedFrame& frame = d->GetLightEngine().m_frame;
  if (frame.GetLedCount() <= 0) return false;
  for (int i = 0; i < frame.GetLedCount(); ++i) {
    const LedColor c = frame.GetLedColor(i);
    if (c.red != red || c.green != green || c.blue != blue) return false;
  }
  return true;
}

TEST_F(DeviceScenario, PadLightModeReachesItsBlockAndLightSyncMakesEveryFrameFollowOneColour) {
  auto* pad = dynamic_cast<COstrelMousePadDevice*>(OpenPage(kPad));
  ASSERT_NE(pad, nullptr);
  auto& firmware = Firmware<emulator::LightBlockFirmware>(kPad);
  auto block = [&] {
    auto lock = Emulated(kPad).Lock();
    return firmware.Block(0);
  };
  const emulator::LightBlock original = block();

  // The pad's static mode (index 3 of its list, the mode light sync calls static).
  constexpr int kStatic = 3;
  CControlUI* modes = FindIn(pad, L"light_combo_modeSelect");
  ASSERT_NE(modes, nullptr);
  ASSERT_TRUE(SelectItem(modes, kStatic));
  const emulator::LightBlock written = block();
  EXPECT_EQ(written[light_block::kMode], light_block::CodeOfModeIndex(pad->GetLightModeCodes(), kStatic));
  EXPECT_EQ(written[light_block::kDeviceByte4], original[light_block::kDeviceByte4]) << "the firmware's own byte";
  for (std::size_t i = light_block::kDeviceBytesFrom; i < emulator::kLightBlockWritten; ++i)
    EXPECT_EQ(written[i], original[i]) << "the firmware's own byte " << i;

  struct Colour {
    BYTE red, green, blue;
  };
  const Colour colours[] = {{200, 40, 10}, {0, 90, 250}};
  for (const Colour& c : colours) {
    SCOPED_TRACE(::testing::Message() << "colour " << int(c.red) << "," << int(c.green) << "," << int(c.blue));
    ASSERT_TRUE(TypeInto(FindIn(pad, L"deng_edit_R"), std::to_wstring(c.red)));
    ASSERT_TRUE(TypeInto(FindIn(pad, L"deng_edit_G"), std::to_wstring(c.green)));
    ASSERT_TRUE(TypeInto(FindIn(pad, L"deng_edit_B"), std::to_wstring(c.blue)));
    EXPECT_EQ(block()[light_block::kRed], c.red);
    EXPECT_EQ(block()[light_block::kBlue], c.blue);
    CControlUI* same = FindIn(pad, L"deng_same_mode");
    ASSERT_TRUE(ShownOnScreen(same)) << "light sync is offered with four devices on";
    ASSERT_TRUE(Click(same));
    const bool followed = PumpUntil([&] {
      for (int which = 0; which < kDeviceCount; ++which)
        if (!FrameHolds(Device(which), c.red, c.green, c.blue)) return false;
      return true;
    });
    Snap("light sync");
    EXPECT_TRUE(followed);
    for (int which = 0; which < kDeviceCount; ++which)
      EXPECT_TRUE(FrameHolds(Device(which), c.red, c.green, c.blue)) << DeviceName(which);
  }

  // The headset sends the synced frame to itself: its red channel reports carry the colour.
  const Colour last = colours[1];
  ASSERT_TRUE(SelectTab(kHeadset));
  auto& headset = Firmware<emulator::HeadsetFirmware>(kHeadset);
  {
    auto lock = Emulated(kHeadset).Lock();
    headset.ClearLedReports();
  }
  const BYTE level = Device(kHeadset)->GetLightEngine().m_frame.GetLedColor(0).alpha;
  const BYTE blue = headset_led::ChannelValue(last.blue, level);
  EXPECT_TRUE(PumpUntil([&] {
    auto lock = Emulated(kHeadset).Lock();
    for (const emulator::headset::LedReport& r : headset.LedReports())
      if (r[2] == headset_led::kBlockLowRed + 2 && std::all_of(r.begin() + 4, r.begin() + 11, [&](BYTE v) { return v == blue; }))
        return true;
    return false;
  })) << "a blue-channel report with " << int(blue);
}

// --- Headset.

std::string FileText(const std::wstring& path) {
  std::ifstream in(platform::ToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using HeadsetScenario = HeadsetStoreTest;

TEST_F(HeadsetScenario, EqualiserMicrophoneAndACustomPresetReachTheStoreAndSurviveARestart) {
  COstrelUSBDevice* hs = OpenPage(kHeadset);
  ASSERT_NE(hs, nullptr);
  ASSERT_TRUE(Click(FindIn(hs, L"6533_voice_Op_tab")));

  // A built-in preset: its ten bands go to the playback device.
  ASSERT_TRUE(Click(FindIn(hs, L"6533_eq_option_3")));
  const std::vector<int> preset3(BuiltInEqPresets[3].begin(), BuiltInEqPresets[3].end());
  EXPECT_EQ(StoredBands(), preset3);
  EXPECT_EQ(store.Value(kPlayback, "Enable_EQ_GFX"), "1");

  // The microphone level to 37.
  ASSERT_TRUE(SetValue(FindIn(hs, L"6533_MicIn_slider"), 37));
  EXPECT_NEAR(StoredMicLevel(), 0.37f, 0.001f);

  // A custom preset: three bands moved, saved under a name.
  ASSERT_TRUE(Click(FindIn(hs, L"6533_eq_option_13")));
  const int moved[] = {5, -7, 12};
  for (int b = 0; b < 3; ++b)
    ASSERT_TRUE(SetValue(FindIn(hs, (L"6533_eq_hz_slider_" + std::to_wstring(b)).c_str()), moved[b]));
  std::vector<int> custom = preset3;
  std::copy(std::begin(moved), std::end(moved), custom.begin());
  EXPECT_EQ(StoredBands(), custom) << "each band as it moves";
  ASSERT_TRUE(TypeInto(FindIn(hs, L"custom_eq_name_edit"), L"Night"));
  {
    BoxAnswers boxes;
    ASSERT_TRUE(Click(FindIn(hs, L"hs_EQ_btn_save")));
    EXPECT_TRUE(boxes.Texts().empty()) << "saved without a question";
  }
  ASSERT_NE(Voice(), nullptr);
  ASSERT_EQ(Voice()->GetCustomEqCount(), 1);
  EXPECT_EQ(Voice()->GetCustomEqName(0).str(), L"Night");
  const std::wstring profile = hs->GetProfilePath().str();
  EXPECT_NE(FileText(profile).find("Night"), std::string::npos) << "the profile file names the preset";
  Snap("headset set");

  // A new main window over the same folders and the same store.
  Stop();
  auto* again = dynamic_cast<COstrelHS6533Device*>(OpenPage(kHeadset));
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(Click(FindIn(again, L"6533_voice_Op_tab")));
  Snap("after the restart");
  EXPECT_EQ(StoredBands(), custom) << "the start leaves the store as the user left it";
  EXPECT_NEAR(StoredMicLevel(), 0.37f, 0.001f);
  CVoice6533ControlUI* voice = Voice();
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->GetMicInValue(), 37);
  ASSERT_EQ(voice->GetCustomEqCount(), 1);
  EXPECT_EQ(voice->GetCustomEqName(0).str(), L"Night");
  EXPECT_EQ(again->GetSystemSetStages().EqType, CHs6533Profiledata::kCustomEqType);
  for (int b = 0; b < 10; ++b) EXPECT_EQ(voice->GetEqBandValue(b), custom[static_cast<std::size_t>(b)]) << "band " << b;
}

// Deleting a custom preset changes the page and the profile, not the headset: the equaliser the
// user hears stays as it was, whichever row (the first, the last) is deleted.
TEST_F(HeadsetScenario, DeletingACustomPresetLeavesTheHeadsetsEqualiserAsItWas) {
  COstrelUSBDevice* hs = OpenPage(kHeadset);
  ASSERT_NE(hs, nullptr);
  ASSERT_TRUE(Click(FindIn(hs, L"6533_voice_Op_tab")));
  ASSERT_TRUE(Click(FindIn(hs, L"6533_eq_option_13")));
  auto band = [&](int b) { return FindIn(hs, (L"6533_eq_hz_slider_" + std::to_wstring(b)).c_str()); };
  // Three presets, each with its own first band.
  const wchar_t* names[] = {L"Alpha", L"Beta", L"Gamma"};
  for (int p = 0; p < 3; ++p) {
    ASSERT_TRUE(SetValue(band(0), 3 * p - 4));
    ASSERT_TRUE(TypeInto(FindIn(hs, L"custom_eq_name_edit"), names[p]));
    BoxAnswers boxes;
    ASSERT_TRUE(Click(FindIn(hs, L"hs_EQ_btn_save")));
    ASSERT_TRUE(boxes.Texts().empty());
  }
  ASSERT_NE(Voice(), nullptr);
  ASSERT_EQ(Voice()->GetCustomEqCount(), 3);
  CControlUI* combo = FindIn(hs, L"custom_eq_name_combo");

  // The first row chosen, a band moved (what the headset now plays), the row deleted; then the
  // last row in the same way.
  struct Step {
    int row;
    int moved;
    std::vector<std::wstring> left;
  };
  const Step steps[] = {{0, 7, {L"Beta", L"Gamma"}}, {1, -6, {L"Beta"}}};
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "row " << s.row);
    ASSERT_TRUE(SelectItem(combo, s.row));
    ASSERT_TRUE(SetValue(band(4), s.moved));
    const std::vector<int> playing = StoredBands();
    ASSERT_EQ(playing[4], s.moved);
    ASSERT_TRUE(Click(FindIn(hs, L"hs_EQ_btn_delete")));
    PumpFor(50);
    EXPECT_EQ(StoredBands(), playing) << "the headset's equaliser after the deletion";
    ASSERT_EQ(Voice()->GetCustomEqCount(), static_cast<int>(s.left.size()));
    for (std::size_t i = 0; i < s.left.size(); ++i) EXPECT_EQ(Voice()->GetCustomEqName(static_cast<int>(i)).str(), s.left[i]);
  }
  Snap("presets deleted");
}

}  // namespace
}  // namespace pellix::e2e
