/*
 * Holds the state of a tray icon and forwards changes to one process-wide backend, kept as a plain
 * pointer that is not owned here. Creation stores the window, icon, text and message before adding
 * the icon; removal goes by window handle. With no backend set, only the stored state changes.
 */
#include "platform/dui/tray.h"

namespace DuiLib {

namespace {
ITrayBackend* g_tray = nullptr;
}

void SetTrayBackend(ITrayBackend* backend) { g_tray = backend; }
ITrayBackend* GetTrayBackend() { return g_tray; }

CTrayIcon::~CTrayIcon() { DeleteTrayIcon(); }

bool CTrayIcon::HostPresent() const { return m_bEnabled && g_tray && g_tray->HostPresent(); }

void CTrayIcon::CreateTrayIcon(HWND hWnd, UINT uIconIDResource, LPCTSTR pstrToolTip, UINT uMessage) {
  // Must come before m_hWnd is overwritten, because the old icon is removed by its old window
  // handle.
  if (m_bEnabled) DeleteTrayIcon();
  m_hWnd = hWnd;
  m_uIconId = uIconIDResource;
  m_uMessage = uMessage ? uMessage : UIMSG_TRAYICON;
  m_sToolTip = pstrToolTip;
  m_bEnabled = true;
  m_bVisible = true;
  if (g_tray) g_tray->AddIcon(m_hWnd, m_uIconId, m_sToolTip.str(), m_uMessage);
}

void CTrayIcon::DeleteTrayIcon() {
  if (!m_bEnabled) return;
  if (g_tray) g_tray->RemoveIcon(m_hWnd);
  m_bEnabled = false;
  m_bVisible = false;
}

bool CTrayIcon::SetTooltipText(LPCTSTR pstrTooltipText) {
  m_sToolTip = pstrTooltipText;
  if (!m_bEnabled) return false;
  return g_tray ? g_tray->ModifyIcon(m_hWnd, m_uIconId, m_sToolTip.str()) : true;
}

bool CTrayIcon::SetIcon(UINT uIconIDResource) {
  m_uIconId = uIconIDResource;
  if (!m_bEnabled) return false;
  return g_tray ? g_tray->ModifyIcon(m_hWnd, m_uIconId, m_sToolTip.str()) : true;
}

}  // namespace DuiLib
