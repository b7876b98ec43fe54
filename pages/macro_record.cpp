// The macro page's recording: start and stop, the eight hook handlers, the delays of the record
// modes, the event limit, fixed time and following the mouse.
#include <cwchar>
#include <string>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "pages/key_tables.h"
#include "pages/macro_action.h"
#include "pages/macro_control_ui.h"
#include "pages/macro_file.h"
#include "pages/msg_wnd.h"
#include "platform/dui/winuser.h"
#include "platform/win/winclock.h"
#include "platform/win/wintrace.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kFixedTime[] = L"macro_check_time";
constexpr wchar_t kFixedTimeEdit[] = L"macro_fixed_time_edit";

// The handlers, each with a repeat state of its own.
enum Handler { kAppendKey, kBeforeKey, kAfterKey, kReplaceKey, kAppendMouse, kBeforeMouse, kAfterMouse, kReplaceMouse,
               // The values index g_repeat, so kHandlerCount has to stay last to give its size.
               kHandlerCount };

// What a handler remembers to drop repeats: a key handler the last key that went down, a mouse
// handler the last message that passed. One per handler, shared by every page, from the start of a
// recording on (UI thread only).
struct RepeatState {
  // Zero in scan and extended means that no key is remembered, and zero in message that no mouse
  // message has passed yet.
  DWORD scan = 0;
  DWORD extended = 0;
  UINT message = 0;
};
RepeatState g_repeat[kHandlerCount];

CDuiString DecimalText(long value) {
  CDuiString text;
  text.Format(L"%ld", value);
  return text;
}

}  // namespace

void ResetMacroRecordRepeatStates() {
  for (RepeatState& state : g_repeat) state = RepeatState{};
}

// Start and stop ---------------------------------------------------------------------------------

int CMacroControlUI::StartRecord(int mode) {
  // A recording goes into the selected macro: without one its rows would be dropped unsaved.
  if (GetSelectedMacroIndex() < 0) {
    ShowMessageBox(PageWindow(), nullptr, L"message_text_cant_record_no_macro", 96, 1, 0);
    return 0;
  }
  // Following the mouse opens a recording with a run to the screen corner, from which all later
  // moves are measured. It is therefore refused when the list already holds rows.
  auto* follow = Find<CCheckBoxUI>(kMacroFollowMouse);
  CListUI* list = ActionList();
  if (follow != nullptr && follow->GetCheck() && list != nullptr && list->GetCount() > 0) {
    ShowMessageBox(PageWindow(), nullptr, L"message_text_cant_start_record", 96, 1, 0);
    return 0;
  }
  // What the handlers remember of an earlier recording ends with it: the hooks come off inside the
  // click on the stop button, before they hear that click's release (or a key let go after it),
  // and a press remembered from then would drop the first press of this recording as a repeat.
  ResetMacroRecordRepeatStates();
  // Mode 2 gives each event the fixed delay, mode 3 measures nothing, and other modes measure the
  // time between events.
  m_nRecordMode = mode;
  // Measured delays count from this tick until the first event sets a new one.
  m_dwLastEventTick = ::GetTickCount();
  // The edit is read again here, so a time typed after the box was ticked still counts.
  if (mode == 2) ReadFixedTime();
  SetEditingEnabled(false);
  if (follow != nullptr && follow->GetCheck()) {
    // The speed has to be known first, because BeginFollowMouse cuts the distances into steps with
    // it.
    ReadPointerSpeed();
    BeginFollowMouse();
  }
  return 1;
}

void CMacroControlUI::StopRecord() {
  SetEditingEnabled(true);
  CListUI* list = ActionList();
  // This has to come after SetEditingEnabled, which enables the check box without looking at the
  // list. With rows present it is switched off again, as a follow recording needs an empty list.
  SetEnabledOf(kMacroFollowMouse, list == nullptr || list->GetCount() == 0);
  // Ends the periodic timer that BeginFollowMouse started.
  if (GetManager() != nullptr) GetManager()->KillTimer(this, TIMER_FOLLOW_MOUSE);
}

// Called with false when a recording starts and with true when it stops. Controls missing from the
// page are skipped.
void CMacroControlUI::SetEditingEnabled(bool enabled) {
  for (const wchar_t* name : {L"macro_name_tab", L"macro_action_list"}) {
    if (CControlUI* control = Find(name)) {
      control->SetMouseEnabled(enabled);
      // A container passes the mouse on to its children by a setting of its own, so the rows and
      // tabs inside need this second call.
      if (auto* container = dynamic_cast<CContainerUI*>(control)) container->SetMouseChildEnabled(enabled);
    }
  }
  for (const wchar_t* name : {L"macro_tab_macroaction_edit", L"macro_tab_macrodelay_edit", kMacroFollowMouse}) {
    SetEnabledOf(name, enabled);
  }
  // Start and stop buttons swap places: exactly one of them is made visible.
  if (CControlUI* start = Find(L"macro_btn_starredio")) start->SetVisible(enabled);
  if (CControlUI* stop = Find(L"macro_btn_stopredio")) stop->SetVisible(!enabled);
}

bool CMacroControlUI::IsFixedTimeChecked() {
  auto* check = Find<CCheckBoxUI>(kFixedTime);
  return check != nullptr && check->GetCheck();
}

// Takes the fixed delay from its edit. Whenever this stores a value it lies in 10..65535 and the
// edit shows the same number; without the edit the former delay stays.
void CMacroControlUI::ReadFixedTime() {
  auto* edit = Find<CEditUI>(kFixedTimeEdit);
  if (edit == nullptr) return;
  const std::int64_t typed = macro_file::ParseDecimal(edit->GetText().str());
  // A time that is too long becomes 65536, not 65535, so that it differs from any stored delay.
  // With 65535 stored and 70000 typed, the next test does not return early and the edit is
  // corrected to 65535.
  long value = typed < 0 ? 0 : typed > macro_file::kMaxDelay ? macro_file::kMaxDelay + 1L : static_cast<long>(typed);
  if (value == m_nFixedDelay) return;
  if (value > macro_file::kMaxDelay) value = macro_file::kMaxDelay;
  // A typed 5 is raised to 10 and the user is told. An empty edit reads as 0 and ends here too.
  if (value < macro_file::kMinShownDelay) {
    value = macro_file::kMinShownDelay;
    const int dpi = GetManager() != nullptr && GetManager()->GetDPIObj()->GetScale() == 150 ? 144 : 96;
    ShowMessageBox(PageWindow(), nullptr, L"message_text_31", dpi, 1, 0);
  }
  edit->SetText(DecimalText(value));
  edit->SetSel(-1, -1);
  m_nFixedDelay = static_cast<int>(value);
}

// Fixed time and following the mouse exclude each other. Which one gives way depends on the list:
// when it is empty, following is unticked; when it has rows recorded with following on, the new
// tick is taken back.
void CMacroControlUI::OnFixedTimeChanged() {
  auto* fixed = Find<CCheckBoxUI>(kFixedTime);
  auto* follow = Find<CCheckBoxUI>(kMacroFollowMouse);
  if (fixed == nullptr || follow == nullptr) return;
  if (!fixed->GetCheck()) {
    // Without fixed time the recording measures real times again.
    m_nRecordMode = 1;
    return;
  }
  CListUI* list = ActionList();
  const bool empty = list == nullptr || list->GetCount() == 0;
  if (empty) {
    follow->SetCheck(false, true);
  } else if (follow->GetCheck()) {
    ShowMessageBox(PageWindow(), nullptr, L"message_text_cant_set_fixed_time", 96, 1, 0);
    fixed->SetCheck(false, true);
    // Leaves before the mode is changed, so the refused tick has no effect on the next recording.
    return;
  }
  m_nRecordMode = 2;
  ReadFixedTime();
}

// The other half of the exclusion: ticking follow mouse unticks fixed time without asking.
void CMacroControlUI::OnFollowMouseChanged() {
  auto* follow = Find<CCheckBoxUI>(kMacroFollowMouse);
  auto* fixed = Find<CCheckBoxUI>(kFixedTime);
  if (follow != nullptr && follow->GetCheck() && fixed != nullptr) fixed->SetCheck(false, true);
}

void CMacroControlUI::ReadPointerSpeed() {
  // When the system gives no speed, 10 is used, the middle setting of Windows.
  int speed = 0;
  // Outside 1..20 the speed would index no factor (0 would cut a distance for ever).
  m_nPointerSpeed = ::SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0) ? UsablePointerSpeed(speed) : 10;
}

// Turns the room a device reports into an even number of events. For 4 blocks, (512 - 26) / 4 is
// 121, which is cut to 120.
void CMacroControlUI::LimitMaxEvents(int blocks) {
  int n = (blocks * 128 - 26) / 4;
  n -= n % 2;
  // No blocks give -6. Taking that over would make every recorded event hit the limit at once, so
  // the former limit is kept.
  if (n <= 0) {
    DebugTrace(L"LimitMaxEvents: the device reports no room for macro events, the limit stays\n");
    return;
  }
  // The limit can only fall here, so after several calls the smallest one holds.
  if (n < m_nMaxEvents) m_nMaxEvents = n;
}

// Following the mouse -----------------------------------------------------------------------------

void CMacroControlUI::BeginFollowMouse() {
  MONITORINFO info;
  ::GetMonitorInfoW(::MonitorFromWindow(PageWindow(), MONITOR_DEFAULTTONEAREST), &info);
  const int width = info.rcMonitor.right - info.rcMonitor.left;
  const int height = info.rcMonitor.bottom - info.rcMonitor.top;
  // From wherever the pointer is to the top-left corner: the whole screen left, then up.
  for (BYTE step : PointerMoveSteps(width, m_nPointerSpeed)) InsertMouseAction(WM_MOUSEMOVE, 0, &step);
  for (BYTE step : PointerMoveSteps(height, m_nPointerSpeed)) InsertMouseAction(WM_MOUSEMOVE, 2, &step);
  ::SetCursorPos(0, 0);
  // Matches the position just set, so the first AppendCursorMoves measures from the corner.
  m_ptLastCursor = POINT{0, 0};
  // Fires every 150 ms until StopRecord ends it.
  if (GetManager() != nullptr) GetManager()->SetTimer(this, TIMER_FOLLOW_MOUSE, 150);
}

// Records the way the pointer has gone since the last call as relative moves, first sideways, then
// up or down. From (100, 50) to (90, 80) that is 10 to the left and 30 down. A pointer at rest has
// a distance of 0 on both axes.
void CMacroControlUI::AppendCursorMoves() {
  POINT pt{};
  ::GetCursorPos(&pt);
  const long dx = pt.x - m_ptLastCursor.x;
  const long dy = pt.y - m_ptLastCursor.y;
  // PointerMoveSteps takes a distance without sign; the direction goes in the second argument: 0
  // left, 1 right, 2 up, 3 down.
  for (BYTE step : PointerMoveSteps(static_cast<int>(dx >= 0 ? dx : -dx), m_nPointerSpeed)) {
    InsertMouseAction(WM_MOUSEMOVE, dx >= 0 ? 1 : 0, &step);
  }
  for (BYTE step : PointerMoveSteps(static_cast<int>(dy >= 0 ? dy : -dy), m_nPointerSpeed)) {
    InsertMouseAction(WM_MOUSEMOVE, dy >= 0 ? 3 : 2, &step);
  }
  // The next call starts from here, so no distance is counted twice.
  m_ptLastCursor = pt;
}

// The handlers ----------------------------------------------------------------------------------

bool CMacroControlUI::RecordKey(WPARAM wParam, const KBDLLHOOKSTRUCT* key, int handler, Recorded& out) {
  if (key == nullptr) return false;
  const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
  const DWORD scan = key->scanCode;
  // Some keys share a scan code and differ only in this flag, such as the left and right Ctrl
  // keys, so both values identify a key.
  const DWORD extended = key->flags & LLKHF_EXTENDED;
  RepeatState& state = g_repeat[handler];
  const bool same = state.scan == scan && state.extended == extended;
  if (down) {
    if (same) return false;  // the key's auto-repeat
    // Only the last key pressed is remembered. Pressing B while A is held replaces A, and A's
    // release then leaves B in place.
    state.scan = scan;
    state.extended = extended;
  } else if (same) {
    // Forgetting the released key lets its next press through. The release itself is recorded in
    // either case.
    state.scan = 0;
    state.extended = 0;
  }
  const int row = FindKeyboardKeyByScanCode(scan, extended);
  if (row < 0) return false;
  const KeyFunction& function = KeyboardKeyTable[static_cast<size_t>(row)];
  out.item = Json::Value(Json::objectValue);
  // p2 comes first: a key that has both values is recorded by p2 with type 10, and p1 with type 9
  // is used only when p2 is 0. A key with neither is not recorded.
  if (function.p2 != 0) {
    out.item["Type"] = 10;
    out.item["Button"] = function.p2;
  } else if (function.p1 != 0) {
    out.item["Type"] = 9;
    out.item["Button"] = function.p1;
  } else {
    return false;
  }
  out.item["Action"] = down ? "down" : "up";
  out.label = KeyboardKeyLabel(row);
  out.style = kMacroKeyboardLabelStyle;
  return true;
}

// The hook reports screen coordinates while the button's position is relative to the window, so
// the rectangle is moved by the window's corner before the test.
bool CMacroControlUI::OnStopButton(const POINT& pt) {
  CControlUI* stop = Find(L"macro_btn_stopredio");
  if (stop == nullptr) return false;
  RECT rc = stop->GetPos();
  RECT window{};
  ::GetWindowRect(PageWindow(), &window);
  ::OffsetRect(&rc, window.left, window.top);
  return ::PtInRect(&rc, pt) != FALSE;
}

// The mouse counterpart of RecordKey: finds the table row of the message, builds the item from it
// and then drops repeats and the click on the stop button.
bool CMacroControlUI::RecordMouse(WPARAM wParam, const MSLLHOOKSTRUCT* mouse, int handler, Recorded& out) {
  if (mouse == nullptr) return false;
  int row = -1;
  if (wParam == WM_XBUTTONDOWN || wParam == WM_XBUTTONUP) {
    // Both side buttons send the same message; the high word tells which one it was, so their rows
    // are chosen here and not by the table search.
    const WORD which = HIWORD(mouse->mouseData);
    const bool pressed = wParam == WM_XBUTTONDOWN;
    if (which == XBUTTON1) {
      row = pressed ? 8 : 9;  // back
    } else if (which == XBUTTON2) {
      row = pressed ? 6 : 7;  // forward
    } else {
      return false;
    }
    if (handler == kAppendMouse) {
      OutputDebugStringW(FormatWide(L"wparam:%x dwMsData: %x \r\n", static_cast<unsigned>(wParam),
                                    static_cast<unsigned>(mouse->mouseData))
                             .c_str());
    }
  } else {
    for (int r = 0; r < kMacroMouseRowCount && row < 0; ++r) {
      // The move rows are passed over because pointer moves enter the list through
      // InsertMouseAction, not as recorded button events.
      if (r >= kMacroMouseFirstMoveRow && r < kMacroMouseWheelRow) continue;
      if (MacroMouseTable[static_cast<size_t>(r)].message == wParam) row = r;
    }
    if (row < 0) return false;
  }
  if (handler == kAppendMouse) {
    auto* follow = Find<CCheckBoxUI>(kMacroFollowMouse);
    // The moves go in before the click, so on playback the pointer has arrived when the button
    // goes down.
    if (follow != nullptr && follow->GetCheck()) AppendCursorMoves();
  }
  const MacroMouseRow& entry = MacroMouseTable[static_cast<size_t>(row)];
  out.item = Json::Value(Json::objectValue);
  if (wParam == WM_MOUSEWHEEL) {
    // The high word is signed: turning the wheel towards the user gives a negative value, which
    // would look like a large positive one without the SHORT cast. A delta of 240 gives button 2,
    // and -120 gives -1, stored as the byte 255.
    const int delta = static_cast<SHORT>(HIWORD(mouse->mouseData));
    out.item["Button"] = static_cast<int>(static_cast<BYTE>(static_cast<signed char>(delta / WHEEL_DELTA)));
    out.item["Action"] = delta > 0 ? "up" : "down";
    out.item["Type"] = 3;
  } else {
    out.item["Button"] = entry.button;
    // The top bit of flags tells press from release and the lower seven bits hold the type: 0x81
    // would be a press of type 1.
    out.item["Action"] = (entry.flags & 0x80) != 0 ? "down" : "up";
    out.item["Type"] = entry.flags & 0x7F;
  }
  RepeatState& state = g_repeat[handler];
  // The same message twice in a row is dropped, but wheel turns pass because each notch is an
  // event of its own. Press, release and press again all pass, since each differs from the one
  // before.
  if (state.message == entry.message && wParam != WM_MOUSEWHEEL) return false;
  state.message = entry.message;
  // The click that ends the recording must not become part of it. Its message is already
  // remembered at this point, which is one reason why StartRecord clears the states.
  if ((wParam == WM_LBUTTONDOWN || wParam == WM_LBUTTONUP) && OnStopButton(mouse->pt)) return false;
  out.label = KeyNameAt(kKeyNameMacroMouseBase + row);
  out.style = kMacroMouseLabelStyle;
  return true;
}

// Inserts a recorded event as a row at the end, before or after the selected row, and gives the
// row above it the time that has passed. It then sets the selection so that the next event follows
// this one.
void CMacroControlUI::PlaceRecorded(Place place, const Recorded& recorded) {
  CListUI* list = ActionList();
  if (list == nullptr) return;
  const int count = list->GetCount();
  // A full list takes no further event; the placeholder goes in instead.
  if (count >= m_nMaxEvents) {
    AddLimitPlaceholder();
    return;
  }
  const int sel = list->GetCurSel();
  if (place != Place::Append && sel < 0) return;
  // Before takes over the index of the selected row, which moves down by one; After uses the index
  // below it.
  const int index = place == Place::Append ? count : place == Place::Before ? sel : sel + 1;

  // Stays 0 in mode 3, and that is then the delay the row before receives.
  DWORD delay = 0;
  if (m_nRecordMode == 2) {
    delay = static_cast<DWORD>(m_nFixedDelay);
  } else if (m_nRecordMode != 3) {
    const DWORD now = ::GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps to 0: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    delay = now - m_dwLastEventTick;
    m_dwLastEventTick = now;
    // Measured times are held within 10..65535, so a gap of 3 ms is recorded as 10.
    if (delay >= 65535) delay = 65535;
    if (delay <= 10) delay = 10;
  }

  // True when no row will stand above the new one. Place::After cannot be first, as it needs a
  // selected row; this also keeps index - 1 below from going negative.
  const bool first = place == Place::Append ? count == 0 : place == Place::Before && sel == 0;
  Json::Value item = recorded.item;
  // How long the new event lasts is not known yet, so it starts with 10, or with the fixed time in
  // mode 2, until a following event overwrites it.
  CDuiString delayText = L"10";
  if (first) {
    item["Delay"] = 10;
  } else {
    if (m_nRecordMode == 2) delayText = DecimalText(m_nFixedDelay);
    item["Delay"] = WideToUtf8(delayText.str());
  }
  list->AddAt(BuildActionRow(item, delayText, CDuiString(Utf8ToDuiString(StyledJsonText(item)).c_str()),
                             recorded.label, recorded.style),
              index);
  // Keeps the same row selected after it has moved down. With row 5 selected, the first event
  // lands at 5 and the next at 6, so they stay in the order they were made.
  if (place == Place::Before) list->SelectItem(sel + 1, false);

  // Pressing at tick 1000 and releasing at 1080 writes 80 into the row of the press. While
  // m_bRecordedEvent is unset, the row above keeps the delay it has.
  if (!first && m_bRecordedEvent) {
    // The delay of an event is the time from it to the next one: it goes to the row before.
    CControlUI* previous = list->GetItemAt(index - 1);
    Json::Value before = ParseJsonText(WideToUtf8(previous->GetUserData().str()));
    // A row whose data is not an object keeps that data; only its shown delay changes.
    if (before.isObject()) {
      before["Delay"] = std::to_string(delay);
      previous->SetUserData(CDuiString(Utf8ToDuiString(StyledJsonText(before)).c_str()));
    }
    SetRowDelay(previous, DecimalText(static_cast<long>(delay)));
  }
  m_bRecordedEvent = 1;
  if (place == Place::Append) {
    list->SelectItem(list->GetCount() - 1, false);
    list->GetItemAt(list->GetCount() - 1)->Activate();
  } else if (place == Place::After) {
    // Selecting the new row makes the next event go below it and not between it and the old
    // selection.
    list->SelectItem(sel + 1, false);
    list->GetItemAt(sel + 1)->Activate();
  }
  if (GetManager() != nullptr) GetManager()->SetTimer(this, TIMER_MACRO_SCROLL, 50);
}

// Gives the selected row another key or button. Only "Button" and "Type" are taken over: the row
// keeps its own "Action" and "Delay", so a release recorded onto a "down" row leaves it "down".
void CMacroControlUI::ReplaceRecorded(const Recorded& recorded) {
  CListUI* list = ActionList();
  const int sel = list != nullptr ? list->GetCurSel() : -1;
  if (sel < 0) return;
  CControlUI* row = list->GetItemAt(sel);
  Json::Value item = ParseJsonText(WideToUtf8(row->GetUserData().str()));
  if (!item.isObject()) item = Json::Value(Json::objectValue);  // the placeholder: an event from now on
  item["Button"] = recorded.item["Button"];
  item["Type"] = recorded.item["Type"];
  const Json::Value& action = JsonMember(item, "Action");
  const bool down = action.isString() && JsonText(action) == "down";
  auto* container = dynamic_cast<CContainerUI*>(row);
  // The first child of a row shows the key's name, the second whether it goes down or up.
  auto* name = container != nullptr ? dynamic_cast<CLabelUI*>(container->GetItemAt(0)) : nullptr;
  auto* shown = container != nullptr ? dynamic_cast<CLabelUI*>(container->GetItemAt(1)) : nullptr;
  if (name != nullptr) {
    name->SetAttribute(L"style", recorded.style);
    name->SetText(recorded.label);
  }
  if (shown != nullptr) shown->SetAttribute(L"style", down ? kMacroDownLabelStyle : kMacroUpLabelStyle);
  // The JSON in the user data is what later code reads back from a row, so it has to change
  // together with the labels.
  row->SetUserData(CDuiString(Utf8ToDuiString(StyledJsonText(item)).c_str()));
}

// Each handler passes its own index, so a key remembered by one does not suppress the same key in
// another.
void CMacroControlUI::AppendKeyEvent(WPARAM wParam, const KBDLLHOOKSTRUCT* key) {
  Recorded recorded;
  if (RecordKey(wParam, key, kAppendKey, recorded)) PlaceRecorded(Place::Append, recorded);
}

// RecordKey runs before PlaceRecorded looks for a selection, so a press is remembered even when no
// row is selected and nothing is inserted.
void CMacroControlUI::InsertKeyEventBefore(WPARAM wParam, const KBDLLHOOKSTRUCT* key) {
  Recorded recorded;
  if (RecordKey(wParam, key, kBeforeKey, recorded)) PlaceRecorded(Place::Before, recorded);
}

// As each new row becomes the selected one, a series of keys ends up below the original row in
// typing order.
void CMacroControlUI::InsertKeyEventAfter(WPARAM wParam, const KBDLLHOOKSTRUCT* key) {
  Recorded recorded;
  if (RecordKey(wParam, key, kAfterKey, recorded)) PlaceRecorded(Place::After, recorded);
}

void CMacroControlUI::ReplaceWithKeyEvent(WPARAM wParam, const KBDLLHOOKSTRUCT* key) {
  CListUI* list = ActionList();
  if (list != nullptr && list->GetCount() >= m_nMaxEvents) {
    AddLimitPlaceholder();
    return;
  }
  // Leaves before RecordKey, so the repeat state stays untouched: a key still held when a row gets
  // selected can pass with its next auto-repeat.
  if (list == nullptr || list->GetCurSel() < 0) return;
  Recorded recorded;
  if (RecordKey(wParam, key, kReplaceKey, recorded)) ReplaceRecorded(recorded);
}

// With following on, RecordMouse may add move rows of its own first; PlaceRecorded therefore
// counts the rows only afterwards.
void CMacroControlUI::AppendMouseEvent(WPARAM wParam, const MSLLHOOKSTRUCT* mouse) {
  Recorded recorded;
  if (RecordMouse(wParam, mouse, kAppendMouse, recorded)) PlaceRecorded(Place::Append, recorded);
}

void CMacroControlUI::InsertMouseEventBefore(WPARAM wParam, const MSLLHOOKSTRUCT* mouse) {
  Recorded recorded;
  if (RecordMouse(wParam, mouse, kBeforeMouse, recorded)) PlaceRecorded(Place::Before, recorded);
}

void CMacroControlUI::InsertMouseEventAfter(WPARAM wParam, const MSLLHOOKSTRUCT* mouse) {
  Recorded recorded;
  if (RecordMouse(wParam, mouse, kAfterMouse, recorded)) PlaceRecorded(Place::After, recorded);
}

// The selection is checked first, so a message without a target row is not remembered as the last
// one.
void CMacroControlUI::ReplaceWithMouseEvent(WPARAM wParam, const MSLLHOOKSTRUCT* mouse) {
  CListUI* list = ActionList();
  if (list == nullptr || list->GetCurSel() < 0) return;
  Recorded recorded;
  if (RecordMouse(wParam, mouse, kReplaceMouse, recorded)) ReplaceRecorded(recorded);
}
