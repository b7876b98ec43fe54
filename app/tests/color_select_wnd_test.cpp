// The colour picker on a fixture skin with a temporary user folder: the colour file's default,
// damaged and missing forms, the component edits, favourites filled from the presets, the
// window's results.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/color_select_wnd.h"
#include "app/tests/small_windows_test_support.h"
#include "device_core/json_file.h"
#include "platform/win/winshell.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

// Preset i has the colour 0xFF101000 + i; favourites start white.
std::string PalletSkin(bool withPallet) {
  // Builds the smallest skin with the control names these tests use. Without the palette, only the
  // control named Pallet is left out, which the last case of ResultsOfTheButtons needs.
  std::string s = R"(<Window size="800,572"><VerticalLayout>)";
  if (withPallet) s += R"(<ColorPalette name="Pallet" height="120"/>)";
  s += R"(<Button name="color_show_btn" height="20"/>
    <HorizontalLayout height="20"><Edit name="color_edit_r" width="60"/><Edit name="color_edit_g" width="60"/>
      <Edit name="color_edit_b" width="60"/></HorizontalLayout>
    <HorizontalLayout name="7color_layout" height="20"><Option name="7color" width="60"/></HorizontalLayout>)";
  // The first pass writes color_option_0 to 19, the second collect_color_option_0 to 19. The
  // prefix also serves as the group name, so a choice in one row leaves the other row's choice
  // alone.
  for (bool presets : {true, false}) {
    const char* kind = presets ? "color_option_" : "collect_color_option_";
    s += R"(<HorizontalLayout height="20">)";
    for (int i = 0; i < 20; ++i) {
      // The longest line, a favourite with a two-digit index, takes 101 characters, so snprintf
      // does not cut it. Longer names or more attributes need this size checked again.
      char option[160];
      std::snprintf(option, sizeof option, R"(<Option name="%s%d" width="20" group="%s" bkcolor="#%08X"/>)", kind, i,
                    kind, presets ? 0xFF101000u + static_cast<unsigned>(i) : 0xFFFFFFFFu);
      s += option;
    }
    s += "</HorizontalLayout>";
  }
  s += R"(<HorizontalLayout height="20"><Button name="okbtn" width="60"/><Button name="laterbtn" width="60"/>
    <Button name="closebtn" width="60"/></HorizontalLayout></VerticalLayout></Window>)";
  return s;
}

// Red 0x20, green 0x40 and blue 0x60, which the edits show as 32, 64 and 96. The three differ, so
// a mix-up of components shows.
constexpr DWORD kStart = 0xFF204060;

// SetUp writes only the skin and leaves the window closed, so that a test can first put a default
// or user colour file in place and then call Open.
class ColorPicker : public ::testing::Test {
 protected:
  void SetUp() override { env.Folder().Write(L"skin/PalletDialog.xml", PalletSkin(true)); }
  // A failed ASSERT in here leaves only this helper, not the test that called it.
  void Open() {
    ASSERT_TRUE(OpenWindow(wnd, 800, 572));
    wnd.SetColor(kStart);
    wnd.Set7ColorEnabled(false);
    DuiHost::Pump();
  }
  // Gives null when the name is missing or is no option. The tests use the result unchecked, so
  // the name has to be in PalletSkin.
  COptionUI* Opt(const std::wstring& name) {
    return dynamic_cast<COptionUI*>(ManagerOf(wnd.GetHWND())->FindControl(name.c_str()));
  }
  std::wstring Text(const wchar_t* name) { return ManagerOf(wnd.GetHWND())->FindControl(name)->GetText().str(); }
  // Reads from disk at each call, so a check sees the last save and not the window's own state.
  Json::Value UserFile() { return ReadJsonFile(UserFolder() + L"color_option_info.config"); }
  std::wstring UserPath() { return UserFolder() + L"color_option_info.config"; }

  // Declared before wnd, so it is built first and destroyed last: the window's whole life lies
  // inside the environment's.
  MainWindowEnvironment env;
  CColorSelectWnd wnd;
};

// Holds one preset and two favourites, fewer than the 20 slots, to show what happens to the rest.
// The preset selection 7 lies beyond its one-entry list, and the favourite selection 0 names a
// filled slot, so ignoring it can be seen.
const char kDefaultFile[] = R"({"coloroptioninfo": {
  "palletDialogcoloroption": [{"color": "FF123456"}],
  "palletDialogcoloroption_selectitem": 7,
  "palletDialogcollectcoloroption": [{"color": "FF00AA00", "UserData": "1"}, {"color": "FFFFFFFF", "UserData": ""}],
  "palletDialogcollectcoloroption_selectitem": 0}})";

}  // namespace

TEST_F(ColorPicker, AMissingUserFileIsCopiedFromTheDefault) {
  env.Folder().Write(L"DefaultData/color_option_info.config", kDefaultFile);
  Open();
  // Compares parsed values, so spacing and key order do not matter.
  EXPECT_EQ(UserFile(), ParseJsonText(kDefaultFile));  // the default copied
  EXPECT_EQ(Opt(L"color_option_0")->GetBkColor(), 0xFF123456u);
  EXPECT_EQ(Opt(L"color_option_1")->GetBkColor(), 0xFF101001u);  // not in the file: the skin's
  EXPECT_EQ(Opt(L"collect_color_option_0")->GetBkColor(), 0xFF00AA00u);
  EXPECT_EQ(Opt(L"collect_color_option_0")->GetUserData(), L"1");
  EXPECT_EQ(Opt(L"collect_color_option_0")->GetBorderSize(), 0);
  EXPECT_EQ(Opt(L"collect_color_option_1")->GetUserData(), L"");
  // The selection is taken although the file lists only one preset: its limit is not the length of
  // that list.
  EXPECT_EQ(wnd.GetSelectedOption(), 7);
  EXPECT_EQ(wnd.GetSelectedFavourite(), -1);  // opening never preselects a favourite
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(Opt(L"collect_color_option_" + std::to_wstring(i))->IsSelected());
  EXPECT_EQ(wnd.GetShownColor(), kStart);
  EXPECT_EQ(Text(L"color_edit_r"), L"32");
  EXPECT_EQ(Text(L"color_edit_g"), L"64");
  EXPECT_EQ(Text(L"color_edit_b"), L"96");
}

TEST_F(ColorPicker, WithoutAnyFileTheSkinColoursShowAndTheFirstSaveMakesTheFile) {
  Open();
  // Opening alone writes nothing when there is no default to copy; the click below makes the file.
  EXPECT_FALSE(FileExists(UserPath()));
  EXPECT_EQ(Opt(L"color_option_3")->GetBkColor(), 0xFF101003u);
  ASSERT_TRUE(ClickOn(wnd.GetHWND(), L"color_option_2"));
  const Json::Value info = UserFile()["coloroptioninfo"];
  ASSERT_TRUE(info.isObject());
  // A save writes all 20 presets, not just the one clicked. The last is 0xFF101000 + 19, which is
  // FF101013.
  EXPECT_EQ(info["palletDialogcoloroption"].size(), 20u);
  EXPECT_EQ(info["palletDialogcoloroption"][19]["color"].asString(), "FF101013");
  EXPECT_EQ(info["palletDialogcoloroption_selectitem"].asInt(), 2);
  EXPECT_EQ(wnd.GetColor(), 0xFF101002u);
  EXPECT_EQ(wnd.GetShownColor(), 0xFF101002u);
  EXPECT_EQ(Text(L"color_edit_b"), L"2");
}

TEST_F(ColorPicker, ComponentEditsAreReadWhenLeft) {
  Open();
  struct Step {
    const wchar_t* edit;
    const wchar_t* typed;
    const wchar_t* shown;
    DWORD color;
  };
  // The steps run in one window and build on each other from FF204060: 300 becomes 255 and gives
  // FF20FF60, the empty blue gives FF20FF00, red 7 gives FF07FF00. For "9x9" the result is 9, not
  // 99.
  const Step steps[] = {
      {L"color_edit_g", L"300", L"255", 0xFF20FF60},  // above 255: 255, shown
      {L"color_edit_b", L"", L"0", 0xFF20FF00},       // empty: 0, shown; red and green kept
      {L"color_edit_r", L"7", L"7", 0xFF07FF00},
      {L"color_edit_r", L"9x9", L"9", 0xFF09FF00},  // digits only
  };
  for (const Step& s : steps) {
    // Moving to color_show_btn takes the focus from the edit, and the typed text counts from then
    // on.
    ASSERT_TRUE(EditAndLeave(wnd.GetHWND(), s.edit, s.typed, L"color_show_btn"));
    EXPECT_EQ(Text(s.edit), s.shown) << s.typed;
    EXPECT_EQ(wnd.GetColor(), s.color) << s.typed;
    EXPECT_EQ(wnd.GetShownColor(), s.color) << s.typed;
  }
  // Green was set in the first step and must outlast the later edits of the other two.
  EXPECT_EQ(Text(L"color_edit_g"), L"255");
}

TEST_F(ColorPicker, ASelectedFavouriteTakesThePresetChosenNext) {
  Open();
  ASSERT_TRUE(ClickOn(wnd.GetHWND(), L"collect_color_option_3"));  // an empty slot: only marked
  EXPECT_EQ(wnd.GetSelectedFavourite(), 3);
  // Marking a slot changes no colour and saves nothing; the preset click that follows does both.
  EXPECT_FALSE(FileExists(UserPath()));
  ASSERT_TRUE(ClickOn(wnd.GetHWND(), L"color_option_7"));
  COptionUI* slot = Opt(L"collect_color_option_3");
  EXPECT_EQ(slot->GetBkColor(), 0xFF101007u);
  // UserData "1" marks a filled slot and an empty text a free one. The colour alone could not
  // tell, as white may also be a chosen favourite.
  EXPECT_EQ(slot->GetUserData(), L"1");
  EXPECT_TRUE(slot->IsSelected());
  const Json::Value info = UserFile()["coloroptioninfo"];
  EXPECT_EQ(info["palletDialogcollectcoloroption"][3]["color"].asString(), "FF101007");
  EXPECT_EQ(info["palletDialogcollectcoloroption"][3]["UserData"].asString(), "1");
  // The neighbouring slot stays free, so only the selected one was filled.
  EXPECT_EQ(info["palletDialogcollectcoloroption"][4]["UserData"].asString(), "");
  EXPECT_EQ(info["palletDialogcollectcoloroption_selectitem"].asInt(), 3);
  // An upper-case hex colour from an edit.
  ASSERT_TRUE(EditAndLeave(wnd.GetHWND(), L"color_edit_r", L"171", L"color_show_btn"));
  // The slot is still selected, so an edit changes it too and saves: red 171 is 0xAB, which turns
  // FF101007 into FFAB1007.
  EXPECT_EQ(UserFile()["coloroptioninfo"]["palletDialogcollectcoloroption"][3]["color"].asString(), "FFAB1007");
}

TEST_F(ColorPicker, ResultsOfTheButtons) {
  env.Folder().Write(L"DefaultData/color_option_info.config", kDefaultFile);
  Open();
  // OK returns the preview's colour, also when it came from a favourite.
  EXPECT_EQ(RunModal(wnd,
                     [](HWND h) {
                       // The favourite's click comes before OK, so the preview has already left
                       // kStart for FF00AA00 when the result is taken.
                       PostClick(h, L"collect_color_option_0");
                       PostClick(h, L"okbtn");
                     }),
            1u);
  EXPECT_EQ(wnd.GetColor(), 0xFF00AA00u);

  struct Case {
    const char* what;
    bool pallet;
    std::function<void(HWND)> inside;
    UINT result;
  };
  // Together with the OK above, these cover the three results: 1 for a colour taken, 0 for the
  // ways of closing without one, 2 for OK when the skin has no palette. The colour stays kStart in
  // each of these cases.
  const Case cases[] = {
      {"close", true, [](HWND h) { PostClick(h, L"closebtn"); }, 0},
      {"later", true, [](HWND h) { PostClick(h, L"laterbtn"); }, 0},
      {"the system close ends this window only", true,
       [](HWND h) { ::PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0); }, 0},
      {"OK without a palette", false, [](HWND h) { PostClick(h, L"okbtn"); }, 2},
  };
  for (const Case& c : cases) {
    // The skin has to be written before the window is opened, as each case may need another one.
    env.Folder().Write(L"skin/PalletDialog.xml", PalletSkin(c.pallet));
    // A new window for each case keeps a result or colour of the case before from passing the
    // checks.
    CColorSelectWnd other;
    ASSERT_TRUE(OpenWindow(other, 800, 572)) << c.what;
    other.SetColor(kStart);
    EXPECT_EQ(RunModal(other, c.inside), c.result) << c.what;
    EXPECT_EQ(other.GetColor(), kStart) << c.what;
    // A quit message left in the queue would also end the message loop around the modal one, and
    // with it the program.
    EXPECT_TRUE(NoQuitPending()) << c.what;
  }
}

TEST_F(ColorPicker, DamagedValuesAreSkippedOneByOne) {
  // Of the presets only entry 2 is usable; the others are a number, a text that is not hex, a bare
  // string and a colour of three digits. Favourite 0 has a good colour but a number as UserData,
  // and favourite 2 has no colour.
  const std::string file = R"({"coloroptioninfo": {
    "palletDialogcoloroption": [{"color": 5}, {"color": "GG000000"}, {"color": "FF00FF00"}, "x", {"color": "F0F"}],
    "palletDialogcoloroption_selectitem": 99,
    "palletDialogcollectcoloroption": [{"color": "FF0000FF", "UserData": 1}, {"color": "FF00FF00", "UserData": "1"},
                                       {"UserData": "1"}],
    "palletDialogcollectcoloroption_selectitem": -5}})";
  env.Folder().Write(L"data/Brevik R210-NX/color_option_info.config", file);
  Open();
  EXPECT_EQ(ReadBytes(UserPath()), file);  // readable: not replaced
  EXPECT_EQ(Opt(L"color_option_0")->GetBkColor(), 0xFF101000u);
  EXPECT_EQ(Opt(L"color_option_1")->GetBkColor(), 0xFF101001u);
  EXPECT_EQ(Opt(L"color_option_2")->GetBkColor(), 0xFF00FF00u);
  EXPECT_EQ(Opt(L"color_option_4")->GetBkColor(), 0xFF101004u);
  // The file names no 4, so this is the selection that stands when the stored one is out of range.
  EXPECT_EQ(wnd.GetSelectedOption(), 4);  // 99 ignored
  EXPECT_EQ(Opt(L"collect_color_option_0")->GetUserData(), L"");
  // The bad UserData drops the whole entry: its blue is not taken either and the slot keeps the
  // skin's white.
  EXPECT_EQ(Opt(L"collect_color_option_0")->GetBkColor(), 0xFFFFFFFFu);
  EXPECT_EQ(Opt(L"collect_color_option_1")->GetBkColor(), 0xFF00FF00u);
  EXPECT_EQ(Opt(L"collect_color_option_2")->GetUserData(), L"");
  EXPECT_EQ(wnd.GetSelectedFavourite(), -1);
  // A save mends the list in place.
  ASSERT_TRUE(ClickOn(wnd.GetHWND(), L"color_option_5"));
  // The save writes what the options show, so the skipped entries 0 and 3 get the skin's colours
  // and the list grows from 5 to 20.
  const Json::Value options = UserFile()["coloroptioninfo"]["palletDialogcoloroption"];
  ASSERT_EQ(options.size(), 20u);
  EXPECT_EQ(options[0]["color"].asString(), "FF101000");
  EXPECT_EQ(options[3]["color"].asString(), "FF101003");
}

TEST_F(ColorPicker, AnUnusableFileIsKeptAndTheDefaultTakesItsPlace) {
  env.Folder().Write(L"DefaultData/color_option_info.config", kDefaultFile);
  // Here the structure itself is wrong: broken syntax, a list for the section, a list for the
  // root, an object for the preset list. That rejects the file as a whole, where a bad entry
  // inside a good list is only skipped.
  const std::string cases[] = {"{ broken", R"({"coloroptioninfo": []})", R"([1, 2])",
                               R"({"coloroptioninfo": {"palletDialogcoloroption": {"color": "FF000000"}}})"};
  for (const std::string& damaged : cases) {
    env.Folder().Write(L"data/Brevik R210-NX/color_option_info.config", damaged);
    CColorSelectWnd w;
    ASSERT_TRUE(OpenWindow(w, 800, 572)) << damaged;
    // The user's bytes are kept unchanged under the added suffix before the default is used.
    EXPECT_EQ(ReadBytes(UserPath() + L".damaged"), damaged);
    EXPECT_EQ(UserFile(), ParseJsonText(kDefaultFile)) << damaged;
    // Removed so that the next case has to make its own copy.
    std::filesystem::remove(platform::ToUtf8(UserPath() + L".damaged"));
  }
}

TEST_F(ColorPicker, DpiValuesOutsideTheListTake96) {
  Open();
  for (int dpi : {48, 72, 120, 144, 168, 192, 96}) {
    wnd.SetDpi(dpi);
    EXPECT_EQ(wnd.GetDpi(), dpi);
  }
  for (int dpi : {0, 97, 240, -96}) {
    // Setting 144 first shows that a refused value leads to 96 and does not leave the former one
    // in place.
    wnd.SetDpi(144);
    wnd.SetDpi(dpi);
    EXPECT_EQ(wnd.GetDpi(), 96) << dpi;
  }
}
