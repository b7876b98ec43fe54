// The key mapping: one row per key, no two keys alike, and the keys a low-level hook reports in
// an odd way reported that way.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/input/key_map.h"
#include "platform/win/winkeys.h"

using platform::input::FindKeyMapping;
using platform::input::KeyMapping;
using platform::input::KeyMappingTable;

namespace {

// FindKeyMapping stops at the first larger code, so a row out of order could never be found. That
// is why the order is tested along with uniqueness.
TEST(KeyMap, EveryCodeAndEveryKeystrokeAppearsOnce) {
  std::set<unsigned> codes;
  std::set<std::pair<unsigned, unsigned>> strokes;
  std::set<unsigned> vks;
  unsigned previous = 0;
  for (const KeyMapping& row : KeyMappingTable) {
    SCOPED_TRACE(row.linuxCode);
    EXPECT_GT(row.linuxCode, previous) << "ordered by code";
    previous = row.linuxCode;
    EXPECT_NE(row.scanCode, 0);
    EXPECT_TRUE(codes.insert(row.linuxCode).second);
    // Scan code and extended flag count as a pair: 0x45 is Num Lock when extended and Pause when
    // not.
    EXPECT_TRUE(strokes.insert({row.scanCode, row.extended}).second) << "two keys give the same keystroke";
    // Two values may repeat: 0xFF stands in several rows, and both Enter keys give VK_RETURN.
    if (row.vk != 0xFF && row.vk != VK_RETURN) {
      EXPECT_TRUE(vks.insert(row.vk).second) << "virtual key twice";
    }
    // Compares addresses: the lookup must return the row in the table itself, not an equal one.
    EXPECT_EQ(FindKeyMapping(row.linuxCode), &row);
  }
}

// The expected values are written out here rather than taken from the table, so a wrong edit there
// shows up.
TEST(KeyMap, TheOddKeysAreReportedAsAWindowsHookReportsThem) {
  struct Case {
    const char* key;
    unsigned code;
    BYTE scan, extended, vk;
  };
  const Case cases[] = {
      {"right Ctrl", 97, 0x1D, 1, VK_RCONTROL},   {"right Alt", 100, 0x38, 1, VK_RMENU},
      {"right Shift", 54, 0x36, 0, VK_RSHIFT},    {"keypad Enter", 96, 0x1C, 1, VK_RETURN},
      {"keypad /", 98, 0x35, 1, VK_DIVIDE},       {"Insert", 110, 0x52, 1, VK_INSERT},
      {"Delete", 111, 0x53, 1, VK_DELETE},        {"Home", 102, 0x47, 1, VK_HOME},
      {"End", 107, 0x4F, 1, VK_END},              {"Page Up", 104, 0x49, 1, VK_PRIOR},
      {"Page Down", 109, 0x51, 1, VK_NEXT},       {"Up", 103, 0x48, 1, VK_UP},
      {"Down", 108, 0x50, 1, VK_DOWN},            {"Left", 105, 0x4B, 1, VK_LEFT},
      {"Right", 106, 0x4D, 1, VK_RIGHT},          {"left Win", 125, 0x5B, 1, VK_LWIN},
      {"right Win", 126, 0x5C, 1, VK_RWIN},       {"Menu", 127, 0x5D, 1, VK_APPS},
      {"Print Screen", 99, 0x37, 1, VK_SNAPSHOT}, {"Pause", 119, 0x45, 0, VK_PAUSE},
      {"Num Lock", 69, 0x45, 1, VK_NUMLOCK},      {"keypad 0", 82, 0x52, 0, VK_NUMPAD0},
      {"keypad *", 55, 0x37, 0, VK_MULTIPLY},     {"ISO key beside left Shift", 86, 0x56, 0, VK_OEM_102},
      {"a", 30, 0x1E, 0, 'A'},                    {"F11", 87, 0x57, 0, VK_F11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const KeyMapping* row = FindKeyMapping(c.code);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->scanCode, c.scan);
    EXPECT_EQ(row->extended, c.extended);
    EXPECT_EQ(row->vk, c.vk);
  }
}

TEST(KeyMap, KeysOutsideTheTableHaveNoRow) {
  // Covers both ways a lookup fails: 0, 84 and 113 end early at a larger code, while 128 and above
  // run past the last row, 127.
  for (unsigned code : {0u, 84u, 113u /* mute */, 128u, 240u, 100000u}) EXPECT_EQ(FindKeyMapping(code), nullptr) << code;
}

}  // namespace
