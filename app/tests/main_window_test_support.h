// A real CMainWnd on the headless backend, built from a small skin in a folder of its own, with
// the stepping clock and private data and configuration folders (the registry file among them).
#pragma once

#include <memory>
#include <string>

#include "app/main_wnd.h"
#include "tests/support/dui_support.h"

class CDeviceOptionUI;

// Reaches the window's protected state.
class CMainWndTestAccess {
 public:
  static std::vector<COstrelUSBDevice*>& Keyboards(CMainWnd& w) { return w.m_keyboardDevices; }
  static std::vector<COstrelUSBDevice*>& Mice(CMainWnd& w) { return w.m_mouseDevices; }
  static std::vector<COstrelUSBDevice*>& Pads(CMainWnd& w) { return w.m_padDevices; }
  static std::vector<COstrelUSBDevice*>& Headsets(CMainWnd& w) { return w.m_headsetDevices; }
  static DuiLib::CTrayIcon& Tray(CMainWnd& w) { return w.m_trayIcon; }
  static void SetSetWnd(CMainWnd& w, HWND h) { w.m_hSetWnd = h; }
  static HWND SetWnd(CMainWnd& w) { return w.m_hSetWnd; }
  static HWND AboutWnd(CMainWnd& w) { return w.m_hAboutWnd; }
  static HWND ColorWnd(CMainWnd& w) { return w.m_hColorWnd; }
  static HWND MusicWnd(CMainWnd& w) { return w.m_hMusicWnd; }
  static DuiLib::CMenuWnd* TrayMenu(CMainWnd& w) { return w.m_trayMenu; }
  static DuiLib::CMenuWnd* MacroActionMenu(CMainWnd& w) { return w.m_macroActionMenu; }
  static bool HotPlugStarted(CMainWnd& w) { return w.m_threads[kHotPlugSlot] != nullptr; }
  static std::vector<HidInterfaceRecord>& Found(CMainWnd& w) { return w.m_foundDevices; }
  static int& CurrentKeyboard(CMainWnd& w) { return w.m_currentKeyboard; }
  static const std::array<int, 25>& Bands(CMainWnd& w) { return w.m_keyboardBands; }
  static DuiLib::CDuiString& AudioFilePath(CMainWnd& w) { return w.m_audioFilePath; }
  static std::mutex& FoundMutex(CMainWnd& w) { return w.m_foundDevicesMutex; }
  static int& MacroRecording(CMainWnd& w) { return w.m_macroRecording; }
  static int SelectedTab(CMainWnd& w) { return w.m_selectedTab; }
  // Ends the window's hot-plug thread (a test then runs the scan itself).
  static void StopHotPlug(CMainWnd& w) {
    HANDLE thread = w.m_threads[kHotPlugSlot];
    if (!thread) return;
    ::SetEvent(w.m_stopEvents[kHotPlugSlot]);
    JoinThread(thread);
    ::CloseHandle(thread);
    w.m_threads[kHotPlugSlot] = nullptr;
  }
};

namespace pellix::test {

// A device object the tests control: kind, light-mode list and a count of settings writes.
class FakeDevice : public COstrelUSBDevice {
 public:
  FakeDevice(int kind, std::vector<int> modeCodes) {
    SetKind(kind, 0);
    m_lightModeCodes = std::move(modeCodes);
  }
  int WriteSettings(int, int, int, int, int) override {
    ++writes;
    return 1;
  }
  void SaveProfile() override { ++saves; }
  int writes = 0;
  int saves = 0;
};

// The environment: folders, registry, resource path, the registered messages.
class MainWindowEnvironment {
 public:
  MainWindowEnvironment();
  ~MainWindowEnvironment();
  TempFolder& Folder() { return m_folder; }
  // Writes DefaultData/Language.config.
  void WriteLanguageConfig(const std::string& json);
  void Advance(std::uint32_t ms) { m_dui.Advance(ms); }
  // The registry value of the product key, or -1 when absent.
  long long RegistryValue(const wchar_t* name);
  void SetRegistryValue(const wchar_t* name, DWORD value);

 private:
  DuiEnvironment m_dui;
  TempFolder m_folder;
  std::string m_oldData, m_oldConfig;
  bool m_hadData = false, m_hadConfig = false;
};

// The window, created and initialised (windowinit ran); destroyed at the end.
class MainWindowHost {
 public:
  MainWindowHost();
  ~MainWindowHost();
  CMainWnd& Window() { return *m_window; }
  HWND Handle() { return m_window->GetHWND(); }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return ::SendMessageW(Handle(), msg, w, l); }
  // A device shown and selected in its own tab, listed by its kind.
  FakeDevice* AddCurrentDevice(int kind, std::vector<int> modeCodes);
  // A tab of its own for a device page of the window, the device listed by its kind; the tab
  // selected when select is true.
  CDeviceOptionUI* AddDeviceTab(COstrelUSBDevice* device, bool select);
  void Destroy();

 private:
  std::unique_ptr<CMainWnd> m_window;
};

}  // namespace pellix::test
