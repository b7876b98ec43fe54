// Internal: the one mutex of the core and how its waits sleep. Events, thread ends, message
// queues and the manual clock all change state under the hub mutex, so a wait can watch any mix
// of them and still end when a stepped clock passes its deadline.
//
// A wait does not sleep on a condition shared by the whole process: each wait has its own waiter
// record, put on the wait list of every thing it watches (an event, a queue, a connection) for
// the time it sleeps. A change wakes only the waiters on that thing's list; the clock's steps and
// mode switches wake the waits that have a deadline (they are on the hub's timed list).
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace platform::detail {

// One sleeping wait. Lives on the waiting thread's stack. It is put on lists, taken off and marked
// woken under the hub mutex, but sleeps without holding it (on its own futex word).
struct Waiter {
  std::atomic<std::uint32_t> woken{0};
  std::thread::id thread = std::this_thread::get_id();  // for the tests' question of who sleeps
};
// Marks the waiter woken (hub mutex held). Its thread is woken when the hub mutex is unlocked, so
// that it does not wake only to find the mutex still held.
void WakeWaiter(Waiter* w);

// The hub's mutex: unlocking it also wakes the waiters that the unlocking thread marked.
class HubMutex {
 public:
  void lock() { m_mutex.lock(); }
  bool try_lock() { return m_mutex.try_lock(); }
  void unlock();

 private:
  std::mutex m_mutex;
};
using HubLock = std::unique_lock<HubMutex>;

// The waiters of one piece of hub-guarded state. Hub mutex held for every call.
class WaitList {
 public:
  void Add(Waiter* w) { m_waiters.push_back(w); }
  void Remove(Waiter* w) {
    for (auto& slot : m_waiters) {
      if (slot != w) continue;
      slot = m_waiters.back();
      m_waiters.pop_back();
      return;
    }
  }
  // Wakes every waiter on the list (the waiters take themselves off as they leave).
  void WakeAll() {
    for (Waiter* w : m_waiters) WakeWaiter(w);
  }
  // A waiter on the list sleeps and nothing has woken it yet.
  bool AnyAsleep() const {
    for (const Waiter* w : m_waiters)
      if (w->woken.load(std::memory_order_relaxed) == 0) return true;
    return false;
  }
  // The same for the waiter of one thread.
  bool Asleep(std::thread::id thread) const {
    for (const Waiter* w : m_waiters)
      if (w->thread == thread && w->woken.load(std::memory_order_relaxed) == 0) return true;
    return false;
  }

 private:
  std::vector<Waiter*> m_waiters;
};

struct Hub {
  HubMutex mutex;
  WaitList timed;  // every wait with a deadline
};
Hub& hub();

inline constexpr std::uint64_t kNoDeadline = UINT64_MAX;
// Deadline on the clock's NowMs scale for a Windows-style time-out (INFINITE: none).
std::uint64_t DeadlineAfter(std::uint32_t timeoutMs);

// Called by the clock after a manual step, with the hub unlocked: wakes waiters of every queue
// that sleeps in a backend waiter.
void WakeAllMessageWaiters();

// Raw wait primitive (hub lock held): false at once when the deadline has come; else sleeps until
// a list it watches is woken (null entries are skipped), the deadline comes, or (manual clock) the
// clock is stepped or switched, and returns true: the caller looks again.
bool WaitOnce(HubLock& lock, std::uint64_t deadline, std::span<WaitList* const> lists);

// Waits (hub lock held) until ready() holds or the deadline has come. Returns ready().
template <class Ready>
bool WaitUntil(HubLock& lock, std::uint64_t deadline, std::initializer_list<WaitList*> lists,
               Ready ready) {
  const std::span<WaitList* const> watched(lists.begin(), lists.size());
  while (!ready()) {
    if (!WaitOnce(lock, deadline, watched)) return ready();
  }
  return true;
}

}  // namespace platform::detail
