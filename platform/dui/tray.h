// CTrayIcon: the program's notification-area icon. The icon itself is a tray backend's (none
// until one is installed: the calls then only keep the state); the backend reports mouse
// actions by posting the icon's message to its window with lParam the mouse message
// (WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP ...).
#pragma once

#include "platform/dui/duistring.h"
#include "platform/dui/winuser.h"

namespace DuiLib {

inline constexpr UINT UIMSG_TRAYICON = WM_USER + 1;  // 1025, the default message

class ITrayBackend {
 public:
  virtual ~ITrayBackend() = default;
  virtual bool AddIcon(HWND hwnd, UINT iconId, const std::wstring& toolTip, UINT message) = 0;
  virtual bool ModifyIcon(HWND hwnd, UINT iconId, const std::wstring& toolTip) = 0;
  virtual void RemoveIcon(HWND hwnd) = 0;
  // Whether something shows the icon now (a tray host is running).
  virtual bool HostPresent() = 0;
};
// Null: no tray (the default). Not owned.
void SetTrayBackend(ITrayBackend* backend);
ITrayBackend* GetTrayBackend();

class CTrayIcon {
 public:
  CTrayIcon() = default;
  ~CTrayIcon();
  // message 0: UIMSG_TRAYICON.
  void CreateTrayIcon(HWND hWnd, UINT uIconIDResource, LPCTSTR pstrToolTip = nullptr, UINT uMessage = 0);
  void DeleteTrayIcon();
  bool SetTooltipText(LPCTSTR pstrTooltipText);
  CDuiString GetTooltipText() const { return m_sToolTip; }
  bool SetIcon(UINT uIconIDResource);
  UINT GetIcon() const { return m_uIconId; }
  bool Enabled() const { return m_bEnabled; }
  bool IsVisible() const { return m_bVisible; }
  UINT GetMessage() const { return m_uMessage; }
  HWND GetWindow() const { return m_hWnd; }
  // Whether the icon is shown by a tray host, so that the user can come back through it.
  bool HostPresent() const;

 private:
  bool m_bEnabled = false;
  bool m_bVisible = false;
  HWND m_hWnd = nullptr;
  UINT m_uIconId = 0;
  UINT m_uMessage = UIMSG_TRAYICON;
  CDuiString m_sToolTip;
};

}  // namespace DuiLib
