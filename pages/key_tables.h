// The key function vocabulary shared by the key page, the macro recorder and action list, the
// main window's key capture and the keyboard and mouse classes: the KeyFunction record, its
// types, the six tables of functions the key page offers, the keystroke table that maps what the
// keyboard hook reports to a keyboard-key row, and the language keys every key and function is
// shown under. Constant data, free of the user-interface layer.
#pragma once

#include <array>
#include <span>

#include "device_core/key_list_entry.h"
#include "platform/win/wintypes.h"

// What a key does: the type byte of a KeyFunction and of a stored KeyAssignment. Stored in
// profiles and sent to devices: never renumber. A record may carry any other byte a device
// reports; the enumeration has a fixed underlying type, so such values are kept as they are.
enum class KeyFunctionType : BYTE {
  Default = 0x00,        // shown as the key's default function
  MouseButton = 0x10,    // p1 button bit (0x01 left, 0x02 right, 0x04 middle, 0x08 back, 0x10 forward)
  PointerMove = 0x11,    // p1 delay << 4 | speed; p2 count (bits 0-6), bit 7 the second direction
  Wheel = 0x12,          // p1 delay << 4 | speed; p2 notches as a signed byte
  Dpi = 0x13,            // p1 1 up, 2 down, 3 cycle
  Fire = 0x14,           // p1 interval, p2 count
  DpiShift = 0x16,       // set by the mouse
  Key = 0x20,            // p1 HID modifier bits, p2 HID Keyboard/Keypad usage (0: modifiers alone)
  EditCommand = 0x22,    // p2 the edit command 0..8 (cut, copy, paste, undo, select all, find, new,
                         // save, open); set by the devices
  ShowWindow = 0x23,     // set by the devices
  Media = 0x30,          // p1, p2 the low and high byte of a HID consumer usage
  System = 0x40,         // p1 0x01 power, 0x02 sleep, 0x04 wake up
  Macro = 0x70,          // p1 macro index, p2 run mode 0..3
  MacroRepeat = 0x71,    // p1 macro index, p2 number of runs
  GunKey = 0x72,         // p1 gun slot
  FunctionLayer = 0xA0,  // the keyboard's FN, GM and FN2 keys
  Shortcut = 0xB0,       // set by the devices; shown on the shortcut tab
  MacroKey = 0xD0,       // the keyboard's M1 to M5: p1 0xA2, p2 1 to 5
};

// The key page's 6-byte key record. In KeyboardKeyTable the key code is the key's Windows
// virtual-key code (0x00FF: the key has none; 0x0101 and 0x0103 to 0x0105 are codes of the table's
// own); in the other tables it is the row's index; on the key page it is the code of the key being
// assigned. Two records are equal when type, p1 and p2 are: the key code and the reserved byte
// never take part in a comparison.
struct KeyFunction {
  WORD keyCode = 0;
  KeyFunctionType type = KeyFunctionType::Default;
  BYTE p1 = 0;
  BYTE p2 = 0;
  BYTE reserved = 0;

  // The packed form profiles and devices keep: type << 16 | p1 << 8 | p2.
  constexpr DWORD Assignment() const {
    return static_cast<DWORD>(type) << 16 | static_cast<DWORD>(p1) << 8 | p2;
  }
  static constexpr KeyFunction FromAssignment(DWORD assignment, WORD keyCode = 0) {
    return KeyFunction{keyCode, static_cast<KeyFunctionType>((assignment >> 16) & 0xFF),
                       static_cast<BYTE>((assignment >> 8) & 0xFF), static_cast<BYTE>(assignment & 0xFF), 0};
  }
  friend constexpr bool operator==(const KeyFunction& a, const KeyFunction& b) {
    return a.type == b.type && a.p1 == b.p1 && a.p2 == b.p2;
  }
};
static_assert(sizeof(KeyFunction) == 6, "a key record is 6 bytes");

// How key functions travel between the key page and the devices: a key's current function and
// its default (12 bytes).
struct KeyFunctionPair {
  KeyFunction current;
  KeyFunction defaults;
};
static_assert(sizeof(KeyFunctionPair) == 12, "a key's pair of records is 12 bytes");

// The key page's 12-byte record and a key-assignment entry are the same bytes: each half is the
// 16-bit position (the record's key code), type, byte 1, byte 2 and a spare byte.
constexpr KeyFunctionPair ToKeyFunctions(const KeyListEntry& e) {
  return {{e.keyIndex, static_cast<KeyFunctionType>(e.type), e.code1, e.code2, 0},
          {e.defaultKeyIndex, static_cast<KeyFunctionType>(e.defaultType), e.defaultCode1, e.defaultCode2, 0}};
}
constexpr KeyListEntry ToKeyListEntry(const KeyFunctionPair& r) {
  KeyListEntry e;
  e.keyIndex = r.current.keyCode;
  e.type = static_cast<BYTE>(r.current.type);
  e.code1 = r.current.p1;
  e.code2 = r.current.p2;
  e.defaultKeyIndex = r.defaults.keyCode;
  e.defaultType = static_cast<BYTE>(r.defaults.type);
  e.defaultCode1 = r.defaults.p1;
  e.defaultCode2 = r.defaults.p2;
  return e;
}

// One row of ScanCodeTable: a key as the low-level keyboard hook reports it.
struct ScanCodeEntry {
  WORD keyCode = 0;   // the KeyboardKeyTable row's key code
  BYTE scanCode = 0;  // scan code set 1 make code (without the E0 prefix)
  BYTE extended = 0;  // 1: the hook reports the key with its extended bit
};

// Row counts.
inline constexpr int kShortcutKeyCount = 11;
inline constexpr int kMouseButtonKeyCount = 5;
inline constexpr int kDpiKeyCount = 3;
inline constexpr int kSystemKeyCount = 3;
inline constexpr int kMediaKeyCount = 18;
inline constexpr int kKeyboardKeyCount = 146;
inline constexpr int kScanCodeCount = 113;  // KeyboardKeyTable rows 0..112 have a keystroke
inline constexpr int kKeyNameCount = 527;

// The tables, indexed by row; a combo of the key page lists one table's rows in table order.
extern const std::array<KeyFunction, kShortcutKeyCount> ShortcutKeyTable;        // 0x20 with right Ctrl
extern const std::array<KeyFunction, kMouseButtonKeyCount> MouseButtonKeyTable;  // 0x10
extern const std::array<KeyFunction, kDpiKeyCount> DpiKeyTable;                  // 0x13
extern const std::array<KeyFunction, kSystemKeyCount> SystemKeyTable;            // 0x40
extern const std::array<KeyFunction, kMediaKeyCount> MediaKeyTable;              // 0x30
// Rows 0-7 the modifiers, 8-103 the ordinary keys, 104-113 international keys, 114-131 media
// keys, 132-134 system keys, 135-145 keys of the keyboard itself.
extern const std::array<KeyFunction, kKeyboardKeyCount> KeyboardKeyTable;
// The text a typed key name is matched against, one per KeyboardKeyTable row.
extern const std::array<const wchar_t*, kKeyboardKeyCount> KeyboardKeyShortNames;
extern const std::array<ScanCodeEntry, kScanCodeCount> ScanCodeTable;
// The language keys, addressed by position (the positions below).
extern const std::array<const wchar_t*, kKeyNameCount> KeyNameTable;

// First positions of KeyNameTable's lists.
inline constexpr int kKeyNameGunBase = 0;             // 4 gun slots
inline constexpr int kKeyNameShortcutBase = 4;        // ShortcutKeyTable rows
inline constexpr int kKeyNameEditCommandBase = 15;    // 9 edit commands
inline constexpr int kKeyNameMouseFunctionBase = 24;  // 15 mouse function names
inline constexpr int kKeyNameSystemBase = 39;         // SystemKeyTable rows
inline constexpr int kKeyNameFireKey = 42;
inline constexpr int kKeyNameMediaBase = 43;        // MediaKeyTable rows
inline constexpr int kKeyNameDpiBase = 61;          // DpiKeyTable rows
inline constexpr int kKeyNameMoveBase = 64;         // 4 pointer-move directions
inline constexpr int kKeyNameMouseButtonBase = 68;  // MouseButtonKeyTable rows
inline constexpr int kKeyNameMacroMouseBase = 73;   // 15 rows of the macro mouse table
inline constexpr int kKeyNameMouseText = 88;
inline constexpr int kKeyNameKeyboardBase = 89;  // KeyboardKeyTable rows: their labels
inline constexpr int kKeyNamePairBase = 235;     // per KeyboardKeyTable row: label, short name

// The language key at a position, or null outside 0..526.
const wchar_t* KeyNameAt(int position);
// The label of KeyboardKeyTable row r ("keyboard_key_" + the row's name), null outside the table.
const wchar_t* KeyboardKeyLabel(int row);

// Look-ups; each answers the first matching row, or -1.
// By record: the first row of table whose p1 and p2 equal the record's, and with matchType also
// its type.
int FindKeyFunctionRow(std::span<const KeyFunction> table, const KeyFunction& record, bool matchType);
// By short name: the first of KeyboardKeyTable rows 0..112 whose short name equals text exactly,
// case included. Rows 113..145 are never found by name.
int FindKeyboardKeyByShortName(const wchar_t* text);
// By keystroke: the first ScanCodeTable row with this scan code and extended flag (any non-zero
// flag counts as set); its number indexes KeyboardKeyTable and the labels.
int FindKeyboardKeyByScanCode(DWORD scanCode, DWORD extended);
