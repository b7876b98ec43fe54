// The macro page's list of macros and its files: adding, naming, renaming and deleting macros in
// "macro.config" (also when the file does not match the list), saving, loading, importing and
// exporting ".mac" files, and the shipped layout.
#include "pages/tests/macro_page_fixture.h"
#include "platform/dui/menu.h"

namespace macro_test {
namespace {

TEST_F(MacroPage, TheFirstAddWritesTheListFileAndSelectsTheNewMacro) {
  // The page is used here before it has a folder, which Start() would otherwise set.
  page->LoadMacroConfig();
  EXPECT_EQ(Names()->GetCount(), 0) << "no folder yet: nothing is read";
  Start();
  EXPECT_EQ(Names()->GetCount(), 0);
  EXPECT_FALSE(Exists(ConfigPath()));

  SYSTEMTIME at;
  at.wYear = 2040, at.wMonth = 1, at.wDay = 2, at.wHour = 3, at.wMinute = 4, at.wSecond = 5, at.wMilliseconds = 6;
  // With the clock held at this time the new Guid can be foretold, as it is made from the date and
  // time down to the millisecond.
  platform::Clock::UseManual(5000, at);
  EXPECT_EQ(page->AddMacro(), L"macro_1");
  const std::string guid = "2040_01_02_03_04_05_006";
  // The whole file is compared byte by byte: three spaces for each level, "\r\n" line ends, keys
  // in alphabetical order and an empty line at the end. A change in the writer shows up here.
  EXPECT_EQ(ReadBytes(ConfigPath()),
            "{\r\n   \"MacroInfo\" : [\r\n      {\r\n         \"Guid\" : \"" + guid +
                "\",\r\n         \"MacroName\" : \"macro_1\"\r\n      }\r\n   ]\r\n}\r\n\r\n");
  EXPECT_EQ(Names()->GetCurSel(), 0);
  // The row carries the Guid as its user data, which links the row to its ".mac" file.
  EXPECT_EQ(Names()->GetItemAt(0)->GetUserData(), platform::FromUtf8(guid));
  EXPECT_EQ(Child(L"macro_edit_macroname")->GetText(), L"macro_1") << "selecting shows the macro";
  EXPECT_FALSE(Exists(User() + platform::FromUtf8(guid) + L".mac")) << "the first save makes the file";
  // Adding changes the rows and the list file but not this list, which is filled by
  // LoadMacroConfig.
  EXPECT_TRUE(page->GetMacroNames().empty()) << "the names are the last load's";
}

TEST_F(MacroPage, NewNamesTakeTheLowestFreeNumberAndImportsTheFileName) {
  struct Case {
    std::vector<std::string> rows;
    const wchar_t* import;  // null: AddMacro
    const wchar_t* name;
  };
  // AddMacro looks for the first unused "macro_<n>" and ignores letter case, so "MACRO_2" blocks
  // 2. An import looks at the rows that begin with the file name: without one the name is used
  // plainly, otherwise the last of them decides the number. "abc" and "abcdef" have no number and
  // give "abc_2", while "abc_2" gives "abc_3".
  const Case cases[] = {
      {{"macro_1", "MACRO_2"}, nullptr, L"macro_3"},
      {{"macro_2"}, nullptr, L"macro_1"},
      {{}, L"/in/abc.mac", L"abc"},
      {{"abc"}, L"/in/abc.mac", L"abc_2"},
      {{"abc", "abc_2"}, L"/in/abc.mac", L"abc_3"},
      {{"abcdef"}, L"/in/abc.mac", L"abc_2"},
      {{"abc_3", "abc_2"}, L"/in/abc.mac", L"abc_3"},  // the last row decides: a name may repeat
      {{"ABC"}, L"/in/abc.mac", L"abc"},                // the file name counts letter case
      // Numbers of any length go on by one, without wrapping into the negative.
      {{"abc_9223372036854775807"}, L"/in/abc.mac", L"abc_9223372036854775808"},
      {{"abc_99999999999999999999"}, L"/in/abc.mac", L"abc_100000000000000000000"},
      {{"abc_0041x"}, L"/in/abc.mac", L"abc_42"},  // the decimal rule: leading zeros, up to a non-digit
      {{"abc_-5"}, L"/in/abc.mac", L"abc_2"},      // not above 0: counted as a row
  };
  for (const Case& c : cases) {
    // Each case writes a new list and loads it again, so no rows of the case before remain.
    WriteNames(c.rows);
    Start();
    // No file is written for the import paths: AddMacroNamed takes only the name from the path.
    const std::wstring name = c.import ? page->AddMacroNamed(c.import).str() : page->AddMacro().str();
    EXPECT_EQ(name, c.name);
    const Json::Value entries = Config()["MacroInfo"];
    ASSERT_EQ(entries.size(), c.rows.size() + 1);
    // The new entry stands behind all earlier ones, at the index that equals their count.
    EXPECT_EQ(entries[static_cast<Json::ArrayIndex>(c.rows.size())]["MacroName"].asString(), WideToUtf8(c.name));
  }
}

TEST_F(MacroPage, FiftyMacrosAreTheMost) {
  std::vector<std::string> names;
  // One less than the limit, so that the next AddMacro must still succeed and only the one after
  // it is refused.
  for (int i = 0; i < 49; ++i) names.push_back("m" + std::to_string(i));
  WriteNames(names);
  Start();
  // An empty box text here means that the fiftieth macro is added without a message.
  EXPECT_EQ(ModalText([&] { EXPECT_EQ(page->AddMacro(), L"macro_1"); }), L"");
  EXPECT_EQ(Names()->GetCount(), 50);
  const std::string before = ReadBytes(ConfigPath());
  // At the limit both ways of adding return an empty name and open a box, and neither the rows nor
  // the file may change.
  EXPECT_EQ(ModalText([&] { EXPECT_EQ(page->AddMacro(), L""); }), L"message_text_32");
  EXPECT_EQ(ModalText([&] { EXPECT_EQ(page->AddMacroNamed(L"/x/abc.mac"), L""); }), L"message_text_32");
  EXPECT_EQ(Names()->GetCount(), 50);
  EXPECT_EQ(ReadBytes(ConfigPath()), before);
}

TEST_F(MacroPage, RenameRefusalsAndSuccess) {
  struct Case {
    const wchar_t* text;
    const wchar_t* result;
    int index;
    const wchar_t* box;
  };
  // The result and the index together tell the caller what happened. A name in use gives its
  // message id with the index of the selected row, not of the row that has the name: "ONE" belongs
  // to row 0 and still gives 1. Index -2 is a refusal without a box, and -1 one for which the page
  // has already shown message_text_36. Success returns the new name.
  const Case cases[] = {
      {L"two", L"message_text_5", 1, L""},        // the selected macro's own name
      {L"ONE", L"message_text_5", 1, L""},        // another's, in other letter case
      {L" lead", L"message_text_5_2", -2, L""},   // a leading space is tested first
      {L"", L"IsEmpty", -2, L""},
      {L"\t", L"IsEmpty", -2, L""},
      {L"a b", L"IsEmpty", -1, L"message_text_36"},
      {L"a/b", L"IsEmpty", -1, L"message_text_36"},
      {L"x=1", L"IsEmpty", -1, L"message_text_36"},
      {L"Schön", L"Schön", 1, L""},
  };
  WriteNames({"one", "two"});
  Start();
  Names()->SelectItem(1, false);
  for (const Case& c : cases) {
    // Read again for each case, so a change is blamed on the case that made it.
    const std::string before = ReadBytes(ConfigPath());
    Child(L"macro_edit_macroname")->SetText(c.text);
    // 99 is a value the method does not return, so a call that leaves the index unset is noticed.
    int index = 99;
    std::wstring result;
    EXPECT_EQ(ModalText([&] { result = page->RenameSelectedMacro(index).str(); }), c.box) << WideToUtf8(c.text);
    EXPECT_EQ(result, c.result) << WideToUtf8(c.text);
    EXPECT_EQ(index, c.index) << WideToUtf8(c.text);
    // Only a successful rename returns the typed text. For every other case the list file must be
    // the same to the byte.
    if (result != c.text) {
      EXPECT_EQ(ReadBytes(ConfigPath()), before) << WideToUtf8(c.text);
    }
  }
  EXPECT_EQ(NameTexts(), (std::vector<std::wstring>{L"one", L"Schön"}));
  // The file holds the name in UTF-8, where "ö" is the two bytes C3 B6. The escape ends by itself
  // before "n", which is no hex digit.
  EXPECT_EQ(Config()["MacroInfo"][1]["MacroName"].asString(), "Sch\xC3\xB6n");
  EXPECT_EQ(Config()["MacroInfo"][1]["Guid"].asString(), "g1");

  page->RestoreMacroNameEdit();
  EXPECT_EQ(Child(L"macro_edit_macroname")->GetText(), L"Schön");
  // Without a selection there is nothing to rename: the name is empty, the index -1, and restoring
  // clears the edit.
  Names()->SelectItem(-1, false);
  int index = 99;
  EXPECT_EQ(page->RenameSelectedMacro(index), L"");
  EXPECT_EQ(index, -1);
  page->RestoreMacroNameEdit();
  EXPECT_EQ(Child(L"macro_edit_macroname")->GetText(), L"");
}

// A list that cannot be read or written renames nothing: the row keeps its name and the caller
// is told with "rename_erro_text" (index -2, as a refusal).
TEST_F(MacroPage, ARenameThatCannotBeStoredIsReportedAndChangesNothing) {
  WriteNames({"one", "two"});
  Start();
  Names()->SelectItem(1, false);
  // "macro.config" is a folder now: it can be neither read nor replaced.
  fs::remove(platform::ToUtf8(ConfigPath()));
  fs::create_directory(platform::ToUtf8(ConfigPath()));
  Child(L"macro_edit_macroname")->SetText(L"three");
  int index = 99;
  std::wstring result;
  // The page opens no box of its own here; the returned id lets the caller report the failure.
  EXPECT_EQ(ModalText([&] { result = page->RenameSelectedMacro(index).str(); }), L"");
  EXPECT_EQ(result, L"rename_erro_text");
  EXPECT_EQ(index, -2);
  EXPECT_EQ(NameTexts(), (std::vector<std::wstring>{L"one", L"two"}));
  // Restoring takes the name from the row, so the edit shows "two" again and not the rejected
  // "three".
  page->RestoreMacroNameEdit();
  EXPECT_EQ(Child(L"macro_edit_macroname")->GetText(), L"two");
}

TEST_F(MacroPage, DeletingTheThirdOfFiveAndTheOnlyOne) {
  WriteNames({"a", "b", "c", "d", "e"});
  // Each macro gets a file, so the test can see that only the file of the deleted one disappears.
  for (int i = 0; i < 5; ++i) WriteMacro("g" + std::to_string(i), Json::Value(Json::objectValue));
  Start();
  Names()->SelectItem(2, false);
  // The result is the row that was deleted, counted before the rows behind it moved up.
  EXPECT_EQ(page->DeleteSelectedMacro(), 2);
  EXPECT_FALSE(Exists(User() + L"g2.mac"));
  EXPECT_TRUE(Exists(User() + L"g3.mac"));
  const Json::Value entries = Config()["MacroInfo"];
  ASSERT_EQ(entries.size(), 4u);
  // "g3" has moved from place 3 to place 2, in step with the rows. If file and rows got out of
  // step, a later operation would act on the wrong macro.
  EXPECT_EQ(entries[2]["Guid"].asString(), "g3");
  EXPECT_EQ(entries[3]["Guid"].asString(), "g4");
  // After a deletion the first row is selected and shown, not the neighbour of the deleted one.
  EXPECT_EQ(Names()->GetCurSel(), 0);
  EXPECT_EQ(Child(L"macro_edit_macroname")->GetText(), L"a");

  WriteNames({"only"});
  Start();
  // Nothing is selected by hand here: loading has already selected the first row.
  EXPECT_EQ(page->DeleteSelectedMacro(), 0);
  // The last deletion leaves an empty array in the file rather than removing the key.
  EXPECT_EQ(Config()["MacroInfo"], Json::Value(Json::arrayValue));
  EXPECT_EQ(Child(L"macro_edit_macroname")->GetText(), L"");
  // With no macro left, everything that needs a selected one is switched off, but adding and
  // importing are not in this list.
  for (const wchar_t* name : {L"macro_action_layout", L"mouse_move_layout", L"macro_btn_export", L"macro_btn_name_sub",
                              L"macro_btn_name_edit"}) {
    EXPECT_FALSE(Child(name)->IsEnabled()) << WideToUtf8(name);
  }
  EXPECT_EQ(page->DeleteSelectedMacro(), -1) << "nothing selected";
  // Adding selects the new macro, and showing it switches the controls on again.
  page->AddMacro();
  EXPECT_TRUE(Child(L"macro_btn_export")->IsEnabled()) << "the added macro is shown";
}

// Without a macro there is nothing to record or insert into: the actions' controls are off from
// the start, and a recording asked for all the same is refused with its reason (its rows would
// belong to no macro and be dropped unsaved).
TEST_F(MacroPage, WithoutAMacroTheActionsAreOffAndARecordingIsRefusedWithItsReason) {
  const wchar_t* controls[] = {L"macro_action_layout", L"mouse_move_layout", L"macro_btn_export",
                               L"macro_btn_name_sub", L"macro_btn_name_edit"};
  Start();
  ASSERT_EQ(Names()->GetCount(), 0);
  for (const wchar_t* name : controls) EXPECT_FALSE(Child(name)->IsEnabled()) << WideToUtf8(name);
  EXPECT_FALSE(Child(L"macro_btn_starredio")->IsEnabled());
  // StartRecord returns 0 for a refusal and 1 when recording has begun. The box names the missing
  // macro as the reason.
  EXPECT_EQ(ModalText([&] { EXPECT_EQ(page->StartRecord(1), 0); }), L"message_text_cant_record_no_macro");
  // Recording swaps the start and stop buttons, so the unchanged pair shows that it did not begin.
  EXPECT_TRUE(Child(L"macro_btn_starredio")->IsVisible()) << "not recording";
  EXPECT_FALSE(Child(L"macro_btn_stopredio")->IsVisible());

  page->AddMacro();
  for (const wchar_t* name : controls) EXPECT_TRUE(Child(name)->IsEnabled()) << WideToUtf8(name);
  EXPECT_EQ(page->StartRecord(1), 1) << "a macro to record into";
  // The recording is ended here so that it does not run on into the teardown of the page.
  page->StopRecord();
}

TEST_F(MacroPage, AListFileThatDoesNotMatchTheRowsIsRebuiltFromThemAndNothingLeavesTheFolder) {
  // Outside the user folder: a Guid of "../x" must never reach it.
  folder.Write(L"x.mac", "outside");
  const std::string outside = ReadBytes(folder.Path() + L"x.mac");
  // Rows 1 and 2 have Guids from which no path can be made. "Other" and "Colour" are keys the page
  // does not know and must not lose.
  WriteConfig(R"({"Other": "kept", "MacroInfo": [{"MacroName": "a", "Guid": "ga", "Colour": 3},
      {"MacroName": "dots", "Guid": "../x"}, {"MacroName": "none", "Guid": ""}, {"MacroName": "b", "Guid": "gb"}]})");
  WriteMacro("ga", Json::Value(Json::objectValue));
  Start();
  ASSERT_EQ(Names()->GetCount(), 4);

  struct Case {
    const char* what;
    const char* file;  // what "macro.config" holds before the operation
  };
  // The rows were loaded before, and the file is then changed behind the page's back. In each case
  // the rows decide the number and order of the entries; the file only supplies the extra keys,
  // found by Guid and not by position.
  const Case cases[] = {
      {"fewer entries than rows", R"({"Other": "kept", "MacroInfo": [{"MacroName": "a", "Guid": "ga", "Colour": 3}]})"},
      {"more entries than rows", R"({"Other": "kept", "MacroInfo": [{"MacroName": "a", "Guid": "ga", "Colour": 3},
          {"Guid": "../x"}, {"Guid": ""}, {"Guid": "gb"}, {"Guid": "extra"}]})"},
      {"entries in another order", R"({"Other": "kept", "MacroInfo": [{"Guid": "gb"}, {"Guid": "ga", "Colour": 3},
          {"Guid": ""}, {"Guid": "../x"}]})"},
      {"not JSON", "{\"MacroInfo\": ["},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written after Start and without loading again, so the rows still show the four macros of the
    // first file.
    WriteConfig(c.file);
    Names()->SelectItem(3, false);  // "b"
    Child(L"macro_edit_macroname")->SetText(L"b2");
    int index = 0;
    EXPECT_EQ(page->RenameSelectedMacro(index), L"b2");
    Json::Value entries = Config()["MacroInfo"];
    ASSERT_EQ(entries.size(), 4u);
    // The order of the rows. Going by position alone would, in the third case, give "Colour" to
    // the wrong macro.
    const char* guids[] = {"ga", "../x", "", "gb"};
    for (Json::ArrayIndex i = 0; i < 4; ++i) EXPECT_EQ(entries[i]["Guid"].asString(), guids[i]) << i;
    EXPECT_EQ(entries[3]["MacroName"].asString(), "b2");
    // From a file that is no JSON the extra keys cannot be recovered, so only the entries are
    // checked there, along with the copy that keeps the old text.
    if (std::string(c.what) != "not JSON") {
      EXPECT_EQ(entries[0]["Colour"].asInt(), 3) << "an entry keeps its other keys";
      EXPECT_EQ(Config()["Other"].asString(), "kept");
    } else {
      EXPECT_EQ(ReadBytes(ConfigPath() + L".damaged"), c.file) << "the unreadable file is kept aside";
    }
    // The name is set back for the next case. Otherwise "b2" would be the row's own name and the
    // rename would be refused.
    Child(L"macro_edit_macroname")->SetText(L"b");
    page->RenameSelectedMacro(index);
  }

  // The rows of "../x" and "" show, save and delete nothing on the disk.
  for (int row : {1, 2}) {
    // Selecting, saving and exporting must each cope with a Guid that gives no path. The export
    // must not even create an empty target file.
    Names()->SelectItem(row, false);
    page->Save();
    page->ExportMacro(folder.Path() + L"exported.mac");
  }
  EXPECT_FALSE(Exists(folder.Path() + L"exported.mac"));
  // Both deletions use row 1: once "../x" is gone, the row with the empty Guid moves up from 2 to
  // 1.
  Names()->SelectItem(1, false);
  EXPECT_EQ(page->DeleteSelectedMacro(), 1);
  Names()->SelectItem(1, false);
  EXPECT_EQ(page->DeleteSelectedMacro(), 1);
  // Had a deletion or a save followed the Guid "../x", this file would be gone or changed.
  EXPECT_EQ(ReadBytes(folder.Path() + L"x.mac"), outside);
  EXPECT_EQ(NameTexts(), (std::vector<std::wstring>{L"a", L"b"}));
  const Json::Value entries = Config()["MacroInfo"];
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1]["Guid"].asString(), "gb");
  // The page stays usable: the next macro is added behind the two that remain.
  EXPECT_EQ(page->AddMacro(), L"macro_1");
  EXPECT_EQ(Config()["MacroInfo"].size(), 3u);
}

// Macro files ---------------------------------------------------------------------------------

class MacroFilePage : public MacroPage {
 protected:
  // One macro "m" (Guid "g0") shown, with the given document as its file (null: none).
  void ShowMacro(const Json::Value& document) {
    // The files must be written before Start, because loading selects the first row and that reads
    // the macro's file at once.
    WriteNames({"m"});
    if (!document.isNull()) WriteMacro("g0", document);
    Start();
  }
  // Returns what is on the disk after saving, not what the page holds. It reads "g0.mac", so it
  // fits only while the macro of ShowMacro is selected.
  Json::Value Saved() {
    page->Save();
    return ReadJsonFile(User() + L"g0.mac");
  }
  static Json::Value Macro(std::initializer_list<Json::Value> events) {
    // Without events the document stays an object that has no "Events" key.
    Json::Value document(Json::objectValue);
    for (const Json::Value& e : events) document["Events"].append(e);
    return document;
  }
};

TEST_F(MacroFilePage, TwoEventsSaveToTheFileForm) {
  // One delay is a number and the other a text; in the file both must come out as texts.
  ShowMacro(Macro({Event("down", 4, 10, 300), Event("up", 4, 10, "20")}));
  ASSERT_EQ(Actions()->GetCount(), 2);
  Child<DuiLib::CCheckBoxUI>(L"macro_follow_mouse")->SetCheck(true, false);
  page->Save();
  // Besides the events the page writes four keys: the state of the check box as 1 or 0, the Guid
  // and name from the selected row, and the version number.
  EXPECT_EQ(ReadBytes(User() + L"g0.mac"),
            "{\r\n   \"Events\" : [\r\n      {\r\n         \"Action\" : \"down\",\r\n         \"Button\" : 4,\r\n"
            "         \"Delay\" : \"300\",\r\n         \"Type\" : 10\r\n      },\r\n      {\r\n"
            "         \"Action\" : \"up\",\r\n         \"Button\" : 4,\r\n         \"Delay\" : \"20\",\r\n"
            "         \"Type\" : 10\r\n      }\r\n   ],\r\n   \"Follow Mouse\" : 1,\r\n   \"Guid\" : \"g0\",\r\n"
            "   \"MacroName\" : \"m\",\r\n   \"Version\" : 64\r\n}\r\n\r\n");
  // The row was loaded with the number 300. Saving puts the written form back into the row, so row
  // and file agree.
  EXPECT_EQ(Item(0)["Delay"], "300") << "the row holds what was written";
}

TEST_F(MacroFilePage, AnEmptyListWritesNoEventsAndLoadsWithFollowMouseOffered) {
  ShowMacro(Macro({Event("down", 4, 10, 300)}));
  EXPECT_FALSE(Child(L"macro_follow_mouse")->IsEnabled()) << "following the mouse needs an empty macro";
  page->DeleteAllEvents();
  const Json::Value saved = Saved();
  // An empty list leaves the key out instead of writing an empty array.
  EXPECT_FALSE(saved.isMember("Events"));
  EXPECT_EQ(saved["Follow Mouse"], 0);
  EXPECT_EQ(saved["Version"], 64);
  // Switched off by hand, so that the check below can pass only if loading switches it on again.
  Child(L"macro_follow_mouse")->SetEnabled(false);
  // Cancel drops the unsaved state by reading the macro's file again, here the one without events
  // just saved.
  page->Cancel();
  EXPECT_EQ(Actions()->GetCount(), 0);
  EXPECT_TRUE(Child(L"macro_follow_mouse")->IsEnabled());
}

TEST_F(MacroFilePage, RowsPastTheLimitAreDroppedAndTheLimitIsReportedWithoutAFormat) {
  Json::Value document(Json::objectValue);
  // The delay equals the index as a text, so the last event kept can be recognised.
  for (int i = 0; i < 260; ++i) document["Events"].append(Event(i % 2 ? "up" : "down", 4, 10, std::to_string(i)));
  ShowMacro(document);
  // Loading shows all 260 events; the limit takes effect only on saving.
  ASSERT_EQ(Actions()->GetCount(), 260);
  const Json::Value saved = Saved();
  EXPECT_EQ(saved["Events"].size(), 250u);
  // The first 250 rows are kept, indexes 0 to 249, and the ten behind them are dropped from both
  // the file and the list.
  EXPECT_EQ(saved["Events"][249]["Delay"], "249");
  EXPECT_EQ(Actions()->GetCount(), 250);
  // The text comes from the fixture's language file, "%s %d". Only "%d" is replaced by 250; "%s"
  // stays as plain text, because a formatting call would look for an argument that is not there.
  // The box is still open after the save, so BoxText can read it directly.
  EXPECT_EQ(BoxText(), L"%s 250") << "only the first %d takes the limit";
}

TEST_F(MacroFilePage, TypedDelaysAreWrittenInRangeAndDamagedRowsLeaveNoHole) {
  ShowMacro(Macro({Event("down", 4, 10, 1), Event("up", 4, 10, 1), Event("down", 5, 10, 1), Event("up", 5, 10, 1),
                   Event("down", 6, 10, 1)}));
  struct Cell {
    const wchar_t* typed;
    const char* written;
    const wchar_t* shown;
  };
  const Cell cells[] = {{L"0050", "50", L"50"}, {L"", "0", L"0"}, {L"999999", "65535", L"65535"}};
  for (int i = 0; i < 3; ++i) SetDelay(i, cells[i].typed);
  // Rows 1 and 3 lose their stored events, one through broken JSON and one through an empty text.
  // Rows 0, 2 and 4 remain and must follow each other in the file without a gap.
  Actions()->GetItemAt(1)->SetUserData(L"{\"Action\": ");  // no JSON
  Actions()->GetItemAt(3)->SetUserData(L"");               // no event (the limit's placeholder)
  const Json::Value saved = Saved();
  ASSERT_EQ(saved["Events"].size(), 3u) << "no null item where a row was skipped";
  EXPECT_EQ(saved["Events"][0]["Delay"], "50");
  // Row 2 becomes item 1 and takes along its own typed delay, 999999 cut to 65535.
  EXPECT_EQ(saved["Events"][1]["Delay"], "65535");
  EXPECT_EQ(saved["Events"][1]["Button"], 5);
  EXPECT_EQ(saved["Events"][2]["Button"], 6) << "the row after the empty one is written";
  // The part behind the last blank is the delay cell. Saving also corrects the cells in the list:
  // "0050" becomes 50 and the empty cell 0, even in row 1, whose event is not written.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Shown(i).substr(Shown(i).rfind(L' ') + 1), cells[i].shown) << i;
}

TEST_F(MacroFilePage, LoadingShowsDelaysInRangeAndDropsWhatIsNoEvent) {
  // The delays cover the cases of the shown range: 5 is raised to 10, 70000 and -3 become 65535,
  // and the text "120" stays as it is. "junk" gets no row.
  Json::Value document = Macro({Event("down", 4, 10, 5), Event("up", 4, 10, 70000), Event("down", 1, 1, -3),
                                Event("up", 1, 1, "120")});
  document["Events"].append("junk");
  document["Follow Mouse"] = "x";
  ShowMacro(document);
  EXPECT_EQ(AllShown(), (std::vector<std::wstring>{L"keyboard_key_A kbd / down / 10", L"keyboard_key_A kbd / up / 65535",
                                                   L"mouse_key_left mouse / down / 65535",
                                                   L"mouse_key_left mouse / up / 120"}));
  EXPECT_EQ(Item(1)["Delay"], 70000) << "the row keeps the event as the file has it";
  // A "Follow Mouse" that is no number reads as unchecked.
  EXPECT_FALSE(Child<DuiLib::CCheckBoxUI>(L"macro_follow_mouse")->GetCheck());
  EXPECT_EQ(Actions()->GetCurSel(), 0);

  // The file is replaced while its macro is selected, then shown again. The old rows must go even
  // when the new content gives no events, or they would seem to belong to this file.
  for (const char* text : {"[1, 2]", "not json", ""}) {
    folder.Write(L"user/g0.mac", text);
    page->ShowSelectedMacro();
    EXPECT_EQ(Actions()->GetCount(), 0) << text;
  }
}

TEST_F(MacroFilePage, ImportsAreCutToTheLimitWithDelaysAsShownAndOtherKeysKept) {
  Start();
  Json::Value source = Macro({});
  source["MacroName"] = "theirs";
  source["Guid"] = "their_guid";
  source["Version"] = 7;
  // The delays begin at 11, above the smallest shown value of 10, so the import changes only the
  // two set below.
  for (int i = 0; i < 300; ++i) source["Events"].append(Event("down", 4, 10, i + 11));
  source["Events"][0]["Delay"] = 70000;
  source["Events"][1]["Delay"] = -3;
  const std::wstring path = folder.Write(L"in/big.mac", JsonFileText(source));
  // The macro is named after the file, not after the "MacroName" inside it.
  EXPECT_EQ(page->ImportMacro(path.c_str()), L"big");
  ASSERT_EQ(Actions()->GetCount(), 250);
  EXPECT_EQ(Shown(0), L"keyboard_key_A kbd / down / 65535");
  EXPECT_EQ(Shown(1), L"keyboard_key_A kbd / down / 65535");
  // The row gets a new Guid that names the copy in the user folder, while the "Guid" inside the
  // copy remains the one of the source.
  const std::string guid = WideToUtf8(Names()->GetItemAt(0)->GetUserData().str());
  const Json::Value written = ReadJsonFile(User() + platform::FromUtf8(guid) + L".mac");
  EXPECT_EQ(written["MacroName"], "theirs");
  EXPECT_EQ(written["Guid"], "their_guid");
  EXPECT_EQ(written["Version"], 7);
  MacroEvent event;
  // The copy is read with the same function that reads an event elsewhere. If 70000 had been
  // copied as it was, the low 16 bits, 4464, could come out here instead of 65535.
  ReadMacroEvent(written["Events"][0], event);
  EXPECT_EQ(event.delay, 65535) << "the upload sends what the page shows";
  ReadMacroEvent(written["Events"][1], event);
  EXPECT_EQ(event.delay, 65535);

  // Content that gives no events is still imported: the macro gets a name and a row, and its list
  // is empty. Rows of the import before must not remain.
  for (const char* text : {"not json at all", "[{\"Type\": 1}]", "{\"Follow Mouse\": \"x\"}"}) {
    const std::wstring other = folder.Write(L"in/odd.mac", text);
    EXPECT_EQ(page->ImportMacro(other.c_str()).IsEmpty(), false) << text;
    EXPECT_EQ(Actions()->GetCount(), 0) << text;
    EXPECT_FALSE(Child<DuiLib::CCheckBoxUI>(L"macro_follow_mouse")->GetCheck()) << text;
  }
  // An empty path adds nothing, so the count below is four: "big" and the three odd files.
  EXPECT_EQ(page->ImportMacro(L""), L"");
  EXPECT_EQ(Names()->GetCount(), 4);
}

TEST_F(MacroFilePage, ExportCopiesTheSavedFileWhole) {
  ShowMacro(Macro({Event("down", 4, 10, "300")}));
  // The comment line in front makes the file differ from anything the page would write. An export
  // that parsed and wrote the JSON anew would lose it.
  const std::string original = "// hand-written\n" + ReadBytes(User() + L"g0.mac");
  folder.Write(L"user/g0.mac", original);
  // Source and target are the same file here. Opening the target for writing before the source was
  // read would empty it.
  page->ExportMacro(User() + L"g0.mac");
  EXPECT_EQ(ReadBytes(User() + L"g0.mac"), original) << "onto itself: unchanged";
  page->ExportMacro(folder.Path() + L"out.mac");
  EXPECT_EQ(ReadBytes(folder.Path() + L"out.mac"), original);

  // The new macro is selected by adding it and has no file yet; its export is an empty file, not a
  // failure.
  page->AddMacro();  // never saved
  page->ExportMacro(folder.Path() + L"empty.mac");
  EXPECT_TRUE(Exists(folder.Path() + L"empty.mac"));
  EXPECT_EQ(ReadBytes(folder.Path() + L"empty.mac"), "");

  // A macro file that cannot be read writes nothing.
  const std::string guid = WideToUtf8(Names()->GetItemAt(1)->GetUserData().str());
  // A folder under the macro's file name is there but cannot be read as a file, unlike the missing
  // file above.
  fs::create_directories(platform::ToUtf8(User() + platform::FromUtf8(guid) + L".mac"));
  folder.Write(L"keep.mac", "before");
  page->ExportMacro(folder.Path() + L"keep.mac");
  // The target keeps its text, so the source must be read successfully before the target is opened
  // for writing.
  EXPECT_EQ(ReadBytes(folder.Path() + L"keep.mac"), "before");
  // An empty target path must simply return.
  page->ExportMacro(L"");
}

// The shipped layout inside a page, with the window styles of the main skin.
TEST(ShippedMacroPage, LayoutHoldsEveryControlAndTheMainSkinTheLabelStyles) {
  pellix::test::DuiEnvironment env;
  const std::wstring skin = platform::FromUtf8(std::string(PELLIX_RESOURCES_DIR) + "/skin/");
  // The path must be set before the windows open, since the Include source and the skin names are
  // looked up below it.
  DuiLib::CPaintManagerUI::SetResourcePath(skin.c_str());
  DuiLib::CControlFactory::GetInstance()->RegistControl(L"CMacroControlUI", &CreateMacroControlUI);
  DuiHost host(LR"(<Window size="800,500"><MacroControl name="page">
      <Include source="XML/CustomControlXML/MacroControl.xml"/></MacroControl></Window>)");
  ASSERT_TRUE(host.Open(800, 500));
  auto* page = host.FindAs<CMacroControlUI>(L"page");
  ASSERT_NE(page, nullptr);
  // FindSubControlByName returns null for a missing name, so each name lost from the layout is
  // reported by itself.
  for (const wchar_t* name :
       {L"macro_name_list", L"macro_action_list", L"macro_edit_macroname", L"macro_follow_mouse", L"macro_check_time",
        L"macro_fixed_time_edit", L"macro_name_tab", L"macro_btn_starredio", L"macro_btn_stopredio",
        L"macro_action_layout", L"mouse_move_layout", L"macro_btn_export", L"macro_btn_name_sub", L"macro_btn_name_edit", L"macro_btn_name_add", L"macro_btn_import",
        L"macro_btn_save", L"macro_btn_cancel", L"mouse_x_left_edit", L"mouse_x_right_edit", L"mouse_y_up_edit",
        L"mouse_y_down_edit", L"macro_btn_uptop", L"macro_btn_downbottom", L"macro_btn_up", L"macro_btn_down",
        L"macro_btn_delete", L"macro_btn_deleteall", L"macro_inset_moveleftkey_btn", L"macro_inset_moverightkey_btn",
        L"macro_inset_moveupkey_btn", L"macro_inset_movedownkey_btn"}) {
    EXPECT_NE(host.Manager().FindSubControlByName(page, name), nullptr) << WideToUtf8(name);
  }
  // Each action row shows its action and holds its own delay edit: no edits of the current row
  // stand beside the list, doing nothing.
  for (const wchar_t* name : {L"macro_tab_macroaction_edit", L"macro_tab_macrodelay_edit"})
    EXPECT_EQ(host.Manager().FindSubControlByName(page, name), nullptr) << WideToUtf8(name);
  // The name alone is not enough for these two: the page needs the list and the check box in these
  // types, and a cast to the wrong one gives null.
  EXPECT_NE(dynamic_cast<DuiLib::CListExUI*>(host.Find(L"macro_name_list")), nullptr);
  EXPECT_NE(dynamic_cast<DuiLib::CCheckBoxUI*>(host.Find(L"macro_follow_mouse")), nullptr);

  // The label styles are defined in the main window's skin and not in the page's layout, so that
  // skin has to be opened for them.
  DuiHost main(L"main.xml");
  ASSERT_TRUE(main.Open());
  for (const wchar_t* style : {L"macro_label_keyboard_style", L"macro_label_mouse_style", L"macro_label_down_style",
                               L"macro_label_up_style", L"macro_label_text_style"}) {
    EXPECT_NE(main.Manager().GetStyle(style), nullptr) << WideToUtf8(style);
  }
  // The action menu holds every item the main window answers.
  DuiHost menu(L"XML/Menus/macro_action_menu.xml", [](LPCTSTR cls) -> CControlUI* {
    // The menu classes are created by this callback, compared without regard to letter case. Null
    // means that the callback does not supply the class.
    if (DuiLib::CDuiString(cls).CompareNoCase(L"Menu") == 0) return new DuiLib::CMenuUI;
    if (DuiLib::CDuiString(cls).CompareNoCase(L"MenuElement") == 0) return new DuiLib::CMenuElementUI;
    return nullptr;
  });
  ASSERT_TRUE(menu.Open());
  for (const wchar_t* item : {L"left_down", L"left_up", L"middle_down", L"middle_up", L"right_down", L"right_up",
                              L"forward_down", L"forward_up", L"back_down", L"back_up", L"left_click", L"middle_click",
                              L"right_click", L"forward_click", L"back_click", L"redio_previous_record_time",
                              L"redio_previous_constant_time", L"redio_previous_ignore_time", L"redio_later_record_time",
                              L"redio_later_constant_time", L"redio_later_ignore_time", L"macro_action_edit"}) {
    // The cast checks two things at once: that the item exists and that it is a menu element.
    EXPECT_NE(dynamic_cast<DuiLib::CMenuElementUI*>(menu.Find(item)), nullptr) << WideToUtf8(item);
  }
}

}  // namespace
}  // namespace macro_test
