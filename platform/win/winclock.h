// The one clock of the program: the tick count, the local time and sleeping.
//
// In normal runs it follows the system clocks. A test switches it to manual mode and steps it:
// then GetTickCount, GetLocalTime, Sleep, every wait time-out and every window timer follow the
// stepped time only, so tests never sleep for real.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/win/wintypes.h"

// Milliseconds since an arbitrary start, wrapping at 2^32 like the Windows tick count.
DWORD GetTickCount();
// Local wall-clock time with milliseconds.
void GetLocalTime(SYSTEMTIME* st);
// Blocks the calling thread for ms milliseconds of the clock (in manual mode: until the clock has
// been stepped that far).
void Sleep(DWORD ms);

namespace platform {

class Clock {
 public:
  // Milliseconds on the clock's own monotonic scale (64-bit, never wraps).
  static std::uint64_t NowMs();

  // Manual mode, for tests. startTick is what GetTickCount returns now; startLocal is the local
  // time at this instant. Both then move only by Advance.
  static void UseManual(DWORD startTick, const SYSTEMTIME& startLocal);
  static void UseManual(DWORD startTick = 1000);
  static void UseReal();
  static bool IsManual();
  // Moves manual time forward and wakes every wait whose deadline has come.
  static void Advance(std::uint32_t ms);
  // Manual mode: how many threads are blocked in a wait that has a deadline (Sleep, a wait with
  // a time-out, a message loop with a timer armed). Tests wait for a worker to be blocked before
  // they step the clock, so that the worker's deadline is counted from the right instant.
  static std::size_t TimedWaiters();
  // Spins (in real time, up to a generous bound) until at least n threads are in timed waits.
  static bool WaitForTimedWaiters(std::size_t n);
  // Manual mode: the thread sleeps in a wait with a deadline and nothing has ended that sleep yet
  // (no step of the clock, no signal of what it watches). Such a thread has seen every step and
  // signal made before the call, so a test may step the clock for it alone, whatever other
  // threads are waiting for the clock at the same time.
  static bool SleepsTimed(std::thread::id thread);
};

}  // namespace platform
