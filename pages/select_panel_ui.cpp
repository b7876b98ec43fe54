/*
 * Lets the user drag a rectangle over the panel and marks the key buttons it touches. A press
 * stores the start, moves grow m_selection, and the release sets the marks and then notifies the
 * listeners.
 */
#include "pages/select_panel_ui.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "pages/device_key_button_ui.h"
#include "platform/dui/manager.h"

using namespace DuiLib;

LPCTSTR CSelectPanelUI::GetClass() const { return L"SelectPanel"; }

void CSelectPanelUI::DoEvent(TEventUI& event) {
  CVerticalLayoutUI::DoEvent(event);
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled()) {
        m_pressed = 1;
        m_start = event.ptMouse;
      }
      break;
    case UIEVENT_MOUSEMOVE:
      // Selecting begins with the first move, so a plain click changes no marks.
      if (m_pressed != 0) m_selecting = 1;
      if (m_selecting != 0) {
        m_current = event.ptMouse;
        // Ordering the corners allows any drag direction: (50, 40) to (10, 90) gives (10, 40, 50,
        // 90).
        m_selection = MakeRect(std::min(m_start.x, m_current.x), std::min(m_start.y, m_current.y),
                               std::max(m_start.x, m_current.x), std::max(m_start.y, m_current.y));
        NeedUpdate();
      }
      break;
    case UIEVENT_BUTTONUP: {
      m_pressed = 0;
      if (m_selecting == 0) break;
      m_selecting = 0;
      m_start = m_current;
      for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = GetItemAt(i);
        if (child == nullptr || std::wcscmp(child->GetClass(), L"DeviceKeyButton") != 0) continue;
        auto* button = dynamic_cast<CDeviceKeyButtonUI*>(child);
        if (button == nullptr) continue;
        RECT overlap{};
        // Buttons outside are cleared too, so each drag replaces the previous selection.
        button->SetSelectMark(RectIntersect(&overlap, button->GetPos(), m_selection) ? 1 : 0);
      }
      NeedUpdate();
      // Sent after the loop, so a listener finds the marks complete.
      if (m_pManager != nullptr) m_pManager->SendNotify(this, L"click_select_end");
      break;
    }
    default:
      break;
  }
}

bool CSelectPanelUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  return CVerticalLayoutUI::DoPaint(hDC, rcPaint, pStopControl);
}

CControlUI* CreateSelectPanelUI() { return new (std::nothrow) CSelectPanelUI; }
