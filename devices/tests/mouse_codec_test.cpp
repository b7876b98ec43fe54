// The mouse's payloads as pure functions: the settings block from a profile and the arguments and
// back, the button map, the key table with its macro renumbering, the 0x55AA areas byte for byte,
// the gun values clamped to their fields, the DPI scale and its inverse, and the assignment texts.
#include <gtest/gtest.h>

#include <json/reader.h>

#include "devices/mouse_codec.h"

namespace {

using namespace mouse;

Json::Value Parse(const char* text) {
  Json::Value v;
  Json::Reader().parse(text, v);
  return v;
}

// The settings that the block tests start from. Several values are picked so that a wrong rule
// shows: ReportStage is wider than a byte, the second stage's Y does not fit in one, and two of
// the three corrections are selected. A test that changes one field gets its own copy, so cases
// cannot affect each other.
SettingsSource StandardSource() {
  SettingsSource s;
  s.light.SelectItem = 3;
  s.light.Light = 2;
  s.light.Speed = 1;
  s.light.Fx = 1;
  s.light.MultiColor = 1;
  s.light.Red = 10;
  s.light.Green = 20;
  s.light.Blue = 30;
  // The light mode is an index into this list: mode 3 is sent as 0x23.
  s.modeCodes = {0x20, 0x21, 0x22, 0x23, 0x24};
  s.stages = {{1, 0, 16, 17, 0xFF, 0, 0}, {1, 1, 32, 300, 0, 0xFF, 0}, {0, 0, 48, 48, 0, 0, 0xFF}};
  s.currentStage = 2;
  // Only the low byte reaches the block: 0x0103 arrives as 0x03 at byte 11.
  s.system.ReportStage = 0x0103;
  // Both the second and the third entry are selected; the second must win, and its two numbers go
  // out in reverse order, 11 before 9.
  s.correct = {{7, 8, 0, L"off"}, {9, 11, 1, L"on"}, {12, 13, 1, L"later"}};
  s.byte0 = 0;
  s.byte59 = 1;
  s.screenWidth = 1920;
  s.screenHeight = 1080;
  return s;
}

TEST(MouseSettingsBlock, WrittenFromTheProfileAndTheArguments) {
  // Speed is sent inverted, as 4 minus the setting, so speed 1 becomes 3 at byte 3. Words go low
  // byte first: 300 is 0x2C, 0x01 and 1920 is 0x80, 0x07. Stages take nine bytes each from byte
  // 14, and five are always laid out, so byte 59 and the screen size stay in place however few the
  // profile holds.
  const WriteBlock b = EncodeSettingsBlock(StandardSource());
  const WriteBlock expected = {
      0, 0x23, 2, 3, 1, 1, 10, 20, 30, 0, 0, 0x03, 2, 0,
      1, 0, 16, 0, 17, 0, 0xFF, 0, 0,      // stage 0
      1, 1, 32, 0, 0x2C, 0x01, 0, 0xFF, 0, // stage 1: Y 300
      0, 0, 48, 0, 48, 0, 0, 0, 0xFF,      // stage 2
      0, 0, 0, 0, 0, 0, 0, 0, 0,           // stages 3 and 4: the profile holds three
      0, 0, 0, 0, 0, 0, 0, 0, 0,
      1, 0x80, 0x07, 0x38, 0x04,           // byte 59, screen size
      11, 9};                              // first selected correction: MinSq, PixThresh
  EXPECT_EQ(b, expected);
}

TEST(MouseSettingsBlock, ModeByteCases) {
  struct Case {
    const char* what;
    BYTE selectItem;
    std::vector<int> codes;
    BYTE byte1;
  };
  // The first case also shows a code wider than a byte being cut: entry 4 is 0x109 and 0x09 is
  // sent. Modes 10 and 255 both take entry 0, while 7, past the end of a two-entry list, goes out
  // unchanged.
  const Case cases[] = {
      {"a listed mode sends its code", 4, {5, 6, 7, 8, 0x109}, 0x09},
      {"a custom mode (10) counts as mode 0", 10, {5, 6, 7}, 5},
      {"255 as well", 255, {5, 6, 7}, 5},
      {"a mode without a code is sent as it is", 7, {5, 6}, 7},
      {"no codes at all", 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsSource s = StandardSource();
    s.light.SelectItem = c.selectItem;
    s.modeCodes = c.codes;
    EXPECT_EQ(EncodeSettingsBlock(s)[block::kMode], c.byte1);
  }
  SettingsSource s = StandardSource();
  // The only correction is unselected, so both of its bytes must stay zero rather than take the
  // entry's 7 and 8.
  s.correct = {{7, 8, 0, L"off"}};
  const WriteBlock b = EncodeSettingsBlock(s);
  EXPECT_EQ(b[block::kCorrectMinSq], 0) << "no correction selected";
  EXPECT_EQ(b[block::kCorrectPixThresh], 0);
}

TEST(MouseSettingsBlock, ReadBackMapsTheModeAndSpeedAndKeepsTheFirmwaresBytes) {
  struct Case {
    const char* what;
    BYTE modeByte, speedByte;
    BYTE mode, speed;
  };
  // This undoes the encoder: the mode is the position of the code in the list (0x23 is at 3) and
  // the speed is 4 minus the byte. Byte 5 gives -1, which a BYTE holds as 255.
  const Case cases[] = {
      {"listed code", 0x23, 4, 3, 0},
      {"unknown code stays", 0x77, 0, 0x77, 4},
      {"speed byte 5 gives 255", 0x20, 5, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsMirror m{};
    // Bytes 0 and 9 start with values the decoder has to replace, so the checks below cannot pass
    // on an untouched mirror.
    m[0] = 9;
    m[1] = c.modeByte;
    m[2] = 3;
    m[3] = c.speedByte;
    m[5] = 1;
    m[6] = 1, m[7] = 2, m[8] = 3;
    m[9] = 0x55;
    // These five bytes lie past the 66 values of the write block (0 to 65), so nothing the host
    // sends covers them.
    for (int i = 66; i < 71; ++i) m[i] = static_cast<BYTE>(i);
    // The mirror is changed in place as well as read: byte 0 takes the profile number passed here,
    // and byte 1 takes the decoded mode instead of the firmware's code.
    const ReadBackLight light = DecodeReadBack(m, 2, {0x20, 0x21, 0x22, 0x23});
    EXPECT_EQ(light.mode, c.mode);
    EXPECT_EQ(light.speed, c.speed);
    EXPECT_EQ(light.brightness, 3);
    EXPECT_EQ(light.blue, 3);
    EXPECT_EQ(m[0], 2) << "byte 0 is the on-device profile";
    EXPECT_EQ(m[1], c.mode);
    EXPECT_EQ(m[9], 0);
    for (int i = 66; i < 71; ++i) EXPECT_EQ(m[i], i) << "the firmware's own bytes are kept";
  }
}

TEST(MouseButtonMap, FindsEachKeyByItsFunctionAndMarksTheRest) {
  // Five buttons: left, right, back, forward, a button of no key; forward also repeated.
  const BYTE table[] = {0x10, 0x01, 0, 0x10, 0x02, 0, 0x10, 0x08, 0, 0x10, 0x10, 0, 0x20, 0, 4, 0x10, 0x10, 0};
  // The map goes from key to button, three table bytes per button. Back sits on button 2 but is
  // key 4, and forward on button 3 is key 3. Key 2's function is on no button, so it is listed
  // with kNoButton instead of being left out.
  const std::map<int, int> map = BuildButtonMap(table, 5);
  const std::map<int, int> expected = {{0, 0}, {1, 1}, {2, kNoButton}, {3, 3}, {4, 2}};
  EXPECT_EQ(map, expected) << "only five buttons: key 3's first match, nothing past the count";

  // The count limits the keys as well as the buttons: keys 2 to 4 are absent here, not marked
  // kNoButton.
  const std::map<int, int> few = BuildButtonMap(table, 2);
  EXPECT_EQ(few, (std::map<int, int>{{0, 0}, {1, 1}}));
  EXPECT_TRUE(BuildButtonMap(table, 0).empty());
}

// dtype and dp1 are the key's default assignment, which BuildKeyTable falls back to when the macro
// does not exist.
KeyListEntry Key(int index, BYTE type, BYTE p1, BYTE p2, BYTE dtype = 0x10, BYTE dp1 = 1) {
  return KeyListEntry{static_cast<WORD>(index), type, p1, p2, static_cast<WORD>(index), dtype, dp1, 0};
}

TEST(MouseKeyTable, RenumbersSharedMacrosAndRevertsMissingOnes) {
  ButtonTable buttons{};
  // Each button gets its own recognisable type, so a button that no key maps to can be told from
  // one that was rewritten.
  for (int k = 0; k < 6; ++k) buttons[3 * k] = static_cast<BYTE>(0x40 + k);
  buttons[3 * 6] = 0x99;  // past the button count: never sent
  // Keys 0..4 on buttons 4, 3, 2, 1, 0; key 5 has no button.
  const std::map<int, int> map = {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}, {5, kNoButton}};
  const std::vector<KeyListEntry> keys = {
      Key(0, 0x70, 3, 1),  // macro 3: first used, number 0
      Key(1, 0x71, 1, 5),  // macro 1: number 1
      Key(2, 0x70, 3, 2),  // macro 3 again: shares number 0
      Key(3, 0x70, 4, 0, 0x13, 2),  // macro 4 of 4: falls back to DPI down
      Key(4, 0x20, 0, 4),
      Key(5, 0x70, 0, 0),  // no button: neither sent nor counted
  };
  // The order is that of first use by key, and a macro's position in this list is the number
  // BuildKeyTable sends for it. The two must agree, since the device knows a macro only by that
  // number.
  EXPECT_EQ(UsedMacroList(map, keys, 4), (std::vector<int>{3, 1}));
  const ButtonTable t = BuildKeyTable(buttons.data(), 6, map, keys, 4);
  // Seven buttons of three bytes, in button order, so the keys appear reversed. Button 2 holds key
  // 2 with macro 3 renumbered to 0 and its second parameter 2 kept. Button 5 has no key and keeps
  // its 0x45; button 6 is past the count and stays zero.
  const std::vector<BYTE> sent(t.begin(), t.begin() + 21);
  EXPECT_EQ(sent, (std::vector<BYTE>{0x20, 0, 4, 0x13, 2, 0, 0x70, 0, 2, 0x71, 1, 5, 0x70, 0, 1, 0x45, 0, 0, 0, 0, 0}));

  // Byte 12 starts button 4, which is key 0.
  const ButtonTable none = BuildKeyTable(buttons.data(), 6, map, keys, 0);
  EXPECT_EQ(none[12], 0x10) << "without macro.config every macro key takes its default";
  EXPECT_EQ(UsedMacroList(map, keys, 0), std::vector<int>{});
}

TEST(MouseAreas, LayoutByteForByte) {
  const std::vector<std::vector<MacroEvent>> records = {{{0x0102, 0x81, 4}, {5, 0x01, 4}}, {}, {{0xFFFF, 0x0A, 0x2C}}};
  // Offsets count from the start of the area: the first record is at 16 + 3 x 2 = 22, the second
  // at 22 + 4 + 2 x 4 = 34, and the empty one still takes its four-byte head, putting the third at
  // 38.
  const std::vector<BYTE> area = BuildArea(records);
  const std::vector<BYTE> expected = {
      0xAA, 0x55, 46, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header: total 16 + 6 x 3 + 4 x 3
      22, 0, 34, 0, 38, 0,                                    // offsets
      2, 0, 0, 0, 2, 1, 0x81, 4, 5, 0, 0x01, 4,               // record 0
      0, 0, 0, 0,                                             // record 1: no events
      1, 0, 0, 0, 0xFF, 0xFF, 0x0A, 0x2C};                    // record 2
  EXPECT_EQ(area, expected);
  EXPECT_EQ(AreaSize(records), area.size());
}

TEST(MouseAreas, AnAreaPastItsSixteenBitFieldsIsNotBuilt) {
  // 16 + 6 + 4 x 16378 = 65534 fits; one event more passes 65535.
  std::vector<std::vector<MacroEvent>> records(1, std::vector<MacroEvent>(16378));
  EXPECT_EQ(BuildArea(records).size(), 65534u);
  records[0].push_back({});
  // The total would be 65538, which a 16-bit field would hold as 2, so the result is empty rather
  // than an area with a wrong length.
  EXPECT_TRUE(BuildArea(records).empty());
}

TEST(MouseAreas, GunValuesAreClampedToTheirFields) {
  // Delays come as text or as numbers, and both must be read. "down" sets the top bit over the
  // type, so type 4 becomes 0x84; "up" leaves the type as it is.
  const Json::Value gun = Parse(R"({"Events": [
      {"Action": "down", "Button": 300, "Delay": "70000", "Type": 4},
      {"Action": "up", "Button": -5, "Delay": "-3", "Type": 5},
      {"Action": "up", "Button": 44, "Delay": 12, "Type": 1}]})");
  const std::vector<MacroEvent> events = ReadGunEvents(gun);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], (MacroEvent{0xFFFF, 0x84, 255})) << "300 is sent as 255, never as 44";
  EXPECT_EQ(events[1], (MacroEvent{0, 0x05, 0}));
  EXPECT_EQ(events[2], (MacroEvent{12, 0x01, 44}));
  // Events that are not a list, or a missing object, give no events instead of an error.
  EXPECT_TRUE(ReadGunEvents(Parse(R"({"Events": 5})")).empty());
  EXPECT_TRUE(ReadGunEvents(Json::Value()).empty());
}

TEST(MouseDpiScale, ShownDpiAndTheInverse) {
  MouseDeviceInfo twoRate;
  twoRate.sensor = kTwoRateSensor, twoRate.minDpi = 100, twoRate.dpiStep = 100, twoRate.dpiSteps = 100;
  MouseDeviceInfo plain = twoRate;
  plain.sensor = 0x3389;
  MouseDeviceInfo noStep = plain;
  noStep.dpiStep = 0;
  EXPECT_EQ(DisplayedDpi(twoRate, 48), 4900);
  EXPECT_EQ(DisplayedDpi(twoRate, 49), 5100);
  EXPECT_EQ(DisplayedDpi(plain, 49), 5000);

  struct Case {
    const char* what;
    // A reference to the locals above, which therefore have to outlive the table.
    const MouseDeviceInfo& info;
    int typed;
    int position;
  };
  // The two-rate sensor shows 4900 and then 5100, so 5000 belongs to no position and falls back to
  // 48. The plain one divides: (5050 - 100) / 100 rounds down to 49. A step of 0 gives position 0,
  // as there is nothing to divide by.
  const Case cases[] = {
      {"two-rate below the break", twoRate, 4900, 48},
      {"two-rate between positions rounds down", twoRate, 5000, 48},
      {"two-rate 5100", twoRate, 5100, 49},
      {"two-rate 5299", twoRate, 5299, 49},
      {"two-rate far above: the last position", twoRate, 99999, 100},
      {"plain below min", plain, 50, 0},
      {"plain", plain, 5050, 49},
      {"plain clamps to the steps", plain, 2000000000, 100},
      {"step 0", noStep, 5000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PositionOfDpi(c.info, c.typed), c.position);
  }
  // Holds only if no two positions show the same DPI, on both sides of the break and at both ends.
  for (int p = 0; p <= 100; ++p) EXPECT_EQ(PositionOfDpi(twoRate, DisplayedDpi(twoRate, p)), p) << p;
}

TEST(MouseAssignmentText, Table) {
  const std::vector<std::wstring> macros = {L"first", L"second"};
  struct Case {
    const char* what;
    BYTE type, p1, p2;
    bool has;
    std::vector<std::wstring> keys;
    std::wstring literal;
  };
  // Macro and gun numbers count from 0: macro 1 is "second", gun 3 is the text for gun 4. Modifier
  // bits each add a key ahead of the main one, so 0x03 gives LCtrl, then LShift. Texts to be
  // looked up go in languageKeys, while macro names and the text of type 0x05 are shown as they
  // are through literal. When has is false, both are empty.
  const Case cases[] = {
      {"exact key row", 0x20, 0, 0x04, true, {L"keyboard_key_A"}, L""},
      {"modifier and key without a row", 0x20, 0x01, 0x04, true, {L"keyboard_key_LCtrl", L"keyboard_key_A"}, L""},
      {"two modifiers and a key", 0x20, 0x03, 0x04, true,
       {L"keyboard_key_LCtrl", L"keyboard_key_LShift", L"keyboard_key_A"}, L""},
      {"type 0x00 the same way", 0x00, 0, 0x04, true, {L"keyboard_key_A"}, L""},
      {"a key no row knows", 0x20, 0, 0xF0, false, {}, L""},
      {"left button", 0x10, 0x01, 0, true, {L"mouse_key_left"}, L""},
      {"unknown button", 0x10, 0x40, 0, false, {}, L""},
      {"move right", 0x11, 0, 0x85, true, {L"mouse_key_right_Swing"}, L""},
      {"wheel up", 0x12, 0, 0x05, true, {L"mouse_key_up_Swing"}, L""},
      {"DPI cycle", 0x13, 3, 0, true, {L"mouse_key_DPI_loop"}, L""},
      {"paste", 0x22, 0, 2, true, {L"custem_paste"}, L""},
      {"edit command 9", 0x22, 0, 9, false, {}, L""},
      {"calculator", 0x30, 0x92, 0x01, true, {L"media_calc"}, L""},
      {"sleep", 0x40, 2, 0, true, {L"system_sleep"}, L""},
      {"macro", 0x71, 1, 3, true, {}, L"second"},
      {"macro out of range", 0x70, 2, 0, false, {}, L""},
      {"gun 4", 0x72, 3, 0, true, {L"gun_4_txt"}, L""},
      {"gun 5", 0x72, 4, 0, false, {}, L""},
      {"smart key", 0xA0, 2, 0, true, {L"mouse_key_smart_key"}, L""},
      {"closed", 0xA0, 0, 0, true, {L"close_text"}, L""},
      {"type 0x05", 0x05, 0, 0, true, {}, L"关闭"},
      {"type 0x50", 0x50, 0, 0, false, {}, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AssignmentText t = DescribeAssignment(c.type, c.p1, c.p2, macros);
    EXPECT_EQ(t.has, c.has);
    EXPECT_EQ(t.languageKeys, c.keys);
    EXPECT_EQ(t.literal, c.literal);
  }
}

}  // namespace
