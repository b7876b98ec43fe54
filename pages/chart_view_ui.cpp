/*
 * Paints named values either as a pie with a legend or as a histogram of stretched images.
 * SetAttribute stores the settings, and DoPaint lets the base class paint before it calls the
 * painter for the current view. Both painters work out their layout afresh from m_items and the
 * control's rectangle, and both use DrawItemName for the labels and m_showText to decide whether
 * to reserve room for them.
 */
#include "pages/chart_view_ui.h"

#include <algorithm>
#include <new>

#include "platform/dui/manager.h"
#include "platform/dui/winuser.h"

using namespace DuiLib;

namespace {

constexpr int kLegendSquare = 18;
constexpr int kLegendTextWidth = 100;
constexpr int kLegendRowGap = 4;
constexpr int kPieMargin = 5;
constexpr int kHistogramTextBand = 25;
constexpr DWORD kTextColor = 0xFF000000;

// Opaque slice colours, taken in turn.
constexpr DWORD kPalette[] = {
    0xFF3F96F5, 0xFFFF5A01, 0xFF6AF4C0, 0xFFF5EA6A, 0xFFFC7B97, 0xFFA2F53F, 0xFF9D90FC, 0xFFD290FC, 0xFF7FB0CB,
    0xFFF4C471, 0xFFA2C285, 0xFFBD1717, 0xFFBD17B3, 0xFF6117BD, 0xFF172BBD, 0xFF12884C, 0xFF887912, 0xFF882612,
};
constexpr int kPaletteSize = static_cast<int>(sizeof(kPalette) / sizeof(kPalette[0]));

// Wrapping one side in a CDuiString compares the text; two bare pointers would compare addresses.
bool Equals(LPCTSTR a, LPCTSTR b) { return CDuiString(a) == b; }

}  // namespace

void CChartViewUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // The base class sees each attribute first, including those handled below, so the common ones
  // keep working.
  CControlUI::SetAttribute(pstrName, pstrValue);
  // A value that matches neither name leaves the view as it was.
  if (Equals(pstrName, L"view")) {
    if (Equals(pstrValue, L"pie")) m_view = kPie;
    if (Equals(pstrValue, L"histpgram")) m_view = kHistogram;
  } else if (Equals(pstrName, L"shadowimage")) {
    m_shadowImage = pstrValue;
  } else if (Equals(pstrName, L"shadowimageheight")) {
    m_shadowHeight = ParseInt(pstrValue);
  } else if (Equals(pstrName, L"pillarimage")) {
    m_pillarImage = pstrValue;
  } else if (Equals(pstrName, L"pillarimagewidth")) {
    m_pillarWidth = ParseInt(pstrValue);
  } else if (Equals(pstrName, L"showhtml")) {
    m_showHtml = Equals(pstrValue, L"true");
  } else if (Equals(pstrName, L"showtext")) {
    m_showText = Equals(pstrValue, L"true");
  } else if (Equals(pstrName, L"font")) {
    m_font = ParseInt(pstrValue);
  }
}

bool CChartViewUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  RECT meet;
  if (!RectIntersect(&meet, rcPaint, m_rcItem)) return true;
  CControlUI::DoPaint(hDC, rcPaint, pStopControl);
  if (m_view == kPie) {
    DoPaintPie(hDC);
  } else {
    DoPaintHistogram(hDC);
  }
  return true;
}

void CChartViewUI::DrawItemName(HDC hDC, RECT rc, const CDuiString& name, bool centred) {
  const UINT style = DT_VCENTER | DT_SINGLELINE | (centred ? DT_CENTER : DT_LEFT);
  if (m_showHtml) {
    int links = 0;
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, name, kTextColor, nullptr, nullptr, links, m_font, style);
  } else {
    CRenderEngine::DrawText(hDC, m_pManager, rc, name, kTextColor, m_font, style);
  }
}

void CChartViewUI::DoPaintPie(HDC hDC) {
  if (m_items.empty()) return;
  const int textWidth = m_showText ? kLegendTextWidth : 0;
  const int width = m_rcItem.right - m_rcItem.left;
  const int height = m_rcItem.bottom - m_rcItem.top;
  double total = 0;
  for (const Item& item : m_items) total += item.value;
  // The pie is the largest circle that fits beside the legend and inside the margins, centred in
  // that space. A 300 by 200 control with text leaves 190 by 190, so d is 190 and the pie starts 5
  // pixels in.
  const int spaceW = width - textWidth - 2 * kPieMargin;
  const int spaceH = height - 2 * kPieMargin;
  const int d = std::min(spaceW, spaceH);
  if (d <= 0) return;
  const int left = m_rcItem.left + kPieMargin + (spaceW - d) / 2;
  const int top = m_rcItem.top + kPieMargin + (spaceH - d) / 2;
  const RECT pie{left, top, left + d, top + d};

  // The shadow and the rim are larger discs painted first; the slices then cover their middle and
  // leave only the edges visible.
  RECT shadow = pie;
  ::InflateRect(&shadow, 4, 4);
  CRenderEngine::DrawEllipse(hDC, shadow, 0x1E1E1E1E);
  RECT rim = pie;
  ::InflateRect(&rim, 1, 1);
  CRenderEngine::DrawEllipse(hDC, rim, 0x64646464);
  // A total of 0 would divide by zero, so no slices are drawn, while the discs and the legend
  // still are.
  if (total > 0) {
    float start = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
      // Each value takes its share of the full circle, starting where the last one ended: values 1
      // and 3 give 90 and 270 degrees. Colours repeat from the 19th item on, and the legend uses
      // the same index to match them.
      const float sweep = static_cast<float>(m_items[i].value / total * 360.0);
      CRenderEngine::DrawPie(hDC, pie, start, sweep, kPalette[i % kPaletteSize]);
      start += sweep;
    }
  }
  if (!m_showText) return;

  const int count = static_cast<int>(m_items.size());
  // Three items take 3 * 18 + 2 * 4 = 62 pixels. The column is centred, but a legend taller than
  // the control starts at the top margin and runs over at the bottom.
  const int columnHeight = count * kLegendSquare + (count - 1) * kLegendRowGap;
  int rowTop = std::max(m_rcItem.top + kPieMargin, m_rcItem.top + (height - columnHeight) / 2);
  const int squareLeft = pie.right + 10;
  for (int i = 0; i < count; ++i) {
    const RECT square{squareLeft, rowTop, squareLeft + kLegendSquare, rowTop + kLegendSquare};
    CRenderEngine::DrawColor(hDC, square, kPalette[i % kPaletteSize]);
    DrawItemName(hDC, RECT{square.right + kPieMargin, square.top, m_rcItem.right, square.bottom}, m_items[i].name,
                 false);
    rowTop += kLegendSquare + kLegendRowGap;
  }
}

void CChartViewUI::DoPaintHistogram(HDC hDC) {
  const int band = m_showText ? kHistogramTextBand : 0;
  const int bandTop = m_rcItem.bottom - band;
  if (!m_shadowImage.IsEmpty()) {
    const RECT shadow{m_rcItem.left, bandTop - m_shadowHeight, m_rcItem.right, bandTop};
    // A failed draw clears the name, so later paints do not try the image again until the
    // attribute is set anew.
    if (!CRenderEngine::DrawImageString(hDC, m_pManager, shadow, m_rcPaint, m_shadowImage)) m_shadowImage.Empty();
  }
  if (m_items.empty() || m_pillarWidth <= 0) return;
  // Starting from the first item and not from 0 keeps the peak right when all values are negative;
  // such a chart gets labels but no pillars.
  double peak = m_items.front().value;
  for (const Item& item : m_items) peak = std::max(peak, item.value);
  const int width = m_rcItem.right - m_rcItem.left;
  const int above = bandTop - m_rcItem.top;
  // With a width of 300 and pillars of 20 the gap is 15 * 2 = 30, which puts the pillars at 30,
  // 80, 130 and so on from the left edge.
  const int gap = (width / m_pillarWidth) * 2;
  for (size_t i = 0; i < m_items.size(); ++i) {
    const int x = m_rcItem.left + gap + static_cast<int>(i) * (gap + m_pillarWidth);
    if (peak > 0 && !m_pillarImage.IsEmpty()) {
      // Heights are relative to the peak: 5 of a peak of 20 with 200 pixels above the band gives
      // 50. Negative values are held at 0.
      const int pillar = static_cast<int>(std::clamp(m_items[i].value / peak, 0.0, 1.0) * above);
      const RECT rc{x, bandTop - pillar, x + m_pillarWidth, bandTop};
      // An empty rectangle is not drawn, so a zero value cannot count as a failed draw and clear
      // the image for the other pillars.
      if (!RectEmpty(rc) && !CRenderEngine::DrawImageString(hDC, m_pManager, rc, m_rcPaint, m_pillarImage)) {
        m_pillarImage.Empty();
      }
    }
    if (m_showText) {
      // The label may spread one gap to either side of its pillar, so the rectangles of neighbours
      // overlap by one gap.
      DrawItemName(hDC, RECT{x - gap, bandTop, x + m_pillarWidth + gap, m_rcItem.bottom}, m_items[i].name, true);
    }
  }
}

// Returns null when memory runs out instead of throwing.
CControlUI* CreateChartViewUI() { return new (std::nothrow) CChartViewUI; }
