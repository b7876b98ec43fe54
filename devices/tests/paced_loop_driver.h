// Runs a lighting loop two ways on the stepping clock and records the frames it shows: as the
// plain per-round pass driven by the test every millisecond (the reference), and as the device's
// own thread, which sleeps until its next acting round; the clock is then stepped from wake to
// wake. Changes of its inputs are applied at the same milliseconds in both runs, after the
// round of that millisecond.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device_core/light_engine.h"
#include "device_core/light_pacing.h"
#include "platform/win/winclock.h"

namespace paced_test {

using Frame = std::vector<DWORD>;
struct Sample {
  DWORD at;  // ms after the start
  Frame frame;
};
using Recording = std::vector<Sample>;
struct Change {
  DWORD at;  // ms after the start
  std::function<void()> apply;
};

inline Frame FrameOf(const lighting::LedFrame& frame) {
  Frame words(static_cast<std::size_t>(frame.GetLedCount()));
  for (int led = 0; led < frame.GetLedCount(); ++led) words[led] = PackLedColor(frame.GetLedColor(led));
  return words;
}

inline void Note(Recording& r, DWORD at, Frame frame) {
  if (r.empty() || r.back().frame != frame) r.push_back(Sample{at, std::move(frame)});
}

// The reference: round(now) every millisecond from start + 1 to start + duration.
inline Recording RunReference(DWORD duration, const std::function<void(DWORD)>& round,
                              const std::vector<Change>& changes, const std::function<Frame()>& frame) {
  const DWORD start = GetTickCount();
  Recording r;
  Note(r, 0, frame());
  std::size_t next = 0;
  for (DWORD t = 1; t <= duration; ++t) {
    platform::Clock::Advance(1);
    round(start + t);
    while (next < changes.size() && changes[next].at == t) changes[next++].apply();
    Note(r, t, frame());
  }
  return r;
}

// Spins (real time, bounded) until the loop has begun a wait after its waits numbered `after`
// and, when that wait has a deadline, sleeps in it: then the clock's timed waiters number more
// than others, those of the other threads of the test.
inline bool WaitForNextWait(const lighting::LoopStats& stats, unsigned after, std::size_t others = 0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (stats.waits.load() <= after) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  if (stats.timed.load()) return platform::Clock::WaitForTimedWaiters(others + 1);
  return true;
}

// The loop's thread, started before the call (its first wait is awaited here): the clock steps
// to each wake the thread asks for and to each change. others: the timed waiters of the other
// threads, counted before the loop's thread started.
inline Recording RunThreaded(DWORD duration, const lighting::LoopStats& stats, const std::vector<Change>& changes,
                             const std::function<Frame()>& frame, std::size_t others) {
  Recording r;
  const DWORD start = GetTickCount();
  auto fail = [] {
    std::fprintf(stderr, "a paced lighting loop did not wait again\n");
    std::fflush(stderr);
    std::_Exit(1);
  };
  unsigned seen = 0;
  if (!WaitForNextWait(stats, 0, others)) fail();
  seen = stats.waits.load();
  Note(r, 0, frame());
  std::size_t next = 0;
  DWORD t = 0;
  while (t < duration) {
    DWORD to = duration;
    const bool timed = stats.timed.load();
    if (timed) to = std::min<DWORD>(to, stats.wakeAt.load() - start);
    if (next < changes.size()) to = std::min(to, changes[next].at);
    if (to < t) to = t;
    platform::Clock::Advance(to - t);
    t = to;
    if (timed && stats.wakeAt.load() - start == t) {
      if (!WaitForNextWait(stats, seen, others)) fail();
      seen = stats.waits.load();
      Note(r, t, frame());
    }
    while (next < changes.size() && changes[next].at == t) {
      changes[next++].apply();
      if (!WaitForNextWait(stats, seen, others)) fail();
      seen = stats.waits.load();
      Note(r, t, frame());
    }
  }
  return r;
}

// The same frames in the same order, each shown within tolerance ms of the reference's.
inline ::testing::AssertionResult SameFrames(const Recording& reference, const Recording& paced, DWORD tolerance) {
  const std::size_t n = std::min(reference.size(), paced.size());
  for (std::size_t i = 0; i < n; ++i) {
    const DWORD a = reference[i].at, b = paced[i].at;
    const DWORD gap = a > b ? a - b : b - a;
    if (reference[i].frame != paced[i].frame || gap > tolerance)
      return ::testing::AssertionFailure() << "frame " << i << ": the reference shows it at " << a
                                           << " ms, the paced loop " << (reference[i].frame != paced[i].frame ? "another frame" : "the same")
                                           << " at " << b << " ms (" << reference.size() << " and " << paced.size()
                                           << " frames)";
  }
  if (reference.size() != paced.size())
    return ::testing::AssertionFailure() << reference.size() << " frames in the reference, " << paced.size()
                                         << " in the paced loop; the first " << n << " agree";
  return ::testing::AssertionSuccess();
}

}  // namespace paced_test
