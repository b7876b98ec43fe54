/*
 * Shows a popup menu from a skin and reports the item picked in it. Init stores its arguments,
 * enters the menu in a shared list and creates the window; InitWindow then finds the menu control,
 * sets the check marks, and sizes and places the window. An item that gets a click or Return looks
 * through the same list for the menu that shares its paint manager, and ChooseItem posts the
 * command and closes. The list only borrows its pointers, so a menu must leave it when creation
 * fails, when its window ends or when it is destroyed.
 */
#include "platform/dui/menu.h"

#include <algorithm>
#include <cwchar>

namespace DuiLib {

namespace {
std::vector<CMenuWnd*>& OpenList() {
  static std::vector<CMenuWnd*> list;
  return list;
}

// The size counts characters including the terminator and must be at least 1, because size - 1 is
// unsigned. Longer text is cut: with size 256, a 300-character name keeps its first 255 characters
// and ends in a zero.
void CopyText(TCHAR* dst, size_t size, const CDuiString& src) {
  size_t n = std::min(size - 1, static_cast<size_t>(src.GetLength()));
  std::wmemcpy(dst, src.GetData(), n);
  dst[n] = 0;
}
}  // namespace

// CMenuUI / CMenuElementUI ---------------------------------------------------------------

LPCTSTR CMenuUI::GetClass() const { return _T("MenuUI"); }
LPVOID CMenuUI::GetInterface(LPCTSTR pstrName) {
  // The pointer leaves here as a void pointer, so it must be exactly a CMenuUI pointer: InitWindow
  // casts it straight back to that type.
  if (CDuiString(pstrName).CompareNoCase(_T("Menu")) == 0) return static_cast<CMenuUI*>(this);
  return CListUI::GetInterface(pstrName);
}

LPCTSTR CMenuElementUI::GetClass() const { return _T("MenuElementUI"); }
LPVOID CMenuElementUI::GetInterface(LPCTSTR pstrName) {
  if (CDuiString(pstrName).CompareNoCase(_T("MenuElement")) == 0) return static_cast<CMenuElementUI*>(this);
  return CListContainerElementUI::GetInterface(pstrName);
}

void CMenuElementUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_BUTTONUP || (event.Type == UIEVENT_KEYDOWN && event.chKey == VK_RETURN)) {
    // A button release counts only inside the item, so dragging off before letting go cancels the
    // choice. Return has no position to test. Either event stops here even when the item is
    // disabled.
    if (IsEnabled() && (event.Type != UIEVENT_BUTTONUP || RectContains(m_rcItem, event.ptMouse))) {
      for (CMenuWnd* menu : OpenList()) {
        if (menu->GetPaintManager() == m_pManager) {
          menu->ChooseItem(this);
          // Leaves at once, since closing a menu can change the list this loop is walking.
          return;
        }
      }
    }
    return;
  }
  CListContainerElementUI::DoEvent(event);
}

void CMenuElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const CDuiString name(pstrName);
  if (name.CompareNoCase(_T("checked")) == 0) {
    SetChecked(ParseBool(pstrValue));
  } else if (name.CompareNoCase(_T("textcolor")) == 0) {
    m_dwTextColor = ParseColor(pstrValue);
  } else if (name.CompareNoCase(_T("hottextcolor")) == 0) {
    m_dwHotTextColor = ParseColor(pstrValue);
  } else if (name.CompareNoCase(_T("hotbkcolor")) == 0) {
    m_dwHotBkColor = ParseColor(pstrValue);
  } else if (name.CompareNoCase(_T("textpadding")) == 0) {
    m_rcTextPadding = ParseRect(pstrValue);
    // The flag is needed because an all-zero padding is a valid setting and could not be told from
    // an unset one.
    m_bTextPadding = true;
  } else {
    CListContainerElementUI::SetAttribute(pstrName, pstrValue);
    // Attributes passed to the base class skip the Invalidate below, which serves the ones stored
    // here.
    return;
  }
  Invalidate();
}

// Copies the menu's look into m_look and lays the item's own values over it. The returned pointer
// refers to that member, so the next call on the same item overwrites what it points to.
const TListInfoUI* CMenuElementUI::ItemLook() {
  const TListInfoUI* menu = CListContainerElementUI::ItemLook();
  if (!menu) return nullptr;
  m_look = *menu;
  // The order matters: the item's text colour first fills the normal, hot and selected states,
  // then a given hot colour replaces the hot one. A colour of 0 means unset, so the menu's stays.
  if (m_dwTextColor) {
    m_look.dwTextColor = m_dwTextColor;
    m_look.dwHotTextColor = m_dwTextColor;
    m_look.dwSelectedTextColor = m_dwTextColor;
  }
  if (m_dwHotTextColor) m_look.dwHotTextColor = m_dwHotTextColor;
  if (m_dwHotBkColor) m_look.dwHotBkColor = m_dwHotBkColor;
  if (m_bTextPadding) m_look.rcTextPadding = m_rcTextPadding;
  return &m_look;
}

void CMenuElementUI::PaintText(HDC) {}

SIZE CMenuElementUI::EstimateSize(SIZE szAvailable) { return CListContainerElementUI::EstimateSize(szAvailable); }

// CMenuWnd -------------------------------------------------------------------------------

CMenuWnd::CMenuWnd() = default;

// Finds nothing to erase when OnFinalMessage has already taken the menu out.
CMenuWnd::~CMenuWnd() {
  auto& list = OpenList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<CMenuWnd*> CMenuWnd::OpenMenus() { return OpenList(); }

void CMenuWnd::DestroyMenu() {
  // Walks a copy, because OnFinalMessage and the destructor erase from the real list as windows go
  // away.
  for (CMenuWnd* menu : std::vector<CMenuWnd*>(OpenList())) {
    if (HWND h = menu->GetHWND()) ::DestroyWindow(h);
  }
}

void CMenuWnd::Init(CMenuElementUI*, STRINGorID xml, POINT point, CPaintManagerUI* pMainPaintManager,
                    std::map<CDuiString, bool>* pMenuCheckInfo, DWORD dwAlignment) {
  // These fields are filled before Create, as GetSkinFile and InitWindow read them while the
  // window is being set up.
  m_xml = xml.text();
  m_ptBase = point;
  m_pMainManager = pMainPaintManager;
  m_pCheckInfo = pMenuCheckInfo;
  m_dwAlignment = dwAlignment;
  OpenList().push_back(this);
  HWND owner = pMainPaintManager ? pMainPaintManager->GetPaintWindow() : nullptr;
  if (!Create(owner, _T("MenuWnd"), WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0, 0, 0, 0)) {
    // Without a window there is no final message to remove the entry, so it is taken out here.
    auto& list = OpenList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    return;
  }
  ::ShowWindow(m_hWnd, SW_SHOW);
}

CControlUI* CMenuWnd::CreateControl(LPCTSTR pstrClass) {
  CDuiString cls(pstrClass);
  if (cls.CompareNoCase(_T("Menu")) == 0) return new CMenuUI;
  if (cls.CompareNoCase(_T("MenuElement")) == 0) return new CMenuElementUI;
  return nullptr;
}

void CMenuWnd::InitWindow() {
  // The menu's own DPI has to be set before the sizes below are worked out.
  if (!m_bShareDPI && m_nSelfDpi > 0) m_pm.SetDPI(m_nSelfDpi);
  CControlUI* root = m_pm.GetRoot();
  if (root) {
    m_pLayout = static_cast<CMenuUI*>(root->GetInterface(_T("Menu")));
    // The menu need not be the root of the skin: otherwise the first MenuUI control below the root
    // is used. m_pLayout stays null when there is none.
    if (!m_pLayout) {
      auto found = m_pm.FindSubControlsByClass(root, _T("MenuUI"));
      if (!found.empty()) m_pLayout = static_cast<CMenuUI*>(found.front());
    }
  }
  if (m_pLayout && m_pCheckInfo) {
    for (int i = 0; i < m_pLayout->GetCount(); ++i) {
      auto* item = static_cast<CMenuElementUI*>(m_pLayout->GetItemAt(i)->GetInterface(_T("MenuElement")));
      if (!item) continue;
      // Items are matched by name. One that the map does not list keeps the check state its skin
      // gave it.
      auto it = m_pCheckInfo->find(item->GetName());
      if (it != m_pCheckInfo->end()) item->SetChecked(it->second);
    }
  }
  // Size: the skin's, else the items' (widest fixed width, heights summed).
  SIZE size = m_pm.GetInitSize();
  // One missing dimension is enough to have both computed. Visible items of 120x24 and 180x24 give
  // 180x48 plus the insets, provided the scaled minimum width of 150 is not larger.
  if ((size.cx <= 0 || size.cy <= 0) && m_pLayout) {
    int w = 0, h = 0;
    for (int i = 0; i < m_pLayout->GetCount(); ++i) {
      CControlUI* c = m_pLayout->GetItemAt(i);
      if (!c->IsOwnVisible()) continue;
      SIZE s = c->EstimateSize(SIZE{0, 0});
      w = std::max<int>(w, s.cx);
      h += s.cy;
    }
    RECT inset = m_pLayout->GetInset();
    size.cx = std::max(w, m_pm.GetDPIObj()->Scale(150)) + inset.left + inset.right;
    size.cy = h + inset.top + inset.bottom;
  }
  // Right and bottom alignment move the window back by its own size: with the point at x 500 and a
  // width of 180, the left edge is 320. Without those flags the point is the top left corner.
  int x = (m_dwAlignment & eMenuAlignment_Right) ? m_ptBase.x - size.cx : m_ptBase.x;
  int y = (m_dwAlignment & eMenuAlignment_Bottom) ? m_ptBase.y - size.cy : m_ptBase.y;
  MONITORINFO mi;
  // A one-pixel rectangle at the point selects the monitor, or the nearest one if the point is on
  // none.
  RECT probe = MakeRect(m_ptBase.x, m_ptBase.y, m_ptBase.x + 1, m_ptBase.y + 1);
  ::GetMonitorInfoW(::MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST), &mi);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. A menu wider than the work area therefore starts at its left edge.
  x = std::clamp<int>(x, mi.rcWork.left, std::max<int>(mi.rcWork.left, mi.rcWork.right - size.cx));
  y = std::clamp<int>(y, mi.rcWork.top, std::max<int>(mi.rcWork.top, mi.rcWork.bottom - size.cy));
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE);
}

void CMenuWnd::ChooseItem(CMenuElementUI* pItem) {
  // Only the first choice counts, so a second event before the window is gone posts no second
  // command.
  if (m_bChosen || !pItem) return;
  m_bChosen = true;
  HWND target = m_pMainManager ? m_pMainManager->GetPaintWindow() : nullptr;
  if (target && ::IsWindow(target)) {
    auto* cmd = new MenuCmd;
    CopyText(cmd->szName, 256, pItem->GetName());
    CopyText(cmd->szUserData, 1024, pItem->GetUserData());
    CopyText(cmd->szText, 1024, pItem->GetText());
    cmd->bChecked = pItem->GetChecked() ? TRUE : FALSE;
    // The receiver owns the command once it is posted. If posting fails nobody will get it, so it
    // is freed here.
    if (!::PostMessageW(target, WM_MENUCLICK, reinterpret_cast<WPARAM>(cmd), 0)) delete cmd;
  }
  Close(0);
}

void CMenuWnd::Notify(TNotifyUI& msg) { WindowImplBase::Notify(msg); }

LRESULT CMenuWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
  switch (uMsg) {
    case WM_ACTIVATE:
      // A low word of 0 means the window is being deactivated, which is how a click elsewhere
      // closes the menu. The message is not marked as handled.
      if (LOWORD(wParam) == 0) Close(0);
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        Close(0);
        bHandled = TRUE;
      }
      break;
    default:
      break;
  }
  return 0;
}

void CMenuWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  auto& list = OpenList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

}  // namespace DuiLib
