// The base lighting effects, the glow and ring helpers and the preview of a frame on the device
// picture. Each effect computes one frame into the engine's LED frame from the light setting, the
// effect state and, for the blink effects, the tick count it is given. An effect is a fixed loop
// over at most 170 LEDs: it allocates nothing and takes no lock.
#pragma once

#include <concepts>
#include <vector>

#include "device_core/light_engine.h"
#include "device_core/light_tables.h"

namespace lighting {

// The next position of a cyclic counter, in 8-bit arithmetic. Counting up: current + step, and 0
// once that is max or more. Counting down: current - step, and max - step once that (wrapped) is
// max or more. A current value above max is brought back into range by the same rules.
BYTE NextRampStep(bool up, BYTE max, BYTE current, BYTE step);

// Breathing: the ramp counter runs over BreathingRampTable (up when Fx is set); each completed
// breath moves the colour 16 wheel positions on (multi-colour) or keeps the fixed colour.
void EffectBreathing(LightEngineState& engine);
// Breathing whose colour steps through FourColorTable once per breath.
void EffectBreathingFourColors(LightEngineState& engine);
// Every LED the fixed colour at the brightness level.
void EffectStatic(LightEngineState& engine);
// Every LED one colour walking round the colour wheel.
void EffectSpectrumCycle(LightEngineState& engine);
// On and off every blink period of the speed; each toggle moves the wheel colour 16 positions.
void EffectBlink(LightEngineState& engine, DWORD now);
// Blink whose on colour steps through FourColorTable, one entry per toggle.
void EffectBlinkFourColors(LightEngineState& engine, DWORD now);
// Every LED red, green, blue and alpha 0.
void EffectOff(LightEngineState& engine);

// One decay step of an LED's glow level by the curve of a light mode (0, 20, or any other). An
// LED past the glow buffer is ignored.
void DecayGlow(LightEffectState& effect, BYTE led, BYTE mode);
// Sets the glow level of the LED at every set ring position below positions to 255. The base
// operation serves positions 0..8; the mouse pad and headset pass their LED count. positions is
// clamped to the ring.
inline constexpr int kBaseRingGlowPositions = 9;
void TriggerRingGlow(LightEffectState& effect, int positions = kBaseRingGlowPositions);
// Rotates the first n ring entries by one position (n above 23 counts as 23, below 2 changes
// nothing); entries from n on are untouched. Right moves k to k + 1 and n - 1 to 0.
void RotateRingPart(LightEffectState& effect, int n, bool right);
void RotateRing(LightEffectState& effect, bool right);
// Every glow level and ring entry to 0.
void ClearEffectBuffers(LightEffectState& effect);

// A key button of the device picture as the preview uses it: its visibility, and its light tint
// (colour word red | blue << 8 | green << 16, alpha, shown flag) set under the button's own lock.
template <class Button>
concept LedPreviewButton = requires(Button& button, DWORD colour, int alpha, BYTE shown) {
  { button.IsVisible() } -> std::convertible_to<bool>;
  { button.SetLightColor(colour, alpha, shown) } -> std::convertible_to<bool>;
};

// Shows the frame on the LED buttons: nothing while the device does not hold light control;
// otherwise every LED below the LED count whose entry of ledButtons holds a visible button gives
// that button its colour word and alpha, shown. Missing and hidden buttons are skipped. Runs on
// the user-interface thread and reads the frame without a lock. True when a button's light state
// changed (SetLightColor tells).
template <class Button>
  requires LedPreviewButton<Button>
bool ShowLightFrame(const LedFrame& frame, bool hasLightControl,
                    const std::vector<Button*>& ledButtons) {
  if (!hasLightControl) return false;
  bool changed = false;
  const int count = frame.GetLedCount();
  const int buttons = static_cast<int>(ledButtons.size());
  for (int led = 0; led < count && led < buttons; ++led) {
    Button* button = ledButtons[led];
    if (button == nullptr || !button->IsVisible()) continue;
    const LedColor colour = frame.GetLedColor(led);
    changed = button->SetLightColor(PreviewColorWord(colour), colour.alpha, 1) || changed;
  }
  return changed;
}

}  // namespace lighting
