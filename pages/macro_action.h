// How one macro event shows as a row of the macro page's action list, and the tables the macro
// recorder maps input with: MacroMouseTable, the label rules, the pointer-speed factors and the
// cutting of a pointer movement into move events. Constant data and plain functions, free of the
// user-interface layer.
#pragma once

#include <array>
#include <vector>

#include <json/value.h>

#include "platform/win/wintypes.h"

// One row of MacroMouseTable: a mouse message and the event it records. Six bytes.
struct MacroMouseRow {
  WORD message = 0;         // the window message (4 and 5 for the horizontal and vertical moves)
  BYTE keyFunctionType = 0; // KeyFunctionType of the action (0x10 button, 0x12 wheel, 0x15 move)
  BYTE button = 0;          // the button bit (0x01 left, 0x02 right, 0x04 middle, 0x08 back, 0x10 forward)
  BYTE flags = 0;           // bit 7 down, bits 0-6 the MacroEventType
  BYTE reserved = 0;
};
static_assert(sizeof(MacroMouseRow) == 6, "a macro mouse row is 6 bytes");

inline constexpr int kMacroMouseRowCount = 15;
// Rows 0-9 the buttons down and up (left, right, middle, forward, back), 10-13 the moves left,
// right, up, down, 14 the wheel. A row's label is KeyNameTable[73 + row].
extern const std::array<MacroMouseRow, kMacroMouseRowCount> MacroMouseTable;
inline constexpr int kMacroMouseFirstMoveRow = 10;
inline constexpr int kMacroMouseWheelRow = 14;

// The styles of the labels of an action row (named styles of the skin).
inline constexpr wchar_t kMacroKeyboardLabelStyle[] = L"macro_label_keyboard_style";
inline constexpr wchar_t kMacroMouseLabelStyle[] = L"macro_label_mouse_style";
inline constexpr wchar_t kMacroDownLabelStyle[] = L"macro_label_down_style";
inline constexpr wchar_t kMacroUpLabelStyle[] = L"macro_label_up_style";
inline constexpr wchar_t kMacroTextLabelStyle[] = L"macro_label_text_style";

// What an action row shows of an event: the name label's style and text (a language key; null
// when no table row matches), and the action label's style and text (the distance of a move,
// else empty).
struct MacroActionLook {
  const wchar_t* nameStyle = nullptr;
  const wchar_t* nameText = nullptr;
  const wchar_t* actionStyle = kMacroUpLabelStyle;
  std::wstring actionText;
};

// The label rules by the event item's "Type" (read as integers, low 8 bits, like the upload):
// 10 a key (the first KeyboardKeyTable row 8..145 with that HID usage), 9 a modifier (rows 0..7
// by their modifier bit), 1 a mouse button (MacroMouseTable rows 0..9 by button), 4 and 5 moves
// (rows 10..13 by flags; the action label shows the distance), 2 and 3 the wheel; any other type
// shows no name. The action label is the down style when "Action" is exactly "down".
MacroActionLook MacroActionLookOf(const Json::Value& item);

// The Windows pointer-speed multipliers for the speeds 1..20 (index 0 unused, 0).
extern const std::array<double, 21> PointerSpeedFactors;
// A pointer speed made usable: 1..20 as it is, other values clamped into that range.
int UsablePointerSpeed(int speed);
// The move events (distances 1..255) that carry the pointer distance pixels at pointer speed s:
// while more than the factor's whole part remains, 255 while a whole 255 fits (255 x factor
// pixels), then the rest divided by the factor. Speeds outside 1..20 are clamped first, so the
// cutting always ends.
std::vector<BYTE> PointerMoveSteps(int distance, int speed);
