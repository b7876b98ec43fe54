// The user-click notification of options and check boxes, and the focus rule of topmost
// no-activate popups (told by WM_KILLFOCUS of a press outside them or of their owner's
// deactivation).
#include <gtest/gtest.h>

#include "tests/support/dui_support.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::DuiHost;

namespace {

const wchar_t* kOptions = LR"(<Window size="200,100"><VerticalLayout>
    <Option name="7color" height="20"/><CheckBox name="check" height="20"/><Button name="plain" height="20"/>
  </VerticalLayout></Window>)";

// A host that counts the WM_KILLFOCUS it gets.
struct Popup : DuiHost {
  int killFocus = 0;
  HWND killedBy = nullptr;
  Popup() : DuiHost(kOptions) {
    onMessage = [this](UINT msg, WPARAM w, LPARAM, BOOL&) -> LRESULT {
      if (msg == WM_KILLFOCUS) {
        ++killFocus;
        killedBy = reinterpret_cast<HWND>(w);
      }
      return 0;
    };
  }
};

}  // namespace

TEST(Popups, OptionsRaiseCheckclickOnUserClicksOnly) {
  DuiEnvironment env;
  DuiHost host(kOptions);
  ASSERT_TRUE(host.Open());
  host.Click(L"7color");
  host.Click(L"check");
  host.Click(L"plain");
  EXPECT_EQ(host.CountNotes(L"checkclick", L"7color"), 1);
  EXPECT_EQ(host.CountNotes(L"checkclick", L"check"), 1);
  EXPECT_EQ(host.CountNotes(L"checkclick"), 2);  // not from a plain button
  EXPECT_TRUE(host.FindAs<COptionUI>(L"7color")->IsSelected());
  // Changed by the program: "selectchanged" still, no "checkclick".
  host.ClearNotes();
  host.FindAs<COptionUI>(L"7color")->Selected(false);
  DuiHost::Pump();
  EXPECT_EQ(host.CountNotes(L"selectchanged", L"7color"), 1);
  EXPECT_EQ(host.CountNotes(L"checkclick"), 0);
}

TEST(Popups, ANoActivatePopupIsToldOfAPressOutsideIt) {
  DuiEnvironment env;
  DuiHost owner(kOptions);
  ASSERT_TRUE(owner.Open(400, 300));
  SetActiveWindow(owner.Handle());
  Popup popup;
  ASSERT_NE(popup.Create(nullptr, L"popup", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                         500, 0, 200, 100),
            nullptr);
  DuiHost::Pump();
  EXPECT_EQ(GetActiveWindow(), owner.Handle());  // showing it took no activation
  popup.Click(L"7color");  // a press inside: nothing
  EXPECT_EQ(popup.killFocus, 0);
  owner.Click(L"plain");
  EXPECT_EQ(popup.killFocus, 1);
  EXPECT_EQ(popup.killedBy, owner.Handle());

  // A topmost popup that takes the activation is no such popup (menus close on their own
  // deactivation); a hidden one is not told.
  Popup menuLike;
  ASSERT_NE(menuLike.Create(owner.Handle(), L"menu", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, 0, 0, 100, 50), nullptr);
  popup.ShowWindow(false);
  DuiHost::Pump();
  const int menuBefore = menuLike.killFocus, popupBefore = popup.killFocus;
  owner.MouseDown(POINT{5, 5});
  owner.MouseUp(POINT{5, 5});
  EXPECT_EQ(menuLike.killFocus, menuBefore);
  EXPECT_EQ(popup.killFocus, popupBefore);
}

TEST(Popups, ANoActivatePopupIsToldWhenItsOwnerDeactivates) {
  DuiEnvironment env;
  DuiHost owner(kOptions), other(kOptions);
  ASSERT_TRUE(owner.Open(400, 300));
  ASSERT_TRUE(other.Open(400, 300));
  SetActiveWindow(owner.Handle());
  Popup owned, free;
  ASSERT_NE(owned.Create(owner.Handle(), L"owned", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_NOACTIVATE), nullptr);
  ASSERT_NE(free.Create(nullptr, L"free", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_NOACTIVATE), nullptr);
  DuiHost::Pump();
  SetActiveWindow(other.Handle());
  EXPECT_EQ(owned.killFocus, 1);
  EXPECT_EQ(free.killFocus, 1);
  // other deactivating is not owned's owner; the popup without owner hears of every change.
  SetActiveWindow(owner.Handle());
  EXPECT_EQ(owned.killFocus, 1);
  EXPECT_EQ(free.killFocus, 2);
}

TEST(FirstPaint, ControlsAddedAtWindowInitAreLaidOutBeforeIt) {
  DuiEnvironment env;
  DuiHost host(LR"(<Window size="200,200"><VerticalLayout name="rows"/></Window>)");
  CButtonUI* added = nullptr;
  host.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType != L"windowinit") return;
    added = new CButtonUI;
    added->SetFixedHeight(30);
    static_cast<CContainerUI*>(host.Find(L"rows"))->Add(added);
  };
  ASSERT_TRUE(host.Open(200, 200));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetPos().bottom - added->GetPos().top, 30);
  EXPECT_EQ(GetHeadlessBackend().PaintCount(host.Handle()), 1);  // in the first paint, no second one needed
}
