/*
 * Shows a screen's cell grid as a thumbnail of dots and renders the same cells into a bitmap on
 * request. SetCell writes the current pen or background colour into the cells, so the colours must
 * be set before it is called. DoPaint composes the dots from the cells, and GetBitmap builds its
 * picture from them on the first request and then returns that same bitmap. Mouse and focus events
 * mainly drive the border and repaints.
 */
#include "pages/screen_view_control_ui.h"

#include <algorithm>
#include <vector>

#include "platform/dui/manager.h"
#include "platform/dui/render.h"
#include "platform/dui/winuser.h"

using namespace DuiLib;

namespace {

// Colours are 0xAARRGGBB with full alpha: 0xFFD20334 is red 210, green 3, blue 52.
constexpr DWORD kBlack = 0xFF000000;
constexpr DWORD kHotBorder = 0xFFD20334;
constexpr DWORD kBorder = 0xFFFFFFFF;

// Relies on the mouse events being consecutive in the event enumeration, both ends included.
bool IsMouseEventType(int type) { return type >= UIEVENT_MOUSEMOVE && type <= UIEVENT_SCROLLWHEEL; }

// The top byte is dropped: 0xFFFF8040 gives red 255, green 128, blue 64.
ScreenRgb RgbOf(DWORD rgb) {
  return ScreenRgb{static_cast<BYTE>((rgb >> 16) & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF),
                   static_cast<BYTE>(rgb & 0xFF)};
}

}  // namespace

CScreenViewControlUI::CScreenViewControlUI() = default;

CScreenViewControlUI::~CScreenViewControlUI() {
  // The control owns the bitmap, so a handle from GetBitmap is valid only while the control lives
  // and must not be deleted by the caller.
  if (m_hBitmap != nullptr) DeleteObject(m_hBitmap);
}

LPCTSTR CScreenViewControlUI::GetClass() const { return L"ScreenViewControl"; }

UINT CScreenViewControlUI::GetControlFlags() const {
  return IsEnabled() ? (UIFLAG_TABSTOP | UIFLAG_SETCURSOR) : CButtonUI::GetControlFlags();
}

// These three go straight to CControlUI, skipping what the button and option bases would add.
void CScreenViewControlUI::SetPos(RECT rc, bool bNeedInvalidate) { CControlUI::SetPos(rc, bNeedInvalidate); }
void CScreenViewControlUI::Move(SIZE szOffset, bool bNeedInvalidate) { CControlUI::Move(szOffset, bNeedInvalidate); }
void CScreenViewControlUI::SetVisible(bool bVisible) { CControlUI::SetVisible(bVisible); }
void CScreenViewControlUI::SetInternVisible(bool) {}

void CScreenViewControlUI::DoEvent(TEventUI& event) {
  // With the mouse disabled, mouse events go to the parent, so the view neither lights up nor gets
  // selected by them.
  if (!IsMouseEnabled() && IsMouseEventType(event.Type)) {
    if (m_pParent != nullptr) {
      m_pParent->DoEvent(event);
    } else {
      CButtonUI::DoEvent(event);
    }
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      if (IsEnabled()) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        // Returning here keeps the base from handling the event and replacing the hand cursor.
        return;
      }
      break;
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      if (IsEnabled()) Invalidate();
      break;
    case UIEVENT_CONTEXTMENU:
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        // PaintBorder reads this bit, so the repaint changes the border colour.
        m_uState |= UISTATE_HOT;
        Invalidate();
      }
      break;
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        m_uState &= ~UISTATE_HOT;
        Invalidate();
      }
      break;
    default:
      break;
  }
  CButtonUI::DoEvent(event);
}

void CScreenViewControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  static const wchar_t* const kIgnored[] = {L"readonly",      L"numberonly",      L"password",      L"passwordchar",
                                            L"maxchar",       L"normalimage",     L"hotimage",      L"focusedimage",
                                            L"disabledimage", L"nativetextcolor", L"nativebkcolor", L"min",
                                            L"max"};
  // Dropped without regard to case before the base sees them, so a skin may carry these attributes
  // without effect.
  for (const wchar_t* name : kIgnored) {
    if (CDuiString(pstrName).CompareNoCase(name) == 0) return;
  }
  COptionUI::SetAttribute(pstrName, pstrValue);
}

bool CScreenViewControlUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
  if (!RectIntersect(&m_rcPaint, rcPaint, m_rcItem)) return true;
  const int width = RectWidth(m_rcItem), height = RectHeight(m_rcItem);
  // The two extra columns leave a margin on both sides: 484 pixels and 240 columns give a spacing
  // of 2, with dots from x = 2 to x = 480.
  m_spacing = m_columns + 2 > 0 ? static_cast<float>(static_cast<double>(width) / (m_columns + 2)) : 0.0f;
  m_hPaintDC = hDC;
  if (width <= 0 || height <= 0) return true;
  // The whole thumbnail is composed here and drawn with one call: black, and a dot per cell.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, kBlack);
  // Capping the counts keeps the index inside the grid; zero or negative counts draw no dots.
  const int rows = std::min(m_rows, kScreenMaxRows), columns = std::min(m_columns, kScreenMaxColumns);
  const float left = static_cast<float>(m_rcItem.left), top = static_cast<float>(m_rcItem.top);
  for (int r = 0; r < rows; ++r) {
    // The fraction is cut on the absolute coordinate, then made relative: top 10 and spacing 1.5
    // put row 0 at 11.5, cut to 11, which is offset 1.
    const int y = static_cast<int>(top + (r + 1) * m_spacing) - m_rcItem.top;
    for (int c = 0; c < columns; ++c) {
      ScreenCell& cell = m_cells[static_cast<std::size_t>(r) * kScreenMaxColumns + c];
      // Changes the stored cell, not just the dot: after a paint a black cell within the drawn
      // grid holds 1, 1, 1, and a bitmap built later shows that too.
      if (cell.red == 0 && cell.green == 0 && cell.blue == 0) cell.red = cell.green = cell.blue = 1;
      const int x = static_cast<int>(left + (c + 1) * m_spacing) - m_rcItem.left;
      // Dots that would fall outside the view (more rows than its height holds) are not drawn.
      if (x < 0 || x >= width || y < 0 || y >= height) continue;
      // With a spacing below 1 several cells share a pixel, and the last one written wins.
      pixels[static_cast<std::size_t>(y) * width + x] =
          kBlack | (static_cast<DWORD>(cell.red) << 16) | (static_cast<DWORD>(cell.green) << 8) | cell.blue;
    }
  }
  // Limits drawing to the part being repainted; the clip must be popped again before returning.
  if (hDC != nullptr) hDC->PushClip(m_rcPaint);
  CRenderEngine::DrawPixels(hDC, m_rcItem, pixels.data(), width, height, width);
  PaintBorder(hDC);
  if (hDC != nullptr) hDC->PopClip();
  return true;
}

void CScreenViewControlUI::PaintText(HDC) {}

void CScreenViewControlUI::PaintBorder(HDC hDC) {
  const bool lit = IsSelected() || (m_uState & UISTATE_HOT) != 0;
  CRenderEngine::DrawRect(hDC, m_rcItem, 1, lit ? kHotBorder : kBorder);
}

void CScreenViewControlUI::SetPenColor(DWORD rgb) { m_penColor = RgbOf(rgb); }
void CScreenViewControlUI::SetBackgroundColor(DWORD rgb) { m_bkColor = RgbOf(rgb); }

void CScreenViewControlUI::SetCell(HDC, int draw, int cell) {
  // The row is in the high 16 bits and the column in the low byte: 0x00050003 is row 5, column 3.
  // Being unsigned, -1 becomes row 65535 and is rejected by the check below.
  const auto packed = static_cast<std::uint32_t>(cell);
  const std::uint32_t row = packed >> 16, column = packed & 0xFF;
  if (row >= static_cast<std::uint32_t>(std::clamp(m_rows, 0, kScreenMaxRows)) ||
      column >= static_cast<std::uint32_t>(std::clamp(m_columns, 0, kScreenMaxColumns))) {
    return;
  }
  ScreenCell& c = m_cells[row * kScreenMaxColumns + column];
  const ScreenRgb& colour = draw != 0 ? m_penColor : m_bkColor;
  c.red = colour.red;
  c.green = colour.green;
  c.blue = colour.blue;
  c.set = draw != 0 ? 1 : 0;
  // The mask has a wider stride than the grid: row 2, column 3 is cell 483 but mask entry 1003.
  m_mask[row * kScreenMaskStride + column] = draw != 0 ? 1 : 0;
}

void CScreenViewControlUI::BuildBitmap() {
  if (m_hBitmap != nullptr) DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = m_columns;
  // A negative height makes the bitmap top-down, so row 0 of the grid is the first row in memory.
  info.bmiHeader.biHeight = -m_rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Row bytes are rounded up to a multiple of 4: 240 columns give 960 bytes, and 135 rows give
  // 129600. The 64-bit arithmetic avoids overflow in between.
  info.bmiHeader.biSizeImage =
      static_cast<DWORD>((static_cast<long long>(m_columns) * 32 + 31) / 32 * 4 * static_cast<long long>(m_rows));
  void* bits = nullptr;
  m_hBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // When creation fails the member stays null, so the next GetBitmap tries again.
  if (m_hBitmap == nullptr || bits == nullptr) return;
  auto* out = static_cast<BYTE*>(bits);
  const int rows = std::min(m_rows, kScreenMaxRows), columns = std::min(m_columns, kScreenMaxColumns);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const ScreenCell& cell = m_cells[static_cast<std::size_t>(r) * kScreenMaxColumns + c];
      // Source and target strides differ: with 100 columns, row 2, column 3 is read from cell 483
      // and written at byte 812.
      BYTE* p = out + (static_cast<std::size_t>(r) * m_columns + c) * 4;
      // A 32-bit BI_RGB pixel is stored blue first; the fourth byte is set to full opacity.
      p[0] = cell.blue;
      p[1] = cell.green;
      p[2] = cell.red;
      p[3] = 255;
    }
  }
}

HBITMAP CScreenViewControlUI::GetBitmap() {
  if (m_hBitmap == nullptr) BuildBitmap();
  return m_hBitmap;
}
