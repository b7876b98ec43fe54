// Windows: modal loops, control timers from any thread, notification maps and virtual
// windows, asynchronous notifications, the popup menu, placement and the repaint switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/win/winclock.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::DuiHost;

namespace {

// Skin shared by most tests here: a 120 by 80 window whose three rows of 20 are found by name. The
// tests click and time these rows, so renaming one or changing the size breaks the numbers they
// expect.
const wchar_t* kSmall = LR"(<Window size="120,80"><VerticalLayout name="root">
    <Label name="tick" height="20"/><Button name="closebtn" height="20"/><Button name="okbtn" height="20"/>
  </VerticalLayout></Window>)";

}  // namespace

TEST(Windows, ModalLoopReturnsTheCloseCodeAndKeepsTimersRunning) {
  DuiEnvironment env;
  DuiHost owner(kSmall);
  ASSERT_TRUE(owner.Open(300, 200));
  int ownerTicks = 0;
  owner.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType == L"timer") ++ownerTicks;
  };
  // A 50 ms period falls due within every 100 ms step taken below, so three steps give at least
  // three owner ticks even if late ones are merged.
  ASSERT_TRUE(owner.Manager().SetTimer(owner.Find(L"tick"), 5, 50));

  DuiHost modal(kSmall);
  ASSERT_NE(modal.Create(owner.Handle(), L"modal", WS_POPUP, 0), nullptr);
  const UINT kStart = WM_APP + 1;
  int modalTicks = 0;
  bool ownerDisabledMeanwhile = false;
  // The start message is only posted before ShowModal, so this runs once the modal loop dispatches
  // it. Arming timer 7 and moving the clock therefore both happen inside that loop, while the
  // owner is disabled.
  modal.onMessage = [&](UINT msg, WPARAM, LPARAM, BOOL& handled) -> LRESULT {
    if (msg == kStart) {
      modal.Manager().SetTimer(modal.Find(L"tick"), 7, 100);
      platform::Clock::Advance(100);
      handled = TRUE;
    }
    return 0;
  };
  modal.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType != L"timer" || msg.wParam != 7) return;
    ownerDisabledMeanwhile = !IsWindowEnabled(owner.Handle());
    // Each of the first two ticks moves the clock another 100 ms, which makes the timer due again.
    // The third tick moves nothing on and ends the loop, so the clock advances 300 ms in total.
    if (++modalTicks < 3) {
      platform::Clock::Advance(100);
    } else {
      modal.Manager().KillTimer(msg.pSender, 7);
      // The code given here is what ShowModal returns: 42.
      modal.Close(42);
    }
  };
  ::PostMessageW(modal.Handle(), kStart, 0, 0);
  // Kept before the loop runs, because the window is destroyed by the time ShowModal returns and
  // the last check needs its old handle.
  HWND modalWnd = modal.Handle();
  EXPECT_EQ(modal.ShowModal(), 42u);
  EXPECT_EQ(modalTicks, 3);
  EXPECT_GE(ownerTicks, 3);  // the owner's 50 ms timer fired at each of the three steps
  EXPECT_TRUE(ownerDisabledMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
  EXPECT_FALSE(IsWindow(modalWnd));
}

TEST(Windows, ModalLoopEndsOnQuitAndPassesItOn) {
  DuiEnvironment env;
  DuiHost modal(kSmall);
  ASSERT_NE(modal.Create(nullptr, L"modal", WS_POPUP, 0), nullptr);
  ::PostQuitMessage(3);
  // The quit is already pending when the loop starts. It ends the loop without a close code, so
  // the result is 0 and not the quit's 3.
  EXPECT_EQ(modal.ShowModal(), 0u);
  // The quit is posted again for the outer loop (after what else is queued).
  MSG msg;
  BOOL got = TRUE;
  // GetMessageW returns 0 only for the quit message, whose wParam carries the exit code. The bound
  // of 100 stops the test from dispatching other messages without end if the quit doesn't turn up.
  for (int i = 0; i < 100 && got; ++i) {
    got = GetMessageW(&msg, nullptr, 0, 0);
    if (got) DispatchMessageW(&msg);
  }
  EXPECT_EQ(got, FALSE);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST(Windows, ControlTimerArmedOnAWorkerFiresOnTheUiThread) {
  DuiEnvironment env;
  DuiHost host(kSmall);
  ASSERT_TRUE(host.Open());
  CControlUI* tick = host.Find(L"tick");
  std::vector<std::thread::id> firedOn;
  tick->OnEvent.push_back([&](TEventUI& e) {
    if (e.Type == UIEVENT_TIMER && e.wParam == 1002) firedOn.push_back(std::this_thread::get_id());
    return true;
  });
  // The worker is joined before the clock moves, so the timer is surely armed at time 0 and the
  // test has no race. The handler records the thread it runs on, to be compared with this one.
  std::thread worker([&] { host.Manager().SetTimer(tick, 1002, 50); });
  worker.join();
  // The 50 ms period is tested at its edge: nothing after 49 ms, exactly one tick after 1 ms more.
  env.Advance(49);
  EXPECT_TRUE(firedOn.empty());
  env.Advance(1);
  ASSERT_EQ(firedOn.size(), 1u);
  EXPECT_EQ(firedOn[0], std::this_thread::get_id());
  EXPECT_EQ(host.CountNotes(L"timer", L"tick"), 1);
  std::thread killer([&] { host.Manager().KillTimer(tick, 1002); });
  killer.join();
  // Ten periods pass, yet the count stays at 1, so a kill from another thread has taken effect by
  // the time that thread is joined.
  env.Advance(500);
  EXPECT_EQ(firedOn.size(), 1u);
  // A control that goes away takes its timers along.
  host.Manager().SetTimer(tick, 1003, 10);
  // The 10 ms timer would be due within the next 100 ms. The total stays at 1, the single note
  // left from timer 1002.
  static_cast<CContainerUI*>(host.Find(L"root"))->Remove(tick);
  env.Advance(100);
  EXPECT_EQ(host.CountNotes(L"timer"), 1);
}

namespace {

// Records clicks with the prefix "page:", so a test can tell which map handled them. It serves
// both as a virtual window and as the base of DerivedPump further down.
class PagePump : public CNotifyPump {
 public:
  std::vector<std::wstring> seen;
  void OnClick(TNotifyUI& msg) { seen.push_back(L"page:" + msg.pSender->GetName().str()); }
  DUI_DECLARE_MESSAGE_MAP()
};

DUI_BEGIN_MESSAGE_MAP(PagePump, CNotifyPump)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, PagePump::OnClick)
DUI_END_MESSAGE_MAP()

class MappedWindow : public WindowImplBase {
 public:
  // The name must equal the virtualwnd attribute in the skin below, which ties the controls of
  // that layout to this pump.
  MappedWindow() { AddVirtualWnd(L"page", &page); }
  std::vector<std::wstring> seen;
  PagePump page;
  void OnOk(TNotifyUI&) { seen.push_back(L"ok"); }
  void OnAnyClick(TNotifyUI& msg) { seen.push_back(L"any:" + msg.pSender->GetName().str()); }
  void OnSelect(TNotifyUI&) { seen.push_back(L"select"); }
  DUI_DECLARE_MESSAGE_MAP()

 protected:
  LPCTSTR GetWindowClassName() const override { return _T("MappedWindow"); }
  CDuiString GetSkinFile() override {
    return LR"(<Window><VerticalLayout>
        <Button name="okbtn" height="20"/><Button name="other" height="20"/>
        <HorizontalLayout virtualwnd="page" height="20"><Button name="inpage"/></HorizontalLayout>
        <Option name="opt" height="20"/>
      </VerticalLayout></Window>)";
  }
};

// A click on okbtn fits both the first and the second entry. Only "ok" is expected for it, so the
// entry for the name wins and the type entry takes the clicks of other controls.
DUI_BEGIN_MESSAGE_MAP(MappedWindow, WindowImplBase)
DUI_ON_CLICK_CTRNAME(L"okbtn", MappedWindow::OnOk)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, MappedWindow::OnAnyClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, MappedWindow::OnSelect)
DUI_END_MESSAGE_MAP()

}  // namespace

TEST(Notifications, MapsDispatchByNameThenTypeAndVirtualWindowsStopThere) {
  DuiEnvironment env;
  MappedWindow w;
  ASSERT_NE(w.Create(nullptr, L"mapped", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 200), nullptr);
  DuiHost::Pump();
  CPaintManagerUI* pm = w.GetPaintManager();
  // Presses and releases at the control's centre through the message queue, then pumps, so the
  // notes of one click are recorded before the next click starts.
  auto click = [&](LPCTSTR name) {
    POINT pt = DuiHost::Center(pm->FindControl(name));
    ::PostMessageW(w.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    ::PostMessageW(w.GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    DuiHost::Pump();
  };
  click(L"okbtn");
  click(L"other");
  click(L"inpage");
  click(L"opt");
  // The option yields two records, its click before its selection change. The click on inpage is
  // missing here although OnAnyClick would fit it: the virtual window handled it, and it went no
  // further.
  EXPECT_EQ(w.seen, (std::vector<std::wstring>{L"ok", L"any:other", L"any:opt", L"select"}));
  EXPECT_EQ(w.page.seen, (std::vector<std::wstring>{L"page:inpage"}));
  ::DestroyWindow(w.GetHWND());
}

TEST(Notifications, AsyncOnesArriveAtTheNextMessageUnlessTheSenderWentAway) {
  DuiEnvironment env;
  DuiHost host(kSmall);
  ASSERT_TRUE(host.Open());
  CControlUI* tick = host.Find(L"tick");
  CControlUI* ok = host.Find(L"okbtn");
  host.ClearNotes();
  // The last argument chooses queued delivery. The two queued notes stay pending while the third,
  // sent last but directly, is the only one recorded before the pump.
  host.Manager().SendNotify(tick, L"custom_async", 5, 6, true);
  host.Manager().SendNotify(ok, L"custom_async", 7, 8, true);
  host.Manager().SendNotify(tick, L"custom_sync", 1, 2, false);
  ASSERT_EQ(host.Notes().size(), 1u);
  EXPECT_EQ(host.Notes()[0].type, L"custom_sync");
  // Removing the sender while its note is still queued must drop that note, so one of the two
  // custom_async notes arrives: the one from tick, with 5 and 6.
  static_cast<CContainerUI*>(host.Find(L"root"))->Remove(ok);
  host.Pump();
  ASSERT_EQ(host.CountNotes(L"custom_async"), 1);
  EXPECT_EQ(host.Notes().back().sender, L"tick");
  EXPECT_EQ(host.Notes().back().wParam, 5u);
  EXPECT_EQ(host.Notes().back().lParam, 6);
}

TEST(Windows, CloseButtonClosesAndTheWindowIsPlacedInTheWorkArea) {
  DuiEnvironment env;
  // The last 40 rows of the screen are reserved, which leaves a work area 768 - 40 = 728 high.
  // Centring uses that height: left is (1366 - 120) / 2 = 623 and top is (728 - 80) / 2 = 324.
  GetHeadlessBackend().SetScreenSize(1366, 768, 40);
  DuiHost host(kSmall);
  ASSERT_TRUE(host.Open(0, 0));
  host.CenterWindow();
  RECT rc{};
  GetWindowRect(host.Handle(), &rc);
  EXPECT_EQ(rc.left, (1366 - 120) / 2);
  EXPECT_EQ(rc.top, (728 - 80) / 2);
  MONITORINFO mi;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(host.Handle(), MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ(mi.rcWork.bottom, 728);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1366);

  // A resize lays the root out again and says so.
  SetWindowPos(host.Handle(), nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
  host.Pump();
  EXPECT_EQ(host.Find(L"root")->GetPos().right, 200);
  EXPECT_GE(host.CountNotes(L"windowsize"), 1);
  EXPECT_EQ(host.CountNotes(L"windowinit"), 1);

  HWND h = host.Handle();
  host.Click(L"closebtn");
  EXPECT_FALSE(IsWindow(h));
}

TEST(Windows, RepaintSwitchSuppressesPainting) {
  DuiEnvironment env;
  DuiHost host(kSmall);
  ASSERT_TRUE(host.Open());
  int before = GetHeadlessBackend().PaintCount(host.Handle());
  host.Manager().SetScreenWndUpdate(false);
  host.Repaint();
  EXPECT_EQ(GetHeadlessBackend().PaintCount(host.Handle()), before);
  host.Manager().SetScreenWndUpdate(true);
  // No repaint is requested after the switch goes back on, yet exactly one paint follows.
  host.Pump();
  EXPECT_EQ(GetHeadlessBackend().PaintCount(host.Handle()), before + 1);
}

TEST(Menu, OpensAtThePointAndReportsTheChosenItem) {
  DuiEnvironment env;
  DuiHost owner(kSmall);
  ASSERT_TRUE(owner.Open(300, 200));
  std::vector<std::wstring> chosen;
  owner.onMessage = [&](UINT msg, WPARAM wParam, LPARAM, BOOL& handled) -> LRESULT {
    // The wParam carries a pointer to a MenuCmd that the receiver has to free, so the name is
    // copied before DeletePtr.
    if (msg == WM_MENUCLICK && wParam) {
      auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
      chosen.push_back(cmd->szName);
      CPaintManagerUI::DeletePtr(cmd);
      handled = TRUE;
    }
    return 0;
  };
  CMenuWnd menu;
  // Right and bottom alignment make the given point the menu's lower right corner. Two rows of 30
  // make it 60 high, so it spans from 340 to 400.
  menu.Init(nullptr, LR"(<Window><Menu name="menu">
      <MenuElement name="about_menu" text="About" height="30" width="120"/>
      <MenuElement name="exit" text="Exit" height="30" width="120"/>
    </Menu></Window>)",
            POINT{500, 400}, &owner.Manager(), nullptr, eMenuAlignment_Right | eMenuAlignment_Bottom);
  DuiHost::Pump();
  HWND h = menu.GetHWND();
  ASSERT_TRUE(IsWindowVisible(h));
  RECT rc{};
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc.right, 500);
  EXPECT_EQ(rc.bottom, 400);
  EXPECT_EQ(rc.bottom - rc.top, 60);
  EXPECT_EQ(CMenuWnd::OpenMenus().size(), 1u);
  // Click "exit" (the second row).
  ::PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 45));
  ::PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(20, 45));
  DuiHost::Pump();
  EXPECT_EQ(chosen, (std::vector<std::wstring>{L"exit"}));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(CMenuWnd::OpenMenus().empty());
}

namespace {

// Stops the messages of one number (and counts every message it saw).
class StopFilter : public IMessageFilterUI {
 public:
  explicit StopFilter(UINT stop) : m_stop(stop) {}
  // The result 7 is an arbitrary mark that lets a test see the filter's own return value come back
  // from SendMessageW. Other messages are recorded and passed on with 0.
  LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& bHandled) override {
    seen.push_back(uMsg);
    bHandled = uMsg == m_stop;
    return bHandled ? 7 : 0;
  }
  std::vector<UINT> seen;

 private:
  UINT m_stop;
};

}  // namespace

TEST(Windows, MessageFiltersSeeMessagesFirstAndMayStopThem) {
  DuiEnvironment env;
  DuiHost host(kSmall);
  ASSERT_TRUE(host.Open());
  CPaintManagerUI& pm = host.Manager();
  // A filter that stops button presses: the button is never pushed, so no click.
  StopFilter stopPress(WM_LBUTTONDOWN);
  ASSERT_TRUE(pm.AddMessageFilter(&stopPress));
  EXPECT_FALSE(pm.AddMessageFilter(&stopPress));  // once only
  host.Click(L"okbtn");
  EXPECT_EQ(host.CountNotes(L"click", L"okbtn"), 0);
  EXPECT_EQ(std::count(stopPress.seen.begin(), stopPress.seen.end(), WM_LBUTTONDOWN), 1);
  EXPECT_EQ(::SendMessageW(host.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 0), 7);
  // The filter is registered by address and, being declared after host, is destroyed before it, so
  // it is taken out while it still exists.
  ASSERT_TRUE(pm.RemoveMessageFilter(&stopPress));
  host.Click(L"okbtn");
  EXPECT_EQ(host.CountNotes(L"click", L"okbtn"), 1);

  // A pre-filter sees queued messages in the message loop before they are dispatched.
  StopFilter stopChar(WM_CHAR);
  ASSERT_TRUE(pm.AddPreMessageFilter(&stopChar));
  int chars = 0;
  host.onMessage = [&](UINT msg, WPARAM, LPARAM, BOOL&) -> LRESULT {
    chars += msg == WM_CHAR;
    return 0;
  };
  ::PostMessageW(host.Handle(), WM_CHAR, L'a', 0);
  ::PostMessageW(host.Handle(), WM_CLOSE + 0x400, 0, 0);  // a private message passes
  ::PostQuitMessage(3);
  // The loop works through both posted messages before the quit ends it with 3. The character is
  // seen once by the filter but never reaches the window, so chars stays 0.
  EXPECT_EQ(CPaintManagerUI::MessageLoop(), 3);
  EXPECT_EQ(chars, 0);
  EXPECT_EQ(std::count(stopChar.seen.begin(), stopChar.seen.end(), WM_CHAR), 1);
  EXPECT_EQ(std::count(stopChar.seen.begin(), stopChar.seen.end(), WM_CLOSE + 0x400), 1);
  pm.RemovePreMessageFilter(&stopChar);
  ::PostMessageW(host.Handle(), WM_CHAR, L'b', 0);
  host.Pump();
  EXPECT_EQ(chars, 1);
}

namespace {

// A pump whose map adds to its base's: its own entries first, then the base's.
class DerivedPump : public PagePump {
 public:
  void OnSpecial(TNotifyUI&) { seen.push_back(L"derived:special"); }
  void OnItemSelect(TNotifyUI& msg) { seen.push_back(L"derived:select:" + msg.pSender->GetName().str()); }
  DUI_DECLARE_MESSAGE_MAP()
};

// Naming PagePump as the base links the two maps, which is how a click not matched here still
// reaches PagePump::OnClick.
DUI_BEGIN_MESSAGE_MAP(DerivedPump, PagePump)
DUI_ON_CLICK_CTRNAME(L"special", DerivedPump::OnSpecial)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, DerivedPump::OnItemSelect)
DUI_END_MESSAGE_MAP()

}  // namespace

// Calls LoopDispatch directly on controls that belong to no window, so only the lookup in the maps
// is tested.
TEST(Notifications, AMapFallsBackToItsBaseMap) {
  CControlUI special, plain;
  special.SetName(L"special");
  plain.SetName(L"plain");
  DerivedPump pump;
  struct Case {
    CControlUI* sender;
    const wchar_t* type;
    bool handled;
  } cases[] = {
      {&special, L"click", true},
      {&plain, L"click", true},
      {&plain, L"itemselect", true},
      {&plain, L"valuechanged", false},
  };
  for (const Case& c : cases) {
    TNotifyUI msg;
    msg.sType = c.type;
    msg.pSender = c.sender;
    // The result tells whether any map in the chain had a matching entry. The click from plain has
    // none in DerivedPump and is found in the base; valuechanged is in neither, so it returns
    // false and records nothing.
    EXPECT_EQ(pump.LoopDispatch(msg), c.handled) << c.type;
  }
  EXPECT_EQ(pump.seen, (std::vector<std::wstring>{L"derived:special", L"page:plain", L"derived:select:plain"}));
}
