// Internal: the one mutex and condition of the core. Events, thread ends, message queues and the
// manual clock all signal through it, so a wait can watch any mix of them and still end when a
// stepped clock passes its deadline.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform::detail {

struct Hub {
  std::mutex mutex;
  std::condition_variable cv;
};
Hub& hub();

inline constexpr std::uint64_t kNoDeadline = UINT64_MAX;
// Deadline on the clock's NowMs scale for a Windows-style time-out (INFINITE: none).
std::uint64_t DeadlineAfter(std::uint32_t timeoutMs);
// Waits on the hub (lock held) until ready() holds or the deadline has come. Returns ready().
template <class Ready>
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::uint64_t deadline, Ready ready);

// Called by the clock after a manual step, with the hub unlocked: wakes waiters of every queue
// that sleeps in a backend waiter.
void WakeAllMessageWaiters();

// Raw wait primitive used by WaitUntil.
bool WaitOnce(std::unique_lock<std::mutex>& lock, std::uint64_t deadline);

template <class Ready>
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::uint64_t deadline, Ready ready) {
  while (!ready()) {
    if (!WaitOnce(lock, deadline)) return ready();
  }
  return true;
}

}  // namespace platform::detail
