// The settings window on a fixture skin: update rows built finished, the last-check date file,
// the language choice handed to the owner, the installed version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/set_wnd.h"
#include "app/tests/small_windows_test_support.h"
#include "device_core/json_file.h"
#include "pages/own_widgets.h"
#include "pages/update_info_list_item_ui.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

// The tab layout opens on its first page, the list, so "update_OK_btn" on the second page has to
// be brought up before a test can click it. "update_fw_and_ap" starts hidden but enabled, and the
// row test relies on both.
constexpr char kSetSkin[] = R"(<Window size="630,500"><VerticalLayout>
  <Combo name="Language_combox_info" height="24"/>
  <TabLayout name="get_update_tab_layout" height="200">
    <List name="device_update_list_info"/>
    <Button name="update_OK_btn" height="30"/>
  </TabLayout>
  <HorizontalLayout height="30"><Button name="update_fw_and_ap" width="80" visible="false"/>
    <Button name="laterbtn" width="80"/><Button name="closebtn" width="80"/></HorizontalLayout>
</VerticalLayout></Window>)";

constexpr char kRowSkin[] = R"(<UpdateInfoListItem height="50"><HorizontalLayout>
  <CheckBox name="check_name_select" width="150"/><Label name="OldRev" width="80"/>
  <Label name="updateRev" width="80" visible="false"/><Label name="update_status_text" width="80"/>
</HorizontalLayout></UpdateInfoListItem>)";

// The tests name a language by its position in this array, 0 to 2, not by its Language_ID: 1 is
// Deutsch, 2 is Francais.
constexpr char kLanguages[] = R"({"Language": [
  {"Language_ID": 1033, "Language_name": "English", "Language_file": "lan_en.xml", "Language_text": "English"},
  {"Language_ID": 1031, "Language_name": "Deutsch", "Language_file": "lan_de.xml", "Language_text": "Deutsch"},
  {"Language_ID": 1036, "Language_name": "Francais", "Language_file": "lan_fr.xml", "Language_text": "Francais"}]})";

// An owner window that counts the language messages it gets.
struct Owner : DuiHost {
  // The wParam of each 3089 message in order of arrival, so a test can check both the choice and
  // how often it was told.
  std::vector<WPARAM> languages;
  Owner() : DuiHost(LR"(<Window size="100,100"><VerticalLayout/></Window>)") {
    onMessage = [this](UINT msg, WPARAM w, LPARAM, BOOL&) -> LRESULT {
      if (msg == 3089) languages.push_back(w);
      return 0;
    };
  }
};

class SettingsWindow : public ::testing::Test {
 protected:
  // Everything a window reads has to be in place before a test opens one. The temporary folder is
  // created here because is_empty throws on a path that does not exist. The cache folder is only
  // named, so whatever appears below it, and its permissions, come from the code under test.
  void SetUp() override {
    RegisterOwnWidgets();
    env.Folder().Write(L"skin/setwnd.xml", kSetSkin);
    env.Folder().Write(L"skin/XML/CustomControlXML/device_Update_list_item.xml", kRowSkin);
    env.WriteLanguageConfig(kLanguages);
    cache = env.Folder().Path() + L"cache";
    temp = env.Folder().Path() + L"tmp";
    std::filesystem::create_directories(platform::ToUtf8(temp));
    ::setenv("XDG_CACHE_HOME", platform::ToUtf8(cache).c_str(), 1);
    ::setenv("TMPDIR", platform::ToUtf8(temp).c_str(), 1);
  }
  // The environment belongs to the whole process, so later tests would otherwise inherit paths
  // into this test's folder.
  void TearDown() override {
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("TMPDIR");
  }
  // Needs an open window, since the manager is found through its handle; null when the control is
  // absent or no combo.
  CComboUI* Combo(CSetWnd& w) { return dynamic_cast<CComboUI*>(ManagerOf(w.GetHWND())->FindControl(L"Language_combox_info")); }
  // The same file that the date test writes as "data/Brevik R210-NX/updatetime.config" through the
  // environment's folder.
  std::wstring DateFile() { return UserFolder() + L"updatetime.config"; }

  MainWindowEnvironment env;
  std::wstring cache, temp;
};

UpdateRecord Record(int style, DWORD version, const wchar_t* model, const wchar_t* name, const wchar_t* text) {
  UpdateRecord r;
  r.versionStyle = style;
  r.version = version;
  r.modelCode = model;
  r.displayName = name;
  r.versionText = text;
  return r;
}

}  // namespace

TEST_F(SettingsWindow, RowsAreBuiltFinishedWithTheirVersions) {
  CSetWnd w;
  // The first record's text is ignored and its number is shown as four hex digits: 0x0102 gives
  // V0102. The second shows its text V0100 as it stands, not its number 105. The third, with an
  // empty text, turns 0xAB into V00ab, padded and in lower case. The two with model code "all" or
  // "ALL" are named AP whatever their display name.
  w.SetUpdateRecords({Record(1, 0x0102, L"KB01", L"Keyboard", L"ignored"), Record(0, 105, L"all", L"Pellix", L"V0100"),
                      Record(2, 0xAB, L"ALL", L"Other", L"")});
  ASSERT_TRUE(OpenWindow(w, 630, 500));
  // Stops the test here, because the loop below indexes three rows.
  ASSERT_EQ(w.Rows().size(), 3u);
  const std::pair<const wchar_t*, const wchar_t*> expected[] = {{L"Keyboard", L"V0102"}, {L"AP", L"V0100"}, {L"AP", L"V00ab"}};
  auto* list = dynamic_cast<CListUI*>(ManagerOf(w.GetHWND())->FindControl(L"device_update_list_info"));
  ASSERT_EQ(list->GetCount(), 3);
  for (size_t i = 0; i < 3; ++i) {
    const UpdateListItemInfo& info = w.Rows()[i];
    EXPECT_EQ(info.displayName, expected[i].first) << i;
    EXPECT_EQ(info.currentVersion, expected[i].second) << i;
    EXPECT_EQ(info.state, 7) << i;
    EXPECT_EQ(info.newVersion, L"") << i;
    auto* row = dynamic_cast<CUpdateInfoListItemUI*>(list->GetItemAt(static_cast<int>(i)));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetUpdateState(), 7);
    CControlUI* check = ManagerOf(w.GetHWND())->FindSubControlByName(row, L"check_name_select");
    EXPECT_FALSE(check->IsEnabled()) << i;
    EXPECT_EQ(check->GetText(), expected[i].first) << i;
    EXPECT_EQ(ManagerOf(w.GetHWND())->FindSubControlByName(row, L"OldRev")->GetText(), expected[i].second) << i;
  }
  // The updater path is only kept: in a private folder of the cache, nothing in the temporary one.
  const std::wstring folder = cache + L"/Brevik R210-NX/UpdateData/";
  EXPECT_EQ(w.Rows()[0].updaterPath, folder + L"Keyboard.exe");
  // The mask keeps just the nine read, write and execute bits; owner_all then means that group and
  // others have none.
  EXPECT_EQ(std::filesystem::status(platform::ToUtf8(folder)).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_FALSE(FileExists(folder + L"Keyboard.exe"));
  EXPECT_TRUE(std::filesystem::is_empty(platform::ToUtf8(temp)));
  // The update button stays as the skin has it until "update_OK_btn" disables it.
  CControlUI* update = ManagerOf(w.GetHWND())->FindControl(L"update_fw_and_ap");
  EXPECT_FALSE(update->IsVisible());
  EXPECT_TRUE(update->IsEnabled());
  // The button lies on the second page, so that page is selected before the click.
  dynamic_cast<CTabLayoutUI*>(ManagerOf(w.GetHWND())->FindControl(L"get_update_tab_layout"))->SelectItem(1);
  ASSERT_TRUE(ClickOn(w.GetHWND(), L"update_OK_btn"));
  EXPECT_FALSE(update->IsEnabled());
}

TEST_F(SettingsWindow, TheLastCheckDateIsWrittenWhenMissing) {
  SYSTEMTIME day{};
  day.wYear = 2024;
  day.wMonth = 10;
  day.wDay = 9;
  // A fixed day makes the written date predictable. October 9 also shows that the day gets no
  // leading zero: 2024-10-9.
  platform::Clock::UseManual(1000, day);
  struct Case {
    const char* what;
    const char* file;  // null: no file
    bool rewritten;
  };
  const Case cases[] = {
      {"missing", nullptr, true},
      {"damaged", "{ not json", true},
      {"without the key", R"({"other": 1})", true},
      {"a null value", R"({"updatelasttime": {"value": null}})", true},
      {"present", R"({"updatelasttime": {"value": "2020-1-1"}, "other": 1})", false},
  };
  for (const Case& c : cases) {
    // Each case starts without the file, since the window of the case before may have written one;
    // remove does not mind a missing file.
    std::filesystem::remove(platform::ToUtf8(DateFile()));
    if (c.file) env.Folder().Write(L"data/Brevik R210-NX/updatetime.config", c.file);
    CSetWnd w;
    ASSERT_TRUE(OpenWindow(w, 630, 500)) << c.what;
    if (c.rewritten) {
      const Json::Value doc = ReadJsonFile(DateFile());
      EXPECT_EQ(doc["updatelasttime"]["value"].asString(), "2024-10-9") << c.what;
      // One key means the document was replaced, not merged: "other" from the third case is gone.
      EXPECT_EQ(doc.getMemberNames().size(), 1u) << c.what;
      EXPECT_EQ(w.GetLastCheckDate(), L"2024-10-9") << c.what;
    } else {
      // Compared byte by byte, so even writing the same values back in another layout would fail.
      EXPECT_EQ(ReadBytes(DateFile()), c.file) << c.what;
      EXPECT_EQ(w.GetLastCheckDate(), L"2020-1-1") << c.what;
    }
  }
}

TEST_F(SettingsWindow, TheLanguageChoiceGoesToTheOwnerOnce) {
  Owner owner;
  ASSERT_TRUE(owner.Open(100, 100));
  CSetWnd w;
  w.SetOwnerAndLanguage(owner.Handle(), 1);
  ASSERT_TRUE(OpenWindow(w, 630, 500));
  CComboUI* combo = Combo(w);
  ASSERT_EQ(combo->GetCount(), 3);
  EXPECT_EQ(combo->GetItemAt(2)->GetText(), L"Francais");
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_TRUE(owner.languages.empty());  // the start selection is silent
  combo->SelectItem(2);  // as a pick in the drop-down does
  DuiHost::Pump();
  // The braces make a list holding the single value 2, so a second message would fail as well as a
  // wrong one.
  EXPECT_EQ(owner.languages, std::vector<WPARAM>{2});
  EXPECT_EQ(w.GetLanguage(), 2);
  // The main window's forward selects without telling anyone.
  ::SendMessageW(w.GetHWND(), 3097, 0, 0);
  DuiHost::Pump();
  // The wParam 0 of message 3097 is the position to select. The owner's count stays at 1 below, so
  // the forwarded choice is not echoed back to its sender.
  EXPECT_EQ(combo->GetCurSel(), 0);
  EXPECT_EQ(w.GetLanguage(), 0);
  EXPECT_EQ(owner.languages.size(), 1u);
  // A language change repaints; nothing else.
  EXPECT_EQ(::SendMessageW(w.GetHWND(), 3089, 1, 0), 0);

  // No owner: a choice is not passed on.
  CSetWnd alone;
  // The first owner is still open and counting, so a message that reached it from this window
  // would show.
  alone.SetOwnerAndLanguage(nullptr, 0);
  ASSERT_TRUE(OpenWindow(alone, 630, 500));
  Combo(alone)->SelectItem(1);
  DuiHost::Pump();
  EXPECT_EQ(owner.languages.size(), 1u);
}

TEST_F(SettingsWindow, ALanguageOutsideTheListSelectsNothing) {
  // One below the list, the first position past its three entries, and one far beyond.
  for (int language : {-1, 3, 70}) {
    CSetWnd w;
    w.SetOwnerAndLanguage(nullptr, language);
    ASSERT_TRUE(OpenWindow(w, 630, 500));
    EXPECT_EQ(Combo(w)->GetCurSel(), -1) << language;
  }
  // With a damaged file the list is empty, so even position 0 has nothing to select.
  env.WriteLanguageConfig("{ damaged");
  CSetWnd w;
  w.SetOwnerAndLanguage(nullptr, 0);
  ASSERT_TRUE(OpenWindow(w, 630, 500));
  EXPECT_EQ(Combo(w)->GetCount(), 0);
}

TEST_F(SettingsWindow, TheSystemCloseEndsTheWindowAlone) {
  for (const bool system : {true, false}) {
    CSetWnd w;
    ASSERT_TRUE(OpenWindow(w, 630, 500));
    EXPECT_EQ(RunModal(w, [system](HWND h) { PostClose(h, system, L"laterbtn"); }), 0u);
    // A quit message left in the queue would end the message loop of the whole program, not just
    // this window.
    EXPECT_TRUE(NoQuitPending());
  }
}

// The digits are joined and the dots dropped: 2.10 gives 210, and 0.0.9 gives 9 as leading zeros
// vanish. Text without digits gives 0, and so does a number too long for an int.
TEST(InstalledVersion, DisplayVersionsAreReadAsDigits) {
  const std::pair<const wchar_t*, int> cases[] = {
      {L"1.0.5", 105}, {L"2.10", 210}, {L"", 0}, {L"abc", 0}, {L"12345678901234567890", 0}, {L"3.4b", 34}, {L"0.0.9", 9},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseDisplayVersion(text), value) << text;
}

TEST_F(SettingsWindow, TheInstalledVersionFallsBackToTheProgramsOwn) {
  // Has to run before the key below is created, as it checks the value used when no installed
  // version is registered.
  EXPECT_EQ(GetInstalledAppVersion(), 100);
  const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brevik R210-NX";
  HKEY h = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  // An array rather than a pointer, so that sizeof gives the size in bytes with the closing null,
  // which a REG_SZ value includes.
  const wchar_t version[] = L"2.1.3";
  ::RegSetValueExW(h, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof version);
  ::RegCloseKey(h);
  EXPECT_EQ(GetInstalledAppVersion(), 213);
}
