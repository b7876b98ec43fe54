// CScreenViewControlUI: one frame of a keyboard's screen as a thumbnail on the keyboard page, a dot
// per cell of its grid. An option, so the current frame can be shown selected. The keyboard's
// screen code creates it directly (no skin factory), fills and reads its cells, mask, columns and
// rows, and saves its cells through the 32-bit bitmap it builds.
#pragma once

#include <array>

#include "pages/screen_types.h"
#include "platform/dui/cairo/bitmap32.h"
#include "platform/dui/controls.h"

class CScreenViewControlUI : public DuiLib::COptionUI {
 public:
  CScreenViewControlUI();
  // Frees the bitmap.
  ~CScreenViewControlUI() override;

  LPCTSTR GetClass() const override;
  // UIFLAG_TABSTOP | UIFLAG_SETCURSOR while enabled, else the button's flags.
  UINT GetControlFlags() const override;
  // The plain control's placement and visibility: no text or option layout.
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  // Does nothing.
  void SetInternVisible(bool bVisible = true) override;
  // Mouse events (9..21) go to the parent while mouse handling is off. Otherwise: set-cursor shows
  // the hand; focus changes repaint; the context menu does nothing; entering and leaving set and
  // clear the hot state (8) and repaint; the rest is the button's.
  void DoEvent(DuiLib::TEventUI& event) override;
  // The text and image attributes of an edit or button ("readonly", "numberonly", "password",
  // "passwordchar", "maxchar", "normalimage", "hotimage", "focusedimage", "disabledimage",
  // "nativetextcolor", "nativebkcolor", "min", "max"; any case) are ignored; the rest is the
  // option's.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // A black rectangle with a dot per cell: cell (r, c) at (trunc(left + (c + 1) * spacing),
  // trunc(top + (r + 1) * spacing)), spacing = width / (columns + 2). A cell stored as 0, 0, 0
  // becomes 1, 1, 1 first (black means "no dot" on the keyboard). Then the border.
  bool DoPaint(HDC hDC, const RECT& rcPaint, DuiLib::CControlUI* pStopControl) override;
  void PaintText(HDC hDC) override;
  // A 1-pixel frame: 0xD20334 while selected or hot, else white.
  void PaintBorder(HDC hDC) override;

  // Pen and background colours from 0xRRGGBB.
  void SetPenColor(DWORD rgb);
  void SetBackgroundColor(DWORD rgb);
  // cell = row << 16 | column (column in bits 0..7). draw non-zero: the pen colour, set 1, mask 1;
  // zero: the background colour, set 0, mask 0. A cell outside the grid is ignored. dc is not
  // used; nothing is repainted.
  void SetCell(HDC dc, int draw, int cell);
  // (Re)builds the top-down 32-bit bitmap of columns x rows pixels (blue, green, red, 255 from the
  // cells); the handle stays null when it cannot be made (no columns or rows).
  void BuildBitmap();
  void RebuildBitmap() { BuildBitmap(); }
  // The bitmap, built first when there is none. Owned by the view.
  HBITMAP GetBitmap();

  // Read and written directly by the keyboard's screen code.
  std::array<BYTE, kScreenMaskSize> m_mask{};  // 1 drawn with the pen, 0 erased
  std::array<ScreenCell, kScreenCellCount> m_cells{};
  int m_columns = 0;  // frame size in cells (at most 240 x 135 are shown)
  int m_rows = 0;
  ScreenRgb m_penColor;
  ScreenRgb m_bkColor;

  float GetCellSpacing() const { return m_spacing; }
  UINT GetHotState() const { return m_uState; }

 private:
  UINT m_uState = 0;  // UISTATE_HOT while the pointer is over the view
  float m_spacing = 0;
  HBITMAP m_hBitmap = nullptr;
  HDC m_hPaintDC = nullptr;  // the renderer of the last paint (never used after it)
};
