// The sequence player across steps of each type with their durations, and the per-LED layers
// composed over the frame under the frame lock.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "device_core/light_effects.h"
#include "device_core/light_sequence.h"

namespace {

using lighting::LedStepType;
using lighting::LightEngineState;
using lighting::LightLayerType;

constexpr int kSequenceLeds = 4;
// A colour no effect of these tests computes: marks LEDs that were not written.
constexpr LedColor kMarker{7, 7, 7, 7};

using Frame = std::vector<LedColor>;

Frame Uniform(LedColor colour) { return Frame(kSequenceLeds, colour); }
const Frame kUntouched = Uniform(kMarker);

std::string ShowFrame(const Frame& frame) {
  std::string text;
  for (const LedColor& c : frame) {
    text += "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
            std::to_string(c.blue) + " @" + std::to_string(c.alpha) + ") ";
  }
  return text;
}

Frame FrameOf(const LightEngineState& engine) {
  Frame frame;
  for (int led = 0; led < kSequenceLeds; ++led) frame.push_back(engine.m_frame.GetLedColor(led));
  return frame;
}

LedEffectStep Step(LedStepType type, BYTE brightness, BYTE speed, BYTE direction, BYTE multi,
                   RgbTriple colour, LONG time) {
  LedEffectStep step;
  step.LEDREGMode = static_cast<BYTE>(type);
  step.LEDBrightness = brightness;
  step.LEDSpeed = speed;
  step.LEDDirection = direction;
  step.LEDMultiColor = multi;
  step.red = colour.red;
  step.green = colour.green;
  step.blue = colour.blue;
  step.Time = time;
  return step;
}

LightInfo Item(LightLayerType type, BYTE brightness, BYTE speed, BYTE multi, RgbTriple colour) {
  LightInfo item;
  item.SelectItem = static_cast<BYTE>(type);
  item.Light = brightness;
  item.Speed = speed;
  item.MultiColor = multi;
  item.Red = colour.red;
  item.Green = colour.green;
  item.Blue = colour.blue;
  item.Present = 1;
  return item;
}

class LightSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    lighting::SetLedCount(engine, kSequenceLeds);
    LightInfo device;  // the device's own setting: speed 0 (a 5600 ms blink period)
    engine.m_lightInfo.Store(device);
    engine.m_frame.Fill(kMarker);
  }

  LightEngineState engine;
};

TEST_F(LightSequence, StepsFollowEachOtherByTheirDurations) {
  // Speed 5 paces every step type on every call, so each call shows its step.
  lighting::ReplaceLightSequence(
      engine, {Step(LedStepType::kStatic, 4, 5, 0, 0, {1, 0, 0}, 100),
               Step(LedStepType::kStatic, 4, 5, 0, 0, {2, 0, 0}, 0),
               Step(LedStepType::kStatic, 4, 5, 0, 0, {3, 0, 0}, 50)});
  struct Call {
    DWORD now;
    BYTE red;       // the step shown by this call
    int indexAfter; // step index after the call
  };
  const Call calls[] = {
      {1000, 1, 0},  // the first call takes the start time
      {1100, 1, 0},  // 100 ms have passed: not more than the step's Time
      {1101, 1, 1},  // more than 100 ms: on to the next step, which starts now
      {1101, 2, 1},  // Time 0 ends at the first call after the tick count moved on
      {1102, 2, 2},
      {1152, 3, 2},
      {1153, 3, 0},  // past the last step the list starts again
      {1153, 1, 0},
  };
  for (const Call& call : calls) {
    lighting::PlayLightSequence(engine, call.now);
    EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(Uniform({call.red, 0, 0, 255}))) << call.now;
    EXPECT_EQ(engine.m_stepIndex, call.indexAfter) << call.now;
  }
}

TEST_F(LightSequence, StepsOfEachTypeShareTheCountersAcrossTheList) {
  LightInfo device;
  device.Speed = 5;  // the blink step's period comes from here: 0, a toggle on every call
  engine.m_lightInfo.Store(device);
  // Speed 5 paces every type on every call; each step lasts 20 ms.
  lighting::ReplaceLightSequence(
      engine, {Step(LedStepType::kBreathing, 4, 5, 0, 0, {10, 0, 0}, 20),
               Step(LedStepType::kWave, 4, 5, 0, 1, {}, 20),
               Step(LedStepType::kSpectrum, 4, 5, 0, 0, {}, 20),
               Step(LedStepType::kBlink, 4, 5, 0, 0, {0, 0, 9}, 20),
               Step(static_cast<LedStepType>(3), 4, 5, 0, 0, {1, 1, 1}, 20)});
  struct Call {
    DWORD now;
    Frame frame;     // after the call
    int indexAfter;
  };
  const Call calls[] = {
      // Breathing: step counter 1, 2, 3 gives ramp 1, 2, 3.
      {1000, Uniform({10, 0, 0, 0}), 0},
      {1010, Uniform({10, 0, 0, 1}), 0},
      {1021, Uniform({10, 0, 0, 2}), 1},
      // Wave: counter 4 starts at wheel 5; 12 positions from LED to LED.
      {1021, {{255, 14, 0, 255}, {255, 89, 0, 255}, {255, 227, 0, 255}, {134, 255, 0, 255}}, 1},
      {1042, {{255, 18, 0, 255}, {255, 99, 0, 255}, {255, 241, 0, 255}, {124, 255, 0, 255}}, 2},
      // Spectrum: wheel at counter 6, 7.
      {1042, Uniform({255, 18, 0, 255}), 2},
      {1063, Uniform({255, 22, 0, 255}), 3},
      // Blink: on, off.
      {1063, Uniform({0, 0, 9, 255}), 3},
      {1084, Uniform({}), 4},
      // Type 3 shows nothing new; after it the list starts again.
      {1084, Uniform({}), 4},
      {1105, Uniform({}), 0},
      {1105, Uniform({10, 0, 0, 9}), 0},  // counter 10: ramp 10
  };
  for (const Call& call : calls) {
    lighting::PlayLightSequence(engine, call.now);
    EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(call.frame)) << call.now;
    EXPECT_EQ(engine.m_stepIndex, call.indexAfter) << call.now;
  }
}

TEST_F(LightSequence, OneStepOfTimeThousandKeepsPlaying) {
  lighting::ReplaceLightSequence(engine, {Step(LedStepType::kStatic, 2, 5, 0, 0, {5, 6, 7}, 1000)});
  for (DWORD now = 0; now <= 5000; now += 250) {
    lighting::PlayLightSequence(engine, now);
    ASSERT_EQ(engine.m_stepIndex, 0);
    ASSERT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(Uniform({5, 6, 7, 128}))) << now;
  }
}

TEST_F(LightSequence, LoadingASequenceKeepsTheStepStartTime) {
  // The start time is taken at the first call and moves on only when a step ends, so the first
  // step of a sequence loaded later may end early.
  lighting::ReplaceLightSequence(engine, {Step(LedStepType::kStatic, 4, 5, 0, 0, {1, 0, 0}, 1000)});
  lighting::PlayLightSequence(engine, 0);
  lighting::PlayLightSequence(engine, 900);
  lighting::ReplaceLightSequence(engine, {Step(LedStepType::kStatic, 4, 5, 0, 0, {2, 0, 0}, 500),
                                          Step(LedStepType::kStatic, 4, 5, 0, 0, {3, 0, 0}, 500)});
  lighting::PlayLightSequence(engine, 901);  // 901 ms since the start: past the new step's 500
  EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(Uniform({2, 0, 0, 255})));
  EXPECT_EQ(engine.m_stepIndex, 1);
  lighting::PlayLightSequence(engine, 1401);
  EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(Uniform({3, 0, 0, 255})));
  EXPECT_EQ(engine.m_stepIndex, 1);
}

TEST_F(LightSequence, FrameCounterReturnsToZeroAt255) {
  // A step that never reaches its threshold (type 3 has none) counts frames up to 255 and
  // starts again; the breathing step after it (speed 0: 28 frames) is paced from there.
  lighting::ReplaceLightSequence(
      engine, {Step(static_cast<LedStepType>(3), 4, 0, 0, 0, {}, 298),
               Step(LedStepType::kBreathing, 4, 0, 0, 0, {10, 20, 30}, 100000)});
  for (DWORD now = 1; now <= 300; ++now) lighting::PlayLightSequence(engine, now);
  // 300 calls: 255 frames, back to 0, then 45; the step began at 1, so the call at 300 is more
  // than 298 ms on and moves to the breathing step.
  EXPECT_EQ(engine.m_player.m_frameCounter, 45);
  EXPECT_EQ(engine.m_stepIndex, 1);
  lighting::PlayLightSequence(engine, 301);  // 46 >= 28: counter 1, ramp[1] = 1
  EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(Uniform({10, 20, 30, 0})));
  EXPECT_EQ(engine.m_player.m_frameCounter, 0);
  EXPECT_EQ(engine.m_player.m_stepCounter, 1);
}

TEST_F(LightSequence, EmptySequenceShowsOff) {
  lighting::PlayLightSequence(engine, 10);
  EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(Uniform({})));
}

// One step played call after call (call n at tick count n) from a preset step counter: the
// frame after some of the calls.
struct PacingCase {
  const char* name;
  LedEffectStep step;
  int counter;  // the player's step counter before the first call
  struct Call {
    int number;
    Frame frame;
  };
  std::vector<Call> calls;
};

TEST_F(LightSequence, EachStepTypeRendersAtItsPace) {
  const LedColor red{255, 0, 0, 255};
  const std::vector<PacingCase> cases = {
      // Row-2 threshold at speed 4 is 7 calls. Counter 62 + 1: ramp[63] = 255.
      {"breathing",
       Step(LedStepType::kBreathing, 4, 4, 0, 0, {10, 20, 30}, 100000),
       62,
       {{1, kUntouched}, {2, kUntouched}, {3, kUntouched}, {4, kUntouched}, {5, kUntouched},
        {6, kUntouched}, {7, Uniform({10, 20, 30, 254})}}},
      // Row 3 at speed 3 is 13 calls.
      {"static",
       Step(LedStepType::kStatic, 1, 3, 0, 0, {1, 2, 3}, 100000),
       0,
       {{1, kUntouched}, {12, kUntouched}, {13, Uniform({1, 2, 3, 64})}}},
      // Row 4 at speed 4 is 7 calls; direction 0 starts one past the counter (1 + 1 = 2) and
      // moves 12 wheel positions from LED to LED.
      {"wave, multi-colour forwards",
       Step(LedStepType::kWave, 4, 4, 0, 1, {}, 100000),
       0,
       {{1, kUntouched},
        {7, {{255, 5, 0, 255}, {255, 65, 0, 255}, {255, 188, 0, 255}, {170, 255, 0, 255}}}}},
      // Counter 191 + 1 returns to 0; backwards 192 - 0 is brought to 191.
      {"wave, multi-colour backwards",
       Step(LedStepType::kWave, 4, 7, 1, 1, {}, 100000),
       191,
       {{1, {{255, 0, 0, 255}, {255, 44, 0, 255}, {255, 152, 0, 255}, {206, 255, 0, 255}}}}},
      // Single colour: the curve position moves 12 before each LED: wave[14], [26], [38], [50].
      {"wave, single colour",
       Step(LedStepType::kWave, 4, 5, 0, 0, {9, 8, 7}, 100000),
       0,
       {{1, {{9, 8, 7, 68}, {9, 8, 7, 123}, {9, 8, 7, 193}, {9, 8, 7, 240}}}}},
      // Backwards from counter 1: 192 - 1 = 191; the curve positions 11, 23, 35, 47 give
      // wave 57, 109, 176, 255 at level 128.
      {"wave, single colour backwards",
       Step(LedStepType::kWave, 2, 5, 1, 0, {9, 8, 7}, 100000),
       0,
       {{1, {{9, 8, 7, 28}, {9, 8, 7, 54}, {9, 8, 7, 88}, {9, 8, 7, 127}}}}},
      // The spectrum step's own thresholds: 8 calls at speed 0.
      {"spectrum, speed 0",
       Step(LedStepType::kSpectrum, 4, 0, 0, 0, {}, 100000),
       190,
       {{1, kUntouched}, {7, kUntouched}, {8, Uniform(red)}, {15, Uniform(red)},
        {16, Uniform({255, 1, 0, 255})}}},
      {"spectrum, speed 4",
       Step(LedStepType::kSpectrum, 2, 4, 0, 0, {}, 100000),
       0,
       {{1, Uniform({255, 3, 0, 128})}, {2, Uniform({255, 5, 0, 128})}}},
      {"spectrum, speed 9",
       Step(LedStepType::kSpectrum, 2, 9, 0, 0, {}, 100000),
       0,
       {{1, Uniform({255, 3, 0, 128})}, {2, Uniform({255, 5, 0, 128})}}},
      // Type 3 and unknown types leave the frame as it was.
      {"type 3", Step(static_cast<LedStepType>(3), 4, 5, 0, 0, {1, 1, 1}, 100000), 0,
       {{1, kUntouched}, {300, kUntouched}}},
      {"type 9", Step(static_cast<LedStepType>(9), 4, 5, 0, 0, {1, 1, 1}, 100000), 0,
       {{1, kUntouched}}},
  };
  for (const PacingCase& c : cases) {
    LightEngineState engine;
    lighting::SetLedCount(engine, kSequenceLeds);
    engine.m_frame.Fill(kMarker);
    engine.m_player.m_stepCounter = c.counter;
    lighting::ReplaceLightSequence(engine, {c.step});
    int call = 0;
    for (const PacingCase::Call& expected : c.calls) {
      while (call < expected.number) {
        ++call;
        lighting::PlayLightSequence(engine, static_cast<DWORD>(call));
      }
      EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(expected.frame)) << c.name << ", call " << call;
    }
  }
}

TEST_F(LightSequence, BlinkStepUsesTheDevicesOwnSpeed) {
  // The step says speed 4 (1400 ms); the device's own speed 0 gives 5600 ms. The step renders on
  // every call; at a toggle its wheel position becomes the step counter + 14.
  lighting::ReplaceLightSequence(engine, {Step(LedStepType::kBlink, 4, 4, 0, 1, {}, 100000)});
  struct Call {
    DWORD now;
    LedColor colour;
  };
  const Call calls[] = {
      {10000, {255, 73, 0, 255}},  // counter 1: wheel[15]
      {11400, {255, 73, 0, 255}},  // the step's own period would have toggled here
      {15599, {255, 73, 0, 255}},
      {15600, {}},                 // counter 4: wheel position 18 (off now)
      {21200, {255, 109, 0, 255}}, // counter 5: wheel[19]
  };
  for (const Call& call : calls) {
    lighting::PlayLightSequence(engine, call.now);
    EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(Uniform(call.colour))) << call.now;
  }
}

TEST_F(LightSequence, StepCounterLeftHighByAnotherTypeReturnsIntoRange) {
  // A wave step leaves the counter at 150; the breathing step wraps it with ">=" at its next
  // increase instead of reading past the 128-entry ramp.
  engine.m_player.m_stepCounter = 150;
  lighting::ReplaceLightSequence(
      engine, {Step(LedStepType::kBreathing, 4, 5, 0, 0, {10, 20, 30}, 100000)});
  lighting::PlayLightSequence(engine, 1);
  EXPECT_EQ(engine.m_player.m_stepCounter, 0);
  EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(Uniform({10, 20, 30, 0})));

  // A step index past the list (left from a longer sequence) starts the list again.
  engine.m_stepIndex = 7;
  lighting::PlayLightSequence(engine, 2);
  EXPECT_EQ(engine.m_stepIndex, 0);
}

TEST_F(LightSequence, MultiColorBreathingStepMovesOnTheWheelEachBreath) {
  // Speed 5 runs the step on every call: a breath is 128 calls, and each completed breath moves
  // the colour 16 wheel positions on, as the breathing effect does.
  lighting::ReplaceLightSequence(engine, {Step(LedStepType::kBreathing, 4, 5, 0, 1, {}, 100000)});
  std::vector<std::string> colours;
  for (int breath = 0; breath < 3; ++breath) {
    for (int call = 0; call < 128; ++call) lighting::PlayLightSequence(engine, 1);
    colours.push_back(ShowFrame({engine.m_frame.GetLedColor(0)}));
  }
  // wheel[16], wheel[32], wheel[48], each at the breath's end (ramp 0).
  EXPECT_EQ(colours, (std::vector<std::string>{ShowFrame({{255, 81, 0, 0}}), ShowFrame({{248, 255, 0, 0}}),
                                               ShowFrame({{69, 255, 0, 0}})}));
}

// Layers.

class LightLayers : public LightSequence {};

TEST_F(LightLayers, ItemsOverrideTheirLedsAndTheRestKeepsTheEffect) {
  LightInfo setting;
  setting.Light = 4;
  setting.Red = setting.Green = setting.Blue = 9;
  engine.m_lightInfo.Store(setting);
  lighting::EffectStatic(engine);

  // LED 0 absent, LED 1 static, LED 2 off, LED 3 an item of no layer type; a sixth item has no
  // LED to apply to.
  std::vector<LightInfo> items(6);
  items[1] = Item(LightLayerType::kStatic, 2, 0, 0, {1, 2, 3});
  items[2] = Item(LightLayerType::kOff, 4, 0, 0, {5, 5, 5});
  items[3] = Item(static_cast<LightLayerType>(8), 4, 0, 0, {5, 5, 5});
  items[5] = Item(LightLayerType::kStatic, 4, 0, 0, {6, 6, 6});
  lighting::ReplaceLightList(engine, items, 1000);
  lighting::ComposeFrame(engine, 1000);

  const LedColor fromEffect{9, 9, 9, 255};
  EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame({fromEffect, {1, 2, 3, 128}, {}, fromEffect}));
  EXPECT_EQ(engine.m_frame.GetLedColor(5), LedColor{});
}

TEST_F(LightLayers, EachLayerUsesItsItemsBrightnessAndColour) {
  std::vector<LightInfo> items = {
      Item(LightLayerType::kBreath, 2, 0, 0, {5, 6, 7}),
      Item(LightLayerType::kSpectrum, 1, 0, 1, {5, 6, 7}),
      Item(LightLayerType::kBlink, 3, 0, 0, {9, 8, 7}),
      Item(LightLayerType::kStatic, 0, 0, 0, {1, 2, 3}),
  };
  // The reset applies breath, blink and spectrum once; the compose a second time.
  lighting::ReplaceLightList(engine, items, 10000);
  lighting::ComposeFrame(engine, 10000);
  const Frame expected = {
      {5, 6, 7, 4},      // ramp 4 then 8: ramp[8] = 8, × 128 >> 8
      {255, 1, 0, 64},   // threshold 28 not reached: wheel[0] at level 64
      {9, 8, 7, 192},    // toggled on by the reset (10000 ms since 0 >= 5600), fixed colour
      {1, 2, 3, 0},      // static at brightness 0
  };
  EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(expected));
}

TEST_F(LightLayers, ItemsPastTheLedCountLeaveTheirLayerStateAlone) {
  // LEDs 0..3 exist; items 4..6 have no LED. Their layers neither write the frame nor move on.
  std::vector<LightInfo> items(7);
  items[4] = Item(LightLayerType::kBreath, 4, 0, 1, {});
  items[5] = Item(LightLayerType::kSpectrum, 4, 4, 0, {});
  items[6] = Item(LightLayerType::kBlink, 4, 0, 0, {9, 9, 9});
  lighting::ReplaceLightList(engine, items, 10000);
  for (int compose = 0; compose < 40; ++compose) {
    lighting::ComposeFrame(engine, 10000 + 6000 * static_cast<DWORD>(compose));
  }
  EXPECT_EQ(int(engine.m_layers.m_breathRamp[4]), 0);
  EXPECT_EQ(int(engine.m_layers.m_breathWheel[4]), 0);
  EXPECT_EQ(int(engine.m_layers.m_spectrumCounter[5]), 0);
  EXPECT_EQ(int(engine.m_layers.m_spectrumWheel[5]), 0);
  EXPECT_EQ(int(engine.m_layers.m_blinkPhase[6]), 0);
  EXPECT_EQ(engine.m_layers.m_blinkLastToggle[6], 0u);
  EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(kUntouched));
}

TEST_F(LightLayers, BreathTakesAFixedNumberOfComposesAndStepsTheWheel) {
  struct Case {
    BYTE speed;
    int composesPerBreath;
    BYTE firstAlpha;  // ramp[speed + 4] at brightness 255: ramp[4] = 4, ramp[8] = 8
  };
  for (const Case& c : {Case{0, 32, 3}, Case{4, 16, 7}}) {
    LightEngineState engine;
    lighting::SetLedCount(engine, kSequenceLeds);
    std::vector<LightInfo> items(1, Item(LightLayerType::kBreath, 4, c.speed, 1, {}));
    // The reset applies the layer once: the first of the breath's composes.
    lighting::ReplaceLightList(engine, items, 0);
    const BYTE firstRamp = static_cast<BYTE>(c.speed + 4);
    EXPECT_EQ(engine.m_layers.m_breathRamp[0], firstRamp);
    for (int compose = 1; compose < c.composesPerBreath - 1; ++compose) {
      lighting::ComposeFrame(engine, 0);
    }
    EXPECT_EQ(engine.m_layers.m_breathWheel[0], 0) << "speed " << int(c.speed);
    lighting::ComposeFrame(engine, 0);  // the breath completes: wheel position 1
    EXPECT_EQ(engine.m_layers.m_breathRamp[0], 0);
    EXPECT_EQ(engine.m_layers.m_breathWheel[0], 1);
    EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 1, 0, 0})) << "colour before the step";
    lighting::ComposeFrame(engine, 0);
    // wheel[1] = (255, 3, 0) at ramp[speed + 4] × 255 >> 8.
    EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 3, 0, c.firstAlpha}));
  }

  // The wheel stops at the last hue.
  LightEngineState engine;
  lighting::SetLedCount(engine, kSequenceLeds);
  lighting::ReplaceLightList(engine, {Item(LightLayerType::kBreath, 4, 124, 1, {})}, 0);
  engine.m_layers.m_breathWheel[0] = 191;
  lighting::ComposeFrame(engine, 0);
  EXPECT_EQ(engine.m_layers.m_breathWheel[0], 191);
}

TEST_F(LightLayers, AbsentEntriesApplyNothing) {
  // An absent entry is all zero, which reads as a breath item: the present flag keeps it out.
  lighting::ReplaceLightList(engine, std::vector<LightInfo>(kSequenceLeds), 0);
  lighting::ComposeFrame(engine, 0);
  EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(kUntouched));

  lighting::ReplaceLightList(engine, {}, 0);
  lighting::ComposeFrame(engine, 0);
  EXPECT_EQ(ShowFrame(FrameOf(engine)), ShowFrame(kUntouched));
}

TEST_F(LightLayers, SpectrumAdvancesByItsThresholdWhateverTheMultiColorFlag) {
  std::vector<LightInfo> items(1, Item(LightLayerType::kSpectrum, 4, 4, 0, {1, 2, 3}));
  // Before any reset the threshold is 0: the item advances on every compose.
  lighting::ApplyLayerSpectrum(engine, items, false);
  lighting::ApplyLayerSpectrum(engine, items, false);
  EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 5, 0, 255}));

  // After a reset it advances every 7 composes at speed 4 (row 2).
  lighting::ReplaceLightList(engine, items, 0);
  std::vector<int> wheel = {engine.m_layers.m_spectrumWheel[0]};
  for (int compose = 0; compose < 14; ++compose) {
    lighting::ComposeFrame(engine, 0);
    wheel.push_back(engine.m_layers.m_spectrumWheel[0]);
  }
  EXPECT_EQ(wheel, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2}));
  EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 5, 0, 255}));

  engine.m_layers.m_spectrumWheel[0] = 191;
  engine.m_layers.m_spectrumCounter[0] = 6;
  lighting::ComposeFrame(engine, 0);
  EXPECT_EQ(engine.m_layers.m_spectrumWheel[0], 0) << "0 after 191";
}

TEST_F(LightLayers, BlinkTogglesByTheItemsPeriod) {
  std::vector<LightInfo> items(1, Item(LightLayerType::kBlink, 4, 4, 1, {}));
  // Before any reset the period is 0: every compose toggles.
  lighting::ApplyLayerBlink(engine, items, false, 50);
  EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 65, 0, 255}));  // wheel[14]
  lighting::ApplyLayerBlink(engine, items, false, 50);
  EXPECT_EQ(engine.m_frame.GetLedColor(0), LedColor{});

  // After the reset: speed 4 is 1400 ms, the last toggle 0, so the first application toggles.
  lighting::ReplaceLightList(engine, items, 10000);
  EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 65, 0, 255}));
  lighting::ComposeFrame(engine, 11399);
  EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{255, 65, 0, 255}));
  lighting::ComposeFrame(engine, 11400);
  EXPECT_EQ(engine.m_frame.GetLedColor(0), LedColor{});
  lighting::ComposeFrame(engine, 12800);
  EXPECT_EQ(engine.m_frame.GetLedColor(0), (LedColor{124, 255, 0, 255}));  // wheel[42]
}

TEST_F(LightLayers, ListLongerThanTheEngineApplies170) {
  lighting::SetLedCount(engine, 170);
  std::vector<LightInfo> items(300, Item(LightLayerType::kStatic, 4, 0, 0, {3, 3, 3}));
  lighting::ReplaceLightList(engine, items, 0);
  lighting::ComposeFrame(engine, 0);
  EXPECT_EQ(engine.m_frame.GetLedColor(169), (LedColor{3, 3, 3, 255}));
  EXPECT_EQ(engine.m_frame.GetLedColor(170), LedColor{});
}

// The user-interface thread replaces the light list and the sequence (shorter, longer, empty)
// while the lighting thread plays and composes: each side holds the lock it needs, so nothing
// reads a list being replaced (the sanitizer builds check the memory).
TEST_F(LightLayers, ReplacementWhileTheLightingThreadRuns) {
  lighting::SetLedCount(engine, 170);
  std::atomic<bool> done{false};
  std::thread lightingThread([&] {
    DWORD now = 0;
    while (!done.load()) {
      lighting::PlayLightSequence(engine, now);
      lighting::ComposeFrame(engine, now);
      now += 3;
    }
  });
  for (int round = 0; round < 1000; ++round) {
    const std::size_t length = static_cast<std::size_t>((round * 37) % 171);
    std::vector<LightInfo> items(length);
    for (std::size_t i = 0; i < length; ++i) {
      items[i] = Item(static_cast<LightLayerType>(i % 5), 4, BYTE(i % 6), BYTE(i % 2), {1, 2, 3});
    }
    lighting::ReplaceLightList(engine, std::move(items), static_cast<DWORD>(round));
    std::vector<LedEffectStep> steps(length % 7,
                                     Step(LedStepType::kWave, 4, 5, 1, 1, {}, round % 3));
    lighting::ReplaceLightSequence(engine, std::move(steps));
  }
  done = true;
  lightingThread.join();
  CSingleLock lock(&engine.m_frameLock, TRUE);
  EXPECT_EQ(engine.m_lightList.size(), static_cast<std::size_t>((999 * 37) % 171));
}

}  // namespace
