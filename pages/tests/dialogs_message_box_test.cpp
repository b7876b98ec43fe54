// The message box with the shipped skin: buttons and results of the modal box, title and text,
// closing every box from outside, the modeless box and the registry of open boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/msg_wnd.h"
#include "platform/dui/dui.h"
#include "tests/support/dui_support.h"

namespace {

using namespace DuiLib;
using pellix::test::InNextModalLoop;
using pellix::test::ManagerOf;
using pellix::test::PostClick;

// The only open box's window; null unless exactly one is open.
HWND OnlyBox() {
  const auto& registry = OpenMessageBoxRegistry();
  return registry.size() == 1 ? registry.begin()->second : nullptr;
}

// Gives null both when the window has no paint manager and when the lookup finds no such name. The
// tests dereference the result directly, so the names they pass have to exist in the loaded skin.
CControlUI* BoxControl(HWND box, LPCTSTR name) {
  CPaintManagerUI* pm = ManagerOf(box);
  return pm ? pm->FindControl(name) : nullptr;
}

// Each test starts with the skin and the English texts loaded and has to end with no box
// registered, so that OnlyBox never counts a box left by an earlier test.
class MessageBox : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shipped skin and language file, beside the test program.
    CPaintManagerUI::SetResourcePath(L"skin/");
    // Both file names are relative, so the resource path is set before them. If either load fails,
    // the test body is skipped, but TearDown still runs.
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource(L"res.xml"));
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
  }
  void TearDown() override {
    CloseAllMessageBoxes();
    // Handles the messages that closing leaves in the queue before the registry is checked.
    pellix::test::DuiHost::Pump();
    EXPECT_TRUE(OpenMessageBoxRegistry().empty());
  }
  // As a fixture member it is built before SetUp and destroyed after TearDown, so it outlives
  // every box a test opens.
  pellix::test::DuiEnvironment env;
};

TEST_F(MessageBox, ButtonsAndTheirResults) {
  struct Case {
    const char* what;
    int type;
    bool cancelShown;
    const wchar_t* press;
    UINT result;
  };
  // Closing gives 0 just as cancelling does, so a caller cannot tell the two apart. Only type 0
  // hides the cancel button; type 100 shows it, as type 1 does.
  const Case cases[] = {
      {"confirm only, confirmed", 0, false, L"confirm_btn", 1},
      {"confirm only, closed", 0, false, L"closebtn", 0},
      {"confirm and cancel, confirmed", 1, true, L"confirm_btn", 1},
      {"confirm and cancel, cancelled", 1, true, L"cancel_btn", 0},
      {"confirm and cancel, closed", 1, true, L"closebtn", 0},
      {"another type keeps the layout's buttons", 100, true, L"cancel_btn", 0},
  };
  for (const Case& c : cases) {
    // cancelShown starts as the opposite of what is expected, so the check below fails if the
    // action never gets to read the button.
    bool confirmShown = false, cancelShown = !c.cancelShown, clicked = false;
    // Set up before the box opens, because ShowMessageBox does not return until the box has ended.
    // An ASSERT in here leaves only the lambda, not the test.
    InNextModalLoop action([&] {
      HWND box = OnlyBox();
      ASSERT_NE(box, nullptr);
      confirmShown = BoxControl(box, L"confirm_btn")->IsVisible();
      cancelShown = BoxControl(box, L"cancel_btn")->IsVisible();
      clicked = PostClick(box, c.press);
    });
    EXPECT_EQ(ShowMessageBox(nullptr, L"", L"message_text_4", 96, 1, c.type), c.result) << c.what;
    EXPECT_TRUE(action.Ran()) << c.what;
    EXPECT_TRUE(clicked) << c.what;
    EXPECT_TRUE(confirmShown) << c.what;
    EXPECT_EQ(cancelShown, c.cancelShown) << c.what;
    EXPECT_TRUE(OpenMessageBoxRegistry().empty()) << c.what;
  }
}

TEST_F(MessageBox, TitleAndTextKeepTheLayoutsWhenEmptyAndShowKeysOnlyWithTheFlag) {
  struct Case {
    const char* what;
    const wchar_t* title;
    const wchar_t* text;
    int isResourceText;
    const wchar_t* shownTitle;
    const wchar_t* shownText;
  };
  // Null and empty both keep the layout's title, "Notice". With the flag set, a text that is no
  // key is shown as written, so plain sentences may be passed with it.
  const Case cases[] = {
      {"null title and text", nullptr, nullptr, 1, L"Notice", L""},
      {"empty title and text", L"", L"", 0, L"Notice", L""},
      {"a key with the flag shows its text", L"Mine", L"msg_confirm", 1, L"Mine", L"OK"},
      {"a key without the flag shows as written", L"Mine", L"msg_confirm", 0, L"Mine", L"msg_confirm"},
      {"plain text with the flag", L"T", L"50 events were dropped", 1, L"T", L"50 events were dropped"},
  };
  for (const Case& c : cases) {
    std::wstring title, text;
    InNextModalLoop action([&] {
      HWND box = OnlyBox();
      ASSERT_NE(box, nullptr);
      // Copied into strings here, while the box and its controls still exist; they are compared
      // after the call has returned.
      title = BoxControl(box, L"MessageTitle")->GetText().str();
      text = BoxControl(box, L"MessageText")->GetText().str();
      CloseAllMessageBoxes();
    });
    EXPECT_EQ(ShowMessageBox(nullptr, c.title, c.text, 144, c.isResourceText, 1), 0u) << c.what;
    EXPECT_EQ(title, c.shownTitle) << c.what;
    EXPECT_EQ(text, c.shownText) << c.what;
  }
}

TEST_F(MessageBox, TheOwnerIsDisabledWhileTheBoxRunsAndTheBoxIsCentredOnIt) {
  pellix::test::DuiHost owner(L"<Window size=\"600,400\"><VerticalLayout/></Window>");
  ASSERT_TRUE(owner.Open(600, 400));
  ::SetWindowPos(owner.Handle(), nullptr, 100, 100, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  // Starts as TRUE, so the check for a disabled owner fails if the action never runs.
  BOOL ownerEnabled = TRUE;
  RECT boxRect{};
  InNextModalLoop action([&] {
    ownerEnabled = ::IsWindowEnabled(owner.Handle());
    ::GetWindowRect(OnlyBox(), &boxRect);
    PostClick(OnlyBox(), L"confirm_btn");
  });
  EXPECT_EQ(ShowMessageBox(owner.Handle(), L"t", L"x", 96, 0, 0), 1u);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(::IsWindowEnabled(owner.Handle()));
  // The owner covers 100 to 700 across and 100 to 500 down, so its centre is (400, 300).
  EXPECT_EQ((boxRect.left + boxRect.right) / 2, 400);
  EXPECT_EQ((boxRect.top + boxRect.bottom) / 2, 300);
  EXPECT_EQ(boxRect.right - boxRect.left, 360);  // the layout's size
}

TEST_F(MessageBox, CloseAllEndsAModalBoxWithZeroAndClosesModelessOnes) {
  // The modeless boxes come first, since the modal call blocks: two are registered before it and
  // the action then counts three.
  ShowMessageBoxModeless(nullptr, L"", L"first", 96, 0, 0);
  ShowMessageBoxModeless(nullptr, L"", L"second", 96, 0, 1);
  ASSERT_EQ(OpenMessageBoxRegistry().size(), 2u);
  for (const auto& [box, hwnd] : OpenMessageBoxRegistry()) EXPECT_TRUE(::IsWindowVisible(hwnd));

  size_t openInside = 0;
  InNextModalLoop action([&] {
    openInside = OpenMessageBoxRegistry().size();
    CloseAllMessageBoxes();
    // The registry is already empty when CloseAllMessageBoxes returns, before any further message
    // is handled.
    EXPECT_TRUE(OpenMessageBoxRegistry().empty());
  });
  EXPECT_EQ(ShowMessageBox(nullptr, L"", L"modal", 96, 0, 1), 0u);
  EXPECT_EQ(openInside, 3u);
  pellix::test::DuiHost::Pump();
  EXPECT_TRUE(OpenMessageBoxRegistry().empty());
}

TEST_F(MessageBox, AModelessBoxReturnsAtOnceAndLeavesTheRegistryWhenItsButtonIsPressed) {
  ShowMessageBoxModeless(nullptr, L"", L"dropped", 96, 0, 0);
  HWND box = OnlyBox();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(BoxControl(box, L"cancel_btn")->IsVisible());
  ASSERT_TRUE(PostClick(box, L"confirm_btn"));
  // A modeless box runs no loop of its own, so the posted click takes effect only when the test
  // pumps messages.
  pellix::test::DuiHost::Pump();
  EXPECT_FALSE(::IsWindow(box));
  EXPECT_TRUE(OpenMessageBoxRegistry().empty());
}

TEST_F(MessageBox, ADpiChangeTakesTheSuggestedRectangle) {
  ShowMessageBoxModeless(nullptr, L"", L"x", 96, 0, 0);
  HWND box = OnlyBox();
  ASSERT_NE(box, nullptr);
  // 540 wide, which is the layout's 360 scaled by 144/96.
  RECT suggested{100, 50, 640, 335};
  EXPECT_EQ(::SendMessageW(box, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)), 0);
  RECT rc{};
  ::GetWindowRect(box, &rc);
  EXPECT_EQ(rc, suggested);
  EXPECT_EQ(ManagerOf(box)->GetDPIObj()->GetDPI(), 144);
  // Without a rectangle nothing moves.
  EXPECT_EQ(::SendMessageW(box, WM_DPICHANGED, MAKEWPARAM(96, 96), 0), 0);
  ::GetWindowRect(box, &rc);
  EXPECT_EQ(rc, suggested);
}

TEST_F(MessageBox, WithoutItsLayoutTheBoxStillOpensAndCloses) {
  // Affects this test only: SetUp loads the resources again for the next one.
  CResourceManager::GetInstance()->ResetResourceMap();  // "XML_MSG" no longer resolves
  InNextModalLoop action([&] {
    ASSERT_NE(OnlyBox(), nullptr);
    // The box is ended from outside, as there is no layout to supply a button to press.
    CloseAllMessageBoxes();
  });
  EXPECT_EQ(ShowMessageBox(nullptr, L"title", L"text", 96, 1, 0), 0u);
  EXPECT_TRUE(action.Ran());
}

}  // namespace
