#include "platform/dui/tooltip.h"

#include <algorithm>

#include "platform/dui/container.h"
#include "platform/dui/controls.h"

namespace DuiLib {

namespace {

// The look of a tip: dark text on a light ground with a grey frame.
constexpr DWORD kTipBkColor = 0xFFFFFFFF;
constexpr DWORD kTipBorderColor = 0xFF767676;
constexpr DWORD kTipTextColor = 0xFF000000;
constexpr int kTitleFont = 1;  // the tip's own font table: the bold title
// Logical pixels (scaled by the DPI): the space inside the frame, between title and text, and how
// far below the pointer's hot spot the tip starts (below the arrow cursor).
constexpr int kPadX = 6;
constexpr int kPadY = 3;
constexpr int kTitleGap = 2;
constexpr int kBelowPointer = 20;

}  // namespace

// The tip's one control: its frame and ground, the title and the text, placed by Show.
class CToolTipBody : public CControlUI {
 public:
  LPCTSTR GetClass() const override { return _T("ToolTipBody"); }
  void PaintText(HDC hDC) override {
    if (!m_title.IsEmpty()) {
      RECT rc = Offset(m_titleRect);
      CRenderEngine::DrawText(hDC, m_pManager, rc, m_title, kTipTextColor, kTitleFont, DT_SINGLELINE | DT_NOCLIP);
    }
    RECT rc = Offset(m_textRect);
    CRenderEngine::DrawText(hDC, m_pManager, rc, m_text, kTipTextColor, -1, DT_WORDBREAK);
  }
  // Rectangles relative to the body's top-left corner.
  void Place(const CDuiString& title, const RECT& titleRect, const CDuiString& text, const RECT& textRect) {
    m_title = title;
    m_titleRect = titleRect;
    m_text = text;
    m_textRect = textRect;
    Invalidate();
  }

 private:
  RECT Offset(RECT rc) const {
    rc.left += m_rcItem.left;
    rc.right += m_rcItem.left;
    rc.top += m_rcItem.top;
    rc.bottom += m_rcItem.top;
    return rc;
  }
  CDuiString m_title, m_text;
  RECT m_titleRect{}, m_textRect{};
};

CToolTipWnd::~CToolTipWnd() {
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

bool CToolTipWnd::Build(HWND owner) {
  if (m_hWnd) return true;
  return Create(owner, _T(""), WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT, 0,
                0, 1, 1) != nullptr;
}

LRESULT CToolTipWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_CREATE) {
    m_pm.Init(m_hWnd, _T("ToolTip"));
    m_pBody = new CToolTipBody;
    m_pBody->SetBkColor(kTipBkColor);
    m_pBody->SetBorderColor(kTipBorderColor);
    m_pBody->SetBorderSize(1);
    m_pBody->SetMouseEnabled(false);
    m_pm.AttachDialog(m_pBody);
    return 0;
  }
  if (uMsg == WM_NCDESTROY) m_pBody = nullptr;
  LRESULT lRes = 0;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CToolTipWnd::Show(CPaintManagerUI* owner, POINT pt, const CDuiString& title, const CDuiString& text,
                       int maxWidth) {
  if (owner == nullptr || text.IsEmpty() || !Build(owner->GetPaintWindow()) || m_pBody == nullptr) return;
  if (IsShown() && title == m_sTitle && text == m_sText) return;
  m_sTitle = title;
  m_sText = text;

  // The owner's look: its default font (the title in bold) at its DPI.
  m_pm.SetDPI(owner->GetDPIObj()->GetDPI());
  const TFontInfo font = owner->GetDefaultFontInfo();
  m_pm.SetDefaultFont(font.sFontName, font.iSize, false, false, false);
  m_pm.RemoveAllFonts();
  m_pm.AddFont(kTitleFont, font.sFontName, font.iSize, true, false, false);
  CDPI* dpi = m_pm.GetDPIObj();

  // Sizes as the window's renderer measures them: the text wrapped at the tip's width.
  SIZE titleSize{};
  if (!title.IsEmpty()) titleSize = CRenderEngine::GetTextSize(nullptr, &m_pm, title, kTitleFont, DT_SINGLELINE);
  RECT textRect = MakeRect(0, 0, std::max(dpi->Scale(maxWidth > 0 ? maxWidth : 300), 1), 0);
  CRenderEngine::DrawText(nullptr, &m_pm, textRect, text, 0, -1, DT_CALCRECT | DT_WORDBREAK);
  const int textWidth = textRect.right - textRect.left, textHeight = textRect.bottom - textRect.top;
  const int padX = dpi->Scale(kPadX) + 1, padY = dpi->Scale(kPadY) + 1;
  const int gap = title.IsEmpty() ? 0 : dpi->Scale(kTitleGap);
  const int width = std::max<int>(titleSize.cx, textWidth) + 2 * padX;
  const int height = titleSize.cy + gap + textHeight + 2 * padY;

  // The texts were resolved by the control that has the tip: drawn as they are.
  m_pBody->Place(title, MakeRect(padX, padY, padX + titleSize.cx, padY + titleSize.cy), text,
                 MakeRect(padX, padY + titleSize.cy + gap, width - padX, height - padY));

  // Below the pointer, inside the work area; above it where there is no room below.
  RECT probe = MakeRect(pt.x, pt.y, pt.x + 1, pt.y + 1);
  MONITORINFO mi;
  ::GetMonitorInfoW(::MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST), &mi);
  int x = pt.x, y = pt.y + dpi->Scale(kBelowPointer);
  if (y + height > mi.rcWork.bottom) y = pt.y - height - 2;
  x = std::clamp<int>(x, mi.rcWork.left, std::max<int>(mi.rcWork.left, mi.rcWork.right - width));
  y = std::clamp<int>(y, mi.rcWork.top, std::max<int>(mi.rcWork.top, mi.rcWork.bottom - height));
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
  m_pm.NeedUpdate();
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
}

void CToolTipWnd::Hide() {
  if (IsShown()) ::ShowWindow(m_hWnd, SW_HIDE);
}

bool CToolTipWnd::IsShown() const { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd); }

}  // namespace DuiLib
