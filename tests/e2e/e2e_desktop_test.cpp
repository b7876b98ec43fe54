// The real main window on a display of its own, bare and managed by openbox, worked with the user's
// pointer and keys through XTest and read back from the screen:
// - every macro recording records its first press, also after a recording that the Stop button
//   ended while a key was held or before the hooks heard the click's release;
// - a key chord typed the natural way (Alt down, X down, X up, Alt up) is captured whole;
// - the tray menu shows its skin's text colour, hot background and text padding;
// - an "&" in a profile's name and in a language text is drawn as written;
// - the music colour window's Chinese group names are drawn with their glyphs, not boxes;
// - a control's tool tip shows beside the pointer resting on it, takes neither the keys nor the
//   pointer's clicks, and goes when the pointer moves off or a button is pressed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/device_hook.h"
#include "app/registered_messages.h"
#include "app/tests/main_window_test_support.h"
#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "devices/keyboard_device.h"
#include "pages/key_set_control_ui.h"
#include "pages/msg_wnd.h"
#include "platform/dui/cairo/cairo_renderer.h"
#include "platform/dui/list.h"
#include "platform/dui/menu.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/tooltip.h"
#include "tests/e2e/e2e_xtest_page.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

// Linux key codes of what the scenarios type.
constexpr unsigned kKeyA = 30, kKeyX = 45, kKeyY = 21, kLeftShift = 42, kLeftAlt = 56;

std::uint32_t Rgb(DWORD argb) { return argb & 0xFFFFFFu; }

// Whether two 0xRRGGBB colours differ by more than tolerance in some channel.
bool Differ(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
      return true;
    }
  }
  return false;
}

// Luminance (0..255) of a 0xRRGGBB colour.
int Luma(std::uint32_t c) {
  return static_cast<int>((2126 * ((c >> 16) & 0xFF) + 7152 * ((c >> 8) & 0xFF) + 722 * (c & 0xFF)) / 10000);
}

// A part of the screen as the user sees it: 0xRRGGBB rows of width.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool Empty() const { return pixels.size() != static_cast<std::size_t>(width) * height || pixels.empty(); }
};

// A text as the program's renderer draws it where a control shows it: the rectangle's ground, the
// text (as written: no "&" taken as a prefix) inside the control's text rectangle (local to it).
Picture RenderedText(int width, int height, std::uint32_t ground, const RECT& textRect, const std::wstring& text,
                     DWORD color, const FontSpec& font, UINT format) {
  platform::dui::CCairoRenderer renderer;
  renderer.Resize(width, height);
  const RECT all{0, 0, width, height};
  renderer.BeginPass(all);
  renderer.FillRect(all, 0xFF000000u | ground);
  renderer.DrawText(textRect, text, color, -1, font, format | DT_NOPREFIX);
  renderer.EndPass();
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.pixels.push_back(Rgb(renderer.PixelAt(x, y)));
  return p;
}

// The pixels of the screen that differ from the rendering inside part (the control's text
// rectangle: its frame and padding are left out).
int Mismatches(const Picture& seen, const Picture& expected, const RECT& part) {
  int n = 0;
  for (int y = std::max<int>(part.top, 0); y < std::min<int>(part.bottom, seen.height); ++y)
    for (int x = std::max<int>(part.left, 0); x < std::min<int>(part.right, seen.width); ++x)
      n += Differ(seen.At(x, y), expected.At(x, y), 24) ? 1 : 0;
  return n;
}

class DesktopTest : public XTestPageTest {
 protected:
  void TearDown() override {
    if (HasUser()) {
      // Nothing stays held for the next scenario.
      for (unsigned key : {kLeftShift, kLeftAlt, kKeyX}) User().Key(key, false);
      User().LeftButton(false);
    }
    XTestPageTest::TearDown();
  }

  // The control's rectangle (of its window's paint manager) on the screen.
  static RECT OnScreen(HWND window, CControlUI* control) {
    RECT w{};
    ::GetWindowRect(window, &w);
    RECT r = control->GetPos();
    ::OffsetRect(&r, w.left, w.top);
    return r;
  }
  static POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  POINT MiddleOf(CControlUI* control) { return Middle(OnScreen(Handle(), control)); }

  // The user's click on the control of the main window, its messages handled.
  void UserClick(CControlUI* control) {
    ASSERT_TRUE(ShownOnScreen(control));
    const POINT at = MiddleOf(control);
    User().Click(at.x, at.y);
    PumpFor(150);
  }
  // The pointer comes to rest at the point (from a point beside it, as a hand moves it there).
  void RestAt(POINT at) {
    User().MoveTo(at.x + 3, at.y + 3);
    PumpFor(50);
    User().MoveTo(at.x, at.y);
  }

  // What the screen shows in rc (screen coordinates).
  Picture Screen(const RECT& rc) {
    Picture p{rc.right - rc.left, rc.bottom - rc.top, {}};
    p.pixels = User().ScreenPixels(rc.left, rc.top, p.width, p.height);
    return p;
  }

  // The row's recorded event ("Action", "Type", "Button") of the macro page's action list.
  static std::string EventOf(CListUI* actions, int row) {
    const Json::Value item = ParseJsonText(WideToUtf8(actions->GetItemAt(row)->GetUserData().str()));
    return JsonText(JsonMember(item, "Action")) + " " + std::to_string(JsonInt(JsonMember(item, "Type"))) + "/" +
           std::to_string(JsonInt(JsonMember(item, "Button")));
  }
};

// --- Macro recording (the hooks hear the display through XInput2).

TEST_P(DesktopTest, EveryRecordingRecordsItsFirstPress) {
  COstrelUSBDevice* kb = OpenPage(kKeyboard);
  ASSERT_NE(kb, nullptr);
  ASSERT_TRUE(Click(FindIn(kb, L"macro_Op_tab")));
  {
    BoxAnswers boxes({1});  // "message_text_29": add a macro
    ASSERT_TRUE(Click(FindIn(kb, L"macro_btn_name_add")));
  }
  auto* actions = FindInAs<CListUI>(kb, L"macro_action_list");
  ASSERT_NE(actions, nullptr);
  CControlUI* start = FindIn(kb, L"macro_btn_starredio");
  CControlUI* stop = FindIn(kb, L"macro_btn_stopredio");
  ASSERT_NE(stop, nullptr);
  auto recording = [&] { return stop->IsVisible() && CDeviceHook::MouseHooked(); };
  auto rows = [&](int n) { return PumpUntil([&] { return actions->GetCount() >= n; }, 5000); };

  // The first recording: "A" typed, then Shift held while the Stop button is clicked; Shift is let
  // go once the recording has ended, and the hooks never hear that.
  UserClick(start);
  ASSERT_TRUE(PumpUntil(recording)) << "recording started";
  User().Tap(kKeyA);
  ASSERT_TRUE(rows(2));
  User().Key(kLeftShift, true);
  ASSERT_TRUE(rows(3));
  UserClick(stop);
  ASSERT_TRUE(PumpUntil([&] { return !stop->IsVisible() && !CDeviceHook::MouseHooked(); })) << "recording ended";
  User().Key(kLeftShift, false);
  PumpFor(200);
  const int before = actions->GetCount();
  ASSERT_EQ(before, 3) << "A down and up, Shift down";

  // The second recording: Shift pressed and let go, then a left click on the desktop beside the
  // window.
  UserClick(start);
  ASSERT_TRUE(PumpUntil(recording)) << "recording started again";
  User().Key(kLeftShift, true);
  User().Key(kLeftShift, false);
  User().MoveTo(8, 8);
  User().LeftButton(true);
  User().LeftButton(false);
  EXPECT_TRUE(rows(before + 4)) << "rows: " << actions->GetCount();
  UserClick(stop);
  ASSERT_TRUE(PumpUntil([&] { return !stop->IsVisible(); }));
  Snap("two recordings");
  std::vector<std::string> second;
  for (int i = before; i < actions->GetCount(); ++i) second.push_back(EventOf(actions, i));
  // Left Shift is modifier bit 0x02 (type 9); the left button is button 1 (type 1).
  EXPECT_EQ(second, (std::vector<std::string>{"down 9/2", "up 9/2", "down 1/1", "up 1/1"}));
}

// --- Key capture.

TEST_P(DesktopTest, AChordTypedTheNaturalWayIsCapturedWhole) {
  auto* kb = dynamic_cast<COstrelKeyboardDevice*>(OpenPage(kKeyboard));
  ASSERT_NE(kb, nullptr);
  ASSERT_TRUE(Click(FindIn(kb, L"key_Op_tab")));
  ASSERT_TRUE(Click(FindIn(kb, L"key_2")));
  CControlUI* functions = FindIn(kb, L"keyset_function_combo");
  ASSERT_TRUE(SelectItem(functions, ItemWithUserData(functions, L"6")));  // a keyboard key
  CControlUI* edit = FindIn(kb, L"keyset_keyboard_text_edit");
  UserClick(edit);
  ASSERT_TRUE(PumpUntil([&] { return CDeviceHook::KeyboardHooked() && CDeviceHook::Mode() == 1; }))
      << "the key edit's capture hooks";

  User().Key(kLeftAlt, true);
  User().Key(kKeyX, true);
  User().Key(kKeyX, false);
  User().Key(kLeftAlt, false);
  const std::uint32_t altX = 0x20041Bu;  // key type 0x20, the Alt bit, usage 0x1B (X)
  EXPECT_TRUE(PumpUntil([&] { return kb->GetKeyAssignments()[2].Assignment() == altX; }, 3000))
      << "key 2 is " << std::hex << kb->GetKeyAssignments()[2].Assignment();
  PumpFor(300);  // the releases, had they been taken, came by now
  EXPECT_EQ(kb->GetKeyAssignments()[2].Assignment(), altX) << std::hex << kb->GetKeyAssignments()[2].Assignment();
  auto* keys = FindInAs<CKeySetControlUI>(kb, L"KeySetControlItem");
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->GetModifierOption(), 3) << "Alt";
  EXPECT_EQ(keys->GetEditText(KeySetControl::KeyTextEdit), L"X");
  Snap("Alt+X captured");
}

// --- The tray menu.

TEST_P(DesktopTest, TheTrayMenuShowsItsSkinsColoursAndPadding) {
  Start();
  ASSERT_TRUE(WaitForTabs(4));
  User().MoveTo(900, 700);
  PumpFor(100);
  // What the tray host does on a right click of the icon.
  ASSERT_TRUE(::PostMessageW(Handle(), UWM_TRAY_ICON, 0, WM_RBUTTONUP));
  CMenuWnd* menu = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    menu = CMainWndTestAccess::TrayMenu(Window());
    return menu != nullptr && menu->GetHWND() != nullptr && ::IsWindowVisible(menu->GetHWND()) &&
           menu->GetMenuUI() != nullptr && menu->GetMenuUI()->GetCount() == 3;
  })) << "the tray menu opened";
  const HWND hwnd = menu->GetHWND();
  ASSERT_TRUE(PumpUntil([&] { return ShownShare(hwnd) > 0.98; }, 3000)) << "the menu on the screen";
  auto* hot = static_cast<CMenuElementUI*>(menu->GetMenuUI()->GetItemAt(1));
  RestAt(Middle(OnScreen(hwnd, hot)));
  // The skin: items "textcolor" #E6EAF0 with "textpadding" 12 on the menu's #232832, the hovered
  // one on "hotbkcolor" #00AAFF.
  CPaintManagerUI* pm = pellix::test::ManagerOf(hwnd);
  ASSERT_NE(pm, nullptr);
  const int padding = pm->GetDPIObj()->Scale(12);
  auto groundOf = [&](const Picture& item) { return item.At(1, item.height / 2); };
  ASSERT_TRUE(PumpUntil([&] {
    const Picture item = Screen(OnScreen(hwnd, hot));
    return !item.Empty() && groundOf(item) == 0x00AAFFu;
  }, 3000)) << "the hovered item's ground";
  Snap("the tray menu");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CControlUI* element = menu->GetMenuUI()->GetItemAt(i);
    // The item inside the menu's border: its sizes scale apart from the window's, and a rounded
    // width may reach onto the border's column.
    RECT place = OnScreen(hwnd, element), window{};
    ::GetWindowRect(hwnd, &window);
    const int border = pm->GetDPIObj()->Scale(1);
    place.left = std::max<LONG>(place.left, window.left + border);
    place.right = std::min<LONG>(place.right, window.right - border);
    const Picture item = Screen(place);
    ASSERT_FALSE(item.Empty());
    const std::uint32_t ground = groundOf(item);
    EXPECT_EQ(ground, i == 1 ? 0x00AAFFu : 0x232832u);
    int ink = 0, darkInk = 0, lightest = 0, firstInkColumn = item.width;
    for (int y = 0; y < item.height; ++y) {
      for (int x = 0; x < item.width; ++x) {
        const std::uint32_t c = item.At(x, y);
        if (!Differ(c, ground, 48)) continue;
        ++ink;
        darkInk += Luma(c) < Luma(ground) ? 1 : 0;
        lightest = std::max(lightest, Luma(c));
        firstInkColumn = std::min(firstInkColumn, x);
      }
    }
    EXPECT_GT(ink, 20) << "the item's text";
    EXPECT_EQ(darkInk, 0) << "text darker than its ground";
    EXPECT_GE(lightest, 0xD0) << "the light text colour";
    EXPECT_GE(firstInkColumn, padding - 1) << "the text starts after the padding";
  }
  ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
}

// --- Texts drawn as written.

TEST_P(DesktopTest, AnAmpersandIsDrawnAsWritten) {
  // The keyboard's profile is named "a&b" (a file from elsewhere: the rename itself refuses "&").
  Start();
  ASSERT_TRUE(WaitForTabs(4));
  ASSERT_TRUE(WaitConnected(kKeyboard));
  const std::wstring list = Device(kKeyboard)->GetUserDataFolder().str() + L"ProfileList.ini";
  Stop();
  Json::Value profiles = ReadJsonFile(list);
  ASSERT_TRUE(profiles["profilelist"].isArray());
  profiles["profilelist"][0]["profilename"] = "a&b";
  ASSERT_EQ(WriteJsonFile(list, profiles), 0);

  COstrelUSBDevice* kb = OpenPage(kKeyboard);
  ASSERT_NE(kb, nullptr);
  auto* combo = FindInAs<CComboUI>(kb, L"device_profile_combo");
  auto* edit = FindInAs<CEditUI>(kb, L"device_profile_name_edit");
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->GetText(), L"a&b");
  PumpFor(300);
  Snap("a&b");
  CDPI* dpi = Manager().GetDPIObj();
  // What the screen shows inside the control's frame against the renderer's drawing of the text.
  auto mismatches = [&](CControlUI* control, const RECT& padding, DWORD color, int font, UINT format) {
    const RECT rc = OnScreen(Handle(), control);
    const Picture seen = Screen(rc);
    if (seen.Empty()) return -1;
    const RECT text{padding.left, padding.top, seen.width - padding.right, seen.height - padding.bottom};
    const Picture expected = RenderedText(seen.width, seen.height, seen.At(2, 2), text, control->GetText().str(),
                                          color, Manager().GetFontSpec(font), format);
    return Mismatches(seen, expected, RECT{text.left, 1, text.right, seen.height - 1});
  };
  EXPECT_LE(mismatches(edit, edit->GetTextPadding(), edit->GetTextColor(), edit->GetFont(), edit->GetTextStyle()), 4)
      << "the name edit";
  TListInfoUI* look = combo->GetListInfo();
  // The combo's text stops short of its arrow: only the text's part is compared.
  RECT comboPadding = dpi->Scale(combo->GetTextPadding());
  EXPECT_LE(mismatches(combo, comboPadding, look->dwTextColor, look->nFont, look->uTextStyle), 4) << "the combo";

  // A rename refused for its space shows "message_text_36", which lists "&" among the characters.
  ASSERT_TRUE(TypeInto(edit, L"a b"));
  int boxMismatches = -1;
  std::wstring boxText;
  WhenOpen box(
      [] {
        const auto& boxes = OpenMessageBoxRegistry();
        return boxes.empty() ? HWND{} : boxes.begin()->second;
      },
      [&](HWND hwnd) {
        CPaintManagerUI* pm = pellix::test::ManagerOf(hwnd);
        PumpUntil([&] { return ShownShare(hwnd) > 0.98; }, 3000);
        auto* label = pm != nullptr ? dynamic_cast<CLabelUI*>(pm->FindControl(L"MessageText")) : nullptr;
        if (label != nullptr) {
          boxText = label->GetText().str();
          const RECT rc = OnScreen(hwnd, label);
          const Picture seen = Screen(rc);
          if (!seen.Empty()) {
            const RECT padding = label->GetTextPadding();
            const RECT text{padding.left, padding.top, seen.width - padding.right, seen.height - padding.bottom};
            const Picture expected = RenderedText(seen.width, seen.height, seen.At(1, 1), text, boxText,
                                                  label->GetTextColor(), pm->GetFontSpec(label->GetFont()),
                                                  label->GetTextStyle());
            boxMismatches = Mismatches(seen, expected, text);
          }
        }
        pellix::test::PostClick(hwnd, L"confirm_btn");
      });
  UserClick(FindIn(kb, L"device_profile_edit_save_btn"));
  EXPECT_TRUE(PumpUntil([&] { return box.Ran() && OpenMessageBoxRegistry().empty(); })) << "the box came and went";
  EXPECT_NE(boxText.find(L"% & *"), std::wstring::npos) << platform::ToUtf8(boxText);
  EXPECT_GE(boxMismatches, 0) << "the box's text was read";
  EXPECT_LE(boxMismatches, 4) << "the box's text as written";
}

// --- Glyphs that the skin's font lacks.

// Whether the ink (pixels far from the ground) holds a hollow rectangle, the "missing glyph" box:
// a connected piece of ink whose frame is inked all round and whose inside is empty.
bool HoldsMissingGlyphBox(const Picture& p, std::uint32_t ground) {
  std::vector<int> label(p.pixels.size(), 0);
  auto ink = [&](int x, int y) { return Differ(p.At(x, y), ground, 96); };
  int next = 0;
  for (int sy = 0; sy < p.height; ++sy) {
    for (int sx = 0; sx < p.width; ++sx) {
      if (!ink(sx, sy) || label[static_cast<std::size_t>(sy) * p.width + sx] != 0) continue;
      // One piece of ink (8-connected), and its bounding box.
      ++next;
      int left = sx, right = sx, top = sy, bottom = sy;
      std::vector<POINT> todo{POINT{sx, sy}};
      label[static_cast<std::size_t>(sy) * p.width + sx] = next;
      while (!todo.empty()) {
        const POINT q = todo.back();
        todo.pop_back();
        left = std::min<int>(left, q.x), right = std::max<int>(right, q.x);
        top = std::min<int>(top, q.y), bottom = std::max<int>(bottom, q.y);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int x = q.x + dx, y = q.y + dy;
            if (x < 0 || y < 0 || x >= p.width || y >= p.height || !ink(x, y)) continue;
            int& l = label[static_cast<std::size_t>(y) * p.width + x];
            if (l != 0) continue;
            l = next;
            todo.push_back(POINT{x, y});
          }
      }
      if (right - left < 5 || bottom - top < 6) continue;
      auto mine = [&](int x, int y) { return label[static_cast<std::size_t>(y) * p.width + x] == next; };
      int frame = 0, frameInk = 0, inside = 0, insideInk = 0;
      for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
          const bool edge = x == left || x == right || y == top || y == bottom;
          const bool deep = x > left + 1 && x < right - 1 && y > top + 1 && y < bottom - 1;
          if (edge) frame++, frameInk += mine(x, y) ? 1 : 0;
          if (deep) inside++, insideInk += mine(x, y) ? 1 : 0;
        }
      }
      if (frameInk * 10 >= frame * 8 && insideInk * 10 <= inside) return true;
    }
  }
  return false;
}

TEST_P(DesktopTest, TheMusicWindowsChineseGroupNamesAreDrawnWithTheirGlyphs) {
  COstrelUSBDevice* kb = OpenPage(kKeyboard);
  ASSERT_NE(kb, nullptr);
  CControlUI* modes = FindIn(kb, L"light_combo_modeSelect");
  const int music = ItemWithTag(modes, 20);
  ASSERT_GE(music, 0);
  ASSERT_TRUE(SelectItem(modes, music));  // a music mode: its colour button shows

  std::vector<std::wstring> names;
  std::vector<bool> boxes;
  std::vector<int> inkWidths;
  int fontSize = 0;
  WhenOpen window([&] { return CMainWndTestAccess::MusicWnd(Window()); },
                  [&](HWND hwnd) {
                    CPaintManagerUI* pm = pellix::test::ManagerOf(hwnd);
                    PumpUntil([&] { return ShownShare(hwnd) > 0.98; }, 3000);
                    for (int n = 1; pm != nullptr && n <= 4; ++n) {
                      auto* edit = dynamic_cast<CEditUI*>(pm->FindControl((L"audio_edit_name" + std::to_wstring(n)).c_str()));
                      if (edit == nullptr) continue;
                      names.push_back(edit->GetText().str());
                      fontSize = pm->GetFontSpec(edit->GetFont()).size;
                      const Picture seen = Screen(OnScreen(hwnd, edit));
                      const std::uint32_t ground = seen.Empty() ? 0 : seen.At(1, 1);
                      boxes.push_back(seen.Empty() || HoldsMissingGlyphBox(seen, ground));
                      int left = seen.width, right = -1;
                      for (int y = 0; !seen.Empty() && y < seen.height; ++y)
                        for (int x = 0; x < seen.width; ++x)
                          if (Differ(seen.At(x, y), ground, 96)) left = std::min(left, x), right = std::max(right, x);
                      inkWidths.push_back(right - left + 1);
                    }
                    pellix::test::PostClick(hwnd, L"closebtn");
                  });
  UserClick(FindIn(kb, L"music_setting_btn"));
  EXPECT_TRUE(PumpUntil([&] { return window.Ran() && CMainWndTestAccess::MusicWnd(Window()) == nullptr; }));
  ASSERT_TRUE(window.Ran()) << "the music colour window did not open";
  ASSERT_EQ(names, (std::vector<std::wstring>{L"第一组", L"第二组", L"第三组", L"第四组"}));
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(platform::ToUtf8(names[i]));
    EXPECT_FALSE(boxes[i]) << "a box stands for a missing glyph";
    // Three full-width characters: about three times the font's size across.
    EXPECT_GE(inkWidths[i], fontSize * 5 / 2) << "ink " << inkWidths[i] << " for a font of " << fontSize;
  }
}

// --- Tool tips.

TEST_P(DesktopTest, AToolTipShowsWhereThePointerRestsWithoutTakingTheKeysOrTheClicks) {
  COstrelUSBDevice* kb = OpenPage(kKeyboard);
  ASSERT_NE(kb, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ShownShare(Handle()) > 0.98; }, 3000));
  auto tipShown = [&] {
    const CToolTipWnd* tip = Manager().GetToolTipWindow();
    return tip != nullptr && tip->IsShown();
  };
  auto tipText = [&] { return Manager().GetToolTipWindow()->GetShownText(); };

  // The user clicks into the profile's name edit, then lets the pointer rest on the mouse's tab.
  CControlUI* nameEdit = FindIn(kb, L"device_profile_name_edit");
  UserClick(nameEdit);
  CControlUI* mouseTab = FindIn(TabOf(Device(kMouse)), L"device_select");
  ASSERT_NE(mouseTab, nullptr);
  const RECT tab = OnScreen(Handle(), mouseTab);
  RestAt(POINT{(tab.left + tab.right) / 2, tab.top + 3});
  ASSERT_TRUE(PumpUntil(tipShown, 3000)) << "no tool tip after the pointer rested";
  EXPECT_EQ(tipText(), mouseTab->GetToolTip());
  EXPECT_FALSE(tipText().IsEmpty());
  const HWND tipWnd = Manager().GetToolTipWindow()->GetHWND();
  EXPECT_TRUE(PumpUntil([&] { return ShownShare(tipWnd) > 0.98; }, 3000)) << "the tip on the screen";
  RECT tipRect{};
  ::GetWindowRect(tipWnd, &tipRect);
  EXPECT_GE(tipRect.top, tab.top + 3) << "beside (below) the pointer";
  EXPECT_EQ(::GetActiveWindow(), Handle()) << "the tip takes no activation";
  Snap("the tab's tool tip");

  // The keys still go to the edit.
  const std::wstring before = nameEdit->GetText().str();
  User().Tap(kKeyX);
  User().Tap(kKeyY);
  EXPECT_TRUE(PumpUntil([&] { return nameEdit->GetText().str() == before + L"xy"; }, 3000))
      << "the edit holds \"" << platform::ToUtf8(nameEdit->GetText().str()) << "\"";
  EXPECT_FALSE(tipShown()) << "a key takes the tip away";

  // It comes back while the pointer rests again; the pointer moved onto the tip, still over the
  // tab, keeps it, and a click there reaches the tab beneath.
  RestAt(POINT{(tab.left + tab.right) / 2, tab.top + 3});
  ASSERT_TRUE(PumpUntil(tipShown, 3000));
  ::GetWindowRect(Manager().GetToolTipWindow()->GetHWND(), &tipRect);
  const POINT onTip{std::max<LONG>(tipRect.left + 2, tab.left + 2), tipRect.top + 2};
  if (onTip.y < tab.bottom - 1 && onTip.x < tab.right - 1) {
    User().MoveTo(onTip.x, onTip.y);
    PumpFor(300);
    EXPECT_TRUE(tipShown()) << "the tip stays while the pointer is on the same control";
    User().Click(onTip.x, onTip.y);
    EXPECT_TRUE(PumpUntil([&] { return IsSelected(kMouse); }, 3000)) << "the click reached the tab under the tip";
  } else {
    ADD_FAILURE() << "the tip does not lie over the tab: " << tipRect.left << "," << tipRect.top;
  }
  EXPECT_TRUE(PumpUntil([&] { return !tipShown(); }, 3000)) << "a press takes the tip away";

  // Resting on the keyboard's tab shows its tip; moving off to the page takes it away.
  CControlUI* keyboardTab = FindIn(TabOf(Device(kKeyboard)), L"device_select");
  const RECT kbTab = OnScreen(Handle(), keyboardTab);
  RestAt(POINT{(kbTab.left + kbTab.right) / 2, kbTab.top + 3});
  ASSERT_TRUE(PumpUntil(tipShown, 3000));
  EXPECT_EQ(tipText(), keyboardTab->GetToolTip());
  RECT window{};
  ::GetWindowRect(Handle(), &window);
  User().MoveTo(window.left + 400, window.bottom - 60);
  EXPECT_TRUE(PumpUntil([&] { return !tipShown(); }, 3000)) << "the tip stayed after the pointer moved off";
}

INSTANTIATE_TEST_SUITE_P(Displays, DesktopTest, ::testing::Bool(), DisplayParamName);

}  // namespace
}  // namespace pellix::e2e
