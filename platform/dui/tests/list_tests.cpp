// Combo boxes and lists: selection with and without notification, removal with reselection,
// hidden items, the drop-down, multi-selection and scrolling an item into view.
#include <gtest/gtest.h>

#include "tests/support/dui_support.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::DuiHost;

namespace {

const wchar_t* kSkin = LR"(<Window><VerticalLayout>
    <Combo name="combo" height="24">
      <ListLabelElement text="zero" height="20"/>
      <ListLabelElement text="one" height="20"/>
      <ListLabelElement text="two" height="20" selected="true"/>
      <ListLabelElement text="three" height="20"/>
    </Combo>
    <List name="list" height="100" itemtextcolor="#FF000000"/>
    <Control/>
  </VerticalLayout></Window>)";

CListTextElementUI* Row(const wchar_t* text) {
  auto* row = new CListTextElementUI;
  row->SetFixedHeight(30);
  row->SetText(text);
  return row;
}

}  // namespace

TEST(Combo, SelectItemIsSafeAndNotifiesOnlyWhenAsked) {
  DuiEnvironment env;
  DuiHost host(kSkin);
  ASSERT_TRUE(host.Open(200, 300));
  auto* combo = host.FindAs<CComboUI>(L"combo");
  EXPECT_EQ(combo->GetCurSel(), 2);  // the item the skin marks selected
  EXPECT_EQ(combo->GetText().str(), L"two");

  struct Case {
    int index;
    bool notify;
    bool result;
    int sel;
    int notes;
  } cases[] = {
      {1, false, true, 1, 0},  {3, true, true, 3, 1}, {3, true, true, 3, 1},  // same item: nothing new
      {4, true, false, 3, 1},  {-5, true, false, 3, 1}, {-1, true, false, -1, 1},
      {0, true, true, 0, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(combo->SelectItem(c.index, false, c.notify), c.result) << c.index;
    EXPECT_EQ(combo->GetCurSel(), c.sel) << c.index;
    EXPECT_EQ(host.CountNotes(L"itemselect", L"combo"), c.notes) << c.index;
  }
  EXPECT_EQ(host.Notes().back().wParam, 0u);  // new index
  EXPECT_EQ(host.Notes().back().lParam, -1);  // old index
}

TEST(Combo, RemovingTheSelectedItemSelectsANeighbourAndNotifies) {
  DuiEnvironment env;
  DuiHost host(kSkin);
  ASSERT_TRUE(host.Open(200, 300));
  auto* combo = host.FindAs<CComboUI>(L"combo");
  ASSERT_EQ(combo->GetCurSel(), 2);
  // An item before the selection: the same item stays selected at its new index, silently.
  ASSERT_TRUE(combo->RemoveAt(0));
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetText().str(), L"two");
  EXPECT_EQ(host.CountNotes(L"itemselect"), 0);
  // The selected item: the one taking its place is selected and announced.
  ASSERT_TRUE(combo->RemoveAt(1));
  EXPECT_EQ(combo->GetText().str(), L"three");
  ASSERT_EQ(host.CountNotes(L"itemselect", L"combo"), 1);
  EXPECT_EQ(host.Notes().back().wParam, 1u);
  // The last one: the one before it.
  ASSERT_TRUE(combo->RemoveAt(1));
  EXPECT_EQ(combo->GetText().str(), L"one");
  EXPECT_EQ(host.CountNotes(L"itemselect", L"combo"), 2);
  // A hidden neighbour is passed over.
  auto* extra = new CListLabelElementUI;
  extra->SetText(L"hidden");
  extra->SetVisible(false);
  combo->Add(extra);
  ASSERT_TRUE(combo->RemoveAt(0));
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetCount(), 1);
  EXPECT_EQ(host.CountNotes(L"itemselect", L"combo"), 2);
  EXPECT_FALSE(combo->RemoveAt(5));
  combo->RemoveAll();
  EXPECT_EQ(combo->GetCount(), 0);
  EXPECT_EQ(combo->GetCurSel(), -1);
}

TEST(Combo, DropDownShowsTheVisibleItemsAndAClickSelects) {
  DuiEnvironment env;
  DuiHost host(kSkin);
  ASSERT_TRUE(host.Open(200, 300));
  auto* combo = host.FindAs<CComboUI>(L"combo");
  combo->GetItemAt(1)->SetVisible(false);
  host.Click(combo);
  CComboWnd* drop = combo->GetDropWindow();
  ASSERT_NE(drop, nullptr);
  HWND dropWnd = reinterpret_cast<CWindowWnd*>(drop)->GetHWND();
  ASSERT_TRUE(IsWindowVisible(dropWnd));
  EXPECT_EQ(GetActiveWindow(), dropWnd);
  RECT rc{};
  GetWindowRect(dropWnd, &rc);
  EXPECT_EQ(rc.top, combo->GetPos().bottom);  // just below the box
  EXPECT_EQ(rc.bottom - rc.top, 60);          // three visible items of 20
  // Click the third visible row ("three") inside the drop-down.
  POINT pt{10, 50};
  ::PostMessageW(dropWnd, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
  ::PostMessageW(dropWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
  ::PostMessageW(dropWnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
  host.Pump();
  EXPECT_EQ(combo->GetText().str(), L"three");
  EXPECT_EQ(host.CountNotes(L"itemselect", L"combo"), 1);
  EXPECT_FALSE(IsWindow(dropWnd));
  EXPECT_EQ(GetActiveWindow(), host.Handle());  // the activation came back
  EXPECT_EQ(combo->GetDropWindow(), nullptr);
  EXPECT_EQ(combo->GetItemAt(3)->GetManager(), &host.Manager());  // the items came back
}

TEST(List, SelectionMultiSelectionAndActivation) {
  DuiEnvironment env;
  DuiHost host(kSkin);
  ASSERT_TRUE(host.Open(200, 300));
  auto* list = host.FindAs<CListUI>(L"list");
  for (const wchar_t* t : {L"a", L"b", L"c"}) list->Add(Row(t));
  host.Pump();
  EXPECT_EQ(list->GetCurSel(), -1);
  host.Click(list->GetItemAt(1));
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(host.CountNotes(L"itemclick"), 1);
  EXPECT_EQ(host.CountNotes(L"itemselect", L"list"), 1);
  host.DoubleClick(DuiHost::Center(list->GetItemAt(1)));
  EXPECT_EQ(host.CountNotes(L"itemactivate"), 1);

  list->SetMultiSelect(true);
  POINT third = DuiHost::Center(list->GetItemAt(2));
  host.MouseDown(third, MK_LBUTTON | MK_CONTROL);
  host.MouseUp(third);
  EXPECT_EQ(list->GetSelectItemCount(), 2);
  EXPECT_EQ(list->GetNextSelItem(-1), 1);
  EXPECT_EQ(list->GetNextSelItem(1), 2);
  EXPECT_TRUE(list->SelectItem(0, false, false));  // a plain selection clears the others
  EXPECT_EQ(list->GetSelectItemCount(), 1);
  EXPECT_FALSE(list->SelectItem(7));
  EXPECT_EQ(list->GetCurSel(), 0);
  list->SelectItem(-1, false);
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(list->GetSelectItemCount(), 0);

  // Removing rows keeps the selection on the same row.
  list->SelectItem(2, false, false);
  ASSERT_TRUE(list->RemoveAt(0));
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(static_cast<CListTextElementUI*>(list->GetItemAt(1))->GetText(0), std::wstring(L"c"));
  EXPECT_EQ(static_cast<CListTextElementUI*>(list->GetItemAt(1))->GetIndex(), 1);
}

TEST(List, ScrollsTheSelectionIntoViewAndByLines) {
  DuiEnvironment env;
  DuiHost host(kSkin);
  ASSERT_TRUE(host.Open(200, 300));
  auto* list = host.FindAs<CListUI>(L"list");
  for (int i = 0; i < 20; ++i) list->Add(Row(std::to_wstring(i).c_str()));
  // Before the rows have been laid out: done once they are.
  list->SelectItem(15, false);
  host.Pump();
  RECT view = list->GetList()->GetClientPos();
  RECT row = list->GetItemAt(15)->GetPos();
  EXPECT_LE(view.top, row.top);
  EXPECT_GE(view.bottom, row.bottom);
  EXPECT_GT(list->GetScrollPos().cy, 0);

  list->HomeUp();
  host.Pump();
  EXPECT_EQ(list->GetScrollPos().cy, 0);
  list->LineDown();
  host.Pump();
  EXPECT_EQ(list->GetScrollPos().cy, 30);  // one row
  list->EndDown();
  host.Pump();
  EXPECT_EQ(list->GetScrollPos().cy, list->GetScrollRange().cy);
  EXPECT_EQ(list->GetScrollRange().cy, 20 * 30 - RectHeight(view));
  list->EnsureVisible(0);
  host.Pump();
  EXPECT_EQ(list->GetScrollPos().cy, 0);
  // The wheel over a row scrolls the list.
  host.Wheel(DuiHost::Center(list->GetItemAt(1)), -WHEEL_DELTA);
  EXPECT_EQ(list->GetScrollPos().cy, 30);
}

// The rows scroll inside the list, the list itself stays where its layout puts it: a row added
// and selected at the end shows at the list's bottom edge, with no blank below it, and rows taken
// off the end while the list shows its end bring the rows before them down (the list scrolls no
// further than its last row). The wheel brings the first row back.
TEST(List, RowsScrollInsideTheListAndNeverPastTheLastRow) {
  DuiEnvironment env;
  DuiHost host(kSkin);
  ASSERT_TRUE(host.Open(200, 300));
  auto* list = host.FindAs<CListUI>(L"list");
  const RECT box = list->GetPos();
  ASSERT_EQ(RectHeight(box), 100);
  auto expectShownToTheEnd = [&](const char* what) {
    const RECT body = list->GetList()->GetPos();
    EXPECT_TRUE(body.top == box.top && body.bottom == box.bottom) << what << ": the body at " << body.top << ".."
                                                                  << body.bottom << ", the list at " << box.top << ".."
                                                                  << box.bottom;
    const int last = list->GetCount() - 1;
    const RECT first = list->GetItemAt(0)->GetPos();
    const RECT end = list->GetItemAt(last)->GetPos();
    if (list->GetCount() * 30 > RectHeight(box)) {
      EXPECT_EQ(end.bottom, box.bottom) << what << ": the last row ends at the list's bottom edge";
      EXPECT_EQ(list->GetScrollPos().cy, list->GetScrollRange().cy) << what;
    } else {
      EXPECT_EQ(first.top, box.top) << what << ": the rows start at the top";
      EXPECT_EQ(list->GetScrollPos().cy, 0) << what;
    }
  };
  for (int i = 0; i < 12; ++i) {
    list->Add(Row(std::to_wstring(i).c_str()));
    list->SelectItem(i, false);
    host.Pump();
    expectShownToTheEnd(("row " + std::to_string(i) + " added").c_str());
  }
  // A paint draws the selected row inside the list.
  const CRecordingRenderer& rec = host.Repaint();
  const DrawCommand* shown = rec.FindText(L"11");
  ASSERT_NE(shown, nullptr);
  EXPECT_GE(shown->rc.top, box.top);
  EXPECT_LE(shown->rc.bottom, box.bottom);
  for (int n = 11; n >= 1; --n) {
    ASSERT_TRUE(list->RemoveAt(n));
    host.Pump();
    expectShownToTheEnd(("row " + std::to_string(n) + " removed").c_str());
  }
  for (int i = 1; i < 12; ++i) list->Add(Row(std::to_wstring(i).c_str()));
  list->EndDown();
  host.Pump();
  expectShownToTheEnd("the end");
  for (int notch = 0; notch < 20; ++notch) host.Wheel(DuiHost::Center(list), WHEEL_DELTA);
  EXPECT_EQ(list->GetScrollPos().cy, 0);
  EXPECT_EQ(list->GetItemAt(0)->GetPos().top, box.top) << "the wheel brought the first row back";
}

TEST(Combo, WheelAndKeysStepOverHiddenItemsOnlyWhileFocused) {
  DuiEnvironment env;
  DuiHost host(kSkin);
  ASSERT_TRUE(host.Open(200, 300));
  auto* combo = host.FindAs<CComboUI>(L"combo");
  combo->GetItemAt(1)->SetVisible(false);
  POINT at = DuiHost::Center(combo);
  // Not focused: the wheel leaves the selection alone.
  host.Wheel(at, WHEEL_DELTA);
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_EQ(host.CountNotes(L"itemselect"), 0);
  combo->SetFocus();
  host.Pump();
  ASSERT_TRUE(combo->IsFocused());
  struct Step {
    const char* what;
    int wheel;  // 0: the key below
    UINT vk;
    int sel;
  } steps[] = {
      {"wheel up passes the hidden item", WHEEL_DELTA, 0, 0},
      {"wheel up at the top", WHEEL_DELTA, 0, 0},
      {"down key passes the hidden item", 0, VK_DOWN, 2},
      {"wheel down", -WHEEL_DELTA, 0, 3},
      {"wheel down at the end", -WHEEL_DELTA, 0, 3},
      {"home", 0, VK_HOME, 0},
      {"end", 0, VK_END, 3},
  };
  int changes = 0;
  int sel = combo->GetCurSel();
  for (const Step& s : steps) {
    if (s.wheel) {
      host.Wheel(at, s.wheel);
    } else {
      host.KeyDown(s.vk);
      host.KeyUp(s.vk);
    }
    EXPECT_EQ(combo->GetCurSel(), s.sel) << s.what;
    changes += s.sel != sel;
    sel = s.sel;
    EXPECT_EQ(host.CountNotes(L"itemselect", L"combo"), changes) << s.what;
  }
}

TEST(List, AContainerRowLaysItsControlsOutSideBySide) {
  // As the macro actions and the mouse's key list make their rows: fixed-width labels, then one
  // that takes the rest.
  DuiEnvironment env;
  DuiHost host(kSkin);
  ASSERT_TRUE(host.Open(200, 300));
  auto* list = host.FindAs<CListUI>(L"list");
  auto* row = new CListContainerElementUI;
  row->SetFixedHeight(30);
  auto* name = new CLabelUI;
  name->SetFixedWidth(60);
  auto* value = new CLabelUI;
  value->SetFixedWidth(80);
  auto* rest = new CEditUI;
  row->Add(name);
  row->Add(value);
  row->Add(rest);
  ASSERT_TRUE(list->Add(row));
  DuiHost::Pump();
  const RECT r = row->GetPos(), n = name->GetPos(), v = value->GetPos(), e = rest->GetPos();
  EXPECT_EQ(n.left, r.left);
  EXPECT_EQ(n.right - n.left, 60);
  EXPECT_EQ(v.left, n.right);
  EXPECT_EQ(v.right - v.left, 80);
  EXPECT_EQ(e.left, v.right);
  EXPECT_EQ(e.right, r.right);
  for (const RECT& c : {n, v, e}) {
    EXPECT_EQ(c.top, r.top);
    EXPECT_EQ(c.bottom, r.bottom);
  }
}
