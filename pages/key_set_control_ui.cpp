/*
 * Shows a key's function record in the page's controls and builds a record back from them.
 * SetKeyFunction stores the current and default records and shows the current one; ReadKeyFunction
 * finds the selected function's number and lets BuildFunction fill a copy from that function's
 * controls. The same numbers link the function combo's user data, the tabs and the table
 * functions. Controls are reached through KeySetControl and a per-page cache, and the code
 * tolerates missing ones. InitControls belongs before the page is used, since it gives the option
 * groups names of their own and fills the start values.
 */
#include "pages/key_set_control_ui.h"

#include <climits>
#include <cwctype>
#include <new>
#include <string>

#include "pages/control_lookup.h"

using namespace DuiLib;

namespace {

constexpr int kKeyboardKind = 1;  // DeviceKind of a wired keyboard

// Indexed by KeySetControl, so the order must match the enum. The assertion below checks the count
// alone: two swapped names would compile and make two controls trade places. The names are also
// the lookup keys, so a spelling changed here and not in the skin loses the control.
constexpr LPCTSTR kControlNames[] = {
    L"keyset_layout",
    L"keyset_function_combo",
    L"key_butt_keydefalut",
    L"key_butt_keysave",
    L"key_butt_keycancel",
    L"key_butt_prosave",
    L"function_switch_tablayout",
    L"keyset_mousekey_combo",
    L"keyset_mouseswing_combo",
    L"keyset_mouseswing_num_edit",
    L"keyset_mouseswing_delay_edit",
    L"keyset_mouseswing_speed_edit",
    L"keyset_mousewheel_combo",
    L"keyset_mousewheel_num_edit",
    L"keyset_mousewheel_delay_edit",
    L"keyset_mousewheel_speed_edit",
    L"keyset_mousedpi_combo",
    L"keyset_mousefire_interval_edit",
    L"keyset_mousefire_num_edit",
    L"keyset_keyboard_text_edit",
    L"keyset_media_combo",
    L"keyset_system_combo",
    L"keyset_macro_combo",
    L"keyset_macro_over_combo",
    L"keyset_macro_cycle_layout",
    L"keyset_macro_cycle_edit",
    L"keyset_gunkey_combo",
    L"keyset_combokey_combo",
};
static_assert(std::size(kControlNames) == static_cast<size_t>(KeySetControl::Count), "one name per control");

constexpr LPCTSTR kPicturePrefix = L"keyboard_key_";
constexpr LPCTSTR kModifierPrefix = L"key_ComBox_check_";

// Field limits of the typed numbers. The device reads each as one byte or less, so a value past
// its field is clamped rather than cut to its low bits.
constexpr int kFireIntervalMin = 10;
constexpr int kNibbleMax = 15;       // delay and speed of moves and wheel turns
constexpr int kMoveCountMax = 127;   // 7 bits beside the direction bit
constexpr int kWheelCountMin = 1;    // 0 in the second direction would read as -128
constexpr int kRepeatCountMin = 1;

// A decimal number as the page reads typed text and user data: leading blanks, an optional sign,
// the leading digits; a text without digits reads as 0; values past int saturate.
int ReadNumber(const CDuiString& text) {
  const std::wstring& s = text.str();
  size_t i = 0;
  while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) negative = s[i++] == L'-';
  long long value = 0;
  for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
    value = value * 10 + (s[i] - L'0');
    // Holding the value at INT_MAX + 1 stops long input from overflowing and still leaves room for
    // INT_MIN: "-99999999999" ends at -2147483648, and the same digits without the sign at
    // 2147483647.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

CDuiString Decimal(int value) { return CDuiString(std::to_wstring(value)); }

// Delay in the high four bits, speed in the low four: delay 3 and speed 5 give 0x35. Both must be
// 0..15, or a larger speed would spill into the delay.
BYTE DelaySpeed(int delay, int speed) { return static_cast<BYTE>(delay << 4 | speed); }

// The table a table function reads and shows, with its combo.
struct TableFunction {
  int function;
  KeySetControl combo;
  // Combo item n stands for row n, because BuildFunction uses the selected index as the row. The
  // items of the combo and the rows must therefore keep the same order. The span does not own the
  // rows.
  std::span<const KeyFunction> rows;
};

const TableFunction kTableFunctions[] = {
    {kKeyFunctionMouseButton, KeySetControl::MouseKeyCombo, MouseButtonKeyTable},
    {kKeyFunctionDpi, KeySetControl::DpiCombo, DpiKeyTable},
    {kKeyFunctionMedia, KeySetControl::MediaCombo, MediaKeyTable},
    {kKeyFunctionSystem, KeySetControl::SystemCombo, SystemKeyTable},
    {kKeyFunctionShortcut, KeySetControl::ShortcutCombo, ShortcutKeyTable},
};

// Null means that the function has no table and is built from its own fields in BuildFunction's
// switch.
const TableFunction* TableOf(int function) {
  for (const TableFunction& t : kTableFunctions) {
    if (t.function == function) return &t;
  }
  return nullptr;
}

int g_pageInstances = 0;  // numbers the option groups of each page; pages live on the UI thread

}  // namespace

// A value outside the enum, Count included, gives an empty name.
LPCTSTR KeySetControlName(KeySetControl control) {
  const int i = static_cast<int>(control);
  return i >= 0 && i < static_cast<int>(KeySetControl::Count) ? kControlNames[i] : L"";
}

CControlUI* CKeySetControlUI::Control(KeySetControl control) {
  const int i = static_cast<int>(control);
  if (i < 0 || i >= static_cast<int>(KeySetControl::Count)) return nullptr;
  // The slot in m_controls keeps the result for later calls; a missing control gives null, which
  // callers have to check.
  return pages::CachedPageControl(this, m_controls[i], kControlNames[i]);
}

// Joins prefix and number, so "keyboard_key_" and 12 look for "keyboard_key_12". These options
// have no slot in m_controls and are searched on each call.
COptionUI* CKeySetControlUI::NumberedOption(LPCTSTR prefix, int index) {
  CDuiString name;
  name.Format(L"%s%d", prefix, index);
  return pages::FindPageControl<COptionUI>(this, name);
}

void CKeySetControlUI::InitControls() {
  for (int i = 0; i < static_cast<int>(KeySetControl::Count); ++i) Control(static_cast<KeySetControl>(i));
  // The renaming must happen once per page: a second pass would add another suffix to names that
  // already have one.
  if (!m_groupsRenamed) {
    m_groupsRenamed = true;
    const int instance = ++g_pageInstances;
    auto rename = [instance](COptionUI* option) {
      if (option == nullptr || CDuiString(option->GetGroup()).IsEmpty()) return;
      CDuiString group;
      // DuiLib options of one group exclude each other across a window, so two pages with equal
      // group names would clear each other's choice. Group "keys" becomes "keys:1" on the first
      // page and "keys:2" on the second.
      group.Format(L"%s:%d", option->GetGroup(), instance);
      option->SetGroup(group);
    };
    for (int i = 0; i < kPictureKeyCount; ++i) rename(NumberedOption(kPicturePrefix, i));
    for (int i = 0; i < kModifierOptionCount; ++i) rename(NumberedOption(kModifierPrefix, i));
  }
  SetEditText(KeySetControl::FireIntervalEdit, L"50");
  SetEditText(KeySetControl::FireCountEdit, L"2");
}

void CKeySetControlUI::SetDeviceKind(int kind) {
  m_deviceKind = kind;
  if (kind != kKeyboardKind) return;
  auto* combo = ControlAs<CComboUI>(KeySetControl::FunctionCombo);
  if (combo == nullptr) return;
  for (int item = 0; item < combo->GetCount(); ++item) {
    const int function = GetFunctionOfItem(item);
    // The items are hidden and not removed, so the indexes of the others stay as they were.
    if (function == kKeyFunctionDpi || function == kKeyFunctionGunKey) combo->GetItemAt(item)->SetVisible(false);
  }
}

// Macro combo --------------------------------------------------------------------------------

void CKeySetControlUI::FillMacroCombo(std::vector<CDuiString> names) {
  auto* combo = ControlAs<CComboUI>(KeySetControl::MacroCombo);
  if (combo == nullptr) return;
  combo->SelectItem(-1, false, false);
  combo->RemoveAll();
  // The names must come in macro order, because an item's index is the macro number that
  // BuildFunction stores in p1.
  for (const CDuiString& name : names) AddMacroComboItem(name);
  combo->SelectItem(-1, false, false);
}

void CKeySetControlUI::AddMacroComboItem(LPCTSTR name) {
  auto* combo = ControlAs<CComboUI>(KeySetControl::MacroCombo);
  if (combo == nullptr) return;
  auto* item = new CListLabelElementUI;
  item->SetResourceText(false);  // a macro's name is the user's text, not a language key
  item->SetText(name);
  item->SetFixedHeight(30);
  // The combo takes over the item when Add succeeds; after a failure it still belongs to this
  // method and has to be freed.
  if (!combo->Add(item)) delete item;
}

void CKeySetControlUI::RemoveMacroComboItem(int index) {
  auto* combo = ControlAs<CComboUI>(KeySetControl::MacroCombo);
  if (combo == nullptr || index < 0 || index >= combo->GetCount()) return;
  // Removing the selected item must not select a neighbour with a notification: the main window
  // would assign that other macro to the key.
  if (combo->GetCurSel() == index) combo->SelectItem(-1, false, false);
  // The items behind it move up one place, and with them the macro numbers they stand for.
  combo->RemoveAt(index);
}

void CKeySetControlUI::RenameMacroComboItem(int index, LPCTSTR name) {
  auto* combo = ControlAs<CComboUI>(KeySetControl::MacroCombo);
  if (combo == nullptr || index < 0 || index >= combo->GetCount() || name == nullptr || *name == 0) return;
  combo->GetItemAt(index)->SetText(name);
}

// Records ------------------------------------------------------------------------------------

void CKeySetControlUI::SetKeyFunction(const KeyFunctionPair& records) {
  m_current = records.current;
  // Both records must be set before showing, because ShowKeyFunction compares the record with
  // m_default.
  m_default = records.defaults;
  ShowKeyFunction(m_current);
}

// Reads the number in an edit and limits it to low..high. Returns false, with value untouched,
// when the edit is missing.
bool CKeySetControlUI::ReadClampedEdit(KeySetControl edit, int low, int high, int* value) {
  if (ControlAs<CEditUI>(edit) == nullptr) return false;
  const CDuiString text = GetEditText(edit);
  int v = ReadNumber(text);
  if (v < low) v = low;
  if (v > high) v = high;
  // The edit is rewritten when its text differs from the value used, so the user sees what will be
  // stored: with a limit of 255, "300" turns into "255" and "007" into "7".
  if (text != Decimal(v)) SetEditText(edit, Decimal(v));
  *value = v;
  return true;
}

// Fills record from the controls of function f. The record comes in as a copy of the current one,
// so a field left alone keeps its present value. False means that the controls do not describe a
// function, and ReadKeyFunction then drops the copy.
bool CKeySetControlUI::BuildFunction(int f, KeyFunction* record) {
  if (const TableFunction* table = TableOf(f)) {
    const int row = GetComboSelection(table->combo);
    // With nothing selected the row is -1, so the key keeps its function.
    if (row < 0 || row >= static_cast<int>(table->rows.size())) return false;
    record->type = table->rows[row].type;
    record->p1 = table->rows[row].p1;
    record->p2 = table->rows[row].p2;
    return true;
  }
  switch (f) {
    case kKeyFunctionPointerMove:
    case kKeyFunctionWheel: {
      const bool wheel = f == kKeyFunctionWheel;
      const KeySetControl directionCombo = wheel ? KeySetControl::WheelDirectionCombo : KeySetControl::MoveDirectionCombo;
      if (ControlAs<CComboUI>(directionCombo) == nullptr) return false;
      int delay = 0, speed = 0;
      if (!ReadClampedEdit(wheel ? KeySetControl::WheelDelayEdit : KeySetControl::MoveDelayEdit, 0, kNibbleMax, &delay) ||
          !ReadClampedEdit(wheel ? KeySetControl::WheelSpeedEdit : KeySetControl::MoveSpeedEdit, 0, kNibbleMax, &speed)) {
        return false;
      }
      const KeySetControl countEdit = wheel ? KeySetControl::WheelCountEdit : KeySetControl::MoveCountEdit;
      // Checked ahead of the first write to the record, because the result of reading the count
      // further down is not tested.
      if (ControlAs<CEditUI>(countEdit) == nullptr) return false;
      record->type = wheel ? KeyFunctionType::Wheel : KeyFunctionType::PointerMove;
      record->p1 = DelaySpeed(delay, speed);
      const int direction = GetComboSelection(directionCombo);
      if (direction != 0 && direction != 1) return true;  // no direction: the count stays
      int count = 0;
      ReadClampedEdit(countEdit, wheel ? kWheelCountMin : 0, kMoveCountMax, &count);
      if (direction == 0) {
        record->p2 = static_cast<BYTE>(count);
      } else {
        // The wheel's second direction is the count negated (a signed byte); a move keeps the
        // count with the direction in bit 7.
        record->p2 = static_cast<BYTE>((wheel ? 128 - count : count) | 0x80);
      }
      return true;
    }
    case kKeyFunctionFire: {
      int interval = 0, count = 0;
      // The count edit is checked before the interval is read, so a page without it leaves the
      // interval text alone.
      if (ControlAs<CEditUI>(KeySetControl::FireCountEdit) == nullptr ||
          !ReadClampedEdit(KeySetControl::FireIntervalEdit, kFireIntervalMin, 255, &interval) ||
          !ReadClampedEdit(KeySetControl::FireCountEdit, 0, 255, &count)) {
        return false;
      }
      record->type = KeyFunctionType::Fire;
      record->p1 = static_cast<BYTE>(interval);
      record->p2 = static_cast<BYTE>(count);
      return true;
    }
    case kKeyFunctionKeyboardKey: {
      if (ControlAs<CEditUI>(KeySetControl::KeyTextEdit) == nullptr) return false;
      const int option = GetModifierOption();
      const CDuiString text = GetEditText(KeySetControl::KeyTextEdit);
      // The word "Null", in any case, counts as no key. Together with a chosen modifier option it
      // gives a record with p2 = 0.
      const bool noKey = text.IsEmpty() || text.CompareNoCase(L"Null") == 0;
      if (option == -1 && noKey) return false;
      record->type = KeyFunctionType::Key;
      // Options 1 to 4 become the bits 1, 2, 4 and 8, so option 3 gives 4. Option 0 and no option
      // both give 0, no modifier.
      record->p1 = option >= 1 && option <= 4 ? static_cast<BYTE>(1 << (option - 1)) : 0;
      if (noKey) {
        record->p2 = 0;
      } else {
        const int row = FindKeyboardKeyByShortName(text);
        if (row >= 0 && KeyboardKeyTable[row].type == KeyFunctionType::Key) record->p2 = KeyboardKeyTable[row].p2;
      }
      return true;
    }
    case kKeyFunctionMacro: {
      auto* macros = ControlAs<CComboUI>(KeySetControl::MacroCombo);
      if (macros == nullptr || ControlAs<CComboUI>(KeySetControl::MacroRunModeCombo) == nullptr) return false;
      const int macro = macros->GetCurSel();
      // The macro number travels in one byte: a higher one would name another macro.
      if (macro < 0 || macro >= macros->GetCount() || macro > 255) return false;
      const int mode = GetMacroRunMode();
      // Repeating has a record type of its own because p2 can hold one thing: the number of runs
      // here, the run mode for the other type.
      if (mode == kRunModeRepeat) {
        int runs = 0;
        if (!ReadClampedEdit(KeySetControl::MacroCycleEdit, kRepeatCountMin, 255, &runs)) return false;
        record->type = KeyFunctionType::MacroRepeat;
        record->p2 = static_cast<BYTE>(runs);
      } else {
        record->type = KeyFunctionType::Macro;
        // Without a valid mode the macro is stored with mode 0.
        record->p2 = mode >= 0 && mode < kRunModeRepeat ? static_cast<BYTE>(mode) : 0;
      }
      record->p1 = static_cast<BYTE>(macro);
      return true;
    }
    case kKeyFunctionGunKey: {
      if (ControlAs<CComboUI>(KeySetControl::GunKeyCombo) == nullptr) return false;
      const int slot = GetComboSelection(KeySetControl::GunKeyCombo);
      record->type = KeyFunctionType::GunKey;
      record->p1 = slot >= 0 && slot <= 255 ? static_cast<BYTE>(slot) : 0xFF;  // 0xFF: no slot chosen
      record->p2 = 0;
      return true;
    }
    default:
      return false;
  }
}

KeyFunctionPair CKeySetControlUI::ReadKeyFunction() {
  const int item = GetSelectedFunctionItem();
  if (item >= 0) {
    // An item of 0 or more proves that the combo exists, since GetSelectedFunctionItem gives -1
    // without one; that is why the pointer is used unchecked.
    const int f = ReadNumber(ControlAs<CComboUI>(KeySetControl::FunctionCombo)->GetItemAt(item)->GetUserData());
    if (f > kKeyFunctionDefault && f < kKeyFunctionCount) {
      // BuildFunction works on a copy, so a function whose controls are incomplete leaves
      // m_current as it was.
      KeyFunction record = m_current;
      if (BuildFunction(f, &record)) m_current = record;
    } else {
      m_current = m_default;  // the default function, and any item of an unknown function
    }
  }
  return KeyFunctionPair{m_current, m_default};
}

// Shows a key record by its modifier byte p1: 1 to 8 selects a modifier option and a key, above 8
// switches f to the shortcut function, and 0 is a plain key. f tells the caller which item and tab
// to select.
void CKeySetControlUI::ShowKeyboardKey(const KeyFunction& record, int* f) {
  *f = kKeyFunctionKeyboardKey;
  if (record.p1 >= 1 && record.p1 <= 8) {
    // A single left modifier selects its option; a combination of them shows option 0.
    int option = 0;
    for (int row = 0; row < 4; ++row) {
      const KeyFunction& k = KeyboardKeyTable[row];
      // Row n belongs to option n + 1. A p1 of 3 combines the bits 1 and 2, equals no single bit
      // and so leaves option 0.
      if (k.type == KeyFunctionType::Key && k.p2 == 0 && k.p1 == record.p1) option = row + 1;
    }
    SelectModifierOption(option);
    int key = -1;
    // The search for the key starts behind the first eight rows and stops at the first match.
    for (int row = 8; row < kKeyboardKeyCount && key < 0; ++row) {
      const KeyFunction& k = KeyboardKeyTable[row];
      if (k.type == KeyFunctionType::Key && k.p1 == 0 && k.p2 == record.p2) key = row;
    }
    ShowKeyName(key >= 0 ? KeyboardKeyLabel(key) : L"");
  } else if (record.p1 > 8) {
    *f = kKeyFunctionShortcut;
    const int row = FindKeyFunctionRow(ShortcutKeyTable, record, false);
    if (row >= 0) SelectComboItem(KeySetControl::ShortcutCombo, row);
  } else {
    int key = -1;
    for (int row = 0; row < kKeyboardKeyCount && key < 0; ++row) {
      if (KeyboardKeyTable[row].p1 == 0 && KeyboardKeyTable[row].p2 == record.p2) key = row;
    }
    if (key >= 0) {
      SelectModifierOption(0);
      ShowKeyName(KeyboardKeyLabel(key));
    } else {
      // A usage no row names: the key is shown empty, and so is the current record.
      SelectModifierOption(-1);
      ShowKeyName(L"");
      // SetKeyFunction passes m_current itself as record, so record may change with these lines
      // and must not be read for its old values afterwards. The type stays; p1 and p2 become 0.
      m_current = record;
      m_current.p1 = 0;
      m_current.p2 = 0;
    }
  }
}

// Fills the controls of the record's function, then selects its item and tab. The controls are set
// through SelectComboItem and SetEditText, and f stays -1 for a type that has no place on the
// page.
void CKeySetControlUI::ShowKeyFunction(const KeyFunction& record) {
  if (Control(KeySetControl::Layout) == nullptr) return;  // without its editing area the page shows nothing
  // A record equal to the default shows as the default function, whatever its type. Reading the
  // page back then gives m_default, which is the same record.
  const KeyFunctionType t = record == m_default ? KeyFunctionType::Default : record.type;
  int f = -1;
  switch (t) {
    case KeyFunctionType::Default:
      f = kKeyFunctionDefault;
      break;
    case KeyFunctionType::MouseButton:
    case KeyFunctionType::Dpi:
    case KeyFunctionType::Media:
    case KeyFunctionType::System: {
      f = t == KeyFunctionType::MouseButton ? kKeyFunctionMouseButton
          : t == KeyFunctionType::Dpi       ? kKeyFunctionDpi
          : t == KeyFunctionType::Media     ? kKeyFunctionMedia
                                            : kKeyFunctionSystem;
      // Used without a null check: each of the four functions chosen above has an entry in
      // kTableFunctions. A new type added to these cases needs an entry too.
      const TableFunction* table = TableOf(f);
      const int row = FindKeyFunctionRow(table->rows, record, false);
      if (row >= 0) SelectComboItem(table->combo, row);  // no such row: the combo keeps its item
      break;
    }
    case KeyFunctionType::PointerMove:
    case KeyFunctionType::Wheel: {
      const bool wheel = t == KeyFunctionType::Wheel;
      f = wheel ? kKeyFunctionWheel : kKeyFunctionPointerMove;
      // The reverse of DelaySpeed: 0x35 shows delay 3 and speed 5.
      SetEditText(wheel ? KeySetControl::WheelDelayEdit : KeySetControl::MoveDelayEdit, Decimal(record.p1 >> 4));
      SetEditText(wheel ? KeySetControl::WheelSpeedEdit : KeySetControl::MoveSpeedEdit, Decimal(record.p1 & 15));
      const bool second = (record.p2 & 0x80) != 0;
      // The reverse of BuildFunction. For a wheel, 253 has the low bits 125, and 128 - 125 = 3;
      // for a move, 131 has the low bits 3. Bit 7 then selects the second direction.
      const int count = !second ? record.p2 : wheel ? 128 - (record.p2 & 0x7F) : record.p2 & 0x7F;
      SetEditText(wheel ? KeySetControl::WheelCountEdit : KeySetControl::MoveCountEdit, Decimal(count));
      SelectComboItem(wheel ? KeySetControl::WheelDirectionCombo : KeySetControl::MoveDirectionCombo, second ? 1 : 0);
      break;
    }
    case KeyFunctionType::Fire:
      f = kKeyFunctionFire;
      SetEditText(KeySetControl::FireIntervalEdit, Decimal(record.p1));
      SetEditText(KeySetControl::FireCountEdit, Decimal(record.p2));
      break;
    case KeyFunctionType::Key:
      ShowKeyboardKey(record, &f);
      break;
    case KeyFunctionType::Macro:
    case KeyFunctionType::MacroRepeat: {
      f = kKeyFunctionMacro;
      auto* macros = ControlAs<CComboUI>(KeySetControl::MacroCombo);
      // A record may name a macro that the combo does not list. Nothing is selected then, rather
      // than another macro.
      const bool valid = macros != nullptr && record.p1 < macros->GetCount();
      if (t == KeyFunctionType::Macro) {
        SelectComboItem(KeySetControl::MacroCombo, valid ? record.p1 : -1);
        SelectComboItem(KeySetControl::MacroRunModeCombo, valid ? record.p2 : -1);
        ShowMacroCycleLayout(false);
      } else {
        SelectComboItem(KeySetControl::MacroCombo, valid ? record.p1 : -1);
        if (!valid) SelectComboItem(KeySetControl::MacroRunModeCombo, -1);
        ShowMacroCycleLayout(valid);
        SetEditText(KeySetControl::MacroCycleEdit, Decimal(record.p2));
        SelectComboItem(KeySetControl::MacroRunModeCombo, kRunModeRepeat);
      }
      break;
    }
    case KeyFunctionType::GunKey:
      f = kKeyFunctionGunKey;
      SelectComboItem(KeySetControl::GunKeyCombo, record.p1);
      break;
    case KeyFunctionType::Shortcut:
      f = kKeyFunctionShortcut;
      SelectComboItem(KeySetControl::ShortcutCombo, -1);
      break;
    default:
      break;  // FN, GM, M1..M5 and the types only devices set are not edited here
  }
  // No item is found when f is still -1 or the combo has no entry for the function; the editing
  // area is then hidden.
  const int item = FindFunctionItem(f);
  if (item < 0) {
    ShowKeySetLayout(false);
    return;
  }
  ShowKeySetLayout(true);
  SelectFunctionItem(item);
  SelectFunctionTab(f);
}

// Function items and tabs --------------------------------------------------------------------

void CKeySetControlUI::ShowKeySetLayout(bool show) {
  if (CControlUI* layout = Control(KeySetControl::Layout)) layout->SetVisible(show);
}

void CKeySetControlUI::SelectFunctionItem(int item) { SelectComboItem(KeySetControl::FunctionCombo, item); }

int CKeySetControlUI::GetSelectedFunctionItem() { return GetComboSelection(KeySetControl::FunctionCombo); }

// The function number comes from the item's user data, so the items may stand in any order. A
// wrong index, or an item without data, gives -1.
int CKeySetControlUI::GetFunctionOfItem(int item) {
  auto* combo = ControlAs<CComboUI>(KeySetControl::FunctionCombo);
  if (combo == nullptr || item < 0 || item >= combo->GetCount()) return -1;
  const CDuiString& data = combo->GetItemAt(item)->GetUserData();
  return data.IsEmpty() ? -1 : ReadNumber(data);
}

int CKeySetControlUI::FindFunctionItem(int function) {
  auto* combo = ControlAs<CComboUI>(KeySetControl::FunctionCombo);
  // A negative function must be refused here: GetFunctionOfItem gives -1 for items without user
  // data, so a search for -1 would find one of those.
  if (combo == nullptr || function < 0) return -1;
  for (int item = 0; item < combo->GetCount(); ++item) {
    if (GetFunctionOfItem(item) == function) return item;
  }
  return -1;
}

void CKeySetControlUI::SelectFunctionTab(int function) {
  // The function number is used directly as the tab index, so the tabs must stand in the order of
  // the numbers.
  if (auto* tabs = ControlAs<CTabLayoutUI>(KeySetControl::FunctionTabs)) tabs->SelectItem(function);
}

// Picture keys, key name and modifiers -------------------------------------------------------

void CKeySetControlUI::SelectPictureKey(int index) {
  // Goes through all the keys, so an index outside the range clears the whole picture; the key
  // name and the edit then keep their text.
  for (int i = 0; i < kPictureKeyCount; ++i) {
    COptionUI* option = NumberedOption(kPicturePrefix, i);
    if (option == nullptr) continue;
    option->Selected(i == index, false);
    if (i == index) {
      // The option's user data is the key's name. It goes into the key text edit, and
      // BuildFunction looks it up from there when the page is read.
      m_keyName = option->GetUserData();
      ShowSelectedKeyText();
    }
  }
}

int CKeySetControlUI::GetSelectedPictureKey() {
  for (int i = 0; i < kPictureKeyCount; ++i) {
    COptionUI* option = NumberedOption(kPicturePrefix, i);
    if (option != nullptr && option->IsSelected()) return i;
  }
  return -1;
}

void CKeySetControlUI::ShowSelectedKeyText() { SetEditText(KeySetControl::KeyTextEdit, m_keyName); }

void CKeySetControlUI::ShowKeyName(LPCTSTR languageKey) {
  // The page's own label first; a page built without one may use the window's.
  CControlUI* label = pages::FindPageControl<CLabelUI>(this, L"text_test");
  // The cast gives null when the window's control of that name is not a label.
  if (label == nullptr && GetManager() != nullptr) label = dynamic_cast<CLabelUI*>(GetManager()->FindControl(L"text_test"));
  CDuiString text;
  if (label != nullptr) {
    label->SetText(languageKey != nullptr ? languageKey : L"");
    // The edit gets the text the label returns for the language key, not the key itself. Without a
    // label the edit is emptied.
    text = label->GetText();
  }
  SetEditText(KeySetControl::KeyTextEdit, text);
}

// Clears all modifier options before selecting one, so -1 or another index outside the range
// leaves none selected.
void CKeySetControlUI::SelectModifierOption(int i) {
  for (int option = 0; option < kModifierOptionCount; ++option) {
    if (COptionUI* o = NumberedOption(kModifierPrefix, option)) o->Selected(false, false);
  }
  if (i < 0 || i >= kModifierOptionCount) return;
  if (COptionUI* o = NumberedOption(kModifierPrefix, i)) o->Selected(true, false);
}

// Gives the lowest selected option, or -1. BuildFunction treats -1 differently from option 0:
// without a key text, -1 stores nothing, while option 0 stores a record without modifier and key.
int CKeySetControlUI::GetModifierOption() {
  for (int option = 0; option < kModifierOptionCount; ++option) {
    COptionUI* o = NumberedOption(kModifierPrefix, option);
    if (o != nullptr && o->IsSelected()) return option;
  }
  return -1;
}

void CKeySetControlUI::ShowMacroCycleLayout(bool show) {
  if (CControlUI* layout = Control(KeySetControl::MacroCycleLayout)) layout->SetVisible(show);
}

void CKeySetControlUI::EnableKeyButtons(bool enable) {
  for (KeySetControl button : {KeySetControl::SaveButton, KeySetControl::CancelButton, KeySetControl::ProfileSaveButton}) {
    if (CControlUI* c = Control(button)) c->SetEnabled(enable);
  }
}

// Plain accessors ----------------------------------------------------------------------------

void CKeySetControlUI::SelectComboItem(KeySetControl combo, int item) {
  auto* c = ControlAs<CComboUI>(combo);
  if (c == nullptr) return;
  // An item the combo does not have clears the selection. A gun key record with p1 = 0xFF
  // therefore shows as no slot when the combo has fewer than 256 items.
  c->SelectItem(item >= 0 && item < c->GetCount() ? item : -1, false, false);
}

int CKeySetControlUI::GetComboSelection(KeySetControl combo) {
  auto* c = ControlAs<CComboUI>(combo);
  // -1 stands both for a missing combo and for no selection; BuildFunction checks the control
  // itself where the two must differ.
  return c != nullptr ? c->GetCurSel() : -1;
}

void CKeySetControlUI::SetEditText(KeySetControl edit, LPCTSTR text) {
  if (auto* e = ControlAs<CEditUI>(edit)) e->SetText(text != nullptr ? text : L"");
}

CDuiString CKeySetControlUI::GetEditText(KeySetControl edit) {
  auto* e = ControlAs<CEditUI>(edit);
  // A missing edit reads like an empty one, which is why ReadClampedEdit looks for the control
  // first.
  return e != nullptr ? e->GetText() : CDuiString();
}

// Gives null when memory runs out, without an exception.
CControlUI* CreateKeySetControlUI() { return new (std::nothrow) CKeySetControlUI; }
