// The lists of "default_light.json", "macro.config" and the light-config file, from sound files
// and from damaged or hand-edited ones: a list that is not there keeps the caller's lists, an entry
// of the wrong shape reads as empty.
#include <gtest/gtest.h>

#include <json/reader.h>

#include <string>

#include "devices/light_lists.h"

namespace {

// The result of the parse is not looked at, so a text that does not parse still yields a document;
// the empty text is used this way to get the null one.
Json::Value Parse(const char* text) {
  Json::Value doc;
  Json::Reader().parse(text, doc);
  return doc;
}

// The outer index is the device. Device 0 ends with an entry whose three members all have the
// wrong type, device 1 gives its flag as a number, and the area list has an element for device 0
// only.
constexpr char kDefaultLight[] = R"({
  "DefaultLightName": [
    [ {"LightName": "light_mode_wave", "visible": true, "value": 1},
      {"LightName": "light_mode_off", "visible": false, "value": 16},
      {"LightName": 7, "visible": "yes", "value": "9"} ],
    [ {"LightName": "mouse_mode", "visible": 1, "value": 3} ]
  ],
  "AreaLightName": [ [ {"LightName": "area_all"}, {"LightName": "area_wasd"} ] ]
})";

TEST(LightLists, ModeListsOfEachDeviceWithWrongTypedMembersReadEmpty) {
  const Json::Value doc = Parse(kDefaultLight);
  LightModeLists keyboard;
  ASSERT_TRUE(ReadLightModeLists(doc, 0, keyboard));
  // The damaged third entry keeps its place in all three lists, so one index still addresses the
  // name, flag and code of the same mode. Its text "9" is not converted: the code reads as 0, just
  // as the flag "yes" does.
  EXPECT_EQ(keyboard.names, (std::vector<std::wstring>{L"light_mode_wave", L"light_mode_off", L""}));
  EXPECT_EQ(keyboard.visible, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(keyboard.codes, (std::vector<int>{1, 16, 0}));

  LightModeLists mouse;
  ASSERT_TRUE(ReadLightModeLists(doc, 1, mouse));
  EXPECT_EQ(mouse.codes, (std::vector<int>{3}));
  // The number 1 counts as a set flag here, the same as true does for device 0.
  EXPECT_EQ(mouse.visible, (std::vector<int>{1}));

  std::vector<std::wstring> areas;
  ASSERT_TRUE(ReadLightNames(doc, "AreaLightName", 0, areas));
  EXPECT_EQ(areas, (std::vector<std::wstring>{L"area_all", L"area_wasd"}));
}

TEST(LightLists, AListThatIsNotThereLeavesTheCallersListsAsTheyWere) {
  struct Case {
    const char* what;
    const char* json;
    int deviceIndex;
  };
  // Every row must fail for both the mode lists and the area names, since the loop runs both
  // readers on it. An object with the key "0" does not pass for a list with an element 0.
  const Case cases[] = {
      {"no file (null)", "", 0},
      {"no element for the device", kDefaultLight, 2},
      {"a negative device index", kDefaultLight, -1},
      {"the list is an object", R"({"DefaultLightName": {"0": []}, "AreaLightName": 5})", 0},
      {"the element is a text", R"({"DefaultLightName": ["wave"], "AreaLightName": [null]})", 0},
      {"the root is an array", "[1, 2]", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Json::Value doc = Parse(c.json);
    // The lists start with contents, so a reader that cleared them before finding that its list is
    // missing would be caught.
    LightModeLists modes{{L"kept"}, {1}, {5}};
    EXPECT_FALSE(ReadLightModeLists(doc, c.deviceIndex, modes));
    EXPECT_EQ(modes.names, std::vector<std::wstring>{L"kept"});
    EXPECT_EQ(modes.codes, std::vector<int>{5});
    std::vector<std::wstring> areas{L"kept"};
    EXPECT_FALSE(ReadLightNames(doc, "AreaLightName", c.deviceIndex, areas));
    EXPECT_EQ(areas, std::vector<std::wstring>{L"kept"});
  }
  // An empty list is a list: it empties the caller's.
  LightModeLists modes{{L"kept"}, {1}, {5}};
  // The outer list has an element 0, and that element is an empty list, so the read succeeds. The
  // return value is what tells this from a missing list.
  EXPECT_TRUE(ReadLightModeLists(Parse(R"({"DefaultLightName": [[]]})"), 0, modes));
  EXPECT_TRUE(modes.names.empty() && modes.visible.empty() && modes.codes.empty());
}

TEST(LightLists, AnEntryWithoutItsMembersReadsAsAnEmptyNameFlagZeroAndCodeZero) {
  LightModeLists pad;
  // Two empty lists come first so that the pad's entries stand at device index 2. The empty object
  // still takes index 0, which keeps the code 8 at index 1 instead of moving it down.
  ASSERT_TRUE(ReadLightModeLists(
      Parse(R"({"DefaultLightName": [[], [], [{}, {"LightName": "mousepad_light_off", "visible": true, "value": 8}]]})"), 2,
      pad));
  EXPECT_EQ(pad.names, (std::vector<std::wstring>{L"", L"mousepad_light_off"}));
  EXPECT_EQ(pad.visible, (std::vector<int>{0, 1}));
  EXPECT_EQ(pad.codes, (std::vector<int>{0, 8}));
}

TEST(LightLists, MacroNamesInFileOrder) {
  EXPECT_EQ(ReadMacroNames(Parse(R"({"MacroInfo": [{"MacroName": "macro_1", "Guid": "a"},
                                                  {"MacroName": "\u00e9t\u00e9"}, {"Guid": "c"}]})")),
            (std::vector<std::wstring>{L"macro_1", L"\u00e9t\u00e9", L""}));
  // This reader returns the list itself and no success flag, so a MacroInfo of the wrong shape and
  // a null document both give the same empty result.
  EXPECT_TRUE(ReadMacroNames(Parse(R"({"MacroInfo": {"MacroName": "x"}})")).empty());
  EXPECT_TRUE(ReadMacroNames(Json::Value()).empty());
}

}  // namespace
