/*
 * Draws two kinds of custom lighting into the engine's frame: a sequence of timed steps that fill
 * or sweep all LEDs, and a light list that gives single LEDs their own layer. PlayLightSequence is
 * called once per round; it copies the current step under the sequence lock, moves the player's
 * counters, draws by step type and goes to the next step when the time is up. ComposeFrame draws
 * the layers under the frame lock from state kept per LED, which ReplaceLightList must reset for a
 * new list. NextLayerChange reads that same state to tell a paced loop when composing will next
 * change something. Both replace functions notify the loop after unlocking.
 */
#include "device_core/light_sequence.h"

#include <algorithm>
#include <utility>

#include "device_core/light_effects.h"
#include "device_core/light_helpers.h"
#include "device_core/light_pacing.h"

namespace lighting {

using namespace detail;

namespace {

// Frame-threshold rows that pace the step types.
constexpr int kBreathingStepRow = 2;
constexpr int kStaticStepRow = 3;
constexpr int kBlinkStepRow = 4;
constexpr int kWaveStepRow = 4;
// The spectrum step's own thresholds by speed 0..4; higher speeds run on every call.
constexpr BYTE kSpectrumStepThreshold[] = {8, 6, 4, 2, 1};

// Speeds 5 and up get 0 instead of reading past the five entries; the frame counter has reached at
// least 1 by the time it is compared, so 0 lets every call through.
BYTE SpectrumStepThreshold(BYTE speed) {
  return speed < std::size(kSpectrumStepThreshold) ? kSpectrumStepThreshold[speed] : 0;
}

// Where the step counter of each type returns to 0. Comparing with ">=" brings a counter left
// high by another step type into range at its next increase.
constexpr int kBreathingCounterEnd = kBreathingRampLength;
// The static step draws without the counter, so this end only keeps the value in range.
constexpr int kStaticCounterEnd = 9;
constexpr int kBlinkCounterEnd = kBreathingRampLength;
constexpr int kWheelCounterEnd = kColorWheelHues;

// Steps the list can be played from: the count it was loaded with, never past the list.
int PlayableSteps(const LightEngineState& engine) {
  // A negative count gives 0 and one beyond the list gives the list's size, so an index from 0 up
  // to but excluding the result is valid. Callers hold the sequence lock, as both values can be
  // replaced.
  return std::clamp(engine.m_stepCount, 0, static_cast<int>(engine.m_sequence.size()));
}

// Items of a light list that have an LED: below the LED count (at most kMaxLeds).
int AppliedItems(const LightEngineState& engine, const std::vector<LightInfo>& items) {
  return std::min(static_cast<int>(items.size()), engine.m_frame.GetLedCount());
}

// Items whose layer state a reset sets up: every item the state has room for.
int ResetItems(const std::vector<LightInfo>& items) {
  // This can exceed the LED count, so items beyond the frame's present end get their state set up
  // too.
  return std::min(static_cast<int>(items.size()), kMaxLeds);
}

bool IsLayer(const LightInfo& item, LightLayerType type) {
  return item.SelectItem == static_cast<BYTE>(type);
}

}  // namespace

void ReplaceLightSequence(LightEngineState& engine, std::vector<LedEffectStep> steps) {
  CSingleLock lock(&engine.m_sequenceLock, TRUE);
  engine.m_sequence.swap(steps);
  // Index and count change under the same lock as the list, so the player cannot pair an old index
  // with the new steps.
  engine.m_stepIndex = 0;
  engine.m_stepCount = static_cast<int>(engine.m_sequence.size());
  lock.Unlock();
  // Notifying after the unlock spares a woken loop from running into a lock this call still holds.
  engine.m_changes.Notify();
  // The old list is freed here, outside the lock.
}

void PlayLightSequence(LightEngineState& engine, DWORD now) {
  SequencePlayerState& player = engine.m_player;
  // The first call takes its own time as the start, so the first step gets its full duration.
  if (!player.m_started) {
    player.m_started = true;
    player.m_stepStartTime = now;
  }

  {
    // The lock covers only the choice and copy of the step. Drawing then works on the copy in the
    // player, so a list replaced meanwhile does not pull the step away.
    CSingleLock lock(&engine.m_sequenceLock, TRUE);
    const int steps = PlayableSteps(engine);
    if (engine.m_stepIndex < 0 || engine.m_stepIndex >= steps) engine.m_stepIndex = 0;
    if (steps == 0) {
      // Unlocked first, so that the sequence lock is not held while the frame is darkened.
      lock.Unlock();
      EffectOff(engine);
      return;
    }
    const LedEffectStep& step = engine.m_sequence[static_cast<std::size_t>(engine.m_stepIndex)];
    player.m_step = step.AsLightInfo();
    player.m_stepDuration = static_cast<DWORD>(step.Time);
  }

  ++player.m_frameCounter;
  const LightInfo& step = player.m_step;
  switch (static_cast<LedStepType>(step.SelectItem)) {
    case LedStepType::kBreathing:
      // With a threshold of 4, three calls leave the frame alone; the fourth moves the ramp by
      // one, draws and starts the count again.
      if (player.m_frameCounter >= FrameThreshold(kBreathingStepRow, step.Speed)) {
        if (++player.m_stepCounter >= kBreathingCounterEnd) {
          player.m_stepCounter = 0;
          // A completed breath moves a multi-colour breathing step 16 wheel positions on, as
          // the breathing effect does.
          player.m_breathWheel = WheelPosition(player.m_breathWheel + 16u);
        }
        player.m_frameCounter = 0;
        SequenceStepBreathing(engine, step, static_cast<BYTE>(player.m_stepCounter));
      }
      break;
    case LedStepType::kStatic:
      if (player.m_frameCounter >= FrameThreshold(kStaticStepRow, step.Speed)) {
        if (++player.m_stepCounter >= kStaticCounterEnd) player.m_stepCounter = 0;
        player.m_frameCounter = 0;
        SequenceStepStatic(engine, step);
      }
      break;
    case LedStepType::kBlink:
      // Unlike the other types, blink moves its counter and runs its step on every call, because
      // the toggle goes by the clock. The counter only supplies the hue at a toggle, and the
      // threshold below merely restarts the frame counter.
      if (++player.m_stepCounter >= kBlinkCounterEnd) player.m_stepCounter = 0;
      if (player.m_frameCounter >= FrameThreshold(kBlinkStepRow, step.Speed)) {
        player.m_frameCounter = 0;
      }
      SequenceStepBlink(engine, step, static_cast<BYTE>(player.m_stepCounter), now);
      break;
    case LedStepType::kWave:
      if (player.m_frameCounter >= FrameThreshold(kWaveStepRow, step.Speed)) {
        if (++player.m_stepCounter >= kWheelCounterEnd) player.m_stepCounter = 0;
        player.m_frameCounter = 0;
        SequenceStepWave(engine, step, static_cast<BYTE>(player.m_stepCounter));
      }
      break;
    case LedStepType::kSpectrum:
      if (player.m_frameCounter >= SpectrumStepThreshold(step.Speed)) {
        if (++player.m_stepCounter >= kWheelCounterEnd) player.m_stepCounter = 0;
        player.m_frameCounter = 0;
        SequenceStepSpectrum(engine, step, static_cast<BYTE>(player.m_stepCounter));
      }
      break;
    default:
      // Type 3 and unknown types leave the frame as it is for the step's duration.
      break;
  }
  // The default branch never restarts the frame counter, so it is bounded here.
  if (player.m_frameCounter >= 255) player.m_frameCounter = 0;

  // The comparison is strict: a step of 100 ms begun at 1000 ends with the first call at 1101 or
  // later. The frame drawn above still belongs to the old step; the new one draws from the next
  // call.
  if (static_cast<DWORD>(now - player.m_stepStartTime) > player.m_stepDuration) {
    {
      CSingleLock lock(&engine.m_sequenceLock, TRUE);
      // The playable count is read again because the list may have been replaced since the step
      // was copied. Past the last step the sequence starts over.
      if (++engine.m_stepIndex >= PlayableSteps(engine)) engine.m_stepIndex = 0;
    }
    player.m_stepStartTime = now;
  }
}

// The colour stays at full value and the breath lies in the alpha alone: a level of 200 with a
// ramp value of 128 gives 200 * 128 >> 8 = 100.
void SequenceStepBreathing(LightEngineState& engine, const LightInfo& step, BYTE counter) {
  const RgbTriple colour =
      step.MultiColor ? ColorWheelTable[WheelPosition(engine.m_player.m_breathWheel)]
                      : FixedColor(step);
  const BYTE alpha = Scale(BrightnessLevel(step.Light), BreathingRampTable[RampPosition(counter)]);
  engine.m_frame.Fill(WithAlpha(colour, alpha));
}

void SequenceStepStatic(LightEngineState& engine, const LightInfo& step) {
  engine.m_frame.Fill(WithAlpha(FixedColor(step), BrightnessLevel(step.Light)));
}

void SequenceStepBlink(LightEngineState& engine, const LightInfo& step, BYTE counter, DWORD now) {
  SequencePlayerState& player = engine.m_player;
  // The period follows the speed in the engine's light setting, not step.Speed.
  const DWORD period = BlinkPeriodMs(engine.m_lightInfo.Load().Speed);
  if (static_cast<DWORD>(now - player.m_blinkLastToggle) >= period) {
    player.m_blinkPhase = player.m_blinkPhase ? 0 : 1;
    player.m_blinkLastToggle = now;
    // The hue is fixed at the toggle and held until the next one, so it does not run on with the
    // counter during a lit phase. A counter of 10 picks position 24.
    player.m_blinkWheel = WheelPosition(counter + 14u);
  }
  if (!player.m_blinkPhase) {
    engine.m_frame.Fill(kDark);
    return;
  }
  const RgbTriple colour =
      step.MultiColor ? ColorWheelTable[WheelPosition(player.m_blinkWheel)] : FixedColor(step);
  engine.m_frame.Fill(WithAlpha(colour, BrightnessLevel(step.Light)));
}

void SequenceStepWave(LightEngineState& engine, const LightInfo& step, BYTE counter) {
  const BYTE level = BrightnessLevel(step.Light);
  // Start position: one past the counter forwards, 192 - counter backwards (8-bit arithmetic),
  // each brought into 0..191.
  BYTE position = step.Fx == 0 ? WheelPosition(counter + 1u)
                               : static_cast<BYTE>(192 - counter);
  // Backwards, counter 0 gives 192, one past the wheel, and becomes 191; counter 1 gives 191
  // directly.
  if (step.Fx != 0 && position >= kColorWheelHues) position = kColorWheelHues - 1;
  const int count = engine.m_frame.GetLedCount();
  if (step.MultiColor) {
    for (int led = 0; led < count; ++led) {
      engine.m_frame.SetLedColor(led, WithAlpha(ColorWheelTable[position], level));
      // Neighbouring LEDs lie 12 hues apart. The position wraps by subtraction to keep the
      // spacing: 185 leads to 197 and so to 5, where WheelPosition would jump to 0.
      position = static_cast<BYTE>(position + 12);
      if (position >= kColorWheelHues) position = static_cast<BYTE>(position - kColorWheelHues);
    }
    return;
  }
  const RgbTriple colour = FixedColor(step);
  for (int led = 0; led < count; ++led) {
    // In one colour the wave is a curve of brightness. The position moves before it is used, so
    // the modulo brings even the first LED's start into the curve table.
    position = static_cast<BYTE>((position + 12) % kWaveCurveLength);
    engine.m_frame.SetLedColor(led, WithAlpha(colour, Scale(level, WaveCurveTable[position])));
  }
}

// Only the step's brightness counts here; its colour and multi-colour flag are not read, and all
// LEDs share one hue.
void SequenceStepSpectrum(LightEngineState& engine, const LightInfo& step, BYTE counter) {
  engine.m_frame.Fill(
      WithAlpha(ColorWheelTable[WheelPosition(counter)], BrightnessLevel(step.Light)));
}

// Every call moves the ramp, so the pace of the breath depends on how often layers are composed. A
// reset clears the state and then draws a first pass as usual.
void ApplyLayerBreath(LightEngineState& engine, const std::vector<LightInfo>& items, bool reset) {
  CSingleLock lock(&engine.m_frameLock, TRUE);
  LightLayerState& layers = engine.m_layers;
  if (reset) {
    layers.m_breathRamp.fill(0);
    layers.m_breathWheel.fill(0);
  }
  const int count = AppliedItems(engine, items);
  for (int led = 0; led < count; ++led) {
    const LightInfo& item = items[static_cast<std::size_t>(led)];
    if (!item.Present || !IsLayer(item, LightLayerType::kBreath)) continue;
    // The colour is read before the wheel moves, so the pass that ends a breath still uses the old
    // hue and the next pass takes the new one.
    const RgbTriple colour =
        item.MultiColor ? ColorWheelTable[layers.m_breathWheel[led]] : FixedColor(item);
    // A higher speed skips more of the ramp: speed 2 moves 6 entries per pass.
    BYTE ramp = static_cast<BYTE>(layers.m_breathRamp[led] + item.Speed + 4);
    if (ramp >= kBreathingRampLength) {
      // A completed breath moves the LED one wheel position on, up to the last hue.
      ramp = 0;
      if (layers.m_breathWheel[led] < kColorWheelHues - 1) ++layers.m_breathWheel[led];
    }
    layers.m_breathRamp[led] = ramp;
    engine.m_frame.SetLedColor(
        led, WithAlpha(colour, Scale(BrightnessLevel(item.Light), BreathingRampTable[ramp])));
  }
}

void ApplyLayerStatic(LightEngineState& engine, const std::vector<LightInfo>& items) {
  CSingleLock lock(&engine.m_frameLock, TRUE);
  const int count = AppliedItems(engine, items);
  for (int led = 0; led < count; ++led) {
    const LightInfo& item = items[static_cast<std::size_t>(led)];
    // The type code alone decides here; unlike breath and spectrum, Present is not checked.
    if (!IsLayer(item, LightLayerType::kStatic)) continue;
    engine.m_frame.SetLedColor(led, WithAlpha(FixedColor(item), BrightnessLevel(item.Light)));
  }
}

void ApplyLayerSpectrum(LightEngineState& engine, const std::vector<LightInfo>& items,
                        bool reset) {
  CSingleLock lock(&engine.m_frameLock, TRUE);
  LightLayerState& layers = engine.m_layers;
  if (reset) {
    const int count = ResetItems(items);
    for (int led = 0; led < count; ++led) {
      const LightInfo& item = items[static_cast<std::size_t>(led)];
      if (!item.Present) continue;
      // The threshold is worked out only on a reset, so a changed speed in the list takes effect
      // through ReplaceLightList, not by editing an item in place.
      layers.m_spectrumThreshold[led] = FrameThreshold(kBreathingStepRow, item.Speed);
      layers.m_spectrumCounter[led] = 0;
      layers.m_spectrumWheel[led] = 0;
    }
  }
  const int count = AppliedItems(engine, items);
  for (int led = 0; led < count; ++led) {
    const LightInfo& item = items[static_cast<std::size_t>(led)];
    if (!item.Present || !IsLayer(item, LightLayerType::kSpectrum)) continue;
    // The wheel colours the item whatever its multi-colour flag says.
    if (++layers.m_spectrumCounter[led] >= layers.m_spectrumThreshold[led]) {
      layers.m_spectrumCounter[led] = 0;
      layers.m_spectrumWheel[led] = WheelPosition(layers.m_spectrumWheel[led] + 1u);
    }
    engine.m_frame.SetLedColor(led, WithAlpha(ColorWheelTable[layers.m_spectrumWheel[led]],
                                              BrightnessLevel(item.Light)));
  }
}

void ApplyLayerBlink(LightEngineState& engine, const std::vector<LightInfo>& items, bool reset,
                     DWORD now) {
  CSingleLock lock(&engine.m_frameLock, TRUE);
  LightLayerState& layers = engine.m_layers;
  if (reset) {
    const int count = ResetItems(items);
    for (int led = 0; led < count; ++led) {
      layers.m_blinkPeriod[led] = BlinkPeriodMs(items[static_cast<std::size_t>(led)].Speed);
      // A last toggle of 0 makes the pass below toggle at once when the clock has reached the
      // period, so a new blink item normally starts lit.
      layers.m_blinkLastToggle[led] = 0;
      layers.m_blinkPhase[led] = 0;
      layers.m_blinkWheel[led] = 0;
    }
  }
  const int count = AppliedItems(engine, items);
  for (int led = 0; led < count; ++led) {
    const LightInfo& item = items[static_cast<std::size_t>(led)];
    if (!IsLayer(item, LightLayerType::kBlink)) continue;
    // However late the call comes, it toggles once and measures the next period from now, so
    // missed toggles are not made up.
    if (static_cast<DWORD>(now - layers.m_blinkLastToggle[led]) >= layers.m_blinkPeriod[led]) {
      layers.m_blinkPhase[led] = layers.m_blinkPhase[led] ? 0 : 1;
      layers.m_blinkLastToggle[led] = now;
      // The wheel moves on toggles to dark as well, so lit phases lie 28 hues apart: 14, then 42
      // after a dark phase at 28.
      layers.m_blinkWheel[led] = WheelPosition(layers.m_blinkWheel[led] + 14u);
    }
    if (!layers.m_blinkPhase[led]) {
      engine.m_frame.SetLedColor(led, kDark);
      continue;
    }
    const RgbTriple colour =
        item.MultiColor ? ColorWheelTable[layers.m_blinkWheel[led]] : FixedColor(item);
    engine.m_frame.SetLedColor(led, WithAlpha(colour, BrightnessLevel(item.Light)));
  }
}

void ApplyLayerOff(LightEngineState& engine, const std::vector<LightInfo>& items) {
  CSingleLock lock(&engine.m_frameLock, TRUE);
  const int count = AppliedItems(engine, items);
  for (int led = 0; led < count; ++led) {
    if (IsLayer(items[static_cast<std::size_t>(led)], LightLayerType::kOff)) {
      engine.m_frame.SetLedColor(led, kDark);
    }
  }
}

void ComposeFrame(LightEngineState& engine, DWORD now) {
  // Held over all layers, so the list cannot be swapped halfway and others who take the lock see
  // no partly composed frame. The layer functions lock again inside, so this lock must allow its
  // owner to re-enter. LEDs that no layer draws keep the colour already in the frame.
  CSingleLock lock(&engine.m_frameLock, TRUE);
  const std::vector<LightInfo>& items = engine.m_lightList;
  ApplyLayerBreath(engine, items, false);
  ApplyLayerStatic(engine, items);
  ApplyLayerSpectrum(engine, items, false);
  ApplyLayerBlink(engine, items, false, now);
  ApplyLayerOff(engine, items);
}

void ReplaceLightList(LightEngineState& engine, std::vector<LightInfo> items, DWORD now) {
  CSingleLock lock(&engine.m_frameLock, TRUE);
  engine.m_lightList.swap(items);
  const std::vector<LightInfo>& list = engine.m_lightList;
  // The resets run before the unlock, so no compose can use the new list with the old list's
  // ramps, periods or thresholds. They also draw a first pass; static and off items appear with
  // the next compose.
  ApplyLayerBreath(engine, list, true);
  ApplyLayerBlink(engine, list, true, now);
  ApplyLayerSpectrum(engine, list, true);
  lock.Unlock();
  engine.m_changes.Notify();
  // The old list is freed here, outside the lock.
}

RoundChange NextLayerChange(LightEngineState& engine, DWORD now) {
  CSingleLock lock(&engine.m_frameLock, TRUE);
  const std::vector<LightInfo>& items = engine.m_lightList;
  const LightLayerState& layers = engine.m_layers;
  RoundChange change;
  const int count = AppliedItems(engine, items);
  for (int led = 0; led < count; ++led) {
    const LightInfo& item = items[static_cast<std::size_t>(led)];
    // These conditions mirror the checks in the layer functions, including where Present counts,
    // and must change together with them. Otherwise a loop could sleep through a moving layer.
    const bool every = (item.Present && (IsLayer(item, LightLayerType::kBreath) || IsLayer(item, LightLayerType::kSpectrum))) ||
                       (IsLayer(item, LightLayerType::kBlink) && layers.m_blinkPeriod[led] == 0);
    if (every) {
      change.everyRound = true;
      return change;
    }
    if (!IsLayer(item, LightLayerType::kBlink)) continue;
    const DWORD elapsed = now - layers.m_blinkLastToggle[led];
    const DWORD period = layers.m_blinkPeriod[led];
    // An overdue toggle is reported as now. With a last toggle at 1000, a period of 500 and now at
    // 1200, the result is 1500.
    const DWORD at = elapsed >= period ? now : now + (period - elapsed);
    // Keeps the earliest toggle of all blink items. With an empty list or only static and off
    // items, nothing is set and layers give the loop no reason to wake.
    if (!change.at || !Reached(at, *change.at)) change.at = at;
  }
  return change;
}

}  // namespace lighting
