// The progress window: the progress message, closing, the DPI, the buttons of a layout that has
// them, and the handle published to upload threads, also while a worker posts to it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "pages/msg_progress_wnd.h"
#include "platform/dui/dui.h"
#include "platform/win/wintrace.h"
#include "tests/support/dui_support.h"

namespace {

using namespace DuiLib;
using pellix::test::DuiHost;
using pellix::test::InNextModalLoop;
using pellix::test::ManagerOf;
using pellix::test::PostClick;

// Returns null when the window has no paint manager, when no control has that name, and when the
// control is of another type. Callers that use the result directly therefore depend on the layout
// in use holding the name.
template <class T = CControlUI>
T* Control(HWND wnd, LPCTSTR name) {
  CPaintManagerUI* pm = ManagerOf(wnd);
  return pm ? dynamic_cast<T*>(pm->FindControl(name)) : nullptr;
}

// A progress layout with every button the window knows, for what the shipped one leaves out.
constexpr char kLayoutWithButtons[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,120">
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Label name="MessageTitle" text="progress_title"/>
      <Button name="closebtn" width="30"/>
    </HorizontalLayout>
    <Progress name="updating_status_progress" height="10" min="0" max="100"/>
    <Label name="updating_status_value" resourcetext="false" height="20"/>
    <HorizontalLayout height="30">
      <Button name="confirm_btn" width="60"/>
      <Control name="sep_btn" width="10"/>
      <Button name="cancel_btn" width="60"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// The label starts as "-", a text no percentage produces, so a test can tell a label left alone
// from one rewritten to something like "37%".
constexpr char kLayoutWithoutBar[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,120"><VerticalLayout><Label name="updating_status_value" text="-" resourcetext="false"/></VerticalLayout></Window>)";

// Every test starts from the skin folder and the English texts, because the resource path is
// static and an earlier test may have pointed it at its own folder.
class ProgressWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetResourcePath(L"skin/");
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
  }
  // Uses a layout of the test's own as "MsgProgressWnd.xml".
  void UseLayout(const char* xml) {
    // The file is written before the path is switched, and both must come before Open. The path
    // stays switched for later windows until it is set again.
    folder.Write(L"MsgProgressWnd.xml", xml);
    CPaintManagerUI::SetResourcePath(folder.Path().c_str());
  }
  pellix::test::DuiEnvironment env;
  pellix::test::TempFolder folder;
};

// ShowModal blocks until the window is gone, so everything sent to the live window runs from the
// InNextModalLoop action, which has to be set up before ShowModal.
TEST_F(ProgressWindow, ProgressMessagesMoveTheBarAndTheEndClosesWithZero) {
  EXPECT_EQ(GetProgressWndHandle(), nullptr);
  CMsgProgressWnd* wnd = CMsgProgressWnd::Open(nullptr);
  ASSERT_NE(wnd, nullptr);
  wnd->SetTitle(L"msg_confirm", 1);
  wnd->SetDpi(96);
  wnd->SetButtonType(100);
  wnd->CenterWindow();
  const HWND hwnd = wnd->GetHWND();
  EXPECT_EQ(GetProgressWndHandle(), hwnd);

  struct Step {
    LPARAM percent;
    int bar;
    const wchar_t* label;
  };
  const Step steps[] = {{0, 0, L"0%"}, {37, 37, L"37%"}, {100, 100, L"100%"}};
  // These outlive the action on purpose: the controls die with the window, so what is checked
  // after ShowModal is copied out while they exist.
  std::wstring title;
  int barAtEnd = -1;
  InNextModalLoop action([&] {
    title = Control(hwnd, L"MessageTitle")->GetText().str();
    auto* bar = Control<CProgressUI>(hwnd, L"updating_status_progress");
    ASSERT_NE(bar, nullptr);
    for (const Step& s : steps) {
      EXPECT_EQ(::SendMessageW(hwnd, UWM_UPDATE_PROGRESS, 0, s.percent), 0) << s.percent;
      EXPECT_EQ(bar->GetValue(), s.bar) << s.percent;
      EXPECT_EQ(Control(hwnd, L"updating_status_value")->GetText().str(), s.label) << s.percent;
    }
    ::SendMessageW(hwnd, UWM_UPDATE_PROGRESS, 0, 37);
    // A wParam of 1 is the end message. Its lParam of 5 is ignored: the bar, put back to 37 just
    // before, must jump to 100 and not to 5.
    EXPECT_EQ(::SendMessageW(hwnd, UWM_UPDATE_PROGRESS, 1, 5), 0);
    barAtEnd = bar->GetValue();
    EXPECT_TRUE(::IsWindow(hwnd));  // closes through its queue
  });
  EXPECT_EQ(wnd->ShowModal(), 0u);
  // SetTitle was given the key msg_confirm, and the label shows the text found for it in the
  // loaded language file.
  EXPECT_EQ(title, L"OK");
  EXPECT_EQ(barAtEnd, 100);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(GetProgressWndHandle(), nullptr);
  // A late message to the closed window is harmless.
  EXPECT_FALSE(::PostMessageW(hwnd, UWM_UPDATE_PROGRESS, 1, 0));
}

// Each way of closing gets its own window, since a window can be closed once only. Confirm alone
// yields 1; closing from outside, the close button and cancel all yield 0.
TEST_F(ProgressWindow, ClosesFromOutsideWithZeroAndConfirmWithOne) {
  UseLayout(kLayoutWithButtons);
  struct Case {
    const char* what;
    const wchar_t* press;  // null: WM_CLOSE sent from outside
    UINT result;
  };
  const Case cases[] = {
      {"WM_CLOSE at exit", nullptr, 0}, {"close button", L"closebtn", 0},
      {"cancel", L"cancel_btn", 0},     {"confirm", L"confirm_btn", 1},
  };
  for (const Case& c : cases) {
    CMsgProgressWnd* wnd = CMsgProgressWnd::Open(nullptr);
    ASSERT_NE(wnd, nullptr);
    // Type 1 leaves confirm and cancel both visible, so each button pressed below can be reached.
    wnd->SetButtonType(1);
    const HWND hwnd = wnd->GetHWND();
    InNextModalLoop action([&] {
      if (c.press == nullptr) {
        ::SendMessageW(GetProgressWndHandle(), WM_CLOSE, 0, 0);
      } else {
        EXPECT_TRUE(PostClick(hwnd, c.press)) << c.what;
      }
    });
    EXPECT_EQ(wnd->ShowModal(), c.result) << c.what;
    EXPECT_EQ(GetProgressWndHandle(), nullptr) << c.what;
    // Drains what the closed window left in the queue, so that the next case's modal loop doesn't
    // start with old messages.
    DuiHost::Pump();
  }
}

TEST_F(ProgressWindow, ButtonTypes) {
  UseLayout(kLayoutWithButtons);
  struct Case {
    int type;
    bool confirm, sep, cancel;
  };
  // The layout shows all three; each case starts from a fresh window.
  const Case cases[] = {{0, true, false, false}, {1, true, true, true}, {100, true, true, true}, {-1, true, true, true}};
  // Only type 0 hides anything, namely the separator and cancel. 100 and -1 leave all three as the
  // layout has them, just as 1 does.
  for (const Case& c : cases) {
    CMsgProgressWnd* wnd = CMsgProgressWnd::Open(nullptr);
    ASSERT_NE(wnd, nullptr);
    const HWND hwnd = wnd->GetHWND();
    wnd->SetButtonType(c.type);
    EXPECT_EQ(Control(hwnd, L"confirm_btn")->IsVisible(), c.confirm) << c.type;
    EXPECT_EQ(Control(hwnd, L"sep_btn")->IsVisible(), c.sep) << c.type;
    EXPECT_EQ(Control(hwnd, L"cancel_btn")->IsVisible(), c.cancel) << c.type;
    ::DestroyWindow(hwnd);
  }
  // The shipped layout has no buttons at all: every type leaves it as it is.
  CPaintManagerUI::SetResourcePath(L"skin/");
  CMsgProgressWnd* wnd = CMsgProgressWnd::Open(nullptr);
  ASSERT_NE(wnd, nullptr);
  // Both types are tried because one hides controls and the other shows them, and each must cope
  // with lookups that find nothing.
  wnd->SetButtonType(0);
  wnd->SetButtonType(1);
  EXPECT_EQ(Control(wnd->GetHWND(), L"confirm_btn"), nullptr);
  ::DestroyWindow(wnd->GetHWND());
}

TEST_F(ProgressWindow, WithoutTheBarAProgressMessageChangesNothing) {
  UseLayout(kLayoutWithoutBar);
  CMsgProgressWnd* wnd = CMsgProgressWnd::Open(nullptr);
  ASSERT_NE(wnd, nullptr);
  const HWND hwnd = wnd->GetHWND();
  // The message still returns 0, but the label stays "-": its text is updated only together with
  // the bar.
  EXPECT_EQ(::SendMessageW(hwnd, UWM_UPDATE_PROGRESS, 0, 37), 0);
  EXPECT_EQ(Control(hwnd, L"updating_status_value")->GetText().str(), L"-");
  ::SendMessageW(hwnd, UWM_UPDATE_PROGRESS, 1, 0);
  // An end message closes the window through the queue, so a check without pumping would pass even
  // if a close were pending.
  DuiHost::Pump();
  EXPECT_TRUE(::IsWindow(hwnd));
  ::DestroyWindow(hwnd);
  EXPECT_EQ(GetProgressWndHandle(), nullptr);
}

TEST_F(ProgressWindow, DpiChangeMovesTheWindowRightAndSetDpiTakesOnlyKnownValues) {
  CMsgProgressWnd* wnd = CMsgProgressWnd::Open(nullptr);
  ASSERT_NE(wnd, nullptr);
  const HWND hwnd = wnd->GetHWND();
  RECT suggested{100, 40, 640, 265};
  EXPECT_EQ(::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested)), 0);
  RECT rc{};
  ::GetWindowRect(hwnd, &rc);
  // The window takes the suggested size, 540 by 225, but lands 200 pixels further right: left 100
  // becomes 300 and right 640 becomes 840, while top and bottom stay.
  EXPECT_EQ(rc, (RECT{300, 40, 840, 265}));
  EXPECT_EQ(ManagerOf(hwnd)->GetDPIObj()->GetDPI(), 120);

  struct Case {
    int dpi;
    int taken;
    bool traced;
  };
  // The cases run in order on one window. An unknown value does not keep the previous one: after
  // 144, asking for 100 falls back to 96 and leaves one trace line.
  const Case cases[] = {{96, 96, false},  // the value it has: nothing happens
                        {144, 144, false}, {100, 96, true},  {192, 192, false},
                        {192, 192, false}, {0, 96, true},    {48, 48, false}};
  for (const Case& c : cases) {
    // A new capture for each case, so the line count belongs to this SetDpi call alone.
    platform::TraceCapture trace;
    wnd->SetDpi(c.dpi);
    EXPECT_EQ(wnd->GetDpi(), c.taken) << c.dpi;
    EXPECT_EQ(CPaintManagerUI::GetAllDPI(), c.taken) << c.dpi;
    const auto lines = trace.Lines();
    if (c.traced) {
      ASSERT_EQ(lines.size(), 1u) << c.dpi;
      EXPECT_EQ(lines[0], L"MSG_WND DPI SET ERROR\n");
    } else {
      EXPECT_TRUE(lines.empty()) << c.dpi;
    }
  }
  ::DestroyWindow(hwnd);
}

// Upload threads know the window only by the published handle: a worker posting progress to
// whatever GetProgressWndHandle returns while the UI thread opens and closes progress windows.
TEST_F(ProgressWindow, AWorkerPostsToThePublishedHandleWhileWindowsComeAndGo) {
  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  std::thread worker([&] {
    for (int i = 0; !stop.load(); ++i) {
      if (HWND h = GetProgressWndHandle()) {
        // Every fiftieth message is an end message, so the worker also closes windows at moments
        // the UI thread can't foresee. The window may be gone between reading the handle and
        // posting; the post then fails and isn't counted.
        delivered += ::PostMessageW(h, UWM_UPDATE_PROGRESS, (i % 50) == 49 ? 1 : 0, i % 101) ? 1 : 0;
      }
      if ((i & 63) == 0) std::this_thread::yield();
    }
  });
  for (int round = 0; round < 60; ++round) {
    CMsgProgressWnd* wnd = CMsgProgressWnd::Open(nullptr);
    ASSERT_NE(wnd, nullptr);
    const HWND hwnd = wnd->GetHWND();
    // This holds despite the worker: its posts are handled only when this thread pumps, and it
    // hasn't pumped since Open.
    EXPECT_EQ(GetProgressWndHandle(), hwnd);
    // Any of these pumps may handle an end message from the worker, hence the window test before
    // each turn and again before closing.
    for (int i = 0; i < 5 && ::IsWindow(hwnd); ++i) {
      std::this_thread::yield();
      DuiHost::Pump();
    }
    if (round % 2 == 0 && ::IsWindow(hwnd)) {
      ::PostMessageW(hwnd, UWM_UPDATE_PROGRESS, 1, 0);
    } else if (::IsWindow(hwnd)) {
      ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    }
    DuiHost::Pump();
    EXPECT_FALSE(::IsWindow(hwnd)) << round;
    EXPECT_EQ(GetProgressWndHandle(), nullptr) << round;
  }
  // The worker uses stop and delivered by reference, so it is joined before they go out of scope.
  // The last pump then clears messages it posted late.
  stop = true;
  worker.join();
  DuiHost::Pump();
  EXPECT_EQ(GetProgressWndHandle(), nullptr);
}

}  // namespace
