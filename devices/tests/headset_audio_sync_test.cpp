// The headset's sync channel: its second interface read by the sync thread, whose read-back
// request arms the device tab's sync timer.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "devices/tests/headset_test_support.h"
#include "platform/win/winclock.h"
#include "platform/win/wintrace.h"

namespace {

using headset_test::HeadsetRig;

constexpr int kReadConfig = 0x05;

int CountOf(const std::vector<int>& commands, int command) {
  return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

// The read-backs the owner window was told of.
int ProfileReads(const HeadsetRig& rig) {
  int n = 0;
  for (const auto& m : rig.owner.messages) n += m.msg == static_cast<UINT>(UWM_DEVICE_PROFILE_READ);
  return n;
}

class HeadsetSync : public ::testing::Test {
 protected:
  // Steps the clock 1 ms at a time while the sync thread waits on it (its 1 ms waits) until the
  // trace shows the headset's report with this code and the thread waits again: the thread is the
  // rig's only waiter on the clock, so it has then armed the timer at the clock's present value.
  bool SawReport(int code) {
    const std::wstring line = L"headset sync report: " + std::to_wstring(code);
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

TEST_F(HeadsetSync, AReadMeBackRequestRereadsTheHeadsetOnceAfterFiveHundredMilliseconds) {
  HeadsetRig rig;
  ASSERT_TRUE(rig.Ready());
  ASSERT_NE(rig.tab, nullptr);
  const std::wstring path = rig.device->PathOf(emulator::headset::kInterface, 1);
  rig.hs->OpenSyncChannel(path.c_str());
  ASSERT_TRUE(rig.hs->GetInputLink().IsOpen());
  EXPECT_TRUE(rig.hs->IsSyncThreadRunning());
  ASSERT_TRUE(emulator::models::HeadsetAskToBeRead(*rig.device));
  ASSERT_TRUE(SawReport(0x401));
  device_test::Step(499);
  EXPECT_EQ(CountOf(rig.Commands(), kReadConfig), 0);
  device_test::Step(1);
  EXPECT_GT(CountOf(rig.Commands(), kReadConfig), 0) << "the read-back ran on the user-interface thread";
  EXPECT_EQ(ProfileReads(rig), 1);
  // The device tab's own connect reads the block too; only the read-back tells the owner.
  device_test::Step(1000);
  // The read-back's own replies reach the sync channel too (it shares the command interface):
  // they are no new request.
  EXPECT_EQ(ProfileReads(rig), 1) << "once";

  rig.hs->CloseSyncChannel();
  EXPECT_FALSE(rig.hs->IsSyncThreadRunning());
  EXPECT_FALSE(rig.hs->GetInputLink().IsOpen());
}

TEST_F(HeadsetSync, AFailedOpenLeavesAThreadThatTheCloseStopsAndALaterOpenWorks) {
  HeadsetRig rig;
  ASSERT_TRUE(rig.Ready());
  rig.hs->OpenSyncChannel(L"no such path");
  EXPECT_FALSE(rig.hs->GetInputLink().IsOpen());
  EXPECT_TRUE(rig.hs->IsSyncThreadRunning()) << "it idles until the interface is open";
  rig.hs->CloseSyncChannel();
  EXPECT_FALSE(rig.hs->IsSyncThreadRunning());

  const std::wstring path = rig.device->PathOf(emulator::headset::kInterface, 1);
  rig.hs->OpenSyncChannel(nullptr);
  rig.hs->OpenSyncChannel(path.c_str());
  ASSERT_TRUE(rig.hs->GetInputLink().IsOpen());
  ASSERT_TRUE(emulator::models::HeadsetAskToBeRead(*rig.device));
  EXPECT_TRUE(SawReport(0x401));
  rig.hs->CloseSyncChannel();
  EXPECT_FALSE(rig.hs->IsSyncThreadRunning());
}

// Opening and closing the sync channel take the input link's I/O lock: neither happens while
// another thread holds it.
TEST_F(HeadsetSync, OpenAndCloseWaitForTheInputLinksIoLock) {
  HeadsetRig rig;
  ASSERT_TRUE(rig.Ready());
  CDeviceLink& link = rig.hs->GetInputLink();
  const std::wstring path = rig.device->PathOf(emulator::headset::kInterface, 1);
  const pad_test::OpenState open =
      pad_test::OpenStateAround(link, link.GetIoLock(), [&] { rig.hs->OpenSyncChannel(path.c_str()); });
  EXPECT_FALSE(open.whileHeld) << "opened while the I/O lock was held";
  EXPECT_TRUE(open.after);
  const pad_test::OpenState closed = pad_test::OpenStateAround(link, link.GetIoLock(), [&] { rig.hs->CloseSyncChannel(); });
  EXPECT_TRUE(closed.whileHeld) << "closed while the I/O lock was held";
  EXPECT_FALSE(closed.after);
  EXPECT_FALSE(rig.hs->IsSyncThreadRunning());
}

}  // namespace
