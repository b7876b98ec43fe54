// The key and macro commands of the main window on its real window headless: the device-switching
// lock, key capture from the hook, writing keys and macros with the device's answers, macro
// recording with the hooks, and the macro list with the key assignments that name its macros.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/registered_messages.h"
#include "app/tests/commands_test_support.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "pages/key_tables.h"
#include "pages/msg_wnd.h"
#include "platform/win/winclock.h"
#include "tests/support/input_support.h"

using namespace DuiLib;

namespace pellix::test {
namespace {

using Calls = std::vector<std::string>;

class KeyCommands : public CommandsTest {
 protected:
  bool SelectorEnabled() { return Window().GetPaintManager()->FindControl(L"device_select_layout")->IsEnabled(); }
  bool KeyButtonsEnabled(COstrelUSBDevice* d) { return Child(d, L"key_butt_keysave")->IsEnabled(); }
  // The key page on the keyboard-key function with the key edit focused in the active window.
  void FocusKeyEdit(COstrelUSBDevice* d) {
    CKeySetControlUI* keys = Keys(d);
    keys->SelectFunctionItem(keys->FindFunctionItem(kKeyFunctionKeyboardKey));
    keys->SelectFunctionTab(kKeyFunctionKeyboardKey);
    Window().GetPaintManager()->SetFocus(Child(d, L"keyset_keyboard_text_edit"));
    ::SetActiveWindow(host->Handle());
  }
  void Capture(DWORD scanCode, DWORD flags, WPARAM message = WM_KEYDOWN) {
    KBDLLHOOKSTRUCT key{};
    key.scanCode = scanCode;
    key.flags = flags | (message == WM_KEYUP || message == WM_SYSKEYUP ? LLKHF_UP : 0);
    Window().OnHookSingleKey(message, reinterpret_cast<LPARAM>(&key));
  }
};

// (lock, enabled) with and without a current device: the selector and the profile bar follow
// enabled only with lock; the key page's buttons are usable exactly while enabled is 0.
TEST_F(KeyCommands, DeviceSwitchingLockTable) {
  struct Case {
    int lock, enabled;
    bool selector, bar, keyButtons;  // expected, starting from all three disabled
  };
  const Case cases[] = {{1, 0, false, false, true}, {1, 1, true, true, false}, {0, 0, false, false, true},
                        {0, 1, false, false, false}};
  for (bool withDevice : {true, false}) {
    SCOPED_TRACE(withDevice ? "device" : "none");
    auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
    if (!withDevice) DeselectAll();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "lock " << c.lock << " enabled " << c.enabled);
      Window().GetPaintManager()->FindControl(L"device_select_layout")->SetEnabled(false);
      Bar(keyboard)->SetEnabled(false);
      Keys(keyboard)->EnableKeyButtons(false);
      Window().EnableDeviceSwitching(c.lock, c.enabled);
      EXPECT_EQ(SelectorEnabled(), c.selector);
      EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), c.enabled);
      // Without a current device its page is left alone.
      EXPECT_EQ(Bar(keyboard)->IsEnabled(), withDevice && c.bar);
      EXPECT_EQ(KeyButtonsEnabled(keyboard), withDevice && c.keyButtons);
    }
  }
}

TEST_F(KeyCommands, SaveAndWriteWithoutDeviceStillMoveTheFlag) {
  Window().ApplyKeyFunction();
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 0);
  Window().WriteKeysAndMacros();
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 1);
  Window().ShowDefaultKeyFunction();
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 0);
  Window().CancelKeyFunction();
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 1);
}

// Right Alt alone selects the Alt option with an empty key text and is sent as Alt alone; "A"
// with Ctrl chosen is sent as Ctrl+A; the key page's current record keeps its key code.
TEST_F(KeyCommands, KeyCaptureFromTheHook) {
  WriteTemplate(L"kb", {0x200004, 0x200005, 0x200006});
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  keyboard->real = true;
  keyboard->LoadProfile(1);
  keyboard->SelectKey(1);
  CKeySetControlUI* keys = Keys(keyboard);
  const KeyFunction key5{5, KeyFunctionType::Key, 0, 0x05, 0};
  keys->SetKeyFunction({key5, key5});
  FocusKeyEdit(keyboard);

  Capture(0x38, LLKHF_EXTENDED);  // right Alt
  EXPECT_EQ(keys->GetModifierOption(), 3);
  EXPECT_EQ(keys->GetEditText(KeySetControl::KeyTextEdit), L"");
  // The options name a modifier of either hand: the page sends the Alt bit.
  EXPECT_EQ(keyboard->GetKeyAssignments()[1].Assignment(), 0x200400u);
  EXPECT_EQ(keys->GetCurrentKeyFunction().keyCode, 5);
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 0);

  keys->SelectModifierOption(1);  // Ctrl
  Capture(0x1E, 0);                // A
  EXPECT_EQ(keys->GetModifierOption(), 1);
  EXPECT_EQ(keys->GetEditText(KeySetControl::KeyTextEdit), L"A");
  EXPECT_EQ(keyboard->GetKeyAssignments()[1].Assignment(), 0x200104u);

  // "A" with no option chosen: option 0 and the plain key.
  keys->SelectModifierOption(-1);
  Capture(0x1E, 0);
  EXPECT_EQ(keys->GetModifierOption(), 0);
  EXPECT_EQ(keyboard->GetKeyAssignments()[1].Assignment(), 0x200004u);
}

// A chord typed the natural way, and its keys let go in either order: what was held at the last
// press stays captured.
TEST_F(KeyCommands, KeyCaptureKeepsTheKeysHeldAtTheLastPress) {
  constexpr DWORD kLeftAlt = 0x38, kX = 0x2D;
  struct Case {
    const char* name;
    std::vector<std::pair<DWORD, WPARAM>> keys;
  };
  const Case cases[] = {
      {"Alt down, X down, X up, Alt up",
       {{kLeftAlt, WM_SYSKEYDOWN}, {kX, WM_SYSKEYDOWN}, {kX, WM_SYSKEYUP}, {kLeftAlt, WM_KEYUP}}},
      {"Alt down, X down, Alt up, X up",
       {{kLeftAlt, WM_SYSKEYDOWN}, {kX, WM_SYSKEYDOWN}, {kLeftAlt, WM_KEYUP}, {kX, WM_KEYUP}}},
  };
  WriteTemplate(L"kb", {0x200004, 0x200005});
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  keyboard->real = true;
  keyboard->LoadProfile(1);
  keyboard->SelectKey(1);
  CKeySetControlUI* keys = Keys(keyboard);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys->SelectModifierOption(-1);
    FocusKeyEdit(keyboard);
    for (const auto& [scan, message] : c.keys) Capture(scan, 0, message);
    EXPECT_EQ(keys->GetModifierOption(), 3);
    EXPECT_FALSE(keys->GetEditText(KeySetControl::KeyTextEdit).IsEmpty()) << "X's name, not Alt's empty text";
    EXPECT_EQ(keyboard->GetKeyAssignments()[1].Assignment(), 0x20041Bu) << "Alt+X";
  }
}

TEST_F(KeyCommands, KeyCaptureIgnoresUnknownKeysAndKeysOutsideTheEdit) {
  WriteTemplate(L"kb", {0x200004, 0x200005});
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  keyboard->real = true;
  keyboard->LoadProfile(1);
  keyboard->SelectKey(0);
  FocusKeyEdit(keyboard);
  Window().CancelKeyFunction();  // flag 1: a capture that acts sets it to 0

  Capture(0x7F, 0);  // no row has this scan code
  Capture(0x1E, LLKHF_EXTENDED);  // A has no extended form
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 1);

  Window().GetPaintManager()->SetFocus(Child(keyboard, L"macro_edit_macroname"));
  Capture(0x1E, 0);
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 1);
  EXPECT_EQ(keyboard->GetKeyAssignments()[0].Assignment(), 0x200004u);

  // The edit focused, but another window active: typed into another program.
  FocusKeyEdit(keyboard);
  ::SetActiveWindow(nullptr);
  Capture(0x1E, 0);
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 1);
}

// The upload's answer: 0 and -1 sync and save (-1 with its box), a count shows the formatted text,
// puts the key back to its default and sends that, and leaves the devices unswitchable.
TEST_F(KeyCommands, WriteKeysAndMacrosByUploadResult) {
  struct Case {
    int result;
    std::vector<std::wstring> boxes;
    Calls calls;
    BYTE switching;
  };
  const Case cases[] = {
      {0, {}, {"GetMacroList", "WriteMacro", "SyncMacros(0)", "SaveProfile"}, 1},
      {-1, {L"message_text_7"}, {"GetMacroList", "WriteMacro", "SyncMacros(0)", "SaveProfile"}, 1},
      // The translation's "%s" and "%n" stay as they are: only the first "%d" takes the count.
      {5, {L"%s 5 %n"}, {"GetMacroList", "WriteMacro"}, 0},
  };
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    keyboard->calls.clear();
    keyboard->macroResult = c.result;
    Window().EnableDeviceSwitching(0, 0);
    BoxAnswers boxes({1});
    Window().WriteKeysAndMacros();
    EXPECT_EQ(boxes.Texts(), c.boxes);
    for (const auto& b : boxes.Boxes()) EXPECT_FALSE(b.cancelShown);
    EXPECT_EQ(keyboard->calls, c.calls);
    EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), c.switching);
  }
}

// --- Recording.

class RecordingCommands : public KeyCommands {
 protected:
  test_support::InjectedInput input;  // before the window: hooks installed by it use this backend
  bool ProfileBarEnabled(COstrelUSBDevice* d) { return Bar(d)->IsEnabled(); }
  void SendKey(DWORD scanCode, DWORD vk, bool down) {
    KBDLLHOOKSTRUCT key{};
    key.scanCode = scanCode;
    key.vkCode = vk;
    key.flags = down ? 0 : LLKHF_UP;
    ::SendMessageW(host->Handle(), WM_HOOK_KEY_KBMACRO_MSG, down ? WM_KEYDOWN : WM_KEYUP, reinterpret_cast<LPARAM>(&key));
  }
  int Rows(COstrelUSBDevice* d) { return Child<CListUI>(d, L"macro_action_list")->GetCount(); }
  std::wstring Delay(COstrelUSBDevice* d, int row) {
    auto* r = dynamic_cast<CContainerUI*>(Child<CListUI>(d, L"macro_action_list")->GetItemAt(row));
    return r != nullptr && r->GetCount() == 3 ? r->GetItemAt(2)->GetText().str() : L"?";
  }
};

// The start button with the fixed time checked records with the fixed delay, through the hooks in
// mode 4, with the device selector and the profile bar locked; each way of stopping unhooks,
// stops the page, saves the macro and unlocks.
TEST_F(RecordingCommands, StartAndStop) {
  auto* mouse = Add<RecordingMouse>(kDeviceKindMouse, L"ms");
  WriteMacros(mouse, 1);
  enum class Stop { Button, Timer };
  for (Stop stop : {Stop::Button, Stop::Timer}) {
    SCOPED_TRACE(static_cast<int>(stop));
    Child<CCheckBoxUI>(mouse, L"macro_check_time")->SetCheck(true, false);
    Child(mouse, L"macro_fixed_time_edit")->SetText(L"50");
    Window().OnMacroRecordStart();
    EXPECT_EQ(CDeviceHook::Mode(), HOOK_MODE_MACRO);
    EXPECT_TRUE(CDeviceHook::KeyboardHooked());
    EXPECT_TRUE(CDeviceHook::MouseHooked());
    EXPECT_EQ(CDeviceHook::Target(), host->Handle());
    EXPECT_FALSE(SelectorEnabled());
    EXPECT_FALSE(ProfileBarEnabled(mouse));
    EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 0);

    const int before = Rows(mouse);
    env->Advance(7);
    SendKey(0x1E, 'A', true);
    SendKey(0x1E, 'A', false);
    ASSERT_EQ(Rows(mouse), before + 2);
    EXPECT_EQ(Delay(mouse, before), L"50") << "the fixed delay, not the 7 ms that passed";

    switch (stop) {
      case Stop::Button:
        Window().StopMacroRecording();
        break;
      case Stop::Timer:
        ::SetTimer(host->Handle(), TIMER_MACRO_REFRESH, 1, nullptr);
        env->Advance(2);
        DuiHost::Pump();
        break;
    }
    EXPECT_FALSE(CDeviceHook::KeyboardHooked());
    EXPECT_FALSE(CDeviceHook::MouseHooked());
    EXPECT_TRUE(SelectorEnabled());
    EXPECT_TRUE(ProfileBarEnabled(mouse));
    EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 1);
    // Saved: the macro's file holds the recorded event.
    const Json::Value macro = ReadJsonFile(UserFolder(mouse) + L"g0.mac");
    EXPECT_EQ(macro["Events"].size(), static_cast<Json::ArrayIndex>(before + 2));
  }
}

// The recorder selects and activates each row it adds; that opens no action menu while the user
// types and clicks elsewhere, whether the recording appends (the record button) or inserts after
// the selected row (the action menu's item). Once stopped, a row the user activates opens it.
TEST_F(RecordingCommands, RecordedRowsOpenNoActionMenuButTheUsersActivationDoes) {
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  WriteMacros(keyboard, 1);
  auto* list = Child<CListUI>(keyboard, L"macro_action_list");
  ASSERT_NE(list, nullptr);
  struct Way {
    const char* what;
    UINT message;  // what the hooks send for a key in that recording
    std::function<void()> start;
  };
  const Way ways[] = {
      {"record button", WM_HOOK_KEY_KBMACRO_MSG, [&] { Window().OnMacroRecordStart(); }},
      {"insert after the selected row", WM_HOOK_KEY_KBMACROLATER_MSG,
       [&] { Window().OnMenuCommand(L"redio_later_record_time"); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    if (list->GetCount() > 0) list->SelectItem(0, false, false);
    way.start();
    ASSERT_TRUE(CDeviceHook::KeyboardHooked()) << "recording";
    const int before = list->GetCount();
    for (bool down : {true, false}) {
      KBDLLHOOKSTRUCT key{};
      key.scanCode = 0x1E;
      key.vkCode = 'A';
      key.flags = down ? 0 : LLKHF_UP;
      ::SendMessageW(host->Handle(), way.message, down ? WM_KEYDOWN : WM_KEYUP, reinterpret_cast<LPARAM>(&key));
    }
    DuiHost::Pump();
    ASSERT_EQ(list->GetCount(), before + 2) << "both events recorded";
    EXPECT_EQ(CMainWndTestAccess::MacroActionMenu(Window()), nullptr) << "a menu opened while recording";
    Window().StopMacroRecording();
  }
  // The user's own double click (or Enter) on a row.
  ASSERT_TRUE(list->GetItemAt(0)->Activate());
  EXPECT_NE(CMainWndTestAccess::MacroActionMenu(Window()), nullptr);
}

TEST_F(RecordingCommands, RefusedOrFailedStartLeavesTheDevicesSwitchable) {
  auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  WriteMacros(keyboard, 1);
  // The page refuses to record with follow-mouse checked over a list that has actions.
  Child<CCheckBoxUI>(keyboard, L"macro_follow_mouse")->SetCheck(true, false);
  {
    BoxAnswers boxes;  // the page's own refusal box
    Window().OnMacroRecordStart();
  }
  EXPECT_FALSE(CDeviceHook::KeyboardHooked());
  EXPECT_TRUE(SelectorEnabled());
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 1);
  Child<CCheckBoxUI>(keyboard, L"macro_follow_mouse")->SetCheck(false, false);

  // The hooks cannot be installed: the page stops again and nothing is locked.
  input.FailMouse(true);
  Window().OnMacroRecordStart();
  EXPECT_FALSE(CDeviceHook::KeyboardHooked());
  EXPECT_FALSE(CDeviceHook::MouseHooked());
  EXPECT_TRUE(SelectorEnabled());
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 1);
  EXPECT_TRUE(Child(keyboard, L"macro_btn_starredio")->IsVisible()) << "the page is not recording";
  input.FailMouse(false);

  // Without a keyboard or mouse page nothing records, so no hook goes in.
  DeselectAll();
  Window().OnMacroRecordStart();
  EXPECT_FALSE(CDeviceHook::KeyboardHooked());
}

// --- The macro list and the keys that name its macros.

// Keys 0..4 run macro 0, 1, 3, the default and macro 1 (repeat form); defaults are plain keys.
std::vector<DWORD> MacroKeys() { return {0x700000, 0x700100, 0x700300, 0x200005, 0x710102}; }

class MacroListCommands : public KeyCommands {
 protected:
  // A keyboard with macros 0..3, its loaded profile and a second profile naming the same macros.
  RecordingKeyboard* MakeKeyboard() {
    WriteTemplate(L"kb", {0x200004, 0x200005, 0x200006, 0x200007, 0x200008});
    auto* keyboard = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
    keyboard->real = true;
    WriteMacros(keyboard, 4);
    Bar(keyboard)->NewProfile();  // profile 2, from the template
    SetKeys(ProfilePath(keyboard, 1), MacroKeys());
    SetKeys(ProfilePath(keyboard, 0), MacroKeys());
    keyboard->LoadProfile(1);
    Macros(keyboard)->LoadMacroConfig();
    return keyboard;
  }
  static void SetKeys(const std::wstring& path, const std::vector<DWORD>& assignments) {
    Json::Value document = ReadJsonFile(path);
    for (size_t i = 0; i < assignments.size(); ++i)
      document["Device"][0]["KeyList"][static_cast<Json::ArrayIndex>(i)]["Assignment"] = static_cast<int>(assignments[i]);
    WriteJsonFile(path, document);
  }
  static std::vector<DWORD> FileKeys(const std::wstring& path) {
    std::vector<DWORD> keys;
    const Json::Value document = ReadJsonFile(path);
    for (const Json::Value& item : document["Device"][0]["KeyList"]) keys.push_back(item["Assignment"].asUInt());
    return keys;
  }
  static std::vector<DWORD> KeyList(RecordingKeyboard* keyboard) {
    std::vector<DWORD> keys;
    for (const KeyListEntry& e : keyboard->GetKeyAssignments()) keys.push_back(e.Assignment());
    return keys;
  }
  void SelectMacro(COstrelUSBDevice* d, int i) { Child<CListUI>(d, L"macro_name_list")->SelectItem(i, false); }
};

TEST_F(MacroListCommands, DeleteRenumbersThisAndOtherProfiles) {
  RecordingKeyboard* keyboard = MakeKeyboard();
  const std::wstring other = ProfilePath(keyboard, 1);
  SelectMacro(keyboard, 1);
  keyboard->calls.clear();
  BoxAnswers boxes({1, 1});
  Window().DeleteMacro();
  EXPECT_EQ(boxes.Texts(), (std::vector<std::wstring>{L"message_text_4", L"message_text_2"}));
  // Macro 1's keys are back on their defaults, macro 3 is now 2, macro 0 stays.
  const std::vector<DWORD> after = {0x700000, 0x200005, 0x700200, 0x200005, 0x200008};
  EXPECT_EQ(KeyList(keyboard), after);
  EXPECT_EQ(FileKeys(ProfilePath(keyboard, 0)), after) << "the loaded profile is saved";
  EXPECT_EQ(FileKeys(other), after);
  EXPECT_EQ(Child<CListUI>(keyboard, L"macro_name_list")->GetCount(), 3);
  EXPECT_EQ(ReadJsonFile(UserFolder(keyboard) + L"macro.config")["MacroInfo"].size(), 3u);
  // The device got the renumbered keys with the shorter macro list.
  EXPECT_NE(std::find(keyboard->calls.begin(), keyboard->calls.end(), "SyncMacros(0)"), keyboard->calls.end());
}

TEST_F(MacroListCommands, DeleteCancelledAtEitherBoxChangesNothing) {
  for (const std::vector<int>& answers : {std::vector<int>{0}, std::vector<int>{1, 0}}) {
    SCOPED_TRACE(answers.size());
    RecordingKeyboard* keyboard = MakeKeyboard();
    SelectMacro(keyboard, 1);
    BoxAnswers boxes(answers);
    Window().DeleteMacro();
    EXPECT_EQ(boxes.Boxes().size(), answers.size());
    EXPECT_EQ(KeyList(keyboard), MacroKeys());
    EXPECT_EQ(FileKeys(ProfilePath(keyboard, 1)), MacroKeys());
    EXPECT_EQ(ReadJsonFile(UserFolder(keyboard) + L"macro.config")["MacroInfo"].size(), 4u);
    TearDown();
    SetUp();
  }
}

// A macro list that cannot be written deletes nothing, so no key is renumbered.
TEST_F(MacroListCommands, UnwritableMacroListChangesNoReference) {
  RecordingKeyboard* keyboard = MakeKeyboard();
  const std::wstring user = UserFolder(keyboard);
  // "macro.config" is a folder now: the list cannot be replaced.
  ::DeleteFileW((user + L"macro.config").c_str());
  ::CreateDirectoryW((user + L"macro.config").c_str(), nullptr);
  Macros(keyboard)->LoadMacroConfig();
  SelectMacro(keyboard, 1);
  BoxAnswers boxes({1, 1});
  Window().DeleteMacro();
  EXPECT_EQ(KeyList(keyboard), MacroKeys());
  EXPECT_EQ(FileKeys(ProfilePath(keyboard, 1)), MacroKeys());
}

// A count from the upload leaves the device on the old keys, but the renumbered ones are saved.
TEST_F(MacroListCommands, DeleteSavesTheProfileWhateverTheUploadAnswers) {
  RecordingKeyboard* keyboard = MakeKeyboard();
  keyboard->macroResult = 3;
  SelectMacro(keyboard, 3);
  BoxAnswers boxes({1, 1, 1});
  Window().DeleteMacro();
  const std::vector<DWORD> after = {0x700000, 0x700100, 0x200006, 0x200005, 0x710102};
  EXPECT_EQ(FileKeys(ProfilePath(keyboard, 0)), after);
  EXPECT_EQ(boxes.Texts().back(), L"%s 3 %n");
}

TEST_F(MacroListCommands, RenameRefusalsAndNames) {
  RecordingKeyboard* keyboard = MakeKeyboard();
  CComboUI* combo = Child<CComboUI>(keyboard, L"keyset_macro_combo");
  combo->RemoveAll();
  for (int i = 0; i < 4; ++i) Keys(keyboard)->AddMacroComboItem((L"m" + std::to_wstring(i)).c_str());
  struct Case {
    const wchar_t* name;
    std::vector<std::wstring> boxes;
    std::wstring shown;  // the name edit afterwards, the macro's name in the list
  };
  const Case cases[] = {
      {L"", {L"message_text_5_1"}, L"m1"},
      {L" x", {L"message_text_5_2"}, L"m1"},
      {L"m2", {L"message_text_5"}, L"m1"},
      {L"a/b", {L"message_text_36"}, L"a/b"},  // the page's own box; the edit is left
      {L"message_text_5", {}, L"message_text_5"},
      {L"grün", {}, L"grün"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectMacro(keyboard, 1);
    Child(keyboard, L"macro_edit_macroname")->SetText(c.name);
    BoxAnswers boxes;
    Window().RenameMacro();
    EXPECT_EQ(boxes.Texts(), c.boxes);
    EXPECT_EQ(Child(keyboard, L"macro_edit_macroname")->GetText().str(), c.shown);
    const bool renamed = c.boxes.empty();
    if (renamed) {
      EXPECT_EQ(combo->GetItemAt(1)->GetText().str(), c.name);
      EXPECT_EQ(Utf8ToWide(ReadJsonFile(UserFolder(keyboard) + L"macro.config")["MacroInfo"][1]["MacroName"].asCString()),
                c.name);
    }
  }
}

// A name the macro list cannot store is reported; the edit and the key page keep the old name.
TEST_F(MacroListCommands, ARenameThatCannotBeStoredIsReported) {
  RecordingKeyboard* keyboard = MakeKeyboard();
  CComboUI* combo = Child<CComboUI>(keyboard, L"keyset_macro_combo");
  combo->RemoveAll();
  for (int i = 0; i < 4; ++i) Keys(keyboard)->AddMacroComboItem((L"m" + std::to_wstring(i)).c_str());
  SelectMacro(keyboard, 1);
  const std::wstring user = UserFolder(keyboard);
  ::DeleteFileW((user + L"macro.config").c_str());
  ::CreateDirectoryW((user + L"macro.config").c_str(), nullptr);
  Child(keyboard, L"macro_edit_macroname")->SetText(L"new");
  BoxAnswers boxes;
  Window().RenameMacro();
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"rename_erro_text"});
  EXPECT_EQ(Child(keyboard, L"macro_edit_macroname")->GetText().str(), L"m1");
  EXPECT_EQ(combo->GetItemAt(1)->GetText().str(), L"m1");
}

TEST_F(MacroListCommands, AddNeedsConfirmation) {
  RecordingKeyboard* keyboard = MakeKeyboard();
  CComboUI* combo = Child<CComboUI>(keyboard, L"keyset_macro_combo");
  const int items = combo->GetCount();
  {
    BoxAnswers boxes({0});
    Window().AddMacro();
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"message_text_29"});
  }
  EXPECT_EQ(combo->GetCount(), items);
  {
    BoxAnswers boxes({1});
    Window().AddMacro();
  }
  ASSERT_EQ(combo->GetCount(), items + 1);
  EXPECT_EQ(combo->GetItemAt(items)->GetText().str(), L"macro_1");
  EXPECT_EQ(ReadJsonFile(UserFolder(keyboard) + L"macro.config")["MacroInfo"].size(), 5u);
}

}  // namespace
}  // namespace pellix::test
