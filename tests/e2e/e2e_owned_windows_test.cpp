// Windows the main window owns (the keyboard's screen editor, a message box, a combo's list), on
// displays of their own, bare and managed by a window manager (openbox), worked with the user's
// real pointer and keys (XTest): an owned window stays above the main window whatever the user
// clicks there, a click gives the keys to the window clicked, and when an owned window that had
// the keys goes, they come back to the main window.
#include <string>
#include <vector>

#include "pages/msg_wnd.h"
#include "pages/screen_view_control_ui.h"
#include "platform/dui/list.h"
#include "platform/dui/sdl/tests/sdl_input.h"
#include "tests/e2e/e2e_desktop_user.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

// Linux key codes of what the scenarios type.
constexpr unsigned kKeyA = 30, kKeyB = 48, kKeyX = 45, kKeyY = 21;

class OwnedWindowsTest : public DesktopUserTest {
 protected:
  // A real click on the control of the main window, then the keys typed.
  std::wstring ClickAndType(CControlUI* edit, std::initializer_list<unsigned> keys) {
    const POINT at = OnScreen(edit);
    User().Click(at.x, at.y);
    PumpFor(200);
    for (unsigned key : keys) User().Tap(key);
    PumpFor(300);
    return edit->GetText().str();
  }
};

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The screen editor over the main window: a click on the main window beside it leaves it on top
// (and the user can still draw in it); the keys go where the user clicked; closed, it gives the
// keys back to the main window.
TEST_P(OwnedWindowsTest, TheScreenEditorStaysAboveTheMainWindowAndTheKeysFollowTheClicks) {
  COstrelKeyboardDevice* kb = OpenScreenPage();
  ASSERT_NE(kb, nullptr);
  auto editor = [&] { return kb->GetScreenState().canvas; };
  const HWND editorWnd = editor()->GetHWND();
  double share = 0;
  ASSERT_TRUE(ShowsWhole(editorWnd, &share)) << "the editor as it opened: " << share << " of it on the screen";

  // The user clicks the profile's name edit on the main window, beside the editor.
  CControlUI* profileName = FindIn(kb, L"device_profile_name_edit");
  ASSERT_TRUE(ShownOnScreen(profileName));
  const std::wstring typed = ClickAndType(profileName, {kKeyA, kKeyB});
  EXPECT_TRUE(ShowsWhole(editorWnd, &share, 1000)) << "after a click on the main window only " << share
                                                    << " of the editor shows";
  EXPECT_TRUE(EndsWith(typed, L"ab")) << "the edit clicked holds \"" << platform::ToUtf8(typed) << "\"";
  Snap("the main window clicked beside the editor");

  // A stroke with the real pointer along row 20 of the editor reaches its canvas. The hand moves
  // once the press has come (a window manager holds the pointer's events while it takes a click
  // to focus a window, and keeps only the last move of that time).
  const int cell = editor()->GetCellSize();
  RECT placed{};
  ::GetWindowRect(editorWnd, &placed);
  auto cellOnScreen = [&](int column) {
    return POINT{placed.left + column * cell + cell / 2, placed.top + 20 * cell + cell / 2};
  };
  User().MoveTo(cellOnScreen(10).x, cellOnScreen(10).y);
  User().LeftButton(true);
  EXPECT_TRUE(PumpUntil([&] { return editor()->IsDrawing(); }, 3000)) << "the press did not reach the editor";
  for (int column = 11; column <= 30; ++column) User().MoveTo(cellOnScreen(column).x, cellOnScreen(column).y);
  User().LeftButton(false);
  auto drawn = [&] {
    for (int column = 10; column <= 30; ++column) {
      const ScreenCell& c = editor()->m_cells[static_cast<std::size_t>(20 * kScreenMaxColumns + column)];
      if (c.red != 255 || c.green != 255 || c.blue != 255) return false;
    }
    return true;
  };
  EXPECT_TRUE(PumpUntil(drawn, 3000)) << "the stroke did not reach the editor";

  // The editor, which the stroke's press gave the keys, is closed from its title bar: the keys
  // are the main window's again, and the profile's name takes what is typed after a click.
  ASSERT_TRUE(platform::dui::testing::InjectCloseRequest(Backend(), editorWnd));
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(editorWnd); })) << "the editor closed";
  EXPECT_TRUE(HasTheKeys(Handle())) << "the keys went nowhere when the editor closed";
  const std::wstring renamed = ClickAndType(profileName, {kKeyX, kKeyY});
  EXPECT_TRUE(EndsWith(renamed, L"xy")) << "the profile's name edit holds \"" << platform::ToUtf8(renamed) << "\"";
}

// A modal message box over the main window: a click on the (disabled) main window leaves it on
// top, where the user answers it with a click; closed, it gives the keys back to the main window.
TEST_P(OwnedWindowsTest, AMessageBoxStaysAboveTheMainWindowAndGivesTheKeysBack) {
  COstrelUSBDevice* kb = OpenPage(kKeyboard);
  ASSERT_NE(kb, nullptr);
  ASSERT_TRUE(Click(FindIn(kb, L"macro_Op_tab")));
  ASSERT_TRUE(ShownOnScreen(FindIn(kb, L"macro_btn_name_add")));

  double opened = 0, clicked = 0;
  bool answered = false;
  WhenOpen box(
      [] {
        const auto& boxes = OpenMessageBoxRegistry();
        return boxes.empty() ? HWND{} : boxes.begin()->second;
      },
      [&](HWND hwnd) {
        ShowsWhole(hwnd, &opened);
        // A click on the main window, well away from the box.
        RECT main{};
        ::GetWindowRect(Handle(), &main);
        User().Click(main.left + 20, main.bottom - 20);
        PumpFor(300);
        ShowsWhole(hwnd, &clicked, 1000);
        // The user answers where the box shows its confirm button.
        CPaintManagerUI* pm = pellix::test::ManagerOf(hwnd);
        CControlUI* confirm = pm != nullptr ? pm->FindControl(L"confirm_btn") : nullptr;
        if (confirm == nullptr) return;
        const POINT at = OnScreen(hwnd, confirm);
        User().Click(at.x, at.y);
        answered = PumpUntil([&] { return !::IsWindow(hwnd); }, 3000);
        if (!answered) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);  // the scenario goes on
      });
  ASSERT_TRUE(Click(FindIn(kb, L"macro_btn_name_add")));
  ASSERT_TRUE(PumpUntil([&] { return box.Ran() && OpenMessageBoxRegistry().empty(); })) << "no message box came";
  EXPECT_GT(opened, 0.98) << "the box as it opened: " << opened << " of it on the screen";
  EXPECT_GT(clicked, 0.98) << "after a click on the main window only " << clicked << " of the box shows";
  EXPECT_TRUE(answered) << "the click on the box's confirm button did not reach it";

  EXPECT_TRUE(HasTheKeys(Handle())) << "the keys went nowhere when the box closed";
  CControlUI* name = FindIn(kb, L"macro_edit_macroname");
  ASSERT_TRUE(ShownOnScreen(name));
  if (answered) {
    EXPECT_FALSE(name->GetText().IsEmpty()) << "the macro the box confirmed";
  }
  const std::wstring typed = ClickAndType(name, {kKeyX, kKeyY});
  EXPECT_TRUE(EndsWith(typed, L"xy")) << "the macro's name edit holds \"" << platform::ToUtf8(typed) << "\"";
}

// A combo's list, a window of its own over the main window: it opens at a real click and stays
// through its own appearance (which takes the display's focus where no window manager runs), takes
// the user's choice, and a press outside it closes it.
TEST_P(OwnedWindowsTest, AComboListStaysOpenAndTakesTheChoice) {
  COstrelKeyboardDevice* kb = OpenScreenPage();
  ASSERT_NE(kb, nullptr);
  auto* tool = FindInAs<CComboUI>(kb, L"Screen_tool_combo_Select");
  ASSERT_TRUE(ShownOnScreen(tool));
  ASSERT_GE(tool->GetCount(), 2);
  const int wanted = tool->GetCurSel() == 1 ? 0 : 1;
  auto list = [] { return ::FindWindowW(L"ComboWnd", nullptr); };

  const POINT combo = OnScreen(tool);
  User().Click(combo.x, combo.y);
  ASSERT_TRUE(PumpUntil([&] { return list() != nullptr; }, 3000)) << "the click opened no list";
  PumpFor(300);
  const HWND open = list();
  ASSERT_NE(open, nullptr) << "the list closed as it opened";
  double share = 0;
  EXPECT_TRUE(ShowsWhole(open, &share)) << share << " of the list on the screen";
  CPaintManagerUI* pm = pellix::test::ManagerOf(open);
  ASSERT_NE(pm, nullptr);
  pm->UpdateLayout();
  const POINT item = OnScreen(open, tool->GetItemAt(wanted));
  User().Click(item.x, item.y);
  EXPECT_TRUE(PumpUntil([&] { return tool->GetCurSel() == wanted; }, 3000)) << "the item clicked is not chosen";
  EXPECT_TRUE(PumpUntil([&] { return list() == nullptr; }, 3000)) << "the list stayed after the choice";

  // Open again, then a press on the main window beside it closes it and chooses nothing.
  User().Click(combo.x, combo.y);
  ASSERT_TRUE(PumpUntil([&] { return list() != nullptr; }, 3000));
  PumpFor(300);
  RECT main{};
  ::GetWindowRect(Handle(), &main);
  User().Click(main.left + 20, main.bottom - 20);
  EXPECT_TRUE(PumpUntil([&] { return list() == nullptr; }, 3000)) << "the list stayed after a press outside it";
  EXPECT_EQ(tool->GetCurSel(), wanted);
}

INSTANTIATE_TEST_SUITE_P(Displays, OwnedWindowsTest, ::testing::Bool(), &OwnedWindowsTest::DisplayKind);

}  // namespace
}  // namespace pellix::e2e
