#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "platform/win/src/hub.h"
#include "platform/win/src/peers.h"
#include "platform/win/winclock.h"
#include "platform/win/winmsg.h"
#include "platform/win/winsession.h"
#include "platform/win/winsync.h"

namespace platform::detail {
namespace {

struct Window {
  HWND hwnd = nullptr;
  DWORD thread = 0;
  WindowProc proc;
  std::wstring className;
  std::wstring title;
  void* data = nullptr;
  // Set when DestroyWindow begins: from then on no cross-thread send reaches the window (the
  // window's own thread may be waiting for a worker that is blocked in such a send).
  bool destroying = false;
};

struct SentItem {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  bool cancelled = false;
  bool taken = false;  // the owner is handling it: the sender waits for the result, whatever happens
  WaitList sender{};   // woken when done
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  std::uint64_t due;
  TIMERPROC proc;
};

struct Queue {
  DWORD thread = 0;
  std::deque<MSG> posted;
  std::deque<SentItem*> sent;
  std::vector<Timer> timers;
  bool shutdown = false;
  IMessageWaiter* waiter = nullptr;
  std::uint64_t generation = 0;  // bumped on every change a waiting GetMessage must see
  // The queue's own thread waiting for a message, and the threads waiting for an answer from it.
  WaitList waiters;
};

// All state below is guarded by the hub mutex.
struct State {
  std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
  std::uintptr_t nextHandle = 0x10000;
  UINT_PTR nextThreadTimerId = 0x7F000000;
};

State& S() {
  static auto* s = new State;
  return *s;
}

std::uintptr_t Key(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }

std::shared_ptr<Window> FindWindowLocked(HWND h) {
  auto it = S().windows.find(Key(h));
  return it == S().windows.end() ? nullptr : it->second;
}

void ReleaseSendersLocked(Queue& q, HWND onlyFor);

// When a thread that had a queue ends, its windows go with it (as on Windows), so that nobody
// blocks in SendMessage on a window that no thread will ever serve.
struct ThreadExitGuard {
  DWORD thread = 0;
  ~ThreadExitGuard() {
    if (!thread) return;
    {
      std::lock_guard lock(hub().mutex);
      auto it = S().queues.find(thread);
      if (it != S().queues.end()) {
        it->second->shutdown = true;
        ReleaseSendersLocked(*it->second, nullptr);
        it->second->waiters.WakeAll();
        S().queues.erase(it);
      }
      std::erase_if(S().windows, [&](const auto& entry) { return entry.second->thread == thread; });
    }
  }
};
thread_local ThreadExitGuard t_exitGuard;

std::shared_ptr<Queue> QueueOfLocked(DWORD thread, bool create) {
  auto& qs = S().queues;
  auto it = qs.find(thread);
  if (it != qs.end()) return it->second;
  if (!create) return nullptr;
  auto q = std::make_shared<Queue>();
  q->thread = thread;
  qs[thread] = q;
  if (thread == GetCurrentThreadId()) t_exitGuard.thread = thread;
  return q;
}

// Marks a change on the queue and wakes whoever waits for it. Hub mutex held; returns the backend
// waiter to wake after unlocking (a backend waiter must not be called under the hub mutex). The
// queue's own thread is not waiting while it changes its queue, and looks at the queue before it
// next waits: its waiter is not woken (a timer re-armed by its handler costs no extra pass).
IMessageWaiter* TouchLocked(Queue& q) {
  ++q.generation;
  q.waiters.WakeAll();
  return q.thread == GetCurrentThreadId() ? nullptr : q.waiter;
}

void Wake(HubLock& lock, IMessageWaiter* waiter) {
  lock.unlock();
  if (waiter) waiter->Wake();
}

// Handles every message sent to the calling thread's queue. Hub lock held on entry and exit.
void HandleSentLocked(HubLock& lock, Queue& q) {
  while (!q.sent.empty()) {
    SentItem* item = q.sent.front();
    q.sent.pop_front();
    item->taken = true;
    auto w = FindWindowLocked(item->hwnd);
    lock.unlock();
    LRESULT r = w && w->proc ? w->proc(item->hwnd, item->msg, item->wParam, item->lParam) : 0;
    lock.lock();
    item->result = r;
    item->done = true;
    item->sender.WakeAll();
  }
}

enum class Take { Message, Quit, Empty, Shutdown };

// Takes the next posted message or due timer. Hub lock held.
Take TakeLocked(Queue& q, MSG* out, bool remove) {
  if (q.shutdown) return Take::Shutdown;
  if (!q.posted.empty()) {
    *out = q.posted.front();
    if (remove) q.posted.pop_front();
    return out->message == WM_QUIT ? Take::Quit : Take::Message;
  }
  const std::uint64_t now = Clock::NowMs();
  Timer* due = nullptr;
  for (auto& t : q.timers)
    if (t.due <= now && (!due || t.due < due->due)) due = &t;
  if (due) {
    *out = MSG{};
    out->hwnd = due->hwnd;
    out->message = WM_TIMER;
    out->wParam = due->id;
    out->lParam = reinterpret_cast<LPARAM>(due->proc);
    out->time = GetTickCount();
    if (remove) due->due = now + due->elapse;
    return Take::Message;
  }
  return Take::Empty;
}

std::uint64_t NextTimerDueLocked(const Queue& q) {
  std::uint64_t next = kNoDeadline;
  for (const auto& t : q.timers) next = std::min(next, t.due);
  return next;
}

void ReleaseSendersLocked(Queue& q, HWND onlyFor) {
  for (auto it = q.sent.begin(); it != q.sent.end();) {
    if (!onlyFor || (*it)->hwnd == onlyFor) {
      (*it)->cancelled = true;
      it = q.sent.erase(it);
    } else {
      ++it;
    }
  }
}

// GetMessage / PeekMessage. block: wait until something arrives.
int GetOrPeek(MSG* msg, bool block, bool remove) {
  auto& hb = hub();
  std::unique_lock lock(hb.mutex);
  auto q = QueueOfLocked(GetCurrentThreadId(), true);
  for (;;) {
    HandleSentLocked(lock, *q);
    MSG m;
    switch (TakeLocked(*q, &m, remove)) {
      case Take::Message:
        *msg = m;
        return 1;
      case Take::Quit:
        *msg = m;
        return 0;
      case Take::Shutdown:
        return -1;
      case Take::Empty:
        break;
    }
    if (IMessageWaiter* waiter = q->waiter) {
      const std::uint64_t gen = q->generation;
      lock.unlock();
      waiter->Pump();
      lock.lock();
      if (q->generation != gen || !q->sent.empty() || !q->posted.empty()) continue;
      if (!block) return 2;
      const std::uint64_t due = NextTimerDueLocked(*q);
      const std::uint64_t now = Clock::NowMs();
      DWORD timeout = INFINITE;
      if (due != kNoDeadline) timeout = due <= now ? 0 : static_cast<DWORD>(std::min<std::uint64_t>(due - now, 0x7FFFFFFF));
      if (Clock::IsManual() && timeout != 0) timeout = INFINITE;  // woken by Advance
      lock.unlock();
      waiter->Wait(timeout);
      lock.lock();
      continue;
    }
    if (!block) return 2;
    const std::uint64_t gen = q->generation;
    WaitUntil(lock, NextTimerDueLocked(*q), {&q->waiters}, [&] { return q->generation != gen || !q->sent.empty(); });
  }
}

}  // namespace

void WakeAllMessageWaiters() {
  std::vector<IMessageWaiter*> waiters;
  {
    std::lock_guard lock(hub().mutex);
    for (auto& [id, q] : S().queues)
      if (q->waiter) waiters.push_back(q->waiter);
  }
  for (auto* w : waiters) w->Wake();
}

}  // namespace platform::detail

using namespace platform::detail;
using platform::IMessageWaiter;

namespace platform {

HWND CreateWindowHandle(WindowProc proc, std::wstring className, std::wstring title) {
  std::lock_guard lock(hub().mutex);
  auto w = std::make_shared<Window>();
  w->hwnd = reinterpret_cast<HWND>(S().nextHandle);
  // Handles are never reused within a run (they fit in 32 bits for a very long time).
  S().nextHandle += 2;
  w->thread = GetCurrentThreadId();
  w->proc = std::move(proc);
  w->className = std::move(className);
  w->title = std::move(title);
  S().windows[Key(w->hwnd)] = w;
  QueueOfLocked(w->thread, true);
  return w->hwnd;
}

void SetWindowData(HWND hwnd, void* data) {
  std::lock_guard lock(hub().mutex);
  if (auto w = FindWindowLocked(hwnd)) w->data = data;
}

void* GetWindowData(HWND hwnd) {
  std::lock_guard lock(hub().mutex);
  auto w = FindWindowLocked(hwnd);
  return w ? w->data : nullptr;
}

std::wstring GetWindowClassNameOf(HWND hwnd) {
  std::lock_guard lock(hub().mutex);
  auto w = FindWindowLocked(hwnd);
  return w ? w->className : std::wstring();
}

void SetMessageWaiter(IMessageWaiter* waiter) {
  std::lock_guard lock(hub().mutex);
  QueueOfLocked(GetCurrentThreadId(), true)->waiter = waiter;
}

void ShutdownMessageQueue() {
  std::unique_lock lock(hub().mutex);
  auto q = QueueOfLocked(GetCurrentThreadId(), true);
  q->shutdown = true;
  ReleaseSendersLocked(*q, nullptr);
  Wake(lock, TouchLocked(*q));
}

std::size_t LiveWindowCount() {
  std::lock_guard lock(hub().mutex);
  return S().windows.size();
}

int RunMessageLoop() {
  MSG msg;
  for (;;) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) return static_cast<int>(msg.wParam);
    if (r < 0) return -1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int PumpMessages() {
  int handled = 0;
  MSG msg;
  for (;;) {
    const int r = GetOrPeek(&msg, false, false);
    if (r != 1) return handled;  // empty, quit (left queued) or shut down
    GetOrPeek(&msg, false, true);
    DispatchMessageW(&msg);
    ++handled;
  }
}

}  // namespace platform

BOOL IsWindow(HWND hwnd) {
  std::lock_guard lock(hub().mutex);
  return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND hwnd) {
  std::shared_ptr<Window> w;
  {
    std::lock_guard lock(hub().mutex);
    w = FindWindowLocked(hwnd);
  }
  if (!w) return FALSE;
  {
    std::unique_lock lock(hub().mutex);
    w->destroying = true;
    IMessageWaiter* waiter = nullptr;
    if (auto q = QueueOfLocked(w->thread, false)) {
      ReleaseSendersLocked(*q, hwnd);
      waiter = TouchLocked(*q);
    }
    Wake(lock, waiter);
  }
  if (w->proc) {
    w->proc(hwnd, WM_DESTROY, 0, 0);
    w->proc(hwnd, WM_NCDESTROY, 0, 0);
  }
  std::unique_lock lock(hub().mutex);
  S().windows.erase(Key(hwnd));
  IMessageWaiter* waiter = nullptr;
  if (auto q = QueueOfLocked(w->thread, false)) {
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
    ReleaseSendersLocked(*q, hwnd);
    waiter = TouchLocked(*q);
  }
  Wake(lock, waiter);
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  std::lock_guard lock(hub().mutex);
  auto w = FindWindowLocked(hwnd);
  if (processId) *processId = w ? static_cast<DWORD>(getpid()) : 0;
  return w ? w->thread : 0;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  {
    std::lock_guard lock(hub().mutex);
    HWND best = nullptr;
    for (auto& [k, w] : S().windows) {
      if (className && w->className != className) continue;
      if (windowName && w->title != windowName) continue;
      if (!best || Key(w->hwnd) < Key(best)) best = w->hwnd;  // the oldest match
    }
    if (best) return best;
  }
  // Other processes are found by the titles they announce.
  if (!className && windowName && *windowName) return platform::detail::FindPeerWindow(windowName);
  return nullptr;
}

namespace platform::detail {

HWND FindLocalWindow(const std::wstring& title) {
  std::lock_guard lock(hub().mutex);
  HWND best = nullptr;
  for (auto& [k, w] : S().windows) {
    if (w->title != title) continue;
    if (!best || Key(w->hwnd) < Key(best)) best = w->hwnd;
  }
  return best;
}

namespace {

// A block posted as WM_COPYDATA: the structure the window receives and the bytes it points to.
struct PostedCopyData {
  COPYDATASTRUCT cds;
  std::string bytes;
};
// Posted blocks not yet dispatched, by address. A block whose message is never dispatched stays
// here (and reachable) until the process ends.
struct PostedCopyDataTable {
  std::mutex mutex;
  std::map<std::uintptr_t, std::unique_ptr<PostedCopyData>> blocks;
};
PostedCopyDataTable& PostedBlocks() {
  static auto* table = new PostedCopyDataTable;
  return *table;
}

// The posted block behind a WM_COPYDATA lParam, taken out of the table; null for any other.
std::unique_ptr<PostedCopyData> TakePostedCopyData(LPARAM lParam) {
  auto& t = PostedBlocks();
  std::lock_guard lock(t.mutex);
  auto it = t.blocks.find(static_cast<std::uintptr_t>(lParam));
  if (it == t.blocks.end()) return nullptr;
  std::unique_ptr<PostedCopyData> block = std::move(it->second);
  t.blocks.erase(it);
  return block;
}

}  // namespace

bool PostCopyData(HWND hwnd, WPARAM wParam, ULONG_PTR dwData, std::string bytes) {
  auto block = std::make_unique<PostedCopyData>();
  block->bytes = std::move(bytes);
  block->cds.dwData = dwData;
  block->cds.cbData = static_cast<DWORD>(block->bytes.size());
  block->cds.lpData = block->bytes.empty() ? nullptr : block->bytes.data();
  const auto key = reinterpret_cast<std::uintptr_t>(&block->cds);
  {
    auto& t = PostedBlocks();
    std::lock_guard lock(t.mutex);
    t.blocks[key] = std::move(block);
  }
  if (PostMessageW(hwnd, WM_COPYDATA, wParam, static_cast<LPARAM>(key))) return true;
  TakePostedCopyData(static_cast<LPARAM>(key));  // freed at once
  return false;
}

}  // namespace platform::detail

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::unique_lock lock(hub().mutex);
  std::vector<HWND> targets;
  if (hwnd == HWND_BROADCAST) {
    for (auto& [k, w] : S().windows) targets.push_back(w->hwnd);
  } else {
    targets.push_back(hwnd);
  }
  std::vector<IMessageWaiter*> waiters;
  bool any = false;
  for (HWND h : targets) {
    auto w = FindWindowLocked(h);
    if (!w) continue;
    auto q = QueueOfLocked(w->thread, false);
    if (!q || q->shutdown) continue;
    MSG m;
    m.hwnd = h;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    q->posted.push_back(m);
    if (auto* wt = TouchLocked(*q)) waiters.push_back(wt);
    any = true;
  }
  lock.unlock();
  for (auto* wt : waiters) wt->Wake();
  if (!any) SetLastError(ERROR_INVALID_HANDLE);
  return any ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::unique_lock lock(hub().mutex);
  auto q = QueueOfLocked(threadId, false);
  if (!q || q->shutdown) return FALSE;
  MSG m;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  q->posted.push_back(m);
  Wake(lock, TouchLocked(*q));
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (platform::IsPeerWindow(hwnd)) return platform::detail::SendToPeer(hwnd, msg, wParam, lParam);
  std::unique_lock lock(hub().mutex);
  auto w = FindWindowLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const DWORD self = GetCurrentThreadId();
  if (w->thread == self) {
    lock.unlock();
    return w->proc ? w->proc(hwnd, msg, wParam, lParam) : 0;
  }
  auto q = QueueOfLocked(w->thread, false);
  if (!q || q->shutdown || w->destroying) return 0;
  SentItem item{hwnd, msg, wParam, lParam};
  q->sent.push_back(&item);
  IMessageWaiter* waiter = TouchLocked(*q);
  lock.unlock();
  if (waiter) waiter->Wake();
  lock.lock();
  // While blocked, keep answering what other threads send to this thread's own windows.
  auto own = QueueOfLocked(self, false);
  // Woken by the answer, by a change on the owner's queue (shut down, the window destroyed) and by
  // a message sent to this thread's own queue.
  WaitList* const watched[] = {&item.sender, &q->waiters, own ? &own->waiters : nullptr};
  for (;;) {
    if (own) HandleSentLocked(lock, *own);
    if (item.done) return item.result;
    // A window destroyed (or a queue shut down) while the owner handles this very message still
    // lets the handler finish and answer: the item lives on this stack until then.
    if (item.cancelled || (!item.taken && (q->shutdown || w->destroying || !FindWindowLocked(hwnd)))) {
      std::erase(q->sent, &item);
      return 0;
    }
    WaitOnce(lock, kNoDeadline, watched);
  }
}

namespace {
// Names registered in this process: the upper-cased name to its id, the id to the name as first
// registered.
struct RegisteredNameTable {
  std::mutex mutex;
  std::map<std::wstring, UINT> ids;
  std::map<UINT, std::wstring> names;
  UINT next = 0xC000;
};
RegisteredNameTable& RegisteredNames() {
  static auto* table = new RegisteredNameTable;  // used during static initialisation
  return *table;
}
}  // namespace

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) return 0;
  std::wstring key(name);
  for (auto& c : key)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');  // names are case-insensitive
  std::lock_guard lock(RegisteredNames().mutex);
  auto& ids = RegisteredNames().ids;
  auto it = ids.find(key);
  if (it != ids.end()) return it->second;
  if (RegisteredNames().next > 0xFFFF) return 0;
  ids[key] = RegisteredNames().next;
  RegisteredNames().names[RegisteredNames().next] = name;
  return RegisteredNames().next++;
}

namespace platform {
std::wstring RegisteredMessageName(UINT id) {
  std::lock_guard lock(RegisteredNames().mutex);
  auto it = RegisteredNames().names.find(id);
  return it == RegisteredNames().names.end() ? std::wstring() : it->second;
}
}  // namespace platform

BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
  if (!msg) return -1;
  return GetOrPeek(msg, true, true);
}

BOOL PeekMessageW(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
  if (!msg) return FALSE;
  const int r = GetOrPeek(msg, false, (removeFlags & PM_REMOVE) != 0);
  return (r == 0 || r == 1) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  // A block posted by the message channel lives until its message has been handled.
  std::unique_ptr<platform::detail::PostedCopyData> posted;
  if (msg->message == WM_COPYDATA) posted = platform::detail::TakePostedCopyData(msg->lParam);
  if (!msg->hwnd) return 0;
  std::shared_ptr<Window> w;
  {
    std::lock_guard lock(hub().mutex);
    w = FindWindowLocked(msg->hwnd);
  }
  if (!w || !w->proc) return 0;  // posted to a window that has gone since
  return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  std::unique_lock lock(hub().mutex);
  std::shared_ptr<Queue> q;
  if (hwnd) {
    auto w = FindWindowLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    q = QueueOfLocked(w->thread, true);
  } else {
    q = QueueOfLocked(GetCurrentThreadId(), true);
    id = ++S().nextThreadTimerId;
  }
  const UINT elapse = std::max<UINT>(elapseMs, 1);
  const std::uint64_t due = platform::Clock::NowMs() + elapse;
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it != q->timers.end())
    *it = Timer{hwnd, id, elapse, due, proc};
  else
    q->timers.push_back(Timer{hwnd, id, elapse, due, proc});
  Wake(lock, TouchLocked(*q));
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(hub().mutex);
  DWORD thread = GetCurrentThreadId();
  if (hwnd) {
    auto w = FindWindowLocked(hwnd);
    if (!w) return FALSE;
    thread = w->thread;
  }
  auto q = QueueOfLocked(thread, false);
  if (!q) return FALSE;
  const auto before = q->timers.size();
  std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  ++q->generation;
  return q->timers.size() != before ? TRUE : FALSE;
}
