// Events, waits, threads and critical sections.
//
// Kernel objects live behind HANDLE and are reference counted: CloseHandle drops the caller's
// reference. All waits honour the program clock (manual mode in tests), so a wait with a time-out
// ends when the clock is stepped past it.
#pragma once

#include <functional>
#include <mutex>

#include "platform/win/wintypes.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Events. Security and name are accepted for the callers' sake; names are not shared.
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL CloseHandle(HANDLE object);

// Waits. A signalled auto-reset event is consumed by the wait that it satisfies.
// Returns WAIT_OBJECT_0 + index, WAIT_TIMEOUT, or WAIT_FAILED for a bad handle.
DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD timeoutMs);

namespace platform {
// For tests on the stepping clock: a wait that watches the object sleeps now and nothing has ended
// its sleep yet: no object it watches was signalled since it went to sleep and, for a wait with a
// time-out, the clock was not stepped. A signal or a step made before the call has ended every
// such sleep, even one whose thread has not run on yet; so a thread seen sleeping has seen what
// was done before, and stays asleep until the clock is stepped or an object it watches is set.
bool SleepsOn(HANDLE object);
}  // namespace platform

// Waitable timers, on the program clock (manual mode steps them). A timer is signalled when its
// due time has come; a periodic one is then due again period ms later (missed periods are not
// queued: one signal, and the next due time lies ahead of now). An auto-reset timer is consumed
// by the wait it satisfies, a manual-reset one stays signalled until it is set again.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PTIMERAPCROUTINE = void (*)(void* arg, DWORD timerLow, DWORD timerHigh);
HANDLE CreateWaitableTimerW(void* security, BOOL manualReset, LPCWSTR name);
// dueTime < 0: relative, in 100 ns units (rounded up to whole milliseconds; 0: due at once).
// Absolute due times are not offered (FALSE, ERROR_INVALID_PARAMETER), nor completion routines.
// periodMs 0: one expiry. Arming clears the signalled state.
BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG periodMs, PTIMERAPCROUTINE completion,
                      void* completionArg, BOOL resume);
// Disarms the timer; a signalled state stays as it is.
BOOL CancelWaitableTimer(HANDLE timer);

// Threads: a thread handle is signalled when its function has returned. Threads are never
// killed: their owners stop them by event and join them.
using ThreadFunction = unsigned (*)(void* arg);
// Starts fn(arg) on a new thread; returns the thread handle (as uintptr_t, like the C runtime's
// _beginthreadex) or 0. Security, stack size and flags are ignored; threadId receives an id.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, ThreadFunction fn, void* arg,
                              unsigned initFlag, unsigned* threadId);
// The same with any callable.
HANDLE StartThread(std::function<unsigned()> fn);
// Blocks until the thread has ended. Used where a bounded wait ran out: the thread is joined,
// never terminated.
void JoinThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
inline constexpr DWORD STILL_ACTIVE = 259;
DWORD GetCurrentThreadId();
// Names the calling thread as the system lists it (/proc/<pid>/task/<tid>/comm: the first 15
// bytes of the UTF-8 form), for the tools that measure the program thread by thread.
void SetCurrentThreadName(const wchar_t* name);

// MFC's critical section: recursive, with Lock/Unlock.
class CCriticalSection {
 public:
  CCriticalSection() = default;
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;
  BOOL Lock() {
    m_mutex.lock();
    return TRUE;
  }
  BOOL Unlock() {
    m_mutex.unlock();
    return TRUE;
  }
  // std::lock_guard / std::unique_lock compatibility.
  void lock() { m_mutex.lock(); }
  void unlock() { m_mutex.unlock(); }
  bool try_lock() { return m_mutex.try_lock(); }

 private:
  std::recursive_mutex m_mutex;
};

// Scoped lock over a CCriticalSection (MFC's CSingleLock with lock-on-construction).
class CSingleLock {
 public:
  explicit CSingleLock(CCriticalSection* cs, BOOL initialLock = FALSE) : m_cs(cs) {
    if (initialLock) Lock();
  }
  ~CSingleLock() { Unlock(); }
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  BOOL Lock() {
    if (m_cs && !m_locked) {
      m_cs->Lock();
      m_locked = true;
    }
    return TRUE;
  }
  BOOL Unlock() {
    if (m_cs && m_locked) {
      m_cs->Unlock();
      m_locked = false;
    }
    return TRUE;
  }
  BOOL IsLocked() const { return m_locked ? TRUE : FALSE; }

 private:
  CCriticalSection* m_cs;
  bool m_locked = false;
};
