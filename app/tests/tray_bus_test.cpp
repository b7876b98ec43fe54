// The tray over a message bus: the real StatusNotifierItem backend on a private bus, a stand-in
// watcher acting as the panel, and a real CMainWnd.
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "app/tests/main_window_test_support.h"
#include "platform/dui/sni/sni_tray.h"
#include "tests/support/dbus_support.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

bool NoIcon(UINT, platform::dui::TrayPixmap*) { return false; }

// Pumps the window's messages until the condition holds (a generous wall-time bound: the
// requests cross the bus daemon and the item's thread).
bool PumpUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    DuiHost::Pump();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool ShownOnScreen(HWND h) { return ::IsWindowVisible(h) && !::IsIconic(h); }

class TrayBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.Ok()) << "dbus-daemon could not be started";
    SetTrayBackend(&tray);
  }
  void TearDown() override { SetTrayBackend(nullptr); }
  test_support::PrivateBus bus;
  MainWindowEnvironment env;
  platform::dui::CSniTrayBackend tray{&NoIcon, bus.Address()};
};

TEST_F(TrayBusTest, ThePanelsActivationTogglesTheWindowAndCloseHidesToIt) {
  test_support::FakeTrayWatcher watcher;
  ASSERT_TRUE(watcher.Start(bus.Address(), true));
  MainWindowHost host;
  ASSERT_TRUE(watcher.WaitForItems(1, 20000));
  const std::string item = tray.ServiceName();
  ASSERT_TRUE(PumpUntil([&] { return tray.HostPresent(); }));
  EXPECT_EQ(watcher.StringProperty(item, "Title"), "R210-NX");
  ASSERT_TRUE(ShownOnScreen(host.Handle()));

  ASSERT_TRUE(watcher.CallItem(item, "Activate"));
  EXPECT_TRUE(PumpUntil([&] { return !ShownOnScreen(host.Handle()); }));
  ASSERT_TRUE(watcher.CallItem(item, "Activate"));
  EXPECT_TRUE(PumpUntil([&] { return ShownOnScreen(host.Handle()); }));

  host.Send(WM_SYSCOMMAND, SC_CLOSE, 0);
  DuiHost::Pump();
  EXPECT_TRUE(::IsWindow(host.Handle()));
  EXPECT_FALSE(::IsWindowVisible(host.Handle()));
}

TEST_F(TrayBusTest, WithoutAWatcherCloseEndsTheProgram) {
  MainWindowHost host;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the registration's answer
  EXPECT_FALSE(tray.HostPresent());
  host.Send(WM_SYSCOMMAND, SC_CLOSE, 0);
  DuiHost::Pump();
  EXPECT_FALSE(::IsWindow(host.Handle()));
}

}  // namespace
