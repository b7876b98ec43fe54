// Power notices from the login manager's PrepareForSleep, over a private message bus.
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "platform/win/winpower.h"
#include "platform/win/winsession.h"
#include "tests/support/dbus_support.h"

namespace {

// A window that records the power notices reaching it.
struct PowerRecorder {
  std::vector<WPARAM> events;
  HWND hwnd = platform::CreateWindowHandle([this](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
    if (m == WM_POWERBROADCAST) events.push_back(w);
    return 0;
  });
  ~PowerRecorder() { DestroyWindow(hwnd); }

  // Dispatches this thread's messages until count notices arrived (a generous wall-time bound:
  // the notice crosses the bus daemon and the listening thread).
  bool WaitFor(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (events.size() < count && std::chrono::steady_clock::now() < deadline) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return events.size() >= count;
  }
};

TEST(PowerNotices, SleepAndWakeOfTheLoginManagerBecomePowerBroadcastsAndOthersAreIgnored) {
  test_support::PrivateBus bus;
  ASSERT_TRUE(bus.Ok()) << "dbus-daemon could not be started";
  test_support::FakeLoginManager login;
  ASSERT_TRUE(login.Start(bus.Address()));
  PowerRecorder window;
  ASSERT_TRUE(platform::StartPowerNotices(bus.Address()));

  // A program that does not own the login manager's name sends the same signal first: the bus
  // would deliver it before the real one, so its absence shows in the order.
  test_support::SendSpoofedPrepareForSleep(bus.Address(), true);
  login.PrepareForSleep(true);
  login.PrepareForSleep(false);
  ASSERT_TRUE(window.WaitFor(2));
  platform::StopPowerNotices();
  EXPECT_EQ(window.events, (std::vector<WPARAM>{PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC}));

  // Stopped: nothing more arrives; started again, it listens again.
  login.PrepareForSleep(true);
  ASSERT_TRUE(platform::StartPowerNotices(bus.Address()));
  login.PrepareForSleep(false);
  ASSERT_TRUE(window.WaitFor(3));
  platform::StopPowerNotices();
  EXPECT_EQ(window.events.back(), PBT_APMRESUMEAUTOMATIC);
  EXPECT_EQ(window.events.size(), 3u);
}

TEST(PowerNotices, WithoutABusThereAreNoNoticesAndNoError) {
  EXPECT_FALSE(platform::StartPowerNotices("unix:path=/nonexistent/pellix-no-bus"));
  platform::StopPowerNotices();
}

}  // namespace
