/*
 * Checks how device settings travel between JSON profile files and the program's structures. A
 * profile object loads one element of the file's "Device" array, falling back to a template file;
 * typed readers and writers then work on that section in memory, and a save puts it back among the
 * file's other contents. Files that cannot be used are kept under a ".damaged" name before they
 * are replaced. The last tests follow a light mode through the light configuration to an effect
 * file. The tests work in temporary folders of their own, so none depends on another's files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "device_core/headset_profile.h"
#include "device_core/json_file.h"
#include "device_core/keyboard_profile.h"
#include "device_core/mouse_profile.h"
#include "device_core/profile_data.h"
#include "device_core/tests/profiles_test_util.h"
#include "platform/win/winshell.h"

namespace {

using profiles_test::LoadedProfile;
using profiles_test::Parse;
using profiles_test::ReadBytes;
using profiles_test::TempFolder;
using profiles_test::WriteBytes;

// Copies the raw bytes of a structure so that it can be compared with a byte table, which also
// checks the order of its fields. The size must not exceed that of the object behind the pointer.
std::vector<BYTE> Bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const BYTE*>(data);
  return std::vector<BYTE>(p, p + size);
}

// None of the profile files in the table below holds this content, so a loaded section equal to it
// must have come from the template.
const char kTemplateSection[] = R"({"LightInfo": {"SelectItem": 2, "Red": 9}, "KeyList": [{"Assignment": 1}]})";

TEST(ProfileLoad, FromEveryStateOfTheProfileFile) {
  // The section is taken from the profile file if it is an object there, else from the template,
  // else it is null. What was taken from elsewhere is written into the profile file during the
  // load itself, without a call to Save.
  struct Case {
    const char* name;
    // A missing file and an empty one are separate cases, but both load the template and leave no
    // damaged copy.
    std::optional<std::string> file;  // nullopt: no profile file
    bool hasTemplate;
    const char* section;    // the loaded section; nullptr for null
    // Other root members survive as long as the root is an object, even when "Device" has the
    // wrong type: "profilename" is still there in the last case. With an array as root or
    // unreadable text nothing is carried over.
    std::string fileAfter;  // the profile file's document afterwards
    // True when the text does not parse, the root is no object or "Device" is no array. A leading
    // byte-order mark counts as unreadable too. A null or a 7 in the place of the section is
    // replaced without a copy.
    bool keptDamaged;
  };
  const std::string tmpl = kTemplateSection;
  // The whole document expected when the old file contributes nothing: a "Device" array with the
  // template's section as its one element.
  const std::string fromTemplate = "{\"Device\": [" + tmpl + "]}";
  const Case cases[] = {
      {"missing file", std::nullopt, true, kTemplateSection, fromTemplate, false},
      {"neither file", std::nullopt, false, nullptr, "{\"Device\": [null]}", false},
      {"empty file", std::string(), true, kTemplateSection, fromTemplate, false},
      {"own section", std::string(R"({"Device": [{"Speed": 1}], "profilename": "x"})"), true,
       R"({"Speed": 1})", R"({"Device": [{"Speed": 1}], "profilename": "x"})", false},
      {"no section yet", std::string(R"({"profilename": "x", "UUID": "2024_01_01_00_00_00_000"})"), true,
       kTemplateSection,
       "{\"Device\": [" + tmpl + "], \"profilename\": \"x\", \"UUID\": \"2024_01_01_00_00_00_000\"}",
       false},
      {"null section", std::string(R"({"Device": [null]})"), true, kTemplateSection,
       fromTemplate, false},
      {"section not an object", std::string(R"({"Device": [7]})"), true, kTemplateSection,
       fromTemplate, false},
      {"not JSON", std::string("{\"Device\": [{\"Sp"), true, kTemplateSection,
       fromTemplate, true},
      {"byte-order mark", std::string("\xEF\xBB\xBF{\"Device\": [{}]}"), true, kTemplateSection,
       fromTemplate, true},
      {"root is an array", std::string("[1, 2]"), true, kTemplateSection,
       fromTemplate, true},
      {"Device is no array", std::string(R"({"Device": {"0": {}}, "profilename": "x"})"), true, kTemplateSection,
       "{\"Device\": [" + tmpl + "], \"profilename\": \"x\"}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.hasTemplate) {
      WriteBytes(folder.NativeFile("default.Json"), "{\"Device\": [" + tmpl + "]}");
    }
    if (c.file) {
      WriteBytes(folder.NativeFile("p.Json"), *c.file);
    }
    CBasicProfiledata profile;
    // The path is set even in the case without a template, so a named but missing template file
    // has to give a null section and not an error.
    profile.SetDefaultProfilePath(folder.File("default.Json"));
    const Json::Value section = profile.LoadDeviceSection(folder.File("p.Json"));
    EXPECT_EQ(section, c.section ? Parse(c.section) : Json::Value());
    // Both sides are parsed, so this compares contents and leaves spacing and member order aside.
    EXPECT_EQ(ReadJsonFile(folder.File("p.Json")), Parse(c.fileAfter));
    EXPECT_EQ(std::filesystem::exists(folder.NativeFile("p.Json.damaged")), c.keptDamaged);
    if (c.keptDamaged) {
      // The copy is compared byte by byte, since its use lies in holding exactly what the user's
      // file held.
      EXPECT_EQ(ReadBytes(folder.NativeFile("p.Json.damaged")), *c.file);
    }
  }
}

TEST(ProfileLoad, ALoadedSectionIsNotRewritten) {
  TempFolder folder;
  const std::string original = "{\"Device\":[{\"Speed\":1}]}";  // not in the styled form
  WriteBytes(folder.NativeFile("p.Json"), original);
  CBasicProfiledata profile;
  profile.LoadDeviceSection(folder.File("p.Json"));
  // Raw bytes are compared because a rewrite would keep the values and change just the layout,
  // which a comparison of parsed documents would miss.
  EXPECT_EQ(ReadBytes(folder.NativeFile("p.Json")), original);
}

TEST(ProfileLoad, ADamagedFileThatCannotBeKeptIsNotOverwritten) {
  TempFolder folder;
  WriteBytes(folder.NativeFile("default.Json"), "{\"Device\": [{\"Speed\": 4}]}");
  // A folder where the profile file should be: unreadable, and nothing may replace it.
  std::filesystem::create_directories(folder.NativeFile("p.Json/inside"));
  CBasicProfiledata profile;
  profile.SetDefaultProfilePath(folder.File("default.Json"));
  profile.SetProfilePath(folder.File("p.Json"));
  // Loading still gives the template's section; it is the writing that is held back. Save then
  // reports -1, and the folder in the file's place keeps its contents.
  EXPECT_EQ(profile.LoadDeviceSection(folder.File("p.Json")), Parse("{\"Speed\": 4}"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.NativeFile("p.Json/inside")));
  EXPECT_EQ(profile.Save(), -1);
}

// With no file and no template the section is null, and the readers must cope with that as they do
// with a missing member: structures come back value-initialised, lists empty and numbers 0.
TEST(ProfileLoad, NeitherFileGivesDefaultsEverywhere) {
  TempFolder folder;
  CKeyboardProfiledata keyboard;
  keyboard.LoadDeviceSection(folder.File("p.Json"));
  EXPECT_EQ(keyboard.ReadLightInfo(), LightInfo{});
  EXPECT_EQ(keyboard.ReadAudioLightInfo(), AudioLightInfo{});
  EXPECT_TRUE(keyboard.ReadLightList().empty());
  EXPECT_TRUE(keyboard.ReadKeyList().empty());
  EXPECT_EQ(keyboard.ReadSystemStages(), KeyboardSystemStages{});
  EXPECT_EQ(keyboard.GetFrameIntervalTime(), 0);
  EXPECT_EQ(keyboard.GetCustomLightGroupIndex(), 0);
}

// A hand-edited profile whose every known member holds a value of the wrong type: every reader
// gives its default and nothing throws.
TEST(ProfileLoad, WrongTypedValuesReadAsDefaults) {
  const char* const keys[] = {
      "LightInfo",  "AudioLightInfo",  "LightList",   "KeyList",         "SystemStages",
      "FrameIntervalTime", "CustomLightMode", "DPIStages", "ReportStages", "CorrectInfo",
      "SystemSetStages", "EQHzValueInfo", "CustomEQNameInfo", "CustomEQHzValueInfo"};
  // One value of each JSON kind except null: text, array, object, boolean and a negative fraction.
  // Each is given to all the keys at once, so a section holds nothing usable for the readers
  // checked below.
  const char* const wrongValues[] = {"\"text\"", "[\"a\", 1]", "{\"x\": {\"y\": []}}", "true", "-3.5"};
  for (const char* wrong : wrongValues) {
    SCOPED_TRACE(wrong);
    std::string section = "{";
    for (const char* key : keys) {
      // The separator is left out before the first key, when the section is still just the opening
      // brace of length 1.
      section += std::string(section.size() > 1 ? ", " : "") + "\"" + key + "\": " + wrong;
    }
    section += "}";
    // An array and an object are told apart from the rest because some readers accept the outer
    // shape and find fault only with what is inside.
    const bool listLike = std::string(wrong).front() == '[';
    const bool objectLike = std::string(wrong).front() == '{';

    LoadedProfile<CKeyboardProfiledata> keyboard(section);
    EXPECT_EQ(keyboard.profile.ReadLightInfo(), LightInfo{});
    // Any object there is a music-light setting, and such a setting always has its colour-type flag.
    AudioLightInfo audio;
    audio.ColorTypeFlags = objectLike ? 1 : 0;
    EXPECT_EQ(keyboard.profile.ReadAudioLightInfo(), audio);
    // Items of the wrong type in a list read as absent entries.
    for (const LightInfo& entry : keyboard.profile.ReadLightList()) {
      EXPECT_EQ(entry, LightInfo{});
    }
    for (const KeyListEntry& entry : keyboard.profile.ReadKeyList()) {
      EXPECT_EQ(entry.Assignment(), 0u);
    }
    // The two items of ["a", 1] still count as entries with assignment 0. Dropping them would
    // shift the later entries, whose key index is their position.
    EXPECT_EQ(keyboard.profile.ReadKeyList().size(), listLike ? 2u : 0u);
    EXPECT_EQ(keyboard.profile.ReadSystemStages(), KeyboardSystemStages{});
    EXPECT_EQ(keyboard.profile.GetCustomLightGroupIndex(), 0);
    // Reading three colours of group 1 from an unusable value gives three default colours and also
    // rebuilds the nested lists in the section. The next check finds the last of them, index 2, in
    // the saved file.
    const std::vector<LedColor> colors = keyboard.profile.ReadCustomLightColors(1, 3);
    EXPECT_EQ(colors, std::vector<LedColor>(3));
    EXPECT_EQ(keyboard.Saved()["CustomLightMode"]["LightColorInfo"][1][2],
              Parse("{\"Red\": 0, \"Green\": 0, \"Blue\": 0, \"Alpha\": 0}"));

    LoadedProfile<CMouseProfiledata> mouse(section);
    EXPECT_TRUE(mouse.profile.ReadDpiStages().empty());
    EXPECT_EQ(mouse.profile.GetCurrentDpiStage(), 0);
    EXPECT_EQ(mouse.profile.ReadSystemStages(), MouseSystemStages{});
    for (const CorrectInfoEntry& entry : mouse.profile.ReadCorrectInfo()) {
      EXPECT_EQ(entry, CorrectInfoEntry{});
    }

    LoadedProfile<CHs6533Profiledata> headset(section);
    EXPECT_EQ(headset.profile.ReadSystemSetStages(), HeadsetSystemSetStages{});
    // Ten bands come back whatever the stored value is, so callers can index 0 to 9 without asking
    // for the size.
    EXPECT_EQ(headset.profile.ReadEqBands(4), std::vector<int>(10, 0));
    EXPECT_EQ(headset.profile.ReadCustomEqBands(0), std::vector<int>(10, 0));
    for (const std::wstring& name : headset.profile.ReadCustomEqNames()) {
      EXPECT_EQ(name, L"");
    }
    // The rebuilt parts save whole.
    EXPECT_EQ(headset.Saved()["EQHzValueInfo"][4][9], Parse("{\"value\": 0}"));
  }
}

// A hand-edited profile with comments at the ends of lines, some ending in a blank, is saved
// whole: no member and no bracket disappears into a comment.
TEST(ProfileSave, CommentsOfAHandEditedProfileKeepEveryMember) {
  TempFolder folder;
  // The comments stand where a writer can go wrong: after a comma, with no text but a blank, and
  // after the last member before a closing bracket. If the line break after one were lost, what
  // follows would become part of the comment.
  WriteBytes(folder.NativeFile("p.Json"),
             "{\n  \"Device\": [{\"Blue\": 9, // mine \n    \"Green\": 7, // \n    \"Speed\": 1 // fast \n  }],\n"
             "  \"profilename\": \"Mine\" // my profile \n}\n");
  for (int save = 0; save < 2; ++save) {  // saved twice: the written file is read and saved again
    SCOPED_TRACE(save);
    CBasicProfiledata profile;
    profile.SetProfilePath(folder.File("p.Json"));
    profile.LoadDeviceSection(folder.File("p.Json"));
    LightInfo info;
    // The value differs between the rounds, 4 and then 5, so the second check cannot be met by
    // what the first save left in the file.
    info.SelectItem = static_cast<BYTE>(4 + save);
    profile.WriteLightInfo(info);
    EXPECT_EQ(profile.Save(), 0);
    const Json::Value saved = ReadJsonFile(folder.File("p.Json"));
    EXPECT_EQ(saved["profilename"], "Mine");
    const Json::Value& section = saved["Device"][0];
    EXPECT_EQ(section["Blue"], 9);
    EXPECT_EQ(section["Green"], 7);
    EXPECT_EQ(section["Speed"], 1);
    EXPECT_EQ(section["LightInfo"]["SelectItem"], 4 + save);
  }
  // Comments are accepted when the file is read, so neither round may treat it as damaged.
  EXPECT_FALSE(std::filesystem::exists(folder.NativeFile("p.Json.damaged")));
}

// A profile damaged again after it was rebuilt keeps every damaged copy.
TEST(ProfileSave, AProfileDamagedTwiceKeepsBothCopies) {
  TempFolder folder;
  CBasicProfiledata profile;
  // The first text breaks off inside the section and does not parse. The second is valid JSON, but
  // its root is an array, which counts as damaged as well.
  const char* damaged[] = {"{\"Device\": [{\"Speed\": 3, oops", "[\"not a profile\"]"};
  for (const char* content : damaged) {
    WriteBytes(folder.NativeFile("p.Json"), content);
    // SaveSection works from the section and path it is given; nothing has been loaded into the
    // profile before this call.
    EXPECT_EQ(profile.SaveSection(Parse("{\"a\": 1}"), folder.File("p.Json")), 0);
    EXPECT_EQ(ReadJsonFile(folder.File("p.Json")), Parse("{\"Device\": [{\"a\": 1}]}"));
  }
  EXPECT_EQ(ReadBytes(folder.NativeFile("p.Json.damaged")), damaged[0]);
  // The second copy gets a number at the end of its name because the plain name is taken, and the
  // older copy stays as it was.
  EXPECT_EQ(ReadBytes(folder.NativeFile("p.Json.damaged.1")), damaged[1]);
}

// Saving replaces one element of "Device" and leaves the rest of the document alone. Within the
// section the new "LightInfo" joins the existing "Speed", so members that no writer touched are
// kept too.
TEST(ProfileSave, KeepsTheOtherRootMembersAndElements) {
  TempFolder folder;
  WriteBytes(folder.NativeFile("p.Json"),
             R"({"profilename": "Mine", "UUID": "2024_03_07_09_05_02_042", "Device": [{"Speed": 1}, {"other": 2}]})");
  CBasicProfiledata profile;
  profile.SetProfilePath(folder.File("p.Json"));
  profile.LoadDeviceSection(folder.File("p.Json"));
  LightInfo info;
  info.SelectItem = 4;
  profile.WriteLightInfo(info);
  EXPECT_EQ(profile.Save(), 0);
  EXPECT_EQ(ReadJsonFile(folder.File("p.Json")),
            Parse(R"({"profilename": "Mine", "UUID": "2024_03_07_09_05_02_042", "Device": [
                {"Speed": 1, "LightInfo": {"SelectItem": 4, "Light": 0, "Speed": 0, "Fx": 0,
                 "MultiColor": 0, "Red": 0, "Green": 0, "Blue": 0, "ZZCCLedMode": 0,
                 "CustomGroup": 0, "OldLedmode": 0}}, {"other": 2}]})"));
}

TEST(ProfileSave, SaveSectionAndTheOtherProfile) {
  TempFolder folder;
  CBasicProfiledata profile;
  // A missing file becomes {"Device": [section]}; an invalid one too, kept aside first.
  EXPECT_EQ(profile.SaveSection(Parse("{\"a\": 1}"), folder.File("new.Json")), 0);
  EXPECT_EQ(ReadJsonFile(folder.File("new.Json")), Parse("{\"Device\": [{\"a\": 1}]}"));
  WriteBytes(folder.NativeFile("bad.Json"), "{{");
  // The text "{{" cannot be parsed, so it is moved out of the way first and the document is then
  // built anew around the section.
  EXPECT_EQ(profile.SaveSection(Parse("{\"a\": 2}"), folder.File("bad.Json")), 0);
  EXPECT_EQ(ReadJsonFile(folder.File("bad.Json")), Parse("{\"Device\": [{\"a\": 2}]}"));
  EXPECT_EQ(ReadBytes(folder.NativeFile("bad.Json.damaged")), "{{");
  // The parent folder does not exist and is not created; the save reports -1.
  EXPECT_EQ(profile.SaveSection(Parse("{}"), folder.File("missing-folder/p.Json")), -1);

  // The other-profile section is loaded, rewritten and saved without touching the loaded one.
  WriteBytes(folder.NativeFile("loaded.Json"), R"({"Device": [{"KeyList": [{"Assignment": 5}]}]})");
  WriteBytes(folder.NativeFile("other.Json"),
             R"({"name": "o", "Device": [{"KeyList": [{"Assignment": 7, "DefaultAssignment": 8}]}]})");
  profile.SetProfilePath(folder.File("loaded.Json"));
  profile.LoadDeviceSection(folder.File("loaded.Json"));
  profile.LoadOtherProfileSection(folder.File("other.Json"));
  std::vector<KeyListEntry> other = profile.ReadOtherProfileKeyList();
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].Assignment(), 7u);
  // Type and code1 change while code2 keeps its 7, so the packed value becomes 0x700207: 0x70 *
  // 65536 + 2 * 256 + 7 = 7340551. The stored default assignment, 8, must come through unchanged.
  other[0].type = 0x70;
  other[0].code1 = 2;
  profile.WriteOtherProfileKeyList(other);
  EXPECT_EQ(profile.SaveOtherProfileSection(folder.File("other.Json")), 0);
  EXPECT_EQ(ReadJsonFile(folder.File("other.Json")),
            Parse(R"({"name": "o", "Device": [{"KeyList": [{"Assignment": 7340551, "DefaultAssignment": 8}]}]})"));
  // The loaded profile still has assignment 5 and saves it to its own file, which shows that the
  // two sections are held apart in the object.
  EXPECT_EQ(profile.ReadKeyList()[0].Assignment(), 5u);
  EXPECT_EQ(profile.Save(), 0);
  EXPECT_EQ(ReadJsonFile(folder.File("loaded.Json")), Parse(R"({"Device": [{"KeyList": [{"Assignment": 5}]}]})"));

  // WriteDocument writes the whole file in the program's form.
  EXPECT_EQ(profile.WriteDocument(Parse("{\"x\": [1]}"), folder.File("doc.Json")), 0);
  // The bytes fix the layout: CRLF line ends, an indent of three spaces, blanks around the colon
  // and an empty line at the end.
  EXPECT_EQ(ReadBytes(folder.NativeFile("doc.Json")), "{\r\n   \"x\" : [ 1 ]\r\n}\r\n\r\n");
}

// With a negative index there is no element to load or replace. The load gives null and does not
// create the file as it would for a valid index, and the save fails with -1.
TEST(ProfileSave, NegativeDeviceIndexTouchesNoFile) {
  TempFolder folder;
  CBasicProfiledata profile;
  profile.SetDeviceIndex(-1);
  EXPECT_TRUE(profile.LoadDeviceSection(folder.File("p.Json")).isNull());
  EXPECT_FALSE(std::filesystem::exists(folder.NativeFile("p.Json")));
  EXPECT_EQ(profile.SaveSection(Parse("{}"), folder.File("p.Json")), -1);
}

// The index applies to the template as well as to the profile. In the new file the place before
// the element is filled with null, so the element keeps index 1, and the template's element 0 is
// not copied.
TEST(ProfileSections, DeviceIndexSelectsTheElement) {
  TempFolder folder;
  WriteBytes(folder.NativeFile("default.Json"), R"({"Device": [{"a": 0}, {"a": 1}]})");
  CBasicProfiledata profile;
  profile.SetDefaultProfilePath(folder.File("default.Json"));
  profile.SetDeviceIndex(1);
  EXPECT_EQ(profile.LoadDeviceSection(folder.File("p.Json")), Parse("{\"a\": 1}"));
  EXPECT_EQ(ReadJsonFile(folder.File("p.Json")), Parse("{\"Device\": [null, {\"a\": 1}]}"));
}

// The light setting's bytes in and out of "LightInfo".
TEST(ProfileLight, LightInfoBytes) {
  struct Case {
    const char* stored;
    // Bytes 0 to 7 follow the members from SelectItem to Blue, and 11 to 13 the last three; 8 to
    // 10 have no member. Integers keep their low byte, so 259 gives 3 and -1 gives 255, while 1.9
    // is cut to 1. MultiColor is reduced to 0 or 1: a stored 5 reads as 1.
    BYTE bytes[14];
  };
  const Case cases[] = {
      {R"({"SelectItem": 3, "Light": 4, "Speed": 2, "Fx": 1, "MultiColor": 5, "Red": 255, "Green": 128,
          "Blue": 7, "ZZCCLedMode": 9, "CustomGroup": 2, "OldLedmode": 1})",
       {3, 4, 2, 1, 1, 255, 128, 7, 0, 0, 0, 9, 2, 1}},
      {R"({"SelectItem": 259, "MultiColor": true, "Red": -1})", {3, 0, 0, 0, 1, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
      {R"({"MultiColor": 0.0, "Blue": 1.9})", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"{}", {0}},
  };
  for (const Case& c : cases) {
    LoadedProfile<CBasicProfiledata> loaded(std::string("{\"LightInfo\": ") + c.stored + "}");
    const LightInfo info = loaded.profile.ReadLightInfo();
    EXPECT_EQ(Bytes(&info, 14), Bytes(c.bytes, 14)) << c.stored;
  }

  // Written: every byte as an integer but 8 to 10; read back: the same but those, and the flag.
  const BYTE written[14] = {1, 2, 3, 4, 7, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  LightInfo info;
  std::memcpy(&info, written, 14);
  LoadedProfile<CBasicProfiledata> loaded("{}");
  loaded.profile.WriteLightInfo(info);
  const LightInfo back = loaded.profile.ReadLightInfo();
  // Byte 4 was written as 7 and is stored as 7, but reads back as 1 because the reader reduces it
  // to a flag. Bytes 8 to 10 return as 0 since they are not stored.
  const BYTE expected[14] = {1, 2, 3, 4, 1, 5, 6, 7, 0, 0, 0, 11, 12, 13};
  EXPECT_EQ(Bytes(&back, 14), Bytes(expected, 14));
  EXPECT_EQ(loaded.Saved()["LightInfo"],
            Parse(R"({"SelectItem": 1, "Light": 2, "Speed": 3, "Fx": 4, "MultiColor": 7, "Red": 5, "Green": 6,
                      "Blue": 7, "ZZCCLedMode": 11, "CustomGroup": 12, "OldLedmode": 13})"));
}

TEST(ProfileLight, AudioLightInfoBytes) {
  struct Case {
    const char* section;
    // Colours keep their low byte, so 300 becomes 300 - 256 = 44, and a 7ColorFlags of 6 becomes
    // 1. The last byte is 1 whenever the object exists, even if it stores 0 there; without the
    // object all nine bytes are 0.
    BYTE bytes[9];
  };
  const Case cases[] = {
      {R"({"AudioLightInfo": {"AudioMode": 2, "BkColorR": 1, "BkColorG": 2, "BkColorB": 3, "FgColorR": 4,
          "FgColorG": 5, "FgColorB": 300, "7ColorFlags": 6, "ColorTypeFlags": 0}})",
       {2, 1, 2, 3, 4, 5, 44, 1, 1}},
      {R"({"AudioLightInfo": {}})", {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"{}", {0}},
  };
  for (const Case& c : cases) {
    LoadedProfile<CBasicProfiledata> loaded(c.section);
    const AudioLightInfo info = loaded.profile.ReadAudioLightInfo();
    EXPECT_EQ(Bytes(&info, 9), Bytes(c.bytes, 9)) << c.section;
  }
  LoadedProfile<CBasicProfiledata> loaded("{}");
  // The last byte is written as 0 and must be saved as 0. Forcing it to 1 belongs to the reader,
  // so the file keeps what the caller gave.
  const BYTE written[9] = {1, 2, 3, 4, 5, 6, 7, 1, 0};
  AudioLightInfo info;
  std::memcpy(&info, written, 9);
  loaded.profile.WriteAudioLightInfo(info);
  EXPECT_EQ(loaded.Saved()["AudioLightInfo"],
            Parse(R"({"AudioMode": 1, "BkColorR": 2, "BkColorG": 3, "BkColorB": 4, "FgColorR": 5, "FgColorG": 6,
                      "FgColorB": 7, "7ColorFlags": 1, "ColorTypeFlags": 0})"));
}

TEST(ProfileLight, LightListReplacesTheKeptList) {
  LoadedProfile<CBasicProfiledata> loaded(
      R"({"LightList": [null, {"LEDREGMode": 3, "LEDBrightness": 4, "LEDSpeed": 1, "LEDDirection": 2,
          "LEDMultiColor": 0, "red": 10, "green": 20, "blue": 30}]})");
  // The null item is read as a default setting and not skipped, so the second one keeps index 1.
  const std::vector<LightInfo> list = loaded.profile.ReadLightList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], LightInfo{});
  // The list uses the member names of effect steps, mapped here onto the bytes of a light setting.
  // Mode, brightness and speed fill bytes 0 to 2, an LEDDirection of 2 arrives as 1 in byte 3, and
  // byte 10 comes out as 1.
  const BYTE second[14] = {3, 4, 1, 1, 0, 10, 20, 30, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(Bytes(&list[1], 14), Bytes(second, 14));
}

TEST(ProfileKeys, KeyListInAndOut) {
  LoadedProfile<CBasicProfiledata> loaded(
      R"({"KeyList": [{"Assignment": 458753, "DefaultAssignment": 65796},
                      {"Assignment": 7340288},
                      {"Assignment": 16909060, "DefaultAssignment": 3}]})");
  const std::vector<KeyListEntry> list = loaded.profile.ReadKeyList();
  ASSERT_EQ(list.size(), 3u);
  // key index, type, code1, code2, key index, default type, code1, code2
  const int expected[3][8] = {
      {0, 0x07, 0x00, 0x01, 0, 0x01, 0x01, 0x04},
      {1, 0x70, 0x01, 0x00, 1, 0, 0, 0},
      {2, 0x02, 0x03, 0x04, 2, 0, 0, 3},  // 0x01020304: only the low 24 bits carry meaning
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const KeyListEntry& e = list[i];
    const int got[8] = {e.keyIndex, e.type, e.code1, e.code2, e.defaultKeyIndex, e.defaultType, e.defaultCode1,
                        e.defaultCode2};
    EXPECT_EQ(std::vector<int>(got, got + 8), std::vector<int>(expected[i], expected[i] + 8)) << i;
  }

  // Two entries written over three items: the third stays; defaults are never written; the
  // entries' own key indexes do not matter.
  std::vector<KeyListEntry> changed(2);
  // Index 40 must not move the entry: it goes to item 0 by its place in the vector. Its assignment
  // is 0x710300 = 7406336, and the second entry's 0x2C is stored as 44.
  changed[0].keyIndex = 40;
  changed[0].type = 0x71;
  changed[0].code1 = 3;
  changed[0].defaultType = 9;
  changed[1].code2 = 0x2C;
  // Items are updated in place. The default type 9 set above does not reach the file, the second
  // item still has no default, and the third, beyond the two entries given, is untouched.
  loaded.profile.WriteKeyList(changed);
  EXPECT_EQ(loaded.Saved()["KeyList"],
            Parse(R"([{"Assignment": 7406336, "DefaultAssignment": 65796},
                      {"Assignment": 44},
                      {"Assignment": 16909060, "DefaultAssignment": 3}])"));
}

// Sets up the two places an effect is found through: light.config in the user folder lists effect
// names by position, and "<name>.light" in the program folder holds the steps. The entries at 0
// and 5 name a good effect, while those from 1 to 4 are names that lead to no steps.
class CustomLightEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Effect files are looked up in the folder set here, so it has to be in place before a test
    // reads an effect.
    platform::SetProgramFolderForTesting(m_program.Path().wstring() + L"/");
    WriteBytes(m_program.NativeFile("Wave.light"),
               R"({"LEDEffectList": [
                   {"LEDREGMode": 4, "LEDBrightness": 3, "LEDSpeed": 2, "LEDDirection": 1, "LEDMultiColor": 1,
                    "red": 10, "green": 20, "blue": 30, "Time": 1500, "Cyle": 2},
                   {"LEDREGMode": 1, "red": 300, "Time": -1}]})");
    WriteBytes(m_program.NativeFile("Broken.light"), "{\"LEDEffectList\": [");
    // From the program folder this name leads over the common parent folder into the user folder,
    // where a valid Wave.light lies. An empty result for it therefore comes from the name and not
    // from a missing file.
    const std::string escape = "../" + m_user.Path().filename().string() + "/Wave";
    WriteBytes(m_user.NativeFile("light.config"),
               R"({"LightInfo": [[{"Guid": "Wave"}, {"Guid": "Broken"}, {"Guid": ")" + escape +
                   R"("}, {"Guid": ""}, {"Guid": 5}, {"Guid": "Wave"}]]})");
    // Beside the user's files, where a name with a folder part would lead.
    WriteBytes(m_user.NativeFile("Wave.light"), R"({"LEDEffectList": [{"LEDREGMode": 2}]})");
  }
  void TearDown() override { platform::SetProgramFolderForTesting(L""); }

  // Runs the whole way from a mode to its steps. The mode goes into SelectItem and picks the
  // light.config entry of the same index. ReadLightInfo and the configuration load come before the
  // effect is read; loadConfig leaves the second out to test its absence.
  std::vector<LedEffectStep> StepsForMode(BYTE mode, bool loadConfig = true) {
    LoadedProfile<CBasicProfiledata> loaded("{\"LightInfo\": {\"SelectItem\": " + std::to_string(mode) + "}}");
    loaded.profile.SetLightConfigPath(m_user.File("light.config"));
    loaded.profile.ReadLightInfo();
    if (loadConfig) {
      EXPECT_FALSE(loaded.profile.LoadLightConfig(loaded.profile.GetLightConfigPath()).isNull());
    }
    return loaded.profile.ReadCustomLightEffect();
  }

  TempFolder m_program;
  TempFolder m_user;
};

TEST_F(CustomLightEffectTest, StepsFromTheEffectFileInTheProgramFolder) {
  const std::vector<LedEffectStep> steps = StepsForMode(0);
  ASSERT_EQ(steps.size(), 2u);
  const BYTE first[8] = {4, 3, 2, 1, 1, 10, 20, 30};
  EXPECT_EQ(Bytes(&steps[0], 8), Bytes(first, 8));
  EXPECT_EQ(steps[0].Time, 1500);
  EXPECT_EQ(steps[0].Cyle, 2);
  // The second step shows the defaults: members it lacks are 0, and red 300 keeps its low byte,
  // 44. Time is a signed number, so its -1 is not cut to a byte.
  const BYTE second[8] = {1, 0, 0, 0, 0, 44, 0, 0};
  EXPECT_EQ(Bytes(&steps[1], 8), Bytes(second, 8));
  EXPECT_EQ(steps[1].Time, -1);
  // Mode 5 is the last of the six entries and names the same effect as entry 0, so a repeated name
  // is looked up like the first.
  EXPECT_EQ(StepsForMode(5).size(), 2u);
}

// Whatever goes wrong on the way, the result is an empty list and not an error, so callers have
// one case to handle. Mode 6 would need a seventh entry, and the list has six.
TEST_F(CustomLightEffectTest, NoStepsWhenAnythingIsMissingOrUnsafe) {
  EXPECT_TRUE(StepsForMode(0, false).empty());  // no light config loaded
  EXPECT_TRUE(StepsForMode(1).empty());         // invalid effect file
  EXPECT_TRUE(StepsForMode(2).empty());         // a Guid with a folder part is not looked up
  EXPECT_TRUE(StepsForMode(3).empty());         // empty Guid
  EXPECT_TRUE(StepsForMode(4).empty());         // "5.light" does not exist
  EXPECT_TRUE(StepsForMode(6).empty());         // fewer entries than the mode needs
}

}  // namespace
