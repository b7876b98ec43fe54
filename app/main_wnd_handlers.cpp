// The page handlers and the forwarders to the current device. The dispatch routes every page
// event here; until the page and device classes they act on exist, most do nothing.
#include "app/main_wnd.h"
#include "pages/msg_progress_wnd.h"
#include "pages/msg_wnd.h"

using namespace DuiLib;

void CMainWnd::OnWindowSize(TNotifyUI&) {}
void CMainWnd::OnColorChanged(TNotifyUI&) {}

void CMainWnd::OnControlClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (!sender) return;
  if (sender->GetName() == _T("closebtn")) {
    CloseToTrayOrExit();
  } else if (sender == m_minBtn) {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    HideScreenEditors();
  } else if (sender == m_maxBtn) {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (sender == m_restoreBtn) {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
}

void CMainWnd::OnControlMouseLeave(TNotifyUI&) {}
void CMainWnd::OnControlMouseEnter(TNotifyUI&) {}
void CMainWnd::OnSelectChanged(TNotifyUI&) {}
void CMainWnd::OnValueChanged(TNotifyUI&) {}
void CMainWnd::OnMoveValueChanged(TNotifyUI&) {}
void CMainWnd::OnItemSelect(TNotifyUI&) {}
void CMainWnd::OnItemClick(TNotifyUI&) {}
void CMainWnd::OnControlKillFocus(TNotifyUI&) {}
void CMainWnd::OnItemActivate(TNotifyUI&) {}
void CMainWnd::OnControlSetFocus(TNotifyUI&) {}
void CMainWnd::OnKeyboardLightSelectionEnd(TNotifyUI&) {}

// The key edit's capture hooks: 1 installs both in key-capture mode with this window as target,
// 0 removes them.
void CMainWnd::OnHookSwitch(WPARAM wParam) {
  if (wParam == 1) {
    m_hook.SetHooks(0, HOOK_MODE_SINGLEKEY, m_hWnd, TRUE, TRUE);
  } else if (wParam == 0) {
    m_hook.Unhook();
  }
}

void CMainWnd::OnKeyboardScreenDraw(WPARAM, LPARAM) {}
void CMainWnd::OnScreenUndoEnable() {}
void CMainWnd::OnScreenViewUpdate() {}
void CMainWnd::ShowScreenEditor() {}
void CMainWnd::ShowScreenFunctionPage() {}
void CMainWnd::HideScreenEditors() {}
void CMainWnd::PlaceScreenEditors() {}
void CMainWnd::DestroyScreenEditors() { m_screenEditors.clear(); }
void CMainWnd::RequestFirmwareUpdate(WPARAM, LPARAM) {}
void CMainWnd::KeepAliveCurrentKeyboard() {}

HWND CMainWnd::ProgressWindowHandle() { return GetProgressWndHandle(); }
void CMainWnd::CloseMessageBoxes() { CloseAllMessageBoxes(); }

void CMainWnd::ApplyLanguageToDevices(int, bool) {}
