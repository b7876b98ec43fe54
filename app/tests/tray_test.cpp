// The tray icon with a recording tray backend, the tray menu and the ways the program ends.
#include <gtest/gtest.h>

#include "app/tests/main_window_test_support.h"
#include "pages/msg_progress_wnd.h"
#include "platform/dui/headless.h"
#include "platform/dui/tray_recording.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

// The constructor body registers the recorder once both members are built, and the destructor body
// takes it out before they are destroyed, so the registered pointer does not outlive tray. A
// MainWindowHost made in a test body is gone by then.
class TrayTest : public ::testing::Test {
 protected:
  TrayTest() { SetTrayBackend(&tray); }
  ~TrayTest() override { SetTrayBackend(nullptr); }
  MainWindowEnvironment env;
  CRecordingTrayBackend tray;
};

// A minimised window still counts as visible to IsWindowVisible, so IsIconic is needed to tell it
// from one the user can see.
bool Shown(HWND h) { return ::IsWindowVisible(h) && !::IsIconic(h); }

// The devices also learn whether the window is shown (their previews sleep while it is hidden).
TEST_F(TrayTest, LeftButtonTogglesTheWindowAndTheDevicesMinimisedState) {
  MainWindowHost host;
  FakeDevice* mouse = host.AddCurrentDevice(kDeviceKindMouse, {0});
  FakeDevice* headset = host.AddCurrentDevice(kDeviceKindHeadset, {0});
  mouse->SetHasBattery(1);
  ASSERT_TRUE(tray.HasIcon());
  EXPECT_EQ(tray.Calls().front(), L"add 107 R210-NX");
  ASSERT_TRUE(Shown(host.Handle()));

  ASSERT_TRUE(tray.Activate());
  DuiHost::Pump();
  EXPECT_FALSE(::IsWindowVisible(host.Handle()));
  EXPECT_EQ(mouse->IsMinimized(), 1);
  EXPECT_FALSE(mouse->IsWindowShown());
  EXPECT_FALSE(headset->IsWindowShown());
  EXPECT_EQ(isFirst, 1);

  tray.Activate();
  DuiHost::Pump();
  EXPECT_TRUE(Shown(host.Handle()));
  EXPECT_EQ(mouse->IsMinimized(), 0);
  EXPECT_TRUE(mouse->IsWindowShown());
  EXPECT_TRUE(headset->IsWindowShown());

  ::ShowWindow(host.Handle(), SW_MINIMIZE);
  ASSERT_TRUE(::IsIconic(host.Handle()));
  // For a minimised window the click restores instead of hiding: the toggle cannot go by
  // IsWindowVisible alone, which is still true here.
  tray.Activate();
  DuiHost::Pump();
  EXPECT_TRUE(Shown(host.Handle()));
}

TEST_F(TrayTest, RightButtonOpensTheMenuAtTheMonitorsDpi) {
  struct Case {
    int w, h, dpi;
  };
  // 96 is Windows' 100 percent scale, so 144, 120 and 72 mean 150, 125 and 75 percent.
  const Case cases[] = {{2560, 1440, 144}, {2176, 1351, 144}, {2000, 1200, 120}, {1920, 1080, 96},
                        {1920, 1200, 96},  {1450, 900, 72},   {1280, 720, 72}};
  for (const Case& c : cases) EXPECT_EQ(TrayMenuDpi(c.w, c.h), c.dpi) << c.w << " x " << c.h;

  MainWindowHost host;
  tray.ContextMenu();
  DuiHost::Pump();
  EXPECT_TRUE(CMenuWnd::OpenMenus().empty());  // after 10 ms
  // Pumping messages does not move the environment's clock, so the test has to advance it by the
  // menu's delay itself.
  env.Advance(10);
  ASSERT_EQ(CMenuWnd::OpenMenus().size(), 1u);
  EXPECT_NE(CMenuWnd::OpenMenus()[0]->GetMenuUI(), nullptr);  // built from "menu.xml"
  CMenuWnd::DestroyMenu();
  DuiHost::Pump();
}

// A monitor whose information cannot be had sizes the menu by the primary display's work area.
TEST_F(TrayTest, TheMenuDpiOfAMonitorWithoutInformationIsThePrimaryWorkAreas) {
  // The third argument comes off the height of the work area: 1440 - 40 gives the 1400 in the
  // message below.
  GetHeadlessBackend().SetScreenSize(2560, 1440, 40);
  // A handle with all bits set, which the headless platform does not know; the probe below
  // confirms that before the fallback is judged by it.
  const HMONITOR none = reinterpret_cast<HMONITOR>(~std::uintptr_t{0});
  MONITORINFO probe{};
  probe.cbSize = sizeof probe;
  ASSERT_FALSE(::GetMonitorInfoW(none, &probe));
  EXPECT_EQ(TrayMenuDpiOfMonitor(none), 144) << "2560 x 1400";
  GetHeadlessBackend().SetScreenSize(1920, 1080, 40);
  EXPECT_EQ(TrayMenuDpiOfMonitor(none), 96) << "1920 x 1040";
  EXPECT_EQ(TrayMenuDpiOfMonitor(::MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST)), 96) << "the monitor's own";
}

TEST_F(TrayTest, WithoutATrayTaskBarTheMenuPointStays) {
  POINT pt{300, 200};
  DWORD alignment = 6;
  GetTaskbarEdge(pt, alignment);
  EXPECT_EQ(pt.x, 300);
  EXPECT_EQ(pt.y, 200);
  EXPECT_EQ(alignment, 6u);
}

TEST_F(TrayTest, TheIconIsIgnoredAndExitWaitsWhileAnUploadsProgressBoxRuns) {
  MainWindowHost host;
  CMsgProgressWnd* progress = CMsgProgressWnd::Open(host.Handle());
  ASSERT_NE(progress, nullptr);
  ASSERT_NE(GetProgressWndHandle(), nullptr);
  const HWND progressHandle = GetProgressWndHandle();
  ASSERT_TRUE(Shown(host.Handle()));
  tray.Activate();
  DuiHost::Pump();
  EXPECT_TRUE(Shown(host.Handle()));

  // While the box exists the request is just noted as pending; the window must survive the pump
  // that follows.
  host.Window().RequestExit();
  DuiHost::Pump();
  EXPECT_TRUE(::IsWindow(host.Handle()));
  EXPECT_TRUE(host.Window().IsExitPending());
  // The upload ends: its box goes, then the upload's code carries the exit out.
  ::DestroyWindow(progressHandle);
  host.Window().CarryOutPendingExit();
  DuiHost::Pump();
  EXPECT_FALSE(::IsWindow(host.Handle()));
  EXPECT_EQ(tray.Calls().back(), L"remove");
}

TEST_F(TrayTest, CloseHidesToATrayHostAndEndsTheProgramWithoutOne) {
  for (bool host_present : {true, false}) {
    SCOPED_TRACE(host_present ? "tray host" : "no tray host");
    // Set before the window is built. Each pass makes its own window, as the pass without a tray
    // host destroys it.
    tray.SetHostPresent(host_present);
    MainWindowHost host;
    host.Send(WM_SYSCOMMAND, SC_CLOSE, 0);
    DuiHost::Pump();
    EXPECT_EQ(::IsWindow(host.Handle()) != FALSE, host_present);
    if (host_present) {
      EXPECT_FALSE(::IsWindowVisible(host.Handle()));
    }
  }
}

TEST_F(TrayTest, ExitFromTheMenuEndsInOrder) {
  MainWindowHost host;
  // The posted message carries a bare pointer, so the command has to stay alive until Pump
  // delivers it.
  auto* cmd = new MenuCmd;
  wcscpy(cmd->szName, L"exit");
  ::PostMessageW(host.Handle(), UWM_MENU_CLICK, reinterpret_cast<WPARAM>(cmd), 0);
  DuiHost::Pump();
  EXPECT_FALSE(::IsWindow(host.Handle()));
  EXPECT_EQ(g_hMainWnd, nullptr);
  EXPECT_EQ(tray.Calls().back(), L"remove");
  MSG msg;
  // PM_NOREMOVE looks at the quit message and leaves it queued. Pump must not have swallowed it,
  // or a message loop waiting for it would not end.
  EXPECT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
}

}  // namespace
