// The combo-edit row and the cloud-share row, built headless in a list from a small skin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/list_row_elements_ui.h"
#include "platform/dui/manager.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"

namespace {

using namespace DuiLib;
using pellix::test::DuiHost;

// The three names are the ones behind GetText1, GetText2 and GetDelayEdit. A row takes the
// HorizontalLayout as its only child, with the three controls inside it.
constexpr char kRowLayout[] = R"(<HorizontalLayout>
  <Label name="text1" width="40"/><Label name="text2" width="40"/><Edit name="delay_edit" width="40"/>
</HorizontalLayout>)";

// Each row has its own part: row0 carries a child that must disappear, row1 has the attributes to
// be ignored or applied, and row2 is a plain further row. The Ctrl cases need multiselect, since
// they select row 1 while row 0 is already selected.
constexpr wchar_t kRowsSkin[] = LR"(<Window size="400,300">
  <VerticalLayout>
    <List name="list" multiselect="true" height="200">
      <ComboEditContainerElement name="row0" height="40"><Label name="from_skin"/></ComboEditContainerElement>
      <ComboEditContainerElement name="row1" height="40" normalimage="file='none.png'" hotimage="file='none.png'"
        selectedimage="file='none.png'" bkcolor="#FF102030" tooltip="second row"/>
      <ComboEditContainerElement name="row2" height="40"/>
    </List>
  </VerticalLayout>
</Window>)";

// Climbs the parent chain from the control, which counts as inside itself. A null control gives
// false.
bool IsInside(CControlUI* control, CControlUI* ancestor) {
  for (CControlUI* c = control; c != nullptr; c = c->GetParent()) {
    if (c == ancestor) return true;
  }
  return false;
}

class ListRows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration and the layout file both come before any Open, because the skin creates the
    // rows by element name and each row reads its layout while it is built.
    RegisterListRowElements();
    skin.Write(DuiLib::kComboEditElementLayout, kRowLayout);
  }
  // Opens the host with the skin folder as resource path; rows built then find their layout.
  void Open(const wchar_t* skinText, bool withLayout = true) {
    // The resource path is static, so it must be set before the host builds the skin. The
    // nonexistent folder leaves rows without a layout.
    CPaintManagerUI::SetResourcePath(withLayout ? skin.Path().c_str() : L"/nonexistent/");
    // A second Open in one test replaces the window, so row and list pointers taken before it must
    // be fetched again.
    host = std::make_unique<DuiHost>(skinText);
    ASSERT_TRUE(host->Open(400, 300));
  }
  CComboEditContainerElementUI* Row(int i) {
    return host->FindAs<CComboEditContainerElementUI>((L"row" + std::to_wstring(i)).c_str());
  }
  // Hands the event straight to the row without hit testing, so even a disabled row or one with
  // the mouse off receives it. Pumping before the return lets the caller check the outcome at
  // once.
  void Send(CControlUI* row, int type, WORD keys = 0, TCHAR key = 0, WPARAM wParam = 0) {
    TEventUI event;
    event.Type = type;
    event.pSender = row;
    event.wKeyState = keys;
    event.chKey = key;
    event.wParam = wParam;
    row->Event(event);
    DuiHost::Pump();
  }

  // Members are destroyed in reverse order: the host goes first, while the skin folder and the
  // environment still exist.
  pellix::test::DuiEnvironment env;
  pellix::test::TempFolder skin;
  std::unique_ptr<DuiHost> host;
};

TEST_F(ListRows, EachComboEditRowHoldsItsOwnLayout) {
  Open(kRowsSkin);
  for (int i = 0; i < 3; ++i) {
    CComboEditContainerElementUI* row = Row(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetCount(), 1) << "the layout's root is the only child";
    // All three rows use the same control names, so a lookup by name across the whole window could
    // return row 0's controls for rows 1 and 2. Checking the ancestor catches that.
    for (CControlUI* child : {row->GetText1(), row->GetText2(), row->GetDelayEdit()}) {
      ASSERT_NE(child, nullptr) << i;
      EXPECT_TRUE(IsInside(child, row)) << "row " << i << " points at another row's control";
    }
  }
  EXPECT_EQ(host->Find(L"from_skin"), nullptr) << "children of the skin are replaced";
  EXPECT_EQ(Row(0)->GetInterface(L"ComboEditContainerElement"), Row(0));
  // This name differs from the real one in case and by a missing letter, and must not match. The
  // next check shows that the list item interface is still answered.
  EXPECT_EQ(Row(0)->GetInterface(L"combeditcontainerelement"), nullptr);
  EXPECT_NE(Row(0)->GetInterface(L"ListItem"), nullptr);
}

TEST_F(ListRows, TheShippedLayoutGivesARowItsThreeControls) {
  // Bypasses Open, which would point the resource path back at the test's own small layout.
  CPaintManagerUI::SetResourcePath((platform::ProgramFolder() + L"skin/").c_str());
  host = std::make_unique<DuiHost>(kRowsSkin);
  ASSERT_TRUE(host->Open(400, 300));
  EXPECT_NE(Row(0)->GetText1(), nullptr);
  EXPECT_NE(Row(0)->GetText2(), nullptr);
  // The cast checks the control's real class as well as its presence, since a null getter result
  // also casts to null.
  EXPECT_NE(dynamic_cast<CEditUI*>(Row(0)->GetDelayEdit()), nullptr);
}

TEST_F(ListRows, WithoutItsLayoutARowIsEmptyAndStillSelects) {
  Open(kRowsSkin, false);
  CComboEditContainerElementUI* row = Row(1);
  EXPECT_EQ(row->GetCount(), 0);
  EXPECT_EQ(row->GetText1(), nullptr);
  EXPECT_EQ(row->GetDelayEdit(), nullptr);
  // The click goes through the host at the row's position, so it also shows that an empty row
  // keeps its area in the list.
  host->Click(row);
  EXPECT_TRUE(row->IsSelected());
  EXPECT_EQ(host->CountNotes(L"itemclick", L"row1"), 1);
}

TEST_F(ListRows, StateImagesAreIgnoredOtherAttributesApply) {
  Open(kRowsSkin);
  CComboEditContainerElementUI* row = Row(1);
  EXPECT_EQ(row->GetBkColor(), 0xFF102030u);
  EXPECT_EQ(row->GetToolTip(), L"second row");
  // Clicking selects the row and the move makes it hot, so the repaint covers the states that
  // selectedimage and hotimage are for. A single image command from anywhere in the window fails
  // the test.
  host->Click(row);
  host->MouseMove(DuiHost::Center(row));
  for (const DrawCommand& command : host->Repaint().Commands()) {
    EXPECT_NE(command.kind, DrawCommand::kImage) << platform::ToUtf8(command.text);
  }
}

// The row's event table, each case from a fresh window.
TEST_F(ListRows, ComboEditRowEvents) {
  // One case sends all its events with the same modifier keys and character, then compares the
  // final state and the notes in order.
  struct Case {
    const char* what;
    bool enabled;
    bool mouse;
    std::vector<int> events;
    WORD keys;
    TCHAR key;
    bool selected;      // row 1 afterwards
    bool hot;           // row 1 afterwards
    int listSelection;  // the list's current selection afterwards
    std::vector<std::wstring> notes;  // from row 1 and the list's "itemselect", in order
  };
  // Row 0 is selected at the start, so a list selection of 0 means no lasting change. In the Ctrl
  // toggle case the first press selects row 1 and gives the one "itemselect"; the second deselects
  // it and the current selection returns to 0 without another note. VK_DOWN reaches the list,
  // which steps from 0 to 1.
  const Case cases[] = {
      {"button down selects, button up clicks", true, true, {UIEVENT_BUTTONDOWN, UIEVENT_BUTTONUP}, 0, 0, true, false, 1,
       {L"itemselect", L"itemclick"}},
      {"Ctrl + button down adds to the selection", true, true, {UIEVENT_BUTTONDOWN}, MK_CONTROL, 0, true, false, 1,
       {L"itemselect"}},
      {"Ctrl + button down twice toggles back", true, true, {UIEVENT_BUTTONDOWN, UIEVENT_BUTTONDOWN}, MK_CONTROL, 0,
       false, false, 0, {L"itemselect"}},
      {"double click activates", true, true, {UIEVENT_DBLCLICK}, 0, 0, false, false, 0, {L"itemactivate"}},
      {"Return activates and notifies", true, true, {UIEVENT_KEYDOWN}, 0, VK_RETURN, false, false, 0,
       {L"itemactivate", L"return"}},
      {"another key goes to the list", true, true, {UIEVENT_KEYDOWN}, 0, VK_DOWN, true, false, 1,
       {L"setfocus", L"itemselect"}},
      {"enter makes hot, leave clears", true, true, {UIEVENT_MOUSEENTER, UIEVENT_MOUSELEAVE}, 0, 0, false, false, 0,
       {}},
      {"enter makes hot", true, true, {UIEVENT_MOUSEENTER}, 0, 0, false, true, 0, {}},
      {"a disabled row ignores clicks", false, true,
       {UIEVENT_BUTTONDOWN, UIEVENT_BUTTONUP, UIEVENT_DBLCLICK, UIEVENT_MOUSEENTER}, 0, 0, false, false, 0, {}},
      {"a disabled row passes Return on", false, true, {UIEVENT_KEYDOWN}, 0, VK_RETURN, false, false, 0, {}},
      {"a row without mouse passes clicks to the list", true, false, {UIEVENT_BUTTONDOWN, UIEVENT_BUTTONUP}, 0, 0,
       false, false, 0, {}},
      {"a timer is notified", true, true, {UIEVENT_TIMER}, 0, 0, false, false, 0, {L"timer"}},
  };
  for (const Case& c : cases) {
    Open(kRowsSkin);
    auto* list = host->FindAs<CListUI>(L"list");
    // Must precede ClearNotes, or the "itemselect" of this preparation could be counted as a
    // result of the case.
    list->SelectItem(0, false, false);
    CComboEditContainerElementUI* row = Row(1);
    row->SetEnabled(c.enabled);
    row->SetMouseEnabled(c.mouse);
    host->ClearNotes();
    // The 7 goes out as wParam with each event, but only the timer note is checked for carrying it
    // on.
    for (int type : c.events) Send(row, type, c.keys, c.key, 7);
    EXPECT_EQ(row->IsSelected(), c.selected) << c.what;
    EXPECT_EQ((row->GetState() & UISTATE_HOT) != 0, c.hot) << c.what;
    EXPECT_EQ(list->GetCurSel(), c.listSelection) << c.what;
    std::vector<std::wstring> notes;
    for (const auto& note : host->Notes()) {
      // Other notes from the list and those of other rows are left out, so an empty expectation
      // speaks only of row 1 and the list's selection.
      if (note.pSender == row || (note.pSender == list && note.type == L"itemselect")) {
        notes.push_back(note.type);
        if (note.type == L"timer") {
          EXPECT_EQ(note.wParam, 7u) << c.what;
        }
      }
    }
    EXPECT_EQ(notes, c.notes) << c.what;
  }
}

TEST_F(ListRows, ComboEditRowNotesChangesOfItsEditAndOfAnySelection) {
  // The values index the senders array below, so both must keep the same order.
  enum Sender { kNone, kOwnText, kOwnEdit, kOtherRowsEdit, kOtherRow };
  struct Case {
    const wchar_t* type;
    Sender sender;
    bool changed;
  };
  // "return" counts only from the row's own edit: the edit of row 1 has the same name, so the
  // sender itself must be compared. "selectchanged" counts from any sender, including a null one,
  // which the row must therefore not dereference.
  const Case cases[] = {
      {L"return", kOwnEdit, true},       {L"return", kOwnText, false},     {L"return", kOtherRowsEdit, false},
      {L"textchanged", kOwnEdit, false}, {L"selectchanged", kNone, true}, {L"selectchanged", kOtherRow, true},
  };
  for (const Case& c : cases) {
    // A new window gives each case an unchanged row; otherwise one true result would carry over
    // into the next case.
    Open(kRowsSkin);
    CComboEditContainerElementUI* row = Row(0);
    CControlUI* const senders[] = {nullptr, row->GetText1(), row->GetDelayEdit(), Row(1)->GetDelayEdit(), Row(2)};
    TNotifyUI note;
    note.sType = c.type;
    note.pSender = senders[c.sender];
    row->Notify(note);
    EXPECT_EQ(row->IsChanged(), c.changed) << platform::ToUtf8(c.type) << " from sender " << c.sender;
  }
}

// The two lists differ in itemhotimage but share the hot text colour, so a missing frame in the
// second list can only come from the missing image.
constexpr wchar_t kCloudSkin[] = LR"(<Window size="400,300">
  <VerticalLayout>
    <List name="with_hot_image" itemhotimage="file='none.png'" itemhottextcolor="#FFAA5500" height="120">
      <CloudShareListItem name="a" height="40"/>
      <CloudShareListItem name="b" height="40"/>
    </List>
    <List name="without_hot_image" itemhottextcolor="#FFAA5500" height="120">
      <CloudShareListItem name="c" height="40"/>
    </List>
  </VerticalLayout>
</Window>)";

TEST_F(ListRows, CloudItemFramesOnlyAHotUnselectedRowOfAListWithAHotImage) {
  Open(kCloudSkin);
  struct Case {
    const wchar_t* row;
    bool select;
    bool hover;
    bool frame;
  };
  // The first case meets all three conditions for a frame. Each of the others takes away exactly
  // one: unselected, hot, or in a list with a hot image.
  const Case cases[] = {
      {L"a", false, true, true},
      {L"a", true, true, false},
      {L"a", false, false, false},
      {L"c", false, true, false},
  };
  for (const Case& c : cases) {
    auto* row = host->FindAs<CCloudShareListItemUI>(c.row);
    ASSERT_NE(row, nullptr);
    // Parks the pointer in the bottom right corner, below both lists, which end at 240, so no row
    // stays hot from the previous case.
    host->MouseMove(POINT{399, 299});
    row->Select(c.select, false);
    if (c.hover) host->MouseMove(DuiHost::Center(row));
    int frames = 0;
    for (const DrawCommand& command : host->Repaint().Commands()) {
      // The frame is recognised by the list's itemhottextcolor, which keeps frames in other
      // colours out of the count.
      if (command.kind == DrawCommand::kFrameRect && command.color == 0xFFAA5500u) {
        ++frames;
        EXPECT_EQ(command.rc.top, row->GetPos().top);
        EXPECT_EQ(command.rc.bottom, row->GetPos().bottom);
        EXPECT_EQ(command.width, 1);
      }
    }
    EXPECT_EQ(frames, c.frame ? 1 : 0) << platform::ToUtf8(c.row) << " selected " << c.select << " hover " << c.hover;
    // The cases share one window here, so the selection is undone before the next one.
    row->Select(false, false);
  }
}

TEST_F(ListRows, CloudItemActivationNotifies) {
  Open(kCloudSkin);
  auto* row = host->FindAs<CCloudShareListItemUI>(L"b");
  EXPECT_STREQ(row->GetClass(), L"CloudShareListItemUI");
  // The class name is not an interface name, so asking for it gives null.
  EXPECT_EQ(row->GetInterface(L"CloudShareListItemUI"), nullptr);
  host->DoubleClick(DuiHost::Center(row));
  EXPECT_EQ(host->CountNotes(L"itemactivate", L"b"), 1);
  row->SetEnabled(false);
  EXPECT_FALSE(row->Activate());
  // The count runs from the opening of the window: still 1 means that the refused activation added
  // no note.
  EXPECT_EQ(host->CountNotes(L"itemactivate", L"b"), 1);
}

}  // namespace
