// The light side's lighting thread on the stepping clock: the frame threshold counted in passes
// 2 ms apart, the hold flag freezing the count, the closed link idling in 100 ms waits, a stop
// right after a start and a stop in the middle of the idle wait, with no clock movement.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "devices/light_side.h"
#include "platform/win/winclock.h"

namespace {

// Runs fn on a thread of its own and gives it 20 s of real time: a stop that was lost shows as a
// wait that never ends on the stepping clock, which must fail the test rather than hang it.
void MustFinish(const std::function<void()>& fn) {
  auto done = std::async(std::launch::async, fn);
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "a lighting thread did not stop: its stop request was lost\n");
    std::fflush(stderr);
    std::_Exit(1);
  }
  done.get();
}

class LightSideThread : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::UseManual();
    lighting::SetLedCount(engine, 15);
    LightInfo info;
    info.SelectItem = 3;
    info.Light = 4;
    info.Red = 255;
    engine.m_lightInfo.Store(info);
    light_block::LightSettingsBlock mirror{};
    mirror[light_block::kMode] = 3;   // static
    mirror[light_block::kSpeed] = 4;  // 7 passes
    side.SetMirror(mirror);
  }
  void TearDown() override {
    side.Stop();
    platform::Clock::UseReal();
  }

  // Steps the clock by ms once the thread waits on it, ending the wait it is in, and lets the
  // thread run up to its next wait; its counts and the frame are then exact.
  void Wake(std::uint32_t ms) {
    ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
    const unsigned ended = side.GetWaitsEnded();
    platform::Clock::Advance(ms);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (side.GetWaitsEnded() == ended && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_NE(side.GetWaitsEnded(), ended) << "the step ended no wait";
    ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  }
  // Steps the clock by ms once the thread waits on it, short of the end of that wait.
  void Nudge(std::uint32_t ms) {
    ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
    platform::Clock::Advance(ms);
  }
  // From the start of a thread with its link open: the first pass 1 ms on, then one every 2 ms,
  // until `passes` passes were made.
  void PassUntil(unsigned passes) {
    while (side.GetPassCount() < passes) {
      Wake(side.GetPassCount() == 0 ? 1 : 2);
      if (HasFatalFailure()) return;
    }
  }

  lighting::LightEngineState engine;
  CDeviceLink link;
  CLightSide side{engine, link, light_side::kPadWave, L"test light thread"};
};

TEST_F(LightSideThread, TheEffectRunsOnceThePassesReachTheThresholdTwoMillisecondsApart) {
  link.SetOpen(TRUE);
  ASSERT_TRUE(side.Start());
  const DWORD start = GetTickCount();
  PassUntil(6);
  EXPECT_EQ(engine.m_frame.GetLedColor(0).alpha, 0) << "six passes: still counting";
  PassUntil(7);
  EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 0, 0, 255}));
  EXPECT_EQ(engine.m_frame.GetLedColor(14), (LedColor{255, 0, 0, 255}));
  EXPECT_EQ(side.GetRoundCounter(), 0);
  EXPECT_EQ(GetTickCount() - start, 13u) << "1 ms to the first pass, then a 1 ms wait and a 1 ms pause per pass";
  Nudge(1);
  EXPECT_EQ(side.GetPassCount(), 7u) << "not before its 2 ms";
  Wake(1);
  EXPECT_EQ(side.GetPassCount(), 8u);
}

TEST_F(LightSideThread, TheHoldFlagFreezesTheCountAndClearingItResumes) {
  link.SetOpen(TRUE);
  ASSERT_TRUE(side.Start());
  PassUntil(3);
  link.SetSyncFlag(TRUE);
  Wake(2);  // the pause of the third pass ends; from now on 1 ms polls
  for (int i = 0; i < 50; ++i) Wake(1);
  EXPECT_EQ(side.GetPassCount(), 3u);
  EXPECT_EQ(side.GetRoundCounter(), 3);
  EXPECT_EQ(engine.m_frame.GetLedColor(0).alpha, 0);
  link.SetSyncFlag(FALSE);
  Wake(1);
  EXPECT_EQ(side.GetPassCount(), 4u);
  PassUntil(7);
  EXPECT_EQ(engine.m_frame.GetLedColor(0).alpha, 255) << "the count went on from 3";
}

TEST_F(LightSideThread, AClosedLinkIdlesInWaitsOfAHundredMilliseconds) {
  ASSERT_TRUE(side.Start());
  Wake(1);  // the first 1 ms wait; the thread then idles
  Nudge(99);
  EXPECT_EQ(side.GetWaitsEnded(), 1u) << "still in the idle wait";
  link.SetOpen(TRUE);
  Wake(1);  // the idle wait ends
  EXPECT_EQ(side.GetPassCount(), 0u);
  Wake(1);
  EXPECT_EQ(side.GetPassCount(), 1u) << "1 ms after the idle wait";
  Wake(2);
  EXPECT_EQ(side.GetPassCount(), 2u);

  // Closed again: stopped in the middle of the idle wait without any time passing.
  link.SetOpen(FALSE);
  Wake(2);
  Nudge(3);
  const DWORD before = GetTickCount();
  MustFinish([&] { side.Stop(); });
  EXPECT_EQ(GetTickCount(), before);
  EXPECT_FALSE(side.IsRunning());
  EXPECT_EQ(side.GetPassCount(), 2u);
}

TEST_F(LightSideThread, AStopRightAfterAStartIsNeverLost) {
  link.SetOpen(TRUE);
  MustFinish([&] {
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(side.Start());
      side.Stop();
      EXPECT_FALSE(side.IsRunning());
    }
    // A start stops the running thread first.
    ASSERT_TRUE(side.Start());
    ASSERT_TRUE(side.Start());
    EXPECT_TRUE(side.IsRunning());
  });
}

}  // namespace
