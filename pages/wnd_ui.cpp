/*
 * Funnels each change of position, visibility or carried window into UpdateChildWindow, after the
 * base class has updated the control's own state that it reads.
 */
#include "pages/wnd_ui.h"

#include <new>

#include "platform/dui/manager.h"
#include "platform/dui/winuser.h"

using namespace DuiLib;

LPCTSTR CWndUI::GetClass() const { return L"Wnd"; }

void CWndUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  UpdateChildWindow();
}

void CWndUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  UpdateChildWindow();
}

void CWndUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  UpdateChildWindow();
}

void CWndUI::Attach(HWND hwnd) {
  m_carried = hwnd;
  UpdateChildWindow();
}

void CWndUI::UpdateChildWindow() {
  // Checked on every call, because the carried window can be destroyed independently of this
  // control.
  if (!::IsWindow(m_carried)) return;
  // Without a manager there is no window to place against, so only the visibility is applied.
  if (m_pManager) {
    RECT rc = m_rcItem;
    HWND paint = m_pManager->GetPaintWindow();
    if (!::IsChild(paint, m_carried)) {
      // A window that is not a child is placed in screen coordinates: left 10 with the client
      // origin at 100 becomes 110.
      POINT origin{0, 0};
      ::ClientToScreen(paint, &origin);
      ::OffsetRect(&rc, origin.x, origin.y);
    }
    ::SetWindowPos(m_carried, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ShowWindow(m_carried, IsVisible() ? SW_SHOWNOACTIVATE : SW_HIDE);
}

CControlUI* CreateWndUI() { return new (std::nothrow) CWndUI; }
