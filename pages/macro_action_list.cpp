// The macro page's action list: the action row of one event, the moves and deletions of the
// current row, and the insertion of mouse actions from the action menu and the move buttons.
#include <algorithm>
#include <string>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "pages/key_tables.h"
#include "pages/macro_action.h"
#include "pages/macro_control_ui.h"
#include "pages/macro_file.h"
#include "platform/win/winclock.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kRowName[] = L"macro_action";
constexpr wchar_t kDelayEdit[] = L"macro_delay";
// The move edits of the four directions (left, right, up, down).
constexpr const wchar_t* kMoveEdits[] = {L"mouse_x_left_edit", L"mouse_x_right_edit", L"mouse_y_up_edit",
                                         L"mouse_y_down_edit"};

CDuiString Decimal(int value) {
  CDuiString text;
  text.Format(L"%d", value);
  return text;
}

// Nobody owns the new row until it is added to a list, so each caller has to add it or pass it on.
CListContainerElementUI* NewRow(CPaintManagerUI* manager) {
  auto* row = new CListContainerElementUI;
  row->SetName(kRowName);
  row->SetFixedHeight(30);
  row->SetChildVAlign(DT_VCENTER);
  if (manager != nullptr) row->SetManager(manager, nullptr, false);
  return row;
}

}  // namespace

CListContainerElementUI* CMacroControlUI::BuildActionRow(const Json::Value& item, const CDuiString& delayText,
                                                         const CDuiString& userData, const wchar_t* label,
                                                         const wchar_t* style) {
  CListContainerElementUI* row = NewRow(GetManager());
  MacroActionLook look = MacroActionLookOf(item);
  // Giving either one replaces both: a label without a style leaves the name label unstyled, and a
  // style without a label leaves it without text.
  if (label != nullptr || style != nullptr) {
    look.nameText = label;
    look.nameStyle = style;
  }
  auto* name = new CLabelUI;
  auto* action = new CLabelUI;
  auto* delay = new CEditUI;
  for (CControlUI* child : {static_cast<CControlUI*>(name), static_cast<CControlUI*>(action), static_cast<CControlUI*>(delay)}) {
    if (GetManager() != nullptr) child->SetManager(GetManager(), nullptr, false);
  }
  if (look.nameStyle != nullptr) name->SetAttribute(L"style", look.nameStyle);
  if (look.nameText != nullptr) name->SetText(look.nameText);
  action->SetAttribute(L"style", look.actionStyle);
  if (!look.actionText.empty()) action->SetText(look.actionText.c_str());
  delay->SetName(kDelayEdit);
  delay->SetAttribute(L"style", kMacroTextLabelStyle);
  delay->SetBkColor(0x444444);
  delay->SetFixedHeight(25);
  delay->SetMaxChar(6);
  delay->SetNumberOnly(true);
  delay->SetMinValue(macro_file::kMinShownDelay);
  delay->SetMaxValue(macro_file::kMaxDelay);
  delay->SetText(delayText);
  // The order is fixed: RowDelayText and SetRowDelay find the delay edit as the child at index 2.
  row->Add(name);
  row->Add(action);
  row->Add(delay);
  // The user data is the event itself as JSON text, and MoveSelectedEvent rebuilds the whole row
  // from it.
  row->SetUserData(userData);
  return row;
}

// A null row, or a placeholder row without children, gives an empty text.
CDuiString CMacroControlUI::RowDelayText(CControlUI* row) {
  auto* container = dynamic_cast<CContainerUI*>(row);
  CControlUI* delay = container != nullptr ? container->GetItemAt(2) : nullptr;
  return delay != nullptr ? delay->GetText() : CDuiString();
}

void CMacroControlUI::SetRowDelay(CControlUI* row, const CDuiString& text) {
  auto* container = dynamic_cast<CContainerUI*>(row);
  if (CControlUI* delay = container != nullptr ? container->GetItemAt(2) : nullptr) delay->SetText(text);
}

void CMacroControlUI::AddLimitPlaceholder() {
  CListUI* list = ActionList();
  if (list == nullptr) return;
  // The placeholder has the name of an action row but no children and no event text, and it takes
  // the count past the limit. The short timer leaves the follow-up to a later message, after the
  // current call has returned.
  list->Add(NewRow(GetManager()));
  // The main window stops the recording and saves; the save drops what lies past the limit.
  if (HWND window = PageWindow()) ::SetTimer(window, TIMER_MACRO_REFRESH, 4, nullptr);
}

// The callers must have checked that the list exists and a row is selected, as neither is tested
// here. newIndex counts in the list after the removal, so moving row 1 down means removing it and
// inserting at 2.
void CMacroControlUI::MoveSelectedEvent(int newIndex, bool clearMarks) {
  CListUI* list = ActionList();
  const int sel = list->GetCurSel();
  // The text is copied before RemoveAt, because the row that holds it does not stay in the list.
  const CDuiString text = list->GetItemAt(sel)->GetUserData();
  list->RemoveAt(sel);
  if (clearMarks) list->UnSelectAllItems();
  // A row keeps its event text as it was; the delay shown is made from it again.
  const Json::Value item = ParseJsonText(WideToUtf8(text.str()));
  list->AddAt(BuildActionRow(item, Decimal(macro_file::ShownDelay(JsonMember(item, "Delay"))), text), newIndex);
  list->SelectItem(newIndex, false);
}

void CMacroControlUI::MoveEventToTop() {
  CListUI* list = ActionList();
  // Covers both no selection (-1) and a row that is already first (0).
  if (list == nullptr || list->GetCurSel() <= 0) return;
  MoveSelectedEvent(0, true);
  list->HomeUp();
}

void CMacroControlUI::MoveEventUp() {
  CListUI* list = ActionList();
  if (list == nullptr) return;
  // Selection and count are read before the move, which changes the selection; the scrolling below
  // works from the old position.
  const int sel = list->GetCurSel();
  const int count = list->GetCount();
  if (sel <= 0) return;
  MoveSelectedEvent(sel - 1, true);
  // Looks five rows past the old position so that rows below the moved one stay in view. In a list
  // of 20, row 10 brings row 15 into view, while row 16 would need row 21 and scrolls to the end
  // instead.
  if (sel + 5 < count) {
    list->EnsureVisible(sel + 5);
  } else {
    list->EndDown();
  }
}

void CMacroControlUI::MoveEventDown() {
  CListUI* list = ActionList();
  if (list == nullptr) return;
  const int sel = list->GetCurSel();
  const int count = list->GetCount();
  if (sel < 0 || sel == count - 1) return;
  MoveSelectedEvent(sel + 1, false);
  // Works like the upward move but looks further ahead, as the event now sits at sel + 1. With 12
  // rows, an event from row 3 brings row 10 into view, and one from row 5 scrolls to the end.
  if (sel + 7 < count) {
    list->EnsureVisible(sel + 7);
  } else {
    list->EndDown();
  }
}

void CMacroControlUI::MoveEventToBottom() {
  CListUI* list = ActionList();
  if (list == nullptr) return;
  const int sel = list->GetCurSel();
  const int count = list->GetCount();
  if (sel < 0 || sel == count - 1) return;
  // count was taken before the removal, so this index appends: of 8 rows 7 remain, at 0 to 6, and
  // the event goes in at 7.
  MoveSelectedEvent(count - 1, false);
  list->EndDown();
}

void CMacroControlUI::DeleteSelectedEvent() {
  CListUI* list = ActionList();
  if (list == nullptr || list->GetCurSel() < 0) return;
  list->RemoveAt(list->GetCurSel());
  // The follow-mouse option becomes available again only when the last event is gone;
  // DeleteAllEvents does the same.
  if (list->GetCount() == 0) SetEnabledOf(kMacroFollowMouse, true);
}

void CMacroControlUI::DeleteAllEvents() {
  CListUI* list = ActionList();
  if (list == nullptr) return;
  list->RemoveAll();
  // Resets the current row to none, which the move and delete methods test for before they touch
  // the list.
  list->SelectItem(-1, false);
  SetEnabledOf(kMacroFollowMouse, true);
}

// Works in three stages: message and parameter become button, flags and label; the event limit is
// checked; the event goes in below the current row and becomes current. The parameter picks
// forward (0) or back for an X button, or the direction 0 to 3 for a move. Messages not handled
// here, the wheel among them, leave the list as it is.
void CMacroControlUI::InsertMouseAction(int message, int parameter, const BYTE* distance) {
  CListUI* list = ActionList();
  if (list == nullptr) return;
  BYTE button = 0;
  BYTE flags = 0;
  const wchar_t* label = nullptr;
  if (message == static_cast<int>(WM_XBUTTONDOWN) || message == static_cast<int>(WM_XBUTTONUP)) {
    const int row = parameter == 0 ? 3 : 4;  // MouseButtonKeyTable: forward, back
    button = MouseButtonKeyTable[row].p1;
    label = KeyNameAt(kKeyNameMouseButtonBase + row);
    // 0x81 is the down bit 0x80 plus event type 1, a mouse button; 0x01 is the same button
    // released.
    flags = message == static_cast<int>(WM_XBUTTONDOWN) ? 0x81 : 0x01;
  } else if (message == static_cast<int>(WM_MOUSEMOVE)) {
    // Keeps both lookups in range: the four move rows and the four edits share this index, so 2
    // means row 12 and the edit for up.
    const int direction = std::clamp(parameter, 0, 3);
    const MacroMouseRow& row = MacroMouseTable[static_cast<size_t>(kMacroMouseFirstMoveRow + direction)];
    flags = row.flags;
    label = KeyNameAt(kKeyNameMacroMouseBase + kMacroMouseFirstMoveRow + direction);
    // A distance from the caller wins and leaves the edit untouched; with neither a distance nor
    // an edit, the button byte stays 0.
    if (distance != nullptr) {
      button = *distance;
    } else if (CControlUI* edit = Find(kMoveEdits[direction])) {
      // A distance travels as one byte: a larger typed value is the largest, and the edit says so.
      const int typed = static_cast<int>(std::clamp<std::int64_t>(macro_file::ParseDecimal(edit->GetText().str()), 0, 255));
      edit->SetText(Decimal(typed));
      button = static_cast<BYTE>(typed);
    }
  } else {
    int found = -1;
    // Only the left, right and middle rows are searched, since the X buttons were dealt with above
    // and need the parameter as well.
    for (int r = 0; r < 6 && found < 0; ++r) {
      if (MacroMouseTable[static_cast<size_t>(r)].message == message) found = r;
    }
    if (found < 0) return;
    button = MacroMouseTable[static_cast<size_t>(found)].button;
    flags = MacroMouseTable[static_cast<size_t>(found)].flags;
    label = KeyNameAt(kKeyNameMacroMouseBase + found);
  }

  // Comes after the decoding so that an unknown message adds no placeholder, and before the
  // selection or the delay state is touched.
  if (list->GetCount() >= m_nMaxEvents) {
    AddLimitPlaceholder();
    return;
  }
  // Must be read before the selection is cleared below. No current row counts as row 0, so in a
  // filled list the event then goes to index 1; with row 4 current it goes to 5.
  const int sel = std::max(list->GetCurSel(), 0);
  const int count = list->GetCount();
  list->SelectItem(-1, false);
  const int index = count == 0 ? 0 : sel + 1;

  if (m_nRecordMode == 1) {
    m_dwLastEventTick = ::GetTickCount();
  } else if (m_nRecordMode == 2 && IsFixedTimeChecked()) {
    // Has to come before m_nFixedDelay is used for the delay text further down.
    ReadFixedTime();
  }

  Json::Value item(Json::objectValue);
  // The flags are split here and joined again in MacroActionLookOf: 0x84 becomes "down" with type
  // 4 and is found there as the move left.
  item["Action"] = (flags & 0x80) != 0 ? "down" : "up";
  item["Button"] = static_cast<int>(button);
  item["Type"] = flags & 0x7F;
  CDuiString delayText = L"10";
  // The first event gets a delay of 10 in every record mode. It is stored as a number and later
  // ones as text, so code reading "Delay" must accept both.
  if (count == 0) {
    item["Delay"] = 10;
    m_bRecordedEvent = 1;
  } else if (m_nRecordMode == 2) {
    delayText = Decimal(m_nFixedDelay);
    item["Delay"] = WideToUtf8(delayText.str());
  } else {
    item["Delay"] = "10";
  }
  // The label passed in replaces the name looked up from the event, while the action label still
  // comes from the item.
  CListContainerElementUI* row = BuildActionRow(item, delayText, CDuiString(Utf8ToDuiString(StyledJsonText(item)).c_str()),
                                                label, kMacroMouseLabelStyle);
  list->AddAt(row, index);
  // Old marks are cleared before the selection so that the new row ends up as the only one
  // selected.
  list->UnSelectAllItems();
  list->SelectItem(index, true);
  list->LineDown();
  // The timer belongs to this control and repeats every 50 ms until it is killed.
  if (GetManager() != nullptr) GetManager()->SetTimer(this, TIMER_MACRO_SCROLL, 50);
}
