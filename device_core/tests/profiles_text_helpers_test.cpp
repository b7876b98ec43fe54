/*
 * Pins exact results of the text helpers against tables of inputs and expected outputs, with the
 * failing input shown in the message. Where layout matters, structs are compared as raw bytes, so
 * field order and width are checked along with the values. The identifier tests run on a clock set
 * by hand, and both that clock and the last identifier handed out belong to the whole process, so
 * the chosen times and the order of calls matter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <json/reader.h>

#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "device_core/tests/profiles_test_util.h"
#include "platform/win/winclock.h"

namespace {

using profiles_test::Parse;
using profiles_test::TempFolder;
using profiles_test::WriteBytes;

SYSTEMTIME LocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
  SYSTEMTIME st;
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  st.wMilliseconds = ms;
  return st;
}

// The clock is switched for the whole process, so the fixture puts the real one back after each
// test; otherwise a later test would still see the manual time.
class TimeStampIdTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::Clock::UseReal(); }
};

TEST_F(TimeStampIdTest, FormatFromTheLocalTime) {
  platform::Clock::UseManual(5000, LocalTime(2024, 3, 7, 9, 5, 2, 42));
  EXPECT_EQ(MakeTimeStampId(), "2024_03_07_09_05_02_042");
  EXPECT_EQ(MakeTimeStampId(), "2024_03_07_09_05_02_042");  // same millisecond, same id
  platform::Clock::Advance(1);
  EXPECT_EQ(MakeTimeStampId(), "2024_03_07_09_05_02_043");
}

TEST_F(TimeStampIdTest, NewFileIdsNeverCollide) {
  TempFolder folder;
  // Far in the future, so that ids handed out by earlier tests of this process are earlier.
  platform::Clock::UseManual(5000, LocalTime(2999, 12, 31, 23, 59, 59, 998));
  // The manual clock stands still at .998 for the next three calls, so only the function's memory
  // of its last identifier moves the result on: .998, .999, then the first millisecond of 3000.
  const std::wstring base = folder.Path().wstring();
  // Two ids in one millisecond, before any file exists.
  EXPECT_EQ(MakeNewFileTimeStampId(base, L".mac"), "2999_12_31_23_59_59_998");
  // The next millisecond carries into the next year.
  EXPECT_EQ(MakeNewFileTimeStampId(base, L".mac"), "2999_12_31_23_59_59_999");
  EXPECT_EQ(MakeNewFileTimeStampId(base + L"/", L".mac"), "3000_01_01_00_00_00_000");
  // A file made by someone else (another run, a copy) is skipped too.
  platform::Clock::Advance(1000);
  // The clock now reads .998 of the first second of 3000, later than the last identifier, so the
  // search starts at the clock's time and meets both files in turn.
  WriteBytes(folder.NativeFile("3000_01_01_00_00_00_998.Json"), "{}");
  WriteBytes(folder.NativeFile("3000_01_01_00_00_00_999.Json"), "{}");
  EXPECT_EQ(MakeTimeStampId(), "3000_01_01_00_00_00_998");
  // Existence is tested with the extension asked for: .998 and .999 are taken as .Json files, so
  // the result carries into the next second.
  EXPECT_EQ(MakeNewFileTimeStampId(base, L".Json"), "3000_01_01_00_00_01_000");
}

TEST(TextHelpers, SplitNameIndex) {
  struct Case {
    const wchar_t* name;
    bool ok;
    const wchar_t* prefix;
    int number;
  };
  // The rows cover the last underscore winning (keyboard_key_12), white space and a sign before
  // the digits, a stop at the first other character (+7x gives 7), no digits giving 0, and
  // clamping at both ends of the int range.
  const Case cases[] = {
      {L"DPI_slider_3", true, L"DPI_slider_", 3},
      {L"keyboard_key_12", true, L"keyboard_key_", 12},
      {L"key_-3", true, L"key_", -3},
      {L"key_ +7x", true, L"key_", 7},
      {L"color_option_", true, L"color_option_", 0},
      {L"key_abc", true, L"key_", 0},
      {L"key_99999999999", true, L"key_", 2147483647},
      {L"key_-99999999999", true, L"key_", -2147483647 - 1},
      {L"closebtn", false, L"unchanged", 77},
      {L"", false, L"unchanged", 77},
  };
  for (const Case& c : cases) {
    // Both outputs start with marker values, so the rows that expect false also prove that nothing
    // was written to them.
    std::wstring prefix = L"unchanged";
    int number = 77;
    EXPECT_EQ(SplitNameIndex(c.name, prefix, number), c.ok) << c.name;
    EXPECT_EQ(prefix, c.prefix) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
  }
}

TEST(TextHelpers, StepColorValue) {
  struct Case {
    bool up;
    int limit, value, step, expected;
  };
  // Sums and differences wrap at 256 before they meet the limit. 250 + 10 wraps to 4, which is
  // below 255 and stays. 5 - 10 wraps to 251, which stays under limit 255 but becomes 200 - 10 =
  // 190 under limit 200.
  const Case cases[] = {
      {true, 200, 100, 10, 110}, {true, 200, 195, 10, 0},   {true, 255, 250, 10, 4},
      {false, 200, 5, 10, 190},  {false, 255, 5, 10, 251},  {true, 128, 127, 1, 0},
      {false, 128, 0, 1, 127},   {false, 200, 100, 10, 90}, {true, 192, 176, 16, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepColorValue(c.up, static_cast<BYTE>(c.limit), static_cast<BYTE>(c.value),
                             static_cast<BYTE>(c.step)),
              c.expected)
        << c.up << " " << c.limit << " " << c.value << " " << c.step;
  }
}

TEST(TextHelpers, Utf8AndWideConversions) {
  const std::string utf8 = "A\xC3\xBC\xE2\x98\x83\xF0\x9F\x8E\xAE";  // A ü ☃ 🎮
  const std::wstring wide = L"A\u00FC\u2603\U0001F3AE";
  EXPECT_EQ(Utf8ToWide(utf8.c_str()), wide);
  EXPECT_EQ(Utf8ToDuiString(utf8), wide);
  EXPECT_EQ(WideToUtf8(wide), utf8);
  EXPECT_EQ(WideToUtf8(wide.c_str()), utf8);
  // Zero-terminated: the text ends at the first zero.
  EXPECT_EQ(Utf8ToDuiString(std::string("ab\0cd", 5)), L"ab");
  EXPECT_EQ(WideToUtf8(std::wstring(L"ab\0cd", 5)), "ab");
  EXPECT_EQ(Utf8ToWide("x\xFFy"), L"x\uFFFDy");
  EXPECT_EQ(Utf8ToWide(nullptr), L"");
  EXPECT_EQ(WideToUtf8(static_cast<const wchar_t*>(nullptr)), "");
  EXPECT_EQ(Utf8ToWide(""), L"");
}

TEST(TextHelpers, WideToAnsiAllocatesTwoZerosMore) {
  EXPECT_EQ(WideToAnsi(nullptr), nullptr);
  char* text = WideToAnsi(L"a\u00FC");
  ASSERT_NE(text, nullptr);
  // A string comparison would end at the first zero; comparing five bytes also covers the second
  // one.
  EXPECT_EQ(std::memcmp(text, "a\xC3\xBC\0\0", 5), 0);
  delete[] text;
  char* empty = WideToAnsi(L"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  delete[] empty;
}

TEST(TextHelpers, SmallTextHelpers) {
  char text[] = "a-b--c-";
  RemoveChar(text, '-');
  EXPECT_STREQ(text, "abc");
  RemoveChar(nullptr, '-');

  EXPECT_TRUE(IsBlankText(L""));
  EXPECT_TRUE(IsBlankText(L" \t\r\n\u3000"));
  EXPECT_FALSE(IsBlankText(L"  x "));

  EXPECT_EQ(ToHex8(0x8000), L"00008000");
  EXPECT_EQ(ToHex8(0xFFA0B1C2), L"FFA0B1C2");
  EXPECT_EQ(ToHex8(0), L"00000000");

  struct Base {
    const wchar_t* path;
    const wchar_t* base;
  };
  const Base bases[] = {
      {L"/home/u/Profiles/2024_03_07.Json", L"2024_03_07"},
      {L"C:\\Users\\u\\my.profile.json", L"my.profile"},
      {L"folder.d/name", L"name"},
      {L"plain", L"plain"},
      {L"dir/.light", L".light"},
      {L"dir/", L""},
  };
  for (const Base& b : bases) {
    EXPECT_EQ(GetFileBaseName(b.path), b.base) << b.path;
  }

  struct Name {
    std::wstring name;
    bool plain;
  };
  // Only the exact names . and .. are refused, so ..x passes. The row with the zero states its
  // length, since the string would otherwise end after the a and be accepted.
  const Name names[] = {
      {L"2024_03_07_09_05_02_042", true}, {L"Wave \u00FC", true}, {L"", false},
      {L".", false},  {L"..", false},  {L"../x", false},  {L"a/b", false},  {L"a\\b", false},
      {std::wstring(L"a\0b", 3), false}, {L"..x", true},
  };
  for (const Name& n : names) {
    EXPECT_EQ(IsPlainFileName(n.name), n.plain) << WideToUtf8(n.name);
  }
  EXPECT_TRUE(IsPlainFileName(std::string("Wave \xC3\xBC")));
  EXPECT_FALSE(IsPlainFileName(std::string("..")));
  EXPECT_FALSE(IsPlainFileName(std::string("a\\b")));
  EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));

  BYTE bytes[5] = {1, 2, 3, 4, 5};
  ZeroBytes(bytes, 4);
  EXPECT_EQ(bytes[3], 0);
  EXPECT_EQ(bytes[4], 5);
}

TEST(MacroEventItem, ReadsEveryFormTheFilesHold) {
  struct Case {
    const char* item;
    BYTE bytes[4];
  };
  // The bytes are delay low, delay high, type, button. 300 is 0x012C, stored as 2C 01. 70000 keeps
  // its low 16 bits, 0x1170, and button 260 its low 8 bits, 4. Only the exact text down adds 0x80,
  // so Down leaves type 1 as it is.
  const Case cases[] = {
      {R"({"Action": "down", "Button": 1, "Delay": "300", "Type": 1})", {0x2C, 0x01, 0x81, 0x01}},
      {R"({"Action": "down", "Button": 1, "Delay": 300, "Type": 1})", {0x2C, 0x01, 0x81, 0x01}},
      {R"({"Action": "Down", "Button": 1, "Delay": 300, "Type": 1})", {0x2C, 0x01, 0x01, 0x01}},
      {R"({"Action": "up", "Button": 260, "Delay": 70000, "Type": 10})", {0x70, 0x11, 0x0A, 0x04}},
      {R"({"Delay": "abc", "Type": 3.9, "Button": true})", {0x00, 0x00, 0x03, 0x01}},
      {R"({"Delay": " -1", "Type": 255})", {0xFF, 0xFF, 0xFF, 0x00}},
      {R"({"Delay": 12.5})", {0x0C, 0x00, 0x00, 0x00}},
      {R"({"Delay": true, "Action": "down"})", {0x00, 0x00, 0x80, 0x00}},
      {R"({"Delay": "250ms", "Action": 1})", {0xFA, 0x00, 0x00, 0x00}},
      // Hand-edited values of the wrong type read like absent ones.
      {R"({"Delay": [5], "Type": "9", "Button": {"x": 1}, "Action": ["down"]})", {0, 0, 0, 0}},
      {R"([1, 2])", {0, 0, 0, 0}},
      {R"("text")", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Json::Value item = Parse(c.item);
    const Json::Value before = item;
    // Nonzero starting values show that absent keys are written as zero rather than left as they
    // were.
    MacroEvent event{0x1234, 0x56, 0x78};
    EXPECT_TRUE(ReadMacroEvent(item, event));
    BYTE bytes[4];
    std::memcpy(bytes, &event, 4);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 4), std::vector<BYTE>(c.bytes, c.bytes + 4)) << c.item;
    EXPECT_EQ(item, before);
  }
}

TEST(MacroEventItem, WritesIntegersAndKeepsOtherMembers) {
  // Type byte 0x83 is the down flag 0x80 plus type 3, so it is written as Action down and Type 3.
  // The old Action is replaced and Extra stays.
  const BYTE bytes[4] = {0x2C, 0x01, 0x83, 0x04};
  MacroEvent event;
  std::memcpy(&event, bytes, 4);
  Json::Value item = Parse(R"({"Extra": "kept", "Action": "up"})");
  WriteMacroEvent(event, item);
  EXPECT_EQ(item, Parse(R"({"Action": "down", "Button": 4, "Delay": 300, "Type": 3, "Extra": "kept"})"));

  // Every byte pattern comes back through a written file.
  TempFolder folder;
  Json::Value document(Json::arrayValue);
  const MacroEvent events[] = {{0, 0, 0}, {65535, 0xFF, 0xFF}, {1, 0x7F, 0x80}, {300, 0x8A, 0x41}};
  for (const MacroEvent& e : events) {
    // Indexing one past the end appends a null element, which the writer then turns into an
    // object.
    WriteMacroEvent(e, document[document.size()]);
  }
  ASSERT_EQ(WriteJsonFile(folder.File("m.mac"), document), 0);
  const Json::Value read = ReadJsonFile(folder.File("m.mac"));
  ASSERT_EQ(read.size(), std::size(events));
  for (Json::ArrayIndex i = 0; i < read.size(); ++i) {
    MacroEvent back;
    ReadMacroEvent(read[i], back);
    EXPECT_EQ(back, events[i]) << i;
  }
}

TEST(LedEffectItem, LightListItems) {
  const Json::Value list = Parse(R"([
      {"LEDREGMode": 2, "LEDBrightness": 4, "LEDSpeed": 3, "LEDDirection": 7, "LEDMultiColor": true,
       "red": 256, "green": 17, "blue": 255},
      null,
      {},
      {"LEDDirection": 0, "LEDMultiColor": 0.5, "red": "12", "blue": [1]},
      5
    ])");
  std::vector<LightInfo> entries(6);
  entries[5].SelectItem = 9;  // past the array's end: cleared like a null item
  EXPECT_TRUE(ReadLightListItems(list, entries.data(), entries.size()));
  // Direction 7 and multi-colour 0.5 are read as flags and become 1, while red 256 is cut to 8
  // bits and becomes 0. A text or an array given for a colour reads as 0. Byte 10 marks the entry
  // as present.
  const BYTE expected[6][14] = {
      {2, 4, 3, 1, 1, 0, 17, 255, 0, 0, 1, 0, 0, 0},
      {0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
      {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0},
      {0},
      {0},
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    BYTE bytes[14];
    std::memcpy(bytes, &entries[i], 14);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 14), std::vector<BYTE>(expected[i], expected[i] + 14)) << i;
  }
}

TEST(LedEffectItem, EffectStep) {
  const LedEffectStep step = ReadLedEffectStep(Parse(R"({"LEDREGMode": 4, "LEDBrightness": 2,
      "LEDSpeed": 1, "LEDDirection": 3, "LEDMultiColor": 2, "red": 511, "green": 1, "blue": 2,
      "Time": 1500, "Cyle": -3})"));
  // Here direction 3 and multi-colour 2 keep their numbers, unlike the flags of the light list.
  // Red 511 is cut to its low 8 bits, 255.
  const BYTE light[8] = {4, 2, 1, 3, 2, 255, 1, 2};
  EXPECT_EQ(std::memcmp(&step, light, 8), 0);
  EXPECT_EQ(step.Time, 1500);
  EXPECT_EQ(step.Cyle, -3);
  const LightInfo info = step.AsLightInfo();
  EXPECT_EQ(std::memcmp(&info, light, 8), 0);
  EXPECT_EQ(ReadLedEffectStep(Parse("[1]")), LedEffectStep{});
}

}  // namespace
