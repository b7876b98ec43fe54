// The keyboard's payloads from golden bytes: the settings block both ways, the clock and frame
// interval, the mode translation with its keep value and indexes without a code, the information
// block's key count, the key position table and the position maps.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "devices/keyboard_codec.h"

namespace {

using keyboard::KeyboardConfigBlock;
namespace cfg = keyboard::config;

// Bytes 0x80 + i everywhere: what the write keeps shows as its own index.
KeyboardConfigBlock PatternBlock() {
  KeyboardConfigBlock b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<BYTE>(0x80 + i);
  return b;
}

SYSTEMTIME Tuesday5March2024At090730() {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDayOfWeek = 2;
  t.wDay = 5;
  t.wHour = 9;
  t.wMinute = 7;
  t.wSecond = 30;
  return t;
}

keyboard::ConfigWrite SampleWrite() {
  keyboard::ConfigWrite w;
  w.light.SelectItem = 3;
  w.light.Light = 2;
  w.light.Speed = 3;
  w.light.Fx = 1;
  w.light.MultiColor = 1;
  w.light.Red = 0x11;
  w.light.Green = 0x22;
  w.light.Blue = 0x33;
  w.light.ZZCCLedMode = 7;
  w.light.CustomGroup = 4;
  w.deviceMode = 9;
  w.stages.WFlag = 1;
  w.stages.Key6Flag = 1;
  w.stages.WinFlag = 0;
  w.stages.PollingRate = 3;
  w.stages.KeyShake = 2;
  w.stages.FosMode = 5;
  w.stages.LightOnOff = 0;
  w.stages.Repeat = 0x1234;  // host-side: in no byte
  w.frameInterval = 1000;
  w.now = Tuesday5March2024At090730();
  return w;
}

TEST(KeyboardConfigBlockCodec, AWrittenBlockFromGoldenBytes) {
  const KeyboardConfigBlock written = keyboard::EncodeConfigBlock(PatternBlock(), SampleWrite());
  // clang-format off
  const KeyboardConfigBlock expected = {
      0x00, 0x09, 0x02, 0x01, 0x01, 0x01, 0x11, 0x22, 0x33, 0x89,   //  0: profile byte, mode, light...
      0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x01, 0x91, 0x07, 0x01,   // 10: 16 lights off, 18 secondary, 19 WFlag
      0x01, 0x00, 0x03, 0x97, 0x98, 0x04, 0x00, 0x05, 0x9C, 0x9D,   // 20: Key6, Win, polling, slot, 26, FosMode
      0x9E, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0x30, 0x07, 0x09, 0x02,   // 30: 35 frame count kept, clock
      0x05, 0x03, 0x24, 0xAB, 0xE8, 0x03, 0x02, 0xAF, 0x01, 0xB1};  // 40: interval 1000, shake, 48 = 1
  // clang-format on
  EXPECT_EQ(written, expected);
}

TEST(KeyboardConfigBlockCodec, WrittenBytesThatDependOnOneValue) {
  struct Case {
    const char* what;
    BYTE deviceMode;
    BYTE speed;
    WORD lightOnOff;
    std::size_t byte;
    BYTE expected;
  };
  const Case cases[] = {
      {"speed 3 as column 1", 5, 3, 1, cfg::kSpeed, 1},
      {"speed 0 as column 4", 5, 0, 1, cfg::kSpeed, 4},
      {"mode 16 always column 1", keyboard::kModeOff, 0, 1, cfg::kSpeed, 1},
      {"a speed past the table wraps back as read", 5, 255, 1, cfg::kSpeed, 5},
      {"LightOnOff 0 as lights off", 5, 0, 0, cfg::kLightOff, 1},
      {"LightOnOff 1 as lights on", 5, 0, 1, cfg::kLightOff, 0},
      {"LightOnOff 5 as lights on", 5, 0, 5, cfg::kLightOff, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keyboard::ConfigWrite w = SampleWrite();
    w.deviceMode = c.deviceMode;
    w.light.Speed = c.speed;
    w.stages.LightOnOff = c.lightOnOff;
    EXPECT_EQ(keyboard::EncodeConfigBlock(PatternBlock(), w)[c.byte], c.expected);
  }
}

TEST(KeyboardConfigBlockCodec, TheClockInBcdAtItsBounds) {
  SYSTEMTIME t{};
  t.wYear = 2099;
  t.wMonth = 12;
  t.wDayOfWeek = 6;
  t.wDay = 31;
  t.wHour = 23;
  t.wMinute = 59;
  t.wSecond = 59;
  keyboard::ConfigWrite w = SampleWrite();
  w.now = t;
  w.frameInterval = 0xFFFE;
  const KeyboardConfigBlock b = keyboard::EncodeConfigBlock(PatternBlock(), w);
  EXPECT_EQ(std::vector<BYTE>(b.begin() + cfg::kClock, b.begin() + cfg::kClock + 7),
            (std::vector<BYTE>{0x59, 0x59, 0x23, 0x06, 0x31, 0x12, 0x99}));
  EXPECT_EQ(b[cfg::kFrameInterval], 0xFE);
  EXPECT_EQ(b[cfg::kFrameInterval + 1], 0xFF);
}

TEST(KeyboardConfigBlockCodec, AReadBlockIntoTheLightSettingAndTheSystemOptions) {
  KeyboardConfigBlock b = PatternBlock();
  b[cfg::kBrightness] = 3;
  b[cfg::kSpeed] = 1;
  b[cfg::kDirection] = 0;
  b[cfg::kMultiColor] = 1;
  b[cfg::kRed] = 0x10;
  b[cfg::kGreen] = 0x20;
  b[cfg::kBlue] = 0x30;
  b[cfg::kLightOff] = 5;
  b[cfg::kSecondaryMode] = 2;
  b[cfg::kWFlag] = 1;
  b[cfg::kKey6Flag] = 0;
  b[cfg::kWinFlag] = 1;
  b[cfg::kPollingRate] = 2;
  b[cfg::kCustomSlot] = 6;
  b[cfg::kFosMode] = 4;
  b[cfg::kKeyShake] = 3;
  b[cfg::kFrameInterval] = 0xE8;
  b[cfg::kFrameInterval + 1] = 0x03;

  LightInfo light;
  light.SelectItem = 12;  // the mode is the caller's
  keyboard::ApplyBlockToLight(b, light);
  EXPECT_EQ(std::tie(light.SelectItem, light.Light, light.Speed, light.Fx, light.MultiColor),
            std::make_tuple(BYTE{12}, BYTE{3}, BYTE{3}, BYTE{0}, BYTE{1}));
  EXPECT_EQ(std::tie(light.Red, light.Green, light.Blue, light.ZZCCLedMode, light.CustomGroup),
            std::make_tuple(BYTE{0x10}, BYTE{0x20}, BYTE{0x30}, BYTE{2}, BYTE{6}));

  KeyboardSystemStages stages;
  stages.Repeat = 9;
  stages.RepeatDelay = 8;
  keyboard::ApplyBlockToStages(b, stages);
  KeyboardSystemStages expected;
  expected.Repeat = 9;
  expected.RepeatDelay = 8;
  expected.WFlag = 1;
  expected.WinFlag = 1;
  expected.PollingRate = 2;
  expected.LightOnOff = 0;  // byte 16 was 5: off
  expected.FosMode = 4;
  expected.KeyShake = 3;
  EXPECT_EQ(stages, expected);
  EXPECT_EQ(keyboard::BlockFrameInterval(b), 1000);

  b[cfg::kLightOff] = 0;
  keyboard::ApplyBlockToStages(b, stages);
  EXPECT_EQ(stages.LightOnOff, 1);
  // A speed column past the table is stored as read: 4 - 6 as a byte.
  b[cfg::kSpeed] = 6;
  keyboard::ApplyBlockToLight(b, light);
  EXPECT_EQ(light.Speed, 254);
}

TEST(KeyboardModeTranslation, BothWaysWithTheKeepValueAndIndexesWithoutACode) {
  const std::vector<int> codes = {0, 1, 3, 20, 254, 20};
  struct Read {
    BYTE deviceMode;
    BYTE index;
  };
  // The first entry that holds the mode; a mode no entry holds stays as read.
  for (const Read& r : {Read{3, 2}, Read{20, 3}, Read{254, 4}, Read{0, 0}, Read{7, 7}, Read{255, 255}}) {
    SCOPED_TRACE(r.deviceMode);
    EXPECT_EQ(keyboard::IndexOfDeviceMode(codes, r.deviceMode), r.index);
  }
  EXPECT_EQ(keyboard::IndexOfDeviceMode({}, keyboard::kModeKeep), keyboard::kModeKeep);

  // An index without an entry stands for itself, so such a mode goes back as it came.
  for (int index : {0, 2, 5, 6, 7, 200}) {
    SCOPED_TRACE(index);
    const BYTE mode = keyboard::DeviceModeOfIndex(codes, index);
    EXPECT_EQ(mode, index < 6 ? codes[index] : index);
  }
  const BYTE readBack = keyboard::IndexOfDeviceMode(codes, 9);
  EXPECT_EQ(keyboard::DeviceModeOfIndex(codes, readBack), 9);
}

TEST(KeyboardDeviceInfoCodec, FieldsAndAKeyCountPast170) {
  BYTE block[keyboard::info::kSize] = {};
  block[0] = 0xAA;
  block[1] = 0x55;
  block[5] = 200;
  block[6] = 12;
  block[31] = 240;
  block[32] = 135;
  block[35] = 60;
  block[36] = 1;
  EXPECT_EQ(keyboard::ClampInfoKeyCount(block), 170);
  EXPECT_EQ(block[5], 170) << "the clamped count is stored back";
  const keyboard::KeyboardDeviceInfo info = keyboard::DecodeDeviceInfo(block);
  EXPECT_TRUE(info.HasMagic());
  EXPECT_EQ(std::tie(info.keyCount, info.macroSpace, info.screenWidth, info.screenHeight, info.screenCapacity,
                     info.screenRotation),
            std::make_tuple(BYTE{170}, BYTE{12}, BYTE{240}, BYTE{135}, BYTE{60}, BYTE{1}));
  block[5] = 170;
  EXPECT_EQ(keyboard::ClampInfoKeyCount(block), 170);
  block[1] = 0xAA;
  block[0] = 0x55;
  EXPECT_FALSE(keyboard::DecodeDeviceInfo(block).HasMagic()) << "the magic is little-endian";
}

TEST(KeyboardKeyPositionTable, TellingRowsAndNoTwoPictureKeysAlike) {
  using Row = keyboard::KeyPositionRow;
  const auto& t = keyboard::KeyboardKeyPositionTable;
  struct Case {
    int position;
    Row row;
  };
  const Case cases[] = {
      {0, {0x20, 0x00, 0x29}},   {15, {0x20, 0x00, 0x48}},  {16, {0x20, 0x00, 0x00}},  {17, {0x30, 0xE2, 0x00}},
      {18, {0x30, 0x92, 0x01}},  {19, {0x20, 0x08, 0x0F}},  {20, {0x20, 0x08, 0x07}},  {31, {0x20, 0x00, 0x27}},
      {64, {0x20, 0x00, 0x04}},  {84, {0x20, 0x02, 0x00}},  {95, {0x20, 0x20, 0x00}},  {104, {0x20, 0x00, 0x00}},
      {105, {0x20, 0x01, 0x00}}, {106, {0x20, 0x08, 0x00}}, {107, {0x20, 0x04, 0x00}}, {109, {0x20, 0x40, 0x00}},
      {110, {0xA0, 0x01, 0x00}}, {112, {0xA0, 0x01, 0x01}}, {119, {0x20, 0x00, 0x57}}, {120, {0xD0, 0xA2, 0x01}},
      {124, {0xD0, 0xA2, 0x05}}, {125, {0x20, 0x80, 0x00}}, {126, {0x20, 0x00, 0x00}}, {169, {0x20, 0x00, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(t[c.position], c.row) << "position " << c.position;
  // Every picture key but the two blank places names a function of its own.
  std::set<std::tuple<DWORD, DWORD, DWORD>> seen;
  for (int p = 0; p < keyboard::kPictureKeys; ++p) {
    if (p == 16 || p == 104) continue;
    EXPECT_TRUE(seen.insert({t[p].type, t[p].code1, t[p].code2}).second) << "position " << p;
  }
}

// A keyboard of a few keys, in its own order.
struct SmallKeyboard {
  std::vector<BYTE> codes;
  std::vector<BYTE> leds;
  void Add(keyboard::KeyPositionRow row, BYTE led) {
    codes.insert(codes.end(), {static_cast<BYTE>(row.type), static_cast<BYTE>(row.code1), static_cast<BYTE>(row.code2)});
    leds.push_back(led);
  }
  int Count() const { return static_cast<int>(leds.size()); }
};

TEST(KeyboardPositionMaps, EachPositionTakesTheFirstDeviceKeyOfItsFunction) {
  const auto& t = keyboard::KeyboardKeyPositionTable;
  SmallKeyboard kb;
  kb.Add(t[17], 40);                 // key 0: mute
  kb.Add(t[110], 41);                // key 1: FN
  kb.Add({0x20, 0x00, 0x00}, 42);    // key 2: the key without a function
  kb.Add(t[0], 43);                  // key 3: Esc
  kb.Add({0x20, 0x00, 0x00}, 44);    // key 4: a second one: never chosen
  kb.Add(t[0], 45);                  // key 5: Esc again: never chosen
  kb.Add({0x30, 0xE2, 0x01}, 46);    // key 6: close to mute but another usage
  const auto maps = keyboard::MapKeyPositions(kb.codes.data(), kb.Count(), kb.leds.data());

  struct Case {
    int position;
    BYTE key;
    BYTE led;
  };
  std::vector<Case> cases = {{17, 0, 40}, {110, 1, 41}, {0, 3, 43}, {16, 2, 42}, {104, 2, 42},
                             {18, keyboard::kNoIndex, keyboard::kNoIndex}, {112, keyboard::kNoIndex, keyboard::kNoIndex}};
  for (int p = 126; p < keyboard::kKeyPositions; ++p) cases.push_back({p, 2, 42});
  for (const Case& c : cases) {
    EXPECT_EQ(maps.keyIndex[c.position], c.key) << "position " << c.position;
    EXPECT_EQ(maps.ledIndex[c.position], c.led) << "position " << c.position;
  }
}

TEST(KeyboardPositionMaps, OnlyTheCountedKeysTakePart) {
  const auto& t = keyboard::KeyboardKeyPositionTable;
  SmallKeyboard kb;
  kb.Add(t[0], 1);
  kb.Add(t[17], 2);
  const auto one = keyboard::MapKeyPositions(kb.codes.data(), 1, kb.leds.data());
  EXPECT_EQ(one.keyIndex[0], 0);
  EXPECT_EQ(one.keyIndex[17], keyboard::kNoIndex);
  // No position maps to a key when the keyboard has none; positions with the blank function too.
  const auto none = keyboard::MapKeyPositions(kb.codes.data(), 0, kb.leds.data());
  for (int p = 0; p < keyboard::kKeyPositions; ++p) EXPECT_EQ(none.keyIndex[p], keyboard::kNoIndex);
}

}  // namespace
