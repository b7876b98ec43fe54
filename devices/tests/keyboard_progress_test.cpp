// The modal progress box of the screen uploads: its start routine runs with the box's handle
// published, an upload thread's progress reaches it and its end closes it with 0, a confirm gives
// 1, and the button type reaches the box.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "devices/keyboard_device.h"
#include "pages/msg_progress_wnd.h"
#include "platform/dui/dui.h"
#include "tests/support/dui_support.h"

namespace {

using pellix::test::ManagerOf;
using pellix::test::PostClick;

// A progress layout with both buttons (the shipped one has none).
constexpr char kLayoutWithButtons[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,120">
  <VerticalLayout>
    <Label name="MessageTitle" height="30" />
    <Progress name="updating_status_progress" height="10" min="0" max="100" />
    <Label name="updating_status_value" resourcetext="false" height="20" />
    <HorizontalLayout height="30">
      <Button name="confirm_btn" width="60" />
      <Control name="sep_btn" width="10" />
      <Button name="cancel_btn" width="60" />
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// Each test runs with the layout folder as the resource path. The members are destroyed in reverse
// order, so the folder goes before the DuiLib environment.
class KeyboardProgress : public ::testing::Test {
 protected:
  KeyboardProgress() {
    m_folder.Write(L"MsgProgressWnd.xml", kLayoutWithButtons);
    DuiLib::CPaintManagerUI::SetResourcePath(m_folder.Path().c_str());
  }
  pellix::test::DuiEnvironment m_env;
  pellix::test::TempFolder m_folder;
};

TEST_F(KeyboardProgress, AnUploadStartedByTheStartRoutineReachesTheBoxAndItsEndClosesIt) {
  std::thread upload;
  HWND seen = nullptr;
  std::atomic<bool> posted{false};
  const int result = ShowModalProgress(nullptr, 0, L"message_text_38", 96, 1, 100, [&] {
    seen = GetProgressWndHandle();
    // The thread object lives outside the start routine because the thread may still be posting
    // when that routine returns. It asks for the handle itself, which works only while the box is
    // published.
    upload = std::thread([&posted] {
      const HWND box = GetProgressWndHandle();
      // The first number tells the messages apart: 0 carries a progress value, here 40, and 1 ends
      // the box with the second number as the result, here 0.
      PostMessage(box, UWM_UPDATE_PROGRESS, 0, 40);
      PostMessage(box, UWM_UPDATE_PROGRESS, 1, 0);
      posted = true;
    });
  });
  // The box can close on the second message before the thread has set its flag, so the join has to
  // come before the flag is read.
  upload.join();
  EXPECT_TRUE(posted.load());
  EXPECT_NE(seen, nullptr) << "the start routine runs once the box is there";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(GetProgressWndHandle(), nullptr) << "the box is gone when the call returns";
}

TEST_F(KeyboardProgress, ConfirmGivesOneAndTheButtonTypeReachesTheBox) {
  struct Case {
    const char* what;
    int buttonType;
    LPCTSTR press;
    bool cancelShown;
    int result;
  };
  const Case cases[] = {
      {"confirm", 1, L"confirm_btn", true, 1},
      {"cancel", 1, L"cancel_btn", true, 0},
      {"confirm only", 0, L"confirm_btn", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as the opposite of the expected value, so a start routine that never ran fails the
    // check below.
    bool cancelShown = !c.cancelShown;
    // With button type 1 the cancel button is visible, with 0 it is hidden. Confirm gives 1 in
    // both cases, and cancel gives 0.
    const int result = ShowModalProgress(nullptr, 0, L"title", 96, 0, c.buttonType, [&] {
      const HWND box = GetProgressWndHandle();
      DuiLib::CPaintManagerUI* pm = ManagerOf(box);
      ASSERT_NE(pm, nullptr);
      cancelShown = pm->FindControl(L"cancel_btn")->IsVisible();
      EXPECT_TRUE(PostClick(box, c.press));
    });
    EXPECT_EQ(cancelShown, c.cancelShown);
    EXPECT_EQ(result, c.result);
  }
}

}  // namespace
