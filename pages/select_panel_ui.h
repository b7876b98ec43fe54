// CSelectPanelUI: the device picture, the container of its key buttons, which lets the user pick
// keys by dragging a rectangle over the picture.
#pragma once

#include "platform/dui/container.h"

class CSelectPanelUI : public DuiLib::CVerticalLayoutUI {
 public:
  LPCTSTR GetClass() const override;
  // The layout's handling first. Then a drag (button down on the enabled panel, at least one
  // move, button up) spans the selection rectangle; at the button up every "DeviceKeyButton"
  // child gets selection mark 1 when its rectangle meets the selection and 0 otherwise, and the
  // panel sends "click_select_end". A click without a move selects nothing and sends nothing.
  void DoEvent(DuiLib::TEventUI& event) override;
  // The container's own painting; the selection rectangle is not drawn.
  bool DoPaint(HDC hDC, const RECT& rcPaint, DuiLib::CControlUI* pStopControl) override;

  // The rectangle of the last drag (left <= right, top <= bottom).
  RECT GetSelectionRect() const { return m_selection; }

 private:
  int m_pressed = 0;
  BYTE m_selecting = 0;
  POINT m_start{};
  POINT m_current{};
  RECT m_selection{};
};

// The control factory registered under "CSelectPanelUI".
DuiLib::CControlUI* CreateSelectPanelUI();
