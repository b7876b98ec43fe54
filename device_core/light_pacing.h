// How a lighting loop paces itself. The lighting threads render in rounds of the program clock:
// a round every millisecond (the mouse, the keyboard, the light synchronisation) or every second
// one (the pad and the headset: a 1 ms wait and a 1 ms pause), a tick counted in a round that
// lies 2 ms or more after the last counted one, the mode's step when the tick count reaches its
// frame threshold, blink periods, sequence steps and layer toggles by their times. Most rounds
// change nothing: the count moves on and nothing else. A paced loop wakes only for the rounds
// that change something. It works out when the next such round comes, sleeps on its stop and
// change events until then, and on waking counts the rounds it slept through as they would have
// counted. The frames it renders, and the millisecond of each, are those of the per-round loop.
//
// Threads: a loop's Advance and Run belong to its thread (or to a test that drives it in its
// stead); the change event is set by any thread that changes what the loop reads (through the
// ChangeNotifier it watches); the statistics are read from any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "device_core/change_notifier.h"
#include "device_core/light_engine.h"
#include "platform/win/winsync.h"

namespace lighting {

// Counted ticks lie at least this far apart on the clock.
inline constexpr DWORD kTickSpacingMs = 2;

// The tick count of a lighting loop.
struct TickCounter {
  DWORD noted = 0;  // the tick count of the clock at the last counted tick
  int count = 0;
  // The tick of a round at now: counted when now lies kTickSpacingMs or more past the last one.
  void Tick(DWORD now) {
    if (now - noted < kTickSpacingMs) return;
    noted = now;
    ++count;
  }
};

// The count after n ticks whose rounds change nothing: each tick adds 1, and the count returns to
// 0 when it reaches threshold (the step then runs and changes nothing).
int SkipCount(int count, int threshold, unsigned n);
// The tick (1: the next one) at which the count reaches threshold; 1 when it has already.
unsigned TicksToStep(int count, int threshold);
// The first tick, counted from the last one, whose step lies at least msAhead after the last
// tick: the steps fall on TicksToStep, then every threshold ticks. threshold must be 1 or more.
unsigned TicksToStepAtOrAfter(int count, int threshold, DWORD msAhead);

// The wake-ups of a paced loop, for tests and benchmarks.
struct LoopStats {
  std::atomic<unsigned> waits{0};    // waits begun
  std::atomic<unsigned> wakes{0};    // waits that ended by their time or by a change
  std::atomic<bool> timed{false};    // the wait begun last ends at a tick count, not only on the events
  std::atomic<DWORD> wakeAt{0};      // that tick count
};

// The tick count of the clock lies at or past at (the difference taken as signed, so that a
// count that wrapped still compares).
inline bool Reached(DWORD now, DWORD at) { return static_cast<std::int32_t>(now - at) >= 0; }

// The bytes of a snapshot. A snapshot is taken twice a wake: the storage is kept from one to the
// next, so that filling it is plain stores.
class SnapshotBytes {
 public:
  void Clear() { m_size = 0; }
  // Room for n more bytes at the end: where they go.
  BYTE* Grow(std::size_t n) {
    if (m_size + n > m_bytes.size()) m_bytes.resize(std::max(m_size + n, 2 * m_bytes.size()));
    BYTE* at = m_bytes.data() + m_size;
    m_size += n;
    return at;
  }
  void Push(BYTE value) { *Grow(1) = value; }
  std::size_t Size() const { return m_size; }
  const BYTE* Data() const { return m_bytes.data(); }
  friend bool operator==(const SnapshotBytes& a, const SnapshotBytes& b) {
    return a.m_size == b.m_size && (a.m_size == 0 || std::memcmp(a.Data(), b.Data(), a.m_size) == 0);
  }

 private:
  std::vector<BYTE> m_bytes;  // its size: the storage; the first m_size bytes are the snapshot
  std::size_t m_size = 0;
};

// Appends the raw bytes of a value to a snapshot.
template <class T>
void AppendBytes(SnapshotBytes& out, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(out.Grow(sizeof(T)), &value, sizeof(T));
}
// Appends the bytes of a range of atomic bytes (each read relaxed).
template <class Range>
void AppendAtomicBytes(SnapshotBytes& out, const Range& values) {
  BYTE* at = out.Grow(std::size(values));
  // Unrolled: the loads of atomics are not merged, but the loop's own steps are spared.
#pragma GCC unroll 8
  for (const auto& value : values) *at++ = value.load(std::memory_order_relaxed);
}
// Appends the LED frame and the effect state of an engine (counters, blink, glow levels, wheel
// indices, ring): what the base and device effects change.
void AppendEngineSnapshot(const LightEngineState& engine, SnapshotBytes& out);
// The tick count at which the blink effect toggles when it is called (now or later).
DWORD BlinkToggleAt(const LightEngineState& engine, DWORD now);

// What a round changes by itself beside its step: in every round, or from a tick count on.
struct RoundChange {
  bool everyRound = false;
  std::optional<DWORD> at;
};
// What composing the per-LED layers changes by itself (read under the frame lock): a breathing or
// spectrum item, or a blink item of period 0, in every compose; else the first blink item's next
// toggle.
RoundChange NextLayerChange(LightEngineState& engine, DWORD now);

// A loop that sleeps until its next acting moment or a change of its inputs.
class PacedLoop {
 public:
  PacedLoop() = default;
  virtual ~PacedLoop() = default;
  PacedLoop(const PacedLoop&) = delete;
  PacedLoop& operator=(const PacedLoop&) = delete;

  // Brings the loop to now: what it would have done up to now is done (the acting moment that
  // has come is run, the rest counted). changed: an input changed since the last call (true at
  // the first). Returns the tick count of the next acting moment; none when nothing acts until an
  // input changes.
  virtual std::optional<DWORD> Advance(DWORD now, bool changed) = 0;
  // Back to the state of a loop whose thread starts: the next Advance is the first.
  virtual void Restart() {}

  // The auto-reset event that wakes the loop: set by the notifiers it watches (Watch) and by Wake.
  HANDLE ChangeEventHandle() const { return m_change.Get(); }
  void Watch(ChangeNotifier& notifier) { m_change.Watch(notifier); }
  void Wake() { m_change.Set(); }
  const LoopStats& Stats() const { return *m_stats; }
  // Counts the waits into stats (it outlives the loop) instead of the loop's own.
  void CountInto(LoopStats& stats) { m_stats = &stats; }
  // Runs fn on the loop's thread after every Advance (set before the thread starts).
  void OnAdvance(std::function<void()> fn) { m_onAdvance = std::move(fn); }

  // The thread body: Restart, then Advance at the start and at every wake, a sleep on stop and the change event
  // up to the moment Advance names (or on the events only) in between. Returns once stop is set
  // (or a wait fails).
  void Run(HANDLE stop);

 private:
  ChangeEvent m_change;
  LoopStats m_ownStats;
  LoopStats* m_stats = &m_ownStats;
  std::function<void()> m_onAdvance;
};

// A lighting loop of counted rounds (the per-round loop's round is RunRound).
class PacedRounds : public PacedLoop {
 public:
  // Thresholds of a mode beside the counts of ticks: a step in every round (the sequence), and
  // no step at all (a mode without one; the count goes on).
  static constexpr int kEveryRound = -1;
  static constexpr int kNoStep = -2;

  // ticks: the loop's tick count (it outlives this object). roundMs: 1, a round every
  // millisecond, or 2, a round every second one and each round a tick. At the start the count
  // returns to 0 and its last tick is taken as now (the first tick comes 2 ms on) or, with
  // tickInFirstRound, as 1 ms before (the first round, 1 ms on, is a tick). After a halt the
  // first round comes 1 ms after the loop runs again, and counts a tick.
  PacedRounds(TickCounter& ticks, DWORD roundMs, bool tickInFirstRound)
      : m_ticks(ticks), m_roundMs(roundMs), m_tickInFirstRound(tickInFirstRound) {}

  std::optional<DWORD> Advance(DWORD now, bool changed) override;
  void Restart() override;

 protected:
  // --- What the loop tells (on the loop's thread).
  // The rounds do nothing and count nothing (the link closed, the light held, nothing synced).
  virtual bool Halted() = 0;
  // The frame threshold of the current mode at its speed, kEveryRound or kNoStep.
  virtual int Threshold() = 0;
  // One round at now as the per-round loop runs it: its tick, the step when due, the rest of the
  // round. True when the step ran.
  virtual bool RunRound(DWORD now) = 0;
  // Appends what a round can change and later rounds read: the frame, the effect's counters and
  // buffers. Equal bytes around a step that ran show a step that changed nothing: with the same
  // inputs the next steps change nothing either, but by the clock (StepChangesAt).
  virtual void Snapshot(SnapshotBytes& out) = 0;
  // Once the step changes nothing: the tick count from which it will change something by the
  // clock alone (the blink's next toggle); none when it will not.
  virtual std::optional<DWORD> StepChangesAt(DWORD /*now*/) { return std::nullopt; }
  // The step reads what changes by itself outside the loop (the screen): it always acts.
  virtual bool StepAlwaysActs() { return false; }
  // What the rest of a round changes by itself: in every round (breathing or spectrum layers, a
  // restart the loop owes itself), or from a tick count on (a blink layer's toggle).
  virtual RoundChange NextRoundChange(DWORD /*now*/) { return {}; }

 private:
  // Counts the ticks up to until as rounds that change nothing count them.
  void SkipTo(DWORD until);
  // The next round after now; the first round at or after at.
  DWORD NextRound(DWORD now) const;
  DWORD FirstRoundAtOrAfter(DWORD now, DWORD at) const;
  std::optional<DWORD> Plan(DWORD now);

  TickCounter& m_ticks;
  const DWORD m_roundMs;
  const bool m_tickInFirstRound;
  bool m_started = false;
  bool m_running = false;        // not halted at the last call
  bool m_settled = false;        // the last step changed nothing and no input changed since
  bool m_fresh = false;          // an input changed since the last round that ran
  std::optional<DWORD> m_plan;   // the acting round named at the last call
  int m_planThreshold = 0;       // the threshold the rounds up to the plan count by
  SnapshotBytes m_before, m_after;
};

}  // namespace lighting
