// The macro files and tables without the page: the list and event readers with damaged entries,
// the delays as the page shows and takes them, what an imported file becomes, the label rules of
// an action row and the cutting of a pointer movement into move events.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "pages/macro_action.h"
#include "pages/macro_file.h"
#include "platform/win/winshell.h"

namespace {

namespace fs = std::filesystem;

Json::Value Parse(const std::string& text) { return ParseJsonText(text); }

// A folder of its own, removed afterwards; ends in "/".
struct Folder {
  // The random number in the name keeps test runs apart, so one run does not delete the folder of
  // another.
  fs::path path = fs::temp_directory_path() / ("pellix-macro-" + std::to_string(std::random_device{}()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
  // The closing "/" is needed because names are put straight behind this text, as in Wide() +
  // L"missing/".
  std::wstring Wide() const { return platform::FromUtf8(path.string() + "/"); }
  // The stream is a temporary that closes at the end of the statement, so the text is on the disk
  // before the next read.
  void Write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
};

TEST(MacroFiles, ListAndEventsReadDamagedEntriesAsAbsentAndNoFileOutsideTheFolder) {
  Folder folder;
  // One sound entry is followed by three damaged ones: a bare number, a name that is a number with
  // a Guid leading out of the folder, and an empty Guid without a name.
  folder.Write("macro.config", R"({"MacroInfo": [
      {"MacroName": "one", "Guid": "g1"}, 7, {"MacroName": 5, "Guid": "../x"}, {"Guid": ""}]})");
  folder.Write("g1.mac", R"({"Events": [{"Action": "down", "Button": 4, "Delay": "300", "Type": 10}, "junk",
      {"Action": "up", "Button": 4, "Delay": 12, "Type": 10}]})");
  // This file lies where the Guid "../x" would lead and holds a readable event. Without it the
  // empty result below would prove nothing, since a missing file gives no events either.
  std::ofstream(folder.path.parent_path() / "x.mac") << R"({"Events": [{"Type": 1}]})";

  const std::vector<macro_file::MacroInfo> list = macro_file::ReadMacroList(folder.Wide());
  ASSERT_EQ(list.size(), 4u) << "every entry keeps its number";
  EXPECT_EQ(list[0].name, "one");
  EXPECT_EQ(list[1].guid, "");
  EXPECT_EQ(list[2].name, "") << "a name that is not a text";
  // The list hands the Guid on as it stands. It is refused later, when a path is made from it.
  EXPECT_EQ(list[2].guid, "../x");

  const std::vector<MacroEvent> events = macro_file::ReadMacroEvents(folder.Wide(), "g1");
  ASSERT_EQ(events.size(), 2u) << "the item that is no object is left out";
  // "down" sets the high bit on the type: 10 is 0x0A, and 0x80 + 0x0A is 0x8A. The delay "300" is
  // a text in the file and is still read as the number 300.
  EXPECT_EQ(events[0], (MacroEvent{300, 0x8A, 4}));
  EXPECT_EQ(events[1], (MacroEvent{12, 0x0A, 4}));
  // These Guids are empty or would lead to another folder. Each must give an empty path, so that
  // no caller can open, write or delete a file with it.
  for (const char* guid : {"../x", "", "..", "a/b"}) {
    EXPECT_TRUE(macro_file::ReadMacroEvents(folder.Wide(), guid).empty()) << guid;
    EXPECT_EQ(macro_file::MacroFilePath(folder.Wide(), guid), L"") << guid;
  }
  // The file lies beside the folder, so the folder's destructor does not remove it.
  fs::remove(folder.path.parent_path() / "x.mac");
  EXPECT_TRUE(macro_file::ReadMacroList(folder.Wide() + L"missing/").empty());
}

TEST(MacroFiles, AppendingAnEntryKeepsTheRestOfTheDocument) {
  Json::Value config = Parse(R"({"Other": 1, "MacroInfo": [{"Guid": "a", "MacroName": "x", "Keep": true}]})");
  // The result is the index of the new entry: one entry was there, so the new one is number 1.
  EXPECT_EQ(macro_file::AppendMacroInfo(config, "macro_2", "b"), 1);
  EXPECT_EQ(config, Parse(R"({"Other": 1, "MacroInfo": [{"Guid": "a", "MacroName": "x", "Keep": true},
                                                       {"Guid": "b", "MacroName": "macro_2"}]})"));
  // A "MacroInfo" that is no array counts as an empty list, so the new entry gets index 0.
  Json::Value damaged = Parse(R"({"MacroInfo": 3})");
  EXPECT_EQ(macro_file::AppendMacroInfo(damaged, "n", "g"), 0);
  // A null document, as a missing list file may give, becomes an object with the one entry.
  Json::Value none;
  EXPECT_EQ(macro_file::AppendMacroInfo(none, "n", "g"), 0);
  EXPECT_EQ(none, Parse(R"({"MacroInfo": [{"Guid": "g", "MacroName": "n"}]})"));
}

TEST(MacroFiles, DelaysAsThePageShowsAndTakesThem) {
  struct Case {
    const char* delay;  // JSON value
    int shown;
  };
  // A shown delay lies between 10 and 65535. Too small a value such as 5 is raised to 10, while
  // 70000 and also -3 become 65535. What gives no number counts as 0 and is therefore shown as 10;
  // a fraction is cut off, so 12.5 gives 12.
  const Case shown[] = {{"5", 10},        {"10", 10},  {"11", 11},    {"120", 120},  {"\"250\"", 250},
                        {"65534", 65534}, {"65535", 65535}, {"70000", 65535}, {"-3", 65535}, {"\"abc\"", 10},
                        {"null", 10},     {"12.5", 12}, {"\"99999999999999999999999\"", 65535}, {"[1]", 10}};
  for (const Case& c : shown) EXPECT_EQ(macro_file::ShownDelay(Parse(c.delay)), c.shown) << c.delay;

  struct Typed {
    const wchar_t* cell;
    int delay;
  };
  // A typed delay has no lower limit of 10: an empty cell, letters and negative numbers give 0.
  // Leading zeros do not make the number octal, so "0050" is 50, and reading stops at the first
  // character that is no digit, so " 7x" is 7.
  const Typed typed[] = {{L"0050", 50}, {L"", 0}, {L"999999", 65535}, {L"-5", 0}, {L" 7x", 7}, {L"abc", 0}};
  for (const Typed& c : typed) EXPECT_EQ(macro_file::TypedDelay(c.cell), c.delay) << WideToUtf8(c.cell);
}

TEST(MacroFiles, AnImportedFileIsCutToTheLimitWithDelaysAsShownAndOtherKeysKept) {
  Json::Value source = Parse(R"({"MacroName": "old", "Guid": "g0", "Version": 64, "Extra": [1, 2]})");
  // Each event's delay equals its index, so a delay read later tells which source item it came
  // from.
  for (int i = 0; i < 300; ++i) {
    Json::Value item;
    WriteMacroEvent(MacroEvent{static_cast<WORD>(i), 0x8A, 4}, item);
    source["Events"].append(item);
  }
  // Four of the first items are spoiled: a number too large, a negative text, an item that is no
  // object and a delay without digits.
  source["Events"][0]["Delay"] = 70000;
  source["Events"][1]["Delay"] = "-3";
  source["Events"][2] = "not an event";
  source["Events"][3]["Delay"] = "abc";

  const Json::Value imported = macro_file::ImportedMacroDocument(source, 250);
  ASSERT_EQ(imported["Events"].size(), 250u);
  for (const char* key : {"MacroName", "Guid", "Version", "Extra"}) EXPECT_EQ(imported[key], source[key]) << key;
  const std::vector<MacroEvent> events = macro_file::MacroEventsOf(imported);
  ASSERT_EQ(events.size(), 250u);
  // The low 16 bits of 70000 would be 4464, a delay the page does not show.
  EXPECT_EQ(events[0].delay, 65535) << "70000 as the page shows it, not its low 16 bits";
  EXPECT_EQ(events[1].delay, 65535);
  // Source item 2 is left out, so source item 3 moves up to index 2 and brings its text "abc"
  // along.
  EXPECT_EQ(imported["Events"][2]["Delay"], "abc") << "the third item was no event; a delay read as 0 stays";
  EXPECT_EQ(events[2].delay, 0);
  // Items are dropped before the limit is counted. Source items 0 to 250 without item 2 are 250
  // events, so the last index, 249, holds the delay 250.
  EXPECT_EQ(events[249].delay, 250) << "the last kept item is the 251st of the source";

  // A document that is no object gives null, which a caller can tell from an object without
  // events.
  for (const char* text : {"[1, 2]", "5", "null", "\"text\""}) {
    EXPECT_TRUE(macro_file::ImportedMacroDocument(Parse(text), 250).isNull()) << text;
  }
  // In an object, keys of the wrong type stay as they are, except "Events": what is no array
  // becomes an empty one.
  const Json::Value odd = macro_file::ImportedMacroDocument(Parse(R"({"Follow Mouse": "x", "Events": 5})"), 250);
  EXPECT_EQ(odd["Follow Mouse"], "x");
  EXPECT_EQ(odd["Events"], Json::Value(Json::arrayValue));
}

TEST(MacroActionLook, LabelRulesByType) {
  struct Case {
    const char* item;
    const wchar_t* nameStyle;
    const wchar_t* nameText;
    const wchar_t* actionStyle;
    const wchar_t* actionText;
  };
  // The button counts by its low byte: 260 is 0x104 and names the same key as 4. "down" is matched
  // by letter case, so "Down" gets the up style, as does a missing action. Types 4 and 5 show the
  // button value as the distance in the action label. A "Type" given as a text matches no type and
  // leaves the name label without style and text.
  const Case cases[] = {
      {R"({"Type": 10, "Button": 4, "Action": "down"})", kMacroKeyboardLabelStyle, L"keyboard_key_A",
       kMacroDownLabelStyle, L""},
      {R"({"Type": 10, "Button": 260, "Action": "up"})", kMacroKeyboardLabelStyle, L"keyboard_key_A",
       kMacroUpLabelStyle, L""},
      {R"({"Type": 10, "Button": 200, "Action": "down"})", kMacroKeyboardLabelStyle, nullptr, kMacroDownLabelStyle, L""},
      {R"({"Type": 9, "Button": 2, "Action": "Down"})", kMacroKeyboardLabelStyle, L"keyboard_key_LShift",
       kMacroUpLabelStyle, L""},
      {R"({"Type": 1, "Button": 2, "Action": "down"})", kMacroMouseLabelStyle, L"mouse_key_right",
       kMacroDownLabelStyle, L""},
      {R"({"Type": 1, "Button": 8})", kMacroMouseLabelStyle, L"mouse_key_back", kMacroUpLabelStyle, L""},
      {R"({"Type": 4, "Button": 37, "Action": "down"})", kMacroMouseLabelStyle, L"mouse_move_to_left_text",
       kMacroTextLabelStyle, L"37"},
      {R"({"Type": 5, "Button": 3, "Action": "up"})", kMacroMouseLabelStyle, L"mouse_move_to_down_text",
       kMacroTextLabelStyle, L"3"},
      {R"({"Type": 3, "Button": 254, "Action": "down"})", kMacroMouseLabelStyle, L"mouse_cursor_text",
       kMacroDownLabelStyle, L""},
      {R"({"Type": 2, "Button": 1})", kMacroMouseLabelStyle, L"mouse_cursor_text", kMacroUpLabelStyle, L""},
      {R"({"Type": 7, "Button": 1, "Action": "down"})", nullptr, nullptr, kMacroDownLabelStyle, L""},
      {R"({"Type": "10", "Button": [4]})", nullptr, nullptr, kMacroUpLabelStyle, L""},
      {"[]", nullptr, nullptr, kMacroUpLabelStyle, L""},
  };
  for (const Case& c : cases) {
    const MacroActionLook look = MacroActionLookOf(Parse(c.item));
    // A null style or text is turned into an empty one first, because a std::wstring must not be
    // made from a null pointer.
    EXPECT_EQ(look.nameStyle == nullptr ? L"" : std::wstring(look.nameStyle), c.nameStyle ? c.nameStyle : L"")
        << c.item;
    EXPECT_EQ(look.nameText == nullptr ? L"" : std::wstring(look.nameText), c.nameText ? c.nameText : L"") << c.item;
    EXPECT_EQ(std::wstring(look.actionStyle), c.actionStyle) << c.item;
    EXPECT_EQ(look.actionText, c.actionText) << c.item;
  }
}

TEST(PointerMoves, AMovementIsCutIntoMovesOfAtMost255AtThePointerSpeed) {
  // At speed 10 one pixel is one unit: 7 * 255 = 1785, and 1920 - 1785 leaves 135 for the last
  // move.
  std::vector<BYTE> left(7, 255);
  left.push_back(135);
  EXPECT_EQ(PointerMoveSteps(1920, 10), left);
  // 4 * 255 = 1020, and 1080 - 1020 leaves 60.
  std::vector<BYTE> up(4, 255);
  up.push_back(60);
  EXPECT_EQ(PointerMoveSteps(1080, 10), up);
  EXPECT_TRUE(PointerMoveSteps(1, 10).empty()) << "one pixel is the factor's whole part";
  EXPECT_EQ(PointerMoveSteps(2, 10), std::vector<BYTE>{2});
  // Exactly 255 fills one move, and no empty move may follow it.
  EXPECT_EQ(PointerMoveSteps(255, 10), std::vector<BYTE>{255});

  // Speed 20 (factor 3.5): a rest of 3 pixels or less is dropped.
  EXPECT_TRUE(PointerMoveSteps(3, 20).empty());
  // 4 / 3.5 is 1.14, and the fraction is cut off.
  EXPECT_EQ(PointerMoveSteps(4, 20), std::vector<BYTE>{1});
  // 1920 / 3.5 is about 548.6 units. Two full moves take 510 of them, and the remaining 38.6 are
  // cut to 38.
  EXPECT_EQ(PointerMoveSteps(1920, 20), (std::vector<BYTE>{255, 255, 38}));
  // The slowest speed multiplies: 100 pixels at 1/32 take twelve whole moves and the rest.
  std::vector<BYTE> slow(12, 255);
  // The last move of 128 units covers 4 pixels, as 128 / 32 = 4. The twelve full moves thus count
  // for 96 pixels, 8 each, although 255 / 32 is just under 8.
  slow.push_back(128);
  EXPECT_EQ(PointerMoveSteps(100, 1), slow);

  // Speeds outside 1..20 are clamped, so the cutting ends.
  EXPECT_EQ(PointerMoveSteps(1920, 0), PointerMoveSteps(1920, 1));
  // A speed above the range acts as 20, one below it as 1, negative values included.
  EXPECT_EQ(PointerMoveSteps(1920, 99), PointerMoveSteps(1920, 20));
  EXPECT_EQ(PointerMoveSteps(1920, -5), PointerMoveSteps(1920, 1));
  // A distance of zero or less gives no move at all, so a caller needs no test of its own.
  EXPECT_TRUE(PointerMoveSteps(0, 10).empty());
  EXPECT_TRUE(PointerMoveSteps(-40, 10).empty());
}

}  // namespace
