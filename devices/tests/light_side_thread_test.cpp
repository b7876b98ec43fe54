// The light side's lighting thread on the stepping clock: the frame threshold counted in passes
// 2 ms apart, the hold flag freezing the count, a closed link waiting for its opening, a stop
// right after a start and a stop while it waits without a time limit; and, for the pad and the
// headset, the frames of every mode at speeds 0, 2 and 4, and across changes of its inputs, the
// same at the same milliseconds as with the pass run every round.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "device_core/light_sequence.h"
#include "devices/light_side.h"
#include "devices/tests/paced_loop_driver.h"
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

  // Waits until the thread has begun its next wait after `after` waits; the wait's end in ms
  // after start (-1: no time limit).
  long NextWait(unsigned after, DWORD start) {
    EXPECT_TRUE(paced_test::WaitForNextWait(side.GetLoopStats(), after));
    const auto& stats = side.GetLoopStats();
    return stats.timed.load() ? static_cast<long>(stats.wakeAt.load() - start) : -1;
  }

  lighting::LightEngineState engine;
  CDeviceLink link;
  CLightSide side{engine, link, light_side::kPadWave, L"test light thread"};
};

TEST_F(LightSideThread, WakesForThePassThatReachesTheThresholdAndSleepsOnceTheFrameStands) {
  link.SetOpen(TRUE);
  const DWORD start = GetTickCount();
  ASSERT_TRUE(side.Start());
  EXPECT_EQ(NextWait(0, start), 13) << "passes 2 ms apart from 1 ms on: the seventh at 13 ms";
  platform::Clock::Advance(12);
  EXPECT_EQ(engine.m_frame.GetLedColor(0).alpha, 0) << "still counting";
  platform::Clock::Advance(1);
  EXPECT_EQ(NextWait(1, start), 27) << "the next step, to see whether the frame stands";
  EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 0, 0, 255}));
  EXPECT_EQ(engine.m_frame.GetLedColor(14), (LedColor{255, 0, 0, 255}));
  EXPECT_EQ(side.GetRoundCounter(), 0);
  platform::Clock::Advance(14);
  EXPECT_EQ(NextWait(2, start), -1) << "a static frame: only a change wakes the thread";
  EXPECT_EQ(side.GetPassCount(), 2u);
  platform::Clock::Advance(1000);
  EXPECT_EQ(side.GetLoopStats().wakes.load(), 2u);
  EXPECT_EQ(side.GetRoundCounter(), 0) << "the count of the passes slept through is taken at the next wake";

  // A new colour: the count of the 500 passes slept through goes on (500 % 7 = 3), the step
  // comes 4 passes later.
  LightInfo info = engine.m_lightInfo.Load();
  info.Green = 255;
  engine.m_lightInfo.Store(info);
  EXPECT_EQ(NextWait(3, start), 1027 + 8);
  EXPECT_EQ(side.GetRoundCounter(), 3);
}

TEST_F(LightSideThread, TheHoldFlagFreezesTheCountAndAReleaseResumesItOneMillisecondLater) {
  link.SetOpen(TRUE);
  const DWORD start = GetTickCount();
  ASSERT_TRUE(side.Start());
  ASSERT_EQ(NextWait(0, start), 13);
  platform::Clock::Advance(5);  // passes at 1, 3 and 5 ms
  link.SetSyncFlag(TRUE);
  EXPECT_EQ(NextWait(1, start), -1);
  EXPECT_EQ(side.GetRoundCounter(), 3);
  platform::Clock::Advance(45);
  link.SetSyncFlag(FALSE);  // at 50 ms: passes from 51 ms on, the fourth from there steps
  EXPECT_EQ(NextWait(2, start), 57);
  EXPECT_EQ(side.GetRoundCounter(), 3) << "the count stood while the light was held";
  EXPECT_EQ(engine.m_frame.GetLedColor(0).alpha, 0);
  platform::Clock::Advance(7);
  NextWait(3, start);
  EXPECT_EQ(engine.m_frame.GetLedColor(0).alpha, 255);
}

TEST_F(LightSideThread, AClosedLinkWaitsForItsOpeningAndAStopEndsThatWaitAtOnce) {
  const DWORD start = GetTickCount();
  ASSERT_TRUE(side.Start());
  EXPECT_EQ(NextWait(0, start), -1);
  platform::Clock::Advance(250);
  link.SetOpen(TRUE);  // passes from 251 ms on
  EXPECT_EQ(NextWait(1, start), 251 + 12);
  EXPECT_EQ(side.GetPassCount(), 0u);
  link.SetOpen(FALSE);
  EXPECT_EQ(NextWait(2, start), -1);
  const DWORD before = GetTickCount();
  MustFinish([&] { side.Stop(); });
  EXPECT_EQ(GetTickCount(), before);
  EXPECT_FALSE(side.IsRunning());
  EXPECT_EQ(side.GetPassCount(), 0u);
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

// --- The paced thread against the pass run every round.

struct LightKind {
  const char* name;
  light_side::WaveShape wave;
  int leds;
};
constexpr LightKind kLightKinds[] = {{"pad", light_side::kPadWave, 15}, {"headset", light_side::kHeadsetWave, 13}};

LightInfo PacedSetting(BYTE mode, BYTE speed, BYTE multi) {
  LightInfo info;
  info.SelectItem = mode;
  info.Light = 3;
  info.Speed = speed;
  info.Fx = 1;
  info.MultiColor = multi;
  info.Red = 40;
  info.Green = 200;
  info.Blue = 90;
  return info;
}

std::vector<LedEffectStep> PacedSequence() {
  std::vector<LedEffectStep> steps(3);
  steps[0].LEDREGMode = 0;  // breathing
  steps[0].LEDBrightness = 4;
  steps[0].LEDSpeed = 2;
  steps[0].red = 255;
  steps[0].Time = 900;
  steps[1].LEDREGMode = 2;  // blink
  steps[1].LEDBrightness = 3;
  steps[1].LEDMultiColor = 1;
  steps[1].Time = 1700;
  steps[2].LEDREGMode = 4;  // wave
  steps[2].LEDSpeed = 4;
  steps[2].LEDMultiColor = 1;
  steps[2].Time = 1200;
  return steps;
}

// A light list item of a layer type on an LED.
LightInfo LayerItem(BYTE type, BYTE speed) {
  LightInfo item = PacedSetting(type, speed, 0);
  item.Present = 1;
  return item;
}

// One device's light side with its engine and link, set up as a connected pad or headset shows
// a setting, a sequence and a light list with a static and a blink item.
struct PacedRig {
  PacedRig(const LightKind& kind, BYTE mode, BYTE speed, BYTE multi) : side(engine, link, kind.wave, L"paced light thread") {
    lighting::SetLedCount(engine, kind.leds);
    lighting::ReplaceLightSequence(engine, PacedSequence());
    std::vector<LightInfo> list(static_cast<std::size_t>(kind.leds));
    list[2] = LayerItem(1, 0);  // static
    list[5] = LayerItem(2, 1);  // blink, 4600 ms
    lighting::ReplaceLightList(engine, list, GetTickCount());
    Show(PacedSetting(mode, speed, multi));
    link.SetOpen(TRUE);
  }
  void Show(const LightInfo& info) {
    engine.m_lightInfo.Store(info);
    light_block::LightSettingsBlock mirror = side.GetMirror();
    mirror[light_block::kMode] = info.SelectItem;
    mirror[light_block::kSpeed] = info.Speed;
    side.SetMirror(mirror);
  }
  paced_test::Frame Frame() const { return paced_test::FrameOf(engine.m_frame); }

  lighting::LightEngineState engine;
  CDeviceLink link;
  CLightSide side;
};

// The lighting thread's pass every round: 2 ms apart while the link is open and free, the first
// 1 ms after it opened or was released.
class PassEveryRound {
 public:
  explicit PassEveryRound(PacedRig& rig) : m_rig(rig), m_next(GetTickCount() + 1) {}
  void operator()(DWORD now) {
    if (!m_rig.link.IsOpen() || m_rig.link.GetSyncFlag()) {
      m_paused = true;
      return;
    }
    if (m_paused) {
      m_paused = false;
      m_next = now;
    }
    if (now != m_next) return;
    m_rig.side.RunPass(now);
    m_next = now + 2;
  }

 private:
  PacedRig& m_rig;
  DWORD m_next;
  bool m_paused = false;
};

using ChangesOf = std::function<std::vector<paced_test::Change>(PacedRig&)>;

// Runs one setting 10 s both ways; the changes (made per rig) happen at the same milliseconds.
void ExpectSameFrames(const LightKind& kind, BYTE mode, BYTE speed, BYTE multi, const ChangesOf& changes = {}) {
  constexpr DWORD kRunMs = 10000;
  platform::Clock::UseManual(5000);
  paced_test::Recording reference;
  {
    PacedRig rig(kind, mode, speed, multi);
    PassEveryRound model(rig);
    reference = paced_test::RunReference(kRunMs, std::ref(model), changes ? changes(rig) : std::vector<paced_test::Change>{},
                                         [&] { return rig.Frame(); });
  }
  platform::Clock::UseManual(5000);
  paced_test::Recording paced;
  unsigned wakes = 0;
  {
    PacedRig rig(kind, mode, speed, multi);
    const std::size_t others = platform::Clock::TimedWaiters();
    ASSERT_TRUE(rig.side.Start());
    paced = paced_test::RunThreaded(kRunMs, rig.side.GetLoopStats(),
                                    changes ? changes(rig) : std::vector<paced_test::Change>{}, [&] { return rig.Frame(); },
                                    others);
    wakes = rig.side.GetLoopStats().wakes.load();
    rig.side.Stop();
  }
  platform::Clock::UseReal();
  EXPECT_TRUE(paced_test::SameFrames(reference, paced, 2));

  EXPECT_GT(reference.size(), 1u);
  EXPECT_LE(wakes, 5000u) << "never more wakes than passes";
}

TEST(LightSidePacing, EveryModeAtSpeedsZeroTwoAndFourShowsTheFramesOfEveryRound) {
  for (const LightKind& kind : kLightKinds) {
    for (BYTE mode : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
      for (BYTE speed : {0, 2, 4}) {
        for (BYTE multi : {0, 1}) {
          if (multi == 1 && (mode == 3 || mode == 5 || mode == 8)) continue;  // the colour plays no part
          SCOPED_TRACE(std::string(kind.name) + " mode " + std::to_string(mode) + " speed " + std::to_string(speed) +
                       " multi-colour " + std::to_string(multi));
          ExpectSameFrames(kind, mode, speed, multi);
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST(LightSidePacing, ChangesInTheMiddleOfARunShowTheFramesOfEveryRound) {
  auto changes = [](PacedRig& rig) {
    return std::vector<paced_test::Change>{
        {1500, [&rig] { rig.Show(PacedSetting(3, 2, 0)); }},  // to static
        {2300, [&rig] { rig.Show(PacedSetting(4, 4, 1)); }},  // to blink
        {3000,
         [&rig] {  // a profile switch: a breathing item, another setting, the ring restarted
           std::vector<LightInfo> list(static_cast<std::size_t>(rig.engine.m_frame.GetLedCount()));
           list[1] = LayerItem(0, 3);
           list[4] = LayerItem(3, 1);
           lighting::ReplaceLightList(rig.engine, list, GetTickCount());
           lighting::ReplaceLightSequence(rig.engine, {});
           rig.Show(PacedSetting(7, 2, 1));
         }},
        {4500, [&rig] { rig.link.SetSyncFlag(TRUE); }},
        {5211, [&rig] { rig.link.SetSyncFlag(FALSE); }},
        {6000, [&rig] { lighting::ReplaceLightList(rig.engine, {}, GetTickCount()); }},
        {6400, [&rig] { rig.link.SetOpen(FALSE); }},
        {6833, [&rig] { rig.link.SetOpen(TRUE); }},
        {7300, [&rig] { rig.Show(PacedSetting(6, 0, 1)); }},
        {8000, [&rig] { rig.Show(PacedSetting(8, 1, 0)); }},
        {8800, [&rig] {
           lighting::ReplaceLightSequence(rig.engine, PacedSequence());
           rig.Show(PacedSetting(9, 1, 0));
         }},
    };
  };
  for (const LightKind& kind : kLightKinds) {
    SCOPED_TRACE(kind.name);
    ExpectSameFrames(kind, 0, 4, 1, changes);
  }
}

}  // namespace
