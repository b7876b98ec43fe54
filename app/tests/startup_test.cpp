// Start-up and shutdown order with a recording fake, each failure's exit code, and the control
// classes start-up registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/control_classes.h"
#include "app/startup.h"
#include "platform/dui/dui.h"

namespace {

// Stands in for the real system: every step only adds its name to calls, and the flags decide
// which steps fail. RunProgram can thus be checked by comparing the list alone.
class RecordingSystem : public IStartupSystem {
 public:
  std::vector<std::string> calls;
  // All true gives a complete run; a test clears one of them to make that step fail.
  bool crashDump = true, lock = true, dataFolder = true, window = true;

  void SetInstance(HINSTANCE) override { calls.push_back("SetInstance"); }
  // Reports failure in every test, and the full run still goes on to the end, so a missing private
  // font must not stop the start.
  bool LoadPrivateFont() override { return Call("LoadPrivateFont", false); }
  void UnloadPrivateFont() override { calls.push_back("UnloadPrivateFont"); }
  bool InitializeCom() override { return Call("InitializeCom", true); }
  void UninitializeCom() override { calls.push_back("UninitializeCom"); }
  bool CreateCrashDump() override { return Call("CreateCrashDump", crashDump); }
  void FreeCrashDump() override { calls.push_back("FreeCrashDump"); }
  void RegisterShowMessage() override { calls.push_back("RegisterShowMessage"); }
  bool TakeInstanceLock() override { return Call("TakeInstanceLock", lock); }
  void ReleaseInstanceLock() override { calls.push_back("ReleaseInstanceLock"); }
  void BroadcastShow() override { calls.push_back("BroadcastShow"); }
  bool CheckUserDataFolder() override { return Call("CheckUserDataFolder", dataFolder); }
  void EnsureRegistryKey() override { calls.push_back("EnsureRegistryKey"); }
  void WriteStartLog() override { calls.push_back("WriteStartLog"); }
  void LoadFontFolder() override { calls.push_back("LoadFontFolder"); }
  void SetUiInstance() override { calls.push_back("SetUiInstance"); }
  void LoadSkinResources() override { calls.push_back("LoadSkinResources"); }
  void RegisterGuidMessages() override { calls.push_back("RegisterGuidMessages"); }
  void StartSessionServices() override { calls.push_back("StartSessionServices"); }
  void StopSessionServices() override { calls.push_back("StopSessionServices"); }
  bool CreateMainWindow() override { return Call("CreateMainWindow", window); }
  int RunMessageLoop() override { return Call("RunMessageLoop", true) ? 0 : 0; }
  void DeleteMainWindow() override { calls.push_back("DeleteMainWindow"); }
  void ReleaseResources() override { calls.push_back("ReleaseResources"); }

  // Gives the position of the first such call, or -1 when there was none.
  int Index(const std::string& call) const {
    auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
  }
  bool Has(const std::string& call) const { return Index(call) >= 0; }

 private:
  // Records before it answers, so a step that fails is in the list as well.
  bool Call(const char* name, bool result) {
    calls.push_back(name);
    return result;
  }
};

TEST(StartupTest, ARunPreparesInOrderAndUndoesInReverse) {
  RecordingSystem s;
  EXPECT_EQ(RunProgram(s), 0);
  const std::vector<std::string> expected = {
      "SetInstance", "LoadPrivateFont", "InitializeCom", "CreateCrashDump", "RegisterShowMessage",
      "TakeInstanceLock", "EnsureRegistryKey", "WriteStartLog", "LoadFontFolder", "SetUiInstance",
      "LoadSkinResources", "RegisterGuidMessages", "CheckUserDataFolder", "StartSessionServices",
      "CreateMainWindow", "RunMessageLoop", "DeleteMainWindow", "StopSessionServices", "ReleaseResources",
      "FreeCrashDump", "UninitializeCom", "ReleaseInstanceLock", "UnloadPrivateFont"};
  // Compares the whole list, so an extra, missing or moved call fails the test. Undoing mirrors
  // the start: the window is made after the session services start and deleted before they stop.
  EXPECT_EQ(s.calls, expected);
}

TEST(StartupTest, EachFailureEndsWithItsCodeAndUndoesWhatWasDone) {
  struct Case {
    const char* what;
    // The lambdas in the table capture nothing, which is what lets them convert to this plain
    // function pointer.
    void (*set)(RecordingSystem&);
    // A second instance ends with 0 because it is no error; the other failures end with 1.
    int code;
    bool window;     // a main window was asked for
    // False for the crash-dump case too, because that step fails before the lock is tried.
    bool lockHeld;   // the lock was taken (and is released)
  };
  const Case cases[] = {
      {"no crash-dump object", [](RecordingSystem& s) { s.crashDump = false; }, 1, false, false},
      {"a second instance", [](RecordingSystem& s) { s.lock = false; }, 0, false, false},
      {"no user data folder", [](RecordingSystem& s) { s.dataFolder = false; }, 1, false, true},
      {"no main window or skin", [](RecordingSystem& s) { s.window = false; }, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh recorder for each case, so neither calls nor cleared flags carry over.
    RecordingSystem s;
    c.set(s);
    EXPECT_EQ(RunProgram(s), c.code);
    EXPECT_EQ(s.Has("CreateMainWindow"), c.window);
    EXPECT_FALSE(s.Has("RunMessageLoop"));
    EXPECT_EQ(s.Has("ReleaseInstanceLock"), c.lockHeld);
    // The broadcast is expected exactly when the lock was refused, to make the running instance
    // show itself.
    EXPECT_EQ(s.Has("BroadcastShow"), !s.lock);
    // Unloading the font comes last on every failure path, although loading it reported false.
    EXPECT_EQ(s.calls.back(), "UnloadPrivateFont");
    // Not every path has to free the crash dump. Without this guard a missing call would have
    // index -1 and pass the comparison unnoticed.
    if (s.Has("FreeCrashDump")) {
      EXPECT_LT(s.Index("FreeCrashDump"), s.Index("UnloadPrivateFont"));
    }
  }
}

TEST(StartupTest, TheControlClassesAreRegisteredInTheirOrder) {
  // The order counts as well as the names, so a newly registered class has to be added here at its
  // own place.
  const std::vector<std::wstring> expected = {
      L"CCircleProgressUI", L"CChartViewUI", L"CWndUI", L"CSelectPanelUI", L"CDeviceKeyButtonUI",
      L"CCloudShareListItemUI", L"CUpdateInfoListItemUI", L"CDeviceOptionUI", L"CMpDevicePowerUI",
      L"CComboEditContainerElementUI", L"CHandImgButtonUI", L"CHandImgSelectButtonUI", L"CRedioMacroButtonUI",
      L"CAudioRecordUI", L"CLightControlUI", L"CMacroControlUI", L"CKeySetControlUI", L"CDeviceProfileUI",
      L"CShootControlUI", L"CMagicControlUI", L"CCheckBoxGroupParentUI", L"COptionGroupThisUI",
      L"CVoice6533ControlUI", L"COstrelUSBDevice", L"COstrelMousePadDevice", L"COstrelHS6533Device"};
  std::vector<std::wstring> names;
  for (const auto& c : RegisteredControlClasses()) names.emplace_back(c.className);
  EXPECT_EQ(names, expected);
}

TEST(StartupTest, EveryRegisteredClassBuildsItsControl) {
  // Has to come first, since the factory finds a class by its registered name.
  RegisterControlClasses();
  for (const auto& c : RegisteredControlClasses()) {
    SCOPED_TRACE(DuiLib::CDuiString(c.className).str().size());
    DuiLib::CControlUI* control = DuiLib::CControlFactory::GetInstance()->CreateControl(c.className);
    ASSERT_NE(control, nullptr);
    // The builder makes the same class from the name.
    DuiLib::CControlUI* direct = c.factory();
    ASSERT_NE(direct, nullptr);
    EXPECT_STREQ(control->GetClass(), direct->GetClass());
    // Both controls belong to the test, as neither was added to a parent that would delete it.
    delete control;
    delete direct;
  }
}

}  // namespace

#include <cstdlib>

#include "app/data_folders.h"
#include "device_core/ostrel_usb_device.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"

namespace {

// Sets or clears environment variables for a scope.
class EnvOverride {
 public:
  void Set(const char* name, const char* value) {
    // Only the first Set of a name saves the old value; a later one would otherwise save the
    // test's own value and restore that.
    if (!m_saved.count(name)) {
      const char* old = std::getenv(name);
      // An empty optional means the variable was not set, which is different from set to "". The
      // text is copied because the pointer from getenv may not survive the setenv below.
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
  }
  // Puts back the saved values and unsets the variables that did not exist before.
  ~EnvOverride() {
    for (auto& [name, value] : m_saved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1); else ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> m_saved;
};

TEST(DataFolderTest, AnUnknownOrUnusableFolderGivesNoneAndNothingIsMade) {
  pellix::test::TempFolder temp;
  // The cases append names directly, so this relies on the path ending in a separator.
  const std::string base = platform::ToUtf8(temp.Path());
  // A regular file, so "a-file/data" cannot be created as a folder beneath it.
  temp.Write(L"a-file", "x");
  struct Case {
    const char* what;
    std::string data;  // $XDG_DATA_HOME ("" unset)
    std::string home;  // $HOME ("" unset)
    bool usable;
  };
  const Case cases[] = {
      {"relative data folder, no home", "relative/data", "", false},
      {"nothing set", "", "", false},
      {"a file in the way", base + "a-file/data", "", false},
      {"home only", "", base + "home", true},
      {"data folder", base + "data", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives for one pass of the loop, so each case starts from the real environment.
    EnvOverride env;
    env.Set("XDG_DATA_HOME", c.data.empty() ? nullptr : c.data.c_str());
    env.Set("HOME", c.home.empty() ? nullptr : c.home.c_str());
    COstrelUSBDevice device;
    device.SetDeviceName(L"keyboard");
    const std::wstring folder = GetUserDataFolder();
    EXPECT_EQ(!folder.empty(), c.usable);
    // The device library works out the folder for itself and has to agree with the program on
    // whether there is one.
    EXPECT_EQ(!device.GetUserDataFolder().IsEmpty(), c.usable);
    if (c.usable) {
      // 16 is the length of the expected ending, both slashes included.
      EXPECT_EQ(folder.substr(folder.size() - 16), L"/Brevik R210-NX/");
      EXPECT_TRUE(::PathFileExistsW(folder.c_str()));
    }
  }
  // An empty base joined with the folder name would have ended up here, in the root.
  EXPECT_FALSE(::PathFileExistsW(L"/Brevik R210-NX"));
  // The relative case would have made this folder in the working directory.
  EXPECT_FALSE(::PathFileExistsW(L"relative"));
}

}  // namespace
