// The light side's lighting thread on the stepping clock: the frame threshold counted in passes of
// two 1 ms waits, the hold flag freezing the count, the closed link idling in 100 ms waits, a stop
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

  // Steps the clock once the thread waits on it, then lets the thread run up to its next wait:
  // it has woken when it no longer counts as waiting (a wake missed in between only costs the
  // bound), and it is quiet again once it waits anew. Its counts and the frame are then exact.
  void Step(std::uint32_t ms) {
    ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
    platform::Clock::Advance(ms);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (platform::Clock::TimedWaiters() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  }
  void StepOnce() { Step(1); }
  // Steps until the thread has made `passes` passes (at most `limit` steps); false when it did not.
  bool StepUntilPasses(unsigned passes, int limit = 200) {
    for (int i = 0; i < limit && side.GetPassCount() < passes; ++i) StepOnce();
    return side.GetPassCount() >= passes;
  }

  lighting::LightEngineState engine;
  CDeviceLink link;
  CLightSide side{engine, link, light_side::kPadWave, L"test light thread"};
};

TEST_F(LightSideThread, TheEffectRunsOnceThePassesReachTheThresholdAndEachPassTakesTwoWaits) {
  link.SetOpen(TRUE);
  ASSERT_TRUE(side.Start());
  const DWORD start = GetTickCount();
  ASSERT_TRUE(StepUntilPasses(6));
  EXPECT_EQ(engine.m_frame.GetLedColor(0).alpha, 0) << "six passes: still counting";
  ASSERT_TRUE(StepUntilPasses(7));
  EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 0, 0, 255}));
  EXPECT_EQ(engine.m_frame.GetLedColor(14), (LedColor{255, 0, 0, 255}));
  EXPECT_EQ(side.GetRoundCounter(), 0);
  EXPECT_EQ(GetTickCount() - start, 14u) << "a 1 ms wait and a 1 ms pause per pass";
}

TEST_F(LightSideThread, TheHoldFlagFreezesTheCountAndClearingItResumes) {
  link.SetOpen(TRUE);
  ASSERT_TRUE(side.Start());
  ASSERT_TRUE(StepUntilPasses(3));
  link.SetSyncFlag(TRUE);
  const unsigned passes = side.GetPassCount();
  for (int i = 0; i < 50; ++i) StepOnce();
  EXPECT_EQ(side.GetPassCount(), passes);
  EXPECT_EQ(side.GetRoundCounter(), 3);
  EXPECT_EQ(engine.m_frame.GetLedColor(0).alpha, 0);
  link.SetSyncFlag(FALSE);
  ASSERT_TRUE(StepUntilPasses(7));
  EXPECT_EQ(engine.m_frame.GetLedColor(0).alpha, 255) << "the count went on from 3";
}

TEST_F(LightSideThread, AClosedLinkIdlesInWaitsOfAHundredMilliseconds) {
  ASSERT_TRUE(side.Start());
  StepOnce();  // the 1 ms wait; the thread then idles
  Step(99);
  EXPECT_EQ(side.GetPassCount(), 0u);
  link.SetOpen(TRUE);
  StepOnce();  // the idle wait ends
  StepOnce();
  EXPECT_EQ(side.GetPassCount(), 0u) << "one wait of the next pass";
  StepOnce();
  EXPECT_EQ(side.GetPassCount(), 1u);

  // Closed again: stopped in the middle of the idle wait without any time passing.
  link.SetOpen(FALSE);
  for (int i = 0; i < 4; ++i) StepOnce();
  const DWORD before = GetTickCount();
  MustFinish([&] { side.Stop(); });
  EXPECT_EQ(GetTickCount(), before);
  EXPECT_FALSE(side.IsRunning());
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
