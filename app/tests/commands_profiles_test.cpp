// The profile commands of the main window on its real window headless, with recording devices:
// the order of the device operations of apply, reset and restore per kind, the macro upload's
// boxes, the rename refusals and the key page's small commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/commands_test_support.h"
#include "device_core/json_file.h"

using namespace DuiLib;

namespace pellix::test {
namespace {

using ProfileCalls = std::vector<std::string>;

// The WriteSettings entry in the form the recording devices log it. The screen size is read at
// each call, so the expectations hold on any display: with 1920 by 1080 the text is
// "WriteSettings(0,0,1,1920,1080)".
std::string Settings() {
  return "WriteSettings(0,0,1," + std::to_string(g_screenWidth) + "," + std::to_string(g_screenHeight) + ")";
}

class ProfileCommands : public CommandsTest {};

TEST_F(ProfileCommands, ApplySelectedProfileOrder) {
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  // AddPage selects profile 0, so a second profile is needed to show that the command takes its
  // profile from the bar's combo and not from the id the device already holds.
  Bar(keyboard)->NewProfile();
  Child<CComboUI>(keyboard, L"device_profile_combo")->SelectItem(1, false);
  // With equal paths the file check at the end could not tell the two profiles apart.
  ASSERT_NE(ProfilePath(keyboard, 1), ProfilePath(keyboard, 0));
  Window().ApplySelectedProfile();
  // The device's real switch is off, so the list holds just the calls that reached the recorder,
  // in order. Nothing is added by a real LoadProfile calling further operations.
  EXPECT_EQ(keyboard->calls, (ProfileCalls{"LoadProfile(1)", "RefreshKeyList", "RefreshPage(1)", Settings(), "GetMacroList",
                                    "WriteMacro", "SyncMacros(0)"}));
  // AddPage gave the device the id of profile 0. Apply must hand it the id of the selected
  // profile, which is also the file name in the user folder.
  EXPECT_EQ(keyboard->GetProfileId(), Bar(keyboard)->GetCurrentProfileUUID());
  EXPECT_EQ(ProfilePath(keyboard, 1),
            UserFolder(keyboard) + keyboard->GetProfileId().str() + L".Json");
}

// Apply and reset show the upload's answer: nothing for 0, "message_text_7" for -1, the
// translation with the count for any other value (only its first "%d" replaced).
TEST_F(ProfileCommands, MacroUploadBoxes) {
  struct Case {
    int result;
    std::vector<std::wstring> boxes;
  };
  // For 5 the language text "%s %d %n" becomes "%s 5 %n". The other two specifiers stay as plain
  // text, which shows that the text is not passed on as a format string.
  const Case cases[] = {{0, {}}, {-1, {L"message_text_7"}}, {5, {L"%s 5 %n"}}};
  auto* mouse = Add<RecordingMouse>(kDeviceKindMouse, L"ms");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    mouse->macroResult = c.result;
    {
      // No answers are given, so an upload box is cancelled. The inner scope ends this helper
      // before the next one starts, because each helper counts its own boxes to pick the answer.
      BoxAnswers boxes;
      Window().ApplySelectedProfile();
      EXPECT_EQ(boxes.Texts(), c.boxes);
    }
    {
      // Reset asks for confirmation first, so its question comes before the upload's box. The
      // single answer 1 goes to the question; a second box is past the list and gets 0.
      std::vector<std::wstring> expected{L"message_text_22"};
      expected.insert(expected.end(), c.boxes.begin(), c.boxes.end());
      BoxAnswers boxes({1});
      Window().ResetProfile();
      EXPECT_EQ(boxes.Texts(), expected);
    }
  }
}

TEST_F(ProfileCommands, ResetOrderPerKind) {
  // Reset loads with flag 0 where apply uses 1, and it has no RefreshKeyList step.
  const ProfileCalls common = {"LoadProfile(0)", "RefreshPage(0)", Settings()};
  const ProfileCalls upload = {"GetMacroList", "WriteMacro", "SyncMacros(0)"};
  ProfileCalls withUpload = common;
  withUpload.insert(withUpload.end(), upload.begin(), upload.end());
  struct Case {
    int kind;
    ProfileCalls calls;
  };
  // Keyboards and mice, wired or through a receiver, end with the three macro steps. The mouse pad
  // and the headset stop after the settings.
  const Case cases[] = {{kDeviceKindKeyboard, withUpload},     {kDeviceKindKeyboardReceiver, withUpload},
                        {kDeviceKindMouse, withUpload},        {kDeviceKindMouseReceiver, withUpload},
                        {kDeviceKindMousePad, common},         {kDeviceKindHeadset, common}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    COstrelUSBDevice* device = nullptr;
    // The calls member belongs to each Recording instantiation and not to the common device class,
    // so its address is taken while the concrete type is still known.
    ProfileCalls* calls = nullptr;
    if (IsKeyboardKind(c.kind)) {
      auto* d = Add<RecordingKeyboard>(c.kind, L"kb" + std::to_wstring(c.kind));
      device = d, calls = &d->calls;
    } else if (IsMouseKind(c.kind)) {
      auto* d = Add<RecordingMouse>(c.kind, L"ms" + std::to_wstring(c.kind));
      device = d, calls = &d->calls;
    } else {
      auto* d = Add<RecordingDevice>(c.kind, L"dev" + std::to_wstring(c.kind));
      device = d, calls = &d->calls;
    }
    const std::wstring profile = ProfilePath(device, 0);
    WriteJsonFile(profile, ReadJsonFile(profile));  // as written by the program
    Json::Value changed = ReadJsonFile(profile);
    // A marker that the template does not have. If it is gone after the reset, the file was really
    // replaced and not just read again.
    changed["Device"][0]["Changed"] = 1;
    WriteJsonFile(profile, changed);
    // Both states start at the opposite of what is expected: a nonzero frame flag and disabled
    // switching. Otherwise the last two checks would pass even if reset touched neither.
    g_screenFramesChanged = 1;
    Window().EnableDeviceSwitching(0, 0);
    BoxAnswers boxes({1});
    Window().ResetProfile();
    EXPECT_EQ(*calls, c.calls);
    EXPECT_FALSE(ReadJsonFile(profile)["Device"][0].isMember("Changed")) << "the profile file is the template again";
    EXPECT_EQ(g_screenFramesChanged, 0);
    EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 1);
  }
}

TEST_F(ProfileCommands, ResetCancelledOrWithoutDevice) {
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  // Switching starts disabled, so the cancelled call must leave 0 and the confirmed call below
  // must turn it into 1.
  Window().EnableDeviceSwitching(0, 0);
  {
    BoxAnswers boxes({0});
    Window().ResetProfile();
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"message_text_22"});
    EXPECT_TRUE(boxes.Boxes()[0].cancelShown);
  }
  EXPECT_TRUE(keyboard->calls.empty());
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 0) << "cancelled: nothing happens";

  // The keyboard stays in the window but is no longer selected. Its empty call list shows that
  // reset does not fall back to some other device.
  DeselectAll();
  BoxAnswers boxes({1});
  Window().ResetProfile();
  EXPECT_TRUE(keyboard->calls.empty());
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 1) << "confirmed: switching always ends enabled";
}

TEST_F(ProfileCommands, RestoreDefaultsOrder) {
  auto* mouse = Add<RecordingMouse>(kDeviceKindMouse, L"ms");
  {
    // The cancelled call comes first on the same mouse, so the full list checked at the end can
    // come from the confirmed call alone.
    BoxAnswers boxes({0});
    Window().RestoreDefaults();
  }
  EXPECT_TRUE(mouse->calls.empty());
  BoxAnswers boxes({1});
  Window().RestoreDefaults();
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"message_text_22"});
  // Restoring has its own order: the macros are synchronized before the settings are written, and
  // neither a profile load nor a macro upload is called.
  EXPECT_EQ(mouse->calls, (ProfileCalls{"RestoreDefaults", "SyncMacros(0)", Settings()}));
}

TEST_F(ProfileCommands, ConfirmedProfileBarCommands) {
  auto* pad = Add<RecordingDevice>(kDeviceKindMousePad, L"pad");
  struct Case {
    void (CMainWnd::*command)();
    const wchar_t* box;
    int countAfterConfirm;
  };
  // The cases build on each other and must keep this order: the bar starts with one profile, new
  // makes 2, copy makes 3 and delete goes back to 2.
  const Case cases[] = {{&CMainWnd::NewProfile, L"message_text_27", 2},
                        {&CMainWnd::CopyProfile, L"message_text_28", 3},
                        {&CMainWnd::DeleteProfile, L"message_text_18", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    // Each command runs twice, first cancelled and then confirmed. The count read here must
    // survive the first run.
    const int before = Bar(pad)->GetProfileCount();
    {
      BoxAnswers boxes({0});
      (Window().*c.command)();
      EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{c.box});
    }
    EXPECT_EQ(Bar(pad)->GetProfileCount(), before);
    BoxAnswers boxes({1});
    (Window().*c.command)();
    EXPECT_EQ(Bar(pad)->GetProfileCount(), c.countAfterConfirm);
  }
  // Without a device no box is shown.
  DeselectAll();
  // The answer would confirm a box if one came up, so the empty text list shows that the command
  // returned before asking.
  BoxAnswers boxes({1});
  Window().NewProfile();
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(ProfileCommands, RenameTable) {
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  Bar(keyboard)->NewProfile();  // "profile2"
  CComboUI* combo = Child<CComboUI>(keyboard, L"device_profile_combo");
  struct Case {
    std::wstring name;
    const wchar_t* box;  // null: renamed
  };
  // The table covers both sides of the length limit, 16 and 17 characters. "PROFILE2" collides
  // with the second profile because names are compared without regard to case.
  std::vector<Case> cases = {
      {L"", L"message_text_5_1"},
      {L"abcdefghijklmnopq", L"message_text_35"},  // 17 characters
      {L"profile2", L"message_text_5"},
      {L"PROFILE2", L"message_text_5"},
      {L"\t", L"message_text_5_2"},  // blank, and no refused character
      {L"abcdefghijklmnop", nullptr},  // 16 characters
      {L"äöüßéèñçøåæœ汉字", nullptr},  // 16 characters, not ASCII
  };
  // Each refused character stands between two letters, as in "a<b", so the name is neither empty,
  // blank, too long nor taken. Only the character itself can cause the refusal. A space inside a
  // name is refused too.
  for (wchar_t c : std::wstring(L"<>:\" /\\|?#%&*=")) cases.push_back({std::wstring(L"a") + c + L"b", L"message_text_36"});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << platform::ToUtf8(c.name));
    // Read again for every case, because an accepted name stays in the combo and is the one that
    // later refusals must put back.
    const std::wstring before = combo->GetItemAt(0)->GetText().str();
    Child(keyboard, L"device_profile_name_edit")->SetText(c.name.c_str());
    BoxAnswers boxes;
    Window().RenameProfile();
    if (c.box == nullptr) {
      EXPECT_TRUE(boxes.Texts().empty());
      EXPECT_EQ(combo->GetItemAt(0)->GetText().str(), c.name);
    } else {
      EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{c.box});
      EXPECT_FALSE(boxes.Boxes()[0].cancelShown);
      EXPECT_EQ(combo->GetItemAt(0)->GetText().str(), before);
      // The old name is back in the edit.
      EXPECT_EQ(Child(keyboard, L"device_profile_name_edit")->GetText().str(), before);
    }
  }
}

// A name the profile files cannot store is reported; the bar keeps the old name.
TEST_F(ProfileCommands, ARenameThatCannotBeStoredIsReported) {
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  CDeviceProfileUI* bar = Bar(keyboard);
  CComboUI* combo = Child<CComboUI>(keyboard, L"device_profile_combo");
  // Without a profile there would be no file path to block below.
  ASSERT_GE(bar->GetProfileCount(), 1);
  // The selected profile's file is a folder now: it cannot be replaced.
  const std::wstring file = bar->GetProfilePath(bar->GetSelectedProfileIndex()).str();
  ::DeleteFileW(file.c_str());
  ::CreateDirectoryW(file.c_str(), nullptr);
  const std::wstring before = combo->GetItemAt(0)->GetText().str();
  // This name passes all the checks of the rename table, so the only thing left to fail is writing
  // the file.
  Child(keyboard, L"device_profile_name_edit")->SetText(L"renamed");
  BoxAnswers boxes;
  Window().RenameProfile();
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"rename_erro_text"});
  EXPECT_EQ(combo->GetItemAt(0)->GetText().str(), before);
  EXPECT_EQ(Child(keyboard, L"device_profile_name_edit")->GetText().str(), before);
}

TEST_F(ProfileCommands, ShowFunctionPageSelectsTheBarsTab) {
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  // The recorder notes the page without running the device class's own method, so the tab
  // selection checked below cannot come from there.
  Window().ShowFunctionPage(3);
  EXPECT_EQ(keyboard->calls, ProfileCalls{"ShowFunctionPage(3)"});
  EXPECT_TRUE(Child<COptionUI>(keyboard, L"macro_Op_tab")->IsSelected());
  EXPECT_FALSE(Child<COptionUI>(keyboard, L"deng_Op_tab")->IsSelected());
}

// On the mouse's key page the only left-button key cannot be chosen for a change; with two either
// can; a number past the key list does nothing.
TEST_F(ProfileCommands, ValidateKeyAssignmentOnTheMouse) {
  // The template must exist before the device is added, since the bar makes the first profile from
  // it. Keys 0 and 2 share the value 0x100100, which is the left button here.
  WriteTemplate(L"ms", {0x100100, 0x100200, 0x100100, 0x100300});
  auto* mouse = Add<RecordingMouse>(kDeviceKindMouse, L"ms");
  // The base class has to run now, so that LoadProfile fills the key list from the file. The calls
  // this setup logs are cleared before the checks.
  mouse->real = true;
  mouse->LoadProfile(1);
  mouse->ShowFunctionPage(2);
  mouse->calls.clear();
  {
    BoxAnswers boxes;
    // With four keys the valid numbers are 0 to 3, so 4 is the first one past the end and -1 lies
    // below the start. Only key 0 reaches SelectKey.
    Window().ValidateKeyAssignment(0);
    Window().ValidateKeyAssignment(4);
    Window().ValidateKeyAssignment(-1);
    EXPECT_TRUE(boxes.Texts().empty());
  }
  EXPECT_EQ(mouse->calls, ProfileCalls{"SelectKey(0)"});

  // Key 2 no longer has the left button: key 0 is the only one.
  std::vector<KeyListEntry> keys = mouse->GetKeyAssignments();
  // The change is made in the device's list in memory, not in the profile file, so the check must
  // look at the current assignments.
  keys[2].code1 = 4;
  mouse->SetKeyAssignments(keys);
  mouse->calls.clear();
  BoxAnswers boxes;
  // Key 0 is refused with a box and never reaches SelectKey. Key 1 is not a left button, so it is
  // selected without a box.
  Window().ValidateKeyAssignment(0);
  Window().ValidateKeyAssignment(1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"message_text_6"});
  EXPECT_EQ(mouse->calls, ProfileCalls{"SelectKey(1)"});
}

}  // namespace
}  // namespace pellix::test
