// The commands that go through the open and save dialogs, answered by script: profile import and
// export, macro import and export, gun file import and export.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/tests/commands_test_support.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "platform/dui/file_dialog.h"

using namespace DuiLib;

namespace pellix::test {
namespace {

// Runs the import and export commands for profiles, macros and gun files with scripted answers in
// place of real dialogs. A test writes a source file, queues the dialog's answer, runs the command
// and then compares combo texts, message boxes or file contents. The answer must be queued before
// the command, which asks for it while it runs. Files are read in binary mode so that line ends
// stay untouched, and a file that cannot be opened reads as an empty string, just like an empty
// one.
std::string Bytes(const std::wstring& path) {
  std::ifstream in(platform::ToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileCommands : public CommandsTest {
 protected:
  // A file of the test's own folder with the text; its full path.
  std::wstring Source(const std::wstring& name, const std::string& text) { return env->Folder().Write(L"in/" + name, text); }
  // Returns the rows in order, so comparing the lists from before and after a command also reveals
  // a moved, renamed or duplicated profile.
  std::vector<std::wstring> ComboTexts(COstrelUSBDevice* d) {
    std::vector<std::wstring> texts;
    auto* combo = Child<CComboUI>(d, L"device_profile_combo");
    for (int i = 0; i < combo->GetCount(); ++i) texts.push_back(combo->GetItemAt(i)->GetText().str());
    return texts;
  }
  // Requests pile up here over a whole test: front() is the first dialog asked for, back() the
  // latest, and an unchanged size() proves that a command opened none.
  CScriptedFileDialogs dialogs;
};

// Has both the name and the UUID, without which an import is ignored. The name "inside" matches no
// file used here, so a profile named from the contents would be noticed.
constexpr char kImportable[] = R"({"profilename": "inside", "profileUUID": "u1", "Device": [{"Changed": 1}]})";

// The new profile takes the file's base name (at most 16 characters), not the name it holds.
TEST_F(FileCommands, ProfileImportByBaseName) {
  auto* mouse = Add<RecordingMouse>(kDeviceKindMouse, L"ms");
  struct Case {
    std::wstring file;
    std::vector<std::wstring> boxes;
    bool imported;
  };
  const Case cases[] = {
      {L"abcdefghijklmnop.json", {}, true},                     // 16
      {L"abcdefghijklmnopq.json", {L"message_text_35"}, false},  // 17
      {L"a.b.json", {}, true},                                  // cut at the last "."
  };
  // The cases share one mouse and its list grows with each import, so every case compares against
  // its own snapshot.
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.file));
    const std::vector<std::wstring> before = ComboTexts(mouse);
    dialogs.Choose(Source(c.file, kImportable));
    BoxAnswers boxes;
    Window().ImportProfile();
    EXPECT_EQ(boxes.Texts(), c.boxes);
    std::vector<std::wstring> after = before;
    // An accepted profile goes to the end of the list. For "a.b.json" the expected text is "a.b",
    // as only the part after the last dot is dropped.
    if (c.imported) after.push_back(GetFileBaseName(c.file));
    EXPECT_EQ(ComboTexts(mouse), after);
  }
  const auto& request = dialogs.Requests().front().request;
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.owner, host->Handle());
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].description, L"Profile Files(*.json)");
  EXPECT_EQ(request.filters[0].patterns, std::vector<std::wstring>{L"*.json"});
}

TEST_F(FileCommands, ProfileImportIgnoresWhatIsNoProfile) {
  auto* mouse = Add<RecordingMouse>(kDeviceKindMouse, L"ms");
  const std::vector<std::wstring> before = ComboTexts(mouse);
  // In order: no JSON at all, name missing, UUID missing, name null, UUID null, and an array
  // instead of an object.
  const char* texts[] = {"not json", R"({"profileUUID": "u1"})", R"({"profilename": "x"})",
                         R"({"profilename": null, "profileUUID": "u1"})", R"({"profilename": "x", "profileUUID": null})",
                         R"([1, 2])"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    dialogs.Choose(Source(L"bad.json", text));
    BoxAnswers boxes;
    Window().ImportProfile();
    // These files are dropped silently, whereas a name that is too long brings up a box.
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(ComboTexts(mouse), before);
  }
  dialogs.Cancel();
  Window().ImportProfile();
  EXPECT_EQ(ComboTexts(mouse), before);

  // Without a selected profile no dialog opens.
  const size_t asked = dialogs.Requests().size();
  Child<CComboUI>(mouse, L"device_profile_combo")->SelectItem(-1, false);
  // An answer is waiting on purpose: if a dialog did open, this valid profile would be imported
  // and the combo would change.
  dialogs.Choose(Source(L"good.json", kImportable));
  Window().ImportProfile();
  Window().ExportProfile();
  EXPECT_EQ(dialogs.Requests().size(), asked);
  EXPECT_EQ(ComboTexts(mouse), before);
}

// A save dialog names a new file: the profile's bytes are written there, with the filter's
// extension when the name has none.
TEST_F(FileCommands, ProfileExportToANewFile) {
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  const std::wstring target = env->Folder().Path() + L"out/";
  ::CreateDirectoryW(target.c_str(), nullptr);
  // The name has no extension, so "mine" has to end up as "mine.json".
  dialogs.Choose(target + L"mine");
  Window().ExportProfile();
  EXPECT_TRUE(dialogs.Requests().back().request.save);
  // Byte equality leaves no room for the export to reformat the JSON.
  EXPECT_EQ(Bytes(target + L"mine.json"), Bytes(ProfilePath(keyboard, 0)));
  dialogs.Cancel();
  Window().ExportProfile();
}

// A macro file's name (after the last separator) must stay below 15 characters and its base name
// below 11.
TEST_F(FileCommands, MacroImportNameLimits) {
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  WriteMacros(keyboard, 1);
  CComboUI* combo = Child<CComboUI>(keyboard, L"keyset_macro_combo");
  struct Case {
    std::wstring file;
    bool accepted;
  };
  // The second name breaks both limits (base 11, name 15). The third has an allowed base of 10 and
  // fails only on its full length, 10 + 5 = 15.
  const Case cases[] = {
      {L"abcdefghij.mac", true},    // base 10, name 14
      {L"abcdefghijk.mac", false},  // base 11
      {L"abcdefghij.macx", false},  // name 15
  };
  // The contents are the same valid macro in every case, so only the file name decides the
  // outcome.
  const std::string macro = R"({"Events": [{"Action": "down", "Button": 4, "Delay": "10", "Type": 10}]})";
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.file));
    const int items = combo->GetCount();
    keyboard->calls.clear();
    dialogs.Choose(Source(c.file, macro));
    BoxAnswers boxes;
    Window().ImportMacro();
    if (c.accepted) {
      EXPECT_TRUE(boxes.Texts().empty());
      // Must be fatal, because the next line reads the row at index items, which exists only if
      // the import added one.
      ASSERT_EQ(combo->GetCount(), items + 1);
      EXPECT_EQ(combo->GetItemAt(items)->GetText().str(), L"abcdefghij");
      EXPECT_EQ(keyboard->calls, std::vector<std::string>{"LoadLists"});
    } else {
      // Both limits are reported with the same text.
      EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"message_text_34"});
      EXPECT_EQ(combo->GetCount(), items);
    }
  }
  EXPECT_EQ(dialogs.Requests().front().request.filters[0].description, L"Macro Files(*.mac)");
}

TEST_F(FileCommands, MacroExportNeedsASelectedMacro) {
  auto* mouse = Add<RecordingMouse>(kDeviceKindMouse, L"ms");
  WriteMacros(mouse, 2);
  // Row 1 of the list stands for g1.mac, the file the export is compared with below.
  Child<CListUI>(mouse, L"macro_name_list")->SelectItem(1, false);
  const std::wstring target = env->Folder().Path() + L"exported.mac";
  dialogs.Choose(target);
  Window().ExportMacro();
  EXPECT_EQ(Bytes(target), Bytes(UserFolder(mouse) + L"g1.mac"));

  // With no row selected the command has to give up before it asks for a path.
  Child<CListUI>(mouse, L"macro_name_list")->SelectItem(-1, false);
  const size_t asked = dialogs.Requests().size();
  Window().ExportMacro();
  EXPECT_EQ(dialogs.Requests().size(), asked);
}

TEST_F(FileCommands, GunFilesOnlyForAMouse) {
  // The keyboard is the only device at this point, so both commands must return without opening a
  // dialog.
  Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  const std::wstring source = Source(L"gun.shoot", R"({"Events": []})");
  Window().ImportShootData();
  Window().ExportShootData();
  EXPECT_TRUE(dialogs.Requests().empty()) << "no dialog without a mouse";

  auto* mouse = Add<RecordingMouse>(kDeviceKindMouse, L"ms");
  const std::wstring gun = UserFolder(mouse) + L"ShootData_0.Shoot";
  dialogs.Cancel();
  Window().ImportShootData();
  // An empty result covers a gun file that does not exist as well as one with no contents.
  EXPECT_EQ(Bytes(gun), "") << "cancelled";
  dialogs.Choose(source);
  Window().ImportShootData();
  EXPECT_EQ(Bytes(gun), R"({"Events": []})");
  const std::wstring target = env->Folder().Path() + L"gun_out.shoot";
  // The export reads back what the import above stored, so these steps depend on their order.
  dialogs.Choose(target);
  Window().ExportShootData();
  EXPECT_EQ(Bytes(target), R"({"Events": []})");
  const auto& request = dialogs.Requests().back().request;
  EXPECT_EQ(request.filters[0].description, L"Shoot Files(*.shoot)");
}

}  // namespace
}  // namespace pellix::test
