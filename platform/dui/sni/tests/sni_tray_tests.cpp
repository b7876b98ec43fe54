// The StatusNotifierItem tray backend against a private bus, with a stand-in watcher calling
// into the item as a panel would.
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dui/sni/sni_tray.h"
#include "platform/win/win.h"
#include "tests/support/dbus_support.h"

namespace {

using platform::dui::CSniTrayBackend;
using platform::dui::TrayPixmap;
using test_support::FakeTrayWatcher;

constexpr UINT kTrayMessage = WM_USER + 1;

// A window recording the tray messages (lParam) that reach it.
struct TrayWindow {
  std::vector<LPARAM> mouse;
  HWND hwnd = platform::CreateWindowHandle([this](HWND, UINT m, WPARAM, LPARAM l) -> LRESULT {
    if (m == kTrayMessage) mouse.push_back(l);
    return 0;
  });
  ~TrayWindow() { DestroyWindow(hwnd); }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
};

// Waits with a generous wall-time bound: the answers cross the bus daemon and the item's thread.
bool Eventually(const std::function<bool()>& condition, int timeoutMs = 20000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A 2 x 1 picture: opaque red, then half-transparent blue.
bool TestIcon(UINT id, TrayPixmap* out) {
  if (id != 107) return false;
  *out = TrayPixmap{2, 1, {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0x00, 0xFF}};
  return true;
}

class SniTrayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bus.Ok()) << "dbus-daemon could not be started"; }
  test_support::PrivateBus bus;
  TrayWindow window;
};

TEST_F(SniTrayTest, RegistersWithTheWatcherAndServesItsIconTitleAndClicks) {
  FakeTrayWatcher watcher;
  ASSERT_TRUE(watcher.Start(bus.Address(), true));
  CSniTrayBackend tray(&TestIcon, bus.Address());
  ASSERT_TRUE(tray.AddIcon(window.hwnd, 107, L"R210-NX \u00e9", kTrayMessage));
  const std::string service = tray.ServiceName();
  ASSERT_TRUE(watcher.WaitForItems(1, 20000));
  EXPECT_EQ(watcher.Items()[0].service, service);
  ASSERT_TRUE(Eventually([&] { return tray.HostPresent(); }));

  EXPECT_EQ(watcher.StringProperty(service, "Title"), "R210-NX \xc3\xa9");
  EXPECT_EQ(watcher.StringProperty(service, "Status"), "Active");
  int w = 0;
  int h = 0;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(watcher.IconPixmap(service, &w, &h, &bytes));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0x00, 0xFF}));

  // What the host's requests post, in order, as the icon's message.
  const std::pair<const char*, std::vector<LPARAM>> cases[] = {
      {"Activate", {WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"ContextMenu", {WM_RBUTTONUP}},
      {"SecondaryActivate", {}},
  };
  for (const auto& [method, expected] : cases) {
    window.mouse.clear();
    ASSERT_TRUE(watcher.CallItem(service, method, 10, 20)) << method;
    if (!expected.empty()) {
      EXPECT_TRUE(Eventually([&] {
        window.Pump();
        return window.mouse.size() >= expected.size();
      })) << method;
    }
    // The call was answered after the posts, so anything else would be in the queue by now.
    window.Pump();
    EXPECT_EQ(window.mouse, expected) << method;
  }

  ASSERT_TRUE(tray.ModifyIcon(window.hwnd, 107, L"new tip"));
  EXPECT_EQ(watcher.StringProperty(service, "Title"), "new tip");

  tray.RemoveIcon(window.hwnd);
  EXPECT_FALSE(tray.HostPresent());
  EXPECT_FALSE(watcher.CallItem(service, "Activate"));
}

TEST_F(SniTrayTest, TellsWhetherAHostIsThereAsWatchersAndHostsComeAndGo) {
  CSniTrayBackend tray(&TestIcon, bus.Address());
  ASSERT_TRUE(tray.AddIcon(window.hwnd, 107, L"tip", kTrayMessage));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(tray.HostPresent()) << "no watcher on the bus";

  {
    // A watcher that appears later gets the item without being asked, but no host yet.
    FakeTrayWatcher watcher;
    ASSERT_TRUE(watcher.Start(bus.Address(), false));
    ASSERT_TRUE(watcher.WaitForItems(1, 20000));
    EXPECT_EQ(watcher.Items()[0].service, tray.ServiceName());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(tray.HostPresent()) << "a watcher without a host shows nothing";

    watcher.SetHostRegistered(true);
    EXPECT_TRUE(Eventually([&] { return tray.HostPresent(); }));
    watcher.SetHostRegistered(false);
    EXPECT_TRUE(Eventually([&] { return !tray.HostPresent(); }));
    watcher.SetHostRegistered(true);
    EXPECT_TRUE(Eventually([&] { return tray.HostPresent(); }));
  }
  // The watcher has gone (its name with its connection).
  EXPECT_TRUE(Eventually([&] { return !tray.HostPresent(); }));
}

TEST(SniTrayNoBus, WithoutASessionBusThereIsNoIconAndNoHost) {
  TrayWindow window;
  CSniTrayBackend tray(&TestIcon, "unix:path=/nonexistent/pellix-no-bus");
  EXPECT_FALSE(tray.AddIcon(window.hwnd, 107, L"tip", kTrayMessage));
  EXPECT_FALSE(tray.HostPresent());
  EXPECT_TRUE(tray.ServiceName().empty());
}

TEST(SniTrayPixmap, ThePictureFileBecomesStraightArgbInNetworkOrder) {
  TrayPixmap pixmap;
  ASSERT_TRUE(platform::dui::LoadTrayPixmap("skin/common/logo.png", &pixmap));
  EXPECT_EQ(pixmap.width, 28);
  EXPECT_EQ(pixmap.height, 28);
  ASSERT_EQ(pixmap.argb.size(), 28u * 28u * 4u);
  EXPECT_FALSE(platform::dui::LoadTrayPixmap("skin/no-such-icon.png", &pixmap));
}

}  // namespace
