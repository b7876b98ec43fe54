#include <atomic>
#include <thread>
#include <unordered_set>

#include "platform/win/src/hub.h"
#include "platform/win/winsync.h"
#include "platform/win/wintrace.h"

namespace platform::detail {

// A kernel object. Its state fields are guarded by the hub mutex.
struct KernelObject {
  enum class Kind { Event, Thread };
  explicit KernelObject(Kind k) : kind(k) {}
  virtual ~KernelObject() = default;
  Kind kind;
  std::atomic<int> refs{1};
  bool signaled = false;
  bool manualReset = true;
};

struct ThreadObject : KernelObject {
  ThreadObject() : KernelObject(Kind::Thread) {}
  std::mutex joinMutex;  // guards the std::thread's join/detach
  std::thread thread;
  DWORD exitCode = STILL_ACTIVE;
  DWORD id = 0;
};

namespace {

std::unordered_set<KernelObject*>& Live() {
  static auto* live = new std::unordered_set<KernelObject*>;
  return *live;
}

KernelObject* Lookup(HANDLE h) {  // hub mutex held
  auto* obj = static_cast<KernelObject*>(h);
  return Live().count(obj) ? obj : nullptr;
}

void Release(KernelObject* obj) {
  if (obj->refs.fetch_sub(1) == 1) {
    {
      std::lock_guard lock(hub().mutex);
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
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR) {
  auto* ev = new KernelObject(KernelObject::Kind::Event);
  ev->manualReset = manualReset != FALSE;
  ev->signaled = initialState != FALSE;
  std::lock_guard lock(hub().mutex);
  Live().insert(ev);
  return ev;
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
  }
  if (state) hb.cv.notify_all();
  return TRUE;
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
  if (obj->kind == KernelObject::Kind::Thread) {
    auto* t = static_cast<ThreadObject*>(obj);
    bool done;
    {
      std::lock_guard lock(hub().mutex);
      done = t->signaled;
    }
    std::lock_guard jl(t->joinMutex);
    if (t->thread.joinable()) {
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
  DWORD result = WAIT_TIMEOUT;
  auto ready = [&] {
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
  if (WaitUntil(lock, DeadlineAfter(timeoutMs), ready)) {
    // Auto-reset events are consumed by the wait they satisfy.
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
  lock.unlock();
  for (DWORD i = 0; i < count; ++i) Release(objs[i]);
  return result;
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs) {
  return WaitForMultipleObjects(1, &object, FALSE, timeoutMs);
}

HANDLE StartThread(std::function<unsigned()> fn) {
  auto* t = new ThreadObject;
  t->signaled = false;
  t->manualReset = true;
  t->id = g_nextThreadId.fetch_add(1);
  t->refs.store(2);  // the caller's handle and the running thread
  {
    std::lock_guard lock(hub().mutex);
    Live().insert(t);
  }
  std::lock_guard jl(t->joinMutex);
  t->thread = std::thread([t, fn = std::move(fn)] {
    t_threadId = t->id;
    const unsigned code = fn();
    {
      std::lock_guard lock(hub().mutex);
      t->exitCode = code;
      t->signaled = true;
    }
    hub().cv.notify_all();
    Release(t);
  });
  return t;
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
    t->refs.fetch_add(1);
  }
  {
    std::lock_guard jl(t->joinMutex);
    if (t->thread.joinable() && t->thread.get_id() != std::this_thread::get_id()) t->thread.join();
  }
  Release(t);
}

BOOL GetExitCodeThread(HANDLE h, DWORD* exitCode) {
  std::lock_guard lock(hub().mutex);
  KernelObject* obj = Lookup(h);
  if (!obj || obj->kind != KernelObject::Kind::Thread || !exitCode) return FALSE;
  *exitCode = static_cast<ThreadObject*>(obj)->exitCode;
  return TRUE;
}
