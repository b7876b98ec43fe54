// The headset's binding over the stand-in library: loading from the program folder, the device
// selection, the feature text, the library's two messages and the get buffer's terminator.
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devices/headset_conflib.h"
#include "pages/msg_wnd.h"
#include "platform/conflib/control.h"
#include "platform/dui/dui.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The defaults make a box that never opened fail a test: shown stays false, and cancelShown stays
// true so that an expectation of a hidden cancel button cannot pass by accident.
struct Box {
  bool shown = false;
  std::wstring text;
  bool cancelShown = true;
};

// Runs f, confirming the one message box it opens.
Box BoxDuring(const std::function<void()>& f) {
  // The action is set up before f runs, because a modal box keeps f from returning until it is
  // confirmed. It fills box by reference from inside that loop. With no box or several boxes
  // registered it returns early, and shown stays false.
  Box box;
  pellix::test::InNextModalLoop action([&] {
    const auto& boxes = OpenMessageBoxRegistry();
    if (boxes.size() != 1) return;
    HWND window = boxes.begin()->second;
    DuiLib::CPaintManagerUI* pm = pellix::test::ManagerOf(window);
    // The text and the button's state are copied out before the click is posted, since the caller
    // looks at them after the box has been confirmed.
    box.shown = true;
    box.text = pm->FindControl(L"MessageText")->GetText().str();
    box.cancelShown = pm->FindControl(L"cancel_btn")->IsVisible();
    pellix::test::PostClick(window, L"confirm_btn");
  });
  f();
  return box;
}

class HeadsetBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded());
    lib.Reset();
    platform::SetProgramFolderForTesting(L"");
    g_OutputAudioDevice = {};
    g_InputAudioDevice = {};
    DuiLib::CPaintManagerUI::SetResourcePath(L"skin/");
    ASSERT_TRUE(DuiLib::CResourceManager::GetInstance()->LoadResource(L"res.xml"));
  }
  void TearDown() override {
    // The default program folder is put back for the next test. Boxes still open are closed, and
    // the messages this leaves are pumped while env still exists.
    platform::SetProgramFolderForTesting(L"");
    CloseAllMessageBoxes();
    pellix::test::DuiHost::Pump();
  }
  // Adds the devices of a list; ids come back in the same order.
  std::vector<int> Add(int flow, const std::vector<std::pair<int, int>>& typeAndFlag,
                       const char* features = "0,0,0,0,0,0,0") {
    std::vector<int> ids;
    for (auto [type, flag] : typeAndFlag) ids.push_back(lib.AddDevice(flow, type, flag, features));
    return ids;
  }

  // Members are destroyed in reverse order, so the user interface environment is built before the
  // library control and outlives it.
  pellix::test::DuiEnvironment env;
  conflib::Control lib;
};

TEST_F(HeadsetBinding, LoadsTheLibraryBesideTheProgramAndFindsEveryEntry) {
  ASSERT_EQ(LoadConfLib(), 1);
  EXPECT_TRUE(IsConfLibLoaded());
  const ConfLibEntryPoints& e = ConfLibEntries();
  // Eleven entry points are folded into one value: a single null pointer makes it false, though
  // the failure does not say which one.
  const bool all = e.ConfLibInit && e.GetDeviceById && e.PropertyControl && e.RegisterCallbackFunction &&
                   e.GetDeviceCount && e.CreateDeviceList && e.ConfLibUnInit && e.ShowAsioPanel && e.PlayTestSound &&
                   e.StopTestSound && e.CloseTestSound;
  EXPECT_TRUE(all);
  EXPECT_TRUE(IsVistaOrLater());
  EXPECT_TRUE(IsWin64Build());
}

TEST_F(HeadsetBinding, WithoutTheLibraryNothingReachesIt) {
  // The stand-in lies beside the test program, whose folder is made the current one for the test:
  // a relative program folder would then find it if the loader searched.
  const fs::path programFolder = platform::ToUtf8(platform::ProgramFolder());
  // This guards the premise of the test. If the library were not at this place, the relative
  // folder below would find nothing for the wrong reason and the test would prove nothing.
  ASSERT_TRUE(fs::exists(programFolder / "SDK/x64/vista/osConfLib.so"));
  // The current folder belongs to the whole process, so the destructor puts it back even when an
  // assertion leaves the test early. The old folder is stored as the object is built, which has to
  // come before the change.
  struct CurrentFolder {
    fs::path before = fs::current_path();
    ~CurrentFolder() { fs::current_path(before); }
  } restore;
  fs::current_path(programFolder);
  pellix::test::TempFolder empty;
  // Three ways of not finding the library: an existing folder without it, a relative folder, and a
  // folder that does not exist. The empty string only marks the third case, because passing it on
  // would select the default folder, where the library is found.
  for (const std::wstring& folder : {empty.Path(), std::wstring(L"./"), std::wstring(L"")}) {
    SCOPED_TRACE(platform::ToUtf8(folder));
    // Reset with true leaves devices to select, as the last lines show, where an output is found
    // without any being added. The missing selection below is therefore due to the library alone.
    lib.Reset(true);
    platform::SetProgramFolderForTesting(folder.empty() ? empty.Path() + L"missing/" : folder);
    EXPECT_EQ(LoadConfLib(), 0);
    EXPECT_FALSE(IsConfLibLoaded());
    EXPECT_FALSE(StartConfLib());
    BYTE buffer[kConfLibBufferSize];
    EXPECT_EQ(ConfLibPropertyControl(ConfLibDeviceInfo{1, 1, 0, 1}, L"MuteControl", buffer, nullptr, 0), -1);
    EXPECT_FALSE(ConfLibSetInt(ConfLibDeviceInfo{1, 1, 0, 1}, L"MuteControl", 1, buffer, nullptr));
    SelectConfLibDevices();
    EXPECT_FALSE(g_OutputAudioDevice.IsSelected());
    EXPECT_THAT(lib.Calls(), IsEmpty());
  }
  // The library found again: the calls go through once more.
  platform::SetProgramFolderForTesting(L"");
  EXPECT_TRUE(StartConfLib());
  EXPECT_TRUE(g_OutputAudioDevice.IsSelected());
}

TEST_F(HeadsetBinding, SelectionTakesTheFirstUsableOutputByTypeOrderAndAnyRecordingDeviceOfType2) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> outputs;  // type, availability
    std::vector<std::pair<int, int>> inputs;
    int outputIndex;  // into outputs; -1: none, the record keeps its contents
    int inputIndex;
  };
  // An output needs availability 1, and its type decides before its place in the list: 1 wins over
  // 12 and 4, and 12 wins over 7 and 4. Types 3 and 5 are passed over though available, and a flag
  // of 2 is not enough. A recording device needs only type 2, so {2, 0} is taken.
  const Case cases[] = {
      {"only usable output of type 7", {{1, 0}, {7, 1}, {3, 1}}, {{2, 0}}, 1, 0},
      {"type order before list order", {{4, 1}, {12, 1}, {1, 1}}, {{2, 1}}, 2, 0},
      {"12 before 7 and 4", {{4, 1}, {7, 1}, {12, 1}}, {{2, 1}}, 2, 0},
      {"4 last", {{5, 1}, {4, 1}}, {{3, 1}, {2, 0}}, 1, 1},
      {"type 1 with flag 0 is skipped, nothing usable", {{1, 0}, {12, 2}}, {{1, 1}}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lib.Reset();
    const std::vector<int> outputs = Add(0, c.outputs);
    const std::vector<int> inputs = Add(1, c.inputs);
    // What an earlier selection left.
    g_OutputAudioDevice = {ConfLibDeviceInfo{99, 1, 0, 1}, {5, 6, 7}};
    g_InputAudioDevice = {ConfLibDeviceInfo{98, 2, 1, 1}, {8, 9, 10}};
    ASSERT_TRUE(StartConfLib());
    // With no match the record still holds the id planted above, 99 for the output and 98 for the
    // input, so a failed selection does not clear it.
    EXPECT_EQ(g_OutputAudioDevice.info.id, c.outputIndex < 0 ? 99 : outputs[c.outputIndex]);
    EXPECT_EQ(g_InputAudioDevice.info.id, c.inputIndex < 0 ? 98 : inputs[c.inputIndex]);
    if (c.outputIndex >= 0) {
      EXPECT_EQ(g_OutputAudioDevice.info.type, c.outputs[c.outputIndex].first);
      EXPECT_EQ(g_OutputAudioDevice.info.available, 1);
      // Add's default feature text is all zeros, so the planted 5, 6, 7 would still be here if the
      // features had not been read again.
      EXPECT_THAT(g_OutputAudioDevice.features, ElementsAre(0, 0, 0)) << "features read from the selected device";
    }
  }
}

TEST_F(HeadsetBinding, NoPlaybackDeviceTouchesNoProperty) {
  Add(1, {{2, 1}});
  g_InputAudioDevice = {};
  EXPECT_FALSE(StartConfLib());
  // The start stops once the playback count (flow 0) is zero: the recording devices are not even
  // counted, although one was added.
  EXPECT_THAT(lib.Calls(), ElementsAre("ConfLibInit", "CreateDeviceList", "GetDeviceCount 0"));
  EXPECT_FALSE(g_InputAudioDevice.IsSelected());
}

TEST_F(HeadsetBinding, FeatureValuesAreItems0_4And6OfTheFeatureText) {
  struct Case {
    const char* text;  // null: the get fails
    std::vector<int> features;
    bool box;
  };
  // Empty pieces are dropped before the items are numbered: "1,2,3,,4,5,6,7" becomes seven items,
  // of which 0, 4 and 6 are 1, 5 and 7. Fewer than seven items open the box and leave the record
  // at 31, 32, 33. A failing get leaves it too, but without a box.
  const Case cases[] = {
      {"1,2,3,,4,5,6,7", {1, 5, 7}, false},
      {"131072,0,0,0,0,0,0", {131072, 0, 0}, false},
      {"9,1,2,3,-4,5,12,13,14", {9, -4, 12}, false},
      {"1,2,3,4,5,6", {31, 32, 33}, true},
      {",,,,,,,1", {31, 32, 33}, true},
      {"", {31, 32, 33}, true},
      {nullptr, {31, 32, 33}, false},
  };
  const int id = Add(1, {{2, 1}})[0];
  ASSERT_EQ(LoadConfLib(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(get fails)");
    lib.SetAnswer(id, "GetSupportFeature", c.text);
    // The second argument makes gets fail and the third makes sets fail. It is given on each pass,
    // so it is off again for a case that has a text.
    lib.FailProperty("GetSupportFeature", c.text == nullptr, false);
    ConfLibDeviceRecord record{ConfLibDeviceInfo{id, 2, 1, 1}, {31, 32, 33}};
    const Box box = BoxDuring([&] { ReadSupportedFeatures(record); });
    EXPECT_THAT(record.features, ElementsAre(c.features[0], c.features[1], c.features[2]));
    EXPECT_EQ(box.shown, c.box);
    if (c.box) {
      EXPECT_EQ(box.text, L"UpdateAPOAvailable failed!");
      EXPECT_FALSE(box.cancelShown);
    }
  }
  // A record without a device asks nothing.
  lib.ClearCalls();
  ConfLibDeviceRecord none;
  ReadSupportedFeatures(none);
  EXPECT_THAT(lib.Calls(), IsEmpty());
}

TEST_F(HeadsetBinding, AFailingInitShowsItsBoxAndTheStartGoesOn) {
  lib.Reset(true);
  lib.SetInitResult(7);
  // BoxDuring returns only the box, so the result of the start is carried out through this
  // variable.
  bool started = false;
  const Box box = BoxDuring([&] { started = StartConfLib(); });
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.text, L"ConfLibInit called failed!");
  EXPECT_FALSE(box.cancelShown);
  EXPECT_TRUE(started);
  EXPECT_EQ(g_OutputAudioDevice.info.type, 1);
  EXPECT_EQ(g_InputAudioDevice.info.type, 2);
  // The features were read from the newly selected recording device, so the work after the failing
  // init was done too.
  EXPECT_EQ(g_InputAudioDevice.features[0], kConfLibFeatureMagicVoice);
}

TEST_F(HeadsetBinding, AnAnswerThatFillsTheBufferIsCutAtItsLastUnit) {
  const int id = Add(0, {{1, 1}})[0];
  ASSERT_EQ(LoadConfLib(), 1);
  const ConfLibDeviceInfo device{id, 1, 0, 1};
  // The stand-in fills a 1024-byte buffer exactly (512 units, no terminator).
  lib.SetAnswer(id, "EQ_Slider1", std::string(700, '8').c_str());
  auto buffer = std::make_unique<BYTE[]>(kConfLibBufferSize);
  // Of the 700 digits 512 fit, and the last of these units gives way to the terminator, which
  // leaves 511.
  const auto text = ConfLibGetText(device, L"EQ_Slider1", buffer.get(), kConfLibBufferSize, nullptr);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, std::wstring(511, L'8'));
  // A number too long for an integer reads as the largest one.
  EXPECT_EQ(ConfLibGetInt(device, L"EQ_Slider1", buffer.get(), kConfLibBufferSize, nullptr), INT_MAX);

  lib.SetAnswer(id, "EQ_Slider1", "-7");
  EXPECT_EQ(ConfLibGetInt(device, L"EQ_Slider1", buffer.get(), kConfLibBufferSize, nullptr), -7);
  lib.SetAnswer(id, "EQ_Slider1", "0.75");
  EXPECT_FLOAT_EQ(*ConfLibGetFloat(device, L"EQ_Slider1", buffer.get(), kConfLibBufferSize, nullptr), 0.75f);
}

TEST(SplitString, KeepsTheNonEmptyPiecesInOrder) {
  // The separators are a set of characters, not one string: with ",;" the text "a;b,c" splits at
  // both. Separators at the ends or in a row give no empty piece, so ",,," yields an empty list.
  struct Case {
    const wchar_t* text;
    const wchar_t* separators;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {L"1,2,3,,4", L",", {L"1", L"2", L"3", L"4"}},
      {L",a,", L",", {L"a"}},
      {L"", L",", {}},
      {L",,,", L",", {}},
      {L"a;b,c", L",;", {L"a", L"b", L"c"}},
      {L"abc", L",", {L"abc"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitString(c.text, c.separators), c.pieces) << platform::ToUtf8(c.text);
}

}  // namespace
