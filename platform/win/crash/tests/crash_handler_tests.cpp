/*
 * Checks how setting, replacing and removing the process-wide unhandled-exception filter changes
 * the signal actions and the terminate handler, and how a process ends once its filter has run.
 * The first test compares snapshots of those settings inside the test process and ends with no
 * filter set. The second raises SIGSEGV in forked children, since each case ends its process, and
 * tells the outcomes apart by exit status or signal.
 */
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <exception>

#include <gtest/gtest.h>

#include "platform/win/crash/tests/child_process.h"
#include "platform/win/crash/wincrash.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

LONG Execute(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }
LONG Search(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }
// Status 7 matches no expected result, so a removed filter that still ran would show up as a wrong
// exit code.
LONG NeverCalled(EXCEPTION_POINTERS*) { _exit(7); }
int* volatile g_nullTarget = nullptr;
__attribute__((no_sanitize("address", "undefined"))) LONG FailsAgain(EXCEPTION_POINTERS*) {
  // Removing the filter elsewhere brings the handler before back, yet this case expects death by
  // SIGSEGV and not PreviousHandler's 42.
  SetUnhandledExceptionFilter(nullptr);
  *g_nullTarget = 1;  // while the first failure is handled
  return EXCEPTION_EXECUTE_HANDLER;
}
void PreviousHandler(int) { _exit(42); }

struct Saved {
  struct sigaction actions[5];
  std::terminate_handler terminate;
};
Saved Current() {
  Saved s{};
  // A null new action makes sigaction only report, so a snapshot changes nothing.
  for (int i = 0; i < 5; ++i) sigaction(kSignals[i], nullptr, &s.actions[i]);
  s.terminate = std::get_terminate();
  return s;
}

TEST(UnhandledExceptionFilter, InstallsAndRestoresTheHandlersBefore) {
  const Saved before = Current();
  EXPECT_EQ(SetUnhandledExceptionFilter(Execute), nullptr);
  const Saved installed = Current();
  for (const struct sigaction& a : installed.actions) {
    EXPECT_TRUE(a.sa_flags & SA_SIGINFO);
    EXPECT_TRUE(a.sa_flags & SA_ONSTACK) << "runs on the alternate stack";
  }
  stack_t alt{};
  ASSERT_EQ(sigaltstack(nullptr, &alt), 0);
  EXPECT_FALSE(alt.ss_flags & SS_DISABLE);
  EXPECT_GE(alt.ss_size, 32u * 1024);
  EXPECT_NE(installed.terminate, before.terminate);

  EXPECT_EQ(SetUnhandledExceptionFilter(Search), Execute) << "a second filter replaces the first";
  EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), Search);
  const Saved after = Current();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(after.actions[i].sa_sigaction, before.actions[i].sa_sigaction) << kSignals[i];
    // Only these flags are compared, because the system can report others, such as SA_RESTORER,
    // that no caller set.
    const int flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART | SA_NODEFER | SA_RESETHAND;
    EXPECT_EQ(after.actions[i].sa_flags & flags, before.actions[i].sa_flags & flags) << kSignals[i];
  }
  EXPECT_EQ(after.terminate, before.terminate);
}

TEST(UnhandledExceptionFilter, WhatFollowsTheFilter) {
  struct Case {
    const char* name;
    bool previousHandler;  // the child had its own handler before the filter
    LPTOP_LEVEL_EXCEPTION_FILTER filter;
    bool removeBeforeFailing;
    crash_test::ChildEnd expected;
  };
  const Case cases[] = {
      {"execute handler: quiet exit", true, Execute, false, {true, 128 + SIGSEGV, 0}},
      {"continue search: the handler before", true, Search, false, {true, 42, 0}},
      {"continue search: the default action", false, Search, false, {false, -1, SIGSEGV}},
      {"removed filter: the handler before", true, NeverCalled, true, {true, 42, 0}},
      {"a fault inside the filter ends at once", true, FailsAgain, false, {false, -1, SIGSEGV}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crash_test::ChildEnd end = crash_test::RunInChild([&] {
      // Must come before the filter is set, as this is the handler the filter finds; SIG_DFL also
      // clears whatever the child inherited through fork.
      signal(SIGSEGV, c.previousHandler ? PreviousHandler : SIG_DFL);
      SetUnhandledExceptionFilter(c.filter);
      if (c.removeBeforeFailing) SetUnhandledExceptionFilter(nullptr);
      // If raise returned, RunInChild would end the child with 99, which no case expects.
      raise(SIGSEGV);
    });
    EXPECT_EQ(end.exited, c.expected.exited) << end.Describe();
    EXPECT_EQ(end.code, c.expected.code) << end.Describe();
    EXPECT_EQ(end.signal, c.expected.signal) << end.Describe();
  }
}

}  // namespace
