// The mouse pad over the light-block firmware of the emulated bus: the connect sequence, the
// settings block read back from the current on-device profile and written to profile 0 with the
// pad's own bytes carried, the failures of reads and writes and a closed link, the re-read that
// the pad asks for on its second interface, and the status block.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "devices/tests/mouse_pad_test_support.h"
#include "platform/win/winclock.h"
#include "platform/win/wintrace.h"

namespace {

using pad_test::ClockReleaser;
using pad_test::PadRig;
using namespace pad_test;

// Bytes 4 and 9 to 20: the pad's own.
std::vector<BYTE> OwnBytes(const BYTE* block) {
  std::vector<BYTE> own = {block[4]};
  for (int i = 9; i < 21; ++i) own.push_back(block[i]);
  return own;
}

TEST(MousePadConnect, InformationSettingsProfileAndLightingInOrder) {
  PadRig rig;
  ASSERT_TRUE(rig.Ready());
  {
    ClockReleaser releaser;
    rig.pad->OnConnected();
  }
  EXPECT_EQ(rig.Commands(), (std::vector<int>{kBegin, kInfo, kEnd, kReadConfig, kReadConfig}));
  EXPECT_EQ(rig.pad->GetDeviceInfo()[0], 0xAA);
  EXPECT_TRUE(rig.pad->GetLightSide().IsRunning());
  // The lists of the shipped "default_light.json" and the shipped default profile: multi-colour
  // wave at brightness 4, speed 2.
  EXPECT_EQ(rig.pad->GetLightModeCodes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  const auto mirror = rig.pad->GetLightSide().GetMirror();
  EXPECT_EQ(mirror[1], 0);
  EXPECT_EQ(mirror[2], 4);
  EXPECT_EQ(mirror[3], 2);
  EXPECT_EQ(mirror[5], 1);
  EXPECT_EQ(OwnBytes(mirror.data()), OwnBytes(rig.Block(0).data())) << "the pad's own bytes, read on connect";
  EXPECT_EQ(rig.Host().FindAs<DuiLib::CComboUI>(L"light_combo_modeSelect")->GetCount(), 9);
}

TEST(MousePadSettings, AProfileTwoIsReadAtItsBlockAndWrittenToProfileZeroWithItsOwnBytes) {
  emulator::LightBlockDescription d = emulator::StandardMousePad();
  d.profileIndex = 2;
  PadRig rig(d);
  ASSERT_TRUE(rig.Ready());
  ClockReleaser releaser;
  rig.pad->OnConnected();
  const auto reads = rig.RequestsOf(kReadConfig);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].offset, 0);
  EXPECT_EQ(reads[0].data.size(), 1u);
  EXPECT_EQ(reads[1].offset, 128);
  EXPECT_EQ(reads[1].data.size(), 50u);

  const emulator::LightBlock profile2 = rig.Block(2);
  EXPECT_EQ(rig.pad->WriteSettings(0, 0, 1, 1920, 1080), 1);
  EXPECT_EQ(rig.Commands().back(), kEnd);
  const auto writes = rig.RequestsOf(kWriteConfig);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].offset, 0);
  ASSERT_EQ(writes[0].data.size(), 21u);
  EXPECT_EQ(writes[0].data[0], 2) << "byte 0: the profile read back";
  EXPECT_EQ(OwnBytes(writes[0].data.data()), OwnBytes(profile2.data()));
  EXPECT_EQ(rig.Block(0)[0], 2) << "the pad's current profile stays";
}

TEST(MousePadSettings, ThePadsOwnBytesSurviveConnectApplyAndWrites) {
  PadRig rig;
  ASSERT_TRUE(rig.Ready());
  const emulator::LightBlock before = rig.Block(0);
  ClockReleaser releaser;
  rig.pad->OnConnected();
  LightInfo light = rig.pad->GetLightInfo();
  light.SelectItem = 7;
  light.Speed = 0;
  light.Red = 0x12;
  rig.pad->SetLightInfo(light);
  rig.pad->SaveProfile();
  rig.pad->ApplyProfile();
  ASSERT_EQ(rig.pad->WriteSettings(0, 0, 1, 1920, 1080), 1);
  ASSERT_EQ(rig.pad->WriteSettings(0, 0, 1, 1920, 1080), 1);
  const auto writes = rig.RequestsOf(kWriteConfig);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].data, writes[1].data) << "two writes without an apply send the same block";
  const emulator::LightBlock after = rig.Block(0);
  EXPECT_EQ(OwnBytes(after.data()), OwnBytes(before.data()));
  EXPECT_EQ(after[1], 7) << "the pad's code of mode 7";
  EXPECT_EQ(after[3], 4) << "speed 0 goes out as 4";
  EXPECT_EQ(after[6], 0x12);
  // Read back, the pad's bytes give the mirror the same light.
  int profile = -1;
  ASSERT_EQ(rig.pad->ReadSettings(&profile), 1);
  EXPECT_EQ(profile, 0);
  EXPECT_EQ(rig.pad->GetLightSide().GetMirror()[1], 7);
  EXPECT_EQ(rig.pad->GetLightSide().GetMirror()[3], 0);
}

TEST(MousePadSettings, TheFirstWriteWithoutAConnectReadsThePadsBytesFirstAndSendsNothingWhenThatFails) {
  for (bool readFails : {false, true}) {
    SCOPED_TRACE(readFails ? "the read fails" : "the read succeeds");
    PadRig rig;
    ASSERT_TRUE(rig.Ready());
    ClockReleaser releaser;
    rig.pad->LoadProfile(1);  // the profile applied, the pad never read
    if (readFails) rig.Firmware().FailCommand(kReadConfig, 1, 0xFF);
    const emulator::LightBlock before = rig.Block(0);
    const int result = rig.pad->WriteSettings(0, 0, 1, 1920, 1080);
    if (readFails) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(rig.Commands(), (std::vector<int>{kReadConfig, kReadConfig}));
      continue;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rig.Commands(), (std::vector<int>{kReadConfig, kReadConfig, kBegin, kWriteConfig, kEnd}));
    const emulator::LightBlock after = rig.Block(0);
    EXPECT_EQ(OwnBytes(after.data()), OwnBytes(before.data()));
    EXPECT_EQ(after[1], 0) << "the profile's light, not the one read: wave";
    EXPECT_EQ(after[5], 1);
  }
}

TEST(MousePadSettings, AFailedReadKeepsTheMirrorAndSendsNoProfileMessage) {
  struct Case {
    const char* what;
    std::function<void(PadRig&)> inject;
    std::uint32_t releaseStepMs;
  };
  const Case cases[] = {
      {"the profile read answers 0xFF", [](PadRig& r) { r.Firmware().FailCommand(kReadConfig, 0, 0xFF); }, 10},
      {"the block read answers 0xFE", [](PadRig& r) { r.Firmware().FailCommand(kReadConfig, 1, 0xFE); }, 10},
      {"the block read gets no reply", [](PadRig& r) { r.Firmware().SilenceCommand(kReadConfig, 1); }, 5000},
      {"the reply is dropped", [](PadRig& r) { r.device->DropNextReplies(1); }, 5000},
      {"the link is closed", [](PadRig& r) { r.pad->GetCommandLink().SetOpen(FALSE); }, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emulator::LightBlockDescription d = emulator::StandardMousePad();
    d.profileIndex = 1;
    PadRig rig(d);
    ASSERT_TRUE(rig.Ready());
    {
      ClockReleaser releaser;
      rig.pad->OnConnected();
    }
    const auto mirror = rig.pad->GetLightSide().GetMirror();
    rig.pad->GetCommandLink().SetSyncFlag(TRUE);
    {
      ClockReleaser releaser(c.releaseStepMs);
      c.inject(rig);
      int profile = -1;
      EXPECT_EQ(rig.pad->ReadSettings(&profile), 0);
      EXPECT_EQ(profile, -1);
      c.inject(rig);
      rig.pad->SyncFromDevice();
    }
    EXPECT_EQ(rig.pad->GetLightSide().GetMirror(), mirror);
    EXPECT_TRUE(rig.owner.messages.empty());
    EXPECT_FALSE(rig.pad->GetCommandLink().GetSyncFlag()) << "the hold ends with the read-back";
  }
}

TEST(MousePadSettings, AGoodReadBackTellsTheOwnerTheProfile) {
  PadRig rig;
  ASSERT_TRUE(rig.Ready());
  ClockReleaser releaser;
  rig.pad->OnConnected();
  {
    auto lock = rig.device->Lock();
    rig.Firmware().SetProfileIndex(2);
  }
  rig.pad->SyncFromDevice();
  ASSERT_EQ(rig.owner.messages.size(), 1u);
  EXPECT_EQ(rig.owner.messages[0].msg, UWM_DEVICE_PROFILE_READ);
  EXPECT_EQ(rig.owner.messages[0].wParam, 2u);
  EXPECT_EQ(rig.owner.messages[0].lParam, 0);
  // Only the mirror follows: the light setting stays the profile's.
  EXPECT_EQ(rig.pad->GetLightSide().GetMirror()[1], 3);
  EXPECT_EQ(rig.pad->GetLightSide().GetMirror()[8], 0xFF) << "profile 2 is blue";
  EXPECT_EQ(rig.pad->GetLightInfo().SelectItem, 0);
}

TEST(MousePadSettings, AWriteIsOneOnlyWhenBeginBlockAndEndWereTaken) {
  struct Case {
    const char* what;
    int command;
    bool linkClosed;
    std::vector<int> commands;
  };
  const Case cases[] = {
      {"all taken", 0, false, {kBegin, kWriteConfig, kEnd}},
      {"the begin fails", kBegin, false, {kBegin, kWriteConfig, kEnd}},
      {"the block fails", kWriteConfig, false, {kBegin, kWriteConfig, kEnd}},
      {"the end fails", kEnd, false, {kBegin, kWriteConfig, kEnd}},
      {"a closed link sends nothing", 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PadRig rig;
    ASSERT_TRUE(rig.Ready());
    ClockReleaser releaser;
    rig.pad->OnConnected();
    rig.device->ClearRecords();
    if (c.command != 0) rig.Firmware().FailCommand(static_cast<std::uint8_t>(c.command), 0, 0xFF);
    if (c.linkClosed) rig.pad->GetCommandLink().SetOpen(FALSE);
    EXPECT_EQ(rig.pad->WriteSettings(0, 0, 1, 1920, 1080), c.command == 0 && !c.linkClosed ? 1 : 0);
    EXPECT_EQ(rig.Commands(), c.commands);
  }
}

TEST(MousePadSettings, AConnectAfterTheLinkWasClosedReadsThePadsBytesAgain) {
  PadRig rig;
  ASSERT_TRUE(rig.Ready());
  ClockReleaser releaser;
  rig.pad->OnConnected();
  rig.pad->GetCommandLink().SetOpen(FALSE);
  EXPECT_EQ(rig.pad->WriteSettings(0, 0, 1, 0, 0), 0);
  rig.pad->GetCommandLink().SetOpen(TRUE);
  rig.device->ClearRecords();
  // The pad may have changed while it was away: the next write reads its bytes first.
  EXPECT_EQ(rig.pad->WriteSettings(0, 0, 1, 0, 0), 1);
  EXPECT_EQ(rig.Commands(), (std::vector<int>{kReadConfig, kReadConfig, kBegin, kWriteConfig, kEnd}));
}

TEST(MousePadStatus, TheStatusBlockGoesToTheOwnerWithTheWirelessByteSet) {
  emulator::LightBlockDescription d = emulator::StandardMousePad();
  d.status = {80, 1, 0, 7, 0x42, 0};
  PadRig rig(d);
  ASSERT_TRUE(rig.Ready());
  rig.pad->PollPowerStatus();
  ASSERT_EQ(rig.owner.messages.size(), 1u);
  EXPECT_EQ(rig.owner.messages[0].msg, UWM_DEVICE_STATUS_BYTE);
  EXPECT_EQ(rig.owner.messages[0].wParam, 0x42u);
  rig.Firmware().FailCommand(0x1A, 0, 0xFF);
  rig.pad->PollPowerStatus();
  rig.pad->GetCommandLink().SetOpen(FALSE);
  rig.pad->PollPowerStatus();
  EXPECT_EQ(rig.owner.messages.size(), 1u) << "a failed read or a closed link sends nothing";
  EXPECT_EQ(rig.Count(0x1A), 2);
}

// The input thread on the pad's consumer-control interface.
class MousePadInput : public ::testing::Test {
 protected:
  // Steps the clock 1 ms at a time while the input thread waits on it (its 1 ms waits) until the
  // trace shows the pad's report with this code and the thread waits again. The thread is this
  // rig's only waiter on the clock and leaves its wait only when the clock moves, so a thread
  // found waiting after the line was written has armed the sync timer at the clock's present
  // value.
  bool SawReport(int code) {
    const std::wstring line = L"mouse pad input report: " + std::to_wstring(code);
    const auto seen = [&] {
      for (const std::wstring& l : m_trace.Lines())
        if (l == line) return true;
      return false;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (platform::Clock::TimedWaiters() == 0) {
        std::this_thread::yield();
        continue;
      }
      if (seen()) return true;
      platform::Clock::Advance(1);
      const auto woken = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (platform::Clock::TimedWaiters() > 0 && std::chrono::steady_clock::now() < woken) std::this_thread::yield();
    }
    return false;
  }
  platform::TraceCapture m_trace;
};

TEST_F(MousePadInput, AReadMeBackRequestArmsTheSyncTimerForFiveHundredMilliseconds) {
  PadRig rig;
  ASSERT_TRUE(rig.Ready());
  ASSERT_NE(rig.tab, nullptr);
  rig.pad->OpenInputInterface(rig.device->ConsumerPath().c_str());
  ASSERT_TRUE(rig.pad->GetInputLink().IsOpen());
  ASSERT_TRUE(emulator::models::SwitchProfile(*rig.device, 1));
  ASSERT_TRUE(SawReport(0x401));
  device_test::Step(499);
  EXPECT_EQ(rig.Count(kReadConfig), 0);
  device_test::Step(1);
  EXPECT_EQ(rig.Count(kReadConfig), 2) << "the read-back ran on the user-interface thread";
  ASSERT_EQ(rig.owner.messages.size(), 1u);
  EXPECT_EQ(rig.owner.messages[0].wParam, 1u);
  device_test::Step(1000);
  EXPECT_EQ(rig.Count(kReadConfig), 2) << "once";

  // Any other code does nothing.
  ASSERT_TRUE(rig.device->SendConsumerUsage(0x404));
  ASSERT_TRUE(SawReport(0x404));
  device_test::Step(1000);
  EXPECT_EQ(rig.Count(kReadConfig), 2);

  rig.pad->CloseInputInterface();
  EXPECT_FALSE(rig.pad->IsInputThreadRunning());
  EXPECT_FALSE(rig.pad->GetInputLink().IsOpen());
}

TEST_F(MousePadInput, AFailedOpenLeavesAThreadThatTheCloseStopsAndALaterOpenWorks) {
  PadRig rig;
  ASSERT_TRUE(rig.Ready());
  rig.pad->OpenInputInterface(L"\\\\?\\hid#vid_7a3c&pid_1004&mi_01&col09#gone");
  EXPECT_FALSE(rig.pad->GetInputLink().IsOpen());
  EXPECT_TRUE(rig.pad->IsInputThreadRunning()) << "it idles until the interface is open";
  rig.pad->CloseInputInterface();
  EXPECT_FALSE(rig.pad->IsInputThreadRunning());

  // A failed open, then one that succeeds: the thread of the first does not spoil the reads.
  rig.pad->OpenInputInterface(L"no such path");
  rig.pad->OpenInputInterface(rig.device->ConsumerPath().c_str());
  ASSERT_TRUE(rig.pad->GetInputLink().IsOpen());
  rig.pad->OpenInputInterface(rig.device->ConsumerPath().c_str());  // open: nothing happens
  ASSERT_TRUE(emulator::models::AskToBeRead(*rig.device));
  EXPECT_TRUE(SawReport(0x401));
  rig.pad->CloseInputInterface();
  EXPECT_FALSE(rig.pad->IsInputThreadRunning());
}

// Opening and closing the input interface take the input link's I/O lock: neither happens while
// another thread holds it.
TEST_F(MousePadInput, OpenAndCloseWaitForTheInputLinksIoLock) {
  PadRig rig;
  ASSERT_TRUE(rig.Ready());
  CDeviceLink& link = rig.pad->GetInputLink();
  const std::wstring path = rig.device->ConsumerPath();
  const pad_test::OpenState open =
      pad_test::OpenStateAround(link, link.GetIoLock(), [&] { rig.pad->OpenInputInterface(path.c_str()); });
  EXPECT_FALSE(open.whileHeld) << "opened while the I/O lock was held";
  EXPECT_TRUE(open.after);
  const pad_test::OpenState closed =
      pad_test::OpenStateAround(link, link.GetIoLock(), [&] { rig.pad->CloseInputInterface(); });
  EXPECT_TRUE(closed.whileHeld) << "closed while the I/O lock was held";
  EXPECT_FALSE(closed.after);
  EXPECT_FALSE(rig.pad->IsInputThreadRunning());
}

}  // namespace
