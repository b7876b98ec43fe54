// The light side's effects for the pad's and the headset's LED layouts, frame by frame: the wave
// with both shapes, the running light over the LED pairs and the ring glow over every LED, each
// stepping the ring every second call; and one lighting-thread pass per mode: the frame threshold
// of each mode's row, the sequence modes, the layers composed after every pass, the link closed
// and the hold flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_core/light_effects.h"
#include "device_core/light_sequence.h"
#include "device_core/light_tables.h"
#include "devices/light_side.h"

namespace {

using light_side::Step;

constexpr int kPadLeds = 15;
constexpr int kHeadsetLeds = 13;

std::string Show(LedColor c) {
  return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + " @" +
         std::to_string(c.alpha) + ")";
}

LedColor Wheel(int position, BYTE alpha) {
  const RgbTriple& rgb = ColorWheelTable[position];
  return LedColor{rgb.red, rgb.green, rgb.blue, alpha};
}

// A device's light engine and command link with a light side over them.
struct Rig {
  Rig(int leds, light_side::WaveShape wave) : side(engine, link, wave, L"test light thread") {
    lighting::SetLedCount(engine, leds);
    link.SetOpen(TRUE);
  }
  void Light(BYTE mode, BYTE brightness, BYTE fx, BYTE multi, BYTE r = 0, BYTE g = 0, BYTE b = 0) {
    LightInfo info;
    info.SelectItem = mode;
    info.Light = brightness;
    info.Fx = fx;
    info.MultiColor = multi;
    info.Red = r;
    info.Green = g;
    info.Blue = b;
    engine.m_lightInfo.Store(info);
  }
  void Mirror(BYTE mode, BYTE speed) {
    light_block::LightSettingsBlock mirror{};
    mirror[light_block::kMode] = mode;
    mirror[light_block::kSpeed] = speed;
    side.SetMirror(mirror);
  }
  LedColor Led(int led) const { return engine.m_frame.GetLedColor(led); }
  BYTE Alpha(int led) const { return Led(led).alpha; }

  lighting::LightEngineState engine;
  CDeviceLink link;
  CLightSide side;
};

TEST(LightSideWave, PadAndHeadsetShapesFrameByFrame) {
  struct Expect {
    int led;
    int position;  // wheel position (multi-colour) or wave-curve position (single colour)
  };
  struct Case {
    const char* what;
    int leds;
    light_side::WaveShape shape;
    BYTE multi, fx;
    int frames;  // effect calls from a fresh engine
    std::vector<Expect> expect;
  };
  const Case cases[] = {
      {"pad, multi-colour, forwards: one past the counter, +7 per LED", kPadLeds, light_side::kPadWave, 1, 1, 1,
       {{0, 2}, {1, 9}, {14, 100}}},
      {"pad, multi-colour, backwards: 191 + 1 wraps to 0", kPadLeds, light_side::kPadWave, 1, 0, 1,
       {{0, 0}, {1, 7}, {14, 98}}},
      {"pad, multi-colour after 30 frames", kPadLeds, light_side::kPadWave, 1, 1, 30, {{0, 31}, {14, 129}}},
      {"pad, single colour: wave curve +7 per LED, round 96", kPadLeds, light_side::kPadWave, 0, 1, 1,
       {{0, 2}, {1, 9}, {14, 4}}},
      {"headset, multi-colour: +16 per LED", kHeadsetLeds, light_side::kHeadsetWave, 1, 1, 1,
       {{0, 2}, {1, 18}, {12, 2}}},
      {"headset, single colour: counter by 3, no +1, +10 per LED", kHeadsetLeds, light_side::kHeadsetWave, 0, 1, 1,
       {{0, 3}, {1, 13}, {12, 27}}},
      {"headset, single colour backwards: 0 - 3 comes back as 93", kHeadsetLeds, light_side::kHeadsetWave, 0, 0, 1,
       {{0, 93}, {1, 7}, {12, 21}}},
      {"headset, single colour after 32 frames forwards: the counter wrapped to 0", kHeadsetLeds,
       light_side::kHeadsetWave, 0, 1, 32, {{0, 0}, {1, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.leds, c.shape);
    rig.Light(0, 2, c.fx, c.multi, 10, 20, 30);
    for (int i = 0; i < c.frames; ++i) rig.side.EffectWave();
    const BYTE level = BrightnessLevelTable[2];
    for (const Expect& e : c.expect) {
      const LedColor expected = c.multi ? Wheel(e.position, level)
                                        : LedColor{10, 20, 30, static_cast<BYTE>(level * WaveCurveTable[e.position] >> 8)};
      EXPECT_EQ(Show(rig.Led(e.led)), Show(expected)) << "LED " << e.led;
    }
    EXPECT_EQ(Show(rig.Led(c.leds)), Show(LedColor{})) << "nothing past the LED count";
  }
}

// The LED whose glow is full right after the call's ring step, call by call.
TEST(LightSideRunningLight, TheSpotStepsOverThePairsEverySecondCall) {
  struct Case {
    const char* what;
    int leds;
    BYTE fx;
    std::vector<int> spotPairs;  // pair lit at full glow after calls 3, 5, 7, ...
  };
  const Case cases[] = {
      {"pad, backwards: the ring turns right", kPadLeds, 0, {0, 1, 2, 3, 4, 5, 6, -1, 0}},
      {"pad, forwards: the ring turns left", kPadLeds, 1, {0, -1, 6, 5, 4}},
      {"headset: the same pairs", kHeadsetLeds, 0, {0, 1, 2, 3, 4, 5, 6, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.leds, light_side::kPadWave);
    rig.Light(7, 4, c.fx, 0, 255, 0, 0);
    rig.side.EffectRunningLight();
    rig.side.EffectRunningLight();
    for (int g = 0; g < light_side::kLedPairCount; ++g) EXPECT_EQ(rig.Alpha(light_side::LedPairTable[g].first), 0);
    for (std::size_t k = 0; k < c.spotPairs.size(); ++k) {
      rig.side.EffectRunningLight();  // the ring steps
      // A fresh glow of 255 has lost 40 in the same call.
      for (int g = 0; g < light_side::kLedPairCount; ++g) {
        const light_side::LedPair& pair = light_side::LedPairTable[g];
        const bool spot = g == c.spotPairs[k];
        EXPECT_EQ(rig.Alpha(pair.first) == 214, spot) << "step " << k << " pair " << g;
        if (pair.second < c.leds) {
          EXPECT_EQ(rig.Led(pair.second), rig.Led(pair.first)) << "both LEDs of pair " << g;
        }
      }
      rig.side.EffectRunningLight();  // no step: the spot fades
      if (c.spotPairs[k] >= 0) {
        EXPECT_EQ(rig.Alpha(light_side::LedPairTable[c.spotPairs[k]].first), 174);
      }
    }
    EXPECT_EQ(Show(rig.Led(0)), Show(LedColor{})) << "LED 0 is in no pair";
  }
}

TEST(LightSideRunningLight, MultiColourPairsWalkTheWheelByTwelveAndTheHeadsetSkipsLedsPastItsCount) {
  Rig rig(kHeadsetLeds, light_side::kHeadsetWave);
  rig.Light(7, 4, 0, 1);
  rig.side.EffectRunningLight();
  // Backwards from 0 the counter is 191, then 12 more per pair in 8 bits (203, 215, ... 263 is 7),
  // brought into 0..191.
  for (int g = 0; g < light_side::kLedPairCount; ++g) {
    const light_side::LedPair& pair = light_side::LedPairTable[g];
    const LedColor expected = Wheel(static_cast<BYTE>(191 + 12 * (g + 1)) % 192, 0);
    EXPECT_EQ(Show(rig.Led(pair.first)), Show(expected)) << "pair " << g;
    if (pair.second < kHeadsetLeds) {
      EXPECT_EQ(Show(rig.Led(pair.second)), Show(expected)) << "pair " << g;
    }
  }
  EXPECT_EQ(rig.engine.m_effect.m_effectCounter, static_cast<BYTE>(191 + 12 * 7));
  // LEDs 13 and 14 of the pair table do not exist on the headset: nothing is written there, and
  // LED 0 stays untouched.
  EXPECT_EQ(rig.engine.m_frame.GetLedCount(), kHeadsetLeds);
  EXPECT_EQ(Show(rig.Led(0)), Show(LedColor{}));
}

TEST(LightSideRingGlow, TheGlowRunsOverEveryLedAndIsOutOfSightPastTheLedCount) {
  for (int leds : {kPadLeds, kHeadsetLeds}) {
    SCOPED_TRACE(leds);
    Rig rig(leds, leds == kPadLeds ? light_side::kPadWave : light_side::kHeadsetWave);
    rig.Light(6, 4, 1, 0, 0, 0, 255);
    rig.side.EffectRingGlow();
    rig.side.EffectRingGlow();
    // 23 ring steps: positions 0..22, then 0 again.
    for (int step = 0; step <= lighting::kRingSize; ++step) {
      rig.side.EffectRingGlow();
      const int head = step % lighting::kRingSize;
      for (int led = 0; led < leds; ++led) {
        EXPECT_EQ(rig.Alpha(led) == 214, led == head) << "step " << step << " LED " << led;
        EXPECT_EQ(rig.Led(led).blue, 255);
      }
      rig.side.EffectRingGlow();
    }
    EXPECT_EQ(rig.side.GetRingDivider(), 2);
  }
}

TEST(LightSideRingGlow, TheTriggerLightsOnlySetPositionsBelowTheLedCount) {
  Rig rig(kHeadsetLeds, light_side::kHeadsetWave);
  rig.side.RestartRing();
  for (int p : {5, 12, 13, 20}) rig.engine.m_effect.m_ring[p] = 1;
  rig.side.TriggerRingGlow();
  for (int led = 0; led < lighting::kMaxLeds; ++led) {
    const bool lit = led == 0 || led == 5 || led == 12;
    EXPECT_EQ(rig.engine.m_effect.m_glowLevel[led].load(), lit ? 255 : 0) << "LED " << led;
  }
  rig.side.RestartRing();
  for (int p = 0; p < lighting::kRingSize; ++p) EXPECT_EQ(rig.engine.m_effect.m_ring[p].load(), p == 0 ? 1 : 0);
  for (int led = 0; led < lighting::kMaxLeds; ++led) EXPECT_EQ(rig.engine.m_effect.m_glowLevel[led].load(), 0);
}

// Passes of the lighting thread at each mode and speed: the effect runs when the round counter
// reaches the threshold of the mode's row, and the counter starts again.
TEST(LightSidePass, EachModeRunsItsEffectAtItsRowsThreshold) {
  struct Mode {
    BYTE mode;
    Step step;
  };
  const Mode modes[] = {{0, Step::kWave},    {1, Step::kSpectrum}, {2, Step::kBreathing},
                        {3, Step::kStatic},  {4, Step::kBlink},    {6, Step::kRingGlow},
                        {7, Step::kRunningLight}, {8, Step::kOff}};
  struct Speed {
    BYTE speed;
    int passes;
  };
  const Speed speeds[] = {{0, 28}, {1, 23}, {2, 18}, {3, 13}, {4, 7}, {5, 1}, {14, 1}, {255, 1}};
  for (const Mode& m : modes) {
    for (const Speed& s : speeds) {
      SCOPED_TRACE("mode " + std::to_string(m.mode) + " speed " + std::to_string(s.speed));
      Rig rig(kPadLeds, light_side::kPadWave);
      rig.Light(m.mode, 4, 1, 0, 255, 255, 255);
      rig.Mirror(m.mode, s.speed);
      for (int round = 0; round < 2; ++round) {
        for (int pass = 1; pass < s.passes; ++pass) ASSERT_EQ(rig.side.RunPass(1000), Step::kCounting) << pass;
        ASSERT_EQ(rig.side.RunPass(1000), m.step);
        EXPECT_EQ(rig.side.GetRoundCounter(), 0);
      }
    }
  }
}

TEST(LightSidePass, TheSequenceModesPlayEveryPassAndAnEmptySequenceIsOff) {
  for (BYTE mode : {5, 9, 42, 255}) {
    SCOPED_TRACE(int{mode});
    Rig rig(kPadLeds, light_side::kPadWave);
    rig.engine.m_frame.Fill(LedColor{1, 2, 3, 255});
    rig.Mirror(mode, 0);
    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(rig.side.RunPass(1000), Step::kSequence);
    for (int led = 0; led < kPadLeds; ++led) EXPECT_EQ(rig.Alpha(led), 0) << "LED " << led;
  }
  // A sequence with a step: static green from the first pass.
  Rig rig(kPadLeds, light_side::kPadWave);
  LedEffectStep green;
  green.LEDREGMode = 1;
  green.LEDBrightness = 4;
  green.LEDSpeed = 4;
  green.green = 255;
  green.Time = 1000;
  lighting::ReplaceLightSequence(rig.engine, {green});
  rig.Mirror(5, 0);
  for (int pass = 0; pass < 7; ++pass) rig.side.RunPass(1000 + pass);
  EXPECT_EQ(Show(rig.Led(3)), Show(LedColor{0, 255, 0, 255}));
}

TEST(LightSidePass, TheLayersAreComposedAfterEveryPassThatGotPastTheLink) {
  Rig rig(kPadLeds, light_side::kPadWave);
  rig.Light(3, 4, 1, 0, 255, 0, 0);
  rig.Mirror(3, 0);  // static, 28 passes apart
  std::vector<LightInfo> layers(kPadLeds);
  layers[4].SelectItem = static_cast<BYTE>(lighting::LightLayerType::kStatic);
  layers[4].Light = 4;
  layers[4].Blue = 200;
  layers[4].Present = 1;
  lighting::ReplaceLightList(rig.engine, layers, 1000);
  rig.engine.m_frame.Fill(LedColor{});

  rig.link.SetOpen(FALSE);
  EXPECT_EQ(rig.side.RunPass(1000), Step::kIdle);
  EXPECT_EQ(rig.Alpha(4), 0) << "nothing while the link is closed";
  rig.link.SetOpen(TRUE);
  rig.link.SetSyncFlag(TRUE);
  EXPECT_EQ(rig.side.RunPass(1000), Step::kHeld);
  EXPECT_EQ(rig.Alpha(4), 0) << "nothing while the light synchronisation holds the LEDs";
  EXPECT_EQ(rig.side.GetRoundCounter(), 0) << "the counter stands still";
  rig.link.SetSyncFlag(FALSE);

  EXPECT_EQ(rig.side.RunPass(1000), Step::kCounting);
  EXPECT_EQ(Show(rig.Led(4)), Show(LedColor{0, 0, 200, 255})) << "the layer, without the mode's effect";
  EXPECT_EQ(rig.Alpha(5), 0);
  EXPECT_EQ(rig.side.GetRoundCounter(), 1);
  EXPECT_EQ(rig.side.GetPassCount(), 1u);
}

TEST(LightSidePass, ARequestedRingRestartHappensBeforeTheNextPass) {
  Rig rig(kPadLeds, light_side::kPadWave);
  rig.Light(6, 4, 1, 0, 255, 0, 0);
  rig.Mirror(6, 255);
  for (int pass = 0; pass < 9; ++pass) rig.side.RunPass(1000);
  ASSERT_EQ(rig.engine.m_effect.m_ring[0].load(), 0) << "the ring has moved on";
  ASSERT_NE(rig.engine.m_effect.m_glowLevel[2].load(), 0);

  rig.Mirror(8, 0);  // off, far from its threshold: the pass runs no effect
  rig.link.SetOpen(FALSE);
  // What ApplyProfile does on a mode change, without a profile.
  CBasicProfiledata profile;
  rig.side.ApplyProfile(profile);  // mode 0 from an empty profile: another mode
  EXPECT_TRUE(rig.side.IsRingRestartPending());
  EXPECT_EQ(rig.side.RunPass(1000), Step::kIdle);
  EXPECT_TRUE(rig.side.IsRingRestartPending()) << "only a pass that renders restarts it";
  rig.link.SetOpen(TRUE);
  rig.Mirror(8, 0);
  rig.side.RunPass(1000);
  EXPECT_FALSE(rig.side.IsRingRestartPending());
  for (int p = 0; p < lighting::kRingSize; ++p) EXPECT_EQ(rig.engine.m_effect.m_ring[p].load(), p == 0 ? 1 : 0);
  for (int led = 0; led < kPadLeds; ++led) EXPECT_EQ(rig.engine.m_effect.m_glowLevel[led].load(), 0);

  // The same mode again restarts nothing.
  rig.Mirror(0, 0);
  rig.side.ApplyProfile(profile);
  EXPECT_FALSE(rig.side.IsRingRestartPending());
}

}  // namespace
