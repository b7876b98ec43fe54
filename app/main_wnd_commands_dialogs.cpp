// The modal windows the main window opens, the list of updatable items handed to the settings
// window, and the open and save file dialogs of the main window's commands.
#include <vector>

#include "app/main_wnd.h"
#include "app/main_wnd_commands.h"
#include "device_core/text_helpers.h"
#include "platform/dui/file_dialog.h"

using namespace DuiLib;

const std::array<UpdateRecord, kModelTableRows> ModelTable = {{
    {1, 0, L"ZT40A17", L"MS", L""},
    {1, 0, L"ZT40A16", L"KB", L""},
    {2, 0, L"ZT40A09_1", L"Brevik R180-GP Wired Mechanical Keyboard", L""},
    {0, 0, L"ALL", L"AP", L"V0100"},
}};

namespace {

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

void CMainWnd::ShowMusicWnd() {}
void CMainWnd::ShowDpiColorPicker(int) {}
void CMainWnd::BuildUpdateRecords() {}
