/*
 * Provides Win32 events, waitable timers, named mutexes, threads and waits on top of C++ threads,
 * flock and one shared hub mutex. A handle is the address of a reference-counted object, and
 * handles passed in by callers are checked against a set of live objects. Setting an event or
 * changing a timer updates the object under the hub mutex and wakes its waiters, which then look
 * at the state again in WaitForMultipleObjects. Timers have no thread of their own: a wait that
 * looks at one after its due time marks it signalled. A thread's joinMutex is not held together
 * with the hub mutex, because a thread being joined needs the hub mutex to finish.
 */
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/win/src/hub.h"
#include "platform/win/winclock.h"
#include "platform/win/winsession.h"
#include "platform/win/winshell.h"
#include "platform/win/winsync.h"
#include "platform/win/wintrace.h"

namespace platform::detail {

// A kernel object. Its state fields and its wait list are guarded by the hub mutex.
struct KernelObject {
  enum class Kind { Event, Thread, Timer, Mutex };
  explicit KernelObject(Kind k) : kind(k) {}
  virtual ~KernelObject() = default;
  Kind kind;
  // Starts at one for the handle given to the caller. Waits, joins and running threads add their
  // own, and the last Release deletes the object.
  std::atomic<int> refs{1};
  bool signaled = false;
  // When true, a satisfied wait leaves the object signalled. Threads rely on this default: once
  // ended, they satisfy every later wait.
  bool manualReset = true;
  WaitList waiters;  // the waits that watch the object now
};

struct ThreadObject : KernelObject {
  ThreadObject() : KernelObject(Kind::Thread) {}
  std::mutex joinMutex;  // guards the std::thread's join/detach
  std::thread thread;
  // Written under the hub mutex together with signaled when the thread function returns.
  DWORD exitCode = STILL_ACTIVE;
  DWORD id = 0;
};

struct TimerObject : KernelObject {
  TimerObject() : KernelObject(Kind::Timer) {}
  std::uint64_t due = kNoDeadline;  // on the clock's NowMs scale; kNoDeadline: not armed
  std::uint32_t periodMs = 0;
};

// A named mutex: the lock file held with flock while the object lives (fd -1: no lock).
struct LockFileObject : KernelObject {
  LockFileObject() : KernelObject(Kind::Mutex) {}
  ~LockFileObject() override {
    if (fd >= 0) ::close(fd);  // releases the lock
  }
  int fd = -1;
};

namespace {

// A timer whose due time has come becomes signalled; a periodic one is re-armed past now.
// Hub mutex held.
void RefreshTimer(KernelObject* obj, std::uint64_t now) {
  if (obj->kind != KernelObject::Kind::Timer) return;
  auto* t = static_cast<TimerObject*>(obj);
  if (t->due == kNoDeadline || t->due > now) return;
  obj->signaled = true;
  if (t->periodMs == 0) {
    t->due = kNoDeadline;
  } else {
    // Jumps over missed periods in one step and keeps the original rhythm. With due 1000, period
    // 100 and now 1250 it adds (250 / 100 + 1) * 100 = 300, so the next due time is 1300, always
    // later than now.
    t->due += (static_cast<std::uint64_t>(now - t->due) / t->periodMs + 1) * t->periodMs;
  }
}

std::uint64_t TimerDue(const KernelObject* obj) {
  return obj->kind == KernelObject::Kind::Timer ? static_cast<const TimerObject*>(obj)->due : kNoDeadline;
}

std::unordered_set<KernelObject*>& Live() {
  // Allocated once and never destroyed, so threads still running while the process exits can go on
  // using the set.
  static auto* live = new std::unordered_set<KernelObject*>;
  return *live;
}

KernelObject* Lookup(HANDLE h) {  // hub mutex held
  auto* obj = static_cast<KernelObject*>(h);
  // The pointer is only compared, not dereferenced, until it is found in the set, so a null or
  // unknown handle yields nullptr.
  return Live().count(obj) ? obj : nullptr;
}

void Release(KernelObject* obj) {
  if (obj->refs.fetch_sub(1) == 1) {
    {
      std::lock_guard lock(hub().mutex);
      // The object leaves the set before it is deleted, so Lookup can't return a pointer to freed
      // memory. The delete runs outside the lock, and with it any closing of a lock file.
      Live().erase(obj);
    }
    delete obj;
  }
}

thread_local DWORD t_lastError = 0;
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

}  // namespace
}  // namespace platform::detail

using namespace platform::detail;

DWORD GetLastError() { return platform::detail::t_lastError; }
void SetLastError(DWORD code) { platform::detail::t_lastError = code; }

DWORD GetCurrentThreadId() {
  // Numbers threads that StartThread did not create on their first call. Both paths draw from the
  // same counter, so the ids don't collide until it wraps.
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR) {
  auto* ev = new KernelObject(KernelObject::Kind::Event);
  ev->manualReset = manualReset != FALSE;
  ev->signaled = initialState != FALSE;
  // The fields above are set without the lock because no other thread can find the object before
  // it is in the live set.
  std::lock_guard lock(hub().mutex);
  Live().insert(ev);
  return ev;
}

HANDLE CreateWaitableTimerW(void*, BOOL manualReset, LPCWSTR) {
  auto* t = new TimerObject;
  t->manualReset = manualReset != FALSE;
  std::lock_guard lock(hub().mutex);
  Live().insert(t);
  return t;
}

static TimerObject* LookupTimer(HANDLE h) {  // hub mutex held
  KernelObject* obj = Lookup(h);
  if (!obj || obj->kind != KernelObject::Kind::Timer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<TimerObject*>(obj);
}

BOOL SetWaitableTimer(HANDLE h, const LARGE_INTEGER* dueTime, LONG periodMs, PTIMERAPCROUTINE completion, void*,
                      BOOL) {
  // Accepts only relative due times, which are zero or negative in units of 100 ns; completion
  // routines are not supported.
  if (!dueTime || dueTime->QuadPart > 0 || periodMs < 0 || completion) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& hb = hub();
  {
    std::lock_guard lock(hb.mutex);
    TimerObject* t = LookupTimer(h);
    if (!t) return FALSE;
    const std::uint64_t relative100ns = static_cast<std::uint64_t>(-dueTime->QuadPart);
    // Rounds up to whole milliseconds so that the timer never fires early: -15000 is 1.5 ms, and
    // (15000 + 9999) / 10000 gives 2.
    t->due = platform::Clock::NowMs() + (relative100ns + 9999) / 10000;
    t->periodMs = static_cast<std::uint32_t>(periodMs);
    t->signaled = false;
    t->waiters.WakeAll();  // its waiters look again at the new due time
  }
  return TRUE;
}

BOOL CancelWaitableTimer(HANDLE h) {
  auto& hb = hub();
  {
    std::lock_guard lock(hb.mutex);
    TimerObject* t = LookupTimer(h);
    if (!t) return FALSE;
    // Only disarms: a timer that is already signalled stays so. The waiters are woken because the
    // deadline they sleep towards may have been this timer's.
    t->due = kNoDeadline;
    t->periodMs = 0;
    t->waiters.WakeAll();
  }
  return TRUE;
}

static BOOL SetEventState(HANDLE h, bool state) {
  auto& hb = hub();
  {
    std::lock_guard lock(hb.mutex);
    KernelObject* obj = Lookup(h);
    if (!obj || obj->kind != KernelObject::Kind::Event) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    obj->signaled = state;
    // Wakes all waiters even for an auto-reset event. The first to get the hub mutex consumes the
    // signal, and the others find it gone and sleep again.
    if (state) obj->waiters.WakeAll();
  }
  return TRUE;
}

HANDLE CreateMutexW(void*, BOOL, LPCWSTR name) {
  auto* m = new LockFileObject;
  DWORD error = ERROR_SUCCESS;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (name && *name && runtime && runtime[0] == '/') {
    std::string file = platform::ToUtf8(name);
    // The name becomes a single file name, so a slash in it can't lead into another folder: "a/b"
    // locks "a_b.lock".
    for (char& c : file)
      if (c == '/') c = '_';
    file = std::string(runtime) + "/" + file + ".lock";
    // Close-on-exec matters because the lock belongs to the open file: a started program that
    // inherited the descriptor would keep the lock held after this object is gone.
    m->fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m->fd >= 0 && ::flock(m->fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(m->fd);
      m->fd = -1;
      if (errno == EWOULDBLOCK) error = ERROR_ALREADY_EXISTS;
    }
  }
  {
    std::lock_guard lock(hub().mutex);
    Live().insert(m);
  }
  SetLastError(error);
  return m;
}

BOOL SetEvent(HANDLE h) { return SetEventState(h, true); }
BOOL ResetEvent(HANDLE h) { return SetEventState(h, false); }

BOOL CloseHandle(HANDLE h) {
  KernelObject* obj;
  {
    std::lock_guard lock(hub().mutex);
    obj = Lookup(h);
  }
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A std::thread destroyed while still joinable ends the process, so it is joined or detached
  // here before the handle's reference is dropped.
  if (obj->kind == KernelObject::Kind::Thread) {
    auto* t = static_cast<ThreadObject*>(obj);
    bool done;
    {
      std::lock_guard lock(hub().mutex);
      done = t->signaled;
    }
    std::lock_guard jl(t->joinMutex);
    if (t->thread.joinable()) {
      // A signalled thread has at most its final Release left, so the join is short. A thread
      // closing its own handle must detach, as it can't join itself.
      if (done && t->thread.get_id() != std::this_thread::get_id())
        t->thread.join();
      else
        t->thread.detach();  // still running: it holds its own reference until it ends
    }
  }
  Release(obj);
  return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD timeoutMs) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  auto& hb = hub();
  std::unique_lock lock(hb.mutex);
  KernelObject* objs[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    objs[i] = Lookup(objects[i]);
    if (!objs[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objs[i]->refs.fetch_add(1);  // keep alive across the wait
  }
  WaitList* lists[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) lists[i] = &objs[i]->waiters;
  const std::span<WaitList* const> watched(lists, count);
  DWORD result = WAIT_TIMEOUT;
  // Brings the timers up to date and tests the wait condition without consuming anything. With
  // waitAll all objects must be signalled at the same moment; otherwise the lowest signalled index
  // wins, so with objects 1 and 2 signalled the result is WAIT_OBJECT_0 + 1.
  auto ready = [&] {
    const std::uint64_t now = platform::Clock::NowMs();
    for (DWORD i = 0; i < count; ++i) RefreshTimer(objs[i], now);
    if (waitAll) {
      for (DWORD i = 0; i < count; ++i)
        if (!objs[i]->signaled) return false;
      result = WAIT_OBJECT_0;
      return true;
    }
    for (DWORD i = 0; i < count; ++i)
      if (objs[i]->signaled) {
        result = WAIT_OBJECT_0 + i;
        return true;
      }
    return false;
  };
  // A timer's due time is a deadline of the wait too: the wait wakes then and looks again.
  const std::uint64_t deadline = DeadlineAfter(timeoutMs);
  bool satisfied = false;
  for (;;) {
    if (ready()) {
      satisfied = true;
      break;
    }
    std::uint64_t wake = deadline;
    // Sleeps no longer than the nearest timer: with a deadline of 5000 and a timer due at 3000 the
    // wait wakes at 3000, refreshes the timer and tests again.
    for (DWORD i = 0; i < count; ++i) wake = std::min(wake, TimerDue(objs[i]));
    if (!WaitOnce(lock, wake, watched) && wake == deadline) {
      // One last look at the deadline, so that a signal or a due timer arriving right then is not
      // reported as a timeout.
      satisfied = ready();
      break;
    }
  }
  if (satisfied) {
    // Auto-reset events and timers are consumed by the wait they satisfy.
    if (waitAll) {
      for (DWORD i = 0; i < count; ++i)
        if (!objs[i]->manualReset) objs[i]->signaled = false;
    } else {
      KernelObject* o = objs[result - WAIT_OBJECT_0];
      if (!o->manualReset) o->signaled = false;
    }
  } else {
    result = WAIT_TIMEOUT;
  }
  // Release takes the hub mutex itself when it drops the last reference, so the lock has to be
  // given up first.
  lock.unlock();
  for (DWORD i = 0; i < count; ++i) Release(objs[i]);
  return result;
}

bool platform::SleepsOn(HANDLE object) {
  std::lock_guard lock(hub().mutex);
  const KernelObject* obj = Lookup(object);
  return obj != nullptr && obj->waiters.AnyAsleep();
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs) {
  return WaitForMultipleObjects(1, &object, FALSE, timeoutMs);
}

HANDLE StartThread(std::function<unsigned()> fn) {
  auto* t = new ThreadObject;
  t->signaled = false;
  t->manualReset = true;
  t->id = g_nextThreadId.fetch_add(1);
  // Set before the thread starts, since a short function may finish and release its reference
  // before this function returns.
  t->refs.store(2);  // the caller's handle and the running thread
  {
    std::lock_guard lock(hub().mutex);
    Live().insert(t);
  }
  // Held until the std::thread is assigned, so a close or join coming from the new thread can't
  // see the member half set.
  std::lock_guard jl(t->joinMutex);
  t->thread = std::thread([t, fn = std::move(fn)] {
    t_threadId = t->id;
    const unsigned code = fn();
    {
      std::lock_guard lock(hub().mutex);
      // Stored under the same lock as the signal, so whoever sees the thread signalled also reads
      // its final exit code.
      t->exitCode = code;
      t->signaled = true;
      t->waiters.WakeAll();
    }
    Release(t);
  });
  return t;
}

void SetCurrentThreadName(const wchar_t* name) {
  if (name == nullptr) return;
  std::string narrow;
  // Linux limits a thread name to 16 bytes with the terminator and rejects longer ones, hence the
  // cut at 15. Each non-ASCII character turns into one '?'.
  for (const wchar_t* c = name; *c != 0 && narrow.size() < 15; ++c) narrow.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
  pthread_setname_np(pthread_self(), narrow.c_str());
}

std::uintptr_t _beginthreadex(void*, unsigned, ThreadFunction fn, void* arg, unsigned, unsigned* threadId) {
  if (!fn) return 0;
  HANDLE h = StartThread([fn, arg] { return fn(arg); });
  if (threadId) *threadId = static_cast<ThreadObject*>(h)->id;
  return reinterpret_cast<std::uintptr_t>(h);
}

void JoinThread(HANDLE h) {
  ThreadObject* t = nullptr;
  {
    std::lock_guard lock(hub().mutex);
    KernelObject* obj = Lookup(h);
    if (!obj || obj->kind != KernelObject::Kind::Thread) return;
    t = static_cast<ThreadObject*>(obj);
    // Keeps the object, and the joinMutex inside it, alive through the join even if the handle is
    // closed meanwhile.
    t->refs.fetch_add(1);
  }
  {
    std::lock_guard jl(t->joinMutex);
    // Once joined, the thread is no longer joinable, so a second JoinThread or a later CloseHandle
    // skips this step.
    if (t->thread.joinable() && t->thread.get_id() != std::this_thread::get_id()) t->thread.join();
  }
  Release(t);
}

BOOL GetExitCodeThread(HANDLE h, DWORD* exitCode) {
  std::lock_guard lock(hub().mutex);
  KernelObject* obj = Lookup(h);
  // For a thread that is still running the call succeeds and gives STILL_ACTIVE.
  if (!obj || obj->kind != KernelObject::Kind::Thread || !exitCode) return FALSE;
  *exitCode = static_cast<ThreadObject*>(obj)->exitCode;
  return TRUE;
}
