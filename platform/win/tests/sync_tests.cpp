#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/tests/clock_guard.h"
#include "platform/win/win.h"

namespace {

// Spins (without sleeping on the clock) until cond holds or a generous real-time bound passes.
template <class F>
bool Eventually(F cond) {
  for (int i = 0; i < 20000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return cond();
}

TEST(Clock, TickCountAndLocalTimeFollowTheSteppedClock) {
  SYSTEMTIME start{};
  start.wYear = 2024;
  start.wMonth = 12;
  start.wDay = 31;
  start.wHour = 23;
  start.wMinute = 59;
  start.wSecond = 59;
  start.wMilliseconds = 900;
  platform::Clock::UseManual(0xFFFFFF00u, start);
  EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
  platform::Clock::Advance(0x200);
  EXPECT_EQ(GetTickCount(), 0x100u) << "the tick count wraps at 32 bits";
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // 900 ms + 512 ms crosses into the new year.
  EXPECT_EQ(now.wYear, 2025);
  EXPECT_EQ(now.wMonth, 1);
  EXPECT_EQ(now.wDay, 1);
  EXPECT_EQ(now.wHour, 0);
  EXPECT_EQ(now.wSecond, 0);
  EXPECT_EQ(now.wMilliseconds, 412);
  EXPECT_EQ(now.wDayOfWeek, 3) << "2025-01-01 is a Wednesday";
  platform::Clock::UseReal();
}

TEST(Events, ManualAndAutoResetSemantics) {
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE autoEv = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "a manual-reset event stays set";
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT) << "an auto-reset event is consumed";

  HANDLE both[2] = {manual, autoEv};
  SetEvent(autoEv);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  SetEvent(manual);
  SetEvent(autoEv);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0) << "lowest signalled index wins";
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT) << "wait-all consumed the auto-reset event";

  CloseHandle(manual);
  CloseHandle(autoEv);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED) << "a closed handle is refused, not used";
  EXPECT_EQ(SetEvent(manual), FALSE);
}

TEST(Events, TimeOutsFollowTheSteppedClock) {
  ManualClock clock;
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> result{0xDEAD};
  HANDLE waiter = StartThread([&] {
    result = WaitForSingleObject(ev, 1000);
    return 0u;
  });
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  clock.Advance(999);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(result.load(), 0xDEADu) << "999 of 1000 ms have passed";
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  clock.Advance(1);
  ASSERT_TRUE(Eventually([&] { return result.load() != 0xDEADu; }));
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);
  JoinThread(waiter);
  CloseHandle(waiter);

  // A signal ends the wait before its time-out.
  result = 0xDEAD;
  waiter = StartThread([&] {
    result = WaitForSingleObject(ev, 1000);
    return 0u;
  });
  SetEvent(ev);
  ASSERT_TRUE(Eventually([&] { return result.load() != 0xDEADu; }));
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  JoinThread(waiter);
  CloseHandle(waiter);
  CloseHandle(ev);
}

TEST(Threads, StopByEventThenJoin) {
  ManualClock clock;
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> ticks{0};
  HANDLE worker = StartThread([&] {
    // The lighting threads' shape: wait 1 ms on the stop event, do one tick.
    while (WaitForSingleObject(stop, 1) == WAIT_TIMEOUT) ++ticks;
    return 7u;
  });
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
    const int before = ticks.load();
    clock.Advance(1);
    ASSERT_TRUE(Eventually([&] { return ticks.load() > before; }));
  }
  EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_TIMEOUT) << "still running";
  SetEvent(stop);
  EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(worker, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(worker);
  CloseHandle(stop);
}

TEST(Threads, CloseWhileRunningLetsTheThreadFinish) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> finished{false};
  HANDLE worker = StartThread([&] {
    WaitForSingleObject(go, INFINITE);
    finished = true;
    return 0u;
  });
  CloseHandle(worker);  // the caller lets go; the thread keeps its own reference
  SetEvent(go);
  EXPECT_TRUE(Eventually([&] { return finished.load(); }));
  CloseHandle(go);
}

// Each wait sleeps on its own and is woken through the objects it watches: waiters on one event
// are all released by it, waiters on another stay asleep, a waiter that leaves on its time-out
// does not take the others' wake-ups with it, and a wait on several objects wakes for any of them.
TEST(Waits, ASignalWakesEveryWaiterOfItsObjectAndNoOther) {
  ManualClock clock;
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE c = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  struct Wait {
    std::vector<HANDLE> objects;
    BOOL all;
    DWORD timeoutMs;
  };
  // {objects, wait-all, time-out}: what each thread waits for.
  const Wait waits[] = {
      {{a}, FALSE, INFINITE},    {{a}, FALSE, 10},          {{b}, FALSE, INFINITE},
      {{b, a}, FALSE, INFINITE}, {{c, b}, FALSE, INFINITE}, {{a, b}, TRUE, INFINITE},
  };
  constexpr DWORD kPending = 0xDEAD;
  std::atomic<DWORD> results[std::size(waits)];
  std::vector<HANDLE> threads;
  for (std::size_t i = 0; i < std::size(waits); ++i) {
    results[i] = kPending;
    threads.push_back(StartThread([&, i] {
      const Wait& w = waits[i];
      results[i] = WaitForMultipleObjects(static_cast<DWORD>(w.objects.size()), w.objects.data(), w.all, w.timeoutMs);
      return 0u;
    }));
  }
  auto settled = [&](std::initializer_list<DWORD> want) {
    return Eventually([&] {
      std::size_t i = 0;
      for (DWORD r : want)
        if (results[i++].load() != r) return false;
      return true;
    });
  };
  // The timed waiter leaves first; the others, on the same event, must still be reachable.
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  clock.Advance(10);
  ASSERT_TRUE(settled({kPending, WAIT_TIMEOUT, kPending, kPending, kPending, kPending}));
  SetEvent(a);
  EXPECT_TRUE(settled({WAIT_OBJECT_0, WAIT_TIMEOUT, kPending, WAIT_OBJECT_0 + 1, kPending, kPending}));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(results[2].load(), kPending) << "a wait on b alone sleeps on";
  EXPECT_EQ(results[5].load(), kPending) << "a wait for both sleeps on";
  SetEvent(b);
  EXPECT_TRUE(settled({WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_OBJECT_0, WAIT_OBJECT_0 + 1, WAIT_OBJECT_0 + 1, WAIT_OBJECT_0}));
  for (HANDLE t : threads) {
    JoinThread(t);
    CloseHandle(t);
  }
  for (HANDLE h : {a, b, c}) CloseHandle(h);
}

// What a test sees of a worker's sleep: asleep until a signal or its time-out ends it, and no
// longer from the moment it is ended, before the worker runs on.
TEST(Waits, AWaitShowsAsleepUntilASignalOrItsTimeOutEndsIt) {
  ManualClock clock;
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE change = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE unwatched = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::mutex gate;  // while the test holds it, a worker whose wait ended cannot wait again
  std::atomic<DWORD> timeout{INFINITE};
  std::atomic<int> wakes{0};
  HANDLE worker = StartThread([&] {
    const HANDLE events[2] = {stop, change};
    while (WaitForMultipleObjects(2, events, FALSE, timeout.load()) != WAIT_OBJECT_0) {
      std::lock_guard lock(gate);
      ++wakes;
    }
    return 0u;
  });
  ASSERT_TRUE(Eventually([&] { return platform::SleepsOn(stop) && platform::SleepsOn(change); }));
  EXPECT_FALSE(platform::SleepsOn(unwatched));
  clock.Advance(1000);
  EXPECT_TRUE(platform::SleepsOn(stop)) << "a step leaves a wait without time-out asleep";
  for (int i = 1; i <= 20; ++i) {
    {
      std::lock_guard lock(gate);
      timeout = 100;
      SetEvent(change);
      ASSERT_FALSE(platform::SleepsOn(stop)) << "signalled, round " << i;
    }
    ASSERT_TRUE(Eventually([&] { return platform::SleepsOn(stop); }));
    EXPECT_EQ(wakes.load(), 2 * i - 1);
    {
      std::lock_guard lock(gate);
      clock.Advance(99);
      ASSERT_TRUE(Eventually([&] { return platform::SleepsOn(change); })) << "1 ms before its time-out";
      clock.Advance(1);
      ASSERT_FALSE(platform::SleepsOn(change)) << "timed out, round " << i;
    }
    ASSERT_TRUE(Eventually([&] { return platform::SleepsOn(stop); }));
    EXPECT_EQ(wakes.load(), 2 * i);
  }
  SetEvent(stop);
  EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
  EXPECT_FALSE(platform::SleepsOn(stop));
  CloseHandle(worker);
  for (HANDLE h : {stop, change, unwatched}) CloseHandle(h);
}

// One thread's sleep on the stepped clock, seen apart from the other threads waiting for the
// clock: asleep until a step ends its wait, and not again before it waits anew (a Sleep that a
// step leaves short of its end waits again for the rest).
TEST(Clock, AThreadShowsAsleepOnTheClockUntilAStepEndsItsSleep) {
  ManualClock clock;
  std::mutex gate;  // while the test holds it, the sleeper cannot sleep again
  std::atomic<bool> done{false};
  std::atomic<std::thread::id> sleeperId{};
  HANDLE other = StartThread([] {
    Sleep(1000000);  // another thread waiting for the clock all along
    return 0u;
  });
  HANDLE sleeper = StartThread([&] {
    sleeperId = std::this_thread::get_id();
    for (int i = 0; i < 3; ++i) {
      Sleep(10);
      std::lock_guard lock(gate);
    }
    done = true;
    return 0u;
  });
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(2));
  EXPECT_FALSE(platform::Clock::SleepsTimed(std::this_thread::get_id())) << "this thread waits for nothing";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Eventually([&] { return platform::Clock::SleepsTimed(sleeperId.load()); })) << "sleep " << i;
    std::lock_guard lock(gate);
    clock.Advance(9);
    // The step ended the wait; the sleep goes on in a new one, for the 1 ms left.
    EXPECT_TRUE(Eventually([&] { return platform::Clock::SleepsTimed(sleeperId.load()); }))
        << "1 ms before its end, sleep " << i;
    clock.Advance(1);
    ASSERT_FALSE(platform::Clock::SleepsTimed(sleeperId.load())) << "ended, sleep " << i;
  }
  EXPECT_TRUE(Eventually([&] { return done.load(); }));
  JoinThread(sleeper);
  clock.Advance(1000000);
  JoinThread(other);
  CloseHandle(sleeper);
  CloseHandle(other);
}

TEST(Clock, ARealSleepFollowsASwitchToTheSteppedClock) {
  std::atomic<bool> woke{false};
  HANDLE sleeper = StartThread([&] {
    Sleep(600000);
    woke = true;
    return 0u;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // asleep on the real clock
  ManualClock clock;
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1)) << "the sleep now waits for the clock's steps";
  clock.Advance(600000);
  EXPECT_TRUE(Eventually([&] { return woke.load(); }));
  JoinThread(sleeper);
  CloseHandle(sleeper);
}

LARGE_INTEGER Relative100ns(LONGLONG units) {
  LARGE_INTEGER due{};
  due.QuadPart = -units;
  return due;
}

TEST(WaitableTimers, PeriodicTimerFollowsTheSteppedClock) {
  ManualClock clock;
  HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  ASSERT_NE(timer, nullptr);
  const LARGE_INTEGER due = Relative100ns(50000);  // 5 ms
  ASSERT_TRUE(SetWaitableTimer(timer, &due, 5, nullptr, nullptr, FALSE));
  // {clock step, signalled after it}: an auto-reset timer is consumed by the wait it satisfies,
  // and periods missed while nobody waited give one signal, the next due time lying ahead.
  const struct {
    std::uint32_t step;
    bool signalled;
  } steps[] = {{0, false}, {4, false}, {1, true}, {0, false}, {5, true}, {12, true}, {0, false}, {2, false}, {1, true}};
  int i = 0;
  for (const auto& s : steps) {
    clock.Advance(s.step);
    EXPECT_EQ(WaitForSingleObject(timer, 0), s.signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << "step " << i;
    ++i;
  }
  ASSERT_TRUE(CancelWaitableTimer(timer));
  clock.Advance(50);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT) << "a cancelled timer stays quiet";
  CloseHandle(timer);
}

TEST(WaitableTimers, DueTimesManualResetAndRefusals) {
  ManualClock clock;
  HANDLE timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  // A part of a millisecond rounds up; 0 is due at once.
  LARGE_INTEGER due = Relative100ns(1);
  ASSERT_TRUE(SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT);
  clock.Advance(1);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_OBJECT_0) << "a manual-reset timer stays signalled";
  clock.Advance(100);
  due = Relative100ns(0);
  ASSERT_TRUE(SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_OBJECT_0);
  // Arming again clears the signal until the new due time.
  due = Relative100ns(20000);
  ASSERT_TRUE(SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT);

  LARGE_INTEGER absolute{};
  absolute.QuadPart = 1;
  EXPECT_FALSE(SetWaitableTimer(timer, &absolute, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetWaitableTimer(timer, &due, -1, nullptr, nullptr, FALSE));
  EXPECT_FALSE(SetEvent(timer)) << "a timer is no event";
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(SetWaitableTimer(event, &due, 0, nullptr, nullptr, FALSE)) << "an event is no timer";
  EXPECT_FALSE(CancelWaitableTimer(event));
  CloseHandle(event);
  CloseHandle(timer);
  EXPECT_FALSE(SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_FAILED);
}

TEST(WaitableTimers, AWaitWithoutTimeOutWakesAtTheTimersDueTime) {
  ManualClock clock;
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  const LARGE_INTEGER due = Relative100ns(50000);
  ASSERT_TRUE(SetWaitableTimer(timer, &due, 5, nullptr, nullptr, FALSE));
  std::atomic<int> ticks{0};
  HANDLE worker = StartThread([&] {
    // The capture thread's shape: stop event first, then the timer, no time-out.
    const HANDLE both[2] = {stop, timer};
    while (WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) ++ticks;
    return 0u;
  });
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1)) << "the timer's due time counts as a deadline";
    clock.Advance(5);
    ASSERT_TRUE(Eventually([&] { return ticks.load() == i; }));
  }
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  SetEvent(stop);
  EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ticks.load(), 3);
  // Both signalled: the stop event, listed first, wins.
  clock.Advance(5);
  const HANDLE both[2] = {stop, timer};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
  CloseHandle(worker);
  CloseHandle(timer);
  CloseHandle(stop);
}

TEST(WaitableTimers, RealClockPeriodicTimerFires) {
  HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  const LARGE_INTEGER due = Relative100ns(20000);
  ASSERT_TRUE(SetWaitableTimer(timer, &due, 2, nullptr, nullptr, FALSE));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(timer, 5000), WAIT_OBJECT_0);
  CloseHandle(timer);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CCriticalSection cs;
  int shared = 0;
  {
    CSingleLock outer(&cs, TRUE);
    CSingleLock inner(&cs, TRUE);  // the same thread may enter again
    shared = 1;
  }
  std::atomic<bool> entered{false};
  cs.Lock();
  HANDLE t = StartThread([&] {
    CSingleLock l(&cs, TRUE);
    entered = true;
    shared = 2;
    return 0u;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered.load());
  cs.Unlock();
  JoinThread(t);
  CloseHandle(t);
  EXPECT_EQ(shared, 2);
}

}  // namespace
