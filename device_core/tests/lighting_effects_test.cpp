// The base effects rendered tick by tick from fixed states, the ramp counter, the glow curves,
// the ring, the frame's bounds and the preview onto key buttons.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device_core/light_effects.h"

namespace {

using lighting::LightEngineState;

constexpr int kLeds = 4;

LightInfo Setting(BYTE light, BYTE speed, BYTE fx, BYTE multi, BYTE r = 0, BYTE g = 0,
                  BYTE b = 0) {
  LightInfo info;
  info.Light = light;
  info.Speed = speed;
  info.Fx = fx;
  info.MultiColor = multi;
  info.Red = r;
  info.Green = g;
  info.Blue = b;
  return info;
}

std::string Show(LedColor c) {
  return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
         std::to_string(c.blue) + " @" + std::to_string(c.alpha) + ")";
}

// Every LED of the frame shows expected; nothing lies past the LED count.
void ExpectFrame(const LightEngineState& engine, LedColor expected, const std::string& where) {
  for (int led = 0; led < kLeds; ++led) {
    EXPECT_EQ(Show(engine.m_frame.GetLedColor(led)), Show(expected)) << where << " LED " << led;
  }
  EXPECT_EQ(Show(engine.m_frame.GetLedColor(kLeds)), Show(LedColor{})) << where;
}

TEST(NextRampStep, CountsCyclicallyUpAndDown) {
  struct Case {
    bool up;
    BYTE max, current, step, next;
  };
  const Case cases[] = {
      {true, 192, 191, 1, 0},   {false, 192, 0, 1, 191}, {false, 128, 0, 1, 127},
      {true, 96, 95, 3, 0},     {true, 96, 92, 3, 95},   {true, 128, 5, 1, 6},
      {false, 128, 5, 1, 4},    {false, 96, 1, 3, 93},
      // A value above max on entry (left by another effect) is brought back into range.
      {true, 128, 200, 1, 0},   {false, 128, 200, 1, 127}, {true, 192, 255, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lighting::NextRampStep(c.up, c.max, c.current, c.step), c.next)
        << (c.up ? "up" : "down") << " max " << int(c.max) << " from " << int(c.current)
        << " by " << int(c.step);
  }
}

// One base effect run from a fixed state for a few ticks; each tick gives the frame and the
// effect counter after it.
struct Tick {
  DWORD now;
  LedColor frame;
  BYTE counter;
};
struct EffectCase {
  const char* name;
  std::function<void(LightEngineState&, DWORD)> effect;
  LightInfo setting;
  BYTE counter = 0;
  BYTE colorIndex = 0;
  BYTE phase = 0;
  DWORD lastToggle = 0;
  std::vector<Tick> ticks;
};

auto Timeless(void (*effect)(LightEngineState&)) {
  return [effect](LightEngineState& engine, DWORD) { effect(engine); };
}

void RunCases(const std::vector<EffectCase>& cases) {
  for (const EffectCase& c : cases) {
    LightEngineState engine;
    lighting::SetLedCount(engine, kLeds);
    engine.m_lightInfo.Store(c.setting);
    engine.m_effect.m_effectCounter = c.counter;
    engine.m_effect.m_colorIndex = c.colorIndex;
    engine.m_effect.m_blinkPhase = c.phase;
    engine.m_effect.m_lastToggleTime = c.lastToggle;
    for (std::size_t t = 0; t < c.ticks.size(); ++t) {
      const Tick& tick = c.ticks[t];
      c.effect(engine, tick.now);
      const std::string where = std::string(c.name) + ", tick " + std::to_string(t + 1);
      ExpectFrame(engine, tick.frame, where);
      EXPECT_EQ(int(engine.m_effect.m_effectCounter), int(tick.counter)) << where;
    }
  }
}

TEST(BaseEffects, BreathingFollowsTheRampAndTheWheel) {
  RunCases({
      // Counting up over the top of the ramp (ramp 248, 255, 255, 248) at full brightness.
      {"fixed, up", Timeless(lighting::EffectBreathing), Setting(4, 0, 1, 0, 10, 20, 30), 61, 0,
       0, 0,
       {{0, {10, 20, 30, 247}, 62}, {0, {10, 20, 30, 254}, 63}, {0, {10, 20, 30, 254}, 64},
        {0, {10, 20, 30, 247}, 65}}},
      // Counting down at level 192: ramp[65] = 248, ramp[64] = 255; wheel[32] is (248, 255, 0).
      {"multi, down", Timeless(lighting::EffectBreathing), Setting(3, 0, 0, 1), 66, 32, 0, 0,
       {{0, {248, 255, 0, 186}, 65}, {0, {248, 255, 0, 191}, 64}}},
      // A completed breath moves the colour 16 wheel positions on: wheel[48] is (69, 255, 0).
      {"multi, breath completes", Timeless(lighting::EffectBreathing), Setting(4, 0, 1, 1), 126,
       32, 0, 0,
       {{0, {248, 255, 0, 0}, 127}, {0, {69, 255, 0, 0}, 0}, {0, {69, 255, 0, 0}, 1},
        {0, {69, 255, 0, 1}, 2}}},
      // A colour index of 192 or more (left by another effect) counts as 0; ramp[11] = 12.
      {"colour index out of range", Timeless(lighting::EffectBreathing), Setting(4, 0, 1, 1), 10,
       200, 0, 0, {{0, {255, 1, 0, 11}, 11}}},
  });
}

TEST(BaseEffects, BreathingFourColorsStepsThroughTheFourColors) {
  RunCases({
      // The multi-colour flag plays no part; ramp[41] = 119.
      {"mid-ramp", Timeless(lighting::EffectBreathingFourColors), Setting(4, 0, 1, 1), 40, 2, 0,
       0, {{0, {255, 255, 255, 118}, 41}}},
      // At a completed breath position 3 returns to 0.
      {"completes after the last colour", Timeless(lighting::EffectBreathingFourColors),
       Setting(4, 0, 1, 0), 127, 3, 0, 0,
       {{0, {0, 255, 180, 0}, 0}, {0, {0, 255, 180, 0}, 1}, {0, {0, 255, 180, 1}, 2}}},
      // A position above 3 (a wheel position of the other breathing) counts as 0.
      {"position out of range", Timeless(lighting::EffectBreathingFourColors),
       Setting(2, 0, 1, 0), 40, 176, 0, 0, {{0, {0, 255, 180, 59}, 41}}},
  });
}

TEST(BaseEffects, StaticAndOff) {
  RunCases({
      {"static", Timeless(lighting::EffectStatic), Setting(1, 0, 0, 1, 1, 2, 3), 77, 0, 0, 0,
       {{0, {1, 2, 3, 64}, 77}, {0, {1, 2, 3, 64}, 77}}},
      // A brightness index above 4 from a file reads as 4.
      {"static, brightness out of range", Timeless(lighting::EffectStatic),
       Setting(9, 0, 0, 0, 1, 2, 3), 0, 0, 0, 0, {{0, {1, 2, 3, 255}, 0}}},
      {"off", Timeless(lighting::EffectOff), Setting(4, 0, 0, 0, 50, 60, 70), 12, 0, 1, 0,
       {{0, {0, 0, 0, 0}, 12}}},
  });
}

TEST(BaseEffects, SpectrumCycleWalksTheWheel) {
  RunCases({
      {"up over the end", Timeless(lighting::EffectSpectrumCycle), Setting(4, 0, 1, 0), 190, 0,
       0, 0, {{0, {255, 0, 0, 255}, 191}, {0, {255, 1, 0, 255}, 0}, {0, {255, 3, 0, 255}, 1}}},
      {"down from 0", Timeless(lighting::EffectSpectrumCycle), Setting(2, 0, 0, 0), 0, 0, 0, 0,
       {{0, {255, 0, 0, 128}, 191}, {0, {255, 0, 2, 128}, 190}}},
      {"counter out of range", Timeless(lighting::EffectSpectrumCycle), Setting(4, 0, 1, 0), 200,
       0, 0, 0, {{0, {255, 1, 0, 255}, 0}}},
  });
}

TEST(BaseEffects, BlinkTogglesEveryPeriodOfTheSpeed) {
  RunCases({
      // Speed 4: 1400 ms. The counter moves 16 wheel positions at each toggle.
      {"fixed, speed 4", lighting::EffectBlink, Setting(4, 4, 0, 0, 9, 8, 7), 0, 0, 0, 0,
       {{1000, {0, 0, 0, 0}, 0},
        {1400, {9, 8, 7, 255}, 16},
        {2799, {9, 8, 7, 255}, 16},
        {2800, {0, 0, 0, 0}, 32}}},
      // Multi-colour: 176 + 16 wraps to 0; wheel[32] is (248, 255, 0).
      {"multi, speed 4", lighting::EffectBlink, Setting(4, 4, 0, 1), 176, 0, 0, 0,
       {{1400, {255, 1, 0, 255}, 0}, {2800, {0, 0, 0, 0}, 16}, {4200, {248, 255, 0, 255}, 32}}},
      // Speeds 5..14 have period 0, and so has a speed from a file past the table.
      {"speed 7", lighting::EffectBlink, Setting(1, 7, 0, 0, 9, 8, 7), 0, 0, 0, 0,
       {{5, {9, 8, 7, 64}, 16}, {5, {0, 0, 0, 0}, 32}, {5, {9, 8, 7, 64}, 48}}},
      {"speed 200", lighting::EffectBlink, Setting(1, 200, 0, 0, 9, 8, 7), 0, 0, 0, 0,
       {{5, {9, 8, 7, 64}, 16}, {5, {0, 0, 0, 0}, 32}}},
      // The period is a 32-bit unsigned difference: 0x100 + 0x478 = 1400 across the wrap.
      {"tick count wraps", lighting::EffectBlink, Setting(4, 4, 0, 0, 9, 8, 7), 0, 0, 0,
       0xFFFFFF00u, {{0x477, {0, 0, 0, 0}, 0}, {0x478, {9, 8, 7, 255}, 16}}},
      // A counter of 192 or more counts as 0 on entry.
      {"counter out of range", lighting::EffectBlink, Setting(4, 0, 0, 1), 200, 0, 1, 100,
       {{101, {255, 1, 0, 255}, 0}}},
  });
}

TEST(BaseEffects, BlinkFourColorsStepsAColorPerToggle) {
  RunCases({
      // Speed 0: 5600 ms; position 3 returns to 0 at the toggle.
      {"speed 0", lighting::EffectBlinkFourColors, Setting(2, 0, 0, 0), 3, 0, 0, 0,
       {{5599, {0, 0, 0, 0}, 3},
        {5600, {0, 255, 180, 128}, 0},
        {11200, {0, 0, 0, 0}, 1},
        {16800, {255, 255, 255, 128}, 2}}},
      {"counter out of range", lighting::EffectBlinkFourColors, Setting(4, 0, 0, 0), 100, 0, 1,
       50, {{60, {0, 255, 180, 255}, 0}}},
  });
}

TEST(BaseEffects, BrightnessZeroDarkensEveryEffectButKeepsTheColor) {
  struct Case {
    const char* name;
    std::function<void(LightEngineState&, DWORD)> effect;
  };
  const Case cases[] = {
      {"breathing", Timeless(lighting::EffectBreathing)},
      {"breathing four colours", Timeless(lighting::EffectBreathingFourColors)},
      {"static", Timeless(lighting::EffectStatic)},
      {"spectrum", Timeless(lighting::EffectSpectrumCycle)},
      {"blink", lighting::EffectBlink},
      {"blink four colours", lighting::EffectBlinkFourColors},
  };
  for (const Case& c : cases) {
    LightEngineState engine;
    lighting::SetLedCount(engine, kLeds);
    // Speed 5 makes the blinks toggle on every call; from phase 0 the call shows the on phase.
    engine.m_lightInfo.Store(Setting(0, 5, 1, 1, 40, 50, 60));
    engine.m_effect.m_effectCounter = 30;
    c.effect(engine, 1000);
    for (int led = 0; led < kLeds; ++led) {
      const LedColor colour = engine.m_frame.GetLedColor(led);
      EXPECT_EQ(colour.alpha, 0) << c.name;
      EXPECT_NE(colour.red | colour.green | colour.blue, 0) << c.name << " carries its colour";
    }
  }
}

TEST(BaseEffects, MultiColorBreathVisitsEveryTwelfthWheelStep) {
  LightEngineState engine;
  lighting::SetLedCount(engine, kLeds);
  engine.m_lightInfo.Store(Setting(4, 0, 0, 1));
  // Counting down, the first breath runs the ramp from 127 to 0.
  for (int expected = 127; expected >= 0; --expected) {
    lighting::EffectBreathing(engine);
    ASSERT_EQ(engine.m_effect.m_effectCounter, expected);
  }
  std::vector<int> visited = {engine.m_effect.m_colorIndex};
  for (int breath = 0; breath < 12; ++breath) {
    for (int tick = 0; tick < 128; ++tick) lighting::EffectBreathing(engine);
    visited.push_back(engine.m_effect.m_colorIndex);
  }
  const std::vector<int> expected = {16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 0, 16};
  EXPECT_EQ(visited, expected);
}

TEST(LedFrame, IndicesOutsideTheFrameAreIgnoredAndCountsAreClamped) {
  LightEngineState engine;
  lighting::SetLedCount(engine, 15);
  const LedColor colour{1, 2, 3, 4};
  engine.m_frame.SetLedColor(14, colour);
  engine.m_frame.SetLedColor(-1, colour);
  engine.m_frame.SetLedColor(15, colour);
  EXPECT_EQ(engine.m_frame.GetLedColor(14), colour);
  EXPECT_EQ(engine.m_frame.GetLedColor(15), LedColor{});
  EXPECT_EQ(engine.m_frame.GetLedColor(-1), LedColor{});
  EXPECT_EQ(engine.m_frame.GetLedColor(13), LedColor{});

  // The same count again still clears every colour and light-list item.
  engine.m_lightList[3].SelectItem = 1;
  lighting::SetLedCount(engine, 15);
  EXPECT_EQ(engine.m_frame.GetLedColor(14), LedColor{});
  EXPECT_EQ(engine.m_lightList, std::vector<LightInfo>(15));

  // A count from a device or a file is clamped to the 170 LEDs the engine serves.
  struct Case {
    int count, stored;
  };
  for (const Case& c : {Case{500, 170}, Case{170, 170}, Case{-3, 0}, Case{0, 0}}) {
    lighting::SetLedCount(engine, c.count);
    EXPECT_EQ(engine.m_frame.GetLedCount(), c.stored) << c.count;
    EXPECT_EQ(static_cast<int>(engine.m_lightList.size()), c.stored) << c.count;
  }
}

TEST(SharedLightInfo, StoresAndLoadsAllFourteenBytes) {
  LightInfo info;
  BYTE* bytes = reinterpret_cast<BYTE*>(&info);
  for (int i = 0; i < 14; ++i) bytes[i] = static_cast<BYTE>(0xA0 + i);
  lighting::SharedLightInfo shared;
  EXPECT_EQ(shared.Load(), LightInfo{});
  shared.Store(info);
  EXPECT_EQ(shared.Load(), info);
}

TEST(DecayGlow, CurvesOfTheLightModes) {
  struct Case {
    BYTE mode;
    std::vector<int> levels;  // from 255, each after one more step, down to 0
  };
  auto tail = [](std::vector<int> head, int from) {
    for (int g = from; g >= 0; --g) head.push_back(g);
    return head;
  };
  const Case cases[] = {
      {0, tail({215, 175, 135, 95, 65, 35, 20, 12}, 11)},
      {20, tail({210, 165, 120, 85, 60, 50, 40, 30, 25, 20, 15}, 14)},
      {5, tail({215, 175, 135, 95, 65, 35, 25, 17, 9}, 8)},
      {7, tail({215, 175, 135, 95, 65, 35, 25, 17, 9}, 8)},
  };
  for (const Case& c : cases) {
    lighting::LightEffectState effect;
    effect.m_glowLevel[3] = 255;
    std::vector<int> levels;
    for (std::size_t step = 0; step < c.levels.size(); ++step) {
      lighting::DecayGlow(effect, 3, c.mode);
      levels.push_back(int(effect.m_glowLevel[3]));
    }
    EXPECT_EQ(levels, c.levels) << "mode " << int(c.mode);
    lighting::DecayGlow(effect, 3, c.mode);
    EXPECT_EQ(int(effect.m_glowLevel[3]), 0) << "0 stays 0, mode " << int(c.mode);
    EXPECT_EQ(int(effect.m_glowLevel[2]), 0) << "other LEDs untouched";
  }
  // An LED index past the 170 glow levels is ignored: nothing of the effect state changes.
  lighting::LightEffectState effect;
  for (int i = 0; i < lighting::kMaxLeds; ++i) {
    effect.m_glowLevel[i] = 200;
    effect.m_ledWheelIndex[i] = 200;
  }
  for (int led : {170, 200, 255}) lighting::DecayGlow(effect, static_cast<BYTE>(led), 0);
  for (int i = 0; i < lighting::kMaxLeds; ++i) {
    ASSERT_EQ(int(effect.m_glowLevel[i]), 200) << i;
    ASSERT_EQ(int(effect.m_ledWheelIndex[i]), 200) << i;
  }
}

TEST(DecayGlow, EveryRuleAtItsBoundAndJustBelow) {
  struct Case {
    BYTE mode;
    std::vector<std::pair<int, int>> steps;  // level before, level after one step
  };
  const std::vector<std::pair<int, int>> other = {{128, 88}, {127, 97}, {64, 34}, {63, 53},
                                                  {32, 22},  {31, 23},  {17, 9},  {16, 15},
                                                  {1, 0},    {0, 0}};
  const Case cases[] = {
      {0,
       {{128, 88}, {127, 97}, {64, 34}, {63, 48}, {32, 17}, {31, 23}, {17, 9}, {16, 15}, {1, 0},
        {0, 0}}},
      {20, {{255, 210}, {144, 99}, {143, 103}, {128, 88}, {127, 92}, {112, 77}, {111, 81},
            {96, 66},   {95, 70},  {80, 55},   {79, 59},  {64, 44},  {63, 53},  {32, 22},
            {31, 26},   {17, 12},  {16, 15},   {1, 0},    {0, 0}}},
      {1, other},
      {6, other},
      {255, other},
  };
  for (const Case& c : cases) {
    for (const auto& [before, after] : c.steps) {
      lighting::LightEffectState effect;
      effect.m_glowLevel[169] = static_cast<BYTE>(before);
      lighting::DecayGlow(effect, 169, c.mode);
      EXPECT_EQ(int(effect.m_glowLevel[169]), after) << "mode " << int(c.mode) << " from " << before;
    }
  }
}

std::string RingText(const lighting::LightEffectState& effect) {
  std::string text;
  for (const auto& entry : effect.m_ring) text += entry ? char('0' + entry) : '.';
  return text;
}

TEST(EffectRing, RotatesWholeOrInPart) {
  struct Case {
    const char* before;
    int n;
    bool right;
    const char* after;
  };
  const Case cases[] = {
      // Only the first n entries turn; positions n..22 stay.
      {".......1.......2.......", 8, true, "1..............2......."},
      {"1..............2.......", 8, false, ".......1.......2......."},
      {"12.....................", 8, true, ".12...................."},
      {"......................1", 23, true, "1......................"},
      {"1......................", 23, false, "......................1"},
      {"1......................", 99, false, "......................1"},  // n above 23 is 23
      {"12.....................", 1, true, "12....................."},   // n below 2: nothing
      {"12.....................", -4, false, "12....................."},
  };
  for (const Case& c : cases) {
    lighting::LightEffectState effect;
    for (int p = 0; p < lighting::kRingSize; ++p) {
      effect.m_ring[p] = c.before[p] == '.' ? 0 : c.before[p] - '0';
    }
    lighting::RotateRingPart(effect, c.n, c.right);
    EXPECT_EQ(RingText(effect), c.after) << c.before << " n " << c.n << (c.right ? " right" : " left");
  }

  lighting::LightEffectState effect;
  effect.m_ring[22] = 1;
  lighting::RotateRing(effect, true);
  EXPECT_EQ(RingText(effect), "1......................");
  lighting::RotateRing(effect, false);
  EXPECT_EQ(RingText(effect), "......................1");
}

TEST(EffectRing, TriggerGlowsSetPositionsAndClearEmptiesTheBuffers) {
  lighting::LightEffectState effect;
  effect.m_ring[3] = 1;
  effect.m_ring[12] = 1;
  lighting::TriggerRingGlow(effect);
  EXPECT_EQ(int(effect.m_glowLevel[3]), 255);
  EXPECT_EQ(int(effect.m_glowLevel[12]), 0) << "the base serves ring positions 0..8";
  EXPECT_EQ(int(effect.m_glowLevel[4]), 0);

  lighting::TriggerRingGlow(effect, 13);  // the pad and headset pass their LED count
  EXPECT_EQ(int(effect.m_glowLevel[12]), 255);
  lighting::TriggerRingGlow(effect, 400);  // clamped to the ring

  effect.m_glowLevel[169] = 9;
  lighting::ClearEffectBuffers(effect);
  for (const auto& level : effect.m_glowLevel) ASSERT_EQ(int(level), 0);
  EXPECT_EQ(RingText(effect), ".......................");
}

// A key button as the preview sees it.
struct FakeButton {
  bool visible = true;
  DWORD colour = 255;
  int alpha = 200;
  BYTE shown = 0;
  int calls = 0;

  bool IsVisible() const { return visible; }
  bool SetLightColor(DWORD c, int a, BYTE s) {
    const bool changed = c != colour || a != alpha || s != shown;
    colour = c;
    alpha = a;
    shown = s;
    ++calls;
    return changed;
  }
};

TEST(ShowLightFrame, ColorsVisibleLedButtonsWithTheirLed) {
  LightEngineState engine;
  lighting::SetLedCount(engine, 4);
  for (int led = 0; led < 4; ++led) {
    engine.m_frame.SetLedColor(led, LedColor{BYTE(0x10 + led), 0x20, 0x30, BYTE(0x40 + led)});
  }
  FakeButton b0, hidden, b3, extra;
  hidden.visible = false;
  // LED 1's button is missing, LED 2's hidden; an entry past the LED count is not an LED.
  std::vector<FakeButton*> buttons = {&b0, nullptr, &hidden, &b3, &extra};

  EXPECT_FALSE(lighting::ShowLightFrame(engine.m_frame, false, buttons));
  EXPECT_EQ(b0.calls + hidden.calls + b3.calls + extra.calls, 0) << "no light control";

  EXPECT_TRUE(lighting::ShowLightFrame(engine.m_frame, true, buttons));
  EXPECT_EQ(b0.colour, 0x203010u);  // red | blue << 8 | green << 16
  EXPECT_EQ(b0.alpha, 0x40);
  EXPECT_EQ(b0.shown, 1);
  EXPECT_EQ(b3.colour, 0x203013u);
  EXPECT_EQ(b3.alpha, 0x43);
  EXPECT_EQ(hidden.calls, 0);
  EXPECT_EQ(extra.calls, 0);

  // A button list shorter than the frame colours what it has.
  std::vector<FakeButton*> shorter = {&b0};
  EXPECT_FALSE(lighting::ShowLightFrame(engine.m_frame, true, shorter)) << "the same colours again";
  EXPECT_EQ(b0.calls, 2);

  // Any one LED that changes, in colour or alpha only, is a change.
  engine.m_frame.SetLedColor(3, LedColor{0x13, 0x20, 0x30, 0x44});
  EXPECT_TRUE(lighting::ShowLightFrame(engine.m_frame, true, buttons));
  EXPECT_FALSE(lighting::ShowLightFrame(engine.m_frame, true, buttons));
}

}  // namespace
