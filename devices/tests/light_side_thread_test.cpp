// The light side's lighting loop on the stepping clock: the thread's first round 1 ms after its
// start, its sleep to the next step and its sleep on its events alone once nothing changes, the
// hold flag and a closed link freezing the count, stops that are never lost; and the paced loop
// against the round run every 2 ms, for the pad and the headset in every mode at speeds 0, 2
// and 4 and across changes of mode, profile, hold flag and link.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "device_core/light_sequence.h"
#include "device_core/tests/paced_loop_driver.h"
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
    Show(3, 4);  // static, every 7 rounds
  }
  void TearDown() override {
    side.Stop();
    platform::Clock::UseReal();
  }
  void Show(BYTE mode, BYTE speed) {
    LightInfo info;
    info.SelectItem = mode;
    info.Light = 4;
    info.Red = 255;
    info.Speed = speed;
    engine.m_lightInfo.Store(info);
    light_block::LightSettingsBlock mirror{};
    mirror[light_block::kMode] = mode;
    mirror[light_block::kSpeed] = speed;
    side.SetMirror(mirror);
  }
  const lighting::LoopStats& Stats() { return side.GetLightLoop().Stats(); }
  // Waits (real time, at most 20 s) until the thread sleeps in a wait that ends `at` ms after
  // start (or, with -1, in a wait on its events alone), with every change made before seen: only
  // then may the clock move.
  bool SleepsTo(DWORD start, long at) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const paced_test::LoopSleep sleep = paced_test::SleepOf(Stats(), side.GetLightLoop().ChangeEventHandle());
      if (sleep.asleep && (sleep.until ? static_cast<long>(*sleep.until - start) : -1) == at) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
  }

  lighting::LightEngineState engine;
  CDeviceLink link;
  CLightSide side{engine, link, light_side::kPadWave, L"test light thread"};
};

TEST_F(LightSideThread, TheFirstRoundComesOneMillisecondOnThenTheThreadSleepsToTheStepAndThenOnItsEvents) {
  link.SetOpen(TRUE);
  const DWORD start = GetTickCount();
  ASSERT_TRUE(side.Start());
  EXPECT_TRUE(SleepsTo(start, 1));
  platform::Clock::Advance(1);
  EXPECT_TRUE(SleepsTo(start, 13)) << "rounds 2 ms apart: the seventh is the step";
  EXPECT_EQ(side.GetRoundCounter(), 1);
  EXPECT_EQ(engine.m_frame.GetLedColor(0).alpha, 0);
  platform::Clock::Advance(11);
  EXPECT_EQ(engine.m_frame.GetLedColor(0).alpha, 0) << "not before its time";
  platform::Clock::Advance(1);
  EXPECT_TRUE(SleepsTo(start, 27)) << "the step changed the frame: the next one is run too";
  EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 0, 0, 255}));
  EXPECT_EQ(engine.m_frame.GetLedColor(14), (LedColor{255, 0, 0, 255}));
  platform::Clock::Advance(14);
  EXPECT_TRUE(SleepsTo(start, -1)) << "a static frame that a step no longer changes: no more wakes";
  EXPECT_EQ(Stats().wakes.load(), 3u);

  // A new colour wakes it: the next round shows nothing new (the step is not due), the step does.
  platform::Clock::Advance(4);  // 31 ms: two rounds counted while asleep
  LightInfo info = engine.m_lightInfo.Load();
  info.Green = 255;
  engine.m_lightInfo.Store(info);
  EXPECT_TRUE(SleepsTo(start, 33)) << "the first round after a change";
  platform::Clock::Advance(2);
  EXPECT_TRUE(SleepsTo(start, 41)) << "the step, by the count as every round would have kept it";
  EXPECT_EQ(side.GetRoundCounter(), 3);
  platform::Clock::Advance(8);
  EXPECT_TRUE(SleepsTo(start, 55));
  EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 255, 0, 255}));
}

TEST_F(LightSideThread, TheHoldFlagAndAClosedLinkFreezeTheCountAndTheThreadSleepsOnItsEvents) {
  Show(1, 4);  // spectrum: every step moves the colour
  link.SetOpen(TRUE);
  const DWORD start = GetTickCount();
  ASSERT_TRUE(side.Start());
  ASSERT_TRUE(SleepsTo(start, 1));
  platform::Clock::Advance(1);
  ASSERT_TRUE(SleepsTo(start, 13));
  platform::Clock::Advance(6);  // rounds 2 to 4 counted at the wake
  link.SetSyncFlag(TRUE);
  EXPECT_TRUE(SleepsTo(start, -1));
  EXPECT_EQ(side.GetRoundCounter(), 4);
  platform::Clock::Advance(500);
  EXPECT_EQ(side.GetRoundCounter(), 4);
  EXPECT_EQ(side.GetPassCount(), 1u);
  link.SetSyncFlag(FALSE);
  EXPECT_TRUE(SleepsTo(start, 508)) << "1 ms after the release";
  platform::Clock::Advance(1);
  EXPECT_TRUE(SleepsTo(start, 512));
  EXPECT_EQ(side.GetRoundCounter(), 5) << "the count went on from 4";

  // Closed: asleep until it opens, without the clock moving on; the first round 1 ms after.
  link.SetOpen(FALSE);
  EXPECT_TRUE(SleepsTo(start, -1));
  platform::Clock::Advance(1000);
  link.SetOpen(TRUE);
  EXPECT_TRUE(SleepsTo(start, 1509));
  const DWORD before = GetTickCount();
  MustFinish([&] { side.Stop(); });
  EXPECT_EQ(GetTickCount(), before);
  EXPECT_FALSE(side.IsRunning());
}

TEST_F(LightSideThread, AStopIsNeverLostNeitherRightAfterAStartNorInASleepOnTheEvents) {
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
    link.SetOpen(FALSE);  // asleep on its events alone
    side.Stop();
    EXPECT_FALSE(side.IsRunning());
  });
}

// --- The paced loop against the round run every 2 ms.

struct LightKind {
  const char* name;
  light_side::WaveShape wave;
  int leds;
};
constexpr LightKind kLightKinds[] = {{"pad", light_side::kPadWave, 15}, {"headset", light_side::kHeadsetWave, 13}};

using paced_test::SequenceStep;
LightInfo PacedSetting(BYTE mode, BYTE speed, BYTE multi) { return paced_test::Setting(mode, speed, multi); }

std::vector<LedEffectStep> PacedSequence() {
  return {SequenceStep(0, 4, 2, 0, 255, 900), SequenceStep(2, 3, 0, 1, 0, 1700), SequenceStep(4, 0, 4, 1, 0, 1200)};
}

// A light list item of a layer type on an LED.
LightInfo LayerItem(BYTE type, BYTE speed) {
  LightInfo item = PacedSetting(type, speed, 0);
  item.Present = 1;
  return item;
}

// One device's light side with its engine and link, set up as a connected pad or headset shows
// a setting, a sequence and a light list (with layers or without).
struct PacedRig {
  PacedRig(const LightKind& kind, const LightInfo& setting, bool layers)
      : side(engine, link, kind.wave, L"paced light thread") {
    lighting::SetLedCount(engine, kind.leds);
    lighting::ReplaceLightSequence(engine, PacedSequence());
    std::vector<LightInfo> list(static_cast<std::size_t>(kind.leds));
    if (layers) {
      list[2] = LayerItem(1, 0);  // static
      list[5] = LayerItem(2, 1);  // blink, 4600 ms
    }
    lighting::ReplaceLightList(engine, list, GetTickCount());
    Show(setting);
    link.SetOpen(TRUE);
  }
  // What a profile apply or a settings read-back does to the light side's inputs.
  void Show(const LightInfo& info) {
    engine.m_lightInfo.Store(info);
    light_block::LightSettingsBlock mirror = side.GetMirror();
    mirror[light_block::kMode] = info.SelectItem;
    mirror[light_block::kSpeed] = info.Speed;
    side.SetMirror(mirror);
  }

  lighting::LightEngineState engine;
  CDeviceLink link;
  CLightSide side;
};

// The lighting thread's round as the per-round loop runs it: 2 ms apart while the link is open
// and free, the first 1 ms after it opened or was released.
class RoundEvery2Ms {
 public:
  explicit RoundEvery2Ms(PacedRig& rig) : m_rig(rig), m_next(GetTickCount() + 1) {}
  void operator()(DWORD now) {
    if (!m_rig.link.IsOpen() || m_rig.link.GetSyncFlag()) {
      m_halted = true;
      return;
    }
    if (m_halted) {
      m_halted = false;
      m_next = now;
    }
    if (now != m_next) return;
    m_rig.side.RunPass(now);
    m_next = now + 2;
  }

 private:
  PacedRig& m_rig;
  DWORD m_next;
  bool m_halted = false;
};

constexpr DWORD kRunMs = 10000;
using ChangesOf = std::function<std::vector<paced_test::Change>(PacedRig&)>;

// Runs a setting 10 s both ways, with the changes (made per rig) at the same milliseconds; the
// paced loop's wakes in *wakes, the number of frames shown in *frames; the tick count starts at
// startTick.
void ExpectSameFrames(const LightKind& kind, const LightInfo& setting, bool layers, const ChangesOf& changes,
                      unsigned* wakes = nullptr, std::size_t* frames = nullptr, DWORD startTick = 5000) {
  platform::Clock::UseManual(startTick);
  paced_test::Recording reference;
  {
    PacedRig rig(kind, setting, layers);
    RoundEvery2Ms round(rig);
    reference = paced_test::RunReference(kRunMs, std::ref(round), changes ? changes(rig) : std::vector<paced_test::Change>{},
                                         [&] { return paced_test::FrameOf(rig.engine.m_frame); });
  }
  platform::Clock::UseManual(startTick);
  paced_test::Recording paced;
  {
    PacedRig rig(kind, setting, layers);
    paced = paced_test::RunPaced(kRunMs, {&rig.side.GetLightLoop()},
                                 changes ? changes(rig) : std::vector<paced_test::Change>{},
                                 [&] { return paced_test::FrameOf(rig.engine.m_frame); }, wakes);
  }
  platform::Clock::UseReal();
  EXPECT_TRUE(paced_test::SameViews(reference, paced));
  if (frames != nullptr) *frames = reference.size();
}

TEST(LightSidePacing, EveryModeAtSpeedsZeroTwoAndFourShowsTheFramesOfEveryRound) {
  for (const LightKind& kind : kLightKinds) {
    for (BYTE mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
      for (BYTE speed : {0, 2, 4}) {
        for (BYTE multi : {0, 1}) {
          if (multi == 1 && (mode == 3 || mode == 5 || mode == 8 || mode == 9)) continue;  // the colour plays no part
          SCOPED_TRACE(std::string(kind.name) + " mode " + std::to_string(mode) + " speed " + std::to_string(speed) +
                       " multi-colour " + std::to_string(multi));
          unsigned wakes = 0;
          std::size_t frames = 0;
          ExpectSameFrames(kind, PacedSetting(mode, speed, multi), true, {}, &wakes, &frames);
          EXPECT_GT(frames, 2u);
          EXPECT_LE(wakes, kRunMs / 2) << "never more wakes than rounds";
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST(LightSidePacing, StaticOffAndBlinkWakeOnlyWhenTheFrameChanges) {
  struct Case {
    const char* what;
    BYTE mode, speed;
    unsigned most;
  };
  const Case cases[] = {
      {"static", 3, 0, 4},
      {"off", 8, 4, 4},
      // Two wakes a toggle (the toggling step, the step after it that changes nothing).
      {"blink every 5600 ms", 4, 0, 8},
      {"blink every 1400 ms", 4, 4, 2 * (kRunMs / 1400) + 4},
  };
  for (const LightKind& kind : kLightKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + " " + c.what);
      unsigned wakes = 0;
      ExpectSameFrames(kind, PacedSetting(c.mode, c.speed, 1), false, {}, &wakes);
      EXPECT_LE(wakes, c.most);
    }
  }
}

TEST(LightSidePacing, ChangesOfModeProfileHoldAndLinkInTheMiddleOfARunShowTheFramesOfEveryRound) {
  auto changes = [](PacedRig& rig) {
    return std::vector<paced_test::Change>{
        {1500, [&rig] { rig.Show(PacedSetting(3, 2, 0)); }},  // to static
        {2300, [&rig] { rig.Show(PacedSetting(4, 4, 1)); }},  // to blink
        {3000,
         [&rig] {  // a profile switch: another light list (breathing and spectrum items), sequence and setting
           std::vector<LightInfo> list(static_cast<std::size_t>(rig.engine.m_frame.GetLedCount()));
           list[1] = LayerItem(0, 3);
           list[4] = LayerItem(3, 1);
           lighting::ReplaceLightList(rig.engine, list, GetTickCount());
           lighting::ReplaceLightSequence(rig.engine, {});
           rig.Show(PacedSetting(7, 2, 1));
         }},
        {4500, [&rig] { rig.link.SetSyncFlag(TRUE); }},
        {4700, [&rig] { rig.engine.m_frame.SetLedColor(3, LedColor{1, 2, 3, 4}); }},  // the light sync's colour
        {5211, [&rig] { rig.link.SetSyncFlag(FALSE); }},
        {6000, [&rig] { lighting::ReplaceLightList(rig.engine, {}, GetTickCount()); }},
        {6100, [&rig] { rig.Show(PacedSetting(3, 1, 0)); }},
        {6400, [&rig] { rig.link.SetOpen(FALSE); }},
        {6833, [&rig] { rig.link.SetOpen(TRUE); }},
        {7000,
         [&rig] {  // a read-back of the settings block: the mirror alone
           light_block::LightSettingsBlock mirror = rig.side.GetMirror();
           mirror[light_block::kMode] = 1;
           mirror[light_block::kSpeed] = 3;
           rig.side.SetMirror(mirror);
         }},
        {7300, [&rig] { rig.Show(PacedSetting(6, 0, 1)); }},
        {8000, [&rig] { rig.Show(PacedSetting(8, 1, 0)); }},
        {8800,
         [&rig] {
           lighting::ReplaceLightSequence(rig.engine, PacedSequence());
           rig.Show(PacedSetting(9, 1, 0));
         }},
        {9500, [&rig] { rig.Show(PacedSetting(2, 4, 0)); }},
    };
  };
  for (const LightKind& kind : kLightKinds) {
    SCOPED_TRACE(kind.name);
    std::size_t frames = 0;
    ExpectSameFrames(kind, PacedSetting(0, 4, 1), true, changes, nullptr, &frames);
    EXPECT_GT(frames, 100u);
  }
}

TEST(LightSidePacing, TheTickCountWrappingInTheMiddleOfARunChangesNothing) {
  // 4 s before the 32-bit tick count wraps: blink and layer toggles, steps and a hold across it.
  auto changes = [](PacedRig& rig) {
    return std::vector<paced_test::Change>{
        {3990, [&rig] { rig.link.SetSyncFlag(TRUE); }},
        {4020, [&rig] { rig.link.SetSyncFlag(FALSE); }},
        {6000, [&rig] { rig.Show(PacedSetting(3, 0, 0)); }},
    };
  };
  for (BYTE mode : {4, 0}) {
    SCOPED_TRACE(mode);
    std::size_t frames = 0;
    ExpectSameFrames(kLightKinds[0], PacedSetting(mode, 4, 1), true, changes, nullptr, &frames, 0xFFFFFFFFu - 4000);
    EXPECT_GT(frames, 5u);
  }
}

}  // namespace
