// The main window's message switch on a real CMainWnd (headless, stepping clock).
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/data_folders.h"
#include "app/tests/main_window_test_support.h"
#include "device_core/light_pacing.h"
#include "pages/device_option_ui.h"
#include "pages/device_profile_ui.h"
#include "platform/win/winsession.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

// Each test builds its own MainWindowHost as a local, so the window is gone before env is. Within
// one test, env outlives the hosts of a table loop, and so do the registry values they wrote.
// Tests that need other startup data, such as a language file, set it through env before they
// build the host.
class DispatchTest : public ::testing::Test {
 protected:
  MainWindowEnvironment env;
};

// With 1000 x 640 at 96 DPI as the design size, each side proposes its own DPI. The shrinking
// corner drag to 900 x 630 gives 86.4 and 94.5; the larger one ends at 96, the design size. The
// side drag to 1000 x 560 gives 96 and 84, and the smaller one wins, so the width shrinks to 875
// although only the height was dragged.
TEST_F(DispatchTest, FrameDragBecomesDpiOfTheDesignShape) {
  struct Case {
    const char* what;
    // The wParam of WM_SIZING: 2 is the right edge, 6 the bottom edge and 8 the bottom right
    // corner. All three leave the top left corner fixed, which the left and top checks below rely
    // on.
    int edge;
    int width, height;       // proposed
    int dpi;                 // expected DPI
    int newWidth, newHeight;
  };
  const Case cases[] = {
      {"right edge to 1100 x 640: 105.6 rounds to 108", 2, 1100, 640, 108, 1125, 720},
      {"far below the smallest size keeps 72", 6, 300, 200, 72, 750, 480},
      {"far beyond the largest size keeps 168", 2, 3000, 2000, 168, 1750, 1120},
      {"a corner drag that shrinks takes the larger of the two", 8, 900, 630, 96, 1000, 640},
      {"a side drag that shrinks takes the smaller", 6, 1000, 560, 84, 875, 560},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window for each row, moved to 1000 x 640 first, because the DPI an earlier row stored
    // is still in the registry and growing or shrinking is judged against the present size.
    MainWindowHost host;
    ::SetWindowPos(host.Handle(), nullptr, 100, 50, 1000, 640, SWP_NOZORDER);
    RECT proposed{100, 50, 100 + c.width, 50 + c.height};
    // The handler rewrites the rectangle in place and answers 1 to say that it did. The DPI is
    // stored during this message, without waiting for the mouse button to be released.
    EXPECT_EQ(host.Send(WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&proposed)), 1);
    EXPECT_EQ(proposed.left, 100);
    EXPECT_EQ(proposed.top, 50);
    EXPECT_EQ(proposed.right - proposed.left, c.newWidth);
    EXPECT_EQ(proposed.bottom - proposed.top, c.newHeight);
    EXPECT_EQ(host.Window().GetUserDpi(), c.dpi);
    EXPECT_EQ(env.RegistryValue(L"USERDEF_DPI"), c.dpi);
  }
}

TEST_F(DispatchTest, FrameDragWithoutChangeKeepsTheSize) {
  MainWindowHost host;
  ::SetWindowPos(host.Handle(), nullptr, 0, 0, 1000, 640, SWP_NOZORDER);
  // The rectangle lies 5 pixels off the window's position but has its size, 1000 x 640. Only a
  // change of size counts, so nothing is stored and the registry still reports -1, no value.
  RECT proposed{5, 5, 1005, 645};
  host.Send(WM_SIZING, 2, reinterpret_cast<LPARAM>(&proposed));
  EXPECT_EQ(proposed.right, 1005);
  EXPECT_EQ(proposed.bottom, 645);
  EXPECT_EQ(env.RegistryValue(L"USERDEF_DPI"), -1);
}

TEST_F(DispatchTest, DraggingTheFrameThroughTheLayerRescalesTheWindow) {
  MainWindowHost host;
  ::SetWindowPos(host.Handle(), nullptr, 100, 50, 1000, 640, SWP_NOZORDER);
  // The right edge, 100 pixels out: 1100 x 640 proposed, 108 DPI, 1125 x 720 applied.
  ::SetCursorPos(1098, 300);
  ::PostMessageW(host.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(998, 250));
  // The press is handled before the cursor moves on, so the drag starts at screen x 1098, which is
  // client x 998, two pixels inside the right edge. With both steps queued together, a handler
  // that reads the cursor would already find it at 1198.
  DuiHost::Pump();
  ::SetCursorPos(1198, 300);
  ::PostMessageW(host.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1098, 250));
  ::PostMessageW(host.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(1098, 250));
  // The move is 100 pixels to the right, and the window's origin stays at 100, 50, so the client x
  // of the move and the release is 1198 - 100 = 1098.
  DuiHost::Pump();
  RECT rc{};
  ::GetWindowRect(host.Handle(), &rc);
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.top, 50);
  EXPECT_EQ(rc.right - rc.left, 1125);
  EXPECT_EQ(rc.bottom - rc.top, 720);
  EXPECT_EQ(env.RegistryValue(L"USERDEF_DPI"), 108);
}

TEST_F(DispatchTest, LightControlRequestTable) {
  struct Case {
    WPARAM w;
    LPARAM l;
    int control;       // the window's flag afterwards (1 at start)
    int deviceControl;  // what the devices hold afterwards
    const wchar_t* text;
  };
  const Case cases[] = {
      {1, 0, 0, 0, L"不控制灯光"},
      {1, 1, 1, 1, L"控制灯光"},
      {1, 7, 1, 1, L""},   // another lParam changes nothing but hands the flag on again
      {2, 0, 1, 1, L""},   // another wParam changes nothing at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "w " << c.w << " l " << c.l);
    // A new window for each row puts the flag back to 1 and empties the status label. An empty
    // text in the table therefore means that the request left the label alone.
    MainWindowHost host;
    FakeDevice* mouse = host.AddCurrentDevice(kDeviceKindMouse, {0, 1});
    host.Send(UWM_LIGHT_CONTROL_REQUEST_MSG, c.w, c.l);
    EXPECT_EQ(host.Window().GetLightControl(), c.control);
    EXPECT_EQ(mouse->HasLightControl(), c.deviceControl);
    EXPECT_EQ(host.Window().GetPaintManager()->FindControl(_T("control_light_status"))->GetText().str(), c.text);
  }
}

TEST_F(DispatchTest, SuspendDropsLightControlAndLeavesGameAndTimerMessages) {
  MainWindowHost host;
  FakeDevice* keyboard = host.AddCurrentDevice(kDeviceKindMouse, {0, 1, 2, 3});
  // Suspending takes light control from the device but keeps the window's own flag, which is what
  // a resume hands back.
  host.Send(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  EXPECT_EQ(g_bPowerActive.load(), 0);
  EXPECT_EQ(keyboard->HasLightControl(), 0);
  // While suspended a game event does nothing...
  host.Send(Game_Start, 0, 3);
  // The event's lParam 3 is one of this device's modes, so only the suspended state can be the
  // reason that the mode stays 0 and nothing is written.
  EXPECT_EQ(keyboard->GetLightInfo().SelectItem, 0);
  EXPECT_EQ(keyboard->writes, 0);
  // ...but the light-control request is still served.
  host.Send(UWM_LIGHT_CONTROL_REQUEST_MSG, 1, 0);
  EXPECT_EQ(host.Window().GetLightControl(), 0);
  // A resume does not simply give control back: it passes on the window's flag, now 0, so the
  // device stays without control until the next request with lParam 1.
  host.Send(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
  EXPECT_EQ(g_bPowerActive.load(), 1);
  EXPECT_EQ(keyboard->HasLightControl(), 0);  // the window's flag, which the request cleared
  host.Send(UWM_LIGHT_CONTROL_REQUEST_MSG, 1, 1);
  EXPECT_EQ(keyboard->HasLightControl(), 1);
  host.Send(Game_Start, 0, 3);
  EXPECT_EQ(keyboard->GetLightInfo().SelectItem, 3);
}

// In a game event, wParam 0 addresses the device and lParam is the mode to show. The mode before
// the first event is kept in OldLedmode and comes back when 5000 ms pass without a further event.
TEST_F(DispatchTest, GameEventsShowTheModeAndRestoreTheRememberedOne) {
  MainWindowHost host;
  FakeDevice* d = host.AddCurrentDevice(kDeviceKindMouse, {0, 1, 2, 3, 4, 5});
  LightInfo li;
  li.SelectItem = 2;
  d->SetLightInfo(li);

  host.Send(Game_Start, 0, 99);  // not one of the device's modes: ignored, no timer
  EXPECT_EQ(d->GetLightInfo().SelectItem, 2);
  EXPECT_EQ(d->writes, 0);

  host.Send(Game_Start, 0, 4);
  EXPECT_EQ(d->GetLightInfo().SelectItem, 4);
  EXPECT_EQ(d->GetLightInfo().OldLedmode, 2);
  EXPECT_EQ(d->writes, 1);
  env.Advance(3000);
  host.Send(Game_Death, 0, 5);  // a later w 0 keeps the remembered mode and restarts the timer
  EXPECT_EQ(d->GetLightInfo().SelectItem, 5);
  EXPECT_EQ(d->GetLightInfo().OldLedmode, 2);
  host.Send(Game_Kill, 7, 1);  // another w leaves the device alone
  EXPECT_EQ(d->GetLightInfo().SelectItem, 5);
  // The second event came at 3000 ms and restarted the 5000 ms timer, so the mode returns at 8000.
  // This step ends at 7999 and the next at 8001. Had the first timer kept running, mode 2 would
  // already be back at 5000.
  env.Advance(4999);
  EXPECT_EQ(d->GetLightInfo().SelectItem, 5);
  env.Advance(2);
  EXPECT_EQ(d->GetLightInfo().SelectItem, 2);
  // Three writes: the two accepted events and the restore. The event with mode 99 and the one with
  // wParam 7 wrote nothing.
  EXPECT_EQ(d->writes, 3);

  // A mode of 0 (or above 20) is remembered as 1.
  li.SelectItem = 0;
  // li is the test's own copy and never saw the events, so this also replaces the OldLedmode of 2
  // that they left in the device. The 1 found after the timer comes from the mode 0 set here.
  d->SetLightInfo(li);
  host.Send(Game_End, 1, 3);
  env.Advance(5001);
  EXPECT_EQ(d->GetLightInfo().SelectItem, 1);
}

TEST_F(DispatchTest, LanguageMessagesApplyOnlyLanguagesOfTheFile) {
  // Written before the window exists, because the window picks its language while it is created:
  // index 0 and id 1033 are already in place at the first checks.
  env.WriteLanguageConfig(R"({"Language": [
      {"Language_ID": 1033, "Language_name": "English", "Language_file": "lan_en.xml"},
      {"Language_ID": 1031, "Language_name": "Deutsch", "Language_file": "lan_de.xml"}]})");
  MainWindowHost host;
  EXPECT_EQ(host.Window().GetLanguageIndex(), 0);
  EXPECT_EQ(env.RegistryValue(L"LANGUAGE"), 1033);
  EXPECT_STREQ(CResourceManager::GetInstance()->GetText(_T("k")), L"English");

  host.Send(UWM_LANGUAGE_CHANGED, 1, 0);
  EXPECT_EQ(host.Window().GetLanguageIndex(), 1);
  EXPECT_EQ(env.RegistryValue(L"LANGUAGE"), 1031);
  EXPECT_STREQ(CResourceManager::GetInstance()->GetText(_T("k")), L"Deutsch");

  // The list has two entries, so 2 is the first index past its end, and -1 becomes the largest
  // WPARAM value. Both must leave the index, the stored id and the loaded texts on the second
  // language.
  for (WPARAM bad : {WPARAM(2), WPARAM(-1)}) {
    host.Send(UWM_LANGUAGE_APPLY, bad, 0);
    EXPECT_EQ(host.Window().GetLanguageIndex(), 1);
    EXPECT_EQ(env.RegistryValue(L"LANGUAGE"), 1031);
    EXPECT_STREQ(CResourceManager::GetInstance()->GetText(_T("k")), L"Deutsch");
  }
}

TEST_F(DispatchTest, ReadLanguageAndReadUserDpiTables) {
  // Id 520 stands second on purpose: a key without a language value falls back to it, giving index
  // 1, while a missing key or an unknown id falls back to the first entry, index 0.
  env.WriteLanguageConfig(R"({"Language": [
      {"Language_ID": 1033, "Language_file": "lan_en.xml"},
      {"Language_ID": 520, "Language_file": "lan_de.xml"},
      {"Language_ID": 1031, "Language_file": "lan_de.xml"}]})");
  MainWindowHost host;
  struct Case {
    const char* what;
    bool key;
    long long language;  // -1: no value
    long long dpi;
    int index;
    int userDpi;
  };
  // The row without a key must stay first. There ReadUserDpi leaves the DPI as it was, which is 0
  // only while no earlier row has set one on this shared window; after the third row it would be
  // 120.
  const Case cases[] = {
      {"no key: first language, DPI left", false, -1, -1, 0, 0},
      {"no values: id 520, DPI 0", true, -1, -1, 1, 0},
      {"values", true, 1031, 120, 2, 120},
      {"an id the file lacks", true, 7, 0, 0, 0},
      // Only the scales a frame drag gives (72 to 168 in steps of 4); anything else is damaged.
      {"the smallest scale", true, -1, 72, 1, 72},
      {"the largest scale", true, -1, 168, 1, 168},
      {"far past the scales", true, -1, 100000, 1, 0},
      {"below the scales", true, -1, 68, 1, 0},
      {"above the scales", true, -1, 172, 1, 0},
      {"between two steps", true, -1, 101, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous row stored, and also the language id the window wrote at its start,
    // so that a row with -1 really runs without the value.
    HKEY key = nullptr;
    ::RegOpenKeyExW(HKEY_CURRENT_USER, ProductRegistryKey().c_str(), 0, KEY_ALL_ACCESS, &key);
    ::RegDeleteValueW(key, L"LANGUAGE");
    ::RegDeleteValueW(key, L"USERDEF_DPI");
    ::RegCloseKey(key);
    if (!c.key) {
      ::setenv("XDG_CONFIG_HOME", platform::ToUtf8(env.Folder().Path() + L"other-config").c_str(), 1);
      // The registry is kept below XDG_CONFIG_HOME, so pointing that at another folder and
      // reloading gives one in which the product's key does not exist. Deleting the values alone
      // would leave the key in place.
      platform::ReloadRegistry();
    }
    if (c.language >= 0) env.SetRegistryValue(L"LANGUAGE", static_cast<DWORD>(c.language));
    // Zero is stored as a real value and only -1 leaves the value out, so the unknown id row reads
    // a stored DPI of 0.
    if (c.dpi >= 0) env.SetRegistryValue(L"USERDEF_DPI", static_cast<DWORD>(c.dpi));
    EXPECT_EQ(host.Window().ReadLanguage(), c.index);
    host.Window().ReadUserDpi();
    EXPECT_EQ(host.Window().GetUserDpi(), c.userDpi);
    ::setenv("XDG_CONFIG_HOME", platform::ToUtf8(env.Folder().Path() + L"config").c_str(), 1);
    // Back to the usual folder before the next row opens the key and changes its values there.
    platform::ReloadRegistry();
  }
}

TEST_F(DispatchTest, TimersFireOnceAndTheKeepAliveReArms) {
  MainWindowHost host;
  env.Advance(100);  // TIMER_AFTER_INIT restored the window
  host.Send(UWM_START_KEEPALIVE);
  // A timer that fired once without being armed again would be gone after these 90 seconds, and
  // KillTimer would then return FALSE.
  for (int i = 0; i < 3; ++i) {
    env.Advance(30000);
    // still armed: killing it reports a live timer
  }
  EXPECT_TRUE(::KillTimer(host.Handle(), TIMER_KEEPALIVE));
  // This timer fired during the first 100 ms and was not armed again, so there is nothing left to
  // kill.
  EXPECT_FALSE(::KillTimer(host.Handle(), TIMER_AFTER_INIT));
}

TEST_F(DispatchTest, ShowMessageBringsTheHiddenWindowBack) {
  MainWindowHost host;
  ::ShowWindow(host.Handle(), SW_HIDE);
  host.Send(UWM_SHOW_INSTANCE_MSG, 0, 1);
  EXPECT_TRUE(::IsWindowVisible(host.Handle()));
  EXPECT_TRUE(host.Window().GetPaintManager()->FindControl(_T("No_device_Link"))->IsVisible());
}

// A device whose preview only shows the frame (it has a frame loop), counting its ticks.
class PreviewCountingDevice : public FakeDevice {
 public:
  PreviewCountingDevice() : FakeDevice(kDeviceKindMousePad, {0}) {
    // The constructor's body runs after the members are built, so m_loop already exists here
    // although it is declared at the end of the class.
    SetFrameLoop(m_loop);
    GetCommandLink().SetOpen(TRUE);
  }
  void ShowLightFrame() override { ++previews; }
  int previews = 0;

 private:
  struct StillLoop : lighting::PacedLoop {
    // Answers nullopt whatever it is given and keeps no state. The count rises only in
    // ShowLightFrame.
    std::optional<DWORD> Advance(DWORD, bool) override { return std::nullopt; }
  } m_loop;
};

// The window ticks the previews no one saw before each of its paints, and again when it is shown.
TEST_F(DispatchTest, APaintOrTheWindowShownTicksThePreviewsNoOneSaw) {
  MainWindowHost host;
  // Moves the clock one millisecond at a time, so a tick that arms the next one has it come due
  // within the same span instead of being passed over by one long jump.
  auto step = [&](int ms) {
    for (int i = 0; i < ms; ++i) env.Advance(1);
  };
  // The page container owns the device once it is added, as DuiLib containers do, so the test
  // never deletes it.
  auto* device = new PreviewCountingDevice;
  static_cast<CContainerUI*>(host.Window().GetPaintManager()->FindControl(_T("device_pages")))->Add(device);
  CDeviceOptionUI* tab = host.AddDeviceTab(device, true);
  tab->TickPreview();
  step(34 * 3);
  // One tick from the direct call and three from 102 ms, one for each 34 ms.
  EXPECT_EQ(device->previews, 4);

  device->SetVisible(false);  // another device's page is shown
  step(34 * 10);
  EXPECT_EQ(device->previews, 5) << "the tick that found the page hidden, then none";
  ::InvalidateRect(host.Handle(), nullptr, FALSE);
  DuiHost::Pump();
  EXPECT_EQ(device->previews, 6) << "the paint ticked it";

  device->SetVisible(true);
  DuiHost::Pump();
  // Making the page visible asks for a repaint, so the pump alone brings this tick; the clock has
  // not moved.
  EXPECT_EQ(device->previews, 7) << "the page shown is painted: ticked";
  step(34 * 3);
  EXPECT_EQ(device->previews, 10) << "and running again";
  ::ShowWindow(host.Handle(), SW_HIDE);
  step(34);
  // The baseline is taken 34 ms after hiding, because a tick that was already due may still arrive
  // and find the window hidden. From then on the count must stand still.
  const int hidden = device->previews;
  step(34 * 10);
  EXPECT_EQ(device->previews, hidden);
  ::ShowWindow(host.Handle(), SW_SHOW);
  // Checked without a pump or a clock step in between, so the tick has to come from within
  // ShowWindow. The three that follow show that the ticking goes on by itself again.
  EXPECT_EQ(device->previews, hidden + 1) << "shown: ticked at once";
  step(34 * 3);
  EXPECT_EQ(device->previews, hidden + 4);
}

// The skin's element "DeviceProfile" is the profile bar, made by the window's builder callback
// (names compared without regard to case).
TEST_F(DispatchTest, TheBuilderMakesTheProfileBarFromItsElementName) {
  MainWindowHost host;
  for (LPCTSTR name : {_T("DeviceProfile"), _T("deviceprofile")}) {
    // The new control is put into no container, so the unique_ptr has to free it. A name the
    // builder did not know would fail the cast below.
    std::unique_ptr<CControlUI> control(host.Window().CreateControl(name));
    EXPECT_NE(dynamic_cast<CDeviceProfileUI*>(control.get()), nullptr);
  }
}

TEST_F(DispatchTest, MainWindowHandleLivesWithTheWindow) {
  MainWindowHost host;
  EXPECT_EQ(g_hMainWnd, host.Handle());
  // Destroys the window while the host object still lives, to show that the global handle is
  // cleared with the window itself.
  host.Destroy();
  EXPECT_EQ(g_hMainWnd, nullptr);
}

}  // namespace
