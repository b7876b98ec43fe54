// Fixtures of the main window's command tests: the real CMainWnd headless from a small skin (with
// the message box and a language file), device objects of each kind that record the operations
// the commands call, their pages built from an inline layout, and a helper that answers the modal
// message boxes a command opens.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_wnd_commands.h"
#include "app/tests/main_window_test_support.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_device.h"
#include "pages/device_profile_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/macro_control_ui.h"
#include "pages/shoot_control_ui.h"

namespace pellix::test {

// Answers the modal message boxes opened while it lives, in order: answers[i] for the i-th box
// (1 confirm, 0 cancel); boxes past the list are cancelled. Each box's text (a language key or a
// plain text, as the opener gave it) and whether it offered cancel are kept.
class BoxAnswers {
 public:
  struct Box {
    std::wstring text;
    bool cancelShown = false;
  };
  explicit BoxAnswers(std::vector<int> answers = {});
  ~BoxAnswers();
  BoxAnswers(const BoxAnswers&) = delete;
  BoxAnswers& operator=(const BoxAnswers&) = delete;
  const std::vector<Box>& Boxes() const { return m_boxes; }
  // The texts alone.
  std::vector<std::wstring> Texts() const;

 private:
  void Poll();
  HWND m_helper = nullptr;
  std::vector<int> m_answers;
  std::vector<Box> m_boxes;
  int m_idle = 0;
};

// A device class whose operations the commands call are recorded in calls (with their
// arguments) and answered by script; with real set, the profile operations also run the device
// class's own (LoadProfile, SaveProfile, LoadLists, SelectKey, RefreshKeyList).
template <class Base>
class Recording : public Base {
 public:
  explicit Recording(int kind) { this->SetKind(kind, 0); }
  std::vector<std::string> calls;
  int macroResult = 0;  // WriteMacro's answer
  bool real = false;

  int LoadProfile(int flag) override {
    Log("LoadProfile(" + std::to_string(flag) + ")");
    return real ? Base::LoadProfile(flag) : 1;
  }
  void RefreshKeyList() override {
    Log("RefreshKeyList");
    if (real) Base::RefreshKeyList();
  }
  void RefreshPage(int flag) override { Log("RefreshPage(" + std::to_string(flag) + ")"); }
  int WriteSettings(int a, int b, int c, int w, int h) override {
    Log("WriteSettings(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
        std::to_string(w) + "," + std::to_string(h) + ")");
    return 1;
  }
  std::vector<int> GetMacroList() override {
    Log("GetMacroList");
    return {};
  }
  int WriteMacro(const std::vector<int>&) override {
    Log("WriteMacro");
    return macroResult;
  }
  int SyncMacros(int page) override {
    Log("SyncMacros(" + std::to_string(page) + ")");
    return 1;
  }
  void SaveProfile() override {
    Log("SaveProfile");
    if (real) Base::SaveProfile();
  }
  void RestoreDefaults() override { Log("RestoreDefaults"); }
  int ApplyProfile() override {
    Log("ApplyProfile");
    return 1;
  }
  void LoadLists() override {
    Log("LoadLists");
    if (real) Base::LoadLists();
  }
  void ShowFunctionPage(int page) override {
    Log("ShowFunctionPage(" + std::to_string(page) + ")");
    this->m_functionPage = page;
  }
  void SelectKey(int key) override {
    Log("SelectKey(" + std::to_string(key) + ")");
    if (real) Base::SelectKey(key);
  }

 private:
  void Log(std::string call) { calls.push_back(std::move(call)); }
};

using RecordingKeyboard = Recording<COstrelKeyboardDevice>;
using RecordingMouse = Recording<COstrelMouseDevice>;
using RecordingDevice = Recording<COstrelUSBDevice>;

// The language texts of the command tests' language file.
inline constexpr char kMessage16[] = "%s %d %n";

// The main window with the message box skin and a language file, and devices added to it.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CMainWnd& Window() { return host->Window(); }
  // A device page of the layout below (key page, macro page, gun page, profile bar, function
  // tabs) around a device object of the kind, named name, shown and selected in a tab of its own
  // (every other tab deselected). Its profile bar lists the profiles of its user data folder
  // (made from DefaultData/<name>.Json, see WriteTemplate) and its macro page reads its
  // "macro.config".
  template <class D>
  D* Add(int kind, const std::wstring& name) {
    auto* device = new D(kind);
    AddPage(device, name);
    return device;
  }
  void AddPage(COstrelUSBDevice* device, const std::wstring& name);
  // Makes the device's tab the selected one.
  void Select(COstrelUSBDevice* device);
  void DeselectAll();
  // The default profile of a device: a KeyList of the assignments (current = default).
  void WriteTemplate(const std::wstring& name, const std::vector<DWORD>& assignments);
  // "macro.config" of the device with macros named m0, m1 ... (Guids g0 ...), each with one event;
  // the macro page shows the first.
  void WriteMacros(COstrelUSBDevice* device, int count);
  std::wstring UserFolder(COstrelUSBDevice* device) { return device->GetUserDataFolder().str(); }
  // The file of profile i of the device's profile bar.
  std::wstring ProfilePath(COstrelUSBDevice* device, int i) {
    ProfileBarOf(device)->GetProfileCount();
    return ProfileBarOf(device)->GetProfilePath(i).str();
  }

  CKeySetControlUI* Keys(COstrelUSBDevice* d) { return KeySetPageOf(d); }
  CMacroControlUI* Macros(COstrelUSBDevice* d) { return MacroPageOf(d); }
  CDeviceProfileUI* Bar(COstrelUSBDevice* d) { return ProfileBarOf(d); }
  template <class T = DuiLib::CControlUI>
  T* Child(COstrelUSBDevice* d, const wchar_t* name) {
    return dynamic_cast<T*>(Window().GetPaintManager()->FindSubControlByName(d, name));
  }

  std::unique_ptr<MainWindowEnvironment> env;
  std::unique_ptr<MainWindowHost> host;
};

}  // namespace pellix::test
