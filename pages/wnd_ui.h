// CWndUI ("Wnd"): a control that carries a native window and keeps it on its own place and
// visibility: after each change of position or visibility the carried window is moved over the
// control (offset to the screen when it is not a child of the control's window) without being
// activated or raised, and shown or hidden with the control. The program attaches no window, so
// there the control has no visible effect.
#pragma once

#include "platform/dui/control.h"

class CWndUI : public DuiLib::CControlUI {
 public:
  LPCTSTR GetClass() const override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;

  // Carries hwnd from now on (null: none) and places it at once.
  void Attach(HWND hwnd);
  HWND GetCarriedWindow() const { return m_carried; }
  // Nothing unless the carried handle is a live window.
  void UpdateChildWindow();

 private:
  HWND m_carried = nullptr;
};

// The control factory registered under "CWndUI".
DuiLib::CControlUI* CreateWndUI();
