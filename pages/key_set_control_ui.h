// CKeySetControlUI: the key assignment page of the keyboard's and the mouse's device page (element
// "KeySetControlItem"), a horizontal layout whose children come from the skin and are addressed by
// name. The page converts between its controls and a KeyFunction record: ShowKeyFunction puts a
// record into the controls, ReadKeyFunction builds one from them. It knows nothing of devices:
// the device hands it the selected key's current and default records and stores what the page
// builds; the main window routes the page's notifications and captured keystrokes to it.
//
// A control the skin lacks (or one of another kind than expected) is never touched: setters do
// nothing, getters answer -1 or an empty text. Selections made by the page's operations raise no
// notification, so showing a record never looks like a user's change.
#pragma once

#include <vector>

#include "pages/key_tables.h"
#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "platform/dui/list.h"

// The function of an item of "keyset_function_combo" (its user data as decimal text) and the page
// of "function_switch_tablayout" that edits it.
enum KeyFunctionIndex : int {
  kKeyFunctionDefault = 0,
  kKeyFunctionMouseButton = 1,  // "keyset_mousekey_combo": MouseButtonKeyTable
  kKeyFunctionPointerMove = 2,  // direction combo, count, delay and speed edits: type 0x11
  kKeyFunctionWheel = 3,        // direction combo, count, delay and speed edits: type 0x12
  kKeyFunctionDpi = 4,          // "keyset_mousedpi_combo": DpiKeyTable
  kKeyFunctionFire = 5,         // interval and count edits: type 0x14
  kKeyFunctionKeyboardKey = 6,  // modifier options and the key name edit: type 0x20
  kKeyFunctionMedia = 7,        // "keyset_media_combo": MediaKeyTable
  kKeyFunctionSystem = 8,       // "keyset_system_combo": SystemKeyTable
  kKeyFunctionMacro = 9,        // macro and run-mode combos, repeat count: 0x70 or 0x71
  kKeyFunctionGunKey = 10,      // "keyset_gunkey_combo": type 0x72
  kKeyFunctionShortcut = 11,    // "keyset_combokey_combo": ShortcutKeyTable
  kKeyFunctionCount = 12,
};

// The page's named child controls, in lookup order.
enum class KeySetControl : int {
  Layout,               // "keyset_layout": the whole editing area
  FunctionCombo,        // "keyset_function_combo"
  DefaultButton,        // "key_butt_keydefalut"
  SaveButton,           // "key_butt_keysave"
  CancelButton,         // "key_butt_keycancel"
  ProfileSaveButton,    // "key_butt_prosave"
  FunctionTabs,         // "function_switch_tablayout"
  MouseKeyCombo,        // "keyset_mousekey_combo"
  MoveDirectionCombo,   // "keyset_mouseswing_combo"
  MoveCountEdit,        // "keyset_mouseswing_num_edit"
  MoveDelayEdit,        // "keyset_mouseswing_delay_edit"
  MoveSpeedEdit,        // "keyset_mouseswing_speed_edit"
  WheelDirectionCombo,  // "keyset_mousewheel_combo"
  WheelCountEdit,       // "keyset_mousewheel_num_edit"
  WheelDelayEdit,       // "keyset_mousewheel_delay_edit"
  WheelSpeedEdit,       // "keyset_mousewheel_speed_edit"
  DpiCombo,             // "keyset_mousedpi_combo"
  FireIntervalEdit,     // "keyset_mousefire_interval_edit"
  FireCountEdit,        // "keyset_mousefire_num_edit"
  KeyTextEdit,          // "keyset_keyboard_text_edit"
  MediaCombo,           // "keyset_media_combo"
  SystemCombo,          // "keyset_system_combo"
  MacroCombo,           // "keyset_macro_combo"
  MacroRunModeCombo,    // "keyset_macro_over_combo": items 0..3 run modes, 4 repeat
  MacroCycleLayout,     // "keyset_macro_cycle_layout"
  MacroCycleEdit,       // "keyset_macro_cycle_edit"
  GunKeyCombo,          // "keyset_gunkey_combo"
  ShortcutCombo,        // "keyset_combokey_combo"
  Count,
};

// The skin name of a page control.
LPCTSTR KeySetControlName(KeySetControl control);

class CKeySetControlUI : public DuiLib::CHorizontalLayoutUI {
 public:
  static constexpr int kPictureKeyCount = 126;  // "keyboard_key_0" .. "keyboard_key_125"
  static constexpr int kModifierOptionCount = 5;  // "key_ComBox_check_0" (none), Ctrl, Shift, Alt, Win
  static constexpr int kRunModeRepeat = 4;        // the run-mode item that repeats a number of times

  // Looks the named controls up, gives the page's option groups names of its own (two device pages
  // in one window must not share them) and writes "50" and "2" into the fire edits.
  void InitControls();
  // Stores the DeviceKind; a keyboard (1) hides the function items of DPI and gun key.
  void SetDeviceKind(int kind);
  int GetDeviceKind() const { return m_deviceKind; }
  // Kept for the main window; the page itself does not use it.
  void SetMainWindow(HWND window) { m_mainWindow = window; }
  HWND GetMainWindow() const { return m_mainWindow; }

  // "keyset_macro_combo" in step with the device's macro list (the item index is the macro
  // number). Fill replaces every item and selects none; names are shown as written, never
  // translated. Remove and Rename ignore an index that is no item and Rename an empty name.
  void FillMacroCombo(std::vector<DuiLib::CDuiString> names);
  void AddMacroComboItem(LPCTSTR name);
  void RemoveMacroComboItem(int index);
  void RenameMacroComboItem(int index, LPCTSTR name);

  // Stores the key's records and shows the current one.
  void SetKeyFunction(const KeyFunctionPair& records);
  void ShowDefaultKeyFunction() { ShowKeyFunction(m_default); }
  void ShowCurrentKeyFunction() { ShowKeyFunction(m_current); }
  // Replaces the current record; the controls are not touched.
  void SetCurrentKeyFunction(const KeyFunction& record) { m_current = record; }
  const KeyFunction& GetCurrentKeyFunction() const { return m_current; }
  const KeyFunction& GetDefaultKeyFunction() const { return m_default; }
  // Builds a record from the controls of the selected function, stores it as the current record
  // and returns both records. Type, p1 and p2 are built; the key code and reserved byte stay the
  // current record's (the default function gives the default record whole). A function whose
  // controls the skin lacks, or no selected function, keeps the current record. Typed numbers
  // are clamped to their field and the edit then shows the value used.
  KeyFunctionPair ReadKeyFunction();
  // Shows a record: selects its function item and tab page and fills that page's controls; a
  // record equal to the default shows the default function; a record no function shows hides
  // "keyset_layout".
  void ShowKeyFunction(const KeyFunction& record);

  void ShowKeySetLayout(bool show);
  void SelectFunctionItem(int item);
  int GetSelectedFunctionItem();
  // The item's user data as a number; -1 when it is empty or there is no such item.
  int GetFunctionOfItem(int item);
  // The first item whose user data reads as function; -1 when none.
  int FindFunctionItem(int function);
  void SelectFunctionTab(int function);

  // Selects picture option index alone (none outside 0..125); the selected option's user data
  // becomes the key name text and is written into "keyset_keyboard_text_edit".
  void SelectPictureKey(int index);
  int GetSelectedPictureKey();
  void ShowSelectedKeyText();
  const DuiLib::CDuiString& GetKeyNameText() const { return m_keyName; }
  // Writes the display text of a language key (resolved through the hidden label "text_test")
  // into "keyset_keyboard_text_edit"; an empty key clears it.
  void ShowKeyName(LPCTSTR languageKey);
  // Unselects the five modifier options, then selects option i (none for i outside 0..4).
  void SelectModifierOption(int i);
  int GetModifierOption();
  int GetMacroRunMode() { return GetComboSelection(KeySetControl::MacroRunModeCombo); }
  void ShowMacroCycleLayout(bool show);
  // Enables "key_butt_keysave", "key_butt_keycancel" and "key_butt_prosave".
  void EnableKeyButtons(bool enable);

  // Plain accessors of the cached combos and edits. Selecting an index that is no item selects
  // none. A control of another kind than the accessor's counts as missing.
  void SelectComboItem(KeySetControl combo, int item);
  int GetComboSelection(KeySetControl combo);
  void SetEditText(KeySetControl edit, LPCTSTR text);
  DuiLib::CDuiString GetEditText(KeySetControl edit);

 private:
  DuiLib::CControlUI* Control(KeySetControl control);
  template <class T>
  T* ControlAs(KeySetControl control) {
    return dynamic_cast<T*>(Control(control));
  }
  DuiLib::COptionUI* NumberedOption(LPCTSTR prefix, int index);
  // The value of an edit clamped to [low, high]; rewrites the edit when it does not show that
  // value. False without the edit.
  bool ReadClampedEdit(KeySetControl edit, int low, int high, int* value);
  // Builds type, p1 and p2 of the function f into record; false keeps the current record.
  bool BuildFunction(int f, KeyFunction* record);
  void ShowKeyboardKey(const KeyFunction& record, int* f);

  DuiLib::CDuiString m_keyName;  // user data of the picture option last selected
  DuiLib::CControlUI* m_controls[static_cast<int>(KeySetControl::Count)] = {};
  KeyFunction m_current;
  KeyFunction m_default;
  HWND m_mainWindow = nullptr;
  int m_deviceKind = 0;
  bool m_groupsRenamed = false;
};

// The control factory registered under "CKeySetControlUI".
DuiLib::CControlUI* CreateKeySetControlUI();
