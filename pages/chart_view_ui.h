// CChartViewUI: a pie chart with a legend, or a histogram of pillar images over a shadow image,
// of named values. The program adds no items, so the chart shows only what its skin attributes
// draw without data (the histogram's shadow image).
#pragma once

#include <vector>

#include "platform/dui/control.h"

class CChartViewUI : public DuiLib::CControlUI {
 public:
  enum View : unsigned char { kPie = 0, kHistogram = 1 };
  struct Item {
    DuiLib::CDuiString name;
    double value = 0;
  };

  // Attribute names compared with case; the base takes every attribute first. "view" ("pie",
  // "histpgram"), "shadowimage", "shadowimageheight", "pillarimage", "pillarimagewidth",
  // "showhtml", "showtext" ("true" sets, anything else clears), "font".
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, DuiLib::CControlUI* pStopControl) override;
  // Nothing without items; slices only while the values add up to more than 0.
  void DoPaintPie(HDC hDC);
  // The shadow image, then (with items and a pillar width above 0) the pillars, scaled to the
  // largest value (none while it is 0 or less) and the names below them.
  void DoPaintHistogram(HDC hDC);

  View GetView() const { return m_view; }
  bool IsShowText() const { return m_showText; }
  bool IsShowHtml() const { return m_showHtml; }
  int GetFont() const { return m_font; }
  int GetShadowImageHeight() const { return m_shadowHeight; }
  int GetPillarImageWidth() const { return m_pillarWidth; }
  const DuiLib::CDuiString& GetShadowImage() const { return m_shadowImage; }
  const DuiLib::CDuiString& GetPillarImage() const { return m_pillarImage; }

 protected:
  // The item's name in rc, black, vertically centred on one line (also centred across with
  // centred): as markup with show-HTML, else plain in the chosen font.
  void DrawItemName(HDC hDC, RECT rc, const DuiLib::CDuiString& name, bool centred);

  std::vector<Item> m_items;
  View m_view = kPie;
  DuiLib::CDuiString m_shadowImage;
  DuiLib::CDuiString m_pillarImage;
  int m_shadowHeight = 0;
  int m_pillarWidth = 0;
  bool m_showHtml = false;
  bool m_showText = true;
  int m_font = -1;
};

// The control factory registered under "CChartViewUI".
DuiLib::CControlUI* CreateChartViewUI();
