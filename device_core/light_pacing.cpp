/*
 * Lets a lighting loop sleep through rounds that would change nothing, while keeping the tick
 * count those rounds would have left. PacedLoop::Run alternates between Advance and a wait on the
 * stop and change events. In PacedRounds, Advance first settles the time since the last call, by
 * running the planned round or by counting skipped ticks, and then plans the next acting round.
 * The tick counter and the threshold saved with the plan link the two halves: slept ticks are
 * counted by the threshold that was in force when the sleep began.
 */
#include "device_core/light_pacing.h"

#include "device_core/light_tables.h"
#include "platform/win/winclock.h"

namespace lighting {

// With count 3, threshold 5 and n 9, the step falls on the second tick, and the 7 ticks after it
// leave a count of 7 % 5 = 2.
int SkipCount(int count, int threshold, unsigned n) {
  if (n == 0) return count;
  if (threshold <= 1) return 0;
  const unsigned first = TicksToStep(count, threshold);
  if (n < first) return count + static_cast<int>(n);
  return static_cast<int>((n - first) % static_cast<unsigned>(threshold));
}

unsigned TicksToStep(int count, int threshold) {
  return count + 1 >= threshold ? 1u : static_cast<unsigned>(threshold - count);
}

// The gap to the wanted moment is rounded up to whole thresholds. Count 3, threshold 5 and 11 ms
// ahead give first 2 and needed 6, hence tick 7, which lies 14 ms on.
unsigned TicksToStepAtOrAfter(int count, int threshold, DWORD msAhead) {
  const unsigned first = TicksToStep(count, threshold);
  const unsigned needed = (msAhead + kTickSpacingMs - 1) / kTickSpacingMs;
  if (first >= needed || threshold < 1) return first;
  const unsigned t = static_cast<unsigned>(threshold);
  return first + (needed - first + t - 1) / t * t;
}

void AppendEngineSnapshot(const LightEngineState& engine, SnapshotBytes& out) {
  const int leds = engine.m_frame.GetLedCount();
  // The LED count is part of the snapshot, so a change of the frame's length shows as a change
  // too.
  AppendBytes(out, leds);
  BYTE* words = out.Grow(static_cast<std::size_t>(leds) * sizeof(DWORD));
  for (int led = 0; led < leds; ++led, words += sizeof(DWORD)) {
    const DWORD word = engine.m_frame.GetLedWord(led);
    std::memcpy(words, &word, sizeof word);
  }
  const LightEffectState& e = engine.m_effect;
  AppendBytes(out, e.m_effectCounter);
  AppendBytes(out, e.m_colorIndex);
  AppendBytes(out, e.m_blinkPhase);
  AppendBytes(out, e.m_lastToggleTime);
  AppendAtomicBytes(out, e.m_glowLevel);
  AppendAtomicBytes(out, e.m_ledWheelIndex);
  AppendAtomicBytes(out, e.m_ring);
}

DWORD BlinkToggleAt(const LightEngineState& engine, DWORD now) {
  const DWORD period = BlinkPeriodMs(engine.m_lightInfo.Load().Speed);
  // The unsigned difference stays right when the clock wraps. A last toggle at 1000, a period of
  // 500 and now at 1200 give 1500.
  const DWORD elapsed = now - engine.m_effect.m_lastToggleTime;
  return elapsed >= period ? now : now + (period - elapsed);
}

// --- PacedLoop.

void PacedLoop::Run(HANDLE stop) {
  Restart();
  // What changed before the start is read by the first Advance.
  ResetEvent(m_change.Get());
  // The stop event comes first because WaitForMultipleObjects reports the lowest signalled index,
  // so a stop wins over a change pending at the same time.
  const HANDLE events[2] = {stop, m_change.Get()};
  bool changed = true;
  for (;;) {
    const std::optional<DWORD> next = Advance(GetTickCount(), changed);
    if (m_onAdvance) m_onAdvance();
    DWORD woken = WAIT_TIMEOUT;
    do {
      // A wait on the clock may end a fraction of a millisecond before the tick count shows the
      // moment: the rest is waited out without a new Advance.
      DWORD timeout = INFINITE;
      if (next) {
        const DWORD now = GetTickCount();
        // A moment already past waits 0; the plain unsigned difference would come out as a wait of
        // many days.
        timeout = Reached(now, *next) ? 0 : *next - now;
      }
      m_stats->timed.store(next.has_value());
      m_stats->wakeAt.store(next.value_or(0));
      m_stats->waits.fetch_add(1);
      woken = WaitForMultipleObjects(2, events, FALSE, timeout);
    } while (woken == WAIT_TIMEOUT && next && !Reached(GetTickCount(), *next));
    if (woken != WAIT_OBJECT_0 + 1 && woken != WAIT_TIMEOUT) return;
    m_stats->wakes.fetch_add(1);
    changed = woken == WAIT_OBJECT_0 + 1;
  }
}

// --- PacedRounds.

std::optional<DWORD> PacedRounds::Advance(DWORD now, bool changed) {
  if (m_running) {
    // The rounds up to now, by the plan of the last call: the acting round, when it has come, runs
    // (at now, the moment the thread woke for it), the others only count.
    if (m_plan && Reached(now, *m_plan)) {
      // Only the ticks before the acting round are counted here, since RunRound counts its own.
      SkipTo(*m_plan - 1);
      m_before.Clear();
      Snapshot(m_before);
      const bool stepped = RunRound(now);
      m_after.Clear();
      Snapshot(m_after);
      m_fresh = false;
      // A round without a step tells nothing about what the step would do, so with equal bytes it
      // leaves m_settled as it was.
      if (m_after != m_before) m_settled = false;
      else if (stepped) m_settled = true;
    } else {
      SkipTo(now);
    }
  }
  // This follows the catch-up because the time slept belongs to the old plan. m_fresh then makes
  // Plan name the very next round.
  if (changed) {
    m_settled = false;
    m_fresh = true;
  }
  const bool first = !m_started;
  if (first) {
    m_started = true;
    m_ticks.count = 0;
    m_ticks.noted = m_tickInFirstRound ? now - 1 : now;
  }
  if (Halted()) {
    m_running = false;
    m_plan.reset();
    return m_plan;
  }
  if (!m_running) {
    // Running again: the first round comes 1 ms on and counts a tick.
    if (!first) m_ticks.noted = now - 1;
    m_running = true;
    m_settled = false;
    m_fresh = true;
  }
  m_plan = Plan(now);
  return m_plan;
}

void PacedRounds::Restart() {
  m_started = false;
  m_running = false;
  m_settled = false;
  m_fresh = false;
  m_plan.reset();
}

void PacedRounds::SkipTo(DWORD until) {
  if (!Reached(until, m_ticks.noted)) return;
  const unsigned n = (until - m_ticks.noted) / kTickSpacingMs;
  // Only whole spacings move the last tick: from 100 up to 105 it becomes 104 with 2 ticks, and
  // the odd millisecond is left for the next call.
  m_ticks.noted += n * kTickSpacingMs;
  if (m_planThreshold == kEveryRound || m_planThreshold == kNoStep) {
    m_ticks.count += static_cast<int>(n);
  } else {
    m_ticks.count = SkipCount(m_ticks.count, m_planThreshold, n);
  }
}

DWORD PacedRounds::NextRound(DWORD now) const { return m_roundMs == 1 ? now + 1 : m_ticks.noted + m_roundMs; }

DWORD PacedRounds::FirstRoundAtOrAfter(DWORD now, DWORD at) const {
  const DWORD next = NextRound(now);
  if (Reached(next, at)) return next;
  if (m_roundMs == 1) return at;
  // Rounds lie m_roundMs apart from the last tick.
  const DWORD rounds = (at - m_ticks.noted + m_roundMs - 1) / m_roundMs;
  // With rounds 2 ms apart, a last tick at 100 and a wanted moment of 105, three rounds are needed
  // and the result is 106.
  return m_ticks.noted + rounds * m_roundMs;
}

std::optional<DWORD> PacedRounds::Plan(DWORD now) {
  const int threshold = Threshold();
  m_planThreshold = threshold;
  const DWORD next = NextRound(now);
  if (m_fresh || threshold == kEveryRound || threshold == 0) return next;
  const RoundChange rest = NextRoundChange(now);
  if (rest.everyRound) return next;
  // While unsettled, the step is planned at its next due tick instead of being passed over.
  if (StepAlwaysActs()) m_settled = false;

  std::optional<DWORD> plan;
  // Keeps the earliest moment offered. If none is offered the plan stays empty, and the loop
  // sleeps on its events alone.
  auto take = [&plan](DWORD at) {
    if (!plan || !Reached(at, *plan)) plan = at;
  };
  if (threshold != kNoStep) {
    const DWORD noted = m_ticks.noted;
    const int count = m_ticks.count;
    if (count >= threshold) {
      take(next);  // a lower threshold: the step is due at once
    } else if (!m_settled) {
      take(noted + TicksToStep(count, threshold) * kTickSpacingMs);
    } else if (const std::optional<DWORD> at = StepChangesAt(now)) {
      const DWORD ahead = Reached(noted, *at) ? 0 : *at - noted;
      take(noted + TicksToStepAtOrAfter(count, threshold, ahead) * kTickSpacingMs);
    }
  }
  if (rest.at) take(FirstRoundAtOrAfter(now, *rest.at));
  return plan;
}

}  // namespace lighting
