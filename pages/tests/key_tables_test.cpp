// The key function tables: the ordinary keys against the published values (Windows virtual-key
// codes, the HID Keyboard/Keypad usages, scan code set 1 make codes), written here from the
// standards rather than from the product's table; the invariants between the tables; the label
// positions; and the look-ups by keystroke, short name and record.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pages/key_tables.h"

namespace {

using T = KeyFunctionType;

// A key of rows 8..103 as the standards give it.
struct StandardKey {
  int row;
  std::wstring shortName;
  WORD vk;
  BYTE usage;
  BYTE scan;
  bool extended;
};

std::vector<StandardKey> StandardKeys() {
  std::vector<StandardKey> keys;
  // Letters: VK is the capital's code, usages run from 0x04 for A; set 1 numbers the three letter
  // rows of the typewriter block from Q (0x10), A (0x1E) and Z (0x2C).
  const std::wstring rows[] = {L"QWERTYUIOP", L"ASDFGHJKL", L"ZXCVBNM"};
  const BYTE rowStart[] = {0x10, 0x1E, 0x2C};
  for (wchar_t c = L'A'; c <= L'Z'; ++c) {
    BYTE scan = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t at = rows[i].find(c);
      if (at != std::wstring::npos) scan = static_cast<BYTE>(rowStart[i] + at);
    }
    keys.push_back({8 + (c - L'A'), std::wstring(1, c), static_cast<WORD>(c), static_cast<BYTE>(c - L'A' + 0x04), scan,
                    false});
  }
  // Digits 1..9 then 0: VK the character, usages 0x1E.., scan codes 0x02.. in the same order.
  for (int i = 0; i < 10; ++i) {
    const wchar_t digit = i < 9 ? static_cast<wchar_t>(L'1' + i) : L'0';
    keys.push_back({34 + i, std::wstring(1, digit), static_cast<WORD>(digit), static_cast<BYTE>(0x1E + i),
                    static_cast<BYTE>(0x02 + i), false});
  }
  // F1..F12: VK_F1 0x70, usages from 0x3A; set 1 gives F1..F10 0x3B.. and F11, F12 0x57, 0x58.
  for (int n = 1; n <= 12; ++n) {
    keys.push_back({60 + n, L"F" + std::to_wstring(n), static_cast<WORD>(0x70 + n - 1), static_cast<BYTE>(0x3A + n - 1),
                    static_cast<BYTE>(n <= 10 ? 0x3B + n - 1 : 0x57 + n - 11), false});
  }
  // Keypad 1..9: VK_NUMPAD0 + n, usages from 0x59; set 1 numbers the pad's rows 7-8-9 (0x47),
  // 4-5-6 (0x4B) and 1-2-3 (0x4F) from the left.
  for (int n = 1; n <= 9; ++n) {
    const int padRow = (n - 1) / 3;  // 0 the bottom row 1-2-3
    keys.push_back({91 + n, L"Num " + std::to_wstring(n), static_cast<WORD>(0x60 + n), static_cast<BYTE>(0x59 + n - 1),
                    static_cast<BYTE>(0x4F - 4 * padRow + (n - 1) % 3), false});
  }
  const StandardKey single[] = {
      {44, L"Enter", 0x0D, 0x28, 0x1C, false},
      {45, L"Esc", 0x1B, 0x29, 0x01, false},
      {46, L"Backspace", 0x08, 0x2A, 0x0E, false},
      {47, L"Tab", 0x09, 0x2B, 0x0F, false},
      {48, L"Space", 0x20, 0x2C, 0x39, false},
      {49, L"-", 0xBD, 0x2D, 0x0C, false},
      {50, L"=", 0xBB, 0x2E, 0x0D, false},
      {51, L"[", 0xDB, 0x2F, 0x1A, false},
      {52, L"]", 0xDD, 0x30, 0x1B, false},
      {53, L"\\", 0xDC, 0x31, 0x2B, false},
      {54, L";", 0xBA, 0x33, 0x27, false},
      {55, L"'", 0xDE, 0x34, 0x28, false},
      {56, L"`", 0xC0, 0x35, 0x29, false},
      {57, L",", 0xBC, 0x36, 0x33, false},
      {58, L".", 0xBE, 0x37, 0x34, false},
      {59, L"/", 0xBF, 0x38, 0x35, false},
      {60, L"Caps Lock", 0x14, 0x39, 0x3A, false},
      {73, L"Print Scr", 0x2C, 0x46, 0x37, true},
      {74, L"Scroll Lock", 0x91, 0x47, 0x46, false},
      {75, L"Pause", 0x13, 0x48, 0x45, false},
      {76, L"Insert", 0x2D, 0x49, 0x52, true},
      {77, L"Home", 0x24, 0x4A, 0x47, true},
      {78, L"Page Up", 0x21, 0x4B, 0x49, true},
      {79, L"Delete", 0x2E, 0x4C, 0x53, true},
      {80, L"End", 0x23, 0x4D, 0x4F, true},
      {81, L"Page Down", 0x22, 0x4E, 0x51, true},
      {82, L"Right", 0x27, 0x4F, 0x4D, true},
      {83, L"Left", 0x25, 0x50, 0x4B, true},
      {84, L"Down", 0x28, 0x51, 0x50, true},
      {85, L"Up", 0x26, 0x52, 0x48, true},
      {86, L"Num Lock", 0x90, 0x53, 0x45, true},
      {87, L"Num /", 0x6F, 0x54, 0x35, true},
      {88, L"Num *", 0x6A, 0x55, 0x37, false},
      {89, L"Num -", 0x6D, 0x56, 0x4A, false},
      {90, L"Num +", 0x6B, 0x57, 0x4E, false},
      {91, L"Num Enter", 0x0101, 0x58, 0x1C, true},  // the table's own key code
      {101, L"Num 0", 0x60, 0x62, 0x52, false},
      {102, L"Decimal", 0x6E, 0x63, 0x53, false},
      {103, L"App", 0x5D, 0x65, 0x5D, true},
  };
  keys.insert(keys.end(), std::begin(single), std::end(single));
  std::sort(keys.begin(), keys.end(), [](const StandardKey& a, const StandardKey& b) { return a.row < b.row; });
  return keys;
}

// The row names in table order, as the labels are made of them.
std::vector<std::wstring> RowNames() {
  std::vector<std::wstring> names = {L"LCtrl", L"LShift", L"LAlt", L"LWin", L"RCtrl", L"RShift", L"RAlt", L"RWin"};
  for (wchar_t c = L'A'; c <= L'Z'; ++c) names.emplace_back(1, c);
  for (const wchar_t* d : {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"0"}) names.emplace_back(d);
  for (const wchar_t* n : {L"Enter", L"Esc", L"BackSpace", L"Tab", L"Space", L"-", L"=", L"[", L"]", L"xiegang", L";",
                           L"'", L"`", L",", L".", L"/", L"Caplk"}) {
    names.emplace_back(n);
  }
  for (int n = 1; n <= 12; ++n) names.push_back(L"F" + std::to_wstring(n));
  for (const wchar_t* n : {L"Print Scr", L"Scroll Lock", L"Pause", L"Insert", L"Home", L"Page Up", L"Delete", L"End",
                           L"Page Down", L"Right", L"Left", L"Down", L"Up", L"Num Lock", L"Num /", L"Num *", L"Num -",
                           L"Num +", L"Num Enter"}) {
    names.emplace_back(n);
  }
  for (int n = 1; n <= 9; ++n) names.push_back(L"Num " + std::to_wstring(n));
  for (const wchar_t* n :
       {L"Num 0", L"Decimal", L"App", L"K45", L"K56", L"K14", L"K107", L"K131", L"K132", L"K133", L"K150", L"K151",
        L"K42", L"Launch App2", L"Browaer Home", L"Media Play Pause", L"Browser Search", L"Launch Mail", L"Volume Up",
        L"Volume Mute", L"Media Stop", L"Volume Down", L"Browser Favorites", L"Browser ForWard", L"Browser Back",
        L"Media Prev Track", L"Media Next Track", L"Computer", L"Browser Refresh", L"wed_stop",
        L"Launch Media Select", L"Power", L"Sleep", L"Wakeup", L"M1", L"M2", L"M3", L"M4", L"M5", L"FN", L"GM",
        L"NULL", L"Lock", L"Desktop", L"FN2"}) {
    names.emplace_back(n);
  }
  return names;
}

std::wstring Text(const wchar_t* text) { return text ? text : L"(null)"; }

}  // namespace

TEST(KeyTables, RowCounts) {
  EXPECT_EQ(ShortcutKeyTable.size(), 11u);
  EXPECT_EQ(MouseButtonKeyTable.size(), 5u);
  EXPECT_EQ(DpiKeyTable.size(), 3u);
  EXPECT_EQ(SystemKeyTable.size(), 3u);
  EXPECT_EQ(MediaKeyTable.size(), 18u);
  EXPECT_EQ(KeyboardKeyTable.size(), 146u);
  EXPECT_EQ(KeyboardKeyShortNames.size(), 146u);
  EXPECT_EQ(ScanCodeTable.size(), 113u);
  EXPECT_EQ(KeyNameTable.size(), 527u);
}

TEST(KeyTables, OrdinaryKeysCarryThePublishedCodes) {
  const std::vector<StandardKey> keys = StandardKeys();
  ASSERT_EQ(keys.size(), 96u);  // rows 8..103, each once
  for (size_t i = 0; i < keys.size(); ++i) {
    const StandardKey& k = keys[i];
    ASSERT_EQ(k.row, 8 + static_cast<int>(i));
    const KeyFunction& row = KeyboardKeyTable[k.row];
    SCOPED_TRACE("row " + std::to_string(k.row));
    EXPECT_EQ(KeyboardKeyShortNames[k.row], k.shortName);
    EXPECT_EQ(row.keyCode, k.vk);
    EXPECT_EQ(row.type, T::Key);
    EXPECT_EQ(row.p1, 0);
    EXPECT_EQ(row.p2, k.usage);
    EXPECT_EQ(row.reserved, 0);
    EXPECT_EQ(ScanCodeTable[k.row].scanCode, k.scan);
    EXPECT_EQ(ScanCodeTable[k.row].extended, k.extended ? 1 : 0);
  }
  // Exactly fifteen of them are extended keys.
  EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](const StandardKey& k) { return k.extended; }), 15);
}

TEST(KeyTables, ModifiersAndInternationalKeys) {
  struct Row {
    int row;
    WORD code;
    BYTE p1, p2, scan, extended;
  };
  const Row rows[] = {
      {0, 0xA2, 0x01, 0, 0x1D, 0}, {1, 0xA0, 0x02, 0, 0x2A, 0}, {2, 0xA4, 0x04, 0, 0x38, 0},
      {3, 0x5B, 0x08, 0, 0x5B, 1}, {4, 0xA3, 0x10, 0, 0x1D, 1}, {5, 0xA1, 0x20, 0, 0x36, 0},
      {6, 0xA5, 0x40, 0, 0x38, 1}, {7, 0x5C, 0x80, 0, 0x5C, 1}, {104, 0xE2, 0, 0x64, 0x56, 0},
      {105, 0xC1, 0, 0x87, 0x73, 0}, {106, 0xFF, 0, 0x89, 0x7D, 0}, {107, 0xC2, 0, 0x85, 0x7E, 0},
      {108, 0xEB, 0, 0x8B, 0x7B, 0}, {109, 0xFF, 0, 0x8A, 0x79, 0}, {110, 0xFF, 0, 0x88, 0x70, 0},
      {111, 0xE9, 0, 0x91, 0x71, 0}, {112, 0xFF, 0, 0x90, 0x72, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    const KeyFunction& k = KeyboardKeyTable[r.row];
    EXPECT_EQ(k.keyCode, r.code);
    EXPECT_EQ(k.type, T::Key);
    EXPECT_EQ(k.p1, r.p1);
    EXPECT_EQ(k.p2, r.p2);
    EXPECT_EQ(ScanCodeTable[r.row].scanCode, r.scan);
    EXPECT_EQ(ScanCodeTable[r.row].extended, r.extended);
  }
}

TEST(KeyTables, KeystrokeRowsBelongToTheirKeyboardRowsAndAreUnique) {
  std::set<std::pair<int, int>> strokes;
  for (int r = 0; r < kScanCodeCount; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const ScanCodeEntry& s = ScanCodeTable[r];
    EXPECT_EQ(s.keyCode, KeyboardKeyTable[r].keyCode);
    EXPECT_LE(s.extended, 1);
    EXPECT_TRUE(strokes.insert({s.scanCode, s.extended}).second) << "keystroke shared with an earlier row";
  }
}

TEST(KeyTables, EveryKeyMapsBackByKeystrokeShortNameAndRecord) {
  for (int r = 0; r < kScanCodeCount; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const KeyFunction& k = KeyboardKeyTable[r];
    EXPECT_EQ(FindKeyboardKeyByScanCode(ScanCodeTable[r].scanCode, ScanCodeTable[r].extended), r);
    EXPECT_EQ(FindKeyboardKeyByShortName(KeyboardKeyShortNames[r]), r);
    EXPECT_EQ(FindKeyFunctionRow(KeyboardKeyTable, KeyFunction{0, T::Key, k.p1, k.p2, 0}, true), r);
  }
  // K42 has no keystroke and is never found by name, but its record is found.
  EXPECT_EQ(FindKeyFunctionRow(KeyboardKeyTable, KeyFunction{0, T::Key, 0, 0x32, 0}, true), 113);
  EXPECT_EQ(FindKeyFunctionRow(KeyboardKeyTable, KeyFunction{0, T::Key, 0, 0x32, 0}, false), 113);
  EXPECT_EQ(FindKeyboardKeyByShortName(L"K42"), -1);
}

TEST(KeyTables, LookUpsThatFindNothing) {
  // Right Shift reported with the extended bit, and any keystroke at all for rows 113..145.
  EXPECT_EQ(FindKeyboardKeyByScanCode(0x36, 1), -1);
  for (DWORD scan = 0; scan < 0x200; ++scan) {
    for (DWORD ext : {0u, 1u}) EXPECT_LT(FindKeyboardKeyByScanCode(scan, ext), 113) << scan;
  }
  EXPECT_EQ(FindKeyboardKeyByScanCode(0x11E, 0), -1);  // a scan code past one byte is not A
  // A bare modifier name gives its row, whose usage is 0.
  ASSERT_EQ(FindKeyboardKeyByShortName(L"LAlt"), 2);
  EXPECT_EQ(KeyboardKeyTable[2].p2, 0);
  // Short names match exactly, case included; labels and row names that differ are no short names.
  for (const wchar_t* text : {L"lalt", L"a", L"Backspace ", L"BackSpace", L"xiegang", L"Null", L"NULL", L"", L"FN"}) {
    EXPECT_EQ(FindKeyboardKeyByShortName(text), -1) << Text(text);
  }
  EXPECT_EQ(FindKeyboardKeyByShortName(nullptr), -1);
  // No row holds Ctrl with A; without the type, (p1, p2) still needs both to match.
  EXPECT_EQ(FindKeyFunctionRow(KeyboardKeyTable, KeyFunction{0, T::Key, 0x01, 0x04, 0}, false), -1);
  EXPECT_EQ(FindKeyFunctionRow(MediaKeyTable, KeyFunction{0, T::Key, 0xE2, 0x00, 0}, true), -1);
  EXPECT_EQ(FindKeyFunctionRow(MediaKeyTable, KeyFunction{0, T::Key, 0xE2, 0x00, 0}, false), 7);
}

TEST(KeyTables, LabelsSitAtTheirPositions) {
  const std::pair<int, const wchar_t*> positions[] = {
      {0, L"gun_1_txt"},          {3, L"gun_4_txt"},
      {4, L"custem_open"},        {14, L"custem_magnify"},
      {15, L"custem_cut"},        {23, L"custem_open"},
      {24, L"mouse_key_left"},    {29, L"mouse_key_fire_key"},
      {37, L"mouse_key_DPI_shift"}, {38, L"show_window"},
      {39, L"system_power"},      {41, L"system_wake_up"},
      {42, L"mouse_key_fire_key"}, {43, L"media_text"},
      {53, L"wed_stop"},          {60, L"media_mail"},
      {61, L"mouse_key_DPI_add"}, {63, L"mouse_key_DPI_loop"},
      {64, L"mouse_key_up_Swing"}, {67, L"mouse_key_right_Swing"},
      {68, L"mouse_key_left"},    {72, L"mouse_key_back"},
      {73, L"mouse_key_left"},    {82, L"mouse_key_back"},
      {83, L"mouse_move_to_left_text"}, {87, L"mouse_cursor_text"},
      {88, L"mouse_text"},        {89, L"keyboard_key_LCtrl"},
      {219, L"wed_stop"},         {231, L"keyboard_key_NULL"},
      {234, L"keyboard_key_FN2"}, {235, L"keyboard_key_LCtrl"},
      {236, L"LCtrl"},            {235 + 2 * 46 + 1, L"Backspace"},
      {235 + 2 * 53 + 1, L"\\"},  {235 + 2 * 142 + 1, L"Null"},
      {525, L"keyboard_key_FN2"}, {526, L"FN2"},
  };
  for (const auto& [position, key] : positions) EXPECT_EQ(Text(KeyNameAt(position)), key) << position;
  EXPECT_EQ(KeyNameAt(-1), nullptr);
  EXPECT_EQ(KeyNameAt(kKeyNameCount), nullptr);
  EXPECT_EQ(KeyboardKeyLabel(146), nullptr);

  // Every keyboard row: "keyboard_key_" + its name (row 130 is the media tab's "wed_stop"), and
  // its pair of label and short name.
  const std::vector<std::wstring> names = RowNames();
  ASSERT_EQ(names.size(), 146u);
  for (int r = 0; r < kKeyboardKeyCount; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const std::wstring label = r == 130 ? L"wed_stop" : L"keyboard_key_" + names[r];
    EXPECT_EQ(Text(KeyboardKeyLabel(r)), label);
    EXPECT_EQ(Text(KeyNameTable[kKeyNameKeyboardBase + r]), label);
    EXPECT_EQ(Text(KeyNameTable[kKeyNamePairBase + 2 * r]), label);
    EXPECT_EQ(Text(KeyNameTable[kKeyNamePairBase + 2 * r + 1]), Text(KeyboardKeyShortNames[r]));
    std::wstring shortName = names[r];
    if (names[r] == L"BackSpace") shortName = L"Backspace";
    if (names[r] == L"xiegang") shortName = L"\\";
    if (names[r] == L"Caplk") shortName = L"Caps Lock";
    if (names[r] == L"NULL") shortName = L"Null";
    EXPECT_EQ(Text(KeyboardKeyShortNames[r]), shortName);
  }
}

TEST(KeyTables, MediaRowsHoldTheSameUsagesAsTheMediaTable) {
  std::multiset<int> media, keyboard;
  for (const KeyFunction& k : MediaKeyTable) media.insert(k.p2 << 8 | k.p1);
  for (int r = 114; r <= 131; ++r) {
    EXPECT_EQ(KeyboardKeyTable[r].type, T::Media) << r;
    keyboard.insert(KeyboardKeyTable[r].p2 << 8 | KeyboardKeyTable[r].p1);
  }
  EXPECT_EQ(media, keyboard);
  EXPECT_EQ(media.size(), std::set<int>(media.begin(), media.end()).size()) << "a usage listed twice";
  EXPECT_EQ(*media.begin(), 0x00B5);
  EXPECT_EQ(MediaKeyTable[0].p2 << 8 | MediaKeyTable[0].p1, 0x0183);
  EXPECT_EQ(KeyboardKeyTable[114].p2 << 8 | KeyboardKeyTable[114].p1, 0x0192);
}

TEST(KeyTables, SmallTablesInComboOrder) {
  // Shortcuts: right Ctrl with the usage of O, N, Z, S, C, X, V, F, A, then - and =.
  const std::wstring letters = L"ONZSCXVFA";
  for (int r = 0; r < kShortcutKeyCount; ++r) {
    const BYTE usage = r < 9 ? static_cast<BYTE>(letters[r] - L'A' + 0x04) : static_cast<BYTE>(r == 9 ? 0x2D : 0x2E);
    EXPECT_EQ(ShortcutKeyTable[r], (KeyFunction{0, T::Key, 0x10, usage, 0})) << r;
    EXPECT_EQ(ShortcutKeyTable[r].keyCode, r);
  }
  struct Table {
    std::span<const KeyFunction> rows;
    T type;
    std::vector<BYTE> p1;
  };
  const Table tables[] = {
      {MouseButtonKeyTable, T::MouseButton, {0x01, 0x04, 0x02, 0x10, 0x08}},
      {DpiKeyTable, T::Dpi, {1, 2, 3}},
      {SystemKeyTable, T::System, {0x01, 0x02, 0x04}},
  };
  for (const Table& t : tables) {
    ASSERT_EQ(t.rows.size(), t.p1.size());
    for (size_t r = 0; r < t.rows.size(); ++r) {
      EXPECT_EQ(t.rows[r], (KeyFunction{0, t.type, t.p1[r], 0, 0})) << r;
      EXPECT_EQ(t.rows[r].keyCode, r);
    }
  }
  for (int r = 0; r < kMediaKeyCount; ++r) EXPECT_EQ(MediaKeyTable[r].keyCode, r);
}

TEST(KeyTables, RecordsCompareByFunctionAndPackAsAssignments) {
  const KeyFunction a{0x41, T::Key, 0x02, 0x04, 7};
  EXPECT_EQ(a, (KeyFunction{0x99, T::Key, 0x02, 0x04, 0}));  // key code and reserved byte ignored
  EXPECT_NE(a, (KeyFunction{0x41, T::Media, 0x02, 0x04, 7}));
  EXPECT_NE(a, (KeyFunction{0x41, T::Key, 0x03, 0x04, 7}));
  EXPECT_NE(a, (KeyFunction{0x41, T::Key, 0x02, 0x05, 7}));
  EXPECT_EQ(a.Assignment(), 0x200204u);
  const KeyFunction b = KeyFunction::FromAssignment(0xFF71A5FE, 0x1234);
  EXPECT_EQ(b.keyCode, 0x1234);
  EXPECT_EQ(static_cast<int>(b.type), 0x71);
  EXPECT_EQ(b.p1, 0xA5);
  EXPECT_EQ(b.p2, 0xFE);
  EXPECT_EQ(b.reserved, 0);
}
