// The keyboard's light modes as functions of their state: tables against their published values,
// seeds, steps over several ticks against frames worked out by hand from the mode's rules, key
// triggers and the music styles; stale counters that other modes left behind stay in their tables.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>

#include "device_core/light_sequence.h"
#include "device_core/light_tables.h"
#include "devices/keyboard_effects.h"

using namespace keyboard_lights;

namespace {

struct Fixture {
  std::unique_ptr<lighting::LightEngineState> engine = std::make_unique<lighting::LightEngineState>();
  KeyboardEffectState state;
  EffectTarget t{*engine, state};
  explicit Fixture(BYTE mode = 1, BYTE multi = 1, BYTE fx = 1) {
    lighting::SetLedCount(*engine, kPositions);
    t.info.SelectItem = mode;
    t.info.Light = 4;  // level 255
    t.info.Fx = fx;
    t.info.MultiColor = multi;
    t.info.Red = 10;
    t.info.Green = 20;
    t.info.Blue = 30;
    SeedEffectRandom(7);
  }
  BYTE glow(int k) const { return engine->m_effect.m_glowLevel[k].load(); }
  BYTE cidx(int k) const { return engine->m_effect.m_ledWheelIndex[k].load(); }
  void setGlow(int k, int v) { engine->m_effect.m_glowLevel[k] = static_cast<BYTE>(v); }
  LedColor led(int k) const { return engine->m_frame.GetLedColor(k); }
  BYTE& counter() { return engine->m_effect.m_effectCounter; }
};

LedColor WheelAt(int c, BYTE alpha) {
  const RgbTriple w = c < kColorWheelHues ? ColorWheelTable[c] : RgbTriple{};
  return LedColor{w.red, w.green, w.blue, alpha};
}

}  // namespace

TEST(KeyboardLightTables, EntriesAsPublished) {
  struct Case {
    const char* name;
    int value, expected;
  } cases[] = {
      {"grid (0,4)", GridKey(KeyboardLightGrid, 0, 4), 84},
      {"grid (1,0)", GridKey(KeyboardLightGrid, 1, 0), 0},
      {"grid (13,3)", GridKey(KeyboardLightGrid, 13, 3), 62},
      {"grid (17,1)", GridKey(KeyboardLightGrid, 17, 1), 37},
      {"grid (17,5)", GridKey(KeyboardLightGrid, 17, 5), 115},
      {"grid (14,1) none", GridKey(KeyboardLightGrid, 14, 1), 255},
      {"grid (18,0) none", GridKey(KeyboardLightGrid, 18, 0), 255},
      {"grid outside", GridKey(KeyboardLightGrid, 23, 0), 255},
      {"alt (16,3)", GridKey(KeyboardLightGridAlt, 16, 3), 37},
      {"alt (14,3)", GridKey(KeyboardLightGridAlt, 14, 3), 55},
      {"alt (7,0) none", GridKey(KeyboardLightGridAlt, 7, 0), 255},
      {"order 0", KeyboardKeyOrder[0], 15},
      {"order 85", KeyboardKeyOrder[85], 75},
      {"order 86", KeyboardKeyOrder[86], 255},
      {"order 90", KeyboardKeyOrder[90], 170},
      {"order 169", KeyboardKeyOrder[169], 170},
      {"square row 6 last", KeyboardSquareGrid[6][10], 107},
      {"square row 10", KeyboardSquareGrid[10][0], 115},
      {"square row 11 length", KeyboardSquareGridLength[11], 0},
      {"trail 16", KeyTrailPath[16], 255},
      {"trail 40", KeyTrailPath[40], 119},
      {"trail 90", KeyTrailPath[90], 90},
      {"scan 25 length", ScanLineTableLength[25], 11},
      {"scan 51 last", ScanLineTable[51][8], 120},
      {"pulse 16", KeyPulseCurve[16], 255},
      {"pulse 79", KeyPulseCurve[79], 1},
      {"pulse 80", KeyPulseCurve[80], 0},
      {"rain (13,0)", RainSeedTable[13][0], 192},
      {"rain (22,5)", RainSeedTable[22][5], 32},
      {"slot 87", StarlightSlotTable[87], 0},
      {"slot 53", StarlightSlotTable[53], 87},
      {"star key 27", StarlightKeyTable[27], 255},
      {"star key 87", StarlightKeyTable[87], 60},
      {"pair 15", FireworksPairTable[15][1], 53},
      {"burst 14", FireworksBurstTable[14][4], 50},
      {"burst 19 length", FireworksBurstTableLength[19], 2},
      {"speed 15", KeyboardEffectSpeedTable[15][0], 5},
      {"speed 18", KeyboardEffectSpeedTable[18][0], 4},
      {"speed 31", KeyboardEffectSpeedTable[31][0], 8},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST(KeyboardLightTables, FindKeyInOrderAcceptsOnlyTheOrdersKeys) {
  for (int key : {100, 111, 116, 117, 170, 255}) EXPECT_EQ(FindKeyInOrder(static_cast<BYTE>(key)), 170) << key;
  for (int key : {15, 0, 75, 62}) EXPECT_EQ(FindKeyInOrder(static_cast<BYTE>(key)), key) << key;
}

TEST(KeyboardEffects, DispatchThresholds) {
  EXPECT_EQ(EffectThreshold(1, 0), 8);
  EXPECT_EQ(EffectThreshold(15, 0), 5);
  EXPECT_EQ(EffectThreshold(26, 0), 8);  // breathing row
  EXPECT_EQ(EffectThreshold(5, 9), 1);   // a speed past 4 counts as 4
  EXPECT_FALSE(EffectDue(20, 0, 1));
  EXPECT_TRUE(EffectDue(20, 0, 2));
  EXPECT_TRUE(EffectDue(28, 0, 0));
  EXPECT_TRUE(EffectDue(0, 0, 0));
  EXPECT_FALSE(EffectDue(9, 0, 7));
  EXPECT_TRUE(EffectDue(9, 0, 8));
}

TEST(KeyboardEffects, Seeds) {
  Fixture f;
  SeedKeyRainbow(f.t);
  for (int p = 0; p < kPositions; ++p) ASSERT_EQ(f.cidx(p), 33 * (p + 1) % 192) << p;

  SeedDiagonalPhases(f.t);
  // Column 1: p starts at 184: 149, 114, 79, 44, 9, 167; cidx 7.
  const int column1[6] = {149, 114, 79, 44, 9, 167};
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(f.state.phase[GridKey(KeyboardLightGrid, 1, y)], column1[y]) << y;
    EXPECT_EQ(f.cidx(GridKey(KeyboardLightGrid, 1, y)), 7);
  }
  EXPECT_EQ(f.state.phase[GridKey(KeyboardLightGrid, 17, 0)], 192 - 8 * 17 - 35);

  SeedRainPhases(f.t);
  EXPECT_EQ(f.glow(GridKey(KeyboardLightGrid, 6, 2)), 0);
  EXPECT_EQ(f.glow(GridKey(KeyboardLightGrid, 13, 0)), 192);
  EXPECT_EQ(f.cidx(GridKey(KeyboardLightGrid, 13, 0)), 91);

  SeedBounceBar(f.t);
  SeedCenterBar(f.t);
  for (const auto& plane : f.state.planes) {
    EXPECT_EQ(plane[1], 1);
    EXPECT_EQ(plane[9], 64);
  }
}

TEST(KeyboardEffects, ResetClearsAndSetsEveryLatch) {
  Fixture f;
  f.counter() = 9;
  f.state.stage = 3;
  f.setGlow(5, 200);
  f.state.planes[2][4] = 3;
  f.state.musicLevels[3] = 77;
  ResetEffect(f.t);
  EXPECT_EQ(f.counter(), 0);
  EXPECT_EQ(f.state.stage, 0);
  EXPECT_EQ(f.glow(5), 0);
  EXPECT_EQ(f.state.planes[2][4], 0);
  EXPECT_EQ(f.state.musicLevels[3], 0);
  for (int latch : f.state.columnLatch) EXPECT_NE(latch, 0);
}

TEST(KeyboardEffects, WaveHorizontalMulticolourOverSteps) {
  Fixture f(1, 1, 1);
  for (int step = 1; step <= 3; ++step) {
    RunEffectStep(f.t, 1, 0);
    ASSERT_EQ(f.counter(), step);
    for (int x : {0, 5, 17}) {
      const int c = (step + 1 + 7 * x) % 192;
      const BYTE k = GridKey(KeyboardLightGrid, x, 5);
      if (k != 255) {
        EXPECT_EQ(f.led(k), WheelAt(c, 255)) << step << " " << x;
      }
    }
  }
  // Backwards from 0 wraps to 191.
  Fixture b(1, 1, 0);
  RunEffectStep(b.t, 1, 0);
  EXPECT_EQ(b.counter(), 191);
  EXPECT_EQ(b.led(GridKey(KeyboardLightGrid, 1, 0)), WheelAt((192 + 7) % 192, 255));
}

TEST(KeyboardEffects, KeyRainbowAndPresetColour) {
  Fixture f;
  SeedKeyRainbow(f.t);
  f.t.info.Light = 2;  // level 128
  RunEffectStep(f.t, 9, 0);
  EXPECT_EQ(f.led(0), WheelAt(34, 128));
  EXPECT_EQ(f.led(4), WheelAt(166, 128));  // 33*5 = 165, + 1

  struct Case {
    BYTE secondary;
    int wheel;
  } cases[] = {{0, 174}, {1, 25}, {2, 70}, {3, 95}, {4, 174}, {200, 174}};
  for (const Case& c : cases) {
    f.t.info.ZZCCLedMode = c.secondary;
    RunEffectStep(f.t, 29, 0);
    EXPECT_EQ(f.led(169), WheelAt(c.wheel, 128)) << int(c.secondary);
  }
}

TEST(KeyboardEffects, ScanLineMulticolourRunsOutToBlackAndStops) {
  Fixture f(24, 1, 1);
  // Step 1: counter 1, row 1's keys start at wheel 0 and move 3 on.
  RunEffectStep(f.t, 24, 0);
  ASSERT_EQ(f.counter(), 1);
  EXPECT_EQ(f.cidx(26), 3);
  EXPECT_EQ(f.glow(26), 250);
  EXPECT_EQ(f.led(26), WheelAt(3, 255));
  // Walk key 26's index on without crossing it again: 0 + 3 per step up to 255, black past 191.
  for (int i = 0; i < 200; ++i) {
    f.counter() = 30;  // a row without key 26
    RunEffectStep(f.t, 24, 0);
  }
  EXPECT_EQ(f.cidx(26), 255);
  EXPECT_EQ(f.led(26), (LedColor{0, 0, 0, 255}));
  EXPECT_EQ(f.glow(26), 0);
}

TEST(KeyboardEffects, KeyTrailBackwardsFromZero) {
  Fixture f(30, 0, 0);
  RunEffectStep(f.t, 30, 0);
  EXPECT_EQ(f.counter(), 90);
  for (int k = 0; k < kPositions; ++k) ASSERT_EQ(f.glow(k), 0) << k;
  RunEffectStep(f.t, 30, 0);
  EXPECT_EQ(f.counter(), 89);
  EXPECT_GT(f.glow(KeyTrailPath[90]), 200);
  EXPECT_EQ(f.led(90).red, f.t.info.Red);
}

TEST(KeyboardEffects, SequenceEffectsPlayTheSequenceEmptyIsOff) {
  for (int effect : {0, 28, 31}) {
    Fixture f;
    f.engine->m_frame.Fill(LedColor{1, 2, 3, 4});
    RunEffectStep(f.t, effect, 1000);
    EXPECT_EQ(f.led(0), LedColor{}) << effect;
    EXPECT_EQ(f.led(169), LedColor{}) << effect;
  }
}

TEST(KeyboardEffects, StaleCountersStayInTheirTables) {
  // Counters another mode left past this mode's table: run under the sanitizers.
  for (int effect : {12, 13, 14, 17, 19, 24, 30, 1, 2, 4, 11}) {
    for (int multi : {0, 1}) {
      for (int fx : {0, 1}) {
        Fixture f(static_cast<BYTE>(effect), static_cast<BYTE>(multi), static_cast<BYTE>(fx));
        f.counter() = 255;
        f.state.stage = 255;
        for (int k = 0; k < kPositions; ++k) {
          f.setGlow(k, 255);
          f.engine->m_effect.m_ledWheelIndex[k] = 250;
          f.state.phase[k] = 255;
        }
        for (int i = 0; i < 60; ++i) RunEffectStep(f.t, effect, static_cast<DWORD>(i));
        SUCCEED();
      }
    }
  }
}

TEST(KeyboardEffects, FireworksCycleThroughItsStages) {
  Fixture f(19, 0, 1);
  std::set<int> seen;
  for (int i = 0; i < 2000 && seen.size() < 5; ++i) {
    seen.insert(f.state.stage);
    RunEffectStep(f.t, 19, 0);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(KeyboardTriggers, CrossAtTheGridEdgesAndReleaseBesideAHeldKey) {
  // Key 84 at (0, 4): left edge. Neighbours that exist: (0,5)=105 (+150), (1,4)=102 (+150),
  // (0,3) none, (0,2) none, (1,3)=63 (+90), (1,5)=106 (+90), (2,4)=85 (+60).
  Fixture f(25);
  TriggerReactiveEffect(f.t, 84, kKeyPress);
  EXPECT_EQ(f.glow(84), 255);
  struct Case {
    int key, glow;
  } lit[] = {{105, 150}, {102, 150}, {63, 90}, {106, 90}, {85, 60}, {42, 0}};
  for (const Case& c : lit) EXPECT_EQ(f.glow(c.key), c.glow) << c.key;
  // Right edge: key 115 at (17, 5): (17,4) none, (16,5)=114 +150, (17,3) none, (16,4)=96 +90,
  // (15,5)=113 +60. A second press caps at 255.
  TriggerReactiveEffect(f.t, 115, kKeyPress);
  TriggerReactiveEffect(f.t, 115, kKeyPress);
  EXPECT_EQ(f.glow(114), 255);
  EXPECT_EQ(f.glow(96), 180);
  EXPECT_EQ(f.glow(113), 120);

  // 44 at (3,2) and 45 at (4,2) held side by side; releasing 44 leaves the cells next to 45.
  Fixture g(25);
  TriggerReactiveEffect(g.t, 45, kKeyPress);
  TriggerReactiveEffect(g.t, 44, kKeyPress);
  const BYTE besideHeld = g.glow(43);  // (2,2): two columns left of 45
  EXPECT_EQ(g.glow(42), 60);           // (1,2): two columns left of 44 only
  EXPECT_EQ(g.glow(86), 90);           // (3,4): below 44 only
  TriggerReactiveEffect(g.t, 44, kKeyRelease);
  EXPECT_EQ(g.glow(43), besideHeld);
  EXPECT_EQ(g.glow(42), 0);  // loses 90, at least 0
  EXPECT_EQ(g.glow(86), 0);
  EXPECT_EQ(g.state.reactive[86], 2);
  EXPECT_EQ(g.state.reactive[44], 1);  // 45 still held beside it
  EXPECT_EQ(g.state.pressed[44], 0);
  // Outside the grid or the positions: nothing.
  TriggerReactiveEffect(g.t, 200, kKeyPress);
  TriggerReactiveEffect(g.t, 120, kKeyPress);
}

TEST(KeyboardTriggers, KeyGlowFlashesOnPressAndReleaseWithNewColours) {
  Fixture f(6);
  TriggerReactiveEffect(f.t, 30, kKeyPress);
  EXPECT_EQ(f.glow(30), 255);
  EXPECT_EQ(f.state.reactive[30], 1);
  const BYTE first = f.cidx(30);
  RunEffectStep(f.t, 6, 0);  // 255 turns the state to falling
  EXPECT_EQ(f.state.reactive[30], 2);
  RunEffectStep(f.t, 6, 0);
  EXPECT_EQ(f.glow(30), 250);
  TriggerReactiveEffect(f.t, 30, kKeyRelease);
  EXPECT_EQ(f.glow(30), 255);
  EXPECT_EQ(f.state.reactive[30], 2);
  EXPECT_LT(f.cidx(30), 192);
  (void)first;
  // Other modes take no trigger.
  Fixture g(9);
  TriggerReactiveEffect(g.t, 30, kKeyPress);
  EXPECT_EQ(g.glow(30), 0);
}

TEST(KeyboardTriggers, RippleSpreadsThePlanes) {
  Fixture f(7);
  TriggerReactiveEffect(f.t, 51, kKeyRelease);
  for (const auto& plane : f.state.planes) EXPECT_EQ(plane[10], 0);
  TriggerReactiveEffect(f.t, 51, kKeyPress);  // 51 at (10, 2)
  for (const auto& plane : f.state.planes) EXPECT_EQ(plane[10], 4);
  EffectReactive(f.t);
  EXPECT_EQ(f.state.planes[0][9], 4);   // up-left: column 9 took 10, then 10 moved up
  EXPECT_EQ(f.state.planes[0][10], 2);
  EXPECT_EQ(f.state.planes[3][10], 8);  // down-left
  EXPECT_EQ(f.state.planes[1][11], 4);  // up-right
  EXPECT_EQ(f.state.planes[2][11], 4);  // down-right
  EffectRunningLight(f.t);
  EXPECT_EQ(f.glow(GridKey(KeyboardLightGrid, 10, 1)), 255);
  EXPECT_EQ(f.glow(GridKey(KeyboardLightGrid, 11, 2)), 255);
}

TEST(KeyboardMusic, StepWithoutNewLevelsDrawsTheBackground) {
  for (int style : {0, 1, 3, 4, 5, 6}) {
    Fixture f(20);
    f.t.audio = AudioLightInfo{static_cast<BYTE>(style), 1, 2, 3, 200, 100, 50, 0, 1};
    ResetEffect(f.t);
    RunEffectStep(f.t, 20, 0);
    if (style == 3) continue;  // the centre style draws the wheel at the silent level
    // Silence: v = 600 lights nothing except the rows the rule lights at full volume.
    EXPECT_TRUE(f.led(GridKey(KeyboardLightGrid, 1, 0)) == (LedColor{1, 2, 3, 255}) ||
                f.led(GridKey(KeyboardLightGrid, 1, 0)) == (LedColor{200, 100, 50, 255}))
        << style;
  }
  Fixture f(20);
  f.t.audio.AudioMode = 0;
  f.t.audio.BkColorR = 9;
  ResetEffect(f.t);
  RunEffectStep(f.t, 20, 0);
  // Bars: silence gives t = (600 + 100) * 6 / 600 = 7: nothing lit, every key the background.
  for (int y = 0; y < 6; ++y) EXPECT_EQ(f.led(GridKey(KeyboardLightGrid, 6, y)), (LedColor{9, 0, 0, 255})) << y;
}

TEST(KeyboardMusic, LoudLevelsCapAtFiveHundredInStylesOneAndFive) {
  // A lit key shows A = level x 255 >> 8 = 254.
  // v'(L) = 500 for L above 2000: style 1 gives tL = tR = 12; style 5 gives t = 23 - 23 = 0.
  const int loud[25] = {2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400,
                        2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400};
  Fixture wave(20);
  wave.t.audio = AudioLightInfo{1, 1, 1, 1, 200, 0, 0, 0, 1};
  PushMusicLevels(wave.t, 20, loud, 25);
  RunEffectStep(wave.t, 20, 0);
  // Columns 0..8 lit from x >= 12: none; columns 9..22 lit when x - 9 <= 0: column 9 only.
  EXPECT_EQ(wave.led(GridKey(KeyboardLightGrid, 9, 1)), (LedColor{200, 0, 0, 254}));
  EXPECT_EQ(wave.led(GridKey(KeyboardLightGrid, 10, 1)), (LedColor{1, 1, 1, 255}));
  EXPECT_EQ(wave.led(GridKey(KeyboardLightGrid, 8, 1)), (LedColor{1, 1, 1, 255}));

  Fixture levels(20);
  levels.t.audio = AudioLightInfo{5, 1, 1, 1, 200, 0, 0, 0, 1};
  PushMusicLevels(levels.t, 20, loud, 25);
  RunEffectStep(levels.t, 20, 0);
  // Row 4 takes band 1 (3 levels, 2400 after / 3): v' = 500, t = 0: only column 0's key 84.
  EXPECT_EQ(levels.led(84), (LedColor{200, 0, 0, 254}));
  EXPECT_EQ(levels.led(GridKey(KeyboardLightGrid, 1, 4)), (LedColor{1, 1, 1, 255}));
}

TEST(KeyboardMusic, SparkleLatchesEachColumn) {
  Fixture f(20);
  f.t.audio = AudioLightInfo{4, 0, 0, 0, 255, 255, 255, 0, 1};
  ResetEffect(f.t);  // every latch set
  int levels[25];
  for (int& l : levels) l = 2000;  // v = 0: t = 1, rows 1..5 may fire
  // Column 1's bottom key is dark, so its latch clears before each row and rows 1..5 fire; the
  // last one lights the bottom key, which keeps the latch set.
  PushMusicLevels(f.t, 20, levels, 25);
  RunEffectStep(f.t, 20, 0);
  EXPECT_EQ(f.glow(GridKey(KeyboardLightGrid, 1, 0)), 0);
  for (int y = 1; y < 6; ++y) EXPECT_EQ(f.glow(GridKey(KeyboardLightGrid, 1, y)), 255) << y;
  EXPECT_NE(f.state.columnLatch[1], 0);
  // Next step: the latch holds, nothing fires; row 1 (guarded by a dark key) decays, the rows
  // above a glowing key keep their glow.
  PushMusicLevels(f.t, 20, levels, 25);
  RunEffectStep(f.t, 20, 0);
  EXPECT_EQ(f.glow(GridKey(KeyboardLightGrid, 1, 1)), 210);
  EXPECT_EQ(f.glow(GridKey(KeyboardLightGrid, 1, 2)), 255);
  EXPECT_NE(f.state.columnLatch[1], 0);
  // Column 3 has no key in row 5: never drawn.
  EXPECT_EQ(f.led(GridKey(KeyboardLightGrid, 3, 1)), LedColor{});
}

TEST(KeyboardMusic, PushedLevelsAndTheRippleAccumulator) {
  Fixture f(20);
  int ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  f.state.musicLevels.fill(99);
  PushMusicLevels(f.t, 20, ten, 10);  // style 0: stores only
  for (int i = 0; i < 25; ++i) EXPECT_EQ(f.state.musicLevels[i], i < 10 ? i + 1 : 0) << i;
  EXPECT_EQ(f.state.rippleAccumulator, 0);

  // Style 2 in effect 20: full level adds 25 - 500 * 25 / 600 = 5 per push; silence adds 0.
  f.t.audio.AudioMode = 2;
  int loud[25];
  for (int& l : loud) l = 5000;
  int pushes = 0;
  while (f.state.rippleAccumulator < 70 && pushes < 100) {
    PushMusicLevels(f.t, 20, loud, 25);
    ++pushes;
    for (const auto& plane : f.state.planes) ASSERT_EQ(plane[10], 0);
  }
  EXPECT_EQ(f.state.rippleAccumulator, 70);
  PushMusicLevels(f.t, 20, loud, 25);  // 75: fires
  EXPECT_EQ(f.state.rippleAccumulator, 0);
  for (const auto& plane : f.state.planes) EXPECT_EQ(plane[10], 4);  // key 51 at (10, 2)
  // Another effect number only stores.
  PushMusicLevels(f.t, 5, loud, 25);
  EXPECT_EQ(f.state.musicLevels[0], 5000);
}

TEST(KeyboardMusic, HugeLevelsInEveryStyle) {
  const int extremes[] = {INT_MAX, INT_MIN, -1, 8192};
  for (int style = 0; style <= 7; ++style) {
    for (int e : extremes) {
      Fixture f(20);
      f.t.audio.AudioMode = static_cast<BYTE>(style);
      f.t.audio.SevenColorFlags = static_cast<BYTE>(style % 2);
      int levels[25];
      for (int& l : levels) l = e;
      for (int i = 0; i < 3; ++i) {
        PushMusicLevels(f.t, 20, levels, 500);
        RunEffectStep(f.t, 20, 0);
      }
    }
  }
  SUCCEED();
}
