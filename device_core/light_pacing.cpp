#include "device_core/light_pacing.h"

#include "device_core/light_tables.h"
#include "platform/win/winclock.h"

namespace lighting {

int SkipCount(int count, int threshold, unsigned n) {
  if (n == 0) return count;
  if (threshold <= 1) return 0;
  const unsigned first = count + 1 >= threshold ? 1u : static_cast<unsigned>(threshold - count);
  if (n < first) return count + static_cast<int>(n);
  return static_cast<int>((n - first) % static_cast<unsigned>(threshold));
}

unsigned TicksToStep(int count, int threshold) {
  return count + 1 >= threshold ? 1u : static_cast<unsigned>(threshold - count);
}

unsigned TicksToStepAtOrAfter(int count, int threshold, DWORD msAhead) {
  const unsigned first = TicksToStep(count, threshold);
  const unsigned needed = (msAhead + kTickSpacingMs - 1) / kTickSpacingMs;
  if (first >= needed || threshold < 1) return first;
  const unsigned t = static_cast<unsigned>(threshold);
  return first + (needed - first + t - 1) / t * t;
}

EngineSnapshot EngineSnapshot::Take(const LightEngineState& engine) {
  EngineSnapshot s;
  s.ledCount = engine.m_frame.GetLedCount();
  for (int led = 0; led < s.ledCount; ++led) s.words[led] = PackLedColor(engine.m_frame.GetLedColor(led));
  const LightEffectState& e = engine.m_effect;
  s.effectCounter = e.m_effectCounter;
  s.colorIndex = e.m_colorIndex;
  s.blinkPhase = e.m_blinkPhase;
  s.lastToggleTime = e.m_lastToggleTime;
  for (int i = 0; i < kMaxLeds; ++i) {
    s.glow[i] = e.m_glowLevel[i].load(std::memory_order_relaxed);
    s.wheel[i] = e.m_ledWheelIndex[i].load(std::memory_order_relaxed);
  }
  for (int i = 0; i < kRingSize; ++i) s.ring[i] = e.m_ring[i].load(std::memory_order_relaxed);
  return s;
}

DWORD BlinkToggleIn(const LightEngineState& engine, DWORD now) {
  const DWORD period = BlinkPeriodMs(engine.m_lightInfo.Load().Speed);
  const DWORD elapsed = now - engine.m_effect.m_lastToggleTime;
  return elapsed >= period ? 0 : period - elapsed;
}

PacedWait::Woken PacedWait::Until(DWORD at) {
  const DWORD now = GetTickCount();
  const DWORD ahead = at - now;
  // A tick count behind now (a difference past half the range) has come already.
  return Wait(ahead >= 0x80000000u ? 0 : ahead, true, at);
}

PacedWait::Woken PacedWait::Forever() { return Wait(INFINITE, false, 0); }

PacedWait::Woken PacedWait::Wait(DWORD timeoutMs, bool timed, DWORD at) {
  m_stats.timed.store(timed);
  m_stats.wakeAt.store(at);
  m_stats.waits.fetch_add(1);
  const HANDLE events[2] = {m_stop, m_change};
  const DWORD r = WaitForMultipleObjects(m_change != nullptr ? 2 : 1, events, FALSE, timeoutMs);
  if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) return Woken::kStop;
  m_stats.wakes.fetch_add(1);
  return r == WAIT_OBJECT_0 + 1 ? Woken::kChange : Woken::kTime;
}

}  // namespace lighting
