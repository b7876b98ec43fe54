/*
 * Paints a progress value as a ring built from filled shapes laid over each other: a disc, then a
 * sector sized by SweepDegrees, then a smaller white disc. The ring depends on that order, so the
 * background has to be painted before the foreground.
 */
#include "pages/circle_progress_ui.h"

#include <algorithm>
#include <new>

#include "platform/dui/winuser.h"

using namespace DuiLib;

namespace {
// The sector starts at the bottom (GDI+ angles run clockwise from 3 o'clock).
constexpr float kStartDegrees = 90.0f;
constexpr int kRingWidth = 10;
constexpr DWORD kCentreColor = 0xFFFFFFFF;
}  // namespace

LPCTSTR CCircleProgressUI::GetClass() const { return L"CircleProgress"; }

int CCircleProgressUI::SweepDegrees() const {
  const int range = m_nMax - m_nMin;
  if (range <= 0) return 0;
  // With a range of 200, a value of 50 gives 90 degrees; 250 would give 450, which the clamp cuts
  // to 360.
  const float sweep = static_cast<float>(m_nValue) * 1.0f / static_cast<float>(range) * 360.0f;
  return std::clamp(static_cast<int>(sweep), 0, 360);
}

void CCircleProgressUI::PaintBkColor(HDC hDC) { CRenderEngine::DrawEllipse(hDC, m_rcItem, GetAdjustColor(m_dwBackColor)); }

void CCircleProgressUI::PaintForeColor(HDC hDC) {
  const int sweep = SweepDegrees();
  if (sweep > 0) {
    CRenderEngine::DrawPie(hDC, m_rcItem, kStartDegrees, static_cast<float>(sweep), GetAdjustColor(m_dwForeColor));
  }
  RECT centre = m_rcItem;
  ::InflateRect(&centre, -kRingWidth, -kRingWidth);
  // At 20 pixels or less in width or height nothing remains after the inset, so the sector stays
  // uncovered.
  if (!RectEmpty(centre)) CRenderEngine::DrawEllipse(hDC, centre, kCentreColor);
}

void CCircleProgressUI::PaintForeImage(HDC) {}

CControlUI* CreateCircleProgressUI() { return new (std::nothrow) CCircleProgressUI; }
