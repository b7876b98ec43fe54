// The key-assignment and macro areas from golden bytes: the used-macro list and the renumbered key
// area, the fall-back of a reference past the macro list, keys without a position and positions
// without a key; the macro area of two macros with the 0x83 rule both ways; the read-back of the
// key area and the renumbering after an import.
#include <gtest/gtest.h>

#include <vector>

#include "devices/keyboard_key_areas.h"

namespace {

using keyboard::KeyIndexes;

constexpr BYTE kNone = keyboard::kNoIndex;

// A list of 170 entries: position p defaults to {0x20, 0, p} (current = default).
std::vector<KeyListEntry> PlainList() {
  std::vector<KeyListEntry> list(keyboard::kKeyPositions);
  for (int p = 0; p < keyboard::kKeyPositions; ++p) {
    KeyListEntry& e = list[p];
    e.keyIndex = e.defaultKeyIndex = static_cast<WORD>(p);
    e.type = e.defaultType = 0x20;
    e.code2 = e.defaultCode2 = static_cast<BYTE>(p);
  }
  return list;
}

void Assign(KeyListEntry& e, BYTE type, BYTE code1, BYTE code2) {
  e.type = type;
  e.code1 = code1;
  e.code2 = code2;
}

KeyIndexes NoKeys() {
  KeyIndexes k;
  k.fill(kNone);
  return k;
}

TEST(KeyboardKeyArea, MacroReferencesRenumberedToTheUsedListInPositionOrder) {
  // Four device keys: positions 10, 40, 41, 60 on keys 3, 0, 1, 2; key 4 has no position.
  KeyIndexes keys = NoKeys();
  keys[10] = 3;
  keys[40] = 0;
  keys[41] = 1;
  keys[60] = 2;
  keys[70] = 200;  // no device key either
  std::vector<KeyListEntry> list = PlainList();
  Assign(list[40], 0x70, 5, 0x02);  // "MacroInfo" 5, run mode 2
  Assign(list[10], 0x71, 2, 0x09);  // "MacroInfo" 2, repeated 9 times
  Assign(list[41], 0x70, 5, 0x00);  // macro 5 again
  Assign(list[60], 0x70, 7, 0x00);  // past the six macros: its default goes out
  Assign(list[70], 0x70, 1, 0x00);  // no key: neither sent nor in the used list
  const BYTE codes[] = {0x20, 0, 0x04, 0x20, 0, 0x05, 0x20, 0, 0x06, 0x20, 0, 0x07, 0xD0, 0xA2, 0x01, 0xEE};

  EXPECT_EQ(keyboard::UsedMacroList(list, keys, 6), (std::vector<int>{2, 5}));
  const keyboard::KeyAreaUpload up = keyboard::BuildKeyArea(codes, 5, list, keys, 6);
  EXPECT_EQ(up.usedMacros, (std::vector<int>{2, 5}));
  const std::vector<BYTE> sent(up.bytes.begin(), up.bytes.begin() + 16);
  EXPECT_EQ(sent, (std::vector<BYTE>{0x70, 1, 0x02,     // key 0: position 40, device macro 1
                                     0x70, 1, 0x00,     // key 1: position 41, the same macro
                                     0x20, 0, 60,       // key 2: position 60 back on its default
                                     0x71, 0, 0x09,     // key 3: position 10, device macro 0
                                     0xD0, 0xA2, 0x01,  // key 4 keeps its own function
                                     0x00}))            // nothing past the key count
      << "the list keeps its own numbers";
  EXPECT_EQ(list[40].code1, 5);
  EXPECT_EQ(list[60].code1, 7);

  EXPECT_TRUE(keyboard::UsedMacroList(list, keys, 0).empty()) << "without macros no reference is used";
  EXPECT_TRUE(keyboard::UsedMacroList(std::vector<KeyListEntry>(20), keys, 6).empty()) << "positions past the list";
}

TEST(KeyboardKeyArea, ReadBackTakesMappedPositionsAndLeavesTheDefaults) {
  KeyIndexes keys = NoKeys();
  keys[3] = 1;
  keys[7] = 0;
  keys[100] = 169;
  keyboard::KeyAreaBytes area{};
  const BYTE bytes[] = {0x70, 0x02, 0x01, 0x30, 0xE2, 0x00};
  std::copy(std::begin(bytes), std::end(bytes), area.begin());
  area[3 * 169] = 0x71;
  std::vector<KeyListEntry> list = PlainList();
  list.resize(50);  // position 100 lies past the list
  const keyboard::KeyAreaRead read = keyboard::ApplyKeyArea(area, list, keys);
  EXPECT_EQ(read.list[7].Assignment(), 0x700201u);
  EXPECT_EQ(read.list[3].Assignment(), 0x30E200u);
  EXPECT_EQ(read.list[3].DefaultAssignment(), 0x200003u);
  EXPECT_EQ(read.list[4], list[4]);
  EXPECT_TRUE(read.macroSeen);
  EXPECT_TRUE(read.fromDevice[3] && read.fromDevice[7] && !read.fromDevice[4]);
  EXPECT_EQ(read.list.size(), 50u);

  keys[7] = kNone;
  EXPECT_FALSE(keyboard::ApplyKeyArea(area, list, keys).macroSeen);
}

// Two macros: a key down and a wheel step (type 3, sent as 0x83), then one key up.
const std::vector<std::vector<MacroEvent>> kTwoMacros = {
    {{10, 0x8A, 0x04}, {20, 3, 0x01}},
    {{0x0102, 0x0A, 0x04}},
};
const std::vector<BYTE> kTwoMacrosArea = {
    0xAA, 0x55, 40, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // magic, total 40, count 2
    20, 0, 32, 0,                                            // offsets
    2, 0, 0, 0, 10, 0, 0x8A, 0x04, 20, 0, 0x83, 0x01,        // macro 0
    1, 0, 0, 0, 0x02, 0x01, 0x0A, 0x04,                      // macro 1
};

TEST(KeyboardMacroArea, TwoMacrosToGoldenBytesAndBack) {
  EXPECT_EQ(keyboard::MacroAreaSize(kTwoMacros), 40u);
  EXPECT_EQ(keyboard::EncodeMacroArea(kTwoMacros), kTwoMacrosArea);
  const keyboard::MacroAreaHeader h = keyboard::DecodeMacroAreaHeader(kTwoMacrosArea.data());
  EXPECT_TRUE(h.HasMagic());
  EXPECT_EQ(h.total, 40);
  EXPECT_EQ(h.count, 2);
  const auto macros = keyboard::DecodeMacroArea(kTwoMacrosArea, 2);
  ASSERT_EQ(macros.size(), 2u);
  EXPECT_TRUE(macros[0].readable && macros[1].readable);
  EXPECT_EQ(macros[0].events, kTwoMacros[0]) << "0x83 with a positive last byte reads as 3";
  EXPECT_EQ(macros[1].events, kTwoMacros[1]);

  // A wheel step down (last byte -1) stays 0x83; an empty macro has no events.
  const std::vector<std::vector<MacroEvent>> other = {{{5, 3, 0xFF}}, {}};
  const std::vector<BYTE> area = keyboard::EncodeMacroArea(other);
  EXPECT_EQ(area.size(), 16u + 12 + 4);
  const auto back = keyboard::DecodeMacroArea(area, 2);
  EXPECT_EQ(back[0].events, (std::vector<MacroEvent>{{5, 0x83, 0xFF}}));
  EXPECT_TRUE(back[1].readable);
  EXPECT_TRUE(back[1].events.empty());
}

TEST(KeyboardMacroArea, RenumberingTakesEachEntryOnceAndUnimportedMacrosFallBack) {
  std::vector<KeyListEntry> list = PlainList();
  Assign(list[1], 0x70, 0, 0);  // device macro 0 -> local 1
  Assign(list[2], 0x71, 1, 3);  // device macro 1 -> local 0 (not back to 1)
  Assign(list[3], 0x70, 2, 0);  // device macro 2 not imported: default
  Assign(list[4], 0x70, 9, 0);  // past the device's macros: as read
  Assign(list[5], 0x70, 0, 0);  // not from the device: untouched
  Assign(list[6], 0x70, 3, 0);  // a local number that is no byte: default
  std::vector<bool> fromDevice(list.size(), true);
  fromDevice[5] = false;
  EXPECT_EQ(keyboard::RenumberMacroReferences(list, fromDevice, {1, 0, -1, 300}), 2);
  EXPECT_EQ(list[1].Assignment(), 0x700100u);
  EXPECT_EQ(list[2].Assignment(), 0x710003u);
  EXPECT_EQ(list[3].Assignment(), list[3].DefaultAssignment());
  EXPECT_EQ(list[4].Assignment(), 0x700900u);
  EXPECT_EQ(list[5].Assignment(), 0x700000u);
  EXPECT_EQ(list[6].Assignment(), list[6].DefaultAssignment());
}

}  // namespace
