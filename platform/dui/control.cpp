/*
 * Implements the base control: it stores appearance and size settings, passes events on and paints
 * itself in layers. Setters change a field and then ask either for a repaint through Invalidate
 * or, where the change affects siblings, for a new layout through NeedParentUpdate. The layout
 * answers with SetPos, which stores the rectangle that hit tests, invalidation and painting all
 * read. Sizes are kept unscaled and are scaled in the getters once a manager is attached, so a
 * control can be configured before it joins a tree. Events pass the control's own filters, then
 * DoEvent, and climb the parent chain when not handled.
 */
#include "platform/dui/control.h"

#include <algorithm>
#include <cwctype>

#include "platform/dui/manager.h"
#include "platform/dui/resource.h"
#include "platform/dui/winuser.h"

namespace DuiLib {

CControlUI::CControlUI() = default;

// The callbacks are moved out first, so one that touches OnDestroy does not disturb the loop.
// Derived destructors have already run by then, so a callback may rely only on the base part of
// the control. The manager is told last, while m_pManager is still set.
CControlUI::~CControlUI() {
  auto callbacks = std::move(OnDestroy);
  for (auto& f : callbacks) f(this);
  if (m_pManager) m_pManager->ReapObjects(this);
}

CDuiString CControlUI::GetName() const { return m_sName; }

// The old name goes along so that the manager can replace its entry. Without a manager only the
// field changes, and SetManager registers the name later.
void CControlUI::SetName(LPCTSTR pstrName) {
  CDuiString old = m_sName;
  m_sName = pstrName;
  if (m_pManager && old != m_sName) m_pManager->RenameControl(this, old);
}

LPCTSTR CControlUI::GetClass() const { return _T("ControlUI"); }

LPVOID CControlUI::GetInterface(LPCTSTR pstrName) {
  if (CDuiString(pstrName).CompareNoCase(_T("Control")) == 0) return this;
  return nullptr;
}

UINT CControlUI::GetControlFlags() const { return 0; }

// The base only reports whether activation is possible; it performs no action.
bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

CPaintManagerUI* CControlUI::GetManager() const { return m_pManager; }

// A control that changes manager, or is detached with null, is first reaped from the old one. The
// name is registered with a null old name because the new manager has no earlier entry to replace.
// Init comes last, so DoInit finds the manager and the parent in place.
void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  if (m_pManager && m_pManager != pManager) m_pManager->ReapObjects(this);
  m_pManager = pManager;
  m_pParent = pParent;
  if (m_pManager && !m_sName.IsEmpty()) m_pManager->RenameControl(this, nullptr);
  if (bInit) Init();
}

CControlUI* CControlUI::GetParent() const { return m_pParent; }

// The stored text serves as the lookup key, and is itself the result when the lookup finds
// nothing. Callers that need the key must use GetRawText.
CDuiString CControlUI::GetText() const {
  if (m_bResourceText && !m_sText.IsEmpty()) {
    LPCTSTR t = CResourceManager::GetInstance()->GetText(m_sText);
    if (t) return CDuiString(t);
  }
  return m_sText;
}

// Compares with the raw text, not with the translation that GetText may return.
void CControlUI::SetText(LPCTSTR pstrText) {
  if (m_sText == pstrText) return;
  m_sText = pstrText;
  Invalidate();
}

void CControlUI::SetResourceText(bool bResource) {
  if (m_bResourceText == bResource) return;
  m_bResourceText = bResource;
  Invalidate();
}

void CControlUI::SetBkColor(DWORD dwBackColor) {
  if (m_dwBackColor == dwBackColor) return;
  m_dwBackColor = dwBackColor;
  Invalidate();
}
void CControlUI::SetBkColor2(DWORD dwBackColor) {
  if (m_dwBackColor2 == dwBackColor) return;
  m_dwBackColor2 = dwBackColor;
  Invalidate();
}
void CControlUI::SetBkImage(LPCTSTR pStrImage) {
  if (m_sBkImage == pStrImage) return;
  m_sBkImage = pStrImage;
  Invalidate();
}
void CControlUI::SetForeImage(LPCTSTR pStrImage) {
  if (m_sForeImage == pStrImage) return;
  m_sForeImage = pStrImage;
  Invalidate();
}
void CControlUI::SetForeColor(DWORD dwForeColor) {
  if (m_dwForeColor == dwForeColor) return;
  m_dwForeColor = dwForeColor;
  Invalidate();
}
void CControlUI::SetBorderColor(DWORD dwBorderColor) {
  if (m_dwBorderColor == dwBorderColor) return;
  m_dwBorderColor = dwBorderColor;
  Invalidate();
}
void CControlUI::SetFocusBorderColor(DWORD dwBorderColor) {
  if (m_dwFocusBorderColor == dwBorderColor) return;
  m_dwFocusBorderColor = dwBorderColor;
  Invalidate();
}
int CControlUI::GetBorderSize() const { return m_pManager ? m_pManager->GetDPIObj()->Scale(m_nBorderSize) : m_nBorderSize; }
void CControlUI::SetBorderSize(int nSize) {
  if (m_nBorderSize == nSize) return;
  m_nBorderSize = nSize;
  Invalidate();
}
// The four side widths are drawn only while the single border size is not above 0; this call
// leaves that size unchanged.
void CControlUI::SetBorderSize(RECT rc) {
  m_rcBorderSize = rc;
  Invalidate();
}
SIZE CControlUI::GetBorderRound() const {
  return m_pManager ? m_pManager->GetDPIObj()->Scale(m_cxyBorderRound) : m_cxyBorderRound;
}
void CControlUI::SetBorderRound(SIZE cxyRound) {
  m_cxyBorderRound = cxyRound;
  Invalidate();
}

bool CControlUI::DrawImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify) {
  return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, pStrImage, pStrModify);
}

const RECT& CControlUI::GetPos() const { return m_rcItem; }

// Both corners are shifted by the parent's left and top, so the size stays the same: an item from
// 130 to 180 in a parent starting at 100 gives 30 to 80. A root control keeps its absolute
// rectangle.
RECT CControlUI::GetRelativePos() const {
  RECT rc = m_rcItem;
  if (m_pParent) {
    const RECT& p = m_pParent->GetPos();
    rc.left -= p.left;
    rc.right -= p.left;
    rc.top -= p.top;
    rc.bottom -= p.top;
  }
  return rc;
}

RECT CControlUI::GetClientPos() const { return m_rcItem; }

// An inverted rectangle collapses to an empty one at its left or top edge, so width and height
// never become negative. The old area is invalidated before m_rcItem is overwritten and the new
// one afterwards; otherwise a moved control would leave its old image behind. Clearing
// m_bUpdateNeeded marks the layout of this control as done.
void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  if (bNeedInvalidate && !(m_rcItem == rc)) Invalidate();
  m_rcItem = rc;
  m_bUpdateNeeded = false;
  if (bNeedInvalidate) Invalidate();
}

// Goes through the virtual SetPos, so a derived class that places children there does so for a
// move too.
void CControlUI::Move(SIZE szOffset, bool bNeedInvalidate) {
  RECT rc = m_rcItem;
  rc.left += szOffset.cx;
  rc.right += szOffset.cx;
  rc.top += szOffset.cy;
  rc.bottom += szOffset.cy;
  SetPos(rc, bNeedInvalidate);
}

int CControlUI::GetWidth() const { return m_rcItem.right - m_rcItem.left; }
int CControlUI::GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
int CControlUI::GetX() const { return m_rcItem.left; }
int CControlUI::GetY() const { return m_rcItem.top; }

RECT CControlUI::GetPadding() const { return m_pManager ? m_pManager->GetDPIObj()->Scale(m_rcPadding) : m_rcPadding; }
void CControlUI::SetPadding(RECT rcPadding) {
  m_rcPadding = rcPadding;
  NeedParentUpdate();
}
SIZE CControlUI::GetFixedXY() const { return m_pManager ? m_pManager->GetDPIObj()->Scale(m_cXY) : m_cXY; }
void CControlUI::SetFixedXY(SIZE szXY) {
  m_cXY = szXY;
  NeedParentUpdate();
}

// Takes an unscaled value and needs m_pManager in scope, so it works only inside members.
#define DUI_SCALED(v) (m_pManager ? m_pManager->GetDPIObj()->Scale(v) : (v))

int CControlUI::GetFixedWidth() const { return DUI_SCALED(m_cxyFixed.cx); }
// Expects an unscaled value, while the getter returns a scaled one: passing the getter's result
// back in would scale it twice. Negative values are ignored and leave the earlier size.
void CControlUI::SetFixedWidth(int cx) {
  if (cx < 0 || m_cxyFixed.cx == cx) return;
  m_cxyFixed.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetFixedHeight() const { return DUI_SCALED(m_cxyFixed.cy); }
void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0 || m_cxyFixed.cy == cy) return;
  m_cxyFixed.cy = cy;
  NeedParentUpdate();
}
int CControlUI::GetMinWidth() const { return DUI_SCALED(m_cxyMin.cx); }
void CControlUI::SetMinWidth(int cx) {
  if (cx < 0) return;
  m_cxyMin.cx = cx;
  NeedParentUpdate();
}
// A stored value of 9999 or more, the default, comes back as exactly 9999 at every DPI, so callers
// can still recognise it. Smaller limits are scaled.
int CControlUI::GetMaxWidth() const { return m_cxyMax.cx >= 9999 ? 9999 : DUI_SCALED(m_cxyMax.cx); }
void CControlUI::SetMaxWidth(int cx) {
  if (cx < 0) return;
  m_cxyMax.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetMinHeight() const { return DUI_SCALED(m_cxyMin.cy); }
void CControlUI::SetMinHeight(int cy) {
  if (cy < 0) return;
  m_cxyMin.cy = cy;
  NeedParentUpdate();
}
int CControlUI::GetMaxHeight() const { return m_cxyMax.cy >= 9999 ? 9999 : DUI_SCALED(m_cxyMax.cy); }
void CControlUI::SetMaxHeight(int cy) {
  if (cy < 0) return;
  m_cxyMax.cy = cy;
  NeedParentUpdate();
}

SIZE CControlUI::EstimateSize(SIZE) { return SIZE{GetFixedWidth(), GetFixedHeight()}; }

bool CControlUI::IsFloat() const { return m_bFloat; }
void CControlUI::SetFloat(bool bFloat) {
  if (m_bFloat == bFloat) return;
  m_bFloat = bFloat;
  NeedParentUpdate();
}

CDuiString CControlUI::GetToolTip() const {
  if (m_bResourceText && !m_sToolTip.IsEmpty()) {
    LPCTSTR t = CResourceManager::GetInstance()->GetText(m_sToolTip);
    if (t) return CDuiString(t);
  }
  return m_sToolTip;
}
// The line break marker is replaced on storing, so the replaced text is also the key that
// GetToolTip looks up.
void CControlUI::SetToolTip(LPCTSTR pstrText) {
  CDuiString s(pstrText);
  s.Replace(_T("<n>"), _T("\r\n"));
  m_sToolTip = s;
}

const CDuiString& CControlUI::GetUserData() { return m_sUserData; }
void CControlUI::SetUserData(LPCTSTR pstrText) { m_sUserData = pstrText; }
UINT_PTR CControlUI::GetTag() const { return m_pTag; }
void CControlUI::SetTag(UINT_PTR pTag) { m_pTag = pTag; }

bool CControlUI::IsVisible() const { return m_bVisible && m_bInternVisible; }

// The effective visibility is taken before and after the change, so a control that its parent
// keeps hidden causes no layout. Focus is given up on hiding, so that keys do not go to a control
// that cannot be seen.
void CControlUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  bool wasVisible = IsVisible();
  m_bVisible = bVisible;
  if (m_bFocused && !bVisible && m_pManager) m_pManager->SetFocus(nullptr);
  // The parent has to be updated here: a control just hidden ignores its own Invalidate, and the
  // space it held must be repainted and shared out again.
  if (IsVisible() != wasVisible) NeedParentUpdate();
}

// Unlike SetVisible, this requests no layout or repaint; the caller that changes the parent's
// visibility has to see to that.
void CControlUI::SetInternVisible(bool bVisible) {
  m_bInternVisible = bVisible;
  if (!bVisible && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
}

// The parents' state is asked for on each call and not copied into children, so disabling a
// container needs no walk over its subtree, and enabling it again restores each child's own flag.
bool CControlUI::IsEnabled() const { return m_bEnabled && (!m_pParent || m_pParent->IsEnabled()); }

void CControlUI::SetEnabled(bool bEnable) {
  if (m_bEnabled == bEnable) return;
  m_bEnabled = bEnable;
  Invalidate();
}

bool CControlUI::IsMouseEnabled() const { return m_bMouseEnabled; }
void CControlUI::SetMouseEnabled(bool bEnable) { m_bMouseEnabled = bEnable; }
bool CControlUI::IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
void CControlUI::SetKeyboardEnabled(bool bEnable) { m_bKeyboardEnabled = bEnable; }
bool CControlUI::IsFocused() const { return m_bFocused; }

// Only asks the manager. m_bFocused changes when DoEvent receives the set-focus or kill-focus
// event.
void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this, false);
}

// The flags are tests that must pass before Proc is called, so null means either that the control
// was filtered out or that Proc declined it.
CControlUI* CControlUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  // With UIFIND_HITTEST, pData must point to a POINT; without that flag its type is a matter
  // between the caller and Proc.
  if ((uFlags & UIFIND_HITTEST) &&
      (!m_bMouseEnabled || !RectContains(m_rcItem, *static_cast<POINT*>(pData)))) {
    return nullptr;
  }
  if ((uFlags & UIFIND_UPDATETEST) && !m_bUpdateNeeded) return nullptr;
  return Proc(this, pData);
}

// Clips the rectangle against each ancestor in turn and gives up when nothing remains. An item
// from 90 to 130 in a parent from 0 to 100 invalidates only 90 to 100.
void CControlUI::Invalidate() {
  if (!IsVisible() || !m_pManager) return;
  RECT rc = m_rcItem;
  // Only the part the parents show.
  for (CControlUI* p = m_pParent; p; p = p->GetParent()) {
    if (!RectIntersect(&rc, rc, p->GetPos())) return;
  }
  m_pManager->Invalidate(rc);
}

// A hidden control only remembers that it needs layout, without waking the manager; showing it
// again goes through NeedParentUpdate.
void CControlUI::NeedUpdate() {
  if (!IsVisible()) {
    m_bUpdateNeeded = true;
    return;
  }
  m_bUpdateNeeded = true;
  Invalidate();
  if (m_pManager) m_pManager->NeedUpdate();
}

// Used when a change affects how siblings are placed, so the parent is marked rather than this
// control; a root marks itself. The manager is notified here as well because NeedUpdate returns
// early for a hidden parent.
void CControlUI::NeedParentUpdate() {
  if (m_pParent) {
    m_pParent->NeedUpdate();
    m_pParent->Invalidate();
  } else {
    NeedUpdate();
  }
  if (m_pManager) m_pManager->NeedUpdate();
}

DWORD CControlUI::GetAdjustColor(DWORD dwColor) const {
  return m_pManager ? m_pManager->GetAdjustColor(dwColor) : dwColor;
}

// The flag is set before DoInit, so an Init call made from within DoInit returns at once.
void CControlUI::Init() {
  if (m_bInited) return;
  m_bInited = true;
  DoInit();
}
void CControlUI::DoInit() {}

// Filters run in the order they were added, and the first to return false stops the later filters
// as well as DoEvent. The vector is walked in place, so a filter must not add or remove entries
// while it runs.
void CControlUI::Event(TEventUI& event) {
  for (auto& f : OnEvent) {
    if (!f(event)) return;
  }
  DoEvent(event);
}

// Cases that return consume the event; those that break hand it to the parent.
void CControlUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
      return;
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      Invalidate();
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      Invalidate();
      return;
    case UIEVENT_TIMER:
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
      return;
    case UIEVENT_CONTEXTMENU:
      // Without a menu of its own the control lets the event climb, so an ancestor that uses one
      // can answer for its whole area.
      if (IsContextMenuUsed() && m_pManager) {
        m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
        return;
      }
      break;
    default:
      break;
  }
  // Calls the parent's DoEvent and not its Event, so the parent's OnEvent filters do not see
  // events that climb from a child.
  if (m_pParent) m_pParent->DoEvent(event);
}

// The nearest value up the parent chain wins, so setting it on a container covers every descendant
// without one of its own. The result is empty when none is set.
CDuiString CControlUI::GetVirtualWnd() const {
  if (!m_sVirtualWnd.IsEmpty()) return m_sVirtualWnd;
  return m_pParent ? m_pParent->GetVirtualWnd() : CDuiString();
}

void CControlUI::SetVirtualWnd(LPCTSTR pstrValue) { m_sVirtualWnd = pstrValue; }

// Names this chain does not know are ignored without an error. A null value is treated as empty
// text, so the branches below can read v without a check.
void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  CDuiString n(pstrName);
  n.MakeLower();
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  // The rectangle's corners become an offset and a size: left 10, top 20, right 110, bottom 50
  // gives XY 10,20, width 100 and height 30. A negative width or height is refused by the setters,
  // and the earlier one stays.
  if (n == _T("pos")) {
    RECT rc = ParseRect(v);
    SetFixedXY(SIZE{rc.left, rc.top});
    SetFixedWidth(rc.right - rc.left);
    SetFixedHeight(rc.bottom - rc.top);
  } else if (n == _T("padding")) {
    SetPadding(ParseRect(v));
  } else if (n == _T("bkcolor") || n == _T("bkcolor1")) {
    SetBkColor(ParseColor(v));
  } else if (n == _T("bkcolor2")) {
    SetBkColor2(ParseColor(v));
  } else if (n == _T("bkcolor3")) {
    m_dwBackColor3 = ParseColor(v);
  } else if (n == _T("forecolor")) {
    SetForeColor(ParseColor(v));
  } else if (n == _T("bordercolor")) {
    SetBorderColor(ParseColor(v));
  } else if (n == _T("focusbordercolor")) {
    SetFocusBorderColor(ParseColor(v));
  } else if (n == _T("bordersize")) {
    CDuiString s(v);
    // A comma tells the four side widths from a single uniform size.
    if (s.Find(L',') >= 0) {
      SetBorderSize(ParseRect(v));
    } else {
      SetBorderSize(ParseInt(v));
    }
  } else if (n == _T("leftbordersize")) {
    m_rcBorderSize.left = ParseInt(v);
  } else if (n == _T("topbordersize")) {
    m_rcBorderSize.top = ParseInt(v);
  } else if (n == _T("rightbordersize")) {
    m_rcBorderSize.right = ParseInt(v);
  } else if (n == _T("bottombordersize")) {
    m_rcBorderSize.bottom = ParseInt(v);
  } else if (n == _T("borderstyle")) {
    m_nBorderStyle = ParseInt(v);
  } else if (n == _T("borderround")) {
    SetBorderRound(ParseSize(v));
  } else if (n == _T("bkimage")) {
    SetBkImage(v);
  } else if (n == _T("foreimage")) {
    SetForeImage(v);
  } else if (n == _T("width")) {
    SetFixedWidth(ParseInt(v));
  } else if (n == _T("height")) {
    SetFixedHeight(ParseInt(v));
  } else if (n == _T("minwidth")) {
    SetMinWidth(ParseInt(v));
  } else if (n == _T("minheight")) {
    SetMinHeight(ParseInt(v));
  } else if (n == _T("maxwidth")) {
    SetMaxWidth(ParseInt(v));
  } else if (n == _T("maxheight")) {
    SetMaxHeight(ParseInt(v));
  } else if (n == _T("name")) {
    SetName(v);
  } else if (n == _T("text")) {
    SetText(v);
  } else if (n == _T("resourcetext")) {
    SetResourceText(ParseBool(v));
  } else if (n == _T("tooltip")) {
    SetToolTip(v);
  } else if (n == _T("tooltiptitle")) {
    SetToolTipTitle(v);
  } else if (n == _T("tooltipwidth")) {
    SetToolTipWidth(ParseInt(v));
  } else if (n == _T("userdata")) {
    SetUserData(v);
  } else if (n == _T("tag")) {
    SetTag(static_cast<UINT_PTR>(ParseInt(v)));
  } else if (n == _T("enabled")) {
    SetEnabled(ParseBool(v));
  } else if (n == _T("mouse")) {
    SetMouseEnabled(ParseBool(v));
  } else if (n == _T("keyboard")) {
    SetKeyboardEnabled(ParseBool(v));
  } else if (n == _T("visible")) {
    SetVisible(ParseBool(v));
  } else if (n == _T("float")) {
    SetFloat(ParseBool(v));
  } else if (n == _T("shortcut")) {
    // Only the first character counts; an empty value yields the terminating 0, which is the
    // default.
    SetShortcut(v[0]);
  } else if (n == _T("menu")) {
    SetContextMenuUsed(ParseBool(v));
  } else if (n == _T("virtualwnd")) {
    SetVirtualWnd(v);
  } else if (n == _T("style")) {
    // Styles live in the manager, so this has no effect before SetManager. The list is applied on
    // the spot: attributes set later override it, and it overrides those set earlier.
    if (m_pManager) {
      LPCTSTR style = m_pManager->GetStyle(v);
      if (style) ApplyAttributeList(style);
    }
  }
}

// Reads pairs such as width="20" text='a', with optional spaces around the equals sign. Parsing
// stops at the first malformed pair, and the attributes applied up to there stay. Each pair goes
// through the virtual SetAttribute, so derived classes receive their own names too.
CControlUI* CControlUI::ApplyAttributeList(LPCTSTR pstrList) {
  if (!pstrList) return this;
  std::wstring s(pstrList);
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    size_t k = i;
    while (i < s.size() && s[i] != L'=' && !std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    std::wstring name = s.substr(k, i - k);
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    if (i >= s.size() || s[i] != L'=') break;
    ++i;
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    if (i >= s.size() || (s[i] != L'"' && s[i] != L'\'')) break;
    // The value ends at the same kind of quote that opened it, so it may contain the other kind.
    wchar_t q = s[i++];
    size_t v = i;
    while (i < s.size() && s[i] != q) ++i;
    std::wstring value = s.substr(v, i - v);
    // A value without a closing quote runs to the end of the list and is still applied.
    if (i < s.size()) ++i;
    if (!name.empty()) SetAttribute(name.c_str(), value.c_str());
  }
  return this;
}

// False tells the caller to stop painting because pStopControl was reached; a control outside
// rcPaint returns true so that painting goes on with the next one.
bool CControlUI::Paint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (pStopControl == this) return false;
  RECT rc;
  if (!RectIntersect(&rc, rcPaint, m_rcItem)) return true;
  // PaintFaded uses hDC unchecked, so a null one must take the direct path. Controls that paint
  // children are left out because the layer would cover the children as well: a disabled child
  // fading itself to 102 of 255, or 40%, would end up at 16%.
  if (hDC == nullptr || PaintsChildren() || !IsPaintedFaded()) return DoPaint(hDC, rcPaint, pStopControl);
  return PaintFaded(hDC, rc, [&] { return DoPaint(hDC, rcPaint, pStopControl); });
}

bool CControlUI::HasOwnDisabledLook() const { return false; }

// Climbs through the disabled ancestors and stops at the first enabled one. A disabled look found
// on the way cancels the fading, so a cell without such a look is not faded inside a disabled row
// that has one.
bool CControlUI::IsPaintedFaded() const {
  if (IsEnabled()) return false;
  for (const CControlUI* c = this; c != nullptr && !c->IsEnabled(); c = c->GetParent()) {
    if (c->HasOwnDisabledLook()) return false;
  }
  return true;
}

// Paints from back to front, so each step covers the ones before it and the border lies on top.
// m_rcPaint must be set first because DrawImage reads it. Derived classes can replace single steps
// and keep the order.
bool CControlUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
  if (!RectIntersect(&m_rcPaint, rcPaint, m_rcItem)) return true;
  SIZE round = GetBorderRound();
  // The clip gets half the rounding values, while PaintBorder passes them on whole: a rounding of
  // 10 by 6 clips with 5 and 3. Each push needs the matching PopClip below.
  if (hDC) hDC->PushClip(m_rcPaint, round.cx / 2, round.cy / 2);
  PaintBkColor(hDC);
  PaintBkImage(hDC);
  PaintStatusImage(hDC);
  PaintForeColor(hDC);
  PaintForeImage(hDC);
  PaintText(hDC);
  PaintBorder(hDC);
  if (hDC) hDC->PopClip();
  return true;
}

// 0 means no colour. A second colour turns the fill into a gradient, but has no effect while the
// first is 0.
void CControlUI::PaintBkColor(HDC hDC) {
  if (m_dwBackColor == 0) return;
  if (m_dwBackColor2 != 0) {
    CRenderEngine::DrawGradient(hDC, m_rcItem, GetAdjustColor(m_dwBackColor), GetAdjustColor(m_dwBackColor2), true,
                                16);
  } else {
    CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(m_dwBackColor));
  }
}

void CControlUI::PaintBkImage(HDC hDC) {
  if (!m_sBkImage.IsEmpty()) DrawImage(hDC, m_sBkImage);
}

void CControlUI::PaintStatusImage(HDC) {}

// Comes after the background and status images, so an opaque colour hides them.
void CControlUI::PaintForeColor(HDC hDC) {
  if (m_dwForeColor != 0) CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(m_dwForeColor));
}

void CControlUI::PaintForeImage(HDC hDC) {
  if (!m_sForeImage.IsEmpty()) DrawImage(hDC, m_sForeImage);
}

void CControlUI::PaintText(HDC) {}

// The focus colour replaces the normal one only if it is set, so a control without it looks the
// same with and without focus. A positive uniform size takes precedence over the four side widths.
void CControlUI::PaintBorder(HDC hDC) {
  DWORD color = (m_bFocused && m_dwFocusBorderColor != 0) ? m_dwFocusBorderColor : m_dwBorderColor;
  if (color == 0) return;
  int size = GetBorderSize();
  SIZE round = GetBorderRound();
  if (size > 0) {
    if (round.cx > 0 || round.cy > 0) {
      CRenderEngine::DrawRoundRect(hDC, m_rcItem, round.cx, round.cy, size, GetAdjustColor(color), m_nBorderStyle);
    } else {
      CRenderEngine::DrawRect(hDC, m_rcItem, size, GetAdjustColor(color), m_nBorderStyle);
    }
    return;
  }
  const RECT& b = m_rcBorderSize;
  const RECT& r = m_rcItem;
  if (b.left > 0) CRenderEngine::DrawLine(hDC, MakeRect(r.left, r.top, r.left, r.bottom), b.left, color);
  if (b.top > 0) CRenderEngine::DrawLine(hDC, MakeRect(r.left, r.top, r.right, r.top), b.top, color);
  // The right and bottom edges lie just outside the item, so the line moves in by one: for an item
  // from 0 to 100 it is drawn at 99.
  if (b.right > 0) CRenderEngine::DrawLine(hDC, MakeRect(r.right - 1, r.top, r.right - 1, r.bottom), b.right, color);
  if (b.bottom > 0) {
    CRenderEngine::DrawLine(hDC, MakeRect(r.left, r.bottom - 1, r.right, r.bottom - 1), b.bottom, color);
  }
}

void CControlUI::DoPostPaint(HDC, const RECT&) {}

}  // namespace DuiLib
