// The program's windows on a desktop, worked as a user works them: the pointer and keys through
// the X server (XTest), on displays of the scenarios' own, bare and managed by openbox.
// - A stroke in the screen editor paints every cell it crosses, also the first stroke after a
//   click on the main window.
// - The windows that take typing (the file dialog, the colour picker, the music colour window)
//   take the keys.
// - Every captioned window moves by its caption, and the program takes the next click.
// - A drag of the main window's frame changes its scale; "Follow mouse" records the pointer's way
//   while a macro is recorded.
// - A scale stored by an earlier frame drag opens the window at that scale's size, the whole page
//   within it.
#include <string>
#include <vector>

#include "app/data_folders.h"
#include "app/tests/main_window_test_support.h"
#include "platform/dui/list.h"
#include "platform/win/winshell.h"
#include "tests/e2e/e2e_desktop_user.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

// Linux key codes of what the scenarios type.
constexpr unsigned kKeyBackspace = 14, kKeyP = 25, kKeyI = 23, kKeyC = 46, kKey1 = 2, kKey2 = 3;

// The screen editor's cell of column and row.
const ScreenCell& CellOf(const ScreenWnd* editor, int column, int row) {
  return editor->m_cells[static_cast<std::size_t>(row * kScreenMaxColumns + column)];
}
bool PaintedWhite(const ScreenCell& c) { return c.set == 1 && c.red == 255 && c.green == 255 && c.blue == 255; }

class DesktopWindows : public DesktopUserTest {
 protected:
  // A control of a window other than the main one; null with a failure when it has none.
  static CControlUI* ControlOf(HWND window, LPCTSTR name) {
    CPaintManagerUI* pm = pellix::test::ManagerOf(window);
    CControlUI* control = pm != nullptr ? pm->FindControl(name) : nullptr;
    if (control == nullptr) ADD_FAILURE() << "no control " << platform::ToUtf8(name);
    return control;
  }

  // The user clicks into the edit of the window and types: the edit's text then (once it holds
  // what was typed, or after a while).
  std::wstring ClickAndType(HWND window, CControlUI* edit, std::initializer_list<unsigned> keys,
                            const std::wstring& expected) {
    if (edit == nullptr) return L"(no edit)";
    ClickOn(window, edit);
    PumpUntil([&] { return edit->IsFocused(); }, 3000);
    for (unsigned key : keys) User().Tap(key);
    PumpUntil([&] { return edit->GetText().str() == expected; }, 3000);
    return edit->GetText().str();
  }

  // The user drags the window by its caption, the point grab of it, by (dx, dy) with a hand's
  // moves: whether the window then stands moved by that much.
  bool MovesByItsCaption(HWND window, POINT grab, int dx, int dy) {
    RECT before{};
    ::GetWindowRect(window, &before);
    User().MoveTo(grab.x, grab.y);
    PumpFor(50);
    User().LeftButton(true);
    PumpFor(50);
    User().MoveInSteps(grab.x + dx, grab.y + dy, 10, [] { PumpFor(15); });
    User().LeftButton(false);
    return PumpUntil(
        [&] {
          RECT now{};
          ::GetWindowRect(window, &now);
          return now.left == before.left + dx && now.top == before.top + dy &&
                 now.right - now.left == before.right - before.left;
        },
        3000);
  }

  // A modal window that a step opens, worked while it is open by action, then closed by the user
  // with its close button; window() finds it. Whether it opened.
  bool WhileOpen(const std::function<HWND()>& window, const std::function<void()>& step,
                 const std::function<void(HWND)>& action) {
    WhenOpen open(window, [&](HWND hwnd) {
      double share = 0;
      ShowsWhole(hwnd, &share);  // it shows before the user works it
      action(hwnd);
      if (CControlUI* close = ControlOf(hwnd, L"closebtn")) ClickOn(hwnd, close);
      if (!PumpUntil([&] { return !::IsWindow(hwnd); }, 3000)) {
        ADD_FAILURE() << "the close button did not close the window";
        ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
      }
    });
    step();
    PumpUntil([&] { return open.Ran() && window() == nullptr; });
    return open.Ran();
  }
};

// The stroke's press gives the editor the keys after a click on the main window ("Frames"): the
// press's own grab of the pointer must hold, and every cell the stroke crosses is painted.
TEST_P(DesktopWindows, AStrokeInTheScreenEditorPaintsEveryCellItCrosses) {
  COstrelKeyboardDevice* kb = OpenScreenPage();
  ASSERT_NE(kb, nullptr);
  const ScreenWnd* editor = kb->GetScreenState().canvas;
  const HWND editorWnd = editor->GetHWND();
  double share = 0;
  ASSERT_TRUE(ShowsWhole(editorWnd, &share)) << share << " of the editor on the screen";
  ClickOn(Handle(), FindIn(kb, L"frame_option"));
  PumpFor(300);

  const int cell = editor->GetCellSize();
  RECT placed{};
  ::GetWindowRect(editorWnd, &placed);
  constexpr int kRow = 12, kFrom = 8, kTo = 40;
  auto cellOnScreen = [&](int column) {
    return POINT{placed.left + column * cell + cell / 2, placed.top + kRow * cell + cell / 2};
  };
  User().MoveTo(cellOnScreen(kFrom).x, cellOnScreen(kFrom).y);
  PumpFor(50);
  User().LeftButton(true);
  ASSERT_TRUE(PumpUntil([&] { return PaintedWhite(CellOf(editor, kFrom, kRow)); }, 3000))
      << "the press painted nothing";
  // Cell by cell, as a hand moves; each move is waited for while the stroke lasts.
  for (int column = kFrom + 1; column <= kTo; ++column) {
    User().MoveTo(cellOnScreen(column).x, cellOnScreen(column).y);
    PumpUntil([&] { return PaintedWhite(CellOf(editor, column, kRow)) || !editor->IsDrawing(); }, 1000);
  }
  User().LeftButton(false);
  PumpUntil([&] { return !editor->IsDrawing(); }, 3000);
  std::string unpainted;
  for (int column = kFrom; column <= kTo; ++column)
    if (!PaintedWhite(CellOf(editor, column, kRow))) unpainted += " " + std::to_string(column);
  EXPECT_EQ(unpainted, "") << "columns the stroke crossed without painting them";
  Snap("the stroke");
}

// The file dialog (Export picture), the colour picker (the pen colour) and the music colour
// window take what the user types into their edits.
TEST_P(DesktopWindows, TheWindowsThatTakeTypingTakeTheKeys) {
  COstrelKeyboardDevice* kb = OpenScreenPage();
  ASSERT_NE(kb, nullptr);

  std::wstring name;
  ASSERT_TRUE(Click(FindIn(kb, L"uploading_option")));
  ASSERT_TRUE(
      WhileOpen([] { return ::FindWindowW(L"FileChooserWnd", nullptr); },
                [&] { ClickOn(Handle(), FindIn(kb, L"save_pictrue_btn")); },
                [&](HWND dialog) {
                  name = ClickAndType(dialog, ControlOf(dialog, L"filedlg_name"), {kKeyP, kKeyI, kKeyC}, L"pic");
                }))
      << "Export picture opened no file dialog";
  EXPECT_EQ(platform::ToUtf8(name), "pic") << "the file dialog's name";

  std::wstring red;
  ASSERT_TRUE(Click(FindIn(kb, L"frame_option")));
  ASSERT_TRUE(WhileOpen([&] { return CMainWndTestAccess::ColorWnd(Window()); },
                        [&] { ClickOn(Handle(), FindIn(kb, L"Pen_Color_Opation")); },
                        [&](HWND picker) {
                          red = ClickAndType(picker, ControlOf(picker, L"color_edit_r"),
                                             {kKeyBackspace, kKeyBackspace, kKeyBackspace, kKey1, kKey2}, L"12");
                        }))
      << "the pen colour opened no colour picker";
  EXPECT_EQ(platform::ToUtf8(red), "12") << "the colour picker's red";

  std::wstring group;
  ASSERT_TRUE(Click(FindIn(kb, L"deng_Op_tab")));
  CControlUI* modes = FindIn(kb, L"light_combo_modeSelect");
  const int music = ItemWithTag(modes, 20);
  ASSERT_TRUE(SelectItem(modes, music));
  ASSERT_TRUE(ShownOnScreen(FindIn(kb, L"music_setting_btn")));
  std::vector<unsigned> keys(12, kKeyBackspace);
  ASSERT_TRUE(WhileOpen([&] { return CMainWndTestAccess::MusicWnd(Window()); },
                        [&] { ClickOn(Handle(), FindIn(kb, L"music_setting_btn")); },
                        [&](HWND window) {
                          CControlUI* edit = ControlOf(window, L"audio_edit_name1");
                          if (edit == nullptr) return;
                          ClickOn(window, edit);
                          PumpUntil([&] { return edit->IsFocused(); }, 3000);
                          for (unsigned key : keys) User().Tap(key);
                          group = ClickAndType(window, edit, {kKeyP, kKeyI}, L"pi");
                        }))
      << "the music colour window did not open";
  EXPECT_EQ(platform::ToUtf8(group), "pi") << "the music window's first group name";
}

// The main window, the settings, the colour picker and the about window move by their captions;
// the program then takes the next click.
TEST_P(DesktopWindows, EveryCaptionedWindowMovesByItsCaption) {
  COstrelKeyboardDevice* kb = OpenScreenPage();
  ASSERT_NE(kb, nullptr);
  auto captionPoint = [](HWND window, int x) {
    RECT rc{};
    ::GetWindowRect(window, &rc);
    return POINT{rc.left + x, rc.top + 20};
  };

  CControlUI* title = Find(L"caption_title");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(MovesByItsCaption(Handle(), OnScreen(title), 60, 40)) << "the main window by its title";
  RECT main{};
  ::GetWindowRect(Handle(), &main);
  EXPECT_TRUE(MovesByItsCaption(Handle(), captionPoint(Handle(), 500), -30, 20)) << "the main window by its bar";
  ClickOn(Handle(), FindIn(kb, L"uploading_option"));
  EXPECT_TRUE(PumpUntil([&] { return dynamic_cast<COptionUI*>(FindIn(kb, L"uploading_option"))->IsSelected(); }, 3000))
      << "the click after the moves";

  struct Dialog {
    const char* name;
    std::function<HWND()> window;
    std::function<void()> open;
  };
  const Dialog dialogs[] = {
      {"the settings", [&] { return CMainWndTestAccess::SetWnd(Window()); },
       [&] { ClickOn(Handle(), Find(L"setbtn")); }},
      {"the colour picker", [&] { return CMainWndTestAccess::ColorWnd(Window()); },
       [&] {
         ClickOn(Handle(), FindIn(kb, L"frame_option"));
         PumpFor(200);
         ClickOn(Handle(), FindIn(kb, L"Pen_Color_Opation"));
       }},
      {"the about window", [&] { return CMainWndTestAccess::AboutWnd(Window()); }, [&] { Window().ShowAboutWnd(); }},
  };
  for (const Dialog& d : dialogs) {
    bool moved = false;
    EXPECT_TRUE(WhileOpen(d.window, d.open,
                          [&](HWND hwnd) { moved = MovesByItsCaption(hwnd, captionPoint(hwnd, 120), -50, 30); }))
        << d.name << " did not open";
    EXPECT_TRUE(moved) << d.name << " by its caption";
  }
}

// The frame's corner dragged outward, the pointer moved as xdotool moves it (a warp: the display
// reports the moves, but no device event): the window takes the scale the drag asks for and its
// size, and keeps them when the drag has ended.
TEST_P(DesktopWindows, AFrameDragChangesTheScale) {
  ASSERT_NE(OpenPage(kKeyboard), nullptr);
  RECT before{};
  ::GetWindowRect(Handle(), &before);
  ASSERT_EQ(before.right - before.left, 800);
  // From 800 x 572 to 1000 x 722: 108 DPI, the design's 1000 x 640 at that scale.
  User().MoveTo(before.right - 2, before.bottom - 2);
  PumpFor(50);
  User().LeftButton(true);
  PumpFor(50);
  User().MoveInSteps(before.right - 2 + 200, before.bottom - 2 + 150, 12, [] { PumpFor(20); }, true);
  User().LeftButton(false);
  auto size = [&] {
    RECT now{};
    ::GetWindowRect(Handle(), &now);
    return std::to_string(now.right - now.left) + " x " + std::to_string(now.bottom - now.top);
  };
  EXPECT_TRUE(PumpUntil([&] { return Window().GetUserDpi() == 108 && size() == "1125 x 720"; }, 3000))
      << "DPI " << Window().GetUserDpi() << ", " << size();
  EXPECT_EQ(Manager().GetDPIObj()->GetDPI(), 108);
  // The drag ended at the release: the pointer's way since changes nothing.
  User().MoveInSteps(before.left + 100, before.top + 100, 5, [] { PumpFor(20); });
  PumpFor(200);
  EXPECT_EQ(size(), "1125 x 720");
  Snap("the frame dragged");
}

// Recording with "Follow mouse": the page samples the pointer, so the user's way across the
// screen between the start and the stop becomes move rows (the pointer moved as xdotool moves it).
TEST_P(DesktopWindows, FollowMouseRecordsThePointersWay) {
  COstrelUSBDevice* kb = OpenPage(kKeyboard);
  ASSERT_NE(kb, nullptr);
  ASSERT_TRUE(Click(FindIn(kb, L"macro_Op_tab")));
  {
    BoxAnswers boxes({1});  // add a macro
    ASSERT_TRUE(Click(FindIn(kb, L"macro_btn_name_add")));
  }
  auto* follow = FindInAs<CCheckBoxUI>(kb, L"macro_follow_mouse");
  ASSERT_NE(follow, nullptr);
  ASSERT_TRUE(Click(follow));
  ASSERT_TRUE(follow->IsSelected());
  auto* actions = FindInAs<CListUI>(kb, L"macro_action_list");
  ASSERT_NE(actions, nullptr);

  ClickOn(Handle(), FindIn(kb, L"macro_btn_starredio"));
  ASSERT_TRUE(PumpUntil([&] { return FindIn(kb, L"macro_btn_stopredio")->IsVisible(); }, 3000)) << "no recording";
  // The start records the way to the screen's corner, where it puts the pointer.
  ASSERT_TRUE(PumpUntil([&] { return actions->GetCount() > 0; }, 3000));
  PumpFor(400);
  const int atStart = actions->GetCount();
  int x = 0, y = 0;
  ASSERT_TRUE(User().PointerAt(&x, &y));
  EXPECT_LE(x + y, 2) << "the pointer was put in the corner";
  User().MoveInSteps(500, 400, 10, [] { PumpFor(20); }, true);
  EXPECT_TRUE(PumpUntil([&] { return actions->GetCount() >= atStart + 4; }, 3000))
      << "rows: " << atStart << " at the start, " << actions->GetCount() << " after the pointer's way";
  ClickOn(Handle(), FindIn(kb, L"macro_btn_stopredio"));
  EXPECT_TRUE(PumpUntil([&] { return FindIn(kb, L"macro_btn_starredio")->IsVisible(); }, 3000)) << "still recording";
  Snap("follow mouse");
}

// USERDEF_DPI 120, as a frame drag leaves it: the window opens at 1250 x 800 and the whole page is
// in it, where the user's clicks reach it (the lighting page's last check box, the numpad's Enter).
TEST_P(DesktopWindows, AStoredScaleOpensTheWindowAtItsSize) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, ProductRegistryKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
            ERROR_SUCCESS);
  const DWORD dpi = 120;
  ::RegSetValueExW(key, L"USERDEF_DPI", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  ::RegCloseKey(key);
  COstrelUSBDevice* kb = OpenPage(kKeyboard);
  ASSERT_NE(kb, nullptr);
  auto size = [&] {
    RECT now{};
    ::GetWindowRect(Handle(), &now);
    return std::to_string(now.right - now.left) + " x " + std::to_string(now.bottom - now.top);
  };
  EXPECT_TRUE(PumpUntil([&] { return size() == "1250 x 800"; }, 3000)) << size();
  double share = 0;
  EXPECT_TRUE(ShowsWhole(Handle(), &share)) << share << " of the window on the screen";

  auto* lights = FindInAs<CCheckBoxUI>(kb, L"check_light_on_off");
  ASSERT_NE(lights, nullptr);
  const bool wasOn = lights->IsSelected();
  ClickOn(Handle(), lights);
  EXPECT_TRUE(PumpUntil([&] { return lights->IsSelected() != wasOn; }, 3000)) << "the click on \"Lights on\"";
  ClickOn(Handle(), FindIn(kb, L"key_Op_tab"));
  ASSERT_TRUE(PumpUntil([&] { return ShownOnScreen(FindIn(kb, L"key_118")); }, 3000));
  ClickOn(Handle(), FindIn(kb, L"key_118"));
  EXPECT_TRUE(PumpUntil([&] { return kb->GetSelectedKeyIndex() == 118; }, 3000)) << "the click on the numpad's Enter";
  Snap("scale 120");
}

INSTANTIATE_TEST_SUITE_P(Displays, DesktopWindows, ::testing::Bool(), &DesktopWindows::DisplayKind);

}  // namespace
}  // namespace pellix::e2e
