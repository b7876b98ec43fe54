// The unhandled-exception filter: fatal-signal handlers on an alternate stack and a
// std::terminate handler that hand the failure to the installed filter.
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>

#include "platform/win/crash/crash_internal.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr std::size_t kAltStackSize = 64 * 1024;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
// What was installed before ours; valid while g_installed. Install and removal are done by one
// thread at a time (or by the filter itself, while every other failing thread waits).
std::atomic<bool> g_installed{false};
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
// The alternate stack: mapped once, kept for the life of the process.
void* g_altStack = nullptr;
stack_t g_previousAltStack{};
// The thread that runs the filter now; 0 when none.
std::atomic<DWORD> g_failingThread{0};

int SignalIndex(int sig) {
  for (int i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == sig) return i;
  return -1;
}

void PauseBriefly() {
  timespec ts{0, 1000000};
  nanosleep(&ts, nullptr);
}

// Claims the right to run the filter. False when the calling thread already runs it: it failed
// again inside the filter.
bool EnterFilter() {
  DWORD self = platform::crash::CurrentThreadId();
  for (;;) {
    DWORD expected = 0;
    if (g_failingThread.compare_exchange_strong(expected, self)) return true;
    if (expected == self) return false;
    PauseBriefly();  // another thread is dumping; it normally ends the process
  }
}

void LeaveFilter() { g_failingThread.store(0); }

// Ends the process by sig's default action once the handler returns.
void DieByDefault(int sig) {
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // Pending while the handler runs (sig is blocked in it), delivered when it returns; a fault
  // would also happen again on return.
  syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), sig);
}

// Gives the signal to what was installed before the filter.
void PassOn(int sig, siginfo_t* info, void* uctx, const struct sigaction& previous) {
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) {
      previous.sa_sigaction(sig, info, uctx);
      return;
    }
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
    return;
  }
  // Ignoring a fault is not possible: the system ends the process for it either way.
  DieByDefault(sig);
}

// Tells the installed filter of the failure; EXCEPTION_CONTINUE_SEARCH when there is none.
LONG RunFilter(DWORD code, DWORD flags, void* address, const ucontext_t* native) {
  LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
  if (!filter) return EXCEPTION_CONTINUE_SEARCH;
  EXCEPTION_RECORD record;
  record.ExceptionCode = code;
  record.ExceptionFlags = flags;
  record.ExceptionAddress = address;
  CONTEXT context;
  context.native = native;
  EXCEPTION_POINTERS pointers;
  pointers.ExceptionRecord = &record;
  pointers.ContextRecord = &context;
  return filter(&pointers);
}

void OnFatalSignal(int sig, siginfo_t* info, void* uctx) {
  int savedErrno = errno;
  int index = SignalIndex(sig);
  // Copy now: the filter may remove itself, and with it what was saved.
  struct sigaction previous{};
  if (index >= 0) previous = g_previous[index];
  if (!EnterFilter()) {
    DieByDefault(sig);
    errno = savedErrno;
    return;
  }
  const LONG verdict = RunFilter(static_cast<DWORD>(sig), info ? static_cast<DWORD>(info->si_code) : 0,
                                 info ? info->si_addr : nullptr, static_cast<const ucontext_t*>(uctx));
  if (verdict == EXCEPTION_EXECUTE_HANDLER) _exit(128 + sig);
  LeaveFilter();
  if (verdict != EXCEPTION_CONTINUE_EXECUTION) PassOn(sig, info, uctx, previous);
  errno = savedErrno;
}

[[noreturn]] void OnTerminate() {
  std::terminate_handler previous = g_previousTerminate;
  if (EnterFilter()) {
    ucontext_t native;
    getcontext(&native);
    const LONG verdict = RunFilter(SIGABRT, 0, nullptr, &native);
    if (verdict == EXCEPTION_EXECUTE_HANDLER) _exit(128 + SIGABRT);
    LeaveFilter();
  }
  if (previous && previous != OnTerminate) previous();
  std::abort();
}

void InstallHandlers() {
  platform::crash::PrepareDumpWriter();
  if (!g_altStack) {
    void* stack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    g_altStack = stack == MAP_FAILED ? nullptr : stack;
  }
  if (g_altStack) {
    stack_t ours{};
    ours.ss_sp = g_altStack;
    ours.ss_size = kAltStackSize;
    if (sigaltstack(&ours, &g_previousAltStack) != 0) g_previousAltStack.ss_flags = SS_DISABLE;
  }
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction action{};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(kSignals[i], &action, &g_previous[i]);
  }
  g_previousTerminate = std::set_terminate(OnTerminate);
  g_installed.store(true);
}

void RemoveHandlers() {
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  std::set_terminate(g_previousTerminate);
  // The alternate stack belongs to one thread; it is given back when that thread removes the
  // filter and is not running on it (a filter removing itself in a signal handler is).
  stack_t current{};
  if (g_altStack && sigaltstack(nullptr, &current) == 0 && current.ss_sp == g_altStack &&
      !(current.ss_flags & SS_ONSTACK)) {
    sigaltstack(&g_previousAltStack, nullptr);
  }
  g_installed.store(false);
}

}  // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  LPTOP_LEVEL_EXCEPTION_FILTER previous = g_filter.exchange(filter);
  if (filter && !g_installed.load()) InstallHandlers();
  else if (!filter && g_installed.load()) RemoveHandlers();
  return previous;
}
