/*
 * Handles the caption buttons, system close, DPI changes and repaints that small modal windows
 * have in common. Messages and clicks come in through the handlers here, which act on the window
 * and its paint manager; what they do not recognise goes to WindowImplBase or back to the caller
 * as false.
 */
#include "app/small_window.h"

#include <array>

#include "app/main_wnd_messages.h"
#include "platform/win/wintrace.h"

using namespace DuiLib;

int CheckedWindowDpi(int dpi) {
  static constexpr std::array<int, 7> kTaken = {48, 72, 96, 120, 144, 168, 192};
  for (int d : kTaken) {
    if (d == dpi) return dpi;
  }
  OutputDebugStringW(L"SET_WND DPI SET ERROR");
  return 96;
}

void CSmallModalWnd::SetDpi(int dpi) {
  if (dpi == m_dpi) return;
  // A refused value such as 110 becomes 96, so m_dpi holds a value from the list after this.
  m_dpi = CheckedWindowDpi(dpi);
  m_pm.SetDPI(m_dpi);
}

LRESULT CSmallModalWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 still
  // compares equal to SC_CLOSE, 0xF060.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    Close(0);
    bHandled = TRUE;
    return 0;
  }
  return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

void CSmallModalWnd::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  m_pm.SetDPI(LOWORD(wParam));
  // Follows SetDPI so that the assets are made anew for the new value.
  m_pm.ResetDPIAssets();
  if (const RECT* rc = reinterpret_cast<const RECT*>(lParam)) {
    ::SetWindowPos(m_hWnd, nullptr, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
}

void CSmallModalWnd::RepaintAll() {
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
  m_pm.NeedUpdate();
}

void CSmallModalWnd::FindCaptionControls() {
  m_closeBtn = m_pm.FindControl(_T("closebtn"));
  m_maxBtn = m_pm.FindControl(_T("maxbtn"));
  m_restoreBtn = m_pm.FindControl(_T("restorebtn"));
  m_minBtn = m_pm.FindControl(_T("minbtn"));
  m_menuBtn = m_pm.FindControl(_T("menubtn"));
  m_laterBtn = m_pm.FindControl(_T("laterbtn"));
}

bool CSmallModalWnd::OnCaptionClick(TNotifyUI& msg) {
  // A message without a sender gets an empty name, matches no button and returns false.
  const CDuiString name = msg.pSender ? msg.pSender->GetName() : CDuiString();
  if (name == _T("closebtn") || name == _T("laterbtn")) {
    Close(0);
    return true;
  }
  if (name == _T("minbtn") || name == _T("maxbtn") || name == _T("restorebtn")) {
    WindowImplBase::OnClick(msg);  // the system commands
    return true;
  }
  return false;
}

void CSmallModalWnd::HandleDpiAndLanguage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool repaintOnLanguage) {
  if (uMsg == WM_DPICHANGED) {
    OnDpiChanged(wParam, lParam);
  } else if (uMsg == UWM_LANGUAGE_CHANGED && repaintOnLanguage) {
    RepaintAll();
  }
}
