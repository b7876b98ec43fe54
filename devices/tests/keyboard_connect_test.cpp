// The keyboard's connect sequence over the keyboard firmware on the stepping clock, wired and
// through the receiver: the commands in order, the firmware-update request, the link error with
// its retry, no reply, the receiver's tries, an unplug in the middle, a connect inside a connect;
// the settings block at the firmware: the on-board profile's block, writes at offset 0, a failed
// write, and the end command after leaving the music mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "devices/tests/keyboard_test_support.h"

namespace {

using keyboard_test::ClockReleaser;
using keyboard_test::KeyboardRig;

// Command bytes as the rig reports them from the firmware's side. In the connect sequences,
// kOnline comes only through the receiver; kWriteConfig belongs to the settings writes further
// down.
constexpr int kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kReadConfig = 0x05, kWriteConfig = 0x06, kKeyCodes = 0x07,
              kKeyMap = 0x08, kLedMap = 0x1B, kOnline = 0xAA;

// The parameter picks the path: true goes through the receiver, false is wired. Each body runs
// once for either, and asks Receiver() where the sequences or the number of tries differ.
class KeyboardConnect : public ::testing::TestWithParam<bool> {
 protected:
  bool Receiver() const { return GetParam(); }
};

TEST_P(KeyboardConnect, CommandsInOrderAndWhatTheKeyboardReported) {
  KeyboardRig rig(emulator::StandardKeyboard(), Receiver());
  ASSERT_TRUE(rig.Ready());
  {
    // OnConnected blocks on the stepping clock, so a releaser has to move the clock on while it
    // runs. The scope ends it before the checks.
    ClockReleaser releaser;
    rig.keyboard->OnConnected();
  }
  // CommandRuns shows a repeated command once: the information block takes two kInfo chunks and
  // the LED map three kLedMap commands, yet each is a single entry here.
  if (Receiver()) {
    // The settings read through the receiver is not framed.
    EXPECT_EQ(rig.CommandRuns(), (std::vector<int>{kOnline, kBegin, kInfo, kKeyCodes, kKeyMap, kLedMap, kEnd, kOnline,
                                                   kReadConfig, kBegin, kKeyMap, kEnd}));
    EXPECT_TRUE(rig.owner.requests.empty()) << "only the wired keyboard asks for the firmware check";
  } else {
    EXPECT_EQ(rig.CommandRuns(), (std::vector<int>{kBegin, kInfo, kKeyCodes, kKeyMap, kLedMap, kEnd, kBegin, kReadConfig,
                                                   kEnd, kBegin, kKeyMap, kEnd}));
    ASSERT_EQ(rig.owner.requests.size(), 1u);
    EXPECT_EQ(rig.owner.requests[0].productId, 0x22ABu);
    EXPECT_EQ(rig.owner.requests[0].release, 0x0105);
  }
  // Offset 0 tells which profile is active, and that decides where the settings block is read
  // next.
  EXPECT_EQ(rig.OffsetsOf(kReadConfig).front(), 0) << "the on-board profile index first";
  EXPECT_FALSE(rig.LinkErrorShown());
  EXPECT_EQ(rig.keyboard->GetDeviceKeyCount(), 125);
  // The limit is three bytes a key: 125 * 3 = 375.
  EXPECT_EQ(rig.keyboard->GetCommandLink().GetMaxBlockLength(), 375);
  // Esc is the standard keyboard's key 44 (seven modifiers, then the usages from 0x04), LED 80.
  EXPECT_EQ(rig.keyboard->GetKeyIndexMap().at(0), 44);
  // Both maps are asked for the same place, 0. The key number above is 7 modifiers + (0x29 - 0x04)
  // = 44, with 0x29 the usage of Esc.
  EXPECT_EQ(rig.keyboard->GetLedIndexMap().at(0), 80);
  // 124 is also the last valid index when the keyboard reports 125 keys.
  EXPECT_EQ(rig.keyboard->GetKeyIndexMap().at(104), 124) << "the blank place: the key without a function";
  const LightInfo light = rig.keyboard->GetLightInfo();
  EXPECT_EQ(light.SelectItem, 5);
  EXPECT_EQ(light.Light, 4);
  EXPECT_EQ(light.Speed, 2);
  EXPECT_EQ(light.Red, 0xFF);
  EXPECT_EQ(rig.keyboard->GetSystemSettings().LightOnOff, 1);
}

TEST_P(KeyboardConnect, AnErrorStatusShowsTheLinkErrorAndTheWholeSequenceRunsAgainEachSecond) {
  struct Case {
    const char* what;
    int command;
    // How many commands of this kind pass before the failure. The settings case skips 1, so the
    // profile index read succeeds and the read of the block itself fails.
    int skip;
  };
  const Case cases[] = {
      {"information block", kInfo, 0},
      {"key-code list", kKeyCodes, 0},
      {"key map", kKeyMap, 0},
      {"settings block", kReadConfig, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyboardRig rig(emulator::StandardKeyboard(), Receiver());
    ASSERT_TRUE(rig.Ready());
    // The releaser lives to the end of the iteration, because the retry set off by a later Step
    // has reads that wait on the clock too.
    ClockReleaser releaser;
    // Five tries on the receiver's information read: fail them all.
    for (int i = 0; i < (c.command == kInfo && Receiver() ? 5 : 1); ++i)
      rig.Firmware().FailCommand(static_cast<std::uint8_t>(c.command), c.skip, 0xFF);
    rig.keyboard->OnConnected();
    EXPECT_TRUE(rig.LinkErrorShown());
    // The count at this point depends on the failed command and the connection (five for the
    // receiver's information case), so the retry is judged against it and not against a fixed
    // number.
    const int infoReads = rig.Count(kInfo);

    // 900 ms stays short of the one-second retry; the 200 ms after it take the total to 1100 and
    // past it.
    device_test::Step(900);
    EXPECT_EQ(rig.Count(kInfo), infoReads) << "no retry before a second";
    device_test::Step(200);
    EXPECT_GT(rig.Count(kInfo), infoReads) << "the retry runs the whole sequence";
    EXPECT_FALSE(rig.LinkErrorShown());
    EXPECT_EQ(rig.keyboard->GetDeviceKeyCount(), 125);
    // One request comes from the failed connect and one from the retry, so a failed read does not
    // hold the request back.
    if (!Receiver()) {
      EXPECT_EQ(rig.owner.requests.size(), 2u) << "every connect of the wired keyboard asks";
    }
  }
}

// Silence is kept apart from an error status: an error reply shows the link error and arms the
// retry, while no reply does neither and leaves the key count at 0.
TEST_P(KeyboardConnect, AnInformationReadWithoutAnyReplyArmsNothing) {
  KeyboardRig rig(emulator::StandardKeyboard(), Receiver());
  ASSERT_TRUE(rig.Ready());
  rig.Firmware().SilenceCommand(kInfo, 0);
  {
    ClockReleaser releaser(5000);  // the reads wait out their time-outs
    rig.keyboard->OnConnected();
  }
  EXPECT_FALSE(rig.LinkErrorShown());
  EXPECT_EQ(rig.Count(kInfo), 1);
  const auto taken = device_test::CommandsTaken(*rig.device).size();
  // Three seconds would cover several one-second retries, so an unchanged command count proves
  // that no timer is running.
  device_test::Step(3000, 50);
  EXPECT_EQ(device_test::CommandsTaken(*rig.device).size(), taken) << "no retry was armed";
  EXPECT_EQ(rig.keyboard->GetDeviceKeyCount(), 0);
}

TEST_P(KeyboardConnect, TheKeyCountComesOnlyFromAGoodInformationBlock) {
  struct Case {
    const char* what;
    // Applied to the description before the rig is built, so the firmware starts with the changed
    // values.
    std::function<void(emulator::KeyboardDescription&)> change;
    // The count and the link error are independent results. A count above 170 is cut to 170
    // without an error, a bad magic gives no count at all, and a bad settings block still leaves
    // the count already read.
    int keyCount;
    bool linkError;
  };
  const Case cases[] = {
      {"125 keys", [](emulator::KeyboardDescription&) {}, 125, false},
      {"200 keys", [](emulator::KeyboardDescription& d) { d.keyCount = 200; }, 170, false},
      {"a bad magic", [](emulator::KeyboardDescription& d) { d.magic = 0x55AB; }, 0, true},
      {"a block whose byte 0 is not 0",
       [](emulator::KeyboardDescription& d) {
         // Profile 1 is made active so that the settings read takes blocks[1], the block whose
         // byte 0 is spoiled on the next line. The information read before it is not affected.
         d.profileIndex = 1;
         d.blocks[1][0] = 3;
       },
       125, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emulator::KeyboardDescription d = emulator::StandardKeyboard();
    c.change(d);
    KeyboardRig rig(d, Receiver());
    ASSERT_TRUE(rig.Ready());
    ClockReleaser releaser;
    rig.keyboard->OnConnected();
    EXPECT_EQ(rig.keyboard->GetDeviceKeyCount(), c.keyCount);
    EXPECT_EQ(rig.LinkErrorShown(), c.linkError);
    if (c.keyCount == 170) {
      // The cut count is also written back into the kept information block at byte 5, and the
      // block limit follows it: 170 * 3 = 510, not 200 * 3.
      EXPECT_EQ(rig.keyboard->GetDeviceInfo()[5], 170);
      EXPECT_EQ(rig.keyboard->GetCommandLink().GetMaxBlockLength(), 510);
    }
  }
}

TEST_P(KeyboardConnect, AnUnplugInTheMiddleFailsCleanly) {
  KeyboardRig rig(emulator::StandardKeyboard(), Receiver());
  ASSERT_TRUE(rig.Ready());
  ClockReleaser releaser;
  rig.keyboard->OnConnected();
  ASSERT_EQ(rig.keyboard->GetDeviceKeyCount(), 125);
  const LightInfo before = rig.keyboard->GetLightInfo();
  const auto keptBefore = rig.keyboard->GetKeptBlock();
  // The keyboard goes away as it takes the first command of the settings read.
  rig.device->UnplugOnNextWrite();
  // A value no profile has, to show that a failed read leaves the caller's variable alone. The
  // light settings and the kept block must stay as they were too.
  int profile = -1;
  EXPECT_EQ(rig.keyboard->ReadSettings(&profile), kReadFailed);
  EXPECT_EQ(profile, -1);
  EXPECT_EQ(rig.keyboard->GetLightInfo(), before);
  EXPECT_EQ(rig.keyboard->GetKeptBlock(), keptBefore);
  rig.keyboard->OnConnected();
  EXPECT_EQ(rig.keyboard->GetDeviceKeyCount(), 125) << "a failed read leaves the last good count";
  EXPECT_TRUE(rig.LinkErrorShown());
}

INSTANTIATE_TEST_SUITE_P(WiredAndReceiver, KeyboardConnect, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Receiver" : "Wired"; });

TEST(KeyboardConnectWired, AConnectWhileOneRunsReturnsAtOnce) {
  KeyboardRig rig(emulator::StandardKeyboard(), false);
  ASSERT_TRUE(rig.Ready());
  int inner = 0;
  // The retry timer firing inside the owner's handling of the update request calls in again.
  rig.owner.onRequest = [&] {
    // If the inner call ran the sequence, it would raise another request and come back here, so a
    // count of 1 shows that it returned at the guard.
    ++inner;
    rig.keyboard->OnConnected();
  };
  ClockReleaser releaser;
  rig.keyboard->OnConnected();
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(rig.owner.requests.size(), 1u);
  // One information read sends kLedMap three times, so 3 means one pass and 6, after the later
  // connect, means two.
  EXPECT_EQ(rig.Count(kLedMap), 3) << "one information read";
  // Cleared so that the next connect runs without nesting; it shows that the guard is released
  // when a connect ends.
  rig.owner.onRequest = nullptr;
  rig.keyboard->OnConnected();
  EXPECT_EQ(rig.Count(kLedMap), 6) << "a later connect runs";
}

// The macro page's limit follows the macro space the keyboard reports in 128-byte blocks (26 bytes
// of header, 4 bytes an event, an even count); it is only ever lowered, and a block without the
// magic does not reach it.
TEST(KeyboardConnectWired, TheMacroPagesEventLimitFollowsTheReportedMacroSpace) {
  struct Case {
    const char* what;
    std::uint8_t blocks;
    WORD magic;
    // Two blocks: 256 - 26 = 230, / 4 = 57, made even 56. One block: 128 - 26 = 102, / 4 = 25,
    // made even 24. 32 blocks would allow 1016, above the page's 250, so the limit stays; a report
    // of 0 blocks leaves it alone as well.
    int maxEvents;
  };
  const Case cases[] = {
      {"more room than the page's own limit", 32, 0x55AA, 250},
      {"two blocks", 2, 0x55AA, 56},
      {"one block", 1, 0x55AA, 24},
      {"no room", 0, 0x55AA, 250},
      {"a bad magic", 1, 0x55AB, 250},
  };
  // The macro control has to exist in the skin, or FindAs below has nothing to return and the
  // limit cannot be checked.
  const std::wstring skin = keyboard_test::SkinWithMacroPage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emulator::KeyboardDescription d = emulator::StandardKeyboard();
    d.macroSpace = c.blocks;
    d.magic = c.magic;
    KeyboardRig rig(d, false, skin.c_str());
    ASSERT_TRUE(rig.Ready());
    auto* macros = rig.Host().FindAs<CMacroControlUI>(L"MacroControlItem");
    ASSERT_NE(macros, nullptr);
    ClockReleaser releaser;
    rig.keyboard->OnConnected();
    EXPECT_EQ(macros->GetMaxEvents(), c.maxEvents);
  }
}

TEST(KeyboardConnectReceiver, AnUnansweredFirstTryEndsTheReadAtOnceAndErrorRepliesAreTriedAgain) {
  {
    KeyboardRig rig(emulator::StandardKeyboard(), true);
    ASSERT_TRUE(rig.Ready());
    // Silence is not tried again: one kInfo goes out and the key-code list is never asked for.
    rig.Firmware().SilenceCommand(kInfo, 0);
    ClockReleaser releaser(5000);
    EXPECT_EQ(rig.keyboard->ReadDeviceInfo(0), kReadNoReply);
    EXPECT_EQ(rig.Count(kInfo), 1);
    EXPECT_EQ(rig.Count(kKeyCodes), 0);
  }
  {
    KeyboardRig rig(emulator::StandardKeyboard(), true);
    ASSERT_TRUE(rig.Ready());
    // Three failures stay below the limit of five tries, so the fourth try gets through and the
    // read goes on to its second chunk.
    for (int i = 0; i < 3; ++i) rig.Firmware().FailCommand(kInfo, 0, 0xFF);
    ClockReleaser releaser;
    EXPECT_EQ(rig.keyboard->ReadDeviceInfo(0), kReadDone);
    EXPECT_EQ(rig.Count(kInfo), 3 + 2) << "three failed first chunks, then both chunks";
  }
  {
    KeyboardRig rig(emulator::StandardKeyboard(), true);
    ASSERT_TRUE(rig.Ready());
    // Five failures use up every try. The status is 0xFE here and 0xFF above, and both count as an
    // error reply.
    for (int i = 0; i < 5; ++i) rig.Firmware().FailCommand(kInfo, 0, 0xFE);
    ClockReleaser releaser;
    EXPECT_EQ(rig.keyboard->ReadDeviceInfo(0), kReadFailed);
    EXPECT_EQ(rig.Count(kInfo), 5);
  }
  {
    KeyboardRig rig(emulator::StandardKeyboard(), true);
    ASSERT_TRUE(rig.Ready());
    // The receiver itself still answers, so the result is a failure and not kReadNoReply. IsOnline
    // follows the receiver's present answer and changes back without a new connect.
    rig.device->SetWirelessDeviceAbsent(true);
    ClockReleaser releaser;
    EXPECT_EQ(rig.keyboard->ReadDeviceInfo(0), kReadFailed) << "the receiver says its keyboard is away";
    EXPECT_EQ(rig.keyboard->IsOnline(), 0);
    rig.device->SetWirelessDeviceAbsent(false);
    EXPECT_EQ(rig.keyboard->IsOnline(), 1);
  }
}

// --- The settings block at the firmware.

class KeyboardSettingsAtTheFirmware : public ::testing::Test {
 protected:
  // The releaser ends with this call, so a test that reads or writes afterwards needs its own. The
  // return type has to be void for ASSERT_FALSE to compile.
  void Connect(KeyboardRig& rig) {
    ClockReleaser releaser;
    rig.keyboard->OnConnected();
    ASSERT_FALSE(rig.LinkErrorShown());
  }
};

TEST_F(KeyboardSettingsAtTheFirmware, TheOnBoardProfilesBlockIsReadAndTheWriteGoesToOffset0) {
  emulator::KeyboardDescription d = emulator::StandardKeyboard();
  d.profileIndex = 2;
  d.blocks[2][1] = 9;  // key rainbow
  d.blocks[2][6] = 0x12;
  d.blocks[2][16] = 1;  // lights off
  KeyboardRig rig(d, false);
  ASSERT_TRUE(rig.Ready());
  Connect(rig);
  // First the profile index at offset 0, then the block of profile 2 at 2 * 64 = 128.
  EXPECT_EQ(rig.OffsetsOf(kReadConfig), (std::vector<int>{0, 128}));
  EXPECT_EQ(rig.keyboard->GetOnDeviceProfile(), 2);
  EXPECT_EQ(rig.keyboard->GetKeptBlock()[0], 2) << "byte 0 of the kept block holds the profile read";
  EXPECT_EQ(rig.keyboard->GetLightInfo().SelectItem, 9);
  EXPECT_EQ(rig.keyboard->GetLightInfo().Red, 0x12);
  // Byte 16 is stored the other way round: 1 in the block reads as LightOnOff 0, and the write
  // below puts the 1 back.
  EXPECT_EQ(rig.keyboard->GetSystemSettings().LightOnOff, 0);

  ClockReleaser releaser;
  EXPECT_EQ(rig.keyboard->WriteSettings(0, 0, 1, 1920, 1080), 1);
  // Held to the end of the test, since fw is a reference into the device's own state.
  auto lock = rig.device->Lock();
  const emulator::KeyboardFirmware& fw = rig.Firmware();
  // The write replaces the index 2 with 0, so the settings read from profile 2 now stand in block
  // 0, which is the active one.
  EXPECT_EQ(fw.ProfileIndex(), 0);
  const emulator::KeyboardBlock atZero = fw.Block(0);
  EXPECT_EQ(atZero[1], 9);
  EXPECT_EQ(atZero[6], 0x12);
  EXPECT_EQ(atZero[16], 1);
  EXPECT_EQ(atZero[48], 1);
  EXPECT_EQ(fw.Block(2), d.blocks[2]) << "the read profile's own block is left as it was";
  ASSERT_FALSE(fw.Writes().empty());
  for (const auto& w : fw.Writes()) {
    EXPECT_EQ(w.command, kWriteConfig);
    EXPECT_TRUE(w.framed);
  }
  EXPECT_EQ(fw.Writes().front().offset, 0u);
}

TEST_F(KeyboardSettingsAtTheFirmware, AFailedWriteIsReportedAndTheKeptBlockFollowsAnyway) {
  KeyboardRig rig(emulator::StandardKeyboard(), true);
  ASSERT_TRUE(rig.Ready());
  Connect(rig);
  LightInfo light = rig.keyboard->GetLightInfo();
  light.SelectItem = 4;
  rig.keyboard->SetLightInfo(light);
  // Only one write command fails, so the second WriteSettings with the same arguments goes
  // through.
  rig.Firmware().FailCommand(kWriteConfig, 0, 0xFF);
  ClockReleaser releaser;
  EXPECT_EQ(rig.keyboard->WriteSettings(0, 0, 1, 1920, 1080), 0);
  // The kept block already holds the new mode 4 while the keyboard still has 5. The two differ
  // until a write succeeds.
  EXPECT_EQ(rig.keyboard->GetKeptBlock()[1], 4);
  EXPECT_EQ(rig.Firmware().Block(0)[1], 5) << "the keyboard did not take the first chunk";
  EXPECT_EQ(rig.keyboard->WriteSettings(0, 0, 1, 1920, 1080), 1);
  EXPECT_EQ(rig.Firmware().Block(0)[1], 4);
}

TEST_F(KeyboardSettingsAtTheFirmware, LeavingTheMusicModeSendsOneEndCommand5msLater) {
  struct Case {
    const char* what;
    bool byWrite;  // the next mode comes by a write (else by a read-back)
    BYTE next;
    // Leaving mode 20 sends the end command, except when the next mode is 22; staying in 20 sends
    // none.
    bool endCommand;
  };
  const Case cases[] = {
      {"read back in another mode", false, 5, true},
      {"read back still in music", false, 20, false},
      {"written in another mode", true, 5, true},
      {"written still in music", true, 20, false},
      {"written in screen colour", true, 22, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emulator::KeyboardDescription d = emulator::StandardKeyboard();
    d.blocks[0][1] = 20;
    KeyboardRig rig(d, false);
    ASSERT_TRUE(rig.Ready());
    Connect(rig);
    // The light threads wait on the clock all the time, so a releaser would step it on past the
    // timer's 5 ms while the read returns: without them the clock moves only for the read's waits.
    rig.keyboard->StopLightThreads();
    // The kept block's mode is what the next mode is compared with, so it must be 20 before the
    // change.
    ASSERT_EQ(rig.keyboard->GetKeptBlock()[1], 20);
    {
      ClockReleaser releaser;
      if (c.byWrite) {
        LightInfo light = rig.keyboard->GetLightInfo();
        light.SelectItem = c.next;
        rig.keyboard->SetLightInfo(light);
        rig.keyboard->WriteSettings(0, 0, 1, 0, 0);
      } else {
        // Puts the mode straight into byte 1 of the firmware's block 0, as if it had changed at
        // the keyboard, so that the host learns of it only by reading.
        rig.Firmware().Areas().Write(emulator::areas::kConfig, 1, &c.next, 1);
        int profile = 0;
        ASSERT_EQ(rig.keyboard->ReadSettings(&profile), kReadDone);
      }
    }
    // Taken after the read or write has returned, so its own end commands are in the baseline and
    // only the timer's can add to it.
    const int ends = rig.Count(kEnd);
    if (!c.byWrite) {
      // The read's own end command came before the timer was armed.
      device_test::Step(4);
      EXPECT_EQ(rig.Count(kEnd), ends) << "not before 5 ms";
    }
    {
      ClockReleaser releaser;
      // With the 4 ms above, this makes exactly 5 for the read cases. The releaser is back because
      // sending the command can wait on the clock.
      device_test::Step(1);
      device_test::Step(100, 10);
    }
    EXPECT_EQ(rig.Count(kEnd), ends + (c.endCommand ? 1 : 0));
    // Another 100 ms without a further end command shows that the timer fires once and does not
    // repeat.
    device_test::Step(100, 10);
    EXPECT_EQ(rig.Count(kEnd), ends + (c.endCommand ? 1 : 0)) << "once";
  }
}

}  // namespace
