/*
 * Logs each icon request as a line of text and keeps the window and message of the latest add, so
 * that simulated mouse actions can be posted there the way the icon's window expects them.
 */
#include "platform/dui/tray_recording.h"

#include "platform/win/winmsg.h"

namespace DuiLib {

bool CRecordingTrayBackend::AddIcon(HWND hwnd, UINT iconId, const std::wstring& toolTip, UINT message) {
  m_hwnd = hwnd;
  m_message = message;
  m_calls.push_back(L"add " + std::to_wstring(iconId) + L" " + toolTip);
  return true;
}

bool CRecordingTrayBackend::ModifyIcon(HWND, UINT iconId, const std::wstring& toolTip) {
  m_calls.push_back(L"modify " + std::to_wstring(iconId) + L" " + toolTip);
  return true;
}

void CRecordingTrayBackend::RemoveIcon(HWND) {
  // Without a window Post returns false, so both mouse actions fail until the next add.
  m_hwnd = nullptr;
  m_calls.push_back(L"remove");
}

bool CRecordingTrayBackend::Post(LPARAM mouseMessage) {
  return m_hwnd && ::PostMessageW(m_hwnd, m_message, 0, mouseMessage);
}

bool CRecordingTrayBackend::Activate() { return Post(WM_LBUTTONDOWN) && Post(WM_LBUTTONUP); }
bool CRecordingTrayBackend::ContextMenu() { return Post(WM_RBUTTONUP); }

}  // namespace DuiLib
