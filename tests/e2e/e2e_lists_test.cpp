// Lists, disabled looks and the macro page's controls as a user meets them in the real window
// (what shows is read from the window's pixels):
// - a list shows its current row and never scrolls past its last row: the macro list while one
//   macro after another is added, and the wheel over it; the action list after a recording and at
//   the event limit, with the file holding every event the list shows;
// - a disabled control is drawn as disabled, faded where its skin gives it no disabled look of its
//   own: the speed of the lighting page in the static mode, "Follow mouse" over a macro that has
//   actions;
// - the macro page has no control that does nothing: without a macro its recording controls are
//   off and a click on Record records nothing; no action or delay edit stands beside the list,
//   and a row's own delay edit reaches the macro file.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "devices/keyboard_device.h"
#include "pages/macro_control_ui.h"
#include "platform/dui/list.h"
#include "platform/win/winshell.h"
#include "tests/e2e/e2e_device_pages.h"
#include "tests/e2e/e2e_xtest_typing.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

constexpr unsigned kLinuxA = 30, kLinuxB = 48;
// The selected rows' colours of the two lists in the shipped skin.
constexpr std::uint32_t kMacroSelected = 0x00AAFF;
constexpr std::uint32_t kActionSelected = 0x2E3F55;

class ListsAndLooks : public DevicePageTest {
 protected:
  // The user's X client, opened on the display the window lives on (known once set up).
  XTestTyping& User() {
    if (!m_user) m_user = std::make_unique<XTestTyping>();
    return *m_user;
  }
  // The keyboard's page on its macro tab; null (with a failure) when a step failed.
  COstrelUSBDevice* OpenMacroPage() {
    COstrelUSBDevice* kb = OpenPage(kKeyboard);
    if (kb == nullptr || !Click(FindIn(kb, L"macro_Op_tab"))) return nullptr;
    if (!ShownOnScreen(FindIn(kb, L"macro_name_list"))) {
      ADD_FAILURE() << "the macro page is not on show";
      return nullptr;
    }
    return kb;
  }
  // A macro added with the page's button (its question confirmed).
  bool AddMacro(COstrelUSBDevice* kb) {
    BoxAnswers boxes({1});
    return Click(FindIn(kb, L"macro_btn_name_add"));
  }
  // The middle of the control on the screen.
  POINT OnScreen(CControlUI* control) {
    RECT w{};
    ::GetWindowRect(Handle(), &w);
    const RECT r = control->GetPos();
    return POINT{w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2};
  }
  // The pixels of rc (client coordinates) as the window presents them, 0xRRGGBB.
  std::vector<std::uint32_t> PixelsIn(const RECT& rc) {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> all = Pixels(&width, &height);
    std::vector<std::uint32_t> out;
    if (all.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return out;
    for (int y = std::max<int>(rc.top, 0); y < std::min<int>(rc.bottom, height); ++y)
      for (int x = std::max<int>(rc.left, 0); x < std::min<int>(rc.right, width); ++x)
        out.push_back(all[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] &
                      0xFFFFFF);
    return out;
  }
  // How far apart the lightest and the darkest pixel of rc are (0..255): what stands out of it.
  int Contrast(const RECT& rc) {
    int lo = 255, hi = 0;
    for (std::uint32_t p : PixelsIn(rc)) {
      const int luma = static_cast<int>(((p >> 16 & 0xFF) * 299 + (p >> 8 & 0xFF) * 587 + (p & 0xFF) * 114) / 1000);
      lo = std::min(lo, luma);
      hi = std::max(hi, luma);
    }
    return hi > lo ? hi - lo : 0;
  }
  // The share of rc's pixels that are of the colour.
  double Share(const RECT& rc, std::uint32_t colour) {
    const std::vector<std::uint32_t> pixels = PixelsIn(rc);
    if (pixels.empty()) return 0;
    return static_cast<double>(std::count(pixels.begin(), pixels.end(), colour)) / static_cast<double>(pixels.size());
  }
  // The band of the list where its lowest row shows: its bottom 20 pixels, left of the scroll bar.
  static RECT BottomBand(CListUI* list) {
    RECT band = list->GetPos();
    band.top = band.bottom - 20;
    band.right -= 12;
    return band;
  }
  // Whether the row lies whole inside the list.
  static bool Inside(CListUI* list, int row) {
    const RECT box = list->GetPos();
    const RECT r = list->GetItemAt(row)->GetPos();
    return r.top >= box.top && r.bottom <= box.bottom;
  }
  // The disabled control stands out of its place less than half as much as the enabled one beside
  // it, of the same make.
  void ExpectDrawnDisabledBeside(CControlUI* off, CControlUI* on, const char* what) {
    ASSERT_TRUE(ShownOnScreen(off)) << what;
    ASSERT_FALSE(off->IsEnabled()) << what;
    ASSERT_TRUE(on->IsEnabled()) << what;
    Snap(what);
    const int offContrast = Contrast(off->GetPos());
    const int onContrast = Contrast(on->GetPos());
    EXPECT_LT(offContrast * 2, onContrast) << what << ": " << platform::ToUtf8(off->GetName().str()) << " stands out "
                                           << offContrast << ", " << platform::ToUtf8(on->GetName().str()) << " "
                                           << onContrast;
  }
  // Keys typed on the display (A and B by turns) until the list holds rows or the recording has
  // stopped; whether it got there.
  bool TypeUntil(COstrelUSBDevice* kb, CListUI* list, int rows) {
    CControlUI* start = FindIn(kb, L"macro_btn_starredio");
    for (int taps = 0; list->GetCount() < rows && !start->IsVisible(); ++taps) {
      if (taps > rows) return false;
      User().Tap(taps % 2 ? kLinuxB : kLinuxA);
      const int before = list->GetCount();
      if (!PumpUntil([&] { return list->GetCount() >= before + 2 || start->IsVisible(); })) return false;
    }
    return true;
  }
  // The file of the macro selected in the list, as read now.
  Json::Value MacroFile(COstrelUSBDevice* kb, CListUI* names) {
    const std::wstring guid = names->GetItemAt(names->GetCurSel())->GetUserData().str();
    return ReadJsonFile(kb->GetUserDataFolder().str() + guid + L".mac");
  }

 private:
  std::unique_ptr<XTestTyping> m_user;
};

// One macro after another added to the list: the new one, selected, shows at the list's bottom
// edge (where the list scrolled to), never above an empty band; the wheel brings the first back.
TEST_F(ListsAndLooks, TheMacroListShowsEachNewMacroAndTheWheelScrollsItBack) {
  if (!User().Ok()) GTEST_SKIP() << "the X display has no XTEST";
  COstrelUSBDevice* kb = OpenMacroPage();
  ASSERT_NE(kb, nullptr);
  auto* names = FindInAs<CListUI>(kb, L"macro_name_list");
  ASSERT_NE(names, nullptr);
  const RECT box = names->GetPos();
  for (int n = 1; n <= 14; ++n) {
    ASSERT_TRUE(AddMacro(kb));
    ASSERT_EQ(names->GetCount(), n);
    ASSERT_EQ(names->GetCurSel(), n - 1);
    EXPECT_TRUE(Inside(names, n - 1)) << "macro " << n << " is in the list";
    if (n * 30 > RectHeight(box)) {
      EXPECT_GT(Share(BottomBand(names), kMacroSelected), 0.5) << "macro " << n << " shows at the list's bottom edge";
    }
  }
  Snap("fourteen macros");
  const POINT over = OnScreen(names);
  User().MoveTo(over.x, over.y);
  User().Wheel(20);
  EXPECT_TRUE(PumpUntil([&] { return names->GetScrollPos().cy == 0; })) << "scrolled to " << names->GetScrollPos().cy;
  EXPECT_EQ(names->GetItemAt(0)->GetPos().top, box.top) << "the first macro at the top";
  EXPECT_LT(Share(BottomBand(names), kMacroSelected), 0.1) << "the last macro scrolled away";
  Snap("scrolled back");
  User().Wheel(-20);
  EXPECT_TRUE(PumpUntil([&] { return names->GetScrollPos().cy == names->GetScrollRange().cy; }));
  EXPECT_GT(Share(BottomBand(names), kMacroSelected), 0.5) << "down to the last macro, and no further";
}

// Keys typed on the display fill the action list: after the recording its last row, selected,
// shows at the list's bottom edge. Recorded on to the event limit, the list keeps every event the
// file holds, and shows them down to the last.
TEST_F(ListsAndLooks, TheActionListShowsItsLastRowAfterARecordingAndAtTheLimit) {
  if (!User().Ok()) GTEST_SKIP() << "the X display has no XTEST";
  COstrelUSBDevice* kb = OpenMacroPage();
  ASSERT_NE(kb, nullptr);
  ASSERT_TRUE(AddMacro(kb));
  auto* names = FindInAs<CListUI>(kb, L"macro_name_list");
  auto* actions = FindInAs<CListUI>(kb, L"macro_action_list");
  ASSERT_NE(actions, nullptr);

  ASSERT_TRUE(Click(FindIn(kb, L"macro_btn_starredio")));
  ASSERT_TRUE(TypeUntil(kb, actions, 40)) << "rows recorded: " << actions->GetCount();
  ASSERT_TRUE(Click(FindIn(kb, L"macro_btn_stopredio")));
  Snap("after the recording");
  ASSERT_EQ(actions->GetCount(), 40);
  EXPECT_EQ(actions->GetCurSel(), 39);
  EXPECT_TRUE(Inside(actions, 39));
  EXPECT_GT(Share(BottomBand(actions), kActionSelected), 0.4) << "the last row shows at the list's bottom edge";
  EXPECT_EQ(JsonArraySize(JsonMember(MacroFile(kb, names), "Events")), 40u);

  auto* page = FindInAs<CMacroControlUI>(kb, L"MacroControlItem");
  ASSERT_NE(page, nullptr);
  const int limit = page->GetMaxEvents();
  {
    BoxAnswers boxes;  // the limit's note
    ASSERT_TRUE(Click(FindIn(kb, L"macro_btn_starredio")));
    ASSERT_TRUE(TypeUntil(kb, actions, limit + 2)) << "rows recorded: " << actions->GetCount();
    ASSERT_TRUE(PumpUntil([&] { return FindIn(kb, L"macro_btn_starredio")->IsVisible(); }))
        << "the limit ended the recording";
    PumpUntil([&] { return !boxes.Texts().empty(); });
  }
  Snap("at the limit");
  EXPECT_EQ(JsonArraySize(JsonMember(MacroFile(kb, names), "Events")), static_cast<Json::ArrayIndex>(limit));
  ASSERT_EQ(actions->GetCount(), limit);
  ASSERT_EQ(actions->GetCurSel(), limit - 1);
  EXPECT_TRUE(Inside(actions, limit - 1));
  EXPECT_GT(Share(BottomBand(actions), kActionSelected), 0.4) << "the last event shows at the list's bottom edge";
}

// The speed of the lighting page in the static mode, and "Follow mouse" over a macro that already
// has actions, cannot change: they are drawn faded beside their enabled neighbours of the same
// make (the brightness; "Fixed delay").
TEST_F(ListsAndLooks, DisabledControlsAreDrawnDisabled) {
  COstrelUSBDevice* kb = OpenPage(kKeyboard);
  ASSERT_NE(kb, nullptr);
  auto* modes = FindInAs<CComboUI>(kb, L"light_combo_modeSelect");
  ASSERT_TRUE(ShownOnScreen(modes)) << "the lighting page is on show";
  ASSERT_TRUE(SelectItem(modes, ItemWithTag(modes, 5)));  // the keyboard's static mode
  ExpectDrawnDisabledBeside(FindIn(kb, L"deng_speed_layout"), FindIn(kb, L"deng_light_layout"), "static mode");

  ASSERT_TRUE(Click(FindIn(kb, L"macro_Op_tab")));
  ASSERT_TRUE(AddMacro(kb));
  ASSERT_TRUE(Click(FindIn(kb, L"macro_inset_moveleftkey_btn")));
  ASSERT_TRUE(Click(FindIn(kb, L"macro_btn_cancel")));  // shown again as saved: with its action
  ExpectDrawnDisabledBeside(FindIn(kb, L"macro_follow_mouse"), FindIn(kb, L"macro_check_time"), "follow mouse");
}

// Without a macro the page has nothing to record into: Record is off, drawn so, and the user's
// click on it records nothing of what is typed. The list's rows carry their own delay edits; no
// action or delay edit stands beside the list doing nothing, and a typed row delay reaches the
// macro's file.
TEST_F(ListsAndLooks, TheMacroPageHasNoControlThatDoesNothing) {
  if (!User().Ok()) GTEST_SKIP() << "the X display has no XTEST";
  COstrelUSBDevice* kb = OpenMacroPage();
  ASSERT_NE(kb, nullptr);
  auto* names = FindInAs<CListUI>(kb, L"macro_name_list");
  auto* actions = FindInAs<CListUI>(kb, L"macro_action_list");
  CControlUI* record = FindIn(kb, L"macro_btn_starredio");
  ASSERT_EQ(names->GetCount(), 0);
  ASSERT_TRUE(ShownOnScreen(record));
  EXPECT_FALSE(record->IsEnabled()) << "nothing to record into";
  Snap("no macro");
  const int off = Contrast(record->GetPos());
  const POINT at = OnScreen(record);
  User().Click(at.x, at.y);
  PumpFor(300);
  User().Tap(kLinuxA);
  PumpFor(300);
  EXPECT_TRUE(record->IsVisible()) << "not recording";
  EXPECT_EQ(actions->GetCount(), 0) << "nothing recorded";

  ASSERT_TRUE(AddMacro(kb));
  ASSERT_TRUE(record->IsEnabled()) << "a macro to record into";
  Snap("a macro");
  const int on = Contrast(record->GetPos());
  EXPECT_LT(off * 2, on) << "Record off stands out " << off << ", on " << on;

  for (const wchar_t* name : {L"macro_tab_macroaction_edit", L"macro_tab_macrodelay_edit"})
    EXPECT_EQ(FindIn(kb, name), nullptr) << platform::ToUtf8(name) << " would change nothing";
  ASSERT_TRUE(Click(record));
  ASSERT_TRUE(TypeUntil(kb, actions, 2));
  ASSERT_TRUE(Click(FindIn(kb, L"macro_btn_stopredio")));
  auto* row = dynamic_cast<CContainerUI*>(actions->GetItemAt(0));
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(TypeInto(row->GetItemAt(2), L"321"));
  const Json::Value events = JsonMember(MacroFile(kb, names), "Events");
  ASSERT_EQ(JsonArraySize(events), 2u);
  EXPECT_EQ(JsonText(JsonMember(JsonItem(events, Json::ArrayIndex{0}), "Delay")), "321") << "the row's delay edit reaches the file";
}

}  // namespace
}  // namespace pellix::e2e
