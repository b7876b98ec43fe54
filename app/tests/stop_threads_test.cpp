// StopThreads: the bounded wait per worker, and a worker blocked in a send to the window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/tests/main_window_test_support.h"
#include "platform/win/win.h"

using namespace pellix::test;

namespace {

std::atomic<bool> g_release{false};
std::atomic<bool> g_sending{false};
std::atomic<LRESULT> g_sendResult{-1};

// Ignores its stop event until the test releases it (sleeping in real time, outside the clock).
unsigned StubbornWorker(void*) {
  while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}

// Sends to the main window, then waits for its stop event like a well-behaved worker.
unsigned SendingWorker(void* param) {
  auto* p = static_cast<ThreadParam*>(param);
  g_sending = true;
  g_sendResult = ::SendMessageW(g_hMainWnd, WM_USER + 700, 0, 0);
  ::WaitForSingleObject(p->stopEvent, INFINITE);
  return 0;
}

TEST(StopThreadsTest, AWorkerIgnoringItsEventCostsTheBoundedWaitThenIsJoined) {
  MainWindowEnvironment env;
  MainWindowHost host;
  g_release = false;
  ASSERT_TRUE(host.Window().StartSlotThread(3, &StubbornWorker));
  platform::TraceCapture trace;
  std::atomic<bool> done{false};
  const DWORD start = GetTickCount();
  // Steps the clock while StopThreads waits; lets the worker go once the bounded wait is over.
  std::thread stepper([&] {
    while (!done) {
      // Once the bounded wait has run out, StopThreads joins the worker (an untimed wait).
      const bool waiting = platform::Clock::TimedWaiters() > 0;
      if (!waiting && GetTickCount() - start >= 1000) g_release = true;
      if (waiting) platform::Clock::Advance(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  host.Window().StopThreads();
  const DWORD spent = GetTickCount() - start;
  done = true;
  stepper.join();
  EXPECT_GE(spent, 1000u);
  // Other threads of the window (the hot-plug scan) also wait on the clock, which the stepper moves
  // on for them too: the bound tells a single bounded wait from a second one or an endless one.
  EXPECT_LT(spent, 2000u);
  bool traced = false;
  for (const auto& line : trace.Lines()) traced = traced || line.find(L"thread 3 did not end") != std::wstring::npos;
  EXPECT_TRUE(traced);
  EXPECT_EQ(host.Window().GetStopEvent(3), nullptr);
}

TEST(StopThreadsTest, AWorkerBlockedInASendToTheClosingWindowIsFreed) {
  MainWindowEnvironment env;
  MainWindowHost host;
  g_sending = false;
  g_sendResult = -1;
  ASSERT_TRUE(host.Window().StartSlotThread(4, &SendingWorker));
  while (!g_sending) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it block in the send
  platform::TraceCapture trace;
  // No clock step: a stalled wait would never end in manual mode.
  host.Destroy();
  EXPECT_EQ(g_sendResult.load(), 0);
  for (const auto& line : trace.Lines()) EXPECT_EQ(line.find(L"did not end"), std::wstring::npos) << line;
}

}  // namespace
