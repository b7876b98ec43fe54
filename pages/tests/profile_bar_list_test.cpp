// The profile bar's list file, loading and selection, and its operation tabs.
#include "pages/tests/profile_bar_fixture.h"

namespace {

using namespace profile_bar_test;
using DuiLib::COptionUI;

TEST_F(ProfileBarTest, FirstStartMakesTheListAndTheFirstProfile) {
  // SetUp has already set the clock to 2024. This second setting must come before Load, because
  // the identifier is made from the local time during loading: 7 March 2099, 09:05:02.042 gives
  // 2099_03_07_09_05_02_042.
  platform::Clock::UseManual(1000, TestTime(2099));
  CDeviceProfileUI* bar = Load();
  const std::string id = "2099_03_07_09_05_02_042";
  EXPECT_EQ(Bytes("ProfileList.ini"),
            "{\r\n"
            "   \"profilelist\" : [\r\n"
            "      {\r\n"
            "         \"profileUUID\" : \"2099_03_07_09_05_02_042\",\r\n"
            "         \"profileislink\" : 0,\r\n"
            "         \"profilelinkmame\" : \"\",\r\n"
            "         \"profilename\" : \"profile1\"\r\n"
            "      }\r\n"
            "   ],\r\n"
            "   \"profileselect\" : 0\r\n"
            "}\r\n"
            "\r\n");
  // The first profile is the template with its name and identifier replaced. Comparing parsed
  // values checks that the other template keys came along unchanged.
  Json::Value expected = Parse(kTemplate);
  expected["profilename"] = "profile1";
  expected["profileUUID"] = id;
  EXPECT_EQ(Profile(id), expected);
  EXPECT_EQ(Snapshot(Native("")).size(), 2u);

  auto* combo = Child<DuiLib::CComboUI>(bar, L"device_profile_combo");
  EXPECT_EQ(ComboTexts(bar), std::vector<std::wstring>{L"profile1"});
  EXPECT_EQ(combo->GetCurSel(), 0);
  EXPECT_EQ(combo->GetItemAt(0)->GetToolTip(), L"profile1");
  EXPECT_EQ(combo->GetItemAt(0)->GetUserData(), L"profile1");
  EXPECT_EQ(combo->GetItemAt(0)->GetFixedHeight(), 30);
  EXPECT_EQ(Child(bar, L"device_profile_name_edit")->GetText(), L"profile1");
  EXPECT_EQ(Child(bar, L"device_profile_name_edit")->GetToolTip(), L"profile1");
  EXPECT_EQ(bar->GetCurrentProfileUUID(), platform::FromUtf8(id));
  EXPECT_EQ(bar->GetSelectedProfileIndex(), 0);
}

TEST_F(ProfileBarTest, StoredListsLoad) {
  struct Case {
    const char* what;
    std::string list;
    std::vector<std::wstring> names;
    int selected;
    const char* damaged;  // what "ProfileList.ini.damaged" holds; null: no such file
  };
  const std::string three =
      R"("profilelist": [{"profilename": "a", "profileUUID": "id0"}, {"profilename": "b", "profileUUID": "id1"},)"
      R"( {"profilename": "Gr\u00fcn", "profileUUID": "id2"}])";
  // A selection counts if it is a number from 0 to the last index. With three entries, 2 is kept,
  // while 99, -1, text and a missing key end as 0. Damaged text and a root of the wrong type are
  // kept in a copy; an empty file, or an unusable profilelist inside a good root, leaves no copy.
  const Case cases[] = {
      {"the stored selection", "{" + three + R"(, "profileselect": 2})", {L"a", L"b", L"Gr\u00fcn"}, 2, nullptr},
      {"a selection that is text", "{" + three + R"(, "profileselect": "x"})", {L"a", L"b", L"Gr\u00fcn"}, 0, nullptr},
      {"a selection past the end", "{" + three + R"(, "profileselect": 99})", {L"a", L"b", L"Gr\u00fcn"}, 0, nullptr},
      {"a negative selection", "{" + three + R"(, "profileselect": -1})", {L"a", L"b", L"Gr\u00fcn"}, 0, nullptr},
      {"no selection", "{" + three + "}", {L"a", L"b", L"Gr\u00fcn"}, 0, nullptr},
      {"an entry that is no object is kept", R"({"profilelist": [{"profilename": "a", "profileUUID": "id0"}, 5]})",
       {L"a", L""}, 0, nullptr},
      {"an empty list counts as missing", R"({"profilelist": [], "profileselect": 3})", {L"profile1"}, 0, nullptr},
      {"a list that is no array counts as missing", R"({"profilelist": {"a": 1}})", {L"profile1"}, 0, nullptr},
      {"an empty file", "", {L"profile1"}, 0, nullptr},
      {"damaged JSON is kept", R"({"profilelist": [)", {L"profile1"}, 0, R"({"profilelist": [)"},
      {"a root that is no object is kept", "[1, 2]", {L"profile1"}, 0, "[1, 2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder, so it is emptied first: a profile or damaged copy from the case
    // before would change the result. It must exist again before PutList writes into it.
    fs::remove_all(Native(""));
    fs::create_directories(Native(""));
    PutList(c.list);
    CDeviceProfileUI* bar = Load();
    EXPECT_EQ(ComboTexts(bar), c.names);
    EXPECT_EQ(bar->GetSelectedProfileIndex(), c.selected);
    EXPECT_EQ(List()["profileselect"], Json::Value(c.selected)) << "written back";
    EXPECT_EQ(ListNames().size(), c.names.size());
    EXPECT_EQ(bar->GetCurrentProfileUUID(), platform::FromUtf8(ListUuids()[static_cast<std::size_t>(c.selected)]));
    if (c.damaged != nullptr) {
      EXPECT_EQ(Bytes("ProfileList.ini.damaged"), c.damaged);
    } else {
      EXPECT_FALSE(fs::exists(Native("ProfileList.ini.damaged")));
    }
  }
}

// A damaged list that cannot be kept aside (every kept-copy name is taken) is never written over
// while the bar runs: the bar works on its own list and the user's file stays as it was.
TEST_F(ProfileBarTest, ADamagedListThatCannotBeKeptIsNeverOverwritten) {
  PutList("{oops");
  folder.Write(L"ProfileList.ini.damaged", "first");
  // Together with the plain .damaged name, the suffixes .1 to .999 take up 1000 names, which
  // leaves the bar no free one for its copy.
  for (int i = 1; i < 1000; ++i) folder.Write(L"ProfileList.ini.damaged." + std::to_wstring(i), "");
  CDeviceProfileUI* bar = Load();
  EXPECT_EQ(ComboTexts(bar), std::vector<std::wstring>{L"profile1"});
  EXPECT_FALSE(bar->GetCurrentProfileUUID().IsEmpty());
  // Traced through: profile1 gains profile2 at index 1, which is then selected. The rename is
  // refused, so the copy is called "profile2 copy". Copying leaves the selection on profile2, so
  // the delete removes that one, and two of the three remain.
  bar->NewProfile();
  bar->SelectProfile(1, false);
  EXPECT_EQ(bar->RenameSelectedProfile(L"renamed"), 4) << "the name cannot be stored";
  bar->CopySelectedProfile();
  bar->DeleteSelectedProfile();
  EXPECT_EQ(bar->GetProfileCount(), 2);
  EXPECT_EQ(ComboTexts(bar), (std::vector<std::wstring>{L"profile1", L"profile2 copy"}));
  EXPECT_EQ(Bytes("ProfileList.ini"), "{oops");
  EXPECT_EQ(Bytes("ProfileList.ini.damaged"), "first");
}

// Replacing an empty profilelist must change that key inside the root that was read, not start a
// new root, or cloud would be lost.
TEST_F(ProfileBarTest, AnEmptyListKeepsTheOtherKeysOfTheFile) {
  PutList(R"({"profilelist": [], "cloud": {"account": "x"}})");
  Load();
  EXPECT_EQ(List()["cloud"], Parse(R"({"account": "x"})"));
  EXPECT_EQ(ListNames(), std::vector<std::string>{"profile1"});
}

// The identifier becomes a file name, so one that is missing, empty, not text or holds a path
// separator is replaced while the entry itself stays. Unknown keys at the root and in an entry
// survive this rewrite.
TEST_F(ProfileBarTest, UnusableIdentifiersGetNewOnesAndTouchNothingOutside) {
  PutList(R"({"profilelist": [{"profilename": "up", "profileUUID": "../x"}, {"profilename": "empty", "profileUUID": ""},)"
          R"( {"profilename": "none"}, {"profilename": "number", "profileUUID": 7},)"
          R"( {"profilename": "slash", "profileUUID": "a/b"}, {"profilename": "kept", "profileUUID": "ok", "extra": 1}],)"
          R"( "profileselect": 0, "other": true})");
  CDeviceProfileUI* bar = Load();
  EXPECT_EQ(ComboTexts(bar), (std::vector<std::wstring>{L"up", L"empty", L"none", L"number", L"slash", L"kept"}));
  const Json::Value list = List();
  EXPECT_EQ(list["other"], Json::Value(true));
  EXPECT_EQ(list["profilelist"][5]["extra"], Json::Value(1));
  const std::vector<std::string> uuids = ListUuids();
  ASSERT_EQ(uuids.size(), 6u);
  EXPECT_EQ(uuids[5], "ok");
  // Entries 0 to 4 are the replaced ones. A time stamp such as 2024_03_07_09_05_02_042 has 17
  // digits and 6 underscores, hence 23 characters.
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(uuids[i].size(), 23u) << "a new time-stamp identifier: " << uuids[i];
    Json::Value expected = Parse(kTemplate);
    expected["profilename"] = ListNames()[i];
    expected["profileUUID"] = uuids[i];
    EXPECT_EQ(Profile(uuids[i]), expected) << i;
    // Five identifiers are made within one load, and equal ones would let two profiles write to
    // the same file.
    for (std::size_t k = 0; k < i; ++k) EXPECT_NE(uuids[i], uuids[k]);
  }
  // "../x" would name a file beside the profile folder, "a/b" one in a sub-folder.
  EXPECT_FALSE(fs::exists(Native("").parent_path().parent_path() / "x.Json"));
  EXPECT_FALSE(fs::exists(Native("a")));
  EXPECT_EQ(bar->GetCurrentProfileUUID(), platform::FromUtf8(uuids[0]));
}

TEST_F(ProfileBarTest, TheDeviceKindHidesAndShowsTabs) {
  // Visibility of the nine tabs in table order; the layout hides the headset's three. Only a
  // keyboard (1, or 9 through its receiver) has a screen.
  struct Case {
    int kind;
    std::vector<bool> visible;
  };
  // The first tab stays for each kind listed. Kind 7 shows the headset's tabs at indexes 5 to 7
  // although the layout hid them, so the bar must set visibility both ways. Kind 1 has the screen
  // tab but no cursor tab; kind 9 has both.
  const Case cases[] = {
      {1, {1, 1, 1, 1, 0, 0, 0, 0, 1}}, {2, {1, 1, 1, 1, 1, 0, 0, 0, 0}}, {3, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {4, {1, 0, 0, 1, 0, 0, 0, 0, 0}}, {5, {1, 0, 0, 0, 0, 0, 0, 0, 0}}, {6, {1, 1, 1, 1, 1, 0, 0, 0, 0}},
      {7, {1, 0, 0, 0, 0, 1, 1, 1, 0}}, {9, {1, 1, 1, 1, 1, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    CDeviceProfileUI* bar = Load(c.kind);
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(Child(bar, kTabs[i])->IsVisible(), c.visible[static_cast<std::size_t>(i)])
          << "kind " << c.kind << " " << platform::ToUtf8(kTabs[i]);
    }
  }
}

TEST_F(ProfileBarTest, TwoBarsInOneWindowKeepTheirTabsApart) {
  // Both bars come from the same XML, so their tabs start in one group, op_tab, within one window.
  // If that stayed, selecting a tab in one bar would clear the other's.
  Open(BarXml(L"bar_a") + BarXml(L"bar_b"));
  CDeviceProfileUI* a = Bar(L"bar_a");
  CDeviceProfileUI* b = Bar(L"bar_b");
  for (CDeviceProfileUI* bar : {a, b}) {
    bar->SetDeviceKind(1);
    bar->SetProfilePaths(folder.Path(), templatePath);
    bar->LoadProfiles();
    bar->SelectOperationTab(1);
  }
  const std::wstring groupA = Child<COptionUI>(a, L"key_Op_tab")->GetGroup();
  const std::wstring groupB = Child<COptionUI>(b, L"key_Op_tab")->GetGroup();
  // rfind with position 0 looks for the prefix at the start alone. What follows it has to differ
  // per bar. The screen tab stands last in the table, so checking it too shows that the renaming
  // reaches the end.
  EXPECT_EQ(groupA.rfind(L"op_tab_parent:", 0), 0u) << platform::ToUtf8(groupA);
  EXPECT_NE(groupA, groupB);
  EXPECT_EQ(Child<COptionUI>(a, L"screen_Op_tab")->GetGroup(), groupA);

  host->Click(Child(a, L"key_Op_tab"));
  EXPECT_TRUE(Child<COptionUI>(a, L"key_Op_tab")->IsSelected());
  EXPECT_FALSE(Child<COptionUI>(a, L"deng_Op_tab")->IsSelected());
  EXPECT_TRUE(Child<COptionUI>(b, L"deng_Op_tab")->IsSelected()) << "the other bar's tab stays";
  EXPECT_FALSE(Child<COptionUI>(b, L"key_Op_tab")->IsSelected());
}

TEST_F(ProfileBarTest, OperationTabsAndMenu) {
  CDeviceProfileUI* bar = Load();
  host->ClearNotes();
  bar->SelectOperationTab(3);
  // Tab numbers start at 1 while kTabs starts at 0, so 3 selects index 2.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Child<COptionUI>(bar, kTabs[i])->IsSelected(), i == 2) << i;
  EXPECT_EQ(host->CountNotes(L"selectchanged"), 0);

  EXPECT_FALSE(bar->IsProfileMenuVisible());
  bar->ShowProfileMenu(1);
  EXPECT_TRUE(bar->IsProfileMenuVisible());
  bar->ShowProfileMenu(0);
  EXPECT_FALSE(bar->IsProfileMenuVisible());

  // With one of the nine missing nothing changes at all.
  CDeviceProfileUI* partial = Load(2, L"screen_Op_tab");
  // Sets a known start without an event. A bar that skipped just the missing tab would move the
  // selection to key_Op_tab here.
  Child<COptionUI>(partial, L"deng_Op_tab")->Selected(true, false);
  partial->SelectOperationTab(2);
  EXPECT_TRUE(Child<COptionUI>(partial, L"deng_Op_tab")->IsSelected());
  EXPECT_FALSE(Child<COptionUI>(partial, L"key_Op_tab")->IsSelected());
}

TEST_F(ProfileBarTest, SelectingMakesTheProfileCurrent) {
  PutProfiles({"a", "b", "c"});
  CDeviceProfileUI* bar = Load();
  host->ClearNotes();
  bar->SelectProfile(2, false);
  EXPECT_EQ(bar->GetCurrentProfileUUID(), L"id2");
  EXPECT_EQ(List()["profileselect"], Json::Value(2));
  EXPECT_EQ(bar->GetNameEditText(), L"c");
  EXPECT_EQ(host->CountNotes(L"itemselect"), 0);
  bar->SelectProfile(1, true);
  EXPECT_EQ(host->CountNotes(L"itemselect", L"device_profile_combo"), 1);
  // No item: nothing changes.
  for (int index : {-1, 3}) {
    // -1 and 3 are the nearest values outside the three items. Index 1 and id1 from the call above
    // have to remain.
    bar->SelectProfile(index, false);
    EXPECT_EQ(bar->GetCurrentProfileUUID(), L"id1");
    EXPECT_EQ(List()["profileselect"], Json::Value(1));
  }
  // Without a combo the list is still made, nothing is selected.
  fs::remove_all(Native(""));
  fs::create_directories(Native(""));
  // Load replaces host and its window, so bar must not be used from here on.
  CDeviceProfileUI* bare = Load(2, L"device_profile_combo");
  EXPECT_EQ(ListNames(), std::vector<std::string>{"profile1"});
  EXPECT_EQ(bare->GetCurrentProfileUUID(), L"");
  EXPECT_EQ(bare->GetSelectedProfileIndex(), -1);
}

}  // namespace

namespace {

using namespace profile_bar_test;

// Tab selection does nothing when one of the nine is missing, so a gap in the shipped layout shows
// up here as a failed selection.
TEST_F(ProfileBarTest, TheShippedLayoutHoldsEveryControlTheBarNeeds) {
  Open(L"<Include source=\"XML/CustomControlXML/DeviceProfile.xml\"/>");
  CDeviceProfileUI* bar = Bar(L"DeviceProfileItem");
  ASSERT_NE(bar, nullptr);
  // Kind 7 is the headset, whose tabs start hidden in the test layout, and tab 6 is the first of
  // them, at index 5.
  bar->SetDeviceKind(7);
  bar->SetProfilePaths(folder.Path(), templatePath);
  bar->LoadProfiles();
  bar->SelectOperationTab(6);
  for (int i = 0; i < 9; ++i) {
    auto* tab = Child<DuiLib::COptionUI>(bar, kTabs[i]);
    ASSERT_NE(tab, nullptr) << platform::ToUtf8(kTabs[i]);
    EXPECT_EQ(tab->IsSelected(), i == 5) << platform::ToUtf8(kTabs[i]);
  }
  EXPECT_EQ(bar->GetNameEditText(), L"profile1");
  EXPECT_EQ(bar->GetSelectedProfileIndex(), 0);
  bar->ShowProfileMenu(1);
  EXPECT_TRUE(bar->IsProfileMenuVisible());
  for (const wchar_t* button : {L"device_add_btn", L"device_sub_btn", L"device_copy_btn", L"device_reset_btn",
                                L"device_import_btn", L"device_export_btn", L"device_profile_edit_save_btn",
                                L"profile_fun_spread_btn"}) {
    EXPECT_NE(Child(bar, button), nullptr) << platform::ToUtf8(button);
  }
}

}  // namespace
