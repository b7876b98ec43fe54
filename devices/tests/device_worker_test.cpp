// The device worker on the stepping clock: a stop right after a start, a thread blocked in a read
// of the emulated bus, a thread that outlives the bounded wait (traced, then joined, never cut
// short), a restart and the destructor.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "devices/device_worker.h"
#include "emulator/virtual_device.h"
#include "platform/win/winclock.h"
#include "platform/win/wintrace.h"
#include "tests/support/hid_support.h"

namespace {

class DeviceWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::Clock::UseManual(); }
  void TearDown() override { platform::Clock::UseReal(); }

  // Lines of the trace that report an exceeded stop wait.
  int OverrunLines() const {
    const auto lines = m_trace.Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::wstring& line) {
      return line.find(L"not ended") != std::wstring::npos;
    }));
  }

  platform::TraceCapture m_trace;
};

// Runs fn on a thread of its own and gives it 20 s of real time: a stop that was lost shows as a
// wait that never ends on the stepping clock, which must fail the test rather than hang it.
void MustFinish(const std::function<void()>& fn) {
  auto done = std::async(std::launch::async, fn);
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "a worker stop did not return: its stop request was lost\n");
    std::fflush(stderr);
    std::_Exit(1);
  }
  done.get();
}

TEST_F(DeviceWorkerTest, AStopRightAfterAStartReachesTheBodyWithoutAnyTimePassing) {
  // The clock never moves here: each stop can only end by the body seeing its event.
  std::atomic<int> bodiesRun{0}, bodiesStopped{0};
  MustFinish([&] {
    CDeviceWorker worker(L"test thread");
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(worker.Start([&](const CDeviceWorker::StopToken& stop) {
        ++bodiesRun;
        while (!stop.Wait(1)) {
        }
        if (stop.Requested()) ++bodiesStopped;
      }));
      worker.Stop();
      EXPECT_FALSE(worker.IsStarted());
    }
  });
  EXPECT_EQ(bodiesRun.load(), 100);
  EXPECT_EQ(bodiesStopped.load(), 100);
  EXPECT_EQ(OverrunLines(), 0);
}

TEST_F(DeviceWorkerTest, AThreadBlockedInAReadWithoutTimeOutStopsAtOnce) {
  test_support::ScopedEmulatedBus bus;
  auto keyboard = bus.Plug(emulator::models::kKeyboard);
  ASSERT_NE(keyboard, nullptr);
  CHidDevice input;
  ASSERT_TRUE(input.Open(keyboard->ConsumerPath().c_str(), TRUE, TRUE, TRUE, FALSE));

  std::atomic<int> reads{0};
  std::atomic<bool> lastReadFailed{false};
  CDeviceWorker worker(L"input thread", CDeviceWorker::kInputStopWaitMs);
  ASSERT_TRUE(worker.Start(
      [&](const CDeviceWorker::StopToken& stop) {
        BYTE report[64] = {};
        while (!stop.Requested()) {
          DWORD n = 0;
          ++reads;
          lastReadFailed = !input.ReadReport(report, input.GetCaps().InputReportByteLength, &n, INFINITE);
        }
      },
      &input));
  // One report goes through, then the thread waits in its next read.
  ASSERT_TRUE(keyboard->SendConsumerUsage(0x0401));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((reads.load() < 2 || !input.IsReadPending()) && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  ASSERT_TRUE(input.IsReadPending());

  const DWORD before = GetTickCount();
  MustFinish([&] { worker.Stop(); });
  EXPECT_EQ(GetTickCount(), before) << "the stop waited for its bound instead of ending the read";
  EXPECT_TRUE(lastReadFailed.load());
  EXPECT_EQ(reads.load(), 2);
  EXPECT_EQ(OverrunLines(), 0);
}

TEST_F(DeviceWorkerTest, AThreadPastTheBoundIsTracedAndJoinedNeverCutShort) {
  for (DWORD bound : {CDeviceWorker::kStopWaitMs, CDeviceWorker::kInputStopWaitMs}) {
    SCOPED_TRACE(bound);
    m_trace.Clear();
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> bodyFinished{false};
    CDeviceWorker worker(L"slow thread", bound);
    ASSERT_TRUE(worker.Start([&](const CDeviceWorker::StopToken&) {
      // Busy with something that does not look at the stop event.
      WaitForSingleObject(release, INFINITE);
      bodyFinished = true;
    }));
    std::atomic<bool> stopped{false};
    std::thread owner([&] {
      worker.Stop();
      stopped = true;
    });
    ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
    platform::Clock::Advance(bound - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(OverrunLines(), 0);
    EXPECT_FALSE(stopped.load());

    platform::Clock::Advance(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (OverrunLines() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_EQ(OverrunLines(), 1);
    EXPECT_NE(m_trace.Lines().back().find(L"slow thread"), std::wstring::npos);
    // Past its bound the owner still waits: the thread is joined, not terminated.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(stopped.load());
    EXPECT_FALSE(bodyFinished.load());

    SetEvent(release);
    owner.join();
    EXPECT_TRUE(bodyFinished.load());
    EXPECT_FALSE(worker.IsStarted());
    CloseHandle(release);
  }
}

TEST_F(DeviceWorkerTest, ARestartStopsTheRunningBodyAndGivesTheNewOneAFreshStop) {
  std::atomic<int> firstStopped{0};
  std::atomic<bool> secondSawStopAtStart{true}, secondStarted{false};
  MustFinish([&] {
    CDeviceWorker worker(L"light thread");
    ASSERT_TRUE(worker.Start([&](const CDeviceWorker::StopToken& stop) {
      while (!stop.Wait(1)) {
      }
      ++firstStopped;
    }));
    ASSERT_TRUE(worker.Start([&](const CDeviceWorker::StopToken& stop) {
      secondSawStopAtStart = stop.Requested();
      secondStarted = true;
      while (!stop.Wait(1)) {
      }
    }));
    EXPECT_EQ(firstStopped.load(), 1);
    while (!secondStarted.load()) std::this_thread::yield();
    EXPECT_FALSE(secondSawStopAtStart.load());
    EXPECT_TRUE(worker.IsStarted());
    EXPECT_FALSE(worker.HasEnded());
  });  // the destructor stops the second run
}

TEST_F(DeviceWorkerTest, ABodyThatReturnedByItselfIsJoinedByTheNextStop) {
  MustFinish([&] {
    CDeviceWorker worker(L"short thread");
    std::atomic<bool> ran{false};
    ASSERT_TRUE(worker.Start([&](const CDeviceWorker::StopToken&) { ran = true; }));
    while (!worker.HasEnded()) std::this_thread::yield();
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(worker.IsStarted());
    worker.Stop();
    EXPECT_FALSE(worker.IsStarted());
    worker.Stop();  // nothing to stop
    EXPECT_FALSE(worker.Start(CDeviceWorker::Body{}));
    EXPECT_FALSE(worker.IsStarted());
  });
  EXPECT_EQ(OverrunLines(), 0);
}

}  // namespace
