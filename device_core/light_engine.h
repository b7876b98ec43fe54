// The lighting state a device object carries: its LED frame, its light setting, the effect
// counters and buffers, the per-LED layers with the light list, and the light sequence with its
// player. The effects (light_effects.h) and the sequence player and layers (light_sequence.h) are
// functions over this state and the time they are told; the device's lighting thread only
// supplies ticks.
//
// Threads: the lighting thread runs the effects, the player and the layer composition; the
// user-interface thread stores the light setting, replaces the light list and the sequence when a
// profile is applied, restarts the ring and reads the frame for the preview; the mouse's
// input-report thread triggers single LEDs. What more than one of them touches is either atomic
// or guarded by one of the two locks, which are never held together.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "device_core/change_notifier.h"
#include "device_core/led_color.h"
#include "device_core/light_info.h"
#include "platform/win/winsync.h"

namespace lighting {

// The engine serves at most this many LEDs; an LED count from a file or a device is clamped to it.
inline constexpr int kMaxLeds = 170;
// Entries of the effect ring.
inline constexpr int kRingSize = 23;

// One LED colour word per LED (red in the low byte, alpha in the high byte) and the LED count.
// Every entry is stored and loaded as one atomic word, so the preview reads the frame without a
// lock while the lighting thread writes it. The storage is fixed: a count change never moves it.
class LedFrame {
 public:
  int GetLedCount() const { return m_count.load(std::memory_order_relaxed); }
  // Clamps count to 0..kMaxLeds, stores it and sets every colour to zero (also when the count
  // does not change).
  void SetLedCount(int count);

  // A negative index or one not below the LED count is ignored.
  void SetLedColor(int led, LedColor colour) {
    if (led >= 0 && led < GetLedCount()) {
      m_words[led].store(PackLedColor(colour), std::memory_order_relaxed);
    }
  }
  // All zero bytes for an index outside the frame.
  LedColor GetLedColor(int led) const {
    if (led < 0 || led >= GetLedCount()) return LedColor{};
    return UnpackLedColor(m_words[led].load(std::memory_order_relaxed));
  }
  // The packed colour word (PackLedColor) of an LED; 0 for an index outside the frame.
  DWORD GetLedWord(int led) const {
    if (led < 0 || led >= GetLedCount()) return 0;
    return m_words[led].load(std::memory_order_relaxed);
  }
  // Every LED below the LED count.
  void Fill(LedColor colour);

 private:
  std::atomic<int> m_count{0};
  std::array<std::atomic<DWORD>, kMaxLeds> m_words{};
};

// The device's light setting. The user-interface thread stores it; the lighting thread loads it
// once per effect call. Bytes 0..7 (all an effect reads) are one atomic word, so an effect never
// sees half of a change.
class SharedLightInfo {
 public:
  // changes (may be null) is told after every Store.
  explicit SharedLightInfo(const ChangeNotifier* changes = nullptr) : m_changes(changes) {}
  void Store(const LightInfo& info);
  LightInfo Load() const;

 private:
  std::atomic<std::uint64_t> m_effectBytes{0};  // LightInfo bytes 0..7
  std::atomic<std::uint64_t> m_otherBytes{0};   // LightInfo bytes 8..13
  const ChangeNotifier* m_changes;
};

// Counters and buffers of the running effect, all zero at start. Switching the mode does not
// reset them: an effect brings a counter it uses as a table index into range on entry.
struct LightEffectState {
  // Written and read by the lighting thread only.
  BYTE m_effectCounter = 0;   // ramp or wheel position; the colour index of the blink effects
  BYTE m_colorIndex = 0;      // wheel or four-colour position of the breathing effects
  BYTE m_blinkPhase = 0;      // 0 off, 1 on
  DWORD m_lastToggleTime = 0; // tick count of the last blink toggle

  // Also written by other threads (the mouse's reactive trigger, the ring restart when a profile
  // is applied), one atomic byte per entry.
  std::array<std::atomic<BYTE>, kMaxLeds> m_glowLevel{};      // fading glow per LED, 0..255
  std::array<std::atomic<BYTE>, kMaxLeds> m_ledWheelIndex{};  // wheel position per LED
  std::array<std::atomic<BYTE>, kRingSize> m_ring{};          // non-zero: a set position
};

// Per-LED state of the layers; used only under the frame lock.
struct LightLayerState {
  std::array<BYTE, kMaxLeds> m_breathRamp{};
  std::array<BYTE, kMaxLeds> m_breathWheel{};
  std::array<DWORD, kMaxLeds> m_blinkPeriod{};  // ms; 0 until a reset: toggles on every compose
  std::array<DWORD, kMaxLeds> m_blinkLastToggle{};
  std::array<BYTE, kMaxLeds> m_blinkPhase{};
  std::array<BYTE, kMaxLeds> m_blinkWheel{};
  std::array<BYTE, kMaxLeds> m_spectrumThreshold{};  // 0 until a reset: advances on every compose
  std::array<BYTE, kMaxLeds> m_spectrumCounter{};
  std::array<BYTE, kMaxLeds> m_spectrumWheel{};
};

// State of the sequence player; used by the lighting thread only. It lives as long as the device:
// loading a new sequence does not restart it.
struct SequencePlayerState {
  LightInfo m_step;            // copy of the current step's setting, taken on every call
  int m_stepCounter = 0;
  int m_frameCounter = 0;
  DWORD m_stepDuration = 0;    // ms, the current step's Time
  DWORD m_stepStartTime = 0;   // tick count when the current step began
  bool m_started = false;      // the start time has been taken (first call)
  BYTE m_breathWheel = 0;      // wheel position of a multi-colour breathing step
  BYTE m_blinkPhase = 0;
  DWORD m_blinkLastToggle = 0;
  BYTE m_blinkWheel = 0;
};

// Everything lighting of one device object.
struct LightEngineState {
  // Told after every change of what the lighting thread renders from that is not its own doing:
  // the light setting, the LED count, the light list and the sequence (by the functions here),
  // and whatever the device classes change beside them (their own settings and triggers). The
  // device's lighting thread sleeps until its next due pass or this.
  ChangeNotifier m_changes;
  LedFrame m_frame;
  SharedLightInfo m_lightInfo{&m_changes};
  LightEffectState m_effect;

  // Guards the light list and the layer state while the layers are applied or the list is
  // replaced. Replacement is always whole (ReplaceLightList), never an emptying in place.
  CCriticalSection m_frameLock;
  std::vector<LightInfo> m_lightList;  // item i belongs to LED i
  LightLayerState m_layers;

  // Guards the step list, the step index and the step count. The player copies the step it plays
  // and runs the step's effect after releasing it.
  CCriticalSection m_sequenceLock;
  std::vector<LedEffectStep> m_sequence;
  int m_stepIndex = 0;
  int m_stepCount = 0;

  SequencePlayerState m_player;
};

// Sizes the frame and the light list to count (clamped to 0..kMaxLeds) and clears them: every
// colour and every light-list item becomes zero, also when the count does not change. The
// light list is replaced under the frame lock.
void SetLedCount(LightEngineState& engine, int count);

}  // namespace lighting
