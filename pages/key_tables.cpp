#include "pages/key_tables.h"

#include <cwchar>

namespace {

using T = KeyFunctionType;

// One KeyboardKeyTable row with everything said of it: its label and short name, its function,
// and for rows 0..112 the keystroke under which the keyboard hook reports it.
struct KeyboardRow {
  const wchar_t* label;
  const wchar_t* shortName;
  KeyFunction function;
  BYTE scanCode;
  BYTE extended;
};

// The label and short name of a row named name: "keyboard_key_" + name, and name itself.
#define NAMED(name) L"keyboard_key_" name, L"" name
// A row whose short name differs from its name.
#define NAMED_AS(name, shortName) L"keyboard_key_" name, shortName

constexpr BYTE kExt = 1;  // the hook reports the key with its extended bit

// A modifier: type 0x20, p1 the HID modifier bit, p2 0.
constexpr KeyboardRow Modifier(const wchar_t* label, const wchar_t* shortName, WORD vk, BYTE bit, BYTE scan,
                               BYTE ext = 0) {
  return {label, shortName, {vk, T::Key, bit, 0, 0}, scan, ext};
}
// An ordinary key: type 0x20, p1 0, p2 its HID Keyboard/Keypad usage; key code its virtual-key
// code; the keystroke its scan code set 1 make code.
constexpr KeyboardRow Plain(const wchar_t* label, const wchar_t* shortName, WORD vk, BYTE usage, BYTE scan,
                            BYTE ext = 0) {
  return {label, shortName, {vk, T::Key, 0, usage, 0}, scan, ext};
}
// A row the keyboard hook never reports (rows 113..145).
constexpr KeyboardRow Unhooked(const wchar_t* label, const wchar_t* shortName, WORD code, T type, BYTE p1, BYTE p2) {
  return {label, shortName, {code, type, p1, p2, 0}, 0, 0};
}

constexpr KeyboardRow kKeyboardRows[kKeyboardKeyCount] = {
    // Modifiers.
    Modifier(NAMED("LCtrl"), 0x00A2, 0x01, 0x1D),          // 0
    Modifier(NAMED("LShift"), 0x00A0, 0x02, 0x2A),         // 1
    Modifier(NAMED("LAlt"), 0x00A4, 0x04, 0x38),           // 2
    Modifier(NAMED("LWin"), 0x005B, 0x08, 0x5B, kExt),     // 3
    Modifier(NAMED("RCtrl"), 0x00A3, 0x10, 0x1D, kExt),    // 4
    Modifier(NAMED("RShift"), 0x00A1, 0x20, 0x36),         // 5
    Modifier(NAMED("RAlt"), 0x00A5, 0x40, 0x38, kExt),     // 6
    Modifier(NAMED("RWin"), 0x005C, 0x80, 0x5C, kExt),     // 7
    // Letters: virtual-key code the character, usage 0x04 + n.
    Plain(NAMED("A"), 0x41, 0x04, 0x1E),  // 8
    Plain(NAMED("B"), 0x42, 0x05, 0x30),
    Plain(NAMED("C"), 0x43, 0x06, 0x2E),
    Plain(NAMED("D"), 0x44, 0x07, 0x20),
    Plain(NAMED("E"), 0x45, 0x08, 0x12),
    Plain(NAMED("F"), 0x46, 0x09, 0x21),
    Plain(NAMED("G"), 0x47, 0x0A, 0x22),
    Plain(NAMED("H"), 0x48, 0x0B, 0x23),
    Plain(NAMED("I"), 0x49, 0x0C, 0x17),
    Plain(NAMED("J"), 0x4A, 0x0D, 0x24),
    Plain(NAMED("K"), 0x4B, 0x0E, 0x25),
    Plain(NAMED("L"), 0x4C, 0x0F, 0x26),
    Plain(NAMED("M"), 0x4D, 0x10, 0x32),
    Plain(NAMED("N"), 0x4E, 0x11, 0x31),
    Plain(NAMED("O"), 0x4F, 0x12, 0x18),
    Plain(NAMED("P"), 0x50, 0x13, 0x19),
    Plain(NAMED("Q"), 0x51, 0x14, 0x10),
    Plain(NAMED("R"), 0x52, 0x15, 0x13),
    Plain(NAMED("S"), 0x53, 0x16, 0x1F),
    Plain(NAMED("T"), 0x54, 0x17, 0x14),
    Plain(NAMED("U"), 0x55, 0x18, 0x16),
    Plain(NAMED("V"), 0x56, 0x19, 0x2F),
    Plain(NAMED("W"), 0x57, 0x1A, 0x11),
    Plain(NAMED("X"), 0x58, 0x1B, 0x2D),
    Plain(NAMED("Y"), 0x59, 0x1C, 0x15),
    Plain(NAMED("Z"), 0x5A, 0x1D, 0x2C),  // 33
    // Digits of the main block: 1 to 9, then 0 (usage 0x27 follows 9's 0x26).
    Plain(NAMED("1"), 0x31, 0x1E, 0x02),  // 34
    Plain(NAMED("2"), 0x32, 0x1F, 0x03),
    Plain(NAMED("3"), 0x33, 0x20, 0x04),
    Plain(NAMED("4"), 0x34, 0x21, 0x05),
    Plain(NAMED("5"), 0x35, 0x22, 0x06),
    Plain(NAMED("6"), 0x36, 0x23, 0x07),
    Plain(NAMED("7"), 0x37, 0x24, 0x08),
    Plain(NAMED("8"), 0x38, 0x25, 0x09),
    Plain(NAMED("9"), 0x39, 0x26, 0x0A),
    Plain(NAMED("0"), 0x30, 0x27, 0x0B),  // 43
    Plain(NAMED("Enter"), 0x0D, 0x28, 0x1C),                      // 44 VK_RETURN
    Plain(NAMED("Esc"), 0x1B, 0x29, 0x01),                        // 45 VK_ESCAPE
    Plain(NAMED_AS("BackSpace", L"Backspace"), 0x08, 0x2A, 0x0E),  // 46 VK_BACK
    Plain(NAMED("Tab"), 0x09, 0x2B, 0x0F),                        // 47
    Plain(NAMED("Space"), 0x20, 0x2C, 0x39),                      // 48
    Plain(NAMED("-"), 0xBD, 0x2D, 0x0C),                          // 49 VK_OEM_MINUS
    Plain(NAMED("="), 0xBB, 0x2E, 0x0D),                          // 50 VK_OEM_PLUS
    Plain(NAMED("["), 0xDB, 0x2F, 0x1A),                          // 51 VK_OEM_4
    Plain(NAMED("]"), 0xDD, 0x30, 0x1B),                          // 52 VK_OEM_6
    Plain(NAMED_AS("xiegang", L"\\"), 0xDC, 0x31, 0x2B),          // 53 backslash, VK_OEM_5
    Plain(NAMED(";"), 0xBA, 0x33, 0x27),                          // 54 VK_OEM_1
    Plain(NAMED("'"), 0xDE, 0x34, 0x28),                          // 55 VK_OEM_7
    Plain(NAMED("`"), 0xC0, 0x35, 0x29),                          // 56 VK_OEM_3
    Plain(NAMED(","), 0xBC, 0x36, 0x33),                          // 57 VK_OEM_COMMA
    Plain(NAMED("."), 0xBE, 0x37, 0x34),                          // 58 VK_OEM_PERIOD
    Plain(NAMED("/"), 0xBF, 0x38, 0x35),                          // 59 VK_OEM_2
    Plain(NAMED_AS("Caplk", L"Caps Lock"), 0x14, 0x39, 0x3A),     // 60 VK_CAPITAL
    // F1 to F12: VK_F1 + n, usage 0x3A + n; F11 and F12 lie apart in scan code set 1.
    Plain(NAMED("F1"), 0x70, 0x3A, 0x3B),  // 61
    Plain(NAMED("F2"), 0x71, 0x3B, 0x3C),
    Plain(NAMED("F3"), 0x72, 0x3C, 0x3D),
    Plain(NAMED("F4"), 0x73, 0x3D, 0x3E),
    Plain(NAMED("F5"), 0x74, 0x3E, 0x3F),
    Plain(NAMED("F6"), 0x75, 0x3F, 0x40),
    Plain(NAMED("F7"), 0x76, 0x40, 0x41),
    Plain(NAMED("F8"), 0x77, 0x41, 0x42),
    Plain(NAMED("F9"), 0x78, 0x42, 0x43),
    Plain(NAMED("F10"), 0x79, 0x43, 0x44),
    Plain(NAMED("F11"), 0x7A, 0x44, 0x57),
    Plain(NAMED("F12"), 0x7B, 0x45, 0x58),  // 72
    Plain(NAMED("Print Scr"), 0x2C, 0x46, 0x37, kExt),   // 73 VK_SNAPSHOT
    Plain(NAMED("Scroll Lock"), 0x91, 0x47, 0x46),       // 74 VK_SCROLL
    Plain(NAMED("Pause"), 0x13, 0x48, 0x45),             // 75 VK_PAUSE (the hook reports 0x45 plain)
    Plain(NAMED("Insert"), 0x2D, 0x49, 0x52, kExt),      // 76
    Plain(NAMED("Home"), 0x24, 0x4A, 0x47, kExt),        // 77
    Plain(NAMED("Page Up"), 0x21, 0x4B, 0x49, kExt),     // 78 VK_PRIOR
    Plain(NAMED("Delete"), 0x2E, 0x4C, 0x53, kExt),      // 79
    Plain(NAMED("End"), 0x23, 0x4D, 0x4F, kExt),         // 80
    Plain(NAMED("Page Down"), 0x22, 0x4E, 0x51, kExt),   // 81 VK_NEXT
    Plain(NAMED("Right"), 0x27, 0x4F, 0x4D, kExt),       // 82
    Plain(NAMED("Left"), 0x25, 0x50, 0x4B, kExt),        // 83
    Plain(NAMED("Down"), 0x28, 0x51, 0x50, kExt),        // 84
    Plain(NAMED("Up"), 0x26, 0x52, 0x48, kExt),          // 85
    Plain(NAMED("Num Lock"), 0x90, 0x53, 0x45, kExt),    // 86 VK_NUMLOCK (extended, unlike Pause)
    Plain(NAMED("Num /"), 0x6F, 0x54, 0x35, kExt),       // 87 VK_DIVIDE
    Plain(NAMED("Num *"), 0x6A, 0x55, 0x37),             // 88 VK_MULTIPLY
    Plain(NAMED("Num -"), 0x6D, 0x56, 0x4A),             // 89 VK_SUBTRACT
    Plain(NAMED("Num +"), 0x6B, 0x57, 0x4E),             // 90 VK_ADD
    Plain(NAMED("Num Enter"), 0x0101, 0x58, 0x1C, kExt),  // 91 the table's own key code
    // Keypad digits: VK_NUMPAD0 + n; usages 0x59 (1) to 0x62 (0).
    Plain(NAMED("Num 1"), 0x61, 0x59, 0x4F),  // 92
    Plain(NAMED("Num 2"), 0x62, 0x5A, 0x50),
    Plain(NAMED("Num 3"), 0x63, 0x5B, 0x51),
    Plain(NAMED("Num 4"), 0x64, 0x5C, 0x4B),
    Plain(NAMED("Num 5"), 0x65, 0x5D, 0x4C),
    Plain(NAMED("Num 6"), 0x66, 0x5E, 0x4D),
    Plain(NAMED("Num 7"), 0x67, 0x5F, 0x47),
    Plain(NAMED("Num 8"), 0x68, 0x60, 0x48),
    Plain(NAMED("Num 9"), 0x69, 0x61, 0x49),  // 100
    Plain(NAMED("Num 0"), 0x60, 0x62, 0x52),     // 101
    Plain(NAMED("Decimal"), 0x6E, 0x63, 0x53),   // 102 VK_DECIMAL
    Plain(NAMED("App"), 0x5D, 0x65, 0x5D, kExt),  // 103 VK_APPS
    // International keys (0x00FF: no virtual-key code).
    Plain(NAMED("K45"), 0x00E2, 0x64, 0x56),   // 104 the key beside left Shift
    Plain(NAMED("K56"), 0x00C1, 0x87, 0x73),   // 105
    Plain(NAMED("K14"), 0x00FF, 0x89, 0x7D),   // 106
    Plain(NAMED("K107"), 0x00C2, 0x85, 0x7E),  // 107
    Plain(NAMED("K131"), 0x00EB, 0x8B, 0x7B),  // 108
    Plain(NAMED("K132"), 0x00FF, 0x8A, 0x79),  // 109
    Plain(NAMED("K133"), 0x00FF, 0x88, 0x70),  // 110
    Plain(NAMED("K150"), 0x00E9, 0x91, 0x71),  // 111
    Plain(NAMED("K151"), 0x00FF, 0x90, 0x72),  // 112
    Unhooked(NAMED("K42"), 0x00BF, T::Key, 0x00, 0x32),  // 113 shares its key code with "/"
    // Media keys: p1, p2 the consumer usage.
    Unhooked(NAMED("Launch App2"), 0x00B7, T::Media, 0x92, 0x01),          // 114 calculator
    Unhooked(NAMED("Browaer Home"), 0x00AC, T::Media, 0x23, 0x02),         // 115
    Unhooked(NAMED("Media Play Pause"), 0x00B3, T::Media, 0xCD, 0x00),     // 116
    Unhooked(NAMED("Browser Search"), 0x00AA, T::Media, 0x21, 0x02),       // 117
    Unhooked(NAMED("Launch Mail"), 0x00B4, T::Media, 0x8A, 0x01),          // 118
    Unhooked(NAMED("Volume Up"), 0x00AF, T::Media, 0xE9, 0x00),            // 119
    Unhooked(NAMED("Volume Mute"), 0x00AD, T::Media, 0xE2, 0x00),          // 120
    Unhooked(NAMED("Media Stop"), 0x00B2, T::Media, 0xB7, 0x00),           // 121
    Unhooked(NAMED("Volume Down"), 0x00AE, T::Media, 0xEA, 0x00),          // 122
    Unhooked(NAMED("Browser Favorites"), 0x00AB, T::Media, 0x2A, 0x02),    // 123
    Unhooked(NAMED("Browser ForWard"), 0x00A7, T::Media, 0x25, 0x02),      // 124
    Unhooked(NAMED("Browser Back"), 0x00A6, T::Media, 0x24, 0x02),         // 125
    Unhooked(NAMED("Media Prev Track"), 0x00B1, T::Media, 0xB6, 0x00),     // 126
    Unhooked(NAMED("Media Next Track"), 0x00B0, T::Media, 0xB5, 0x00),     // 127
    Unhooked(NAMED("Computer"), 0x00B6, T::Media, 0x94, 0x01),             // 128
    Unhooked(NAMED("Browser Refresh"), 0x00A8, T::Media, 0x27, 0x02),      // 129
    Unhooked(L"wed_stop", L"wed_stop", 0x00A9, T::Media, 0x26, 0x02),      // 130 labelled like the media tab's row
    Unhooked(NAMED("Launch Media Select"), 0x00B5, T::Media, 0x83, 0x01),  // 131
    // System keys.
    Unhooked(NAMED("Power"), 0x0103, T::System, 0x01, 0x00),   // 132
    Unhooked(NAMED("Sleep"), 0x0104, T::System, 0x02, 0x00),   // 133
    Unhooked(NAMED("Wakeup"), 0x0105, T::System, 0x04, 0x00),  // 134
    // Keys of the keyboard itself.
    Unhooked(NAMED("M1"), 0, T::MacroKey, 0xA2, 0x01),  // 135
    Unhooked(NAMED("M2"), 0, T::MacroKey, 0xA2, 0x02),
    Unhooked(NAMED("M3"), 0, T::MacroKey, 0xA2, 0x03),
    Unhooked(NAMED("M4"), 0, T::MacroKey, 0xA2, 0x04),
    Unhooked(NAMED("M5"), 0, T::MacroKey, 0xA2, 0x05),  // 139
    Unhooked(NAMED("FN"), 0, T::FunctionLayer, 0x01, 0x00),    // 140
    Unhooked(NAMED("GM"), 0, T::FunctionLayer, 0x1B, 0x00),    // 141
    Unhooked(NAMED_AS("NULL", L"Null"), 0, T::Key, 0x00, 0x00),  // 142 no key at all
    Unhooked(NAMED("Lock"), 0, T::Key, 0x08, 0x0F),     // 143 Win+L
    Unhooked(NAMED("Desktop"), 0, T::Key, 0x08, 0x07),  // 144 Win+D
    Unhooked(NAMED("FN2"), 0, T::FunctionLayer, 0x01, 0x01),   // 145
};

#undef NAMED
#undef NAMED_AS

// KeyNameTable positions 0..88; the keyboard labels and pairs follow from kKeyboardRows.
constexpr const wchar_t* kKeyNameHead[kKeyNameKeyboardBase] = {
    L"gun_1_txt", L"gun_2_txt", L"gun_3_txt", L"gun_4_txt",  // 0 gun slots
    // 4: ShortcutKeyTable rows.
    L"custem_open", L"custem_new", L"custem_undo", L"custem_save", L"custem_copy", L"custem_cut",
    L"custem_paste", L"custem_find", L"custem_select_all", L"custem_narrow", L"custem_magnify",
    // 15: the edit commands in their own order.
    L"custem_cut", L"custem_copy", L"custem_paste", L"custem_undo", L"custem_select_all", L"custem_find",
    L"custem_new", L"custem_save", L"custem_open",
    // 24: mouse functions.
    L"mouse_key_left", L"mouse_key_middle", L"mouse_key_right", L"mouse_key_forward", L"mouse_key_back",
    L"mouse_key_fire_key", L"mouse_key_shortcut_key", L"win_key_text", L"mouse_key_smart_key", L"close_text",
    L"mouse_key_DPI_loop", L"mouse_key_DPI_add", L"mouse_key_DPI_sub", L"mouse_key_DPI_shift", L"show_window",
    // 39: SystemKeyTable rows.
    L"system_power", L"system_sleep", L"system_wake_up",
    L"mouse_key_fire_key",  // 42
    // 43: MediaKeyTable rows.
    L"media_text", L"media_play", L"media_stop", L"media_prev", L"media_next", L"media_vol_sub",
    L"media_vol_add", L"media_mute", L"web_text", L"web_refresh", L"wed_stop", L"wed_back", L"wed_forward",
    L"wed_favorite", L"web_search", L"media_mypc", L"media_calc", L"media_mail",
    // 61: DpiKeyTable rows.
    L"mouse_key_DPI_add", L"mouse_key_DPI_sub", L"mouse_key_DPI_loop",
    // 64: pointer-move directions.
    L"mouse_key_up_Swing", L"mouse_key_down_Swing", L"mouse_key_left_Swing", L"mouse_key_right_Swing",
    // 68: MouseButtonKeyTable rows.
    L"mouse_key_left", L"mouse_key_middle", L"mouse_key_right", L"mouse_key_forward", L"mouse_key_back",
    // 73: the macro mouse table's rows (each button down and up, the four moves, the cursor).
    L"mouse_key_left", L"mouse_key_left", L"mouse_key_right", L"mouse_key_right", L"mouse_key_middle",
    L"mouse_key_middle", L"mouse_key_forward", L"mouse_key_forward", L"mouse_key_back", L"mouse_key_back",
    L"mouse_move_to_left_text", L"mouse_move_to_right_text", L"mouse_move_to_up_text",
    L"mouse_move_to_down_text", L"mouse_cursor_text",
    L"mouse_text",  // 88
};

constexpr std::array<KeyFunction, kKeyboardKeyCount> BuildKeyboardKeys() {
  std::array<KeyFunction, kKeyboardKeyCount> rows{};
  for (int r = 0; r < kKeyboardKeyCount; ++r) rows[r] = kKeyboardRows[r].function;
  return rows;
}

constexpr std::array<const wchar_t*, kKeyboardKeyCount> BuildShortNames() {
  std::array<const wchar_t*, kKeyboardKeyCount> names{};
  for (int r = 0; r < kKeyboardKeyCount; ++r) names[r] = kKeyboardRows[r].shortName;
  return names;
}

constexpr std::array<ScanCodeEntry, kScanCodeCount> BuildScanCodes() {
  std::array<ScanCodeEntry, kScanCodeCount> rows{};
  for (int r = 0; r < kScanCodeCount; ++r) {
    rows[r] = {kKeyboardRows[r].function.keyCode, kKeyboardRows[r].scanCode, kKeyboardRows[r].extended};
  }
  return rows;
}

constexpr std::array<const wchar_t*, kKeyNameCount> BuildKeyNames() {
  std::array<const wchar_t*, kKeyNameCount> names{};
  for (int i = 0; i < kKeyNameKeyboardBase; ++i) names[i] = kKeyNameHead[i];
  for (int r = 0; r < kKeyboardKeyCount; ++r) {
    names[kKeyNameKeyboardBase + r] = kKeyboardRows[r].label;
    names[kKeyNamePairBase + 2 * r] = kKeyboardRows[r].label;
    names[kKeyNamePairBase + 2 * r + 1] = kKeyboardRows[r].shortName;
  }
  return names;
}

static_assert(kKeyNamePairBase == kKeyNameKeyboardBase + kKeyboardKeyCount, "the pairs follow the labels");
static_assert(kKeyNameCount == kKeyNamePairBase + 2 * kKeyboardKeyCount, "one pair per keyboard row");

}  // namespace

// Every shortcut is right Ctrl with a letter or - and =; the key code is the row index.
constinit const std::array<KeyFunction, kShortcutKeyCount> ShortcutKeyTable = {{
    {0, T::Key, 0x10, 0x12, 0},   // O open
    {1, T::Key, 0x10, 0x11, 0},   // N new
    {2, T::Key, 0x10, 0x1D, 0},   // Z undo
    {3, T::Key, 0x10, 0x16, 0},   // S save
    {4, T::Key, 0x10, 0x06, 0},   // C copy
    {5, T::Key, 0x10, 0x1B, 0},   // X cut
    {6, T::Key, 0x10, 0x19, 0},   // V paste
    {7, T::Key, 0x10, 0x09, 0},   // F find
    {8, T::Key, 0x10, 0x04, 0},   // A select all
    {9, T::Key, 0x10, 0x2D, 0},   // - zoom out
    {10, T::Key, 0x10, 0x2E, 0},  // = zoom in
}};

constinit const std::array<KeyFunction, kMouseButtonKeyCount> MouseButtonKeyTable = {{
    {0, T::MouseButton, 0x01, 0, 0},  // left
    {1, T::MouseButton, 0x04, 0, 0},  // middle
    {2, T::MouseButton, 0x02, 0, 0},  // right
    {3, T::MouseButton, 0x10, 0, 0},  // forward
    {4, T::MouseButton, 0x08, 0, 0},  // back
}};

constinit const std::array<KeyFunction, kDpiKeyCount> DpiKeyTable = {{
    {0, T::Dpi, 1, 0, 0},  // up
    {1, T::Dpi, 2, 0, 0},  // down
    {2, T::Dpi, 3, 0, 0},  // cycle
}};

constinit const std::array<KeyFunction, kSystemKeyCount> SystemKeyTable = {{
    {0, T::System, 0x01, 0, 0},  // power
    {1, T::System, 0x02, 0, 0},  // sleep
    {2, T::System, 0x04, 0, 0},  // wake up
}};

// Consumer usages, low byte in p1.
constinit const std::array<KeyFunction, kMediaKeyCount> MediaKeyTable = {{
    {0, T::Media, 0x83, 0x01, 0},   // 0x0183 media player
    {1, T::Media, 0xCD, 0x00, 0},   // 0x00CD play/pause
    {2, T::Media, 0xB7, 0x00, 0},   // 0x00B7 stop
    {3, T::Media, 0xB6, 0x00, 0},   // 0x00B6 previous track
    {4, T::Media, 0xB5, 0x00, 0},   // 0x00B5 next track
    {5, T::Media, 0xEA, 0x00, 0},   // 0x00EA volume down
    {6, T::Media, 0xE9, 0x00, 0},   // 0x00E9 volume up
    {7, T::Media, 0xE2, 0x00, 0},   // 0x00E2 mute
    {8, T::Media, 0x23, 0x02, 0},   // 0x0223 browser home
    {9, T::Media, 0x27, 0x02, 0},   // 0x0227 refresh
    {10, T::Media, 0x26, 0x02, 0},  // 0x0226 stop loading
    {11, T::Media, 0x24, 0x02, 0},  // 0x0224 back
    {12, T::Media, 0x25, 0x02, 0},  // 0x0225 forward
    {13, T::Media, 0x2A, 0x02, 0},  // 0x022A favourites
    {14, T::Media, 0x21, 0x02, 0},  // 0x0221 search
    {15, T::Media, 0x94, 0x01, 0},  // 0x0194 my computer
    {16, T::Media, 0x92, 0x01, 0},  // 0x0192 calculator
    {17, T::Media, 0x8A, 0x01, 0},  // 0x018A mail
}};

constinit const std::array<KeyFunction, kKeyboardKeyCount> KeyboardKeyTable = BuildKeyboardKeys();
constinit const std::array<const wchar_t*, kKeyboardKeyCount> KeyboardKeyShortNames = BuildShortNames();
constinit const std::array<ScanCodeEntry, kScanCodeCount> ScanCodeTable = BuildScanCodes();
constinit const std::array<const wchar_t*, kKeyNameCount> KeyNameTable = BuildKeyNames();

const wchar_t* KeyNameAt(int position) {
  return position >= 0 && position < kKeyNameCount ? KeyNameTable[position] : nullptr;
}

const wchar_t* KeyboardKeyLabel(int row) {
  return row >= 0 && row < kKeyboardKeyCount ? KeyNameTable[kKeyNameKeyboardBase + row] : nullptr;
}

int FindKeyFunctionRow(std::span<const KeyFunction> table, const KeyFunction& record, bool matchType) {
  for (size_t r = 0; r < table.size(); ++r) {
    const KeyFunction& row = table[r];
    if (row.p1 == record.p1 && row.p2 == record.p2 && (!matchType || row.type == record.type)) {
      return static_cast<int>(r);
    }
  }
  return -1;
}

int FindKeyboardKeyByShortName(const wchar_t* text) {
  if (text == nullptr) return -1;
  for (int r = 0; r < kScanCodeCount; ++r) {
    if (std::wcscmp(KeyboardKeyShortNames[r], text) == 0) return r;
  }
  return -1;
}

int FindKeyboardKeyByScanCode(DWORD scanCode, DWORD extended) {
  const BYTE flag = extended != 0 ? 1 : 0;
  for (int r = 0; r < kScanCodeCount; ++r) {
    if (ScanCodeTable[r].scanCode == scanCode && ScanCodeTable[r].extended == flag) return r;
  }
  return -1;
}
