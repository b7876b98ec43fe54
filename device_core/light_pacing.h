// How a lighting loop paces itself. A lighting thread renders in rounds of the program clock (a
// tick counted every 2 ms, a frame threshold counted in ticks, sequence steps, layer toggles and
// blink periods by their times), but it only wakes for a round that changes something: it works
// out when the next such round comes, sleeps on its stop and change events until then, and on
// waking counts the rounds it slept through as the rounds would have counted them. The pieces
// here are the arithmetic of that count, the tests of what will change next, and the wait.
//
// Threads: everything here runs on the lighting thread that owns it, except the statistics of
// PacedWait, which tests and benchmarks read from any thread.
#pragma once

#include <array>
#include <atomic>
#include <optional>

#include "device_core/light_engine.h"
#include "platform/win/winsync.h"

namespace lighting {

// Counted ticks lie this far apart on the clock.
inline constexpr DWORD kTickSpacingMs = 2;

// The count after n ticks of a round whose frame step changes nothing: each tick adds 1, and the
// count returns to 0 when it reaches threshold (the step then runs and changes nothing).
int SkipCount(int count, int threshold, unsigned n);
// The tick (1 for the next one) at which the count reaches threshold; 1 when it has already.
unsigned TicksToStep(int count, int threshold);
// The first tick, counted from the last one, whose step lies at least msAhead after the last
// tick: the steps fall on TicksToStep, then every threshold ticks. threshold must be 1 or more.
unsigned TicksToStepAtOrAfter(int count, int threshold, DWORD msAhead);

// What a frame step may change: the LED frame and the effect counters and buffers. Two equal
// snapshots taken around a step show a step that changed nothing; with the same setting, time
// aside, every later step changes nothing either.
struct EngineSnapshot {
  int ledCount = 0;
  std::array<DWORD, kMaxLeds> words{};
  BYTE effectCounter = 0, colorIndex = 0, blinkPhase = 0;
  DWORD lastToggleTime = 0;
  std::array<BYTE, kMaxLeds> glow{}, wheel{};
  std::array<BYTE, kRingSize> ring{};

  static EngineSnapshot Take(const LightEngineState& engine);
  bool operator==(const EngineSnapshot&) const = default;
};

// Ms from now until the blink effect toggles at its next call (0: it toggles at the next call).
DWORD BlinkToggleIn(const LightEngineState& engine, DWORD now);

// How the layers of the light list change the frame by themselves from now on (the layer state
// read under the frame lock).
struct LayerPace {
  bool everyCompose = false;       // a breath or spectrum item, or a blink item of period 0
  std::optional<DWORD> toggleIn;   // ms until the first blink item toggles at a compose
};
LayerPace NextLayerChange(LightEngineState& engine, DWORD now);

// The wake-ups of a lighting loop, for tests and benchmarks.
struct LoopStats {
  std::atomic<unsigned> waits{0};    // waits begun
  std::atomic<unsigned> wakes{0};    // waits ended (by time or by a change)
  std::atomic<bool> timed{false};    // the wait begun last has a deadline
  std::atomic<DWORD> wakeAt{0};      // its tick count
};

// The one wait of a lighting loop: on the stop event and the change event, up to a tick count or
// without a limit.
class PacedWait {
 public:
  enum class Woken { kStop, kChange, kTime };
  PacedWait(HANDLE stop, HANDLE change, LoopStats& stats) : m_stop(stop), m_change(change), m_stats(stats) {}
  // Until the tick count at (at once when it has come).
  Woken Until(DWORD at);
  Woken Forever();

 private:
  Woken Wait(DWORD timeoutMs, bool timed, DWORD at);

  HANDLE m_stop;
  HANDLE m_change;
  LoopStats& m_stats;
};

}  // namespace lighting
