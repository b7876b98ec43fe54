#pragma once

#include "platform/win/winclock.h"

// Puts the program clock in manual mode for one test.
struct ManualClock {
  explicit ManualClock(DWORD startTick = 1000) { platform::Clock::UseManual(startTick); }
  ~ManualClock() { platform::Clock::UseReal(); }
  void Advance(std::uint32_t ms) { platform::Clock::Advance(ms); }
};
