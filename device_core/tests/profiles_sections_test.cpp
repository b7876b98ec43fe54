/*
 * Checks how the keyboard, mouse and headset profile classes translate between a device's JSON
 * section and the structs and lists that callers use. A LoadedProfile is built from the section's
 * text, its profile member is read or written, and Saved() returns the resulting JSON for
 * comparison. Two rules run through the tests: absent values read as zero, and writing changes
 * only the members concerned, so unknown ones survive. Some reads also write, filling gaps in the
 * stored section, so Saved() may differ after a mere read. Indexes that may come from a file are
 * limited before they can make an array grow.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device_core/headset_profile.h"
#include "device_core/keyboard_profile.h"
#include "device_core/mouse_profile.h"
#include "device_core/tests/profiles_test_util.h"

namespace {

using profiles_test::LoadedProfile;
using profiles_test::Parse;

// ---- keyboard

TEST(KeyboardProfile, SystemStagesInAndOut) {
  // The struct's nine values stand in the order Repeat, RepeatDelay, Key6Flag, PollingRate, WFlag,
  // WinFlag, KeyShake, LightOnOff, FosMode.
  struct Case {
    const char* section;
    KeyboardSystemStages stages;
  };
  // The fields are 16 bits wide: 65535 passes unchanged, while 70000 keeps only its low half,
  // 70000 - 65536 = 4464. Members that are absent, or a missing SystemStages object, read as 0.
  const Case cases[] = {
      {R"({"SystemStages": {"Repeat": 3, "RepeatDelay": 2, "Key6Flag": 1, "PollingRate": 1000, "WFlag": 1,
          "WinFlag": 0, "KeyShake": 5, "LightOnOff": 1, "FosMode": 65535}})",
       {3, 2, 1, 1000, 1, 0, 5, 1, 65535}},
      {R"({"SystemStages": {"Repeat": 70000}})", {4464, 0, 0, 0, 0, 0, 0, 0, 0}},
      {R"({"SystemStages": {}})", {}},
      {"{}", {}},
  };
  for (const Case& c : cases) {
    LoadedProfile<CKeyboardProfiledata> loaded(c.section);
    EXPECT_EQ(loaded.profile.ReadSystemStages(), c.stages) << c.section;
  }

  // Passed as words: the first holds Repeat 3 in its low half and RepeatDelay 2 in its high half.
  const KeyboardSystemStages stages = KeyboardSystemStages::FromWords(0x00020003, 0x03E80001, 0, 0x00010000, 7);
  // Word() must give back what FromWords took. The second word splits the same way: 0x0001 is
  // Key6Flag and 0x03E8 is PollingRate 1000. The fourth has KeyShake 0 low and LightOnOff 1 high;
  // the fifth carries FosMode alone.
  EXPECT_EQ(stages.Word(0), 0x00020003u);
  EXPECT_EQ(stages.Word(1), 0x03E80001u);
  LoadedProfile<CKeyboardProfiledata> loaded(R"({"SystemStages": {"Other": "kept", "Repeat": 9}})");
  // Writing merges into the object already there: Repeat 9 is replaced and the absent members are
  // added, but "Other" stays.
  loaded.profile.WriteSystemStages(stages);
  EXPECT_EQ(loaded.profile.ReadSystemStages(), stages);
  EXPECT_EQ(loaded.Saved()["SystemStages"],
            Parse(R"({"Other": "kept", "Repeat": 3, "RepeatDelay": 2, "Key6Flag": 1, "PollingRate": 1000,
                      "WFlag": 0, "WinFlag": 0, "KeyShake": 0, "LightOnOff": 1, "FosMode": 7})"));
}

TEST(KeyboardProfile, FrameIntervalAndMainPage) {
  LoadedProfile<CKeyboardProfiledata> loaded("{}");
  EXPECT_EQ(loaded.profile.GetFrameIntervalTime(), 0);
  loaded.profile.SetFrameIntervalTime(120);
  loaded.profile.SetDefaultMainPage(3);
  EXPECT_EQ(loaded.profile.GetFrameIntervalTime(), 120);
  // The whole section is compared, so neither the setters nor the earlier read of the absent
  // interval may leave further members behind.
  EXPECT_EQ(loaded.Saved(), Parse(R"({"FrameIntervalTime": 120, "Default_Main_page": 3})"));
}

TEST(KeyboardProfile, CustomColorsOfAnAbsentGroupAreCompletedWithZeros) {
  LoadedProfile<CKeyboardProfiledata> loaded("{}");
  // The read is not passive: it stores the zeros it returns, so the group exists in full
  // afterwards.
  const std::vector<LedColor> colors = loaded.profile.ReadCustomLightColors(2, 170);
  EXPECT_EQ(colors, std::vector<LedColor>(170));
  const Json::Value groups = loaded.Saved()["CustomLightMode"]["LightColorInfo"];
  // Storing group 2 needs an array of three. The groups before it stay null rather than being
  // filled, and only the requested one gets its 170 items.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_TRUE(groups[0].isNull());
  EXPECT_TRUE(groups[1].isNull());
  ASSERT_EQ(groups[2].size(), 170u);
  for (const Json::Value& item : groups[2]) {
    EXPECT_EQ(item, Parse(R"({"Red": 0, "Green": 0, "Blue": 0, "Alpha": 0})"));
  }
}

TEST(KeyboardProfile, CustomColorsInAndOut) {
  LoadedProfile<CKeyboardProfiledata> loaded(R"({"CustomLightMode": {"CustomLightModeGroupIndex": 1,
      "LightColorInfo": [null, [{"Red": 1, "Green": 2, "Blue": 3, "Alpha": 255},
                                {"Red": 256, "Green": -1, "Blue": 0, "Alpha": 7},
                                null,
                                "damaged"]]}})");
  EXPECT_EQ(loaded.profile.GetCustomLightGroupIndex(), 1);
  const std::vector<LedColor> colors = loaded.profile.ReadCustomLightColors(1, 5);
  // A colour part is one byte, the low one: 256 reads as 0 and -1 as 255. The null item, the
  // string and the missing fifth item read as zero colours.
  EXPECT_EQ(colors, (std::vector<LedColor>{{1, 2, 3, 255}, {0, 255, 0, 7}, {}, {}, {}}));
  const Json::Value zero = Parse(R"({"Red": 0, "Green": 0, "Blue": 0, "Alpha": 0})");
  Json::Value group = loaded.Saved()["CustomLightMode"]["LightColorInfo"][1];
  // The group had four items and five were asked for, so it has grown by one. Items that are
  // objects keep their raw numbers, even 256 and -1; only those that could not be read as a colour
  // are replaced.
  ASSERT_EQ(group.size(), 5u);
  EXPECT_EQ(group[0], Parse(R"({"Red": 1, "Green": 2, "Blue": 3, "Alpha": 255})"));
  EXPECT_EQ(group[1], Parse(R"({"Red": 256, "Green": -1, "Blue": 0, "Alpha": 7})"));  // readable: kept
  EXPECT_EQ(group[2], zero);
  EXPECT_EQ(group[3], zero);
  EXPECT_EQ(group[4], zero);

  // Two colours written over five items: items 2 to 4 stay.
  loaded.profile.WriteCustomLightColors({{9, 8, 7, 6}, {5, 4, 3, 2}}, 1);
  // Selecting a group only stores its index: 4 is accepted although the list has no such group,
  // and the colours of group 1 are not affected.
  loaded.profile.SetCustomLightGroupIndex(4);
  const Json::Value mode = loaded.Saved()["CustomLightMode"];
  EXPECT_EQ(mode["CustomLightModeGroupIndex"], 4);
  EXPECT_EQ(mode["LightColorInfo"][1][0], Parse(R"({"Red": 9, "Green": 8, "Blue": 7, "Alpha": 6})"));
  EXPECT_EQ(mode["LightColorInfo"][1][1], Parse(R"({"Red": 5, "Green": 4, "Blue": 3, "Alpha": 2})"));
  EXPECT_EQ(mode["LightColorInfo"][1][4], zero);
  // Mind the argument order: reading takes the group first and then the count, writing takes the
  // colours first and then the group.
  EXPECT_EQ(loaded.profile.ReadCustomLightColors(1, 2), (std::vector<LedColor>{{9, 8, 7, 6}, {5, 4, 3, 2}}));
}

// A group index from a hand-edited file addresses groups 0 to 255 only; a count of 0 reads nothing.
TEST(KeyboardProfile, CustomGroupOutOfRangeReadsZerosAndWritesNothing) {
  struct Case {
    // Wide enough for both 4000000000 and -1, because the read takes the group as an unsigned
    // DWORD and the write takes it as an int.
    long long group;
    int count;
    std::size_t colors;
  };
  // The first three rows have a bad group, and the reads among them still return as many zero
  // colours as asked for. The last two have a valid group but a count of 0 or less, which gives an
  // empty list.
  const Case cases[] = {{256, 4, 4}, {4000000000LL, 4, 4}, {-1, 4, 4}, {3, 0, 0}, {3, -5, 0}};
  for (const Case& c : cases) {
    LoadedProfile<CKeyboardProfiledata> loaded(R"({"Keep": 1})");
    // The read takes an unsigned index, so the negative row applies to the write alone.
    if (c.group >= 0) {
      EXPECT_EQ(loaded.profile.ReadCustomLightColors(static_cast<DWORD>(c.group), c.count),
                std::vector<LedColor>(c.colors))
          << c.group;
    }
    // Group 3 is valid and would really be written, so those rows use -7 instead. 4000000000 does
    // not fit an int and arrives as a negative number, which must be refused like the others.
    loaded.profile.WriteCustomLightColors({{1, 2, 3, 4}}, static_cast<int>(c.group == 3 ? -7 : c.group));
    EXPECT_EQ(loaded.Saved(), Parse(R"({"Keep": 1})")) << c.group;
  }
}

// ---- mouse

TEST(MouseProfile, DpiStagesInAndOut) {
  LoadedProfile<CMouseProfiledata> loaded(R"({"DPIStages": {"StageActive": 2, "StageDPIs": [
      {"StageActive": 1, "StageXY": 0, "StageDPIX": 26000, "StageDPIY": 26000, "StageColorR": 255,
       "StageColorG": 0, "StageColorB": 0},
      {"StageActive": 1, "StageXY": 1, "StageDPIX": 70000, "StageDPIY": 800, "StageColorR": 1,
       "StageColorG": 2, "StageColorB": 259}]}})");
  const std::vector<DpiStage> stages = loaded.profile.ReadDpiStages();
  // The resolutions are 16-bit, so 70000 reads as 4464; the colours are single bytes, so 259 reads
  // as 3.
  EXPECT_EQ(stages, (std::vector<DpiStage>{{1, 0, 26000, 26000, 255, 0, 0}, {1, 1, 4464, 800, 1, 2, 3}}));
  // The stage's device form: its first 9 bytes.
  const BYTE device[9] = {1, 1, 0x70, 0x11, 0x20, 0x03, 1, 2, 3};
  ASSERT_EQ(stages.size(), 2u);
  // Comparing raw memory fixes the struct's layout: two bytes, two little-endian 16-bit values,
  // then three colour bytes, with no padding between them. 4464 is 0x1170, stored as 70 11, and
  // 800 is 0x0320, stored as 20 03. Reordering or widening a field breaks this.
  EXPECT_EQ(std::memcmp(&stages[1], device, sizeof device), 0);
  // The current stage is the StageActive beside the list, here 2, not the flag of the same name
  // inside a stage.
  EXPECT_EQ(loaded.profile.GetCurrentDpiStage(), 2);

  // One stage is written over a list of two. The second must stay exactly as loaded, with 70000
  // and 259 uncut, which also shows that reading did not store the shortened values.
  loaded.profile.WriteDpiStages({{0, 1, 400, 1600, 10, 20, 30}});
  loaded.profile.SetCurrentDpiStage(0);
  EXPECT_EQ(loaded.Saved()["DPIStages"],
            Parse(R"({"StageActive": 0, "StageDPIs": [
                {"StageActive": 0, "StageXY": 1, "StageDPIX": 400, "StageDPIY": 1600, "StageColorR": 10,
                 "StageColorG": 20, "StageColorB": 30},
                {"StageActive": 1, "StageXY": 1, "StageDPIX": 70000, "StageDPIY": 800, "StageColorR": 1,
                 "StageColorG": 2, "StageColorB": 259}]})"));
}

TEST(MouseProfile, ReadingStagesNeverShrinksTheKeptList) {
  std::string five;
  for (int i = 0; i < 5; ++i) {
    // Only the X resolution differs, 100 to 500; StageDPIY is left out on purpose for the
    // comparison after the reload.
    five += std::string(i ? "," : "") + "{\"StageActive\": 1, \"StageDPIX\": " + std::to_string(100 * (i + 1)) + "}";
  }
  std::vector<DpiStage> seven(7);
  for (std::size_t i = 0; i < seven.size(); ++i) {
    // The kept stages are told apart by their Y resolution, 1 to 7, a field that the five stages
    // in the file do not have.
    seven[i].StageDPIY = static_cast<WORD>(i + 1);
  }
  LoadedProfile<CMouseProfiledata> reread(R"({"DPIStages": {"StageActive": 1, "StageDPIs": [)" + five + "]}}");
  reread.profile.WriteDpiStages(seven);  // kept: seven stages
  reread.profile.LoadDeviceSection(reread.profile.GetProfilePath());  // the file still holds five
  // The reload brings five stages from the file while seven are kept, so the first five are taken
  // from the file and the last two remain.
  const std::vector<DpiStage> merged = reread.profile.ReadDpiStages();
  ASSERT_EQ(merged.size(), 7u);
  for (std::size_t i = 0; i < 5; ++i) {
    // A stage from the file replaces the kept one as a whole: StageDPIY is 0 here, not the 1 to 5
    // written before.
    EXPECT_EQ(merged[i], (DpiStage{1, 0, static_cast<WORD>(100 * (i + 1)), 0, 0, 0, 0})) << i;
  }
  EXPECT_EQ(merged[5], seven[5]);
  EXPECT_EQ(merged[6], seven[6]);

  // A section without "DPIStages" leaves the list and the current stage as they were.
  reread.profile.SetCurrentDpiStage(3);
  // A second profile is created only to have a file whose section is empty; its path is then
  // loaded into the first one.
  LoadedProfile<CMouseProfiledata> empty("{}");
  reread.profile.LoadDeviceSection(empty.profile.GetProfilePath());
  EXPECT_EQ(reread.profile.ReadDpiStages(), merged);
  EXPECT_EQ(reread.profile.GetCurrentDpiStage(), 3);
}

TEST(MouseProfile, SystemStagesInAndOut) {
  struct Case {
    const char* section;
    // Three words of two 16-bit halves, low half first: DoubleClickTime and MouseSpeed,
    // PointerPrecision and ScorllPage, WheelScorlllinse and the StageActive of ReportStages.
    DWORD words[3];
  };
  // The last half comes from a different object, and SystemStages decides whether it is read: with
  // ReportStages alone the result is zero throughout, even though its StageActive is 2. The other
  // way round, a missing ReportStages only leaves that half 0.
  const Case cases[] = {
      {R"({"SystemStages": {"DoubleClickTime": 500, "MouseSpeed": 10, "PointerPrecision": 1, "ScorllPage": 0,
          "WheelScorlllinse": 3}, "ReportStages": {"StageActive": 2}})",
       {MAKELONG(500, 10), MAKELONG(1, 0), MAKELONG(3, 2)}},
      {R"({"SystemStages": {"DoubleClickTime": 70000, "WheelScorlllinse": 3}})", {4464, 0, 3}},
      {R"({"ReportStages": {"StageActive": 2}})", {0, 0, 0}},
      {"{}", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    LoadedProfile<CMouseProfiledata> loaded(c.section);
    EXPECT_EQ(loaded.profile.ReadSystemStages(), MouseSystemStages::FromWords(c.words[0], c.words[1], c.words[2]))
        << c.section;
  }
  LoadedProfile<CMouseProfiledata> loaded(R"({"SystemStages": {"Extra": 1}, "ReportStages": {"Other": 2}})");
  const MouseSystemStages stages = MouseSystemStages::FromWords(MAKELONG(400, 6), MAKELONG(1, 3), MAKELONG(5, 4));
  EXPECT_EQ(stages.Word(2), MAKELONG(5, 4));
  // One struct is spread over two objects here: 5 goes to SystemStages and 4 to ReportStages. Both
  // already hold a foreign member, which must survive.
  loaded.profile.WriteSystemStages(stages);
  EXPECT_EQ(loaded.profile.ReadSystemStages(), stages);
  const Json::Value saved = loaded.Saved();
  EXPECT_EQ(saved["SystemStages"], Parse(R"({"Extra": 1, "DoubleClickTime": 400, "MouseSpeed": 6,
      "PointerPrecision": 1, "ScorllPage": 3, "WheelScorlllinse": 5})"));
  EXPECT_EQ(saved["ReportStages"], Parse(R"({"Other": 2, "StageActive": 4})"));
}

TEST(MouseProfile, CorrectInfo) {
  LoadedProfile<CMouseProfiledata> loaded(R"({"CorrectInfo": [
      {"CorrectPixThresh": 3, "CorrectMinSq": 260, "CorrectSelect": 1, "CorrectName": "Gr\u00fcn"},
      {}]})");
  // CorrectMinSq is cut to a byte, 260 - 256 = 4, and the name is converted to wide text. An empty
  // object still counts as an entry, with zeros and an empty name, so positions in the list are
  // kept.
  EXPECT_EQ(loaded.profile.ReadCorrectInfo(),
            (std::vector<CorrectInfoEntry>{{3, 4, 1, L"Gr\u00FCn"}, {0, 0, 0, L""}}));
  LoadedProfile<CMouseProfiledata> none("{}");
  EXPECT_TRUE(none.profile.ReadCorrectInfo().empty());
}

// ---- headset

TEST(HeadsetProfile, EqSlots) {
  // Pairs of preset and expected slot. The samples from 1 to 12 map to themselves, 13 has no slot
  // and gives -1, and 0, negative or larger numbers fall back to slot 1.
  const int cases[][2] = {{0, 1}, {1, 1}, {5, 5}, {12, 12}, {13, -1}, {14, 1}, {-1, 1}, {2147483647, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(CHs6533Profiledata::EqSlot(c[0]), c[1]) << c[0];
  }
}

TEST(HeadsetProfile, EqBandsInAndOut) {
  // Eleven values, one more than a slot holds; the final 99 must not turn up anywhere.
  const std::vector<int> bands = {0, -1, 2, -3, 4, -5, 6, -7, 8, -9, 99};
  // These three presets share slot 1, so the stored table has to look the same for each: a null
  // slot 0 followed by the ten bands.
  for (const int preset : {0, 1, 14}) {
    LoadedProfile<CHs6533Profiledata> loaded("{}");
    loaded.profile.WriteEqBands(preset, bands);
    const Json::Value table = loaded.Saved()["EQHzValueInfo"];
    ASSERT_EQ(table.size(), 2u) << preset;
    EXPECT_TRUE(table[0].isNull());
    ASSERT_EQ(table[1].size(), 10u);  // only the first ten are used
    for (Json::ArrayIndex b = 0; b < 10; ++b) {
      EXPECT_EQ(table[1][b], Parse("{\"value\": " + std::to_string(bands[b]) + "}"));
    }
    EXPECT_EQ(loaded.profile.ReadEqBands(1), std::vector<int>(bands.begin(), bands.begin() + 10));
  }

  LoadedProfile<CHs6533Profiledata> custom(R"({"Keep": 1})");
  custom.profile.WriteEqBands(13, bands);
  // Preset 13 has no slot, so the read returns an empty list rather than ten zeros, and neither
  // call creates a table.
  EXPECT_TRUE(custom.profile.ReadEqBands(13).empty());
  EXPECT_EQ(custom.Saved(), Parse(R"({"Keep": 1})"));

  // A missing slot reads ten zeros and is stored whole.
  LoadedProfile<CHs6533Profiledata> missing("{}");
  EXPECT_EQ(missing.profile.ReadEqBands(5), std::vector<int>(10, 0));
  const Json::Value table = missing.Saved()["EQHzValueInfo"];
  // Preset 5 is slot 5, which makes six entries; the slots skipped on the way stay null.
  ASSERT_EQ(table.size(), 6u);
  for (Json::ArrayIndex slot = 0; slot < 5; ++slot) {
    EXPECT_TRUE(table[slot].isNull()) << slot;
  }
  ASSERT_EQ(table[5].size(), 10u);
  EXPECT_EQ(table[5][9], Parse("{\"value\": 0}"));

  // A short list writes as far as it goes; a missing band reads 0.
  LoadedProfile<CHs6533Profiledata> partial(R"({"EQHzValueInfo": [null, null, [{"value": 1}, {"value": 2}]]})");
  partial.profile.WriteEqBands(2, {7});
  // The written 7 replaces the first band, the stored 2 stays, and the eight bands that the file
  // lacks read as 0.
  EXPECT_EQ(partial.profile.ReadEqBands(2), (std::vector<int>{7, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(HeadsetProfile, CustomPresets) {
  LoadedProfile<CHs6533Profiledata> loaded(R"({"CustomEQNameInfo": [{"Name": "a"}, {"Name": "b"}, {"Name": "c"},
      {"Name": "d"}], "CustomEQHzValueInfo": [[{"value": 3}]]})");
  EXPECT_EQ(loaded.profile.ReadCustomEqNames(), (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
  loaded.profile.WriteCustomEqNames({L"Bass \u00FC", L"Voice"});
  // Names are replaced as a whole list: four become two, unlike colours and bands, where items
  // beyond those written stay.
  EXPECT_EQ(loaded.profile.ReadCustomEqNames(), (std::vector<std::wstring>{L"Bass \u00FC", L"Voice"}));
  EXPECT_EQ(loaded.Saved()["CustomEQNameInfo"], Parse(R"([{"Name": "Bass \u00fc"}, {"Name": "Voice"}])"));
  loaded.profile.WriteCustomEqNames({});
  // An empty list is stored as null and not as an empty array, but the member itself must remain.
  EXPECT_TRUE(loaded.Saved()["CustomEQNameInfo"].isNull());
  EXPECT_TRUE(loaded.Saved().isMember("CustomEQNameInfo"));

  EXPECT_EQ(loaded.profile.ReadCustomEqBands(0), (std::vector<int>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const std::vector<int> bands = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Custom bands have a table of their own, indexed directly without EqSlot. 19 is the last valid
  // index, so the table grows to its full 20 entries.
  loaded.profile.WriteCustomEqBands(19, bands);
  EXPECT_EQ(loaded.profile.ReadCustomEqBands(19), bands);
  EXPECT_EQ(loaded.Saved()["CustomEQHzValueInfo"].size(), 20u);

  // Preset indexes from a file are bounded: outside 0..19 nothing is written and zeros are read.
  for (const int index : {-1, 20, 1000000000}) {
    LoadedProfile<CHs6533Profiledata> bounded(R"({"Keep": 1})");
    bounded.profile.WriteCustomEqBands(index, bands);
    // Unlike ReadEqBands for preset 13, an index out of range gives ten zeros here. They are not
    // stored, so an index of 1000000000 cannot blow up the section.
    EXPECT_EQ(bounded.profile.ReadCustomEqBands(index), std::vector<int>(10, 0)) << index;
    EXPECT_EQ(bounded.Saved(), Parse(R"({"Keep": 1})")) << index;
  }
}

TEST(HeadsetProfile, SystemSetStages) {
  LoadedProfile<CHs6533Profiledata> loaded(R"({"SystemSetStages": {"MagicEnable": 1, "MagicType": 2, "EqType": 13,
      "CustomEqSeletIndex": 4, "MicInSelect": 1, "MicMoniterSelect": 0, "MicMoniterValue": 80, "Extra": 5}})");
  // MicInValue is absent from the section and reads as 0; it is the sixth value, between
  // MicInSelect and MicMoniterSelect.
  EXPECT_EQ(loaded.profile.ReadSystemSetStages(), (HeadsetSystemSetStages{1, 2, 13, 4, 1, 0, 0, 80}));
  // These fields keep their sign: -1 and -20 come back unchanged and are saved as negative
  // numbers, unlike the 16-bit keyboard and mouse stages.
  loaded.profile.WriteSystemSetStages({0, 3, 7, -1, 0, 55, 1, -20});
  EXPECT_EQ(loaded.profile.ReadSystemSetStages(), (HeadsetSystemSetStages{0, 3, 7, -1, 0, 55, 1, -20}));
  EXPECT_EQ(loaded.Saved()["SystemSetStages"],
            Parse(R"({"MagicEnable": 0, "MagicType": 3, "EqType": 7, "CustomEqSeletIndex": -1, "MicInSelect": 0,
                      "MicInValue": 55, "MicMoniterSelect": 1, "MicMoniterValue": -20, "Extra": 5})"));
}

}  // namespace
