/*
 * Computes one lighting frame per call: an effect loads the light setting once, advances its
 * counters in m_effect where it has any, picks a colour and a brightness and fills the whole
 * frame. Progress lives only in those counters, so the speed of a breath or colour cycle follows
 * from how often the effect is called, while blinking follows the tick count. The glow and ring
 * helpers work on m_glowLevel and m_ring alone and leave the frame untouched.
 */
#include "device_core/light_effects.h"

#include <algorithm>

#include "device_core/light_helpers.h"

namespace lighting {

using namespace detail;

namespace {

// The two breathing effects: the ramp steps (up when Fx is set); a completed breath moves the
// colour position on, 16 wheel positions or one of the four colours.
void Breathe(LightEngineState& engine, bool fourColors) {
  const LightInfo info = engine.m_lightInfo.Load();
  LightEffectState& effect = engine.m_effect;
  // Both breathing effects share m_colorIndex, so a wheel position left by the other one has to be
  // brought into range before it indexes FourColorTable.
  BYTE position = fourColors ? FourColorPosition(effect.m_colorIndex)
                             : WheelPosition(effect.m_colorIndex);
  effect.m_effectCounter =
      NextRampStep(info.Fx != 0, kBreathingRampLength, effect.m_effectCounter, 1);
  // Zero marks the end of a breath in both directions: counting up it is the wrap, counting down
  // it is the last step before the jump back to the top.
  if (effect.m_effectCounter == 0) {
    position = fourColors ? FourColorPosition(position + 1u) : WheelPosition(position + 16u);
  }
  effect.m_colorIndex = position;
  const RgbTriple colour = fourColors       ? FourColorTable[position]
                           : info.MultiColor ? ColorWheelTable[position]
                                             : FixedColor(info);
  const BYTE alpha = Scale(BrightnessLevel(info.Light), BreathingRampTable[effect.m_effectCounter]);
  engine.m_frame.Fill(WithAlpha(colour, alpha));
}

// The two blink effects: the phase toggles once the speed's blink period has passed since the
// last toggle (a 32-bit unsigned difference, so a wrapping tick count works); each toggle moves
// the colour position on, 16 wheel positions or one of the four colours.
void Blink(LightEngineState& engine, DWORD now, bool fourColors) {
  const LightInfo info = engine.m_lightInfo.Load();
  LightEffectState& effect = engine.m_effect;
  BYTE position = fourColors ? FourColorPosition(effect.m_effectCounter)
                             : WheelPosition(effect.m_effectCounter);
  // With a last toggle at 0xFFFFFFF0 and now at 0x10 the difference is 32 ms.
  if (static_cast<DWORD>(now - effect.m_lastToggleTime) >= BlinkPeriodMs(info.Speed)) {
    effect.m_blinkPhase = effect.m_blinkPhase ? 0 : 1;
    // Taken from now, not from the old time plus the period, so a late call shifts the following
    // toggles instead of causing a burst to catch up.
    effect.m_lastToggleTime = now;
    // The position moves on the switch to dark as well, so successive lit phases lie two steps
    // apart.
    position = fourColors ? FourColorPosition(position + 1u) : WheelPosition(position + 16u);
  }
  // Stored before the dark exit, or the step made when switching off would be lost.
  effect.m_effectCounter = position;
  if (!effect.m_blinkPhase) {
    engine.m_frame.Fill(kDark);
    return;
  }
  const RgbTriple colour = fourColors       ? FourColorTable[position]
                           : info.MultiColor ? ColorWheelTable[position]
                                             : FixedColor(info);
  engine.m_frame.Fill(WithAlpha(colour, BrightnessLevel(info.Light)));
}

}  // namespace

// The result is below max for a step of at least 1 and no more than max, whatever counter another
// effect left, so callers may index a table of max entries with it.
BYTE NextRampStep(bool up, BYTE max, BYTE current, BYTE step) {
  if (up) {
    const BYTE next = static_cast<BYTE>(current + step);
    return next >= max ? 0 : next;
  }
  // The wrap replaces a test for below zero: with max 100 and step 1, 0 becomes 255, which is not
  // below 100, and the result is 99.
  const BYTE next = static_cast<BYTE>(current - step);
  return next >= max ? static_cast<BYTE>(max - step) : next;
}

void EffectBreathing(LightEngineState& engine) { Breathe(engine, false); }

void EffectBreathingFourColors(LightEngineState& engine) { Breathe(engine, true); }

void EffectStatic(LightEngineState& engine) {
  // No counter is touched, so a breathing or blink effect chosen later goes on from where it
  // stopped.
  const LightInfo info = engine.m_lightInfo.Load();
  engine.m_frame.Fill(WithAlpha(FixedColor(info), BrightnessLevel(info.Light)));
}

void EffectSpectrumCycle(LightEngineState& engine) {
  const LightInfo info = engine.m_lightInfo.Load();
  LightEffectState& effect = engine.m_effect;
  // The counter is the wheel position itself; MultiColor is not consulted here.
  effect.m_effectCounter = NextRampStep(info.Fx != 0, kColorWheelHues, effect.m_effectCounter, 1);
  engine.m_frame.Fill(
      WithAlpha(ColorWheelTable[effect.m_effectCounter], BrightnessLevel(info.Light)));
}

void EffectBlink(LightEngineState& engine, DWORD now) { Blink(engine, now, false); }

void EffectBlinkFourColors(LightEngineState& engine, DWORD now) { Blink(engine, now, true); }

void EffectOff(LightEngineState& engine) { engine.m_frame.Fill(kDark); }

void DecayGlow(LightEffectState& effect, BYTE led, BYTE mode) {
  if (led >= kMaxLeds) return;
  struct Rule {
    BYTE atLeast;  // the rule matches a level g >= atLeast
    BYTE loss;
  };
  // Rules in order; the first whose bound the level reaches applies. "g > 16" is "g >= 17".
  static constexpr Rule kMode0[] = {{128, 40}, {64, 30}, {32, 15}, {17, 8}, {1, 1}};
  static constexpr Rule kMode20[] = {{144, 45}, {128, 40}, {112, 35}, {96, 30}, {80, 25},
                                     {64, 20},  {32, 10},  {17, 5},   {1, 1}};
  static constexpr Rule kOther[] = {{128, 40}, {64, 30}, {32, 10}, {17, 8}, {1, 1}};

  // Generic because the rule arrays differ in length.
  auto decay = [&](const auto& rules) {
    std::atomic<BYTE>& level = effect.m_glowLevel[led];
    const BYTE g = level.load(std::memory_order_relaxed);
    for (const Rule& rule : rules) {
      if (g >= rule.atLeast) {
        // No rule's loss exceeds its bound, so the level cannot wrap below 0. In mode 0 a level of
        // 255 runs 215, 175, 135, 95, 65, 35, 20, 12 and then falls by 1 per call; 0 matches no
        // rule and stays.
        level.store(static_cast<BYTE>(g - rule.loss), std::memory_order_relaxed);
        return;
      }
    }
  };
  if (mode == 0) {
    decay(kMode0);
  } else if (mode == 20) {
    decay(kMode20);
  } else {
    decay(kOther);
  }
}

void TriggerRingGlow(LightEffectState& effect, int positions) {
  positions = std::clamp(positions, 0, kRingSize);
  for (int p = 0; p < positions; ++p) {
    // The ring entry stays set, so the next call lights the same LED again unless the ring was
    // rotated or cleared.
    if (effect.m_ring[p].load(std::memory_order_relaxed) != 0) {
      effect.m_glowLevel[p].store(255, std::memory_order_relaxed);
    }
  }
}

void RotateRingPart(LightEffectState& effect, int n, bool right) {
  if (n > kRingSize) n = kRingSize;
  if (n < 2) return;
  auto& ring = effect.m_ring;
  if (right) {
    // Saved first because the loop overwrites it. Running from the top down reads each entry
    // before it is replaced: 1 2 3 4 becomes 4 1 2 3.
    const BYTE last = ring[n - 1].load(std::memory_order_relaxed);
    for (int k = n - 1; k > 0; --k) {
      ring[k].store(ring[k - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    ring[0].store(last, std::memory_order_relaxed);
  } else {
    // The mirror case runs upward for the same reason: 1 2 3 4 becomes 2 3 4 1.
    const BYTE first = ring[0].load(std::memory_order_relaxed);
    for (int k = 0; k < n - 1; ++k) {
      ring[k].store(ring[k + 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    ring[n - 1].store(first, std::memory_order_relaxed);
  }
}

void RotateRing(LightEffectState& effect, bool right) { RotateRingPart(effect, kRingSize, right); }

// The wheel positions per LED and the effect counters are kept.
void ClearEffectBuffers(LightEffectState& effect) {
  for (auto& level : effect.m_glowLevel) level.store(0, std::memory_order_relaxed);
  for (auto& entry : effect.m_ring) entry.store(0, std::memory_order_relaxed);
}

}  // namespace lighting
