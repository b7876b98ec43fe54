// Light sequences (custom light effects: steps played one after another for their durations) and
// per-LED layers (light-list items that override single LEDs of the frame). Both write into the
// engine's LED frame.
#pragma once

#include <vector>

#include "device_core/light_engine.h"

namespace lighting {

// Step types of a sequence: "LEDREGMode" of a ".light" file's "LEDEffectList" item. Stored in
// files: never renumber. 3 and any other value show nothing new.
enum class LedStepType : BYTE {
  kBreathing = 0,
  kStatic = 1,
  kBlink = 2,
  kWave = 4,
  kSpectrum = 5,
};

// Item types of the light list: "LEDREGMode" of a profile's "LightList" item. Stored in files:
// never renumber. Note that these codes differ from the step types above.
enum class LightLayerType : BYTE {
  kBreath = 0,
  kStatic = 1,
  kBlink = 2,
  kSpectrum = 3,
  kOff = 4,
};

// Replaces the step list under the sequence lock: index 0, count = the new length. The player's
// own state and its step start time carry on.
void ReplaceLightSequence(LightEngineState& engine, std::vector<LedEffectStep> steps);

// One player call per lighting-thread tick: plays the current step (the off effect for an empty
// list) and moves on to the next step once the step's Time has passed, cycling through the list.
void PlayLightSequence(LightEngineState& engine, DWORD now);

// Frames of one step. step carries the step's type, brightness, speed, direction, multi-colour
// flag and colour in the LightInfo layout; counter is the player's step counter. A counter past
// its table counts as 0.
void SequenceStepBreathing(LightEngineState& engine, const LightInfo& step, BYTE counter);
void SequenceStepStatic(LightEngineState& engine, const LightInfo& step);
// The blink period is that of the device's own light setting speed, not the step's.
void SequenceStepBlink(LightEngineState& engine, const LightInfo& step, BYTE counter, DWORD now);
void SequenceStepWave(LightEngineState& engine, const LightInfo& step, BYTE counter);
void SequenceStepSpectrum(LightEngineState& engine, const LightInfo& step, BYTE counter);

// One layer kind of a light list applied to the frame: item i overrides LED i when it is of the
// layer's type (breath and spectrum also need the present flag). Items at or past the LED count
// are not applied. With reset the layer's per-LED state is first set up anew. Each takes the
// frame lock (recursively, when the caller holds it already).
void ApplyLayerBreath(LightEngineState& engine, const std::vector<LightInfo>& items, bool reset);
void ApplyLayerStatic(LightEngineState& engine, const std::vector<LightInfo>& items);
void ApplyLayerSpectrum(LightEngineState& engine, const std::vector<LightInfo>& items, bool reset);
void ApplyLayerBlink(LightEngineState& engine, const std::vector<LightInfo>& items, bool reset,
                     DWORD now);
void ApplyLayerOff(LightEngineState& engine, const std::vector<LightInfo>& items);

// After every lighting-thread tick: under the frame lock, the breath, static, spectrum, blink and
// off layers of the light list, none with reset. An LED whose item matches no layer keeps what
// the mode's effect computed.
void ComposeFrame(LightEngineState& engine, DWORD now);

// The light-list half of applying a profile: under the frame lock, replaces the light list as a
// whole and applies the breath, blink and spectrum layers with reset, in that order.
void ReplaceLightList(LightEngineState& engine, std::vector<LightInfo> items, DWORD now);

}  // namespace lighting
