// The profile commands: adding (new, copy, import) with their name rules and the limit, rename,
// delete, reset, export, the walk over the profile files, and a list file changed behind the bar.
#include "pages/tests/profile_bar_fixture.h"

namespace {

using namespace profile_bar_test;
using pellix::test::InNextModalLoop;

enum class Add { New, Copy, Import };

// Puts the three ways to add a profile behind one call, so that tables and loops can vary the
// command. New and Copy ignore the path and the name.
void RunAdd(CDeviceProfileUI* bar, Add command, const std::wstring& importPath = L"", const std::wstring& name = L"") {
  switch (command) {
    case Add::New:
      bar->NewProfile();
      break;
    case Add::Copy:
      bar->CopySelectedProfile();
      break;
    case Add::Import:
      bar->ImportProfile(importPath, name);
      break;
  }
}

TEST_F(ProfileBarTest, AddingNamesTheProfileAndWritesItsFile) {
  // Has a recognisable Own value, a name of its own that must be replaced, and an extra key that
  // must survive the import.
  const std::wstring import = templates.Write(L"shared.json", R"({"Device": [{"Own": 77}], "profilename": "x", "k": 1})");
  struct Case {
    const char* what;
    std::vector<std::string> names;
    int selected;
    Add command;
    const wchar_t* importName;
    std::wstring expected;
    int ownOfSource;  // "Device"[0]."Own" of the new file; -1: the template's section
  };
  // PutProfiles gives profile i the identifier "id" + i and the Own value i, so a copy shows its
  // source. Copy appends " copy" until the name is free. Import extends the name it last tried:
  // "a" is taken, "a(1)" is taken by "A(1)", so "a(1)(2)" results.
  const Case cases[] = {
      {"new: the smallest free number", {"profile1", "PROFILE2"}, 0, Add::New, L"", L"profile3", -1},
      {"new: names compare without case", {"Profile1"}, 0, Add::New, L"", L"profile2", -1},
      {"new: a gap is filled", {"profile2"}, 0, Add::New, L"", L"profile1", -1},
      {"copy of the selected profile", {"a", "b"}, 1, Add::Copy, L"", L"b copy", 1},
      {"copy again while taken", {"a", "a copy"}, 0, Add::Copy, L"", L"a copy copy", 0},
      {"copy of a 16-character name", {"abcdefghijklmnop"}, 0, Add::Copy, L"", L"abcdefghijklmnop copy", 0},
      {"import under a free name", {"a"}, 0, Add::Import, L"b", L"b", 77},
      {"import counts on while taken", {"a", "A(1)"}, 0, Add::Import, L"a", L"a(1)(2)", 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty folder, filled before Load so that the bar finds the profiles
    // when it loads.
    fs::remove_all(Native(""));
    fs::create_directories(Native(""));
    PutProfiles(c.names, c.selected);
    CDeviceProfileUI* bar = Load();
    RunAdd(bar, c.command, import, c.importName);

    std::vector<std::wstring> items;
    for (const std::string& n : c.names) items.push_back(platform::FromUtf8(n));
    items.push_back(c.expected);
    EXPECT_EQ(ComboTexts(bar), items);
    auto* combo = Child<DuiLib::CComboUI>(bar, L"device_profile_combo");
    EXPECT_EQ(combo->GetCurSel(), c.selected) << "the new profile is not selected";
    EXPECT_EQ(bar->GetCurrentProfileUUID(), platform::FromUtf8("id" + std::to_string(c.selected)));
    // The item carries the profile's name as its user data too, not the identifier.
    EXPECT_EQ(combo->GetItemAt(combo->GetCount() - 1)->GetUserData(), c.expected);

    const Json::Value list = List();
    ASSERT_EQ(list["profilelist"].size(), c.names.size() + 1);
    const Json::Value& entry = list["profilelist"][static_cast<Json::ArrayIndex>(c.names.size())];
    EXPECT_EQ(entry["profilename"].asString(), platform::ToUtf8(c.expected));
    EXPECT_EQ(entry["profileislink"], Json::Value(0));
    EXPECT_EQ(entry["profilelinkmame"], Json::Value(""));
    // The identifier is made up by the command, so it is read from the list to find the profile's
    // file.
    const std::string uuid = entry["profileUUID"].asString();
    // New stores the new profile's index although the combo stays where it was: in the first case
    // the file says 2 while the combo is at 0. Copy and Import leave the stored selection alone.
    EXPECT_EQ(list["profileselect"], Json::Value(c.command == Add::New ? static_cast<int>(c.names.size()) : c.selected));

    const Json::Value profile = Profile(uuid);
    EXPECT_EQ(profile["profilename"].asString(), platform::ToUtf8(c.expected));
    EXPECT_EQ(profile["profileUUID"].asString(), uuid);
    // A new profile takes the Device section of the template; the other two commands take that of
    // their source.
    if (c.ownOfSource < 0) {
      EXPECT_EQ(profile["Device"], Parse(kTemplate)["Device"]);
    } else {
      EXPECT_EQ(profile["Device"][0]["Own"], Json::Value(c.ownOfSource));
    }
    if (c.command == Add::Import) {
      EXPECT_EQ(profile["k"], Json::Value(1)) << "the rest of the imported file";
    }
  }
}

TEST_F(ProfileBarTest, ImportOfAFileThatIsNoProfileGivesTheTwoKeys) {
  // Bytes that are no JSON, valid JSON that is no object, and a path without a file. In each case
  // the profile is still added.
  const std::wstring sources[] = {
      templates.Write(L"garbage.json", "\x89PNG\r\n"),
      templates.Write(L"array.json", "[1, 2]"),
      templates.Path() + L"missing.json",
  };
  for (const std::wstring& source : sources) {
    fs::remove_all(Native(""));
    fs::create_directories(Native(""));
    CDeviceProfileUI* bar = Load();
    bar->ImportProfile(source, L"imp");
    // The folder started empty, so the new entry is looked up at the end of the list and not at a
    // fixed index.
    const std::string uuid = ListUuids().back();
    Json::Value expected;
    expected["profilename"] = "imp";
    expected["profileUUID"] = uuid;
    // The whole document is compared, so nothing from the source may get in beside the name and
    // the identifier.
    EXPECT_EQ(Profile(uuid), expected) << platform::ToUtf8(source);
  }
}

// The box is shown over the bar's window and closed through its button; no file changes.
TEST_F(ProfileBarTest, FiftyProfilesAreTheLimit) {
  std::vector<std::string> names;
  // One below the limit: the first command in the loop body must still succeed, and the second is
  // refused.
  for (int i = 0; i < 49; ++i) names.push_back("p" + std::to_string(i));
  for (Add command : {Add::New, Add::Copy, Add::Import}) {
    fs::remove_all(Native(""));
    fs::create_directories(Native(""));
    PutProfiles(names);
    CDeviceProfileUI* bar = Load();
    RunAdd(bar, command, templatePath, L"imported");
    ASSERT_EQ(ComboTexts(bar).size(), 50u) << "the 50th is added";
    EXPECT_EQ(ListNames().size(), 50u);

    // Taken after the 50th profile is written, so any difference later comes from the refused
    // command.
    const auto before = Snapshot(Native(""));
    std::wstring text;
    HWND owner = nullptr;
    // Has to be set up before the command: the call does not return until its box is closed, so
    // the checks and the click run inside the box's own message loop.
    InNextModalLoop action([&] {
      const auto& boxes = OpenMessageBoxRegistry();
      ASSERT_EQ(boxes.size(), 1u);
      HWND box = boxes.begin()->second;
      text = pellix::test::ManagerOf(box)->FindControl(L"MessageText")->GetText().str();
      owner = ::GetWindow(box, GW_OWNER);
      // The box only informs, so it offers confirm and no cancel.
      EXPECT_FALSE(pellix::test::ManagerOf(box)->FindControl(L"cancel_btn")->IsVisible());
      pellix::test::PostClick(box, L"confirm_btn");
    });
    RunAdd(bar, command, templatePath, L"imported");
    // Had no box opened, the checks in the lambda would have been skipped silently; this catches
    // that.
    EXPECT_TRUE(action.Ran()) << "no box";
    EXPECT_EQ(text, L"message_text_32");
    EXPECT_EQ(owner, host->Handle());
    EXPECT_EQ(ComboTexts(bar).size(), 50u);
    EXPECT_EQ(Snapshot(Native("")), before);
  }
}

TEST_F(ProfileBarTest, RenameChecksAndRenames) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    const wchar_t* name;
    // 1 is renamed, 0 a name another profile has, 2 a blank name, 3 a name with an ampersand. The
    // next test adds 4, a file that cannot be written.
    int result;
    std::vector<std::string> after;
  };
  // The profile's own name does not count as taken, so changing just its case succeeds, while "B"
  // collides with "b". The name with the umlaut is stored as UTF-8, the two bytes C3 BC.
  const Case cases[] = {
      {"two spaces are blank", {"profile1", "b"}, L"  ", 2, {"profile1", "b"}},
      {"an ampersand", {"profile1", "b"}, L"x&y", 3, {"profile1", "b"}},
      {"an ampersand with a single profile", {"profile1"}, L"x&y", 3, {"profile1"}},
      {"another profile's name in other case", {"profile1", "b"}, L"B", 0, {"profile1", "b"}},
      {"the own name in other case", {"profile1", "b"}, L"PROFILE1", 1, {"PROFILE1", "b"}},
      {"a new name", {"profile1", "b"}, L"Gr\u00fcn", 1, {"Gr\xC3\xBCn", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Native(""));
    fs::create_directories(Native(""));
    PutProfiles(c.names);
    CDeviceProfileUI* bar = Load();
    EXPECT_EQ(bar->RenameSelectedProfile(c.name), c.result);
    // The name is kept in the list, in the profile's file and in the combo. All three must agree
    // after a rename and also after a refusal.
    EXPECT_EQ(ListNames(), c.after);
    EXPECT_EQ(Profile("id0")["profilename"].asString(), c.after[0]);
    EXPECT_EQ(Profile("id0")["Device"][0]["Own"], Json::Value(0)) << "the rest of the profile stays";
    EXPECT_EQ(platform::ToUtf8(ComboTexts(bar)[0]), c.after[0]);
    if (c.result == 1) {
      EXPECT_EQ(bar->GetNameEditText(), c.name);
      EXPECT_EQ(Child(bar, L"device_profile_combo")->GetToolTip(), c.name);
    }
  }
}

// A rename whose profile file cannot be written is reported (4) and renames nothing: neither the
// list nor the combo takes the name, so what is shown is what a restart shows.
TEST_F(ProfileBarTest, ARenameThatCannotBeStoredIsReportedAndChangesNothing) {
  PutProfiles({"a", "b"});
  CDeviceProfileUI* bar = Load();
  // The profile file is a folder now: it can be neither kept aside nor replaced.
  fs::remove(Native("id0.Json"));
  // A folder under the file's name makes the write fail while the list file stays writable, so a
  // list changed too early would show below.
  fs::create_directory(Native("id0.Json"));
  const std::string list = Bytes("ProfileList.ini");
  EXPECT_EQ(bar->RenameSelectedProfile(L"c"), 4);
  EXPECT_EQ(Bytes("ProfileList.ini"), list);
  EXPECT_EQ(ComboTexts(bar), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(Child(bar, L"device_profile_combo")->GetToolTip(), L"a");
  EXPECT_EQ(bar->RenameSelectedProfile(L"b"), 0) << "the refusals come first";
}

TEST_F(ProfileBarTest, RenameAndResetKeepADamagedProfileFile) {
  for (bool reset : {false, true}) {
    fs::remove_all(Native(""));
    fs::create_directories(Native(""));
    PutProfiles({"a"});
    // Replaces the file with JSON that breaks off in the middle and cannot be parsed.
    folder.Write(L"id0.Json", "{\"Device\": [");
    CDeviceProfileUI* bar = Load();
    if (reset) {
      bar->ResetSelectedProfile();
    } else {
      EXPECT_EQ(bar->RenameSelectedProfile(L"b"), 1);
    }
    // Both commands write a new id0.Json, so the unreadable bytes must first be kept aside under
    // the added ending.
    EXPECT_EQ(Bytes("id0.Json.damaged"), "{\"Device\": [");
    // The broken file cannot supply a name. After a reset the profile is still "a", as the list
    // has it.
    EXPECT_EQ(Profile("id0")["profilename"].asString(), reset ? "a" : "b");
    EXPECT_EQ(Profile("id0")["profileUUID"].asString(), "id0");
  }
}

TEST_F(ProfileBarTest, DeleteRemovesEntryFileAndItem) {
  struct Case {
    int selected;
    std::vector<std::wstring> left;
    int stored;       // "profileselect" written
    int comboChoice;  // the combo's own reselection
  };
  // The stored index is one below the deleted one, but not below 0. The combo keeps the same
  // position, or takes the last item if that is gone. Deleting 1 of 3 thus stores 0 while the
  // combo shows 1, which is "c".
  const Case cases[] = {{0, {L"b", L"c"}, 0, 0}, {1, {L"a", L"c"}, 0, 1}, {2, {L"a", L"b"}, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    fs::remove_all(Native(""));
    fs::create_directories(Native(""));
    PutProfiles({"a", "b", "c"}, c.selected);
    CDeviceProfileUI* bar = Load();
    // Drops the notifications collected so far, so that the count below covers the deletion alone.
    host->ClearNotes();
    bar->DeleteSelectedProfile();
    EXPECT_EQ(ComboTexts(bar), c.left);
    EXPECT_EQ(List()["profileselect"], Json::Value(c.stored));
    EXPECT_EQ(ListNames().size(), 2u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(fs::exists(Native("id" + std::to_string(i) + ".Json")), i != c.selected) << i;
    }
    EXPECT_EQ(bar->GetSelectedProfileIndex(), c.comboChoice);
    EXPECT_EQ(host->CountNotes(L"itemselect", L"device_profile_combo"), 1) << "for the main window to apply";
  }
  // A single profile stays.
  fs::remove_all(Native(""));
  fs::create_directories(Native(""));
  PutProfiles({"only"});
  CDeviceProfileUI* bar = Load();
  // Taken after Load, so that anything loading writes is not put down to the delete.
  const auto before = Snapshot(Native(""));
  bar->DeleteSelectedProfile();
  EXPECT_EQ(ComboTexts(bar), std::vector<std::wstring>{L"only"});
  EXPECT_EQ(Snapshot(Native("")), before);
}

TEST_F(ProfileBarTest, ResetTakesTheTemplateAndAHeadsetKeepsItsEqualiser) {
  // Kind 7 is the headset, whose equaliser must survive; kind 2 stands for a device that keeps
  // nothing.
  for (int kind : {2, 7}) {
    SCOPED_TRACE(kind);
    fs::remove_all(Native(""));
    fs::create_directories(Native(""));
    PutProfiles({"a", "b"}, 1);
    // Gives the profile equaliser data of its own before the bar loads, so that keeping it and
    // dropping it can be told apart.
    Json::Value own = Profile("id1");
    own["Device"][0]["CustomEQNameInfo"] = Parse(R"(["mine"])");
    own["Device"][0]["CustomEQHzValueInfo"] = Parse("[1, 2, 3]");
    ASSERT_EQ(WriteJsonFile(folder.Path() + L"id1.Json", own), 0);
    const std::string listBefore = Bytes("ProfileList.ini");
    CDeviceProfileUI* bar = Load(kind);
    // Read again after Load, so the comparison below measures the reset and not the loading.
    const std::string listLoaded = Bytes("ProfileList.ini");
    bar->ResetSelectedProfile();

    // The expected file is the template with the profile's name and identifier put back, and for
    // kind 7 the two equaliser arrays.
    Json::Value expected = Parse(kTemplate);
    expected["profilename"] = "b";
    expected["profileUUID"] = "id1";
    if (kind == 7) {
      expected["Device"][0]["CustomEQNameInfo"] = Parse(R"(["mine"])");
      expected["Device"][0]["CustomEQHzValueInfo"] = Parse("[1, 2, 3]");
    }
    EXPECT_EQ(Profile("id1"), expected);
    EXPECT_EQ(Profile("id0")["Device"][0]["Own"], Json::Value(0)) << "other profiles stay";
    EXPECT_EQ(Bytes("ProfileList.ini"), listLoaded) << "the list does not change";
    EXPECT_EQ(ComboTexts(bar), (std::vector<std::wstring>{L"a", L"b"}));
  }
}

TEST_F(ProfileBarTest, ExportWritesTheProfileWholeOrNothing) {
  PutProfiles({"a", "b"});
  // The uneven spacing is deliberate: an export that parsed the file and wrote it anew would not
  // match byte for byte.
  folder.Write(L"id0.Json", "{\"Device\": [], \"profilename\": \"a\",\n  \"profileUUID\": \"id0\"}  ");
  CDeviceProfileUI* bar = Load();
  const std::string own = Bytes("id0.Json");

  EXPECT_EQ(bar->ExportSelectedProfile(templates.Path() + L"out.json"), 0);
  EXPECT_EQ(ReadBytes(platform::ToUtf8(templates.Path() + L"out.json")), own);
  // Source and target are the same file here, so the content must not be lost by emptying the
  // target before it is read.
  EXPECT_EQ(bar->ExportSelectedProfile(folder.Path() + L"id0.Json"), 0) << "onto its own file";
  EXPECT_EQ(Bytes("id0.Json"), own);

  fs::remove(Native("id0.Json"));
  // Without a source file the export fails before it creates a target, so no empty file is left
  // behind.
  EXPECT_EQ(bar->ExportSelectedProfile(templates.Path() + L"missing.json"), -1);
  EXPECT_FALSE(fs::exists(platform::ToUtf8(templates.Path() + L"missing.json")));
  // Valid JSON but no object: the export checks the content and does not merely copy bytes.
  folder.Write(L"id0.Json", "[]");
  EXPECT_EQ(bar->ExportSelectedProfile(templates.Path() + L"array.json"), -1);
  EXPECT_FALSE(fs::exists(platform::ToUtf8(templates.Path() + L"array.json")));
}

TEST_F(ProfileBarTest, WithoutASelectionCommandsOnTheSelectedDoNothing) {
  PutProfiles({"a", "b"});
  CDeviceProfileUI* bar = Load();
  // Clears the selection without going through the bar, so the commands must cope with an index of
  // -1.
  Child<DuiLib::CComboUI>(bar, L"device_profile_combo")->SelectItem(-1, false, false);
  const auto before = Snapshot(Native(""));
  bar->CopySelectedProfile();
  bar->ResetSelectedProfile();
  bar->DeleteSelectedProfile();
  EXPECT_EQ(bar->ExportSelectedProfile(templates.Path() + L"out.json"), -1);
  // "c" is a free name, so 0 also stands for a missing selection and not just for a name in use.
  EXPECT_EQ(bar->RenameSelectedProfile(L"c"), 0);
  EXPECT_EQ(bar->RenameSelectedProfile(L"A"), 0);
  EXPECT_EQ(Snapshot(Native("")), before);
  EXPECT_EQ(ComboTexts(bar), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(ProfileBarTest, ProfilePathsFollowTheCount) {
  PutProfiles({"a", "b", "c"});
  CDeviceProfileUI* bar = Load();
  ASSERT_EQ(bar->GetProfileCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bar->GetProfilePath(i), folder.Path() + L"id" + std::to_wstring(i) + L".Json");
  }
  // Valid indexes run from 0 to the count less one. Anything outside gives an empty string.
  EXPECT_EQ(bar->GetProfilePath(3), L"");
  EXPECT_EQ(bar->GetProfilePath(-1), L"");
  bar->NewProfile();
  EXPECT_EQ(bar->GetProfilePath(3), L"") << "as the count was taken";
  // This call is what makes index 3 valid. After adding a profile, GetProfileCount must run again
  // before GetProfilePath can reach it.
  EXPECT_EQ(bar->GetProfileCount(), 4);
  EXPECT_EQ(bar->GetProfilePath(3), folder.Path() + platform::FromUtf8(ListUuids()[3]) + L".Json");
}

// The list file changed behind the bar: the bar keeps every profile it shows.
TEST_F(ProfileBarTest, AListChangedBehindTheBarLosesNoEntry) {
  struct Case {
    const char* what;
    std::string list;
    bool fileUsed;  // the file's own extra key survives
  };
  // The file is used when it holds the same identifiers as the bar. Otherwise the bar writes its
  // own entries, and the extra key goes. Identifiers such as "../z" would lead out of the profile
  // folder.
  const Case cases[] = {
      {"unchanged but for a key", R"({"profilelist": [{"profilename": "a", "profileUUID": "id0"},)"
                                  R"( {"profilename": "b", "profileUUID": "id1"}], "extra": 1})",
       true},
      {"null", "garbage", false},
      {"shorter", R"({"profilelist": [{"profilename": "a", "profileUUID": "id0"}], "extra": 1})", false},
      {"longer", R"({"profilelist": [{"profilename": "a", "profileUUID": "id0"}, {"profilename": "b", "profileUUID": "id1"},)"
                 R"( {"profilename": "z", "profileUUID": "../z"}], "extra": 1})",
       false},
      {"other identifiers", R"({"profilelist": [{"profilename": "a", "profileUUID": "id0"},)"
                            R"( {"profilename": "b", "profileUUID": "../id1"}], "extra": 1})",
       false},
      {"no object", "[1]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Native(""));
    fs::create_directories(Native(""));
    PutProfiles({"a", "b"}, 1);
    CDeviceProfileUI* bar = Load();
    // Must come after Load: the bar already has "a" and "b" when the list changes on disk.
    PutList(c.list);
    bar->NewProfile();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"a", "b", "profile1"}));
    const std::vector<std::string> uuids = ListUuids();
    EXPECT_EQ(uuids[0], "id0");
    EXPECT_EQ(uuids[1], "id1");
    EXPECT_EQ(List()["extra"].isNull(), !c.fileUsed);
    EXPECT_EQ(bar->GetProfileCount(), 3);

    // The same list again, but the bar now shows three profiles. Even the first case is therefore
    // too short, and "profile1" must come back from the bar.
    PutList(c.list);
    bar->SelectProfile(1, false);
    bar->DeleteSelectedProfile();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"a", "profile1"}));
    // The deleted file goes by the bar's identifier, id1, even where the list on disk says
    // "../id1".
    EXPECT_FALSE(fs::exists(Native("id1.Json")));
    EXPECT_TRUE(fs::exists(Native("id0.Json")));
    // Looks outside the profile folder, where the foreign identifier "../z" must not have led to a
    // file.
    EXPECT_FALSE(fs::exists(Native("").parent_path().parent_path() / "z.Json"));
  }
}

}  // namespace
