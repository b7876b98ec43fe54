// The key-assignment and macro areas end to end over the keyboard firmware: what the uploads leave
// in the firmware's areas and the commands they take, the upload refusals and failures, and the
// import of the keyboard's macros into the macro files on a key-area read, with damaged areas.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "devices/tests/keyboard_test_support.h"
#include "platform/win/winclock.h"

namespace {

using emulator::KeyCode;
using keyboard_test::ClockReleaser;
using keyboard_test::KeyboardRig;

// The values are plain ints because they are compared with the vectors RunsOf returns; FailCommand
// takes a byte, so the value from the case table is cast there.
constexpr int kBeginCmd = 0x01, kEndCmd = 0x02, kInfoCmd = 0x03, kKeyMapCmd = 0x08, kWriteKeyMap = 0x09, kReadMacro = 0x14,
              kWriteMacro = 0x15;

// Six device keys: keypad * (position 40), F10 (10), non-US # (62), F1 (1), M1 (120) and a key of
// the keyboard's own that no position shows.
const std::vector<KeyCode> kDeviceKeyCodes = {{0x20, 0, 0x55}, {0x20, 0, 0x43}, {0x20, 0, 0x32},
                                        {0x20, 0, 0x3A}, {0xD0, 0xA2, 1}, {0x99, 0x01, 0x02}};
// These index the 170-entry assignment list, which is ordered by position and not by the six-key
// order above: the first device key is entry 40, the second entry 10. Position 0 belongs to none
// of the six keys.
constexpr int kPos40 = 40, kPos10 = 10, kPos62 = 62, kPos1 = 1, kPosEsc = 0;

// keyCount is taken from the code list so that the two cannot disagree. macroSpace counts units of
// 128 bytes, as the cases below rely on: 2 gives 256 bytes and the default 32 gives 4096.
emulator::KeyboardDescription SixKeys(std::uint8_t macroSpace = 32) {
  emulator::KeyboardDescription d = emulator::StandardKeyboard();
  d.keyCodes = kDeviceKeyCodes;
  d.keyCount = static_cast<int>(kDeviceKeyCodes.size());
  d.ledMap = {0, 1, 2, 3, 4, 5};
  d.macroSpace = macroSpace;
  return d;
}

// The position in the vector passed to WriteMacroFiles becomes the macro number. For events, {}
// means no value and so an entry without a .mac file; an empty vector has to be spelled out to get
// a file whose event list is empty.
struct LocalMacro {
  std::string name;
  std::string guid;
  std::optional<std::vector<MacroEvent>> events;  // no value: no macro file
};

void WriteMacroFiles(const std::wstring& folder, const std::vector<LocalMacro>& macros) {
  Json::Value config(Json::objectValue);
  config["MacroInfo"] = Json::Value(Json::arrayValue);
  for (const LocalMacro& m : macros) {
    Json::Value entry;
    entry["MacroName"] = m.name;
    entry["Guid"] = m.guid;
    config["MacroInfo"].append(entry);
    // The entry is already in the list here, so a macro without a file still takes up a number and
    // the ones after it keep theirs.
    if (!m.events) continue;
    Json::Value file;
    file["Events"] = Json::Value(Json::arrayValue);
    for (const MacroEvent& e : *m.events) {
      Json::Value item;
      WriteMacroEvent(e, item);
      file["Events"].append(item);
    }
    ASSERT_EQ(WriteJsonFile(folder + Utf8ToWide(m.guid.c_str()) + L".mac", file), 0);
  }
  ASSERT_EQ(WriteJsonFile(folder + L"macro.config", config), 0);
}

// In the macro area an event takes four bytes, after a four-byte event count: kKeyA needs 4 + 2 *
// 4 = 12 bytes and kWheelUp 4 + 4 = 8. The offsets and totals in the tests below follow from these
// sizes.
const std::vector<MacroEvent> kKeyA = {{10, 0x8A, 0x04}, {20, 0x0A, 0x04}};
const std::vector<MacroEvent> kWheelUp = {{0, 3, 0x01}};

// Leaves whatever else the entry holds alone. The position is not range checked, so the list has
// to be the full one taken after a connect.
void AssignKey(std::vector<KeyListEntry>& list, int p, BYTE type, BYTE code1, BYTE code2) {
  list[p].type = type;
  list[p].code1 = code1;
  list[p].code2 = code2;
}

class KeyboardKeys : public ::testing::Test {
 protected:
  // Has to come before a test edits or plants anything, because the connect brings in the list
  // that AssignKey indexes. The releaser ends with this function, so later calls that need one
  // bring their own.
  void Connect(KeyboardRig& rig) {
    ASSERT_TRUE(rig.Ready());
    ClockReleaser releaser;
    rig.keyboard->OnConnected();
    ASSERT_FALSE(rig.LinkErrorShown());
    ASSERT_EQ(rig.keyboard->GetKeyAssignments().size(), 170u) << "the default profile's list";
  }
  std::wstring Folder(KeyboardRig& rig) { return rig.keyboard->GetUserDataFolder().str(); }
  // The command runs since the records were cleared.
  std::vector<int> RunsOf(KeyboardRig& rig, const std::function<void()>& action) {
    // Clearing first limits the returned runs, and a later rig.Count, to what the action sends;
    // the traffic of the connect is dropped.
    rig.device->ClearRecords();
    {
      ClockReleaser releaser;
      action();
    }
    return rig.CommandRuns();
  }
};

// Follows macro numbers through both uploads. GetMacroList collects the file numbers in use, and a
// number's index in that list becomes its device number, so file macro 2 turns into 0 and file
// macro 5 into 1. WriteMacro sends the bodies in that order and SyncMacros sends the keys; if the
// two disagreed on the order, keys would run the wrong macros.
TEST_F(KeyboardKeys, UploadRenumbersMacroReferencesToTheUsedList) {
  KeyboardRig rig(SixKeys(), false);
  Connect(rig);
  WriteMacroFiles(Folder(rig), {{"m0", "g0", {}}, {"m1", "g1", {}}, {"m2", "g2", kKeyA},
                                {"m3", "g3", {}}, {"m4", "g4", {}}, {"m5", "g5", kWheelUp}});
  std::vector<KeyListEntry> list = rig.keyboard->GetKeyAssignments();
  AssignKey(list, kPosEsc, 0x70, 5, 0);  // Esc has no key on this keyboard: neither used nor sent
  AssignKey(list, kPos40, 0x70, 5, 2);
  AssignKey(list, kPos10, 0x71, 2, 9);
  AssignKey(list, kPos62, 0x70, 5, 0);   // the same macro once more
  AssignKey(list, kPos1, 0x70, 6, 0);    // past the six macros
  // The edits were made on a local copy, so they reach the keyboard through this call.
  rig.keyboard->SetKeyAssignments(list);

  const std::vector<int> used = rig.keyboard->GetMacroList();
  // In position order the references are 2 (position 10), 5 (position 40) and 5 again (position
  // 62), and the repeat is dropped. Had Esc at position 0 counted, 5 would stand first; had
  // position 1 counted, 6 would be listed too.
  EXPECT_EQ(used, (std::vector<int>{2, 5})) << "position 10 comes first";
  // None of the expected results is -9, so an upload that did not run cannot pass as a success.
  int written = -9;
  EXPECT_EQ(RunsOf(rig, [&] { written = rig.keyboard->WriteMacro(used); }),
            (std::vector<int>{kInfoCmd, kBeginCmd, kWriteMacro, kEndCmd}));
  EXPECT_EQ(written, 0);
  // Numbers are little-endian. The total in bytes 2 and 3 is 16 for the header + 2 * 2 for the
  // offsets + 12 + 8 for the bodies = 40, and the macro count follows at byte 4. The first body
  // starts at 16 + 4 = 20, the second at 20 + 12 = 32.
  EXPECT_EQ(rig.Firmware().MacroArea(),
            (std::vector<std::uint8_t>{0xAA, 0x55, 40, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header
                                       20, 0, 32, 0,                                            // offsets
                                       2, 0, 0, 0, 10, 0, 0x8A, 0x04, 20, 0, 0x0A, 0x04,        // macro 2
                                       1, 0, 0, 0, 0, 0, 0x83, 0x01}))                          // macro 5
      << "type 3 travels as 0x83";

  int synced = -9;
  EXPECT_EQ(RunsOf(rig, [&] { synced = rig.keyboard->SyncMacros(0); }), (std::vector<int>{kInfoCmd, kBeginCmd, kWriteKeyMap, kEndCmd}));
  EXPECT_EQ(synced, 1);
  // The rows follow the device's key order. For a macro key the middle byte is translated, while
  // the type and the last byte (2 and 9 here) go out as assigned. Macro 6 has no device number, so
  // its key is sent as the plain default.
  EXPECT_EQ(rig.Firmware().KeyMap(6), (std::vector<KeyCode>{{0x70, 1, 2},      // position 40: device macro 1
                                                            {0x71, 0, 9},      // position 10: device macro 0
                                                            {0x70, 1, 0},      // position 62 shares macro 1
                                                            {0x20, 0, 0x3A},   // position 1 on its default
                                                            {0xD0, 0xA2, 1},   // M1 as assigned
                                                            {0x99, 0x01, 0x02}}))  // no position: its own code
      << "the area carries the device numbers";
  // A write outside the begin and end commands could still leave the right bytes behind, so the
  // framing is checked apart from the contents.
  for (const auto& w : rig.Firmware().Writes())
    if (w.command == kWriteKeyMap || w.command == kWriteMacro) {
      EXPECT_TRUE(w.framed);
    }
  EXPECT_EQ(rig.keyboard->GetKeyAssignments()[kPos40].code1, 5) << "the keyboard's list keeps the file's numbers";

  // The second argument is how many of these commands succeed before one fails, so 0 hits the next
  // write. The end command is still expected after the failure, so that the upload is closed on
  // the keyboard.
  rig.Firmware().FailCommand(kWriteKeyMap, 0, 0xFF);
  EXPECT_EQ(RunsOf(rig, [&] { synced = rig.keyboard->SyncMacros(0); }), (std::vector<int>{kInfoCmd, kBeginCmd, kWriteKeyMap, kEndCmd}));
  EXPECT_EQ(synced, 0) << "a failed key-area write is reported";
}

// WriteMacro returns 2 when the encoded area does not fit, 0 when it is done or has nothing to
// send, and -1 when the link or a command fails. A refusal has to come before the first macro
// packet, or the keyboard would lose the macros it holds.
TEST_F(KeyboardKeys, MacroUploadRefusalsAndFailures) {
  // One macro of sixty events takes 16 for the header + 2 for its offset + 4 for the event count +
  // 60 * 4 = 262 bytes: 6 too many for the first case, well inside the default space.
  std::vector<MacroEvent> sixty(60, MacroEvent{5, 0x8A, 0x04});
  struct Case {
    const char* what;
    std::uint8_t macroSpace;
    std::vector<int> macros;
    int failCommand;     // 0: none
    bool closeLink;
    int result;
    // Whether a macro write goes out at all; it is also true for a write that is answered with an
    // error.
    bool sent;
  };
  const Case cases[] = {
      {"262 bytes into 256", 2, {0}, 0, false, 2, false},
      {"no macro referenced", 32, {}, 0, false, 0, false},
      {"the macro write fails", 32, {0}, kWriteMacro, false, -1, true},
      {"the begin command fails", 32, {0}, kBeginCmd, false, -1, false},
      {"the link is closed", 32, {0}, 0, true, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case, because an armed failure or a closed link would carry over into the
    // next one.
    KeyboardRig rig(SixKeys(c.macroSpace), false);
    Connect(rig);
    WriteMacroFiles(Folder(rig), {{"m0", "g0", sixty}});
    const std::vector<std::uint8_t> before = rig.Firmware().MacroArea();
    // Armed after the connect, so that the connect's own commands cannot use up the failure.
    if (c.failCommand != 0) rig.Firmware().FailCommand(static_cast<std::uint8_t>(c.failCommand), 0, 0xFF);
    if (c.closeLink) rig.keyboard->GetCommandLink().SetOpen(FALSE);
    int result = -9;
    // The returned runs are not needed; the wrapper clears the records, so the count below covers
    // this upload alone.
    RunsOf(rig, [&] { result = rig.keyboard->WriteMacro(c.macros); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(rig.Count(kWriteMacro) > 0, c.sent);
    if (!c.sent) {
      EXPECT_EQ(rig.Firmware().MacroArea(), before) << "the keyboard keeps its macros";
    }
  }
}

// A keyboard whose keys at positions 40 and 10 run device macros 0 and 1 and whose macro area
// the test plants after the connect; ReadKeyAssignments then runs without the clock moving.
class KeyboardImport : public KeyboardKeys {
 protected:
  // Both areas are replaced under one lock, so a read cannot meet the new map together with the
  // old macros.
  void Plant(KeyboardRig& rig, const std::vector<std::uint8_t>& area, const std::vector<KeyCode>& map) {
    auto lock = rig.device->Lock();
    rig.Firmware().SetMacroArea(area);
    rig.Firmware().SetKeyMap(map);
  }
  // The last bytes differ, 0x01 and 0x03, so a test can tell that renumbering leaves each with its
  // own key. The other four keys keep their plain codes.
  static std::vector<KeyCode> MapRunning(BYTE macroAt40, BYTE macroAt10) {
    std::vector<KeyCode> map = kDeviceKeyCodes;
    map[0] = {0x70, macroAt40, 0x01};
    map[1] = {0x71, macroAt10, 0x03};
    return map;
  }
  // The outer index is the device macro number that MapRunning refers to; an empty inner vector
  // gives a macro without events.
  static std::vector<std::uint8_t> Area(const std::vector<std::vector<MacroEvent>>& macros) {
    return keyboard::EncodeMacroArea(macros);
  }
  // The index of a name is its macro number. The config is const, so a MacroInfo that is not there
  // reads as null and gives no names.
  static std::vector<std::string> Names(const std::wstring& folder) {
    std::vector<std::string> names;
    const Json::Value config = ReadJsonFile(folder + L"macro.config");
    for (const Json::Value& e : config["MacroInfo"]) names.push_back(e["MacroName"].asString());
    return names;
  }
  // An imported macro gets its guid during the read, so a test has to look it up by macro number.
  static std::string GuidOf(const std::wstring& folder, int index) {
    return ReadJsonFile(folder + L"macro.config")["MacroInfo"][index]["Guid"].asString();
  }
  static bool MacroFileExists(const std::wstring& folder, const std::string& guid) {
    return std::filesystem::exists(platform::ToUtf8(folder + Utf8ToWide(guid.c_str()) + L".mac"));
  }
};

// The read does the reverse of the upload: device numbers become file numbers, with macros matched
// by their events and not by name. The match has to take 0x83 and 3 as the same type, or reading
// back an uploaded wheel step would add a second copy.
TEST_F(KeyboardImport, IdenticalMacrosReusedNewOnesNamedAndKeysRenumberedOnce) {
  KeyboardRig rig(SixKeys(), false);
  Connect(rig);
  const std::wstring folder = Folder(rig);
  // The local list holds the wheel step (stored as type 3) at 0 and an "Unnamed Macro_1" at 1.
  WriteMacroFiles(folder, {{"wheel", "w", kWheelUp}, {"Unnamed Macro_1", "u1", kKeyA}});
  // Device macro 0 is new, device macro 1 the wheel step as the keyboard holds it (0x83).
  const std::vector<MacroEvent> fresh = {{7, 0x89, 0x02}};
  Plant(rig, Area({fresh, {{0, 0x83, 0x01}}}), MapRunning(0, 1));
  EXPECT_EQ(rig.keyboard->ReadKeyAssignments(0), 1);
  // "Unnamed Macro_1" is taken, so the next free number is used. The new entry goes to the end,
  // which keeps the numbers of the existing macros valid.
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"wheel", "Unnamed Macro_1", "Unnamed Macro_2"}));
  const auto list = rig.keyboard->GetKeyAssignments();
  // Assignment() packs type, code1 and code2 from high to low: 0x70, 2 and 0x01 give 0x700201.
  EXPECT_EQ(list[kPos40].Assignment(), 0x700201u) << "device macro 0 became the new entry 2";
  EXPECT_EQ(list[kPos10].Assignment(), 0x710003u) << "device macro 1 is the local wheel step";
  EXPECT_EQ(list[kPos1].Assignment(), 0x20003Au) << "keys without a macro as the keyboard holds them";
  EXPECT_EQ(rig.keyboard->GetProfile().ReadKeyList()[kPos40].Assignment(), 0x700201u) << "the profile section follows";
  const Json::Value added = ReadJsonFile(folder + Utf8ToWide(GuidOf(folder, 2).c_str()) + L".mac");
  ASSERT_EQ(added["Events"].size(), 1u);
  MacroEvent e;
  ReadMacroEvent(added["Events"][0], e);
  EXPECT_EQ(e, fresh[0]);

  // Device macros 0 and 1 are the local 1 and 0: each key is renumbered once.
  WriteMacroFiles(folder, {{"b", "b", fresh}, {"a", "a", kKeyA}});
  // Renumbering in place, one macro after the other, would take position 40 from 0 to 1 and then,
  // with the second macro, back to 0. The results 1 and 0 need both keys translated from the
  // numbers as read.
  Plant(rig, Area({kKeyA, fresh}), MapRunning(0, 1));
  EXPECT_EQ(rig.keyboard->ReadKeyAssignments(0), 1);
  EXPECT_EQ(rig.keyboard->GetKeyAssignments()[kPos40].code1, 1);
  EXPECT_EQ(rig.keyboard->GetKeyAssignments()[kPos10].code1, 0);
  EXPECT_EQ(Names(folder).size(), 2u) << "nothing added";
}

// Two macros are imported in one read at a single instant. A guid made from the time alone would
// come out the same twice, and the second .mac file would overwrite the first.
TEST_F(KeyboardImport, TwoNewMacrosWithoutTheClockMovingAndEmptyMacros) {
  KeyboardRig rig(SixKeys(), false);
  Connect(rig);
  const std::wstring folder = Folder(rig);
  WriteMacroFiles(folder, {{"Unnamed Macro_1", "x", kKeyA}});
  SYSTEMTIME before{}, after{};
  // The two readings prove that no time passed during the import; otherwise the different guids
  // below would say little.
  GetLocalTime(&before);
  Plant(rig, Area({{{1, 0x8A, 0x05}}, {{2, 0x8A, 0x06}}}), MapRunning(0, 1));
  EXPECT_EQ(rig.keyboard->ReadKeyAssignments(0), 1);
  GetLocalTime(&after);
  EXPECT_TRUE(before.wSecond == after.wSecond && before.wMilliseconds == after.wMilliseconds) << "the clock stood still";
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"Unnamed Macro_1", "Unnamed Macro_2", "Unnamed Macro_3"}));
  EXPECT_NE(GuidOf(folder, 1), GuidOf(folder, 2));
  EXPECT_TRUE(MacroFileExists(folder, GuidOf(folder, 1)));
  EXPECT_TRUE(MacroFileExists(folder, GuidOf(folder, 2)));

  // An empty device macro takes the first local macro without events (an empty file here) ...
  WriteMacroFiles(folder, {{"full", "f", kKeyA}, {"empty", "e", std::vector<MacroEvent>{}}});
  // Device macro 0 is the empty one and finds local macro 1, while device macro 1 finds local
  // macro 0, so the two numbers swap.
  Plant(rig, Area({{}, kKeyA}), MapRunning(0, 1));
  EXPECT_EQ(rig.keyboard->ReadKeyAssignments(0), 1);
  EXPECT_EQ(rig.keyboard->GetKeyAssignments()[kPos40].code1, 1);
  EXPECT_EQ(rig.keyboard->GetKeyAssignments()[kPos10].code1, 0);
  // ... and is added without a macro file when there is none.
  WriteMacroFiles(folder, {{"full", "f", kKeyA}});
  // Nothing is planted again: the keyboard still holds the empty macro 0, which now has no local
  // counterpart.
  EXPECT_EQ(rig.keyboard->ReadKeyAssignments(0), 1);
  ASSERT_EQ(Names(folder).size(), 2u);
  EXPECT_FALSE(MacroFileExists(folder, GuidOf(folder, 1)));
  EXPECT_EQ(rig.keyboard->GetKeyAssignments()[kPos40].code1, 1);
}

// The combo's index serves as the macro number, so the lists must be refilled whenever an import
// adds entries. The local file is written after the connect, so both items can come only from the
// refresh that the read performs.
TEST_F(KeyboardImport, TheMacroPageAndTheKeyPagesComboListWhatTheReadImported) {
  const std::wstring skin = keyboard_test::SkinWithMacroPage();
  KeyboardRig rig(SixKeys(), false, skin.c_str());
  Connect(rig);
  auto* list = rig.Host().FindAs<DuiLib::CListUI>(L"macro_name_list");
  auto* combo = rig.Host().FindAs<DuiLib::CComboUI>(L"keyset_macro_combo");
  ASSERT_NE(list, nullptr);
  ASSERT_NE(combo, nullptr);
  const std::wstring folder = Folder(rig);
  WriteMacroFiles(folder, {{"wheel", "w", kWheelUp}});
  Plant(rig, Area({{{7, 0x89, 0x02}}, {{0, 0x83, 0x01}}}), MapRunning(0, 1));
  EXPECT_EQ(rig.keyboard->ReadKeyAssignments(0), 1);
  ASSERT_EQ(list->GetCount(), 2) << "the local macro and the one just imported";
  ASSERT_EQ(combo->GetCount(), 2) << "the combo's item index is the macro number the keys now carry";
  EXPECT_EQ(std::wstring(combo->GetItemAt(0)->GetText().GetData()), L"wheel");
  EXPECT_EQ(std::wstring(combo->GetItemAt(1)->GetText().GetData()), L"Unnamed Macro_1");
  EXPECT_EQ(rig.keyboard->GetKeyAssignments()[kPos40].code1, 1);

  // A failed read leaves the lists as they are.
  WriteMacroFiles(folder, {{"only", "o", kKeyA}});
  // The file now lists one macro, so a count that stays at 2 shows that the failed read did not
  // refill the combo.
  rig.Firmware().FailCommand(kKeyMapCmd, 0, 0xFF);
  EXPECT_EQ(rig.keyboard->ReadKeyAssignments(0), 0);
  EXPECT_EQ(combo->GetCount(), 2);
}

// Each damaged case changes one field of a good area. A bad offset or event count costs that macro
// alone, while a bad header or a failed read imports nothing.
TEST_F(KeyboardImport, DamagedAreasReadNothingPastTheirBytes) {
  const std::vector<std::uint8_t> good = Area({kKeyA, kWheelUp});  // 40 bytes, macros at 20 and 32
  // Patches a copy, so the cases stay independent. The patch has to fit into the 40 bytes, as the
  // copy does not check.
  auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> area = good;
    std::copy(bytes.begin(), bytes.end(), area.begin() + static_cast<std::ptrdiff_t>(at));
    return area;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> area;
    int failRead;          // a 0x14 read answered with an error (1 the header, 2 the whole area)
    int result;            // of the import: 1 read, 0 nothing to read, -1 failed
    bool firstImported;    // device macro 0 (position 40)
    bool secondImported;   // device macro 1 (position 10)
  };
  // With a total of 40, offset 40 leaves no byte, offset 38 lacks room for the four-byte count
  // (42), and two events at 32 would end at 32 + 4 + 8 = 44. A total of 16 leaves no room for the
  // offsets, and 0x1001 is 4097, one more than the 32 * 128 = 4096 bytes of space.
  const Case cases[] = {
      {"both readable", good, 0, 1, true, true},
      {"offset of macro 1 past the total", with(18, {40, 0}), 0, 1, true, false},
      {"offset of macro 0 inside its last bytes", with(16, {38, 0}), 0, 1, false, true},
      {"event count of macro 1 past the total", with(32, {2, 0}), 0, 1, true, false},
      {"event count of macro 0 of 65535", with(20, {0xFF, 0xFF}), 0, 1, false, true},
      {"total of 16", with(2, {16, 0}), 0, 0, false, false},
      {"total above the macro space", with(2, {0x01, 0x10}), 0, 0, false, false},
      {"no macro", with(4, {0, 0}), 0, 0, false, false},
      {"bad magic", with(0, {0x55, 0xAA}), 0, -1, false, false},
      {"header read fails", good, 1, -1, false, false},
      {"area read fails", good, 2, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyboardRig rig(SixKeys(), false);
    Connect(rig);
    const std::wstring folder = Folder(rig);
    // This macro matches neither device macro, so a readable one is added and not reused, the
    // first of them as number 1.
    WriteMacroFiles(folder, {{"other", "o", std::vector<MacroEvent>{{9, 9, 9}}}});
    Plant(rig, c.area, MapRunning(0, 1));
    // 1 becomes 0 and fails the header read; 2 becomes 1, which lets the header through and fails
    // the read of the whole area.
    if (c.failRead != 0) rig.Firmware().FailCommand(kReadMacro, c.failRead - 1, 0xFF);
    // Expected in all rows: the key area was read, and a bad macro area does not turn that into a
    // failure. c.result selects the state the keys must be in.
    EXPECT_EQ(rig.keyboard->ReadKeyAssignments(0), 1);
    const auto list = rig.keyboard->GetKeyAssignments();
    const std::size_t imported = Names(folder).size() - 1;
    EXPECT_EQ(imported, static_cast<std::size_t>(c.firstImported) + c.secondImported);
    if (c.result == 1) {
      // Not imported: the key is back on its default, never left on another macro's number.
      EXPECT_EQ(list[kPos40].Assignment(), c.firstImported ? 0x700101u : 0x200055u);
      // With both imported the second becomes number 2, giving 0x710203; when macro 0 is lost it
      // becomes number 1, giving 0x710103.
      EXPECT_EQ(list[kPos10].Assignment(),
                c.secondImported ? (0x710003u | (c.firstImported ? 2u : 1u) << 8) : 0x200043u);
    } else {
      EXPECT_EQ(list[kPos40].Assignment(), 0x700001u) << "references stay as read";
      EXPECT_EQ(list[kPos10].Assignment(), 0x710103u);
    }
  }
}

TEST_F(KeyboardImport, AReadOfAnotherPageOrOverAClosedLinkChangesNothing) {
  KeyboardRig rig(SixKeys(), false);
  Connect(rig);
  // Differs from the default assignments and holds a macro unknown to the folder, so a read that
  // went through would change the list and create macro.config.
  Plant(rig, Area({kKeyA}), MapRunning(0, 0));
  const auto list = rig.keyboard->GetKeyAssignments();
  rig.device->ClearRecords();
  EXPECT_EQ(rig.keyboard->ReadKeyAssignments(2), 0);
  EXPECT_EQ(rig.Count(kKeyMapCmd), 0) << "the link refuses the page before sending";
  rig.keyboard->GetCommandLink().SetOpen(FALSE);
  EXPECT_EQ(rig.keyboard->ReadKeyAssignments(0), 0);
  EXPECT_EQ(rig.keyboard->ReadMacroArea(), -1);
  EXPECT_EQ(rig.keyboard->GetKeyAssignments(), list);
  // This test writes no macro files itself, so the file could come only from an import.
  EXPECT_FALSE(std::filesystem::exists(platform::ToUtf8(Folder(rig) + L"macro.config")));
}

}  // namespace
