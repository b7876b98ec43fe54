#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/win/src/hub.h"
#include "platform/win/winclock.h"

namespace platform {
namespace {

using Steady = std::chrono::steady_clock;

const Steady::time_point g_start = Steady::now();

struct ManualState {
  std::atomic<bool> manual{false};
  std::atomic<std::uint64_t> nowMs{0};
  // GetTickCount = tickOffset + nowMs (mod 2^32)
  std::atomic<std::uint32_t> tickOffset{0};
  // Local time of nowMs == 0, in milliseconds since the epoch of the civil calendar below.
  std::atomic<std::int64_t> localBaseMs{0};
};
ManualState g_manual;
std::atomic<std::size_t> g_timedWaiters{0};

// Days since 1970-01-01 for a civil date (proleptic Gregorian), and back.
std::int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int>(yoe) + static_cast<int>(era) * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

std::int64_t ToMs(const SYSTEMTIME& st) {
  const std::int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  return ((days * 24 + st.wHour) * 60 + st.wMinute) * 60000LL + st.wSecond * 1000LL + st.wMilliseconds;
}

SYSTEMTIME FromMs(std::int64_t ms) {
  std::int64_t days = ms / 86400000;
  std::int64_t rest = ms % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  int y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
  st.wHour = static_cast<WORD>(rest / 3600000);
  st.wMinute = static_cast<WORD>(rest / 60000 % 60);
  st.wSecond = static_cast<WORD>(rest / 1000 % 60);
  st.wMilliseconds = static_cast<WORD>(rest % 1000);
  return st;
}

}  // namespace

std::uint64_t Clock::NowMs() {
  if (g_manual.manual.load(std::memory_order_acquire)) return g_manual.nowMs.load();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - g_start).count());
}

void Clock::UseManual(DWORD startTick, const SYSTEMTIME& startLocal) {
  auto& h = detail::hub();
  {
    std::lock_guard lock(h.mutex);
    const std::uint64_t now = NowMs();  // keep the scale monotonic across the switch
    g_manual.nowMs = now;
    g_manual.tickOffset = static_cast<std::uint32_t>(startTick - static_cast<std::uint32_t>(now));
    g_manual.localBaseMs = ToMs(startLocal) - static_cast<std::int64_t>(now);
    g_manual.manual = true;
    h.timed.WakeAll();  // waits on the real clock count themselves and wait for steps from now
  }
}

void Clock::UseManual(DWORD startTick) {
  SYSTEMTIME st;
  st.wYear = 2024;
  st.wMonth = 3;
  st.wDay = 7;
  st.wHour = 9;
  st.wMinute = 5;
  st.wSecond = 2;
  st.wMilliseconds = 0;
  UseManual(startTick, st);
}

void Clock::UseReal() {
  auto& h = detail::hub();
  {
    std::lock_guard lock(h.mutex);
    g_manual.manual = false;
    h.timed.WakeAll();
  }
  detail::WakeAllMessageWaiters();
}

bool Clock::IsManual() { return g_manual.manual.load(); }

std::size_t Clock::TimedWaiters() { return g_timedWaiters.load(); }

bool Clock::WaitForTimedWaiters(std::size_t n) {
  for (int i = 0; i < 50000; ++i) {
    if (g_timedWaiters.load() >= n) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return g_timedWaiters.load() >= n;
}

bool Clock::SleepsTimed(std::thread::id thread) {
  auto& h = detail::hub();
  std::lock_guard lock(h.mutex);
  return g_manual.manual && h.timed.Asleep(thread);
}

void Clock::Advance(std::uint32_t ms) {
  auto& h = detail::hub();
  {
    std::lock_guard lock(h.mutex);
    if (!g_manual.manual) return;
    g_manual.nowMs += ms;
    h.timed.WakeAll();
  }
  detail::WakeAllMessageWaiters();
}

namespace detail {

Hub& hub() {
  static Hub* h = new Hub;  // never destroyed: threads may still wait during static teardown
  return *h;
}

std::uint64_t DeadlineAfter(std::uint32_t timeoutMs) {
  if (timeoutMs == INFINITE) return kNoDeadline;
  return Clock::NowMs() + timeoutMs;
}

namespace {

// Sleeps while the word is 0, up to an absolute time on the steady clock (null: no limit).
void FutexWait(std::atomic<std::uint32_t>& word, const timespec* until) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, 0u, until, nullptr,
          FUTEX_BITSET_MATCH_ANY);
}

// Takes the hub mutex again after a sleep. Waits that end together (the polling loops all wake on
// the same millisecond) meet here: a short spin spares them a sleep on the mutex.
void Relock(HubLock& lock) {
  for (int i = 0; i < 100; ++i) {
    if (lock.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  lock.lock();
}

void FutexWake(std::uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

// The words of the waiters this thread marked woken under the hub mutex, to wake once it unlocks.
// Plain thread-locals: a thread may still wake waiters while its thread-local objects are torn down.
constexpr int kMaxPendingWakes = 32;
thread_local std::uint32_t* t_pendingWakes[kMaxPendingWakes];
thread_local int t_pendingCount = 0;

}  // namespace

void WakeWaiter(Waiter* w) {
  w->woken.store(1, std::memory_order_release);
  auto* word = reinterpret_cast<std::uint32_t*>(&w->woken);
  if (t_pendingCount == kMaxPendingWakes) {
    FutexWake(word);  // the waiter cannot leave while the mutex is held
    return;
  }
  t_pendingWakes[t_pendingCount++] = word;
}

// A marked waiter may see its word set, leave its wait and return before the wake below reaches
// it: a wake of a word nobody sleeps on any more is harmless (a futex wait tolerates spurious
// wakes, and every wait here looks at its word again).
void HubMutex::unlock() {
  const int count = t_pendingCount;
  if (count == 0) {
    m_mutex.unlock();
    return;
  }
  std::uint32_t* words[kMaxPendingWakes];
  std::copy(t_pendingWakes, t_pendingWakes + count, words);
  t_pendingCount = 0;
  m_mutex.unlock();
  for (int i = 0; i < count; ++i) FutexWake(words[i]);
}

bool WaitOnce(HubLock& lock, std::uint64_t deadline, std::span<WaitList* const> lists) {
  auto& h = hub();
  const bool timed = deadline != kNoDeadline;
  if (timed && Clock::NowMs() >= deadline) return false;
  Waiter self;
  for (WaitList* l : lists)
    if (l) l->Add(&self);
  // On the manual clock a timed wait is counted and sleeps until a step (or a signal) wakes it.
  const bool counted = timed && g_manual.manual;
  if (timed) h.timed.Add(&self);
  if (counted) ++g_timedWaiters;
  timespec until{};
  if (timed && !counted) {
    const auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(
        (g_start + std::chrono::milliseconds(deadline)).time_since_epoch());
    until.tv_sec = static_cast<time_t>(at.count() / 1000000000);
    until.tv_nsec = static_cast<long>(at.count() % 1000000000);
  }
  lock.unlock();
  // Ends when woken, or at the deadline (ETIMEDOUT); other returns (EINTR, EAGAIN) look again.
  while (self.woken.load(std::memory_order_acquire) == 0) {
    FutexWait(self.woken, timed && !counted ? &until : nullptr);
    if (timed && !counted && Steady::now() >= g_start + std::chrono::milliseconds(deadline)) break;
  }
  Relock(lock);
  if (counted) --g_timedWaiters;
  if (timed) h.timed.Remove(&self);
  for (WaitList* l : lists)
    if (l) l->Remove(&self);
  return true;
}

}  // namespace detail
}  // namespace platform

DWORD GetTickCount() {
  if (platform::Clock::IsManual())
    return platform::g_manual.tickOffset.load() + static_cast<std::uint32_t>(platform::g_manual.nowMs.load());
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

void GetLocalTime(SYSTEMTIME* st) {
  if (!st) return;
  if (platform::Clock::IsManual()) {
    *st = platform::FromMs(platform::g_manual.localBaseMs.load() +
                           static_cast<std::int64_t>(platform::g_manual.nowMs.load()));
    return;
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  st->wYear = static_cast<WORD>(local.tm_year + 1900);
  st->wMonth = static_cast<WORD>(local.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  st->wDay = static_cast<WORD>(local.tm_mday);
  st->wHour = static_cast<WORD>(local.tm_hour);
  st->wMinute = static_cast<WORD>(local.tm_min);
  st->wSecond = static_cast<WORD>(local.tm_sec);
  st->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

void Sleep(DWORD ms) {
  if (ms == 0 && !platform::Clock::IsManual()) {
    std::this_thread::yield();
    return;
  }
  const std::uint64_t deadline = platform::detail::DeadlineAfter(ms);
  // On the real clock a sleep watches nothing: it sleeps for real, in slices, so that a switch
  // to the manual clock is seen within one slice.
  constexpr std::uint64_t kSliceMs = 50;
  while (deadline != platform::detail::kNoDeadline && !platform::Clock::IsManual()) {
    const std::uint64_t now = platform::Clock::NowMs();
    if (now >= deadline) return;
    std::this_thread::sleep_until(platform::g_start + std::chrono::milliseconds(std::min(deadline, now + kSliceMs)));
  }
  auto& h = platform::detail::hub();
  std::unique_lock lock(h.mutex);
  platform::detail::WaitUntil(lock, deadline, {}, [] { return false; });
}
