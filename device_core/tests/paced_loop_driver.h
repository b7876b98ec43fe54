// Runs a lighting loop two ways on the stepping clock and records what it shows: as the
// per-round loop, the test calling its round every millisecond (the reference), and as the paced
// loop, the test standing in for its thread: it calls Restart and Advance at the start, at the moment each
// Advance names and whenever the loop's change event is set, as the thread's wait would end, and
// steps the clock from one such moment to the next. Changes of the loop's inputs are made at the
// same milliseconds in both runs, after the rounds of that millisecond. Both runs are driven by
// the test's own thread, so they are exact and repeatable.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device_core/light_engine.h"
#include "device_core/light_info.h"
#include "device_core/light_pacing.h"
#include "platform/win/winclock.h"
#include "platform/win/winsync.h"

namespace paced_test {

// What a run shows at a moment (LED words, sent bytes, counts): noted whenever it changes.
using View = std::vector<DWORD>;
struct Sample {
  DWORD at;  // ms after the start
  View view;
};
using Recording = std::vector<Sample>;
struct Change {
  DWORD at;  // ms after the start, 1 or later
  std::function<void()> apply;
};

// A light setting at brightness 3, counting forwards.
inline LightInfo Setting(BYTE mode, BYTE speed, BYTE multi, BYTE red = 40, BYTE green = 200, BYTE blue = 90) {
  LightInfo info;
  info.SelectItem = mode;
  info.Light = 3;
  info.Speed = speed;
  info.Fx = 1;
  info.MultiColor = multi;
  info.Red = red;
  info.Green = green;
  info.Blue = blue;
  return info;
}

// A step of a light sequence.
inline LedEffectStep SequenceStep(BYTE type, BYTE brightness, BYTE speed, BYTE multi, BYTE red, int timeMs) {
  LedEffectStep step;
  step.LEDREGMode = type;
  step.LEDBrightness = brightness;
  step.LEDSpeed = speed;
  step.LEDMultiColor = multi;
  step.red = red;
  step.Time = timeMs;
  return step;
}

inline View FrameOf(const lighting::LedFrame& frame) {
  View words(static_cast<std::size_t>(frame.GetLedCount()));
  for (int led = 0; led < frame.GetLedCount(); ++led) words[static_cast<std::size_t>(led)] = PackLedColor(frame.GetLedColor(led));
  return words;
}

inline void Note(Recording& r, DWORD at, View view) {
  if (r.empty() || r.back().view != view) r.push_back(Sample{at, std::move(view)});
}

// The reference: round(now) at every millisecond from start + 1 to start + duration; the changes
// of a millisecond follow its round.
inline Recording RunReference(DWORD duration, const std::function<void(DWORD)>& round, const std::vector<Change>& changes,
                              const std::function<View()>& view) {
  const DWORD start = GetTickCount();
  Recording r;
  Note(r, 0, view());
  std::size_t next = 0;
  for (DWORD t = 1; t <= duration; ++t) {
    platform::Clock::Advance(1);
    round(start + t);
    while (next < changes.size() && changes[next].at == t) changes[next++].apply();
    Note(r, t, view());
  }
  return r;
}

// The paced loops (in the order their threads would act within one millisecond), from their
// start at the clock's present moment. Returns the recording; wakes receives the number of
// Advance calls after the first ones.
inline Recording RunPaced(DWORD duration, const std::vector<lighting::PacedLoop*>& loops, const std::vector<Change>& changes,
                          const std::function<View()>& view, unsigned* wakes = nullptr) {
  const DWORD start = GetTickCount();
  std::vector<std::optional<DWORD>> due(loops.size());
  unsigned advances = 0;
  auto signalled = [](lighting::PacedLoop* loop) {
    return WaitForSingleObject(loop->ChangeEventHandle(), 0) == WAIT_OBJECT_0;
  };
  // Every loop whose change event is set wakes, until none is (a loop may change another's input).
  auto wakeChanged = [&] {
    for (bool any = true; any;) {
      any = false;
      for (std::size_t i = 0; i < loops.size(); ++i) {
        if (!signalled(loops[i])) continue;
        due[i] = loops[i]->Advance(GetTickCount(), true);
        ++advances;
        any = true;
      }
    }
  };
  for (std::size_t i = 0; i < loops.size(); ++i) {
    loops[i]->Restart();
    ResetEvent(loops[i]->ChangeEventHandle());
    due[i] = loops[i]->Advance(start, true);
  }
  Recording r;
  Note(r, 0, view());
  std::size_t next = 0;
  DWORD t = 0;
  while (t < duration) {
    DWORD to = duration;
    for (const auto& d : due)
      if (d) to = std::min<DWORD>(to, std::max<DWORD>(*d - start, t + 1));
    if (next < changes.size()) to = std::min(to, changes[next].at);
    platform::Clock::Advance(to - t);
    t = to;
    const DWORD now = start + t;
    for (std::size_t i = 0; i < loops.size(); ++i) {
      const bool changed = signalled(loops[i]);
      if (!changed && !(due[i] && lighting::Reached(now, *due[i]))) continue;
      due[i] = loops[i]->Advance(now, changed);
      ++advances;
    }
    wakeChanged();
    while (next < changes.size() && changes[next].at == t) changes[next++].apply();
    wakeChanged();
    Note(r, t, view());
  }
  if (wakes != nullptr) *wakes = advances;
  return r;
}

// Where the thread of a paced loop sleeps, read from its statistics and from its wait.
struct LoopSleep {
  // It sleeps in a wait begun after the first `after` waits of its statistics, which nothing has
  // ended yet: it has seen every change made before, and the clock may move.
  bool asleep = false;
  std::optional<DWORD> until;  // the tick count that wait ends at; none: on its events alone
};
// watched: an object that wait watches (the loop's stop or change event).
inline LoopSleep SleepOf(const lighting::LoopStats& stats, HANDLE watched, unsigned after = 0) {
  const unsigned waits = stats.waits.load();
  LoopSleep sleep;
  if (stats.timed.load()) sleep.until = stats.wakeAt.load();
  // The wait counted last is the one asleep: the next is counted before it begins.
  sleep.asleep = waits > after && platform::SleepsOn(watched) && stats.waits.load() == waits;
  return sleep;
}

// The same views in the same order, each shown within tolerance ms of the reference's.
inline ::testing::AssertionResult SameViews(const Recording& reference, const Recording& paced, DWORD tolerance = 0) {
  const std::size_t n = std::min(reference.size(), paced.size());
  for (std::size_t i = 0; i < n; ++i) {
    const DWORD a = reference[i].at, b = paced[i].at;
    const DWORD gap = a > b ? a - b : b - a;
    const bool same = reference[i].view == paced[i].view;
    if (!same || gap > tolerance)
      return ::testing::AssertionFailure() << "view " << i << " of " << reference.size() << ": the reference shows it at " << a
                                           << " ms, the paced loop " << (same ? "the same" : "another view") << " at " << b
                                           << " ms (" << paced.size() << " views)";
  }
  if (reference.size() != paced.size())
    return ::testing::AssertionFailure() << reference.size() << " views in the reference, " << paced.size()
                                         << " in the paced loop; the first " << n << " agree";
  return ::testing::AssertionSuccess();
}

}  // namespace paced_test
