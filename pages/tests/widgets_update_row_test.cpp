// The update list row built from the shipped row layout inside a list: its states, progress,
// version texts, check box, hover frame, activation and context menu.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pages/own_widgets.h"
#include "pages/update_info_list_item_ui.h"
#include "platform/dui/dui.h"
#include "platform/dui/headless.h"
#include "tests/support/dui_support.h"

namespace {

using namespace DuiLib;
using pellix::test::DuiHost;

// Must equal the itemhottextcolor of the first list in SetUp, because HoverFrames() recognises the
// frame by this colour.
constexpr DWORD kHotText = 0xFF112233;

// Holds one row in a list that has a hot image. The second list, without one, stays empty until a
// test adds a row to it. The row belongs to the window's control tree, and the row member only
// points at it.
class UpdateRow : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterOwnWidgets();
    // Has to be set before the language file and the row layout are loaded, since both are named
    // by relative paths.
    CPaintManagerUI::SetResourcePath(L"skin/");
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
    host = std::make_unique<DuiHost>(
        L"<Window size=\"700,300\"><VerticalLayout>"
        L"<List name=\"list\" itemhotimage=\"hot.png\" itemhottextcolor=\"#FF112233\" itemhotbkcolor=\"#00000000\"/>"
        L"<List name=\"plain\" height=\"60\"/></VerticalLayout></Window>");
    ASSERT_TRUE(host->Open(700, 300));
    row = AddRow(L"list");
    host->ClearNotes();
  }
  // A row as the settings window makes it: built from the row layout, added to the list.
  CUpdateInfoListItemUI* AddRow(LPCTSTR list) {
    // No callback is passed to the builder, so the row's class has to be known from
    // RegisterOwnWidgets().
    CDialogBuilder builder;
    CControlUI* built =
        builder.Create(STRINGorID(L"XML\\CustomControlXML\\device_Update_list_item.xml"), nullptr, nullptr, &host->Manager());
    auto* item = dynamic_cast<CUpdateInfoListItemUI*>(built);
    // An EXPECT, as the function returns a value. The cast gives null both when nothing was built
    // and when the layout's root is another class.
    EXPECT_NE(item, nullptr);
    if (item == nullptr) {
      // The control has not been added to a list yet, so nothing else would free it. Deleting null
      // is harmless.
      delete built;
      return nullptr;
    }
    item->SetFixedHeight(50);
    host->FindAs<CListUI>(list)->Add(item);
    // Tests read the row's GetPos() as soon as they have it, so the row must have its place in the
    // list before this returns.
    DuiHost::Pump();
    return item;
  }
  template <class T = CControlUI>
  T* Child(LPCTSTR name) {
    // Searches below the row and not the whole window, because a row in the other list has
    // children with the same names. Gives null if the child is absent or is not a T.
    return dynamic_cast<T*>(host->Manager().FindSubControlByName(row, name));
  }
  // Hot frames drawn around the row in the last paint.
  int HoverFrames() {
    int n = 0;
    for (const DrawCommand& d : host->Repaint().Commands()) {
      if (d.kind == DrawCommand::kFrameRect && d.rc == row->GetPos() && d.color == kHotText && d.width == 1) ++n;
    }
    return n;
  }

  pellix::test::DuiEnvironment env;
  std::unique_ptr<DuiHost> host;
  CUpdateInfoListItemUI* row = nullptr;
};

TEST_F(UpdateRow, EachStateShowsItsStatusProgressMarkAndCheckBox) {
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->GetClass(), L"UpdateInfoListItemUI");
  struct Case {
    int state;
    const wchar_t* status;  // as shown, from the language file
    bool progress, done, checkEnabled;
    DWORD text, disabled;
  };
  // All states run on the same row, so each one must also undo what the one before it showed: 5
  // has to hide the progress of 4. Progress belongs to 4 and 6, the mark to 5 alone, and the check
  // box can be used in 1, 2 and 8. State 0 follows 1 so that it is reached by a real change.
  const Case cases[] = {
      {1, L"Update available", false, false, true, 0xFF0099FF, 0xFF0078C8},
      {0, L"Up to date", false, false, false, 0xFFFFFFFF, 0xFF666666},
      {2, L"Update available", false, false, true, 0xFF0099FF, 0xFF0078C8},
      {3, L"Waiting to download", false, false, false, 0xFF0099FF, 0xFF0078C8},
      {4, L"Downloading", true, false, false, 0xFF0099FF, 0xFF0078C8},
      {5, L"Downloaded", false, true, false, 0xFF0099FF, 0xFF0078C8},
      {6, L"Updating", true, false, false, 0xFF0099FF, 0xFF0078C8},
      {7, L"Updated", false, false, false, 0xFFFFFFFF, 0xFF666666},
      {8, L"Update failed", false, false, true, 0xFF0099FF, 0xFF0078C8},
  };
  auto* check = Child<CCheckBoxUI>(L"check_name_select");
  ASSERT_NE(check, nullptr);
  for (const Case& c : cases) {
    row->SetUpdateState(c.state);
    EXPECT_EQ(row->GetUpdateState(), c.state);
    EXPECT_EQ(Child(L"update_status_text")->GetText().str(), c.status) << c.state;
    EXPECT_EQ(Child(L"update_status_ing")->IsVisible(), c.progress) << c.state;
    EXPECT_EQ(Child(L"update_progress_value")->IsVisible(), c.progress) << c.state;
    EXPECT_EQ(Child(L"update_status_ok")->IsVisible(), c.done) << c.state;
    EXPECT_EQ(check->IsEnabled(), c.checkEnabled) << c.state;
    EXPECT_EQ(check->GetTextColor(), c.text) << c.state;
    EXPECT_EQ(check->GetSelectedTextColor(), c.text) << c.state;
    EXPECT_EQ(check->GetDisabledTextColor(), c.disabled) << c.state;
  }
  // A value outside the table is kept and shows nothing new.
  row->SetUpdateState(9);
  EXPECT_EQ(row->GetUpdateState(), 9);
  // The text and the enabled check box are what state 8, the last case, left behind.
  EXPECT_EQ(Child(L"update_status_text")->GetText().str(), L"Update failed");
  EXPECT_TRUE(check->IsEnabled());
}

TEST_F(UpdateRow, ProgressStartsAtZeroAndTheSameStateAgainKeepsIt) {
  row->SetUpdateState(3);
  row->SetUpdateState(4);
  EXPECT_EQ(Child(L"update_progress_value")->GetText().str(), L"0%");
  EXPECT_FALSE(Child(L"check_name_select")->IsEnabled());
  row->SetProgress(37);
  EXPECT_EQ(Child(L"update_progress_value")->GetText().str(), L"37%");
  // Setting the state it already has is no change, so the 37% stays. Going from 4 to 6 is a change
  // between two progress states and starts again from 0%.
  row->SetUpdateState(4);
  EXPECT_EQ(Child(L"update_progress_value")->GetText().str(), L"37%");
  EXPECT_EQ(row->GetProgress(), 37);
  row->SetUpdateState(6);
  EXPECT_EQ(Child(L"update_progress_value")->GetText().str(), L"0%");
}

TEST_F(UpdateRow, TextsAndTheCheckBox) {
  row->SetNameText(L"Keyboard firmware");
  row->SetOldVersionText(L"1.0.2");
  row->SetNewVersionText(L"1.1.0");
  // The row has no separate name label; the name is the check box's own text.
  EXPECT_EQ(Child(L"check_name_select")->GetText().str(), L"Keyboard firmware");
  EXPECT_EQ(Child(L"OldRev")->GetText().str(), L"1.0.2");
  EXPECT_TRUE(Child(L"updateRev")->IsVisible());
  EXPECT_EQ(row->GetNewVersionText().str(), L"1.1.0");
  row->SetNewVersionText(L"");
  EXPECT_FALSE(Child(L"updateRev")->IsVisible());
  EXPECT_TRUE(row->GetNewVersionText().IsEmpty());

  row->SetCheckEnabled(true);
  row->SetChecked(true);
  EXPECT_TRUE(row->IsChecked());
  // Checking from code notifies too, and the sender is the check box, not the row. The count is
  // taken before the box is cleared again.
  EXPECT_EQ(host->CountNotes(L"selectchanged", L"check_name_select"), 1);
  row->SetChecked(false);
  EXPECT_FALSE(row->IsChecked());

  // A row without its children: setters do nothing, getters give the defaults.
  CUpdateInfoListItemUI bare;
  bare.SetNameText(L"x");
  bare.SetNewVersionText(L"2");
  bare.SetUpdateState(4);
  bare.SetChecked(true);
  bare.SetProgress(5);
  EXPECT_TRUE(bare.GetNewVersionText().IsEmpty());
  EXPECT_FALSE(bare.IsChecked());
  // The state is stored in the row itself, so it is kept even with no children to show it.
  EXPECT_EQ(bare.GetUpdateState(), 4);
}

TEST_F(UpdateRow, HoverFrameOnlyOnAHotUncheckedRowOfAListWithAHotImage) {
  const POINT inside{row->GetPos().left + 5, row->GetPos().top + 5};
  EXPECT_EQ(HoverFrames(), 0);
  host->MouseMove(inside);
  EXPECT_TRUE(row->GetState() & UISTATE_HOT);
  EXPECT_EQ(HoverFrames(), 1);
  row->SetCheckEnabled(true);
  row->SetChecked(true);
  // The pointer has not moved, so it is the check mark alone that removes the frame.
  EXPECT_EQ(HoverFrames(), 0);
  // Unchecked before the pointer leaves, so that the missing frame below is due to leaving and not
  // to the check mark.
  row->SetChecked(false);
  host->MouseMove(POINT{690, 290});
  EXPECT_FALSE(row->GetState() & UISTATE_HOT);
  EXPECT_EQ(HoverFrames(), 0);

  // A list without a hot image draws no frame; a disabled row never becomes hot.
  CUpdateInfoListItemUI* plain = AddRow(L"plain");
  ASSERT_NE(plain, nullptr);
  host->MouseMove(POINT{plain->GetPos().left + 5, plain->GetPos().top + 5});
  EXPECT_TRUE(plain->GetState() & UISTATE_HOT);
  // HoverFrames() looks only at the first row and one colour. Here a frame of any colour around
  // the second row is a failure.
  for (const DrawCommand& d : host->Repaint().Commands()) {
    EXPECT_FALSE(d.kind == DrawCommand::kFrameRect && d.rc == plain->GetPos());
  }
  host->MouseMove(POINT{690, 290});
  // Disabled while the pointer is elsewhere, so the following move would be a fresh entry and
  // would make an enabled row hot.
  row->SetEnabled(false);
  host->MouseMove(inside);
  EXPECT_FALSE(row->GetState() & UISTATE_HOT);
}

TEST_F(UpdateRow, ActivationNotifiesOnceAndTheMenuOnlyWithTheContextMenuInUse) {
  EXPECT_TRUE(row->Activate());
  EXPECT_EQ(host->CountNotes(L"itemactivate"), 1);
  host->ClearNotes();
  host->DoubleClick(POINT{row->GetPos().right - 5, row->GetPos().top + 5});
  EXPECT_EQ(host->CountNotes(L"itemactivate"), 1);

  TEventUI menu;
  menu.Type = UIEVENT_CONTEXTMENU;
  menu.pSender = row;
  // Arbitrary, distinct values that let the checks below see that both parameters reach the
  // notification unchanged.
  menu.wParam = 7;
  menu.lParam = 9;
  host->ClearNotes();
  row->Event(menu);
  // The menu is off until SetContextMenuUsed(true). As this event adds no note, the single one
  // counted later must come from the second event.
  EXPECT_EQ(host->CountNotes(L"menu"), 0);
  row->SetContextMenuUsed(true);
  row->Event(menu);
  // An ASSERT, because calling back() on an empty list of notes would be undefined.
  ASSERT_EQ(host->CountNotes(L"menu"), 1);
  EXPECT_EQ(host->Notes().back().wParam, 7u);
  EXPECT_EQ(host->Notes().back().lParam, 9);
}

}  // namespace
