// The mouse's transfers over the mouse firmware on the stepping clock, wired and through the
// receiver: the connect read (a failed begin command stops nothing) with its end command after a
// failure, the settings block written to profile 0 and read back from the on-device profile, the
// online query before each step and a mouse that goes away in the middle, the key-table upload
// with its macro renumbering, and the macro and gun areas as the firmware decodes them.
#include <gtest/gtest.h>

#include <vector>

#include "devices/tests/mouse_test_support.h"

namespace {

using mouse_test::ClockReleaser;
using mouse_test::MacroFile;
using mouse_test::MouseRig;

// Command codes as the rig and the firmware count them; a report carries its code in byte 3. The
// online query 0xAA is expected only when the rig runs through the receiver.
constexpr int kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kReadConfig = 0x05, kWriteConfig = 0x06, kButtons = 0x07,
              kKeyMap = 0x09, kMacro = 0x15, kGun = 0x17, kOnline = 0xAA;

// The commands with each run of one command as one entry.
std::vector<int> Runs(const std::vector<int>& commands) {
  // Merging neighbours keeps the expectations independent of how many reports a block takes: {6,
  // 6, 6, 2} becomes {6, 2}. Equal codes with another between them stay apart, so a repeated
  // online query still shows.
  std::vector<int> runs;
  for (int c : commands)
    if (runs.empty() || runs.back() != c) runs.push_back(c);
  return runs;
}

// The parameter is the connection: true for the receiver, false for wired. Each test below
// therefore runs twice.
class MouseTransfer : public ::testing::TestWithParam<bool> {
 protected:
  bool Receiver() const { return GetParam(); }
  // The expected runs, with the online query before every step through the receiver.
  std::vector<int> Steps(std::initializer_list<int> steps) const {
    // Through the receiver {kBegin, kEnd} becomes {kOnline, kBegin, kOnline, kEnd}; wired it stays
    // as given. This is one query for each step, not for each report of a step.
    std::vector<int> out;
    for (int s : steps) {
      if (Receiver()) out.push_back(kOnline);
      out.push_back(s);
    }
    return out;
  }
};

TEST_P(MouseTransfer, ConnectReadsTheInformationAndButtonTableInOneFrame) {
  MouseRig rig(emulator::StandardMouse(), Receiver());
  ASSERT_TRUE(rig.Ready());
  {
    ClockReleaser releaser;
    rig.mouse->ReadDeviceInfo();
  }
  // Steps() does not fit here: the connect read asks once whether the mouse is online, ahead of
  // the begin command, and not before each later step.
  const std::vector<int> expected = Receiver() ? std::vector<int>{kOnline, kBegin, kInfo, kButtons, kEnd}
                                               : std::vector<int>{kBegin, kInfo, kButtons, kEnd};
  EXPECT_EQ(Runs(rig.Commands()), expected);
  // Eleven buttons of 3 bytes each.
  EXPECT_EQ(rig.mouse->GetCommandLink().GetMaxBlockLength(), 33);
  EXPECT_TRUE(rig.mouse->HasButtonTable());
  // The standard mouse swaps forward and back.
  const std::map<int, int> map = rig.mouse->GetKeyMap();
  EXPECT_EQ(map.at(3), 4);
  EXPECT_EQ(map.at(4), 3);
  EXPECT_EQ(map.at(10), 10);
  EXPECT_EQ(rig.mouse->GetMouseInfo().macroUnits, 8);
  EXPECT_EQ(rig.mouse->GetMouseInfo().dpiSteps, 320);
  auto* slider = rig.Host().FindAs<DuiLib::CSliderUI>(L"DPI_slider_1");
  // The read also reaches the page: the slider takes its range from the step count in the
  // information block.
  EXPECT_EQ(slider->GetMaxValue(), 320);
}

// The begin command's answer stops nothing: the information block decides.
TEST_P(MouseTransfer, AFailedConnectReadStillEndsItsFrameAndBlocksTheKeyUpload) {
  struct Case {
    const char* what;
    int failing;    // command answered 0xFF, or 0 for a refused block length
    int buttons;    // button count sent
    // The runs as seen wired; the receiver's leading online query is removed before the
    // comparison.
    std::vector<int> runs;
    bool table;     // the button table was read
  };
  // In the last case no command fails. 200 buttons of 3 bytes would make a block of 600 bytes, so
  // the button table is never asked for, yet the end command still goes out.
  const Case cases[] = {
      {"begin command", kBegin, 11, {kBegin, kInfo, kButtons, kEnd}, true},
      {"information block", kInfo, 11, {kBegin, kInfo, kEnd}, false},
      {"button table", kButtons, 11, {kBegin, kInfo, kButtons, kEnd}, false},
      {"block length past 512 bytes", 0, 200, {kBegin, kInfo, kEnd}, false},
  };
  // A new rig for each case, so neither a planted failure nor a table that was read carries over
  // to the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emulator::MouseDescription d = emulator::StandardMouse();
    d.buttonCount = c.buttons;
    MouseRig rig(d, Receiver());
    ASSERT_TRUE(rig.Ready());
    // The second argument is the number of such commands let through first: 0 fails the first one,
    // 1 the second.
    if (c.failing != 0) rig.Firmware().FailCommand(static_cast<std::uint8_t>(c.failing), 0, 0xFF);
    ClockReleaser releaser;
    rig.mouse->ReadDeviceInfo();
    std::vector<int> runs = Runs(rig.Commands());
    // Only the first run is dropped. A further online query later in the read would stay in the
    // list and fail the comparison.
    if (Receiver()) runs.erase(runs.begin());
    EXPECT_EQ(runs, c.runs);
    // An end command that is skipped after a failure would leave the mouse inside the frame.
    EXPECT_FALSE(rig.Firmware().InFrame());
    EXPECT_EQ(rig.mouse->HasButtonTable(), c.table);
    if (c.table) continue;
    rig.ClearCommands();
    // The refusal comes before any traffic, so not even the receiver's online query may appear.
    EXPECT_EQ(rig.mouse->WriteMacros(0, {KeyListEntry{0, 0x10, 2, 0, 0, 0x10, 1, 0}}), 0);
    EXPECT_TRUE(rig.Commands().empty()) << "no key table without this connection's button table";
  }
}

TEST_P(MouseTransfer, SettingsGoWholeToProfileZeroAndComeBackFromTheOnDeviceProfile) {
  emulator::MouseDescription d = emulator::StandardMouse();
  // The on-device profile differs from profile 0, so a read from the wrong block or a write to the
  // wrong one shows up in the values below.
  d.profileIndex = 2;
  d.blocks[2][1] = 4;     // blink
  d.blocks[2][3] = 0;     // speed 4
  d.blocks[2][6] = 0x11;  // red
  d.blocks[2][12] = 3;    // current stage
  MouseRig rig(d, Receiver());
  ASSERT_TRUE(rig.Ready());
  ClockReleaser releaser;
  rig.mouse->OnConnected();
  rig.ClearCommands();

  // A start value that is no profile, so the 2 below must come from the read.
  int profile = -1;
  ASSERT_EQ(rig.mouse->ReadSettings(&profile), 1);
  EXPECT_EQ(profile, 2);
  EXPECT_EQ(rig.mouse->GetOnDeviceProfile(), 2);
  const LightInfo light = rig.mouse->GetLightInfo();
  EXPECT_EQ(light.SelectItem, 4);
  // The stored speed byte is 0 and the value read is 4; writing it back below must give 0 again.
  EXPECT_EQ(light.Speed, 4);
  EXPECT_EQ(light.Red, 0x11);
  EXPECT_EQ(rig.mouse->GetLightMode(), 4);
  EXPECT_EQ(rig.mouse->GetSettingsMirror()[0], 2);
  EXPECT_EQ(rig.mouse->GetSettingsMirror()[68], 0xA2) << "the firmware's own bytes come back";
  EXPECT_EQ(rig.mouse->GetProfile().GetCurrentDpiStage(), 3);
  // Bytes 5 and 6 of a report hold the offset, low byte first: 0x00 and 0x01 give 256, where the
  // second piece of the block starts.
  std::vector<int> offsets;
  for (const auto& w : rig.device->Writes())
    if (w.report[3] == kReadConfig) offsets.push_back(w.report[5] | w.report[6] << 8);
  EXPECT_EQ(offsets.front(), 0);
  EXPECT_EQ(offsets[1], 256);

  rig.ClearCommands();
  // Nothing is changed between the read and this write, so profile 0 must receive the values that
  // came from profile 2.
  ASSERT_EQ(rig.mouse->WriteSettings(0, 0, 1, 1920, 1080), 1);
  EXPECT_EQ(Runs(rig.Commands()), Steps({kBegin, kWriteConfig, kEnd}));
  const emulator::MouseBlock written = rig.Firmware().Block(0);
  EXPECT_EQ(written[1], 4) << "the mode code of index 4";
  EXPECT_EQ(written[3], 0);
  EXPECT_EQ(written[6], 0x11);
  EXPECT_EQ(written[12], 3);
  // 1920 is 0x0780: byte 60 holds 0x80 and byte 61 holds 0x07.
  EXPECT_EQ(written[60] | written[61] << 8, 1920);
  EXPECT_EQ(written[66], 0xA0) << "bytes 66..70 are not written";
  EXPECT_EQ(rig.Firmware().ProfileIndex(), 2) << "the profile index stays the mouse's";
  for (const auto& w : rig.Firmware().Writes()) EXPECT_TRUE(w.framed);
}

TEST_P(MouseTransfer, AFailedCommandOrAMouseGoneMidwayReportsTheWriteUndone) {
  {
    MouseRig rig(emulator::StandardMouse(), Receiver());
    ASSERT_TRUE(rig.Ready());
    rig.Firmware().FailCommand(kWriteConfig, 0, 0xFF);
    ClockReleaser releaser;
    // 0 means not written; a complete write returns 1.
    EXPECT_EQ(rig.mouse->WriteSettings(0, 0, 1, 1920, 1080), 0);
  }
  // Wired, no online query is sent, so there is none to fail.
  if (!Receiver()) return;
  // The second online query fails: the sequence stops right after the begin command.
  MouseRig rig(emulator::StandardMouse(), true);
  ASSERT_TRUE(rig.Ready());
  rig.Firmware().FailCommand(kOnline, 1, 0xFF);
  ClockReleaser releaser;
  EXPECT_EQ(rig.mouse->WriteSettings(0, 0, 1, 1920, 1080), 0);
  // The raw list is compared, not the runs. No end command follows here, unlike after a failed
  // block in the connect read: once the query fails, nothing more is sent.
  EXPECT_EQ(rig.Commands(), (std::vector<int>{kOnline, kBegin, kOnline}));
}

// Keys 0..10 of the standard mouse with their defaults, key 0 to macro 1, key 1 to macro 0,
// key 2 to macro 1 again, key 5 to macro 7 (missing).
std::vector<KeyListEntry> MacroKeys() {
  std::vector<KeyListEntry> keys;
  for (int j = 0; j < mouse::kKeyCount; ++j) {
    const mouse::ButtonFunction& f = mouse::DefaultButtonFunctions[j];
    // Both halves of an entry start with the same default function, so the edits below are the
    // only differences from the defaults.
    keys.push_back({static_cast<WORD>(j), f.type, f.p1, f.p2, static_cast<WORD>(j), f.type, f.p1, f.p2});
  }
  // Types 0x70 and 0x71 both refer to a macro. code1 is the macro's number, which the upload
  // renumbers; code2 reaches the table unchanged.
  keys[0].type = 0x70, keys[0].code1 = 1, keys[0].code2 = 0;
  keys[1].type = 0x71, keys[1].code1 = 0, keys[1].code2 = 3;
  keys[2].type = 0x70, keys[2].code1 = 1, keys[2].code2 = 2;
  keys[5].type = 0x70, keys[5].code1 = 7, keys[5].code2 = 0;
  return keys;
}

// A macro's number is its position in this list, and its Guid is the name of its .mac file. Number
// 7 is therefore past the end.
constexpr char kTwoMacros[] =
    R"({"MacroInfo": [{"MacroName": "m0", "Guid": "g0"}, {"MacroName": "m1", "Guid": "g1"}]})";

TEST_P(MouseTransfer, KeyTableRenumbersTheMacrosAndRevertsMissingOnes) {
  MouseRig rig(emulator::StandardMouse(), Receiver());
  ASSERT_TRUE(rig.Ready());
  rig.WriteUserFile(L"macro.config", kTwoMacros);
  ClockReleaser releaser;
  rig.mouse->ReadDeviceInfo();
  rig.mouse->SetKeyAssignments(MacroKeys());
  // The order of first use: key 0 brings macro 1, key 1 brings macro 0, key 2 repeats macro 1, and
  // key 5's macro 7 does not exist. A macro's place in this list is its number on the mouse.
  EXPECT_EQ(rig.mouse->GetMacroList(), (std::vector<int>{1, 0}));
  rig.ClearCommands();
  ASSERT_EQ(rig.mouse->SyncMacros(0), 1);
  // The information block is read again before the frame is opened.
  EXPECT_EQ(Runs(rig.Commands()), Steps({kInfo, kBegin, kKeyMap, kEnd}));
  const std::vector<std::uint8_t> table = rig.Firmware().KeyTable();
  // Stops the test here if the table is short, as the first 33 bytes are copied out below.
  ASSERT_GE(table.size(), 33u);
  // Three bytes for each key: type, code1, code2. Key 1 uses macro 0, which is second in the list,
  // so its code1 becomes 1 while its code2 stays 3.
  const std::vector<std::uint8_t> expected = {
      0x70, 0, 0,  0x71, 1, 3,  0x70, 0, 2,   // macros 1, 0, 1 as 0, 1, 0
      0x10, 0x08, 0, 0x10, 0x10, 0,           // buttons 3 and 4: back and forward keys swapped back
      0x13, 0x01, 0,                          // macro 7 missing: DPI up again
      0x13, 0x02, 0, 0x13, 0x03, 0, 0xA0, 0x1B, 0, 0x16, 0x90, 1, 0x14, 0x78, 2};
  EXPECT_EQ(std::vector<std::uint8_t>(table.begin(), table.begin() + 33), expected);
  EXPECT_EQ(rig.mouse->GetKeyAssignments()[0].code1, 1) << "the renumbering is done on a copy";
}

TEST_P(MouseTransfer, MacroAreaSharedRecordsExactLimitAndOverflow) {
  emulator::MouseDescription d = emulator::StandardMouse();
  d.macroUnits = 1;  // 128 bytes
  MouseRig rig(d, Receiver());
  ASSERT_TRUE(rig.Ready());
  rig.WriteUserFile(L"macro.config", kTwoMacros);
  // 16 + 2 x 6 + 4 x (12 + 13) = 128: exactly the limit.
  rig.WriteUserFile(L"g0.mac", MacroFile(12));
  rig.WriteUserFile(L"g1.mac", MacroFile(13));
  ClockReleaser releaser;
  rig.mouse->ReadDeviceInfo();
  rig.mouse->SetKeyAssignments(MacroKeys());
  rig.ClearCommands();
  ASSERT_EQ(rig.mouse->WriteMacro(rig.mouse->GetMacroList()), 0);
  EXPECT_EQ(Runs(rig.Commands()), Steps({kInfo, kBegin, kMacro, kEnd}));
  const auto area = rig.Firmware().MacroArea();
  ASSERT_TRUE(area.has_value());
  ASSERT_EQ(area->records.size(), 2u) << "keys 0 and 2 share macro 1's record";
  EXPECT_EQ(area->records[0].size(), 13u) << "macro 1 first: the order of first use";
  EXPECT_EQ(area->records[1].size(), 12u);
  EXPECT_EQ(area->records[1][3], (std::array<std::uint8_t, 4>{30, 0, 0x8A, 7}));

  rig.WriteUserFile(L"g0.mac", MacroFile(13));
  rig.Firmware().ClearUploads();
  rig.ClearCommands();
  // 16 + 2 x 6 + 4 x (13 + 13) = 132. The result 2 tells an area that is too large from a failed
  // transfer, which gives -1.
  EXPECT_EQ(rig.mouse->WriteMacro(rig.mouse->GetMacroList()), 2) << "4 bytes over the limit";
  const std::vector<int> commands = rig.Commands();
  // The refusal comes before the frame is opened. The information read is not ruled out here,
  // since an accepted upload starts with it too.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), kMacro), 0);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), kBegin), 0);
}

TEST_P(MouseTransfer, MacroUploadResults) {
  MouseRig rig(emulator::StandardMouse(), Receiver());
  ASSERT_TRUE(rig.Ready());
  ClockReleaser releaser;
  rig.mouse->ReadDeviceInfo();
  rig.mouse->SetKeyAssignments(MacroKeys());
  // Nothing to send gives the same 0 as a finished upload, so a caller cannot tell the two apart
  // by the result.
  EXPECT_EQ(rig.mouse->WriteMacro({0}), 0) << "no macro.config: nothing to send";
  rig.WriteUserFile(L"macro.config",
                    R"({"MacroInfo": [{"MacroName": "m0", "Guid": "../outside"}, {"MacroName": "m1", "Guid": "g1"}]})");
  EXPECT_EQ(rig.mouse->WriteMacro({}), 0) << "no used macro";
  rig.Firmware().FailCommand(kMacro, 0, 0xFF);
  EXPECT_EQ(rig.mouse->WriteMacro({0, 1}), -1) << "a failed area command is shown as a failure";
  rig.Firmware().ClearUploads();
  // Macros without usable events still get a record. Leaving one out would shift the later records
  // away from the numbers in the key table.
  ASSERT_EQ(rig.mouse->WriteMacro({0, 1}), 0);
  const auto area = rig.Firmware().MacroArea();
  ASSERT_TRUE(area.has_value());
  EXPECT_TRUE(area->records[0].empty()) << "a Guid that is no plain file name is a macro of no events";
  EXPECT_TRUE(area->records[1].empty()) << "a missing macro file as well";
  rig.mouse->GetCommandLink().SetOpen(FALSE);
  EXPECT_EQ(rig.mouse->WriteMacro({1}), -1) << "closed link";
}

TEST_P(MouseTransfer, GunAreaOfTheFourGunFiles) {
  MouseRig rig(emulator::StandardMouse(), Receiver());
  ASSERT_TRUE(rig.Ready());
  // Only files 0 and 2 exist, yet the area must hold four records, so each gun keeps its place.
  rig.WriteUserFile(L"ShootData_0.Shoot",
                    R"({"Events": [{"Action": "down", "Button": 1, "Delay": 10, "Type": 1},
                                   {"Action": "down", "Button": 300, "Delay": "5", "Type": 4}]})");
  rig.WriteUserFile(L"ShootData_2.Shoot", R"({"Events": [{"Action": "up", "Button": 7, "Delay": 99999, "Type": 5}]})");
  ClockReleaser releaser;
  rig.ClearCommands();
  ASSERT_TRUE(rig.mouse->WriteShootData());
  EXPECT_EQ(Runs(rig.Commands()), Steps({kInfo, kBegin, kGun, kEnd}));
  const auto area = rig.Firmware().GunArea();
  ASSERT_TRUE(area.has_value());
  ASSERT_EQ(area->records.size(), 4u);
  // The delay 5, given as text, is stored low byte first; type 4 becomes 0x84 because the action
  // is "down"; the last byte is the button.
  EXPECT_EQ(area->records[0][1], (std::array<std::uint8_t, 4>{5, 0, 0x84, 255})) << "300 clamped to 255";
  EXPECT_TRUE(area->records[1].empty()) << "a missing gun file has no events";
  // The delay 99999 is limited to 65535, which is FF FF, and "up" leaves type 5 as 0x05.
  EXPECT_EQ(area->records[2][0], (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0x05, 7}));
  EXPECT_TRUE(area->records[3].empty());

  rig.Firmware().FailCommand(kGun, 0, 0xFF);
  EXPECT_FALSE(rig.mouse->WriteShootData());
}

TEST_P(MouseTransfer, StatusShowsTheLinksOwnWirelessFlag) {
  emulator::MouseDescription d = emulator::StandardMouse();
  d.status = {55, 1, 0, 7, 9, 0};
  MouseRig rig(d, Receiver());
  ASSERT_TRUE(rig.Ready());
  std::vector<WPARAM> sent;
  const HWND owner = platform::CreateWindowHandle([&](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
    if (msg == UWM_DEVICE_STATUS_BYTE) sent.push_back(wParam);
    return 0;
  });
  rig.mouse->SetOwnerWindow(owner);
  rig.mouse->ReadPowerStatus();
  // 9 is the fifth status byte, the only one passed on in this message.
  EXPECT_EQ(sent, std::vector<WPARAM>{9});
  rig.mouse->SetHasBattery(1);
  rig.mouse->SetMinimized(1);
  rig.mouse->ReadPowerStatus();
  EXPECT_EQ(sent.size(), 1u) << "no status read while minimized";
  // The window's handler refers to the local list of messages, so the window is destroyed while
  // that list still exists.
  DestroyWindow(owner);
}

// Bool() supplies false and true; the suffix names the connection in the test's name.
INSTANTIATE_TEST_SUITE_P(WiredAndReceiver, MouseTransfer, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Receiver" : "Wired"; });

}  // namespace
