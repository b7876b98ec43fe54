// The music colour window on a fixture skin: the selected group's tab and levels, sliders and
// name edits writing the window's copy, the results, a skin without sliders.
#include <gtest/gtest.h>

#include "app/music_wnd.h"
#include "app/tests/small_windows_test_support.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

// Builds the window's skin with four rows of tab and name edit. Without sliders the rest of the
// skin stays the same, so a test can show what their absence alone changes.
std::string MusicSkin(bool withSliders) {
  std::string s = R"(<Window size="369,276"><VerticalLayout>)";
  // Control names count from 1 while the group in the record counts from 0: group 2 belongs to
  // audio_select_tab3.
  for (int n = 1; n <= 4; ++n) {
    s += "<HorizontalLayout height=\"20\"><Option name=\"audio_select_tab" + std::to_string(n) +
         "\" width=\"60\" group=\"tabs\"/><Edit name=\"audio_edit_name" + std::to_string(n) +
         "\" width=\"100\"/></HorizontalLayout>";
  }
  if (withSliders) {
    for (const char* c : {"r", "g", "b"})
      s += std::string("<Slider name=\"audio_") + c + "_slider\" height=\"20\" width=\"300\"/>";
  }
  s += R"(<HorizontalLayout height="20"><Button name="okbtn" width="60"/><Button name="closebtn" width="60"/>
    </HorizontalLayout></VerticalLayout></Window>)";
  return s;
}

// Each group gets its own levels, so a mix-up of groups shows in the slider values. The last one,
// 9, 0, 9, touches both ends of the slider range.
AudioStyleInfo Styles(BYTE group) {
  AudioStyleInfo info;
  info.group = group;
  info.name1 = L"one";
  info.name2 = L"two";
  info.name3 = L"three";
  info.name4 = L"four";
  info.levels = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {9, 0, 9}}};
  return info;
}

class MusicWindow : public ::testing::Test {
 protected:
  // Runs before any window opens. A test that needs another skin overwrites the file before it
  // calls Open.
  void SetUp() override { env.Folder().Write(L"skin/music.xml", MusicSkin(true)); }
  // The record is handed over before the window is created, so the first display already has the
  // group and levels to show.
  void Open(BYTE group) {
    wnd.SetAudioStyleInfo(Styles(group));
    ASSERT_TRUE(OpenWindow(wnd, 369, 276));
  }
  CControlUI* Find(const wchar_t* name) { return ManagerOf(wnd.GetHWND())->FindControl(name); }
  COptionUI* Tab(int n) { return dynamic_cast<COptionUI*>(Find((L"audio_select_tab" + std::to_wstring(n)).c_str())); }
  std::vector<int> Sliders() {
    std::vector<int> v;
    for (const wchar_t* n : {L"audio_r_slider", L"audio_g_slider", L"audio_b_slider"})
      v.push_back(dynamic_cast<CSliderUI*>(Find(n))->GetValue());
    return v;
  }

  // Declared before the window, so the environment is built first and destroyed last.
  MainWindowEnvironment env;
  MusicWnd wnd;
};

}  // namespace

// Group 2 selects the third tab and shows levels[2], which is 7, 8, 9. Clicking tab 4 then moves
// the record to group 3 and the sliders to levels[3].
TEST_F(MusicWindow, TheSelectedGroupShowsItsTabAndLevels) {
  Open(2);
  EXPECT_TRUE(Tab(3)->IsSelected());
  EXPECT_EQ(Sliders(), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(wnd.GetSelectedGroup(), 2);
  EXPECT_EQ(Find(L"audio_edit_name4")->GetText(), L"four");
  EXPECT_EQ(dynamic_cast<CSliderUI*>(Find(L"audio_g_slider"))->GetMaxValue(), 9);
  // Tab 4 shows group 4's own levels.
  ASSERT_TRUE(ClickOn(wnd.GetHWND(), L"audio_select_tab4"));
  EXPECT_EQ(Sliders(), (std::vector<int>{9, 0, 9}));
  EXPECT_EQ(wnd.GetAudioStyleInfo().group, 3);
}

// Group 7 has no tab and no levels, so the sliders stand at 0. Opening and moving a slider leave
// the number 7 in the record.
TEST_F(MusicWindow, AGroupOutsideTheFourSelectsNoTab) {
  Open(7);
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(Tab(n)->IsSelected()) << n;
  EXPECT_EQ(Sliders(), (std::vector<int>{0, 0, 0}));
  // A slider moved with no tab selected changes group 1.
  ASSERT_TRUE(ClickOn(wnd.GetHWND(), L"audio_g_slider"));
  const int moved = dynamic_cast<CSliderUI*>(Find(L"audio_g_slider"))->GetValue();
  EXPECT_GT(moved, 0);
  const AudioStyleInfo info = wnd.GetAudioStyleInfo();
  // With no tab selected the edit lands in levels[0], and only in the green entry: red keeps its 1
  // and the next group is untouched.
  EXPECT_EQ(info.levels[0][1], moved);
  EXPECT_EQ(info.levels[0][0], 1);
  EXPECT_EQ(info.levels[1], (std::array<BYTE, 3>{4, 5, 6}));
  EXPECT_EQ(info.group, 7);
}

// The name is taken over when the edit loses the focus, which is why each step names a second edit
// to move to. An empty text is replaced both on screen and in the record, while a name that was
// only visited stays as it was.
TEST_F(MusicWindow, AClearedNameTakesTheGroupsDefault) {
  Open(0);
  ASSERT_TRUE(EditAndLeave(wnd.GetHWND(), L"audio_edit_name3", L"", L"audio_edit_name1"));
  EXPECT_EQ(Find(L"audio_edit_name3")->GetText(), L"第三组");
  EXPECT_EQ(wnd.GetAudioStyleInfo().name3, L"第三组");
  ASSERT_TRUE(EditAndLeave(wnd.GetHWND(), L"audio_edit_name1", L"Bass", L"audio_edit_name2"));
  EXPECT_EQ(wnd.GetAudioStyleInfo().name1, L"Bass");
  EXPECT_EQ(wnd.GetAudioStyleInfo().name2, L"two");
}

TEST_F(MusicWindow, OkReturnsTheEditedCopyAndCloseLeavesTheOpenersRecord) {
  const AudioStyleInfo opener = Styles(1);
  struct Case {
    const char* what;
    std::function<void(HWND)> end;
    UINT result;
  };
  const Case cases[] = {
      {"OK", [](HWND h) { PostClick(h, L"okbtn"); }, 1},
      {"close", [](HWND h) { PostClick(h, L"closebtn"); }, 0},
      {"the system close ends this window only", [](HWND h) { ::PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0); }, 0},
  };
  // A fresh window for each way of ending, so no group or result carries over from the case
  // before.
  for (const Case& c : cases) {
    MusicWnd w;
    w.SetAudioStyleInfo(opener);
    ASSERT_TRUE(OpenWindow(w, 369, 276));
    // Both actions are posted, so the tab click is handled before the message that ends the
    // window. Every case therefore changes the copy to group 2, even when the result is 0.
    const UINT result = RunModal(w, [&](HWND h) {
      PostClick(h, L"audio_select_tab3");
      c.end(h);
    });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(w.GetAudioStyleInfo().group, 2) << c.what;  // the window's copy changed
    EXPECT_EQ(opener.group, 1) << c.what;                 // the opener takes it only after OK
    EXPECT_TRUE(NoQuitPending()) << c.what;
  }
}

// Calling SetSliderValues directly throws, yet opening the window and changing tabs, which also
// show levels, do not let the error out. The selection still moves to group 3 and OK still returns
// 1.
TEST_F(MusicWindow, ASkinWithoutSlidersDoesNotEndTheProgram) {
  env.Folder().Write(L"skin/music.xml", MusicSkin(false));
  Open(1);  // the levels cannot be shown: traced, the window stays
  ASSERT_TRUE(IsWindow(wnd.GetHWND()));
  EXPECT_THROW(wnd.SetSliderValues(1, 2, 3), CMusicWndError);
  ASSERT_TRUE(ClickOn(wnd.GetHWND(), L"audio_select_tab4"));
  EXPECT_EQ(wnd.GetAudioStyleInfo().group, 3);
  EXPECT_EQ(RunModal(wnd, [](HWND h) { PostClick(h, L"okbtn"); }), 1u);
}
