// The modal windows the main window opens, the list of updatable items handed to the settings
// window, and the open and save file dialogs of the main window's commands.
#include <functional>
#include <vector>

#include "app/about_wnd.h"
#include "app/color_select_wnd.h"
#include "app/main_wnd.h"
#include "app/main_wnd_commands.h"
#include "app/music_wnd.h"
#include "app/set_wnd.h"
#include "device_core/text_helpers.h"
#include "devices/mouse_device.h"
#include "pages/device_option_ui.h"
#include "platform/dui/file_dialog.h"

using namespace DuiLib;

const std::array<UpdateRecord, kModelTableRows> ModelTable = {{
    {1, 0, L"ZT40A17", L"MS", L""},
    {1, 0, L"ZT40A16", L"KB", L""},
    {2, 0, L"ZT40A09_1", L"Brevik R180-GP Wired Mechanical Keyboard", L""},
    {0, 0, L"ALL", L"AP", L"V0100"},
}};

namespace {

// A mouse's DPI stages.
constexpr int kDpiStageCount = 5;
// Buffers of the two dialogs, in characters.
constexpr DWORD kOpenPathChars = 65535;
constexpr DWORD kSavePathChars = 26261;

// The dialog's answer as it returned it; false when cancelled.
bool RunFileDialog(bool save, LPCTSTR filter, HWND owner, CDuiString& path) {
  std::vector<wchar_t> buffer(save ? kSavePathChars : kOpenPathChars, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = L"";
  ofn.lpstrDefExt = L"*.*";
  ofn.Flags = OFN_READONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER | (save ? 0 : OFN_LONGNAMES);
  const BOOL ok = save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn);
  if (!ok) return false;
  path = buffer.data();
  return true;
}

}  // namespace

bool CMainWnd::OpenFileDialog(LPCTSTR filter, HWND owner, CDuiString& path) {
  if (!RunFileDialog(false, filter, owner, path)) return false;
  std::vector<wchar_t> longPath(kOpenPathChars, L'\0');
  const DWORD n = ::GetLongPathNameW(path.GetData(), longPath.data(), static_cast<DWORD>(longPath.size()));
  const std::wstring chosen = n > 0 && n < longPath.size() ? std::wstring(longPath.data(), n) : path.str();
  m_lastFileBaseName = GetFileBaseName(chosen).c_str();
  return true;
}

bool CMainWnd::SaveFileDialog(LPCTSTR filter, HWND owner, CDuiString& path) {
  return RunFileDialog(true, filter, owner, path);
}

namespace {

// Every secondary window of the main window: a popup tool window over it, at (0, 0) and then
// centred. The handle slot is set while the window runs and cleared when ShowModal returns.
template <class Window>
UINT RunSubWindow(Window& window, HWND parent, HWND& slot, LPCTSTR title, int width, int height,
                  const std::function<void(Window&)>& prepare) {
  if (window.Create(parent, title, WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, width, height) == nullptr) return 0;
  slot = window.GetHWND();
  prepare(window);
  window.CenterWindow();
  const UINT result = window.ShowModal();
  slot = nullptr;
  return result;
}

// The version of a device tab's interface: that of the receiver while the link is wireless,
// else of the cable; 0 without a device or with its link closed.
DWORD InterfaceVersion(COstrelUSBDevice* device) {
  if (device == nullptr) return 0;
  CDeviceLink& link = device->GetCommandLink();
  if (!link.IsOpen()) return 0;
  const CHidDevice& hid = link.IsWireless() ? link.GetReceiverInterface() : link.GetWiredInterface();
  return hid.GetAttributes().VersionNumber;
}

}  // namespace

void CMainWnd::ShowSetWnd(int) {
  // The flag has no effect.
  if (m_hSetWnd != nullptr) return;
  CSetWnd window;
  RunSubWindow<CSetWnd>(window, m_hWnd, m_hSetWnd, L"SetWnd", 630, 500, [this](CSetWnd& w) {
    w.SetOwnerAndLanguage(m_hWnd, m_languageIndex);
    BuildUpdateRecords();
    std::vector<UpdateRecord> offered;
    for (const UpdateRecord& r : m_updateRecords)
      if (r.version != 0) offered.push_back(r);
    w.SetUpdateRecords(offered);
  });
}

void CMainWnd::ShowAboutWnd() {
  if (m_hAboutWnd != nullptr) return;
  CAboutWnd window;
  RunSubWindow<CAboutWnd>(window, m_hWnd, m_hAboutWnd, L"  ", 800, 572,
                          [](CAboutWnd& w) { w.SetVersion(ModelTable[kModelTableRows - 1].versionText); });
}

void CMainWnd::ShowMusicWnd() {
  if (m_hMusicWnd != nullptr) return;
  MusicWnd window;
  const UINT result = RunSubWindow<MusicWnd>(window, m_hWnd, m_hMusicWnd, L"  ", 369, 276, [this](MusicWnd& w) {
    w.SetDpi(m_dpi);
    w.SetAudioStyleInfo(ReadAudioStyle());
  });
  if (result != 1) return;
  const AudioStyleInfo style = window.GetAudioStyleInfo();
  SendMusicStyleColor(style);
  WriteAudioStyle(style);
  SaveAudioFile();
}

void CMainWnd::ShowDpiColorPicker(int n) {
  // A mouse's stage 0..4 only: the stage list never grows past its five stages.
  auto* mouse = AsMouse(GetCurrentDevice());
  if (mouse == nullptr || n < 0 || n >= kDpiStageCount || m_hColorWnd != nullptr) return;
  const DWORD initial = mouse->GetDpiStageColor(n);
  CColorSelectWnd window;
  const UINT result =
      RunSubWindow<CColorSelectWnd>(window, m_hWnd, m_hColorWnd, L"PalletDialog", 800, 572, [&](CColorSelectWnd& w) {
        w.SetDpi(m_dpi);
        w.SetColor(initial);
        w.Set7ColorEnabled(false);
      });
  if (result != 1) return;
  const DWORD colour = window.GetColor();
  mouse->SetDpiStageColor(n, colour);
  std::vector<DpiStage> stages = mouse->GetDpiStages();
  if (stages.size() < static_cast<std::size_t>(n) + 1) stages.resize(static_cast<std::size_t>(n) + 1);
  stages[n].StageColorR = static_cast<BYTE>((colour >> 16) & 0xFF);
  stages[n].StageColorG = static_cast<BYTE>((colour >> 8) & 0xFF);
  stages[n].StageColorB = static_cast<BYTE>(colour & 0xFF);
  mouse->SetDpiStages(stages);
  mouse->SaveProfile();
  mouse->WriteSettings(0, 0, 1, g_screenWidth, g_screenHeight);
}

void CMainWnd::BuildUpdateRecords() {
  m_updateRecords.assign(ModelTable.begin(), ModelTable.end());
  for (UpdateRecord& r : m_updateRecords) r.version = 0;
  // Records and tabs are paired by position.
  std::size_t k = 0;
  if (auto* tabs = dynamic_cast<CContainerUI*>(m_pm.FindControl(_T("device_select_layout")))) {
    for (int i = 0; i < tabs->GetCount() && k < m_updateRecords.size(); ++i) {
      auto* tab = dynamic_cast<CDeviceOptionUI*>(tabs->GetItemAt(i));
      if (tab == nullptr) continue;
      m_updateRecords[k++].version = InterfaceVersion(tab->GetDevice());
    }
  }
  m_updateRecords.back().version = static_cast<DWORD>(GetInstalledAppVersion());
}
