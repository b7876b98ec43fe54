// The macro page's action list: moving and deleting the current row, the delays shown, and the
// mouse actions and pointer moves inserted from the menu and the move buttons.
#include "pages/tests/macro_page_fixture.h"

namespace macro_test {
namespace {

// Adds a known four-row macro and a compact way to read the list. Order takes its letters from the
// events stored with the rows, not from the text shown, so a move that lost or swapped an event
// gives a wrong string.
class MacroEditing : public MacroPage {
 protected:
  // Macro "m" with the key rows A B C D (delays 11..14), shown.
  void ShowLetters() {
    Json::Value document(Json::objectValue);
    // Buttons 4 to 7 are A to D, and each delay differs, so a row can be recognised by either
    // value after a move.
    for (int i = 0; i < 4; ++i) document["Events"].append(Event("down", 4 + i, 10, 11 + i));
    WriteNames({"m"});
    WriteMacro("g0", document);
    Start();
  }
  // The letters of the rows in order, "*" after the current one.
  std::string Order() {
    std::string order;
    for (int i = 0; i < Actions()->GetCount(); ++i) {
      // Maps button 4 to 'A' and 7 to 'D', so it suits only the rows of ShowLetters.
      order += static_cast<char>('A' + Item(i)["Button"].asInt() - 4);
      if (Actions()->GetCurSel() == i) order += '*';
    }
    return order;
  }
};

TEST_F(MacroEditing, MovesOfTheCurrentRow) {
  enum Move { kUp, kDown, kTop, kBottom };
  struct Case {
    int current;  // -1: none
    Move move;
    const char* order;
  };
  // "AC*BD" reads as C moved from index 2 to 1 and still current. Moves past either end change
  // nothing and keep the current row; with no current row there is no star and no move. Taking B
  // from 1 to the bottom passes two rows, which tells it from a single step down.
  const Case cases[] = {
      {2, kUp, "AC*BD"},      {2, kDown, "ABDC*"},    {2, kTop, "C*ABD"},   {2, kBottom, "ABDC*"},
      {1, kBottom, "ACDB*"},  {0, kUp, "A*BCD"},      {0, kTop, "A*BCD"},   {3, kDown, "ABCD*"},
      {3, kBottom, "ABCD*"},  {-1, kUp, "ABCD"},      {-1, kDown, "ABCD"},  {-1, kTop, "ABCD"},
      {-1, kBottom, "ABCD"},
  };
  for (const Case& c : cases) {
    // Reloads A B C D, so that moves do not add up from case to case.
    ShowLetters();
    Actions()->SelectItem(c.current, false);
    switch (c.move) {
      case kUp: page->MoveEventUp(); break;
      case kDown: page->MoveEventDown(); break;
      case kTop: page->MoveEventToTop(); break;
      case kBottom: page->MoveEventToBottom(); break;
    }
    EXPECT_EQ(Order(), c.order) << "current " << c.current << ", move " << c.move;
  }
  // Up and back down again.
  ShowLetters();
  Actions()->SelectItem(2, false);
  page->MoveEventUp();
  page->MoveEventDown();
  EXPECT_EQ(Order(), "ABC*D");
  // A moved row keeps its event and shows it as before.
  EXPECT_EQ(Shown(2), L"keyboard_key_C kbd / down / 13");
  // 13 is C's delay from ShowLetters, 11 + 2.
  EXPECT_EQ(Item(2)["Delay"], 13);
}

TEST_F(MacroEditing, MovedRowsShowTheirDelayInRangeAndKeepTheirEvent) {
  Json::Value document(Json::objectValue);
  document["Events"].append(Event("down", 4, 10, 5));
  document["Events"].append(Event("up", 4, 10, 70000));
  document["Events"].append(Event("down", 4, 10, -3));
  document["Events"].append(Event("down", 254, 3, "120"));  // the wheel
  WriteNames({"m"});
  WriteMacro("g0", document);
  Start();
  const std::vector<std::wstring> loaded = AllShown();
  // Delays are shown within 10 to 65535: 5 becomes 10 and 70000 becomes 65535. A negative delay
  // goes to the upper end, not the lower, so -3 also shows 65535. The last delay is a string and
  // shows its number.
  EXPECT_EQ(loaded, (std::vector<std::wstring>{L"keyboard_key_A kbd / down / 10", L"keyboard_key_A kbd / up / 65535",
                                               L"keyboard_key_A kbd / down / 65535",
                                               L"mouse_cursor_text mouse / down / 120"}));
  // Each row down to the bottom in turn: shown as after loading, event unchanged.
  for (int n = 0; n < 4; ++n) {
    // Moving the top row to the bottom four times brings four rows back to their first order, so
    // the result can be compared directly with the loaded texts.
    Actions()->SelectItem(0, false);
    page->MoveEventToBottom();
  }
  EXPECT_EQ(AllShown(), loaded);
  // The range applies to the text only; the stored event keeps its original delay.
  EXPECT_EQ(Item(1)["Delay"], 70000);
  EXPECT_EQ(Item(2)["Delay"], -3);

  // The limit's placeholder (no event) comes back as an up row without a name.
  Actions()->Add(new DuiLib::CListContainerElementUI);
  Actions()->SelectItem(4, false);
  page->MoveEventToTop();
  // With no event to read, the name is empty, the direction falls to "up" and the delay to the
  // lower limit of 10.
  EXPECT_EQ(Shown(0), L" - / up / 10");
}

TEST_F(MacroEditing, DeletingRowsOffersFollowMouseOnlyForAnEmptyMacro) {
  ShowLetters();
  auto* follow = Child(L"macro_follow_mouse");
  EXPECT_FALSE(follow->IsEnabled());
  Actions()->SelectItem(-1, false);
  page->DeleteSelectedEvent();
  EXPECT_EQ(Order(), "ABCD");
  Actions()->SelectItem(1, false);
  page->DeleteSelectedEvent();
  // No star in the expected string: deleting leaves no current row. That is why the loop below
  // selects row 0 again before each delete.
  EXPECT_EQ(Order(), "ACD");
  EXPECT_FALSE(follow->IsEnabled()) << "a row of several";
  page->DeleteAllEvents();
  EXPECT_EQ(Actions()->GetCount(), 0);
  EXPECT_TRUE(follow->IsEnabled());

  ShowLetters();
  for (int i = 0; i < 4; ++i) {
    Actions()->SelectItem(0, false);
    page->DeleteSelectedEvent();
  }
  EXPECT_TRUE(follow->IsEnabled()) << "the only row";
}

TEST_F(MacroEditing, InsertedMouseActionsFollowTheCurrentRow) {
  WriteNames({"m"});
  Start();
  page->InsertLeftButtonDown();
  ASSERT_EQ(Actions()->GetCount(), 1);
  EXPECT_EQ(Item(0), Event("down", 1, 1, 10)) << "the first row's delay is the integer 10";
  EXPECT_EQ(Actions()->GetCurSel(), 0);

  // Menu "left_click" on rows A B with A current: left down and up after A, the up row current.
  ShowLetters();
  page->DeleteAllEvents();
  ShowLetters();
  Actions()->SelectItem(0, false);
  // Each insert goes below the current row and becomes current itself. The down row lands at 1,
  // the up row at 2, and B is pushed from 1 to 3.
  page->InsertLeftButtonDown();
  page->InsertLeftButtonUp();
  EXPECT_EQ(Shown(1), L"mouse_key_left mouse / down / 10");
  EXPECT_EQ(Shown(2), L"mouse_key_left mouse / up / 10");
  // JSON comparison tells the string "10" from the integer 10: rows inserted into a filled list
  // store the string, the first row of an empty list the integer.
  EXPECT_EQ(Item(2), Event("up", 1, 1, "10"));
  EXPECT_EQ(Actions()->GetCurSel(), 2);
  EXPECT_EQ(Item(3)["Button"], 5) << "B follows";

  struct Case {
    void (*insert)(CMacroControlUI*);
    Json::Value event;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {[](CMacroControlUI* p) { p->InsertRightButtonDown(); }, Event("down", 2, 1, "10"), L"mouse_key_right mouse / down / 10"},
      {[](CMacroControlUI* p) { p->InsertMiddleButtonUp(); }, Event("up", 4, 1, "10"), L"mouse_key_middle mouse / up / 10"},
      {[](CMacroControlUI* p) { p->InsertForwardButtonDown(); }, Event("down", 16, 1, "10"), L"mouse_key_forward mouse / down / 10"},
      {[](CMacroControlUI* p) { p->InsertBackButtonUp(); }, Event("up", 8, 1, "10"), L"mouse_key_back mouse / up / 10"},
  };
  for (const Case& c : cases) {
    // Read before the insert, which moves the current row. The cases build on one list, so the
    // positions run 3, 4, 5, 6.
    const int at = Actions()->GetCurSel() + 1;
    c.insert(page);
    EXPECT_EQ(Item(at), c.event);
    EXPECT_EQ(Shown(at), c.shown);
  }
}

TEST_F(MacroEditing, InsertedMovesTakeTheirEditClampedToOneByte) {
  WriteNames({"m"});
  Start();
  struct Case {
    const wchar_t* edit;
    const wchar_t* typed;
    bool horizontal;
    bool first;  // left or up
    Json::Value event;
    const wchar_t* shownEdit;
  };
  // 300 is cut to 255 and -2 raised to 0. The event keeps the direction in its down/up word,
  // "down" for left and up, "up" for right and down; 4 marks a horizontal and 5 a vertical move.
  // Only the first row has the integer delay, as the list was empty.
  const Case cases[] = {
      {L"mouse_y_up_edit", L"300", false, true, Event("down", 255, 5, 10), L"255"},
      {L"mouse_x_left_edit", L"40", true, true, Event("down", 40, 4, "10"), L"40"},
      {L"mouse_x_right_edit", L"-2", true, false, Event("up", 0, 4, "10"), L"0"},
      {L"mouse_y_down_edit", L"7", false, false, Event("up", 7, 5, "10"), L"7"},
  };
  for (const Case& c : cases) {
    // The insert reads the edit, so the text must be set first.
    Child(c.edit)->SetText(c.typed);
    if (c.horizontal) {
      page->InsertHorizontalMove(c.first);
    } else {
      page->InsertVerticalMove(c.first);
    }
    EXPECT_EQ(Item(Actions()->GetCurSel()), c.event) << WideToUtf8(c.edit);
    // The value is also written back, so the edit shows what was really inserted.
    EXPECT_EQ(Child(c.edit)->GetText(), c.shownEdit);
  }
  EXPECT_EQ(AllShown(), (std::vector<std::wstring>{L"mouse_move_to_up_text mouse / text 255 / 10",
                                                   L"mouse_move_to_left_text mouse / text 40 / 10",
                                                   L"mouse_move_to_right_text mouse / text 0 / 10",
                                                   L"mouse_move_to_down_text mouse / text 7 / 10"}));
}

TEST_F(MacroEditing, FixedTimeGivesInsertedRowsItsDelayAndTheLimitAPlaceholder) {
  ShowLetters();
  Child(L"macro_fixed_time_edit")->SetText(L"250");
  Child<DuiLib::CCheckBoxUI>(L"macro_check_time")->SetCheck(true, false);
  page->OnFixedTimeChanged();
  // D is the last row, so the insert lands at index 4 and later ones keep appending.
  Actions()->SelectItem(3, false);
  page->InsertRightButtonUp();
  EXPECT_EQ(Item(4)["Delay"], "250");
  EXPECT_EQ(Shown(4), L"mouse_key_right mouse / up / 250");

  page->LimitMaxEvents(1);  // 24 events
  while (Actions()->GetCount() < 24) page->InsertLeftButtonDown();
  // The list is full at 24, so this insert adds a placeholder as row 25 instead of a left button
  // event.
  page->InsertLeftButtonUp();
  ASSERT_EQ(Actions()->GetCount(), 25);
  EXPECT_EQ(Shown(24), L"(placeholder)");
  EXPECT_EQ(Actions()->GetItemAt(24)->GetUserData(), L"");
  // The notice is delayed: nothing has fired right after the insert, and exactly one timer has
  // once the clock is advanced.
  EXPECT_EQ(refreshTimers, 0);
  env.Advance(4);
  EXPECT_EQ(refreshTimers, 1) << "the main window hears of the limit";
  // Saving removes the placeholder from the list, and the file receives only the 24 real events.
  page->Save();
  EXPECT_EQ(Actions()->GetCount(), 24);
  EXPECT_EQ(ReadJsonFile(User() + L"g0.mac")["Events"].size(), 24u);
  EXPECT_EQ(BoxText(), L"%s 24");
}

}  // namespace
}  // namespace macro_test
