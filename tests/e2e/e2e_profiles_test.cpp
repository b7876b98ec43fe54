// Profiles as a user meets them: the profile bar's commands on the keyboard and the mouse, with
// the list file and the profile files checked against what the page shows; and a program killed
// with SIGKILL in the middle of its profile saves, which leaves every file whole.
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "device_core/json_file.h"
#include "platform/dui/file_dialog.h"
#include "platform/win/winshell.h"
#include "tests/e2e/e2e_profile_file.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/dui_support.h"
#include "tests/support/program_run.h"

using namespace DuiLib;
namespace fs = std::filesystem;

namespace pellix::e2e {
namespace {

// --- SIGKILL in the middle of profile saves.

constexpr int kProfiles = 3;

std::string Uuid(int i) { return "id" + std::to_string(i); }

// Three profiles "p0".."p2" (identifiers id0..id2), profile i holding the section of round i.
void WriteStartingProfiles(pellix::test::TempFolder& folder) {
  Json::Value list;
  for (int i = 0; i < kProfiles; ++i) {
    Json::Value entry;
    entry["profilename"] = "p" + std::to_string(i);
    entry["profileUUID"] = Uuid(i);
    list["profilelist"].append(entry);
    Json::Value profile;
    profile["profilename"] = "p" + std::to_string(i);
    profile["profileUUID"] = Uuid(i);
    profile["Device"].append(SectionOf(i));
    folder.Write(platform::FromUtf8(Uuid(i)) + L".Json", JsonFileText(profile));
  }
  list["profileselect"] = 0;
  folder.Write(L"ProfileList.ini", JsonFileText(list));
}

// Whether name is profile i's name of a round, and which (-1 for its first name "p<i>").
bool NameOfRound(const std::string& name, int i, long long* round) {
  if (name == "p" + std::to_string(i)) {
    *round = -1;
    return true;
  }
  const std::string prefix = "p" + std::to_string(i) + "-";
  if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) return false;
  try {
    std::size_t used = 0;
    *round = std::stoll(name.substr(prefix.size()), &used);
    return used == name.size() - prefix.size() && *round % kProfiles == i;
  } catch (...) {
    return false;
  }
}

// Checks the folder after a kill; the round of each profile's section goes into seq (never
// smaller than before).
void CheckWhole(const std::wstring& folder, std::vector<long long>& seq) {
  const Json::Value list = ReadJsonFile(folder + L"ProfileList.ini");
  ASSERT_TRUE(list.isObject()) << "the list does not parse";
  ASSERT_EQ(list["profilelist"].size(), static_cast<Json::ArrayIndex>(kProfiles));
  ASSERT_TRUE(list["profileselect"].isInt());
  EXPECT_GE(list["profileselect"].asInt(), 0);
  EXPECT_LT(list["profileselect"].asInt(), kProfiles);
  for (int i = 0; i < kProfiles; ++i) {
    SCOPED_TRACE("profile " + std::to_string(i));
    const Json::Value& entry = list["profilelist"][i];
    EXPECT_EQ(entry["profileUUID"].asString(), Uuid(i));
    long long named = 0;
    EXPECT_TRUE(NameOfRound(entry["profilename"].asString(), i, &named)) << entry["profilename"].asString();

    const Json::Value profile = ReadJsonFile(folder + platform::FromUtf8(Uuid(i)) + L".Json");
    ASSERT_TRUE(profile.isObject()) << "the profile file does not parse";
    EXPECT_EQ(profile["profileUUID"].asString(), Uuid(i));
    const Json::Value& section = profile["Device"][0];
    ASSERT_TRUE(section["Seq"].isIntegral());
    const long long s = section["Seq"].asInt64();
    // One round's section whole, of this profile, never older than the last one seen.
    EXPECT_EQ(section["Pad"].asString(), PadOf(s)) << "round " << s << " in part";
    EXPECT_EQ(s % kProfiles, i);
    EXPECT_GE(s, seq[static_cast<std::size_t>(i)]);
    seq[static_cast<std::size_t>(i)] = s;
    // The file's name is the round's own or the one before it (renamed, the section not yet saved).
    long long fileNamed = 0;
    ASSERT_TRUE(NameOfRound(profile["profilename"].asString(), i, &fileNamed)) << profile["profilename"].asString();
    if (fileNamed >= 0) {
      EXPECT_TRUE(s == fileNamed || s == fileNamed - kProfiles) << fileNamed << " / " << s;
    }
  }
}

TEST(ProfileSavesKilled, EveryFileStaysWholeAfterSigkill) {
  pellix::test::TempFolder folder;
  const std::wstring templatePath = folder.Write(
      L"default.Json", R"({"Device": [{"Seq": 0}], "profilename": "default", "profileUUID": "default"})");
  WriteStartingProfiles(folder);
  const std::string saver = test_support::ExecutableFolder() + "/e2e_profile_saver";
  ASSERT_TRUE(fs::exists(saver)) << saver;

  const unsigned seed = std::random_device{}();
  std::printf("[e2e] kill moments from seed %u\n", seed);
  std::mt19937 random(seed);
  std::vector<long long> seq = {0, 1, 2};
  const std::vector<long long> first = seq;
  long long advanced = 0;
  for (int kill = 0; kill < 8; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    {
      test_support::ProgramRun run;
      ASSERT_TRUE(run.Start(saver, {{"PELLIX_E2E_PROFILES", platform::ToUtf8(folder.Path())},
                                    {"PELLIX_E2E_TEMPLATE", platform::ToUtf8(templatePath)},
                                    {"PELLIX_TRACE", ""}}));
      ASSERT_GE(run.WaitForLine("saving from", 20000).count(), 0) << "the saver did not start";
      // Somewhere in the saves: each round writes three files, each through a synced replace.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 250)(random)));
      run.Signal(SIGKILL);
      ASSERT_EQ(run.WaitForExit(10000), 128 + SIGKILL);
    }
    const std::vector<long long> before = seq;
    CheckWhole(folder.Path(), seq);
    if (HasFatalFailure()) return;
    for (int i = 0; i < kProfiles; ++i) advanced += seq[static_cast<std::size_t>(i)] - before[static_cast<std::size_t>(i)];
  }
  // The saves ran between the kills (else nothing was shown).
  EXPECT_GT(advanced, 0);
  // Nothing was found damaged; what a kill may leave beside the files is a temporary of the
  // replace, never a file of the program's own names.
  int temporaries = 0;
  for (const auto& entry : fs::directory_iterator(platform::ToUtf8(folder.Path()))) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".damaged"), std::string::npos) << name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) ++temporaries;
  }
  std::printf("[e2e] %lld saves over 8 kills, %d temporaries left by the kills\n", advanced, temporaries);
}

// --- The profile bar's commands through the page.

class ProfileScenario : public E2eTest {
 protected:
  // The profile command button of the open page; the bar's menu is opened first when the button
  // lies in it.
  bool Command(COstrelUSBDevice* device, LPCTSTR button) {
    CControlUI* control = FindIn(device, button);
    if (control == nullptr) {
      ADD_FAILURE() << "no " << platform::ToUtf8(button);
      return false;
    }
    if (!control->IsVisible()) {
      if (!Click(FindIn(device, _T("profile_fun_spread_btn")))) return false;
      PumpUntil([&] { return control->IsVisible(); }, 2000);
    }
    return Click(control);
  }
  std::vector<std::string> ComboTexts(COstrelUSBDevice* device) {
    std::vector<std::string> texts;
    auto* combo = FindInAs<CComboUI>(device, _T("device_profile_combo"));
    for (int i = 0; combo && i < combo->GetCount(); ++i) texts.push_back(platform::ToUtf8(combo->GetItemAt(i)->GetText().str()));
    return texts;
  }
  std::string Folder(COstrelUSBDevice* device) { return platform::ToUtf8(device->GetUserDataFolder().str()); }
  Json::Value List(COstrelUSBDevice* device) {
    return ReadJsonFile(device->GetUserDataFolder().str() + L"ProfileList.ini");
  }
  // What the page shows is what the files hold: the combo's items are the list's names in order,
  // the selected item's name is in the name edit, each entry's file holds its name and
  // identifier, and no profile file is left without an entry. The selected item is the list's
  // selection, except right after an addition: the bar stores the added profile as the one to
  // select at the next start but leaves the current one selected (storedSelection false).
  void CheckPageMatchesFiles(COstrelUSBDevice* device, bool storedSelection = true) {
    const Json::Value list = List(device);
    ASSERT_TRUE(list.isObject());
    std::vector<std::string> names;
    std::set<std::string> files;
    for (const Json::Value& entry : list["profilelist"]) {
      names.push_back(entry["profilename"].asString());
      const std::string uuid = entry["profileUUID"].asString();
      files.insert(uuid + ".Json");
      const Json::Value profile = ReadJsonFile(platform::FromUtf8(Folder(device) + uuid + ".Json"));
      EXPECT_EQ(profile["profilename"].asString(), entry["profilename"].asString()) << uuid;
      EXPECT_EQ(profile["profileUUID"].asString(), uuid);
    }
    EXPECT_EQ(ComboTexts(device), names);
    auto* combo = FindInAs<CComboUI>(device, _T("device_profile_combo"));
    ASSERT_NE(combo, nullptr);
    if (storedSelection) {
      EXPECT_EQ(combo->GetCurSel(), list["profileselect"].asInt());
    }
    if (combo->GetCurSel() >= 0 && static_cast<std::size_t>(combo->GetCurSel()) < names.size()) {
      EXPECT_EQ(platform::ToUtf8(FindIn(device, _T("device_profile_name_edit"))->GetText().str()),
                names[static_cast<std::size_t>(combo->GetCurSel())]);
    }
    for (const auto& entry : fs::directory_iterator(Folder(device))) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".Json") == 0) {
        EXPECT_EQ(files.count(name), 1u) << name;
      }
    }
  }
  // Selects item i of the profile combo as a user does and waits for the switch to reach the
  // device (the page applies a selection after a short pause).
  bool Switch(COstrelUSBDevice* device, int i) {
    auto* combo = FindInAs<CComboUI>(device, _T("device_profile_combo"));
    if (!SelectItem(combo, i)) return false;
    const std::string uuid = List(device)["profilelist"][i]["profileUUID"].asString();
    const bool ok = PumpUntil([&] { return platform::ToUtf8(device->GetProfileId().str()) == uuid; }, 5000);
    EXPECT_TRUE(ok) << "the device did not switch to " << uuid;
    return ok;
  }

  void RunProfileCommands(int which) {
    SCOPED_TRACE(DeviceName(which));
    ASSERT_TRUE(SelectTab(which));
    ASSERT_TRUE(WaitConnected(which));
    COstrelUSBDevice* device = Device(which);
    CheckPageMatchesFiles(device);
    const std::vector<std::string> start = ComboTexts(device);
    ASSERT_EQ(start.size(), 1u);

    // Create.
    {
      BoxAnswers boxes({1});
      ASSERT_TRUE(Command(device, _T("device_add_btn")));
      ASSERT_TRUE(PumpUntil([&] { return ComboTexts(device).size() == 2; }));
    }
    CheckPageMatchesFiles(device, false);
    // Switch to it, then rename it.
    ASSERT_TRUE(Switch(device, 1));
    FindIn(device, _T("device_profile_name_edit"))->SetText(_T("Gaming"));
    ASSERT_TRUE(Command(device, _T("device_profile_edit_save_btn")));
    EXPECT_EQ(ComboTexts(device)[1], "Gaming");
    CheckPageMatchesFiles(device);
    // Copy.
    {
      BoxAnswers boxes({1});
      ASSERT_TRUE(Command(device, _T("device_copy_btn")));
      ASSERT_TRUE(PumpUntil([&] { return ComboTexts(device).size() == 3; }));
    }
    EXPECT_EQ(ComboTexts(device)[2], "Gaming copy");
    CheckPageMatchesFiles(device, false);
    // Switch back to the first.
    ASSERT_TRUE(Switch(device, 0));
    CheckPageMatchesFiles(device);
    // Export the selected profile, import it again under the file's name.
    const std::string base = which == kKeyboard ? "kb-export" : "ms-export";
    const std::string exported = Scratch() + base + ".json";
    {
      DuiLib::CScriptedFileDialogs dialogs;
      dialogs.Choose(platform::FromUtf8(exported));
      BoxAnswers boxes;
      ASSERT_TRUE(Command(device, _T("device_export_btn")));
      EXPECT_EQ(dialogs.Pending(), 0u);
      EXPECT_TRUE(boxes.Texts().empty());
    }
    const std::string selectedFile =
        Folder(device) + List(device)["profilelist"][0]["profileUUID"].asString() + ".Json";
    // Byte for byte the selected profile's file.
    EXPECT_TRUE(FilesBelow(Scratch())[base + ".json"] ==
                FilesBelow(Folder(device))[fs::path(selectedFile).filename().string()]);
    {
      DuiLib::CScriptedFileDialogs dialogs;
      dialogs.Choose(platform::FromUtf8(exported));
      BoxAnswers boxes;
      ASSERT_TRUE(Command(device, _T("device_import_btn")));
      ASSERT_TRUE(PumpUntil([&] { return ComboTexts(device).size() == 4; })) << boxes.Texts().size() << " boxes";
    }
    EXPECT_EQ(ComboTexts(device)[3], base);
    CheckPageMatchesFiles(device, false);
    // Delete the copy.
    ASSERT_TRUE(Switch(device, 2));
    {
      BoxAnswers boxes({1});
      ASSERT_TRUE(Command(device, _T("device_sub_btn")));
      ASSERT_TRUE(PumpUntil([&] { return ComboTexts(device).size() == 3; }));
    }
    PumpFor(600);
    EXPECT_EQ(ComboTexts(device), (std::vector<std::string>{start[0], "Gaming", base}));
    CheckPageMatchesFiles(device);
    Snap(std::string(DeviceName(which)) + " profiles");
  }
};

TEST_F(ProfileScenario, CommandsOnTheKeyboardAndTheMouse) {
  Start();
  ASSERT_TRUE(WaitForTabs(4));
  RunProfileCommands(kKeyboard);
  if (HasFatalFailure()) return;
  RunProfileCommands(kMouse);
  if (HasFatalFailure()) return;
  // After a restart the bars show what the files hold.
  const std::vector<std::string> keyboard = ComboTexts(Device(kKeyboard));
  const std::vector<std::string> mouse = ComboTexts(Device(kMouse));
  Stop();
  Start();
  ASSERT_TRUE(WaitForTabs(4));
  EXPECT_EQ(ComboTexts(Device(kKeyboard)), keyboard);
  EXPECT_EQ(ComboTexts(Device(kMouse)), mouse);
  CheckPageMatchesFiles(Device(kKeyboard));
  CheckPageMatchesFiles(Device(kMouse));
}

}  // namespace
}  // namespace pellix::e2e
