// The headset's audio operations over the stand-in library's property store: the defaults and the
// state read at start, the equaliser presets, the microphone and monitor, the voice changer, and
// what happens without the library.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device_core/headset_profile.h"
#include "devices/headset_conflib.h"
#include "devices/headset_device.h"
#include "devices/tests/headset_test_support.h"
#include "pages/magic_control_ui.h"
#include "pages/voice6533_control_ui.h"
#include "platform/conflib/control.h"
#include "platform/dui/dui.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"

namespace {

using namespace DuiLib;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The rig's page without the band and level sliders.
std::wstring SkinWithoutSliders() {
  // Each slider is cut from its opening up to and including the next "/>", which is why 2 is
  // added. This needs sliders written as self-closing tags. The search begins again after each cut
  // and ends when none is left.
  std::wstring skin = headset_test::kSmallHeadsetSkin;
  for (std::size_t at; (at = skin.find(L"<Slider ")) != std::wstring::npos;) skin.erase(at, skin.find(L"/>", at) + 2 - at);
  return skin;
}

// Binary mode keeps the bytes as they are, so two reads can be compared to show that nothing was
// written. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::wstring& path) {
  std::ifstream in(platform::ToUtf8(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HeadsetAudio : public ::testing::Test {
 protected:
  // Reset with true provides the devices the tests address by number: 1 for playback and 2 for
  // recording. The program folder is set before Open, since building the rig starts the library; a
  // test that wants no library changes the folder between the two.
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded());
    lib.Reset(true);
    platform::SetProgramFolderForTesting(L"");
    g_OutputAudioDevice = {};
    g_InputAudioDevice = {};
  }
  void TearDown() override {
    // The rig goes first, so the page and the device object are gone before the program folder
    // changes under them.
    rig.reset();
    platform::SetProgramFolderForTesting(L"");
  }

  // The rig (page, device object attached as the main window attaches it, InitPage: page build,
  // library start, defaults, state read), then the profile loaded as the connect loads it.
  void Open(bool withSliders = true) {
    // The changed skin is kept in a member because the rig receives only a pointer to its
    // characters, which has to stay valid after this method returns.
    if (!withSliders) skin = SkinWithoutSliders();
    rig = std::make_unique<headset_test::HeadsetRig>(emulator::StandardHeadset(),
                                                     withSliders ? headset_test::kSmallHeadsetSkin : skin.c_str());
    ASSERT_TRUE(rig->Ready());
    hs = rig->hs;
    hs->LoadProfile(1);
    voice = hs->GetVoiceControl();
    magic = hs->GetMagicControl();
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(magic, nullptr);
    ASSERT_NE(hs->GetPropertyBuffers(), nullptr);
    // The start and the profile load have made calls of their own. They are dropped here so that a
    // test sees only what it causes itself.
    lib.ClearCalls();
  }
  pellix::test::DuiHost& Host() { return rig->Host(); }

  // The recorded sets, without the device id ("EQ_Slider1 7").
  std::vector<std::string> Sets() const {
    std::vector<std::string> out;
    // The search begins at 4, behind "set ", and finds the space after the device id. In "set 1
    // EQ_Slider1 7" that is position 5, so the text from 6 on is kept.
    for (const std::string& line : lib.CallsStartingWith("set ")) out.push_back(line.substr(line.find(' ', 4) + 1));
    return out;
  }
  std::wstring ProfilePath() { return hs->GetProfilePath().str(); }
  // What the profile file holds now.
  CHs6533Profiledata Saved() {
    // A fresh profile object is filled from the file on each call, so it shows what was really
    // saved and not what the device object holds in memory.
    CHs6533Profiledata p;
    p.SetDeviceIndex(0);
    p.LoadDeviceSection(ProfilePath());
    return p;
  }
  std::vector<int> Sliders() {
    std::vector<int> v;
    for (int b = 0; b < 10; ++b) v.push_back(voice->GetEqBandValue(b));
    return v;
  }
  void MoveSliders(const std::vector<int>& bands) {
    // This moves the sliders on the page only. Nothing reaches the library until a method of the
    // device object, such as SetEqBand or SaveEqPreset, picks the positions up. The list needs at
    // least ten values.
    for (int b = 0; b < 10; ++b) voice->SetEqBandValue(b, bands[static_cast<std::size_t>(b)]);
  }
  // Saves a custom preset under name from the given slider positions.
  int SavePreset(const wchar_t* name, const std::vector<int>& bands) {
    // SaveEqPreset takes the bands and the name from the page, so both are set first. It gives 1
    // when saved, 0 when the name is taken, and -1 when nothing can be saved: the list is full, an
    // empty name meets no selection, or the library is absent.
    MoveSliders(bands);
    voice->SetCustomEqNameEdit(name);
    return hs->SaveEqPreset();
  }
  std::vector<std::wstring> PageNames() {
    // These are the names the page lists, while Names gives those the device object holds. Tests
    // compare both, because a save or a deletion has to keep the two lists in step.
    std::vector<std::wstring> v;
    for (int i = 0; i < voice->GetCustomEqCount(); ++i) v.push_back(voice->GetCustomEqName(i).str());
    return v;
  }
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> v;
    for (const CDuiString& n : hs->GetCustomEqNames()) v.push_back(n.str());
    return v;
  }

  // Declared before the rig, the library control and the skin text are destroyed after it.
  conflib::Control lib;
  std::wstring skin;
  std::unique_ptr<headset_test::HeadsetRig> rig;
  // These three point to objects reached through the rig. They are null until Open and must not be
  // used once the rig is reset.
  COstrelHS6533Device* hs = nullptr;
  CVoice6533ControlUI* voice = nullptr;
  CMagicControlUI* magic = nullptr;
};

TEST_F(HeadsetAudio, StartGivesEveryUnsetPropertyItsDefaultInOrderAndLeavesAnsweringOnes) {
  // Two properties answer already; everything else is unset in the emulated store.
  lib.SetAnswer(1, "EQ_Slider4", "6");
  lib.SetAnswer(2, "AAMuteControl", "1");
  Open();
  // Each entry is the device id, the property, the value and, where there is one, the parameter in
  // brackets. EQ_Slider4 and AAMuteControl are absent because they answer, and a default must not
  // overwrite a value already there.
  const std::vector<std::string> expected = {
      "1 VirtualSurroundEffectControl 0 (4,-1,0)",
      "2 Enable_ENC_LFX 0",
      "2 VolumeControl 0 (-1)",
      "1 Enable_EQ_GFX 0",
      "1 EQ_Slider1 0", "1 EQ_Slider2 0", "1 EQ_Slider3 0", "1 EQ_Slider5 0", "1 EQ_Slider6 0",
      "1 EQ_Slider7 0", "1 EQ_Slider8 0", "1 EQ_Slider9 0", "1 EQ_Slider10 0",
      "1 Enable_RFX_GFX 0", "1 RFX_ENVIRONMENT 0", "1 RFX_ROOMSIZE 0",
      "2 MuteControl 0",
      "2 VolumeScalarControl 0 (-1)",
      "2 AAVolumeControl 0 (0)",
      "2 AAVolumeScalarControl 0 (0)",
      "2 Enable_MAGICVOICE 0",
      "2 MagicVoice_Selection 0",
  };
  // The start's own calls are gone from the record (Open clears it): start once more on a fresh
  // store to see them.
  lib.Reset(true);
  // The reset has emptied the store, so both answers are given again before the second start.
  lib.SetAnswer(1, "EQ_Slider4", "6");
  lib.SetAnswer(2, "AAMuteControl", "1");
  hs->InitAudio();
  std::vector<std::string> sets;
  // Only "set " is cut off here; unlike in Sets, the device id stays, because it is part of what
  // is checked.
  for (const std::string& line : lib.CallsStartingWith("set ")) sets.push_back(line.substr(4));
  EXPECT_EQ(sets, expected);
  // Each default follows its own get; the noise reduction's get passes the cleared parameter.
  const auto calls = lib.Calls();
  // A line that was not recorded gives the size of the list. A missing get therefore comes out
  // behind its set and fails the comparison.
  const auto at = [&](const std::string& line) { return std::find(calls.begin(), calls.end(), line) - calls.begin(); };
  EXPECT_LT(at("get 2 Enable_ENC_LFX (0)"), at("set 2 Enable_ENC_LFX 0"));
  EXPECT_LT(at("get 1 VirtualSurroundEffectControl (4,-1,0)"), at("set 1 VirtualSurroundEffectControl 0 (4,-1,0)"));
  // The state read that follows takes the monitor mute that answered.
  EXPECT_EQ(hs->GetMonitorMuteRaw(), 1);
  // The stage is the opposite of the raw mute: the library's 1 for muted becomes 0 for a switch
  // that is off.
  EXPECT_EQ(hs->GetSystemSetStages().MicMoniterSelect, 0);
}

TEST_F(HeadsetAudio, StateReadTakesOnlyWhatAnswers) {
  Open();
  struct Case {
    const char* what;
    const char* mute;          // "MuteControl"; null: the get fails
    const char* level;         // "VolumeScalarControl"
    bool monitorReadable;      // "GetAAMaxVol" answers
    const char* monitorLevel;  // "AAVolumeScalarControl"
    const char* magic;         // "Enable_MAGICVOICE"
    INT feature;               // the recording device's first feature value
    const char* selection;     // "MagicVoice_Selection"
    HeadsetSystemSetStages expected;
  };
  // Before each read: MagicEnable 9, MagicType 9, EqType 5, index 2, MicInSelect 9, MicInValue 99,
  // MicMoniterSelect 9, MicMoniterValue 99.
  const HeadsetSystemSetStages before{9, 9, 5, 2, 9, 99, 9, 99};
  // A level is multiplied by 100 and rounded, a mute of 0 gives a select of 1, and the voice is
  // the selection plus one, so "3" gives 4. Selection 7 lies outside the voices and changes
  // nothing. The feature bit governs only MagicEnable: in the fifth case that stays 9, while
  // selection 2 still gives voice 3. EqType and the preset index stay 5 and 2 throughout.
  const Case cases[] = {
      {"0.5 gives 50, unmuted", "0", "0.5", true, "0.25", "1", 0x20000, "0", {1, 1, 5, 2, 1, 50, 1, 25}},
      {"0.53 gives 53 (rounded, not 52), muted", "1", "0.53", true, "0.29", "0", 0x20000, "3", {0, 4, 5, 2, 0, 53, 1, 29}},
      {"no monitor without GetAAMaxVol", "0", "1", false, "0.4", "1", 0x20000, "1", {1, 2, 5, 2, 1, 100, 9, 99}},
      {"selection 7 leaves the voice", "0", "0", true, "0", "1", 0x20000, "7", {1, 9, 5, 2, 1, 0, 1, 0}},
      {"bit 0x20000 clear: the changer's state is not taken", "0", "0.1", true, "0.1", "1", 0x10000, "2",
       {9, 3, 5, 2, 1, 10, 1, 10}},
      {"failing gets keep everything", nullptr, nullptr, true, nullptr, nullptr, 0x20000, nullptr, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lib.Reset(true);
    // A null text stands for a get that fails. The flag is given with each answer, so a property
    // that has a text can be read.
    const auto answer = [&](const char* name, const char* text) {
      lib.SetAnswer(2, name, text);
      lib.FailProperty(name, text == nullptr, false);
    };
    answer("MuteControl", c.mute);
    answer("VolumeScalarControl", c.level);
    lib.FailProperty("GetAAMaxVol", !c.monitorReadable, false);
    // The monitor's mute has no column of its own: it answers unmuted unless the microphone's mute
    // is made to fail. That is why the monitor's select is 1 in the cases where the monitor is
    // readable.
    answer("AAMuteControl", c.mute ? "0" : nullptr);
    answer("AAVolumeScalarControl", c.monitorLevel);
    answer("Enable_MAGICVOICE", c.magic);
    answer("MagicVoice_Selection", c.selection);
    // The feature value is written straight into the global record, because ReadAudioState is
    // called here without a new device selection that would fill it.
    g_InputAudioDevice.features[0] = c.feature;
    hs->SetSystemSetStages(before);
    const std::string fileBefore = ReadFile(ProfilePath());
    hs->ReadAudioState();
    EXPECT_EQ(hs->GetSystemSetStages(), c.expected);
    EXPECT_EQ(ReadFile(ProfilePath()), fileBefore) << "a state read saves nothing";
  }
}

TEST_F(HeadsetAudio, EveryLevelSentIsReadBackAsTheSameLevel) {
  Open();
  // The same steps run for the microphone and the monitor. The stage function returns a reference,
  // so it serves both to overwrite the field and to read it afterwards.
  struct Level {
    const char* property;
    void (*send)(COstrelHS6533Device&, CVoice6533ControlUI&, int);  // the slider moved and sent
    INT& (*stage)(HeadsetSystemSetStages&);
  } levels[] = {
      {"VolumeScalarControl",
       [](COstrelHS6533Device& d, CVoice6533ControlUI& v, int value) {
         v.SetMicInValue(value);
         d.SetMicVolume();
       },
       [](HeadsetSystemSetStages& s) -> INT& { return s.MicInValue; }},
      {"AAVolumeScalarControl",
       [](COstrelHS6533Device& d, CVoice6533ControlUI& v, int value) {
         v.SetMicMonitorValue(value);
         d.SetMonitorVolume();
       },
       [](HeadsetSystemSetStages& s) -> INT& { return s.MicMoniterValue; }},
  };
  for (const Level& l : levels) {
    SCOPED_TRACE(l.property);
    std::vector<int> mismatches;
    // Each whole level is tried because losses show only at some of them. As a double, 0.29 times
    // 100 is slightly below 29, so cutting off the fraction instead of rounding would give 28.
    for (int v = 0; v <= 100; ++v) {
      l.send(*hs, *voice, v);
      HeadsetSystemSetStages s = hs->GetSystemSetStages();
      // The field is spoiled with -1 first, so the right value can come only from the library's
      // answer and not from what the send left in memory.
      l.stage(s) = -1;
      hs->SetSystemSetStages(s);
      hs->ReadAudioState();
      s = hs->GetSystemSetStages();
      if (l.stage(s) != v) mismatches.push_back(v);
    }
    EXPECT_THAT(mismatches, IsEmpty());
    // The last level sent was 100, which the library holds as "1".
    EXPECT_EQ(lib.Value(2, l.property), "1");
  }
  // 29 goes to the library as 0.29 and is saved.
  voice->SetMicInValue(29);
  hs->SetMicVolume();
  EXPECT_EQ(lib.Value(2, "VolumeScalarControl"), "0.29");
  EXPECT_EQ(Saved().ReadSystemSetStages().MicInValue, 29);
}

TEST_F(HeadsetAudio, ABuiltInPresetIsSentShownAndSaved) {
  Open();
  // One preset is flat and the other has positive and negative bands, so both a missing write and
  // a wrong sign would show.
  struct Case {
    int preset;
    std::vector<int> bands;
  } cases[] = {
      {5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {2, {7, 11, 6, -3, -11, -1, 6, 13, 6, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    // The sliders start at 1 in each band, a position neither preset has in full, so the page has
    // to be updated for the check to pass.
    MoveSliders({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    lib.ClearCalls();
    hs->SelectEqPreset(c.preset);
    // The equaliser is switched on before the bands are sent. Bands count from 0 and the property
    // names from 1: for preset 2, band 3 goes out as "EQ_Slider4 -3".
    std::vector<std::string> expected = {"Enable_EQ_GFX 1"};
    for (int b = 0; b < 10; ++b)
      expected.push_back("EQ_Slider" + std::to_string(b + 1) + " " + std::to_string(c.bands[static_cast<std::size_t>(b)]));
    EXPECT_EQ(Sets(), expected);
    EXPECT_EQ(Sliders(), c.bands);
    // The page, the device object and the file each hold the bands, and all three have to agree
    // after a selection.
    EXPECT_EQ(hs->GetEqBands(), c.bands);
    EXPECT_EQ(voice->GetEqType(), c.preset);
    CHs6533Profiledata saved = Saved();
    EXPECT_EQ(saved.ReadSystemSetStages().EqType, c.preset);
    EXPECT_EQ(saved.ReadEqBands(c.preset), c.bands);
  }
  // 0 and values above 13 do nothing.
  lib.ClearCalls();
  // The upper limit is 13 and not 12, because 13 stands for the custom presets.
  for (int preset : {0, 14, -1}) hs->SelectEqPreset(preset);
  EXPECT_THAT(lib.Calls(), IsEmpty());
  EXPECT_EQ(hs->GetSystemSetStages().EqType, 2);
}

TEST_F(HeadsetAudio, MovingABandOnAPresetSwitchesThePageToCustomWithoutSaving) {
  Open();
  ASSERT_EQ(SavePreset(L"mine", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 1);
  hs->SelectEqPreset(3);
  // A custom preset is marked in the list while preset 3 is active, so the -1 expected below shows
  // that moving a band clears this mark.
  voice->SelectCustomEq(0);
  const std::string fileBefore = ReadFile(ProfilePath());
  lib.ClearCalls();

  voice->SetEqBandValue(4, 7);
  hs->SetEqBand(4);
  EXPECT_THAT(Sets(), ElementsAre("EQ_Slider5 7"));
  EXPECT_EQ(voice->GetEqType(), 13);
  EXPECT_EQ(voice->GetSelectedCustomEqIndex(), -1);
  EXPECT_EQ(hs->GetSystemSetStages().EqType, 13);
  EXPECT_EQ(ReadFile(ProfilePath()), fileBefore);
  // Memory and file differ on purpose here: the page is at custom, 13, while the file keeps 3
  // until something is saved.
  EXPECT_EQ(Saved().ReadSystemSetStages().EqType, 3);

  // A second band: already custom, only the band is sent. A band past the ten sends nothing.
  lib.ClearCalls();
  voice->SetEqBandValue(0, -1);
  hs->SetEqBand(0);
  // The valid bands are 0 to 9, so the values just outside either end are tried.
  hs->SetEqBand(10);
  hs->SetEqBand(-1);
  EXPECT_THAT(Sets(), ElementsAre("EQ_Slider1 -1"));
}

TEST_F(HeadsetAudio, CustomPresetNamesAreUniqueWithoutCaseAndLimitedToTwenty) {
  Open();
  ASSERT_EQ(SavePreset(L"Rock", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 1);
  const std::string fileBefore = ReadFile(ProfilePath());
  // The result 0 tells a taken name apart from the -1 of a full list. The refused bands must reach
  // neither list nor the file.
  EXPECT_EQ(SavePreset(L"rOCK", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}), 0);
  EXPECT_THAT(Names(), ElementsAre(L"Rock"));
  EXPECT_THAT(PageNames(), ElementsAre(L"Rock"));
  EXPECT_EQ(ReadFile(ProfilePath()), fileBefore);

  // Nineteen more names, p1 to p19, join "Rock" to make exactly twenty, so the next new name is
  // the first one over the limit.
  for (int i = 1; i < 20; ++i) ASSERT_EQ(SavePreset((L"p" + std::to_wstring(i)).c_str(), std::vector<int>(10, i)), 1);
  ASSERT_EQ(Names().size(), 20u);
  EXPECT_EQ(SavePreset(L"one more", std::vector<int>(10, 5)), -1);
  EXPECT_EQ(Names().size(), 20u);
  EXPECT_EQ(voice->GetCustomEqCount(), 20);

  // An empty name overwrites the selected preset, also with twenty.
  voice->SelectCustomEq(3);
  const std::vector<int> bands = {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4};
  EXPECT_EQ(SavePreset(L"", bands), 1);
  CHs6533Profiledata saved = Saved();
  EXPECT_EQ(saved.ReadCustomEqBands(3), bands);
  EXPECT_EQ(saved.ReadSystemSetStages().CustomEqSeletIndex, 3);
  EXPECT_EQ(saved.ReadCustomEqNames().size(), 20u);
  // With nothing selected an empty name saves nothing.
  voice->SelectCustomEq(-1);
  EXPECT_EQ(SavePreset(L"", bands), -1);
}

TEST_F(HeadsetAudio, DeletingAPresetKeepsEveryOtherNameWithItsBands) {
  Open();
  // The three presets have different bands, so a name that moved up without its bands would be
  // noticed.
  const std::vector<int> a(10, 1), b(10, 2), c = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_EQ(SavePreset(L"A", a), 1);
  ASSERT_EQ(SavePreset(L"B", b), 1);
  ASSERT_EQ(SavePreset(L"C", c), 1);
  voice->SelectCustomEq(1);
  lib.ClearCalls();
  hs->DeleteEqPreset();
  EXPECT_THAT(Sets(), IsEmpty()) << "a deletion does not change the headset's equaliser";
  EXPECT_THAT(PageNames(), ElementsAre(L"A", L"C"));
  EXPECT_THAT(Names(), ElementsAre(L"A", L"C"));
  // The selection moves to the first remaining preset, and the sliders show its bands, although
  // nothing is sent to the headset.
  EXPECT_EQ(voice->GetSelectedCustomEqIndex(), 0);
  EXPECT_EQ(Sliders(), a);
  CHs6533Profiledata saved = Saved();
  EXPECT_THAT(saved.ReadCustomEqNames(), ElementsAre(L"A", L"C"));
  // C has moved from index 2 to index 1, and its stored bands have to move with it, because the
  // file keeps bands by index.
  EXPECT_EQ(saved.ReadCustomEqBands(1), c);

  // Selecting C applies C's bands.
  voice->SelectCustomEq(1);
  lib.ClearCalls();
  // Type 13 applies whichever custom preset is marked on the page, so the preset is marked first.
  hs->SelectEqPreset(13);
  std::vector<std::string> expected = {"Enable_EQ_GFX 1"};
  for (int i = 0; i < 10; ++i) expected.push_back("EQ_Slider" + std::to_string(i + 1) + " " + std::to_string(c[static_cast<std::size_t>(i)]));
  EXPECT_EQ(Sets(), expected);
  EXPECT_EQ(Sliders(), c);
  EXPECT_EQ(Saved().ReadSystemSetStages().CustomEqSeletIndex, 1);
  EXPECT_EQ(Saved().ReadSystemSetStages().EqType, 13);
}

TEST_F(HeadsetAudio, DeletingTheLastPresetGoesBackToPreset1OnThePageAndInTheFile) {
  Open();
  // The page moves through a built-in preset, a save and then custom, so that the deletion starts
  // with type 13 and has a type to change.
  hs->SelectEqPreset(1);
  ASSERT_EQ(SavePreset(L"only", std::vector<int>(10, 4)), 1);
  hs->SelectEqPreset(13);
  lib.ClearCalls();
  hs->DeleteEqPreset();
  EXPECT_THAT(Sets(), IsEmpty());
  EXPECT_EQ(voice->GetEqType(), 1);
  EXPECT_EQ(voice->GetCustomEqCount(), 0);
  EXPECT_THAT(Names(), IsEmpty());
  // The sliders show the bands of preset 1 although no set was recorded: the page and the file
  // change, while the headset keeps the equaliser it had.
  const std::vector<int> preset1 = {7, 11, 2, -3, -1, 4, 9, 12, 9, 5};
  EXPECT_EQ(Sliders(), preset1);
  CHs6533Profiledata saved = Saved();
  EXPECT_EQ(saved.ReadSystemSetStages().EqType, 1);
  EXPECT_THAT(saved.ReadCustomEqNames(), IsEmpty()) << "the deleted name comes back with the next load";
  // Nothing selected: nothing to delete.
  const std::string fileBefore = ReadFile(ProfilePath());
  // With the list empty nothing is selected, and a second deletion must leave the file as it is,
  // byte for byte.
  hs->DeleteEqPreset();
  EXPECT_EQ(ReadFile(ProfilePath()), fileBefore);
}

TEST_F(HeadsetAudio, AMuteTheHeadsetRefusesIsPutBackAndNotSaved) {
  Open();
  struct Mute {
    const char* property;
    bool mic;
    const wchar_t* option;
  } mutes[] = {
      {"MuteControl", true, L"6533_MicIn_option"},
      {"AAMuteControl", false, L"6533_MicMoniter_option"},
  };
  for (const Mute& m : mutes) {
    SCOPED_TRACE(m.property);
    // These helpers choose the microphone's or the monitor's members, so that one sequence checks
    // both mutes. The raw value is 1 when muted; the stage and the page's switch mean the
    // opposite.
    const auto toggle = [&] { m.mic ? hs->ToggleMicMute() : hs->ToggleMonitorMute(); };
    const auto raw = [&] { return m.mic ? hs->GetMicMuteRaw() : hs->GetMonitorMuteRaw(); };
    const auto stage = [&](const HeadsetSystemSetStages& s) { return m.mic ? s.MicInSelect : s.MicMoniterSelect; };
    auto* option = Host().FindAs<COptionUI>(m.option);
    ASSERT_EQ(raw(), 0);
    // Accepted: muted, switch off, saved.
    toggle();
    EXPECT_EQ(lib.Value(2, m.property), "1");
    EXPECT_EQ(raw(), 1);
    EXPECT_FALSE(option->IsSelected());
    EXPECT_EQ(stage(Saved().ReadSystemSetStages()), 0);

    // Refused: everything as it was.
    lib.FailProperty(m.property, false, true);
    const std::string fileBefore = ReadFile(ProfilePath());
    toggle();
    EXPECT_EQ(raw(), 1);
    EXPECT_FALSE(option->IsSelected());
    EXPECT_EQ(stage(hs->GetSystemSetStages()), 0);
    EXPECT_EQ(ReadFile(ProfilePath()), fileBefore);
    lib.FailProperty(m.property, false, false);
    // Once sets work again, one toggle unmutes. Had the refused attempt left the state changed,
    // this one would mute instead.
    toggle();
    EXPECT_TRUE(option->IsSelected());
    EXPECT_EQ(stage(Saved().ReadSystemSetStages()), 1);
  }
}

TEST_F(HeadsetAudio, AMissingSliderSendsNothing) {
  Open(false);
  // A preset is chosen first, and it saves to the file, so the snapshot is taken after it. On a
  // preset a band move would also switch the page to custom, which must not happen without a
  // slider.
  hs->SelectEqPreset(4);
  lib.ClearCalls();
  const std::string afterPreset = ReadFile(ProfilePath());
  hs->SetMicVolume();
  hs->SetMonitorVolume();
  hs->SetEqBand(0);
  EXPECT_THAT(Sets(), IsEmpty());
  EXPECT_EQ(ReadFile(ProfilePath()), afterPreset);
}

TEST_F(HeadsetAudio, TheVoiceChangerSavesWhateverTheLibraryAnswers) {
  Open();
  lib.FailProperty("Enable_MAGICVOICE", false, true);
  auto* enable = Host().FindAs<COptionUI>(L"magic_enable_option");
  // ToggleMagicVoice sends the position the switch already has and does not flip it, so the option
  // is set before each call.
  enable->Selected(true, false);
  hs->ToggleMagicVoice();
  // Switching on also sends a 0 for the echo, while switching off sends the one property only. The
  // sets fail here, yet the choice is saved and the voices are enabled, unlike a refused mute,
  // which is put back.
  EXPECT_THAT(Sets(), ElementsAre("Enable_MAGICVOICE 1", "Enable_MICECHO 0"));
  EXPECT_EQ(Saved().ReadSystemSetStages().MagicEnable, 1);
  EXPECT_TRUE(Host().Find(L"magic_option_layout")->IsEnabled());

  enable->Selected(false, false);
  lib.ClearCalls();
  hs->ToggleMagicVoice();
  EXPECT_THAT(Sets(), ElementsAre("Enable_MAGICVOICE 0"));
  EXPECT_EQ(Saved().ReadSystemSetStages().MagicEnable, 0);

  // Voices 1 to 4 only.
  lib.ClearCalls();
  // Of these four only 3 is valid. The library counts voices from 0 and the page and the file from
  // 1, so 3 goes out as 2 and is saved as 3, the reverse of what the state read does.
  for (int option : {0, 5, -1, 3}) hs->SelectMagicVoice(option);
  EXPECT_THAT(Sets(), ElementsAre("MagicVoice_Selection 2"));
  EXPECT_EQ(Saved().ReadSystemSetStages().MagicType, 3);
  EXPECT_EQ(magic->GetMagicType(), 3);
}

TEST_F(HeadsetAudio, WithoutTheLibraryNoOperationDoesAnything) {
  pellix::test::TempFolder empty;
  // The folder has to change before Open, because building the rig is what loads the library.
  platform::SetProgramFolderForTesting(empty.Path());
  Open();
  ASSERT_FALSE(IsConfLibLoaded());
  const std::string fileBefore = ReadFile(ProfilePath());
  const HeadsetSystemSetStages stagesBefore = hs->GetSystemSetStages();
  // The page is given values that differ from the stored state, so an operation that went ahead
  // would have something to send or save and would be noticed.
  MoveSliders(std::vector<int>(10, 3));
  voice->SetMicInValue(40);
  voice->SetMicMonitorValue(40);
  voice->SetCustomEqNameEdit(L"new");
  Host().FindAs<COptionUI>(L"magic_enable_option")->Selected(true, false);

  hs->ReadAudioState();
  hs->InitAudioDefaults();
  hs->SelectEqPreset(2);
  hs->SelectEqPreset(13);
  hs->SetEqBand(0);
  hs->ApplySelectedEqPreset();
  // The name is new and the list is empty, so the missing library is the only reason left for the
  // -1.
  EXPECT_EQ(hs->SaveEqPreset(), -1);
  hs->DeleteEqPreset();
  hs->SetMicVolume();
  hs->ToggleMicMute();
  hs->SetMonitorVolume();
  hs->ToggleMonitorMute();
  hs->ToggleMagicVoice();
  hs->SelectMagicVoice(2);

  EXPECT_THAT(lib.Calls(), IsEmpty());
  EXPECT_EQ(hs->GetSystemSetStages(), stagesBefore);
  EXPECT_EQ(ReadFile(ProfilePath()), fileBefore);
  EXPECT_EQ(voice->GetCustomEqCount(), 0);
  // The sliders still stand at 3, so selecting preset 2 did not touch the page either: the
  // operations stop before they change anything visible.
  EXPECT_EQ(Sliders(), std::vector<int>(10, 3));
  EXPECT_EQ(hs->GetMicMuteRaw(), 0);
}

}  // namespace
