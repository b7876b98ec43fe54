// CCircleProgressUI ("CircleProgress"): a progress drawn as a ring. The background colour fills the
// disc; the foreground colour fills the sector of the value, starting at the bottom and running
// clockwise; a white disc 10 pixels inside leaves a ring. The fore image is not painted.
#pragma once

#include "platform/dui/controls.h"

class CCircleProgressUI : public DuiLib::CProgressUI {
 public:
  LPCTSTR GetClass() const override;
  void PaintBkColor(HDC hDC) override;
  void PaintForeColor(HDC hDC) override;
  void PaintForeImage(HDC hDC) override;

  // Degrees of the value's sector: value / (maximum - minimum) of a full turn, truncated; 0 when
  // maximum <= minimum, and never outside 0..360.
  int SweepDegrees() const;
};

// The control factory registered under "CCircleProgressUI".
DuiLib::CControlUI* CreateCircleProgressUI();
