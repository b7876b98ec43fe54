/*
 * Implements a control that owns an ordered list of child controls, up to two scroll bars, and the
 * layouts built on it. Layout starts in SetPos: it stores the control's own rectangle, works out
 * the area left for children and hands each visible child a rectangle. The vertical and horizontal
 * layouts do this in LayOutInLine, which ends in ProcessScrollBar, and that may run SetPos once
 * more when a bar or a scroll position changed. Painting and searching walk the same list, so its
 * order is also the stacking order. Setters store values unscaled and request an update; scaling
 * for DPI happens on reading.
 */
#include "platform/dui/container.h"

#include <algorithm>

#include "platform/dui/builder.h"
#include "platform/dui/controls.h"
#include "platform/dui/manager.h"
#include "platform/dui/winuser.h"

namespace DuiLib {

CContainerUI::CContainerUI() = default;

// Delayed destruction is switched off first, so RemoveAll deletes owned children at once instead
// of queueing them with the manager. The scroll bars go last because RemoveAll still resets their
// positions. During destruction the call reaches this class's RemoveAll, not an override.
CContainerUI::~CContainerUI() {
  m_bDelayedDestroy = false;
  RemoveAll();
  delete m_pVerticalScrollBar;
  m_pVerticalScrollBar = nullptr;
  delete m_pHorizontalScrollBar;
  m_pHorizontalScrollBar = nullptr;
}

LPCTSTR CContainerUI::GetClass() const { return _T("ContainerUI"); }

// The result is an untyped pointer, so each branch casts to the named type before returning; the
// caller must cast back to exactly that type, since a base class subobject can sit at another
// address. Names match without regard to case.
LPVOID CContainerUI::GetInterface(LPCTSTR pstrName) {
  CDuiString n(pstrName);
  if (n.CompareNoCase(_T("IContainer")) == 0) return static_cast<IContainerUI*>(this);
  if (n.CompareNoCase(_T("Container")) == 0) return static_cast<CContainerUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

CControlUI* CContainerUI::GetItemAt(int iIndex) const {
  if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<size_t>(iIndex)];
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const {
  auto it = std::find(m_items.begin(), m_items.end(), pControl);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

// iNewIndex is the place the child has once the move is done. With A, B, C, moving A to 2 first
// leaves B, C and then inserts at 2, giving B, C, A. The bound is checked against the full count,
// so the largest index allowed equals the end of the shortened list. Ownership does not change.
bool CContainerUI::SetItemIndex(CControlUI* pControl, int iNewIndex) {
  int old = GetItemIndex(pControl);
  if (old < 0 || iNewIndex < 0 || iNewIndex >= static_cast<int>(m_items.size())) return false;
  m_items.erase(m_items.begin() + old);
  m_items.insert(m_items.begin() + iNewIndex, pControl);
  NeedUpdate();
  return true;
}

int CContainerUI::GetCount() const { return static_cast<int>(m_items.size()); }

bool CContainerUI::Add(CControlUI* pControl) { return AddAt(pControl, static_cast<int>(m_items.size())); }

// An index equal to the count appends; null and a control already in the list are refused. On
// success the container takes over the child, and deletes it later if auto destroy is on; on
// failure the caller still owns it.
bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!pControl || iIndex < 0 || iIndex > static_cast<int>(m_items.size())) return false;
  if (std::find(m_items.begin(), m_items.end(), pControl) != m_items.end()) return false;
  m_items.insert(m_items.begin() + iIndex, pControl);
  // With a manager the child is initialised right away. Without one it only learns its parent, and
  // gets its manager later when SetManager passes one down the tree.
  if (m_pManager) {
    m_pManager->InitControls(pControl, this);
  } else {
    pControl->SetManager(nullptr, this, false);
  }
  // A child added to a hidden container must be hidden with it, so it receives the container's
  // current visibility.
  pControl->SetInternVisible(IsVisible());
  NeedUpdate();
  return true;
}

// The qualified call runs this class's RemoveAt even if a derived class overrides it.
bool CContainerUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  auto it = std::find(m_items.begin(), m_items.end(), pControl);
  if (it == m_items.end()) return false;
  return CContainerUI::RemoveAt(static_cast<int>(it - m_items.begin()), bDoNotDestroy);
}

// The entry leaves the list before the control is reaped or deleted, so nothing that walks the
// list meanwhile can reach it. If bDoNotDestroy is set or auto destroy is off, the control
// survives and the caller is responsible for it.
bool CContainerUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return false;
  CControlUI* pControl = m_items[static_cast<size_t>(iIndex)];
  m_items.erase(m_items.begin() + iIndex);
  if (m_pManager) m_pManager->ReapObjects(pControl);
  if (m_bAutoDestroy && !bDoNotDestroy) {
    // The delayed path needs a manager to hold the queue; without one the child is deleted
    // immediately, even when delayed destruction is on.
    if (m_bDelayedDestroy && m_pManager) {
      m_pManager->AddDelayedCleanup(pControl);
    } else {
      delete pControl;
    }
  }
  NeedUpdate();
  return true;
}

void CContainerUI::RemoveAll() {
  std::vector<CControlUI*> items;
  // Swapping leaves m_items empty before any child is destroyed, so code that runs during the loop
  // sees an empty container rather than half-deleted entries.
  items.swap(m_items);
  for (CControlUI* c : items) {
    if (m_pManager) m_pManager->ReapObjects(c);
    if (m_bAutoDestroy) {
      if (m_bDelayedDestroy && m_pManager) {
        m_pManager->AddDelayedCleanup(c);
      } else {
        delete c;
      }
    }
  }
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetScrollPos(0);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetScrollPos(0);
  NeedUpdate();
}

// The wheel drives the vertical bar if it is visible and enabled, else the horizontal bar on the
// same terms. Either way the event ends here, even if the position could not move. With no usable
// bar it goes to the base class like other events. A low word other than SB_LINEUP counts as down
// or right.
void CContainerUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SCROLLWHEEL) {
    if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible() && m_pVerticalScrollBar->IsEnabled()) {
      if (LOWORD(event.wParam) == SB_LINEUP) {
        LineUp();
      } else {
        LineDown();
      }
      return;
    }
    if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible() && m_pHorizontalScrollBar->IsEnabled()) {
      if (LOWORD(event.wParam) == SB_LINEUP) {
        LineLeft();
      } else {
        LineRight();
      }
      return;
    }
  }
  CControlUI::DoEvent(event);
}

void CContainerUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CControlUI::SetVisible(bVisible);
  // Children get the result of IsVisible() rather than bVisible, because the container's own flag
  // is not the only thing that decides whether it shows.
  for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

// Unlike SetVisible there is no early return: the state is pushed down on each call, and nested
// containers pass it on in turn.
void CContainerUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetMouseEnabled(bool bEnable) {
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetMouseEnabled(bEnable);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetMouseEnabled(bEnable);
  CControlUI::SetMouseEnabled(bEnable);
}

// The stored inset stays unscaled, and scaling is applied on each read, so repeated calls do not
// compound it. Without a manager the raw values are used.
RECT CContainerUI::GetInset() const { return m_pManager ? m_pManager->GetDPIObj()->Scale(m_rcInset) : m_rcInset; }
void CContainerUI::SetInset(RECT rcInset) {
  m_rcInset = rcInset;
  NeedUpdate();
}
int CContainerUI::GetChildPadding() const {
  return m_pManager ? m_pManager->GetDPIObj()->Scale(m_iChildPadding) : m_iChildPadding;
}
void CContainerUI::SetChildPadding(int iPadding) {
  m_iChildPadding = iPadding;
  NeedUpdate();
}
UINT CContainerUI::GetChildAlign() const { return m_iChildAlign; }
void CContainerUI::SetChildAlign(UINT iAlign) {
  m_iChildAlign = iAlign;
  NeedUpdate();
}
UINT CContainerUI::GetChildVAlign() const { return m_iChildVAlign; }
void CContainerUI::SetChildVAlign(UINT iVAlign) {
  m_iChildVAlign = iVAlign;
  NeedUpdate();
}
bool CContainerUI::IsAutoDestroy() const { return m_bAutoDestroy; }
void CContainerUI::SetAutoDestroy(bool bAuto) { m_bAutoDestroy = bAuto; }
bool CContainerUI::IsDelayedDestroy() const { return m_bDelayedDestroy; }
void CContainerUI::SetDelayedDestroy(bool bDelayed) { m_bDelayedDestroy = bDelayed; }
bool CContainerUI::IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
void CContainerUI::SetMouseChildEnabled(bool bEnable) { m_bMouseChildEnabled = bEnable; }

// Searches from iIndex itself, not from its neighbour, towards the end or the start, and does not
// wrap around. An index out of range is pulled to the nearest end: with 5 items, 9 becomes 4 and
// -3 becomes 0. Returns -1 when nothing qualifies or the list is empty.
int CContainerUI::FindSelectable(int iIndex, bool bForward) const {
  int n = static_cast<int>(m_items.size());
  if (n == 0) return -1;
  if (iIndex < 0) iIndex = 0;
  if (iIndex >= n) iIndex = n - 1;
  auto selectable = [&](int i) {
    CControlUI* c = m_items[static_cast<size_t>(i)];
    return c->GetInterface(_T("ListItem")) != nullptr && c->IsVisible() && c->IsEnabled();
  };
  if (bForward) {
    for (int i = iIndex; i < n; ++i) {
      if (selectable(i)) return i;
    }
    return -1;
  }
  for (int i = iIndex; i >= 0; --i) {
    if (selectable(i)) return i;
  }
  return -1;
}

// The container's rectangle less the scaled inset and the thickness of each visible bar. Layout,
// painting, hit testing and paging share this result, so they agree on where children may be.
RECT CContainerUI::ChildArea() const {
  RECT rc = m_rcItem;
  RECT inset = GetInset();
  rc.left += inset.left;
  rc.top += inset.top;
  rc.right -= inset.right;
  rc.bottom -= inset.bottom;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) rc.right -= m_pVerticalScrollBar->GetBarWidth();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    rc.bottom -= m_pHorizontalScrollBar->GetBarWidth();
  }
  // Large insets can cross the edges over; the area then collapses to zero size instead of going
  // negative. A width of 10 with insets of 6 on both sides gives left 6 and right 4, so right
  // becomes 6.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

RECT CContainerUI::GetClientPos() const { return ChildArea(); }

// The plain container gives each visible child that does not float the same full area, so they lie
// on top of one another. Child padding and alignment play no part here; the line layouts use
// those.
void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (m_items.empty()) return;
  RECT area = ChildArea();
  for (size_t i = 0; i < m_items.size(); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(static_cast<int>(i));
    } else {
      c->SetPos(area, false);
    }
  }
}

// Shifts the finished layout without computing it again. Hidden children and bars are skipped and
// keep their old rectangles until they are laid out.
void CContainerUI::Move(SIZE szOffset, bool bNeedInvalidate) {
  CControlUI::Move(szOffset, bNeedInvalidate);
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) m_pVerticalScrollBar->Move(szOffset, false);
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) m_pHorizontalScrollBar->Move(szOffset, false);
  for (CControlUI* c : m_items) {
    if (c->IsVisible()) c->Move(szOffset, false);
  }
}

// A false result means painting must stop, and it is passed up at once from whichever child or bar
// returned it. hDC may be null: the walk still runs, but without clipping or fading.
bool CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  RECT rcTemp;
  if (!RectIntersect(&rcTemp, rcPaint, m_rcItem)) return true;
  // Its own drawing; the children decide for themselves how they look disabled.
  if (hDC != nullptr && IsPaintedFaded()) {
    PaintFaded(hDC, rcTemp, [&] { return CControlUI::DoPaint(hDC, rcPaint, pStopControl); });
  } else {
    CControlUI::DoPaint(hDC, rcPaint, pStopControl);
  }
  if (!m_items.empty()) {
    RECT area = ChildArea();
    RECT inner;
    bool anyInner = RectIntersect(&inner, rcPaint, area);
    // Later entries are painted over earlier ones, which is why FindControl goes backwards when
    // asked for the topmost.
    for (CControlUI* c : m_items) {
      if (!c->IsVisible()) continue;
      RECT childClip;
      if (c->IsFloat()) {
        // A float is clipped to the whole container, not to the child area, so it may cover the
        // inset. Other children are confined to the child area, which keeps scrolled content off
        // the inset and the bars.
        if (!RectIntersect(&childClip, rcTemp, c->GetPos())) continue;
        if (hDC) hDC->PushClip(rcTemp);
        bool go = c->Paint(hDC, rcTemp, pStopControl);
        // The clip is popped before the result is tested, so an early return leaves the clip stack
        // balanced.
        if (hDC) hDC->PopClip();
        if (!go) return false;
      } else {
        if (!anyInner || !RectIntersect(&childClip, inner, c->GetPos())) continue;
        if (hDC) hDC->PushClip(inner);
        bool go = c->Paint(hDC, inner, pStopControl);
        if (hDC) hDC->PopClip();
        if (!go) return false;
      }
    }
  }
  // The bars come after the children, so they stay on top of floats that reach over them.
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    if (!m_pVerticalScrollBar->Paint(hDC, rcPaint, pStopControl)) return false;
  }
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    if (!m_pHorizontalScrollBar->Paint(hDC, rcPaint, pStopControl)) return false;
  }
  return true;
}

// Unknown text falls back to top or left. The vertical form accepts both "center" and "vcenter".
static UINT ParseAlign(LPCTSTR v, bool vertical) {
  CDuiString s(v);
  if (vertical) {
    if (s.CompareNoCase(_T("center")) == 0 || s.CompareNoCase(_T("vcenter")) == 0) return DT_VCENTER;
    if (s.CompareNoCase(_T("bottom")) == 0) return DT_BOTTOM;
    return DT_TOP;
  }
  if (s.CompareNoCase(_T("center")) == 0) return DT_CENTER;
  if (s.CompareNoCase(_T("right")) == 0) return DT_RIGHT;
  return DT_LEFT;
}

// Names are matched in lower case and a null value is read as empty text. A name not known here
// goes to the base class with both arguments as they came.
void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  CDuiString n(pstrName);
  n.MakeLower();
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  if (n == _T("inset")) {
    SetInset(ParseRect(v));
  } else if (n == _T("mousechild")) {
    SetMouseChildEnabled(ParseBool(v));
  } else if (n == _T("vscrollbar")) {
    // EnableScrollBar sets both bars at once, so the present state of the other bar is passed
    // along to keep it from being deleted.
    EnableScrollBar(ParseBool(v), m_pHorizontalScrollBar != nullptr);
  } else if (n == _T("hscrollbar")) {
    EnableScrollBar(m_pVerticalScrollBar != nullptr, ParseBool(v));
  } else if (n == _T("childpadding")) {
    SetChildPadding(ParseInt(v));
  } else if (n == _T("childalign")) {
    SetChildAlign(ParseAlign(v, false));
  } else if (n == _T("childvalign")) {
    SetChildVAlign(ParseAlign(v, true));
  } else if (n == _T("scrollstepsize")) {
    SetScrollStepSize(ParseInt(v));
  } else if (n == _T("autodestroy")) {
    SetAutoDestroy(ParseBool(v));
  } else if (n == _T("delayeddestroy")) {
    SetDelayedDestroy(ParseBool(v));
  } else if (n == _T("vscrollbarstyle")) {
    // A style reaches only a bar that already exists, so the attribute that enables the bar has to
    // be applied before its style; otherwise the style is dropped.
    if (m_pVerticalScrollBar) m_pVerticalScrollBar->ApplyAttributeList(v);
  } else if (n == _T("hscrollbarstyle")) {
    if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->ApplyAttributeList(v);
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

// Children and bars get this container as their parent, while pParent is for the container alone.
// The manager is passed on explicitly, so it does not matter that the container's own pointer is
// updated last.
void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  for (CControlUI* c : m_items) c->SetManager(pManager, this, bInit);
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetManager(pManager, this, bInit);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetManager(pManager, this, bInit);
  CControlUI::SetManager(pManager, pParent, bInit);
}

// Returns the first control for which Proc gives a non-null result. The container's own state can
// rule out the whole subtree first; then come the bars, the children, and the container itself,
// either before them or after them depending on UIFIND_ME_FIRST. With UIFIND_HITTEST set, pData
// must point to a POINT.
CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  if ((uFlags & UIFIND_HITTEST) && !RectContains(m_rcItem, *static_cast<POINT*>(pData))) return nullptr;
  // In this mode a non-null answer for the container prunes it and everything below it.
  if ((uFlags & UIFIND_UPDATETEST) && Proc(this, pData)) return nullptr;
  CControlUI* result = nullptr;
  if (uFlags & UIFIND_ME_FIRST) {
    if ((uFlags & UIFIND_HITTEST) == 0 || m_bMouseEnabled) result = Proc(this, pData);
    if (result) return result;
  }
  if (m_pVerticalScrollBar) result = m_pVerticalScrollBar->FindControl(Proc, pData, uFlags);
  if (!result && m_pHorizontalScrollBar) result = m_pHorizontalScrollBar->FindControl(Proc, pData, uFlags);
  if (result) return result;
  // When children take no mouse input, a hit inside them counts as a hit on the container. The
  // bars were asked earlier, so they still respond.
  if ((uFlags & UIFIND_HITTEST) && !m_bMouseChildEnabled) {
    return m_bMouseEnabled ? Proc(this, pData) : nullptr;
  }
  RECT area = ChildArea();
  int n = static_cast<int>(m_items.size());
  for (int k = 0; k < n; ++k) {
    // Top first reverses the painting order: with 3 children the indexes run 2, 1, 0.
    int i = (uFlags & UIFIND_TOP_FIRST) ? n - 1 - k : k;
    CControlUI* c = m_items[static_cast<size_t>(i)];
    // A child scrolled partly out of the child area must not be hit where it is clipped away.
    // Floats are exempt because they are painted outside that area too.
    if ((uFlags & UIFIND_HITTEST) && !c->IsFloat() && !RectContains(area, *static_cast<POINT*>(pData))) continue;
    result = c->FindControl(Proc, pData, uFlags);
    if (result) return result;
  }
  if (!(uFlags & UIFIND_ME_FIRST)) {
    if ((uFlags & UIFIND_HITTEST) && !m_bMouseEnabled) return nullptr;
    result = Proc(this, pData);
  }
  return result;
}

// A hidden or absent bar counts as position 0, so layout can subtract the result without checking
// for bars.
SIZE CContainerUI::GetScrollPos() const {
  SIZE s{};
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) s.cy = m_pVerticalScrollBar->GetScrollPos();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) s.cx = m_pHorizontalScrollBar->GetScrollPos();
  return s;
}

SIZE CContainerUI::GetScrollRange() const {
  SIZE s{};
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) s.cy = m_pVerticalScrollBar->GetScrollRange();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    s.cx = m_pHorizontalScrollBar->GetScrollRange();
  }
  return s;
}

// The position is read back after setting, because the bar may hold a different value from the one
// requested. Only a real change causes a new layout and the notification, so scrolling against an
// end does neither.
void CContainerUI::SetScrollPos(SIZE szPos, bool bMsg) {
  bool changed = false;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    int before = m_pVerticalScrollBar->GetScrollPos();
    m_pVerticalScrollBar->SetScrollPos(szPos.cy);
    changed |= before != m_pVerticalScrollBar->GetScrollPos();
  }
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    int before = m_pHorizontalScrollBar->GetScrollPos();
    m_pHorizontalScrollBar->SetScrollPos(szPos.cx);
    changed |= before != m_pHorizontalScrollBar->GetScrollPos();
  }
  if (!changed) return;
  // Children's rectangles include the scroll offset, so the same rectangle is set again just to
  // place them anew.
  SetPos(m_rcItem, true);
  if (bMsg && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SCROLL);
}

void CContainerUI::SetScrollStepSize(int nSize) {
  if (nSize > 0) m_nScrollStepSize = nSize;
}
// The fallback of 8 is unscaled like the stored step; both are scaled here when there is a
// manager.
int CContainerUI::GetScrollStepSize() const {
  int step = m_nScrollStepSize > 0 ? m_nScrollStepSize : 8;
  return m_pManager ? m_pManager->GetDPIObj()->Scale(step) : step;
}

// The scrolling commands share one pattern: read both positions, change one axis and write both
// back, so the other axis stays put. No limit is applied here.
void CContainerUI::LineUp() {
  SIZE s = GetScrollPos();
  s.cy -= GetScrollStepSize();
  SetScrollPos(s);
}
void CContainerUI::LineDown() {
  SIZE s = GetScrollPos();
  s.cy += GetScrollStepSize();
  SetScrollPos(s);
}
// A page is the visible height less one step, so a strip of the old content stays in view. With
// height 100 and step 8 it moves by 92; with height 5 the difference is negative and the minimum
// of 1 applies.
void CContainerUI::PageUp() {
  SIZE s = GetScrollPos();
  RECT a = ChildArea();
  s.cy -= std::max(1, RectHeight(a) - GetScrollStepSize());
  SetScrollPos(s);
}
void CContainerUI::PageDown() {
  SIZE s = GetScrollPos();
  RECT a = ChildArea();
  s.cy += std::max(1, RectHeight(a) - GetScrollStepSize());
  SetScrollPos(s);
}
void CContainerUI::HomeUp() {
  SIZE s = GetScrollPos();
  s.cy = 0;
  SetScrollPos(s);
}
// ProcessScrollBar sets the range to the content size less the visible size, so the range itself
// is the last position.
void CContainerUI::EndDown() {
  SIZE s = GetScrollPos();
  s.cy = GetScrollRange().cy;
  SetScrollPos(s);
}
void CContainerUI::LineLeft() {
  SIZE s = GetScrollPos();
  s.cx -= GetScrollStepSize();
  SetScrollPos(s);
}
void CContainerUI::LineRight() {
  SIZE s = GetScrollPos();
  s.cx += GetScrollStepSize();
  SetScrollPos(s);
}
void CContainerUI::PageLeft() {
  SIZE s = GetScrollPos();
  s.cx -= std::max(1, RectWidth(ChildArea()) - GetScrollStepSize());
  SetScrollPos(s);
}
void CContainerUI::PageRight() {
  SIZE s = GetScrollPos();
  s.cx += std::max(1, RectWidth(ChildArea()) - GetScrollStepSize());
  SetScrollPos(s);
}
void CContainerUI::HomeLeft() {
  SIZE s = GetScrollPos();
  s.cx = 0;
  SetScrollPos(s);
}
void CContainerUI::EndRight() {
  SIZE s = GetScrollPos();
  s.cx = GetScrollRange().cx;
  SetScrollPos(s);
}

// Asking for a state a bar already has leaves that bar alone. Turning one off deletes it, so a
// pointer obtained earlier from the getters is then no longer valid.
void CContainerUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
  if (bEnableVertical && !m_pVerticalScrollBar) {
    m_pVerticalScrollBar = new CScrollBarUI;
    m_pVerticalScrollBar->SetOwner(this);
    // A new bar starts hidden and takes no room; ProcessScrollBar shows it once the content
    // overflows.
    m_pVerticalScrollBar->SetVisible(false);
    m_pVerticalScrollBar->SetManager(m_pManager, this, false);
  } else if (!bEnableVertical && m_pVerticalScrollBar) {
    delete m_pVerticalScrollBar;
    m_pVerticalScrollBar = nullptr;
  }
  if (bEnableHorizontal && !m_pHorizontalScrollBar) {
    m_pHorizontalScrollBar = new CScrollBarUI;
    m_pHorizontalScrollBar->SetHorizontal(true);
    m_pHorizontalScrollBar->SetOwner(this);
    m_pHorizontalScrollBar->SetVisible(false);
    m_pHorizontalScrollBar->SetManager(m_pManager, this, false);
  } else if (!bEnableHorizontal && m_pHorizontalScrollBar) {
    delete m_pHorizontalScrollBar;
    m_pHorizontalScrollBar = nullptr;
  }
  NeedUpdate();
}

CScrollBarUI* CContainerUI::GetVerticalScrollBar() const { return m_pVerticalScrollBar; }
CScrollBarUI* CContainerUI::GetHorizontalScrollBar() const { return m_pHorizontalScrollBar; }

static CControlUI* FindByName(CControlUI* c, LPVOID data) {
  return c->GetName() == static_cast<LPCTSTR>(data) ? c : nullptr;
}

CControlUI* CContainerUI::FindSubControl(LPCTSTR pstrSubControlName) {
  // The const_cast only satisfies the untyped parameter; FindByName just reads the text.
  return FindControl(FindByName, const_cast<wchar_t*>(pstrSubControlName), UIFIND_ALL);
}

// rc is the room for children with visible bars already taken off, and the other two arguments are
// the size the content needs. A height of 100 with 250 needed gives a range of 150 and shows the
// vertical bar. Passing 0 for an axis hides its bar.
void CContainerUI::ProcessScrollBar(RECT rc, int cxRequired, int cyRequired) {
  bool relayout = false;
  // Taken before the ranges change, to detect below whether either position was moved.
  const SIZE before = CContainerUI::GetScrollPos();
  if (m_pVerticalScrollBar) {
    int avail = RectHeight(rc);
    int range = cyRequired - avail;
    bool show = range > 0;
    if (show != m_pVerticalScrollBar->IsVisible()) {
      m_pVerticalScrollBar->SetVisible(show);
      relayout = true;
    }
    if (show) {
      m_pVerticalScrollBar->SetScrollRange(range);
      int w = m_pVerticalScrollBar->GetBarWidth();
      RECT inset = GetInset();
      RECT bar = MakeRect(m_rcItem.right - inset.right - w, m_rcItem.top + inset.top, m_rcItem.right - inset.right,
                          m_rcItem.bottom - inset.bottom);
      // When both bars show, each gives up the corner where they would meet. The horizontal bar
      // may still appear or vanish further down; the extra pass then places this bar again.
      if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) bar.bottom -= m_pHorizontalScrollBar->GetBarWidth();
      m_pVerticalScrollBar->SetPos(bar, false);
    } else {
      m_pVerticalScrollBar->SetScrollRange(0);
      m_pVerticalScrollBar->SetScrollPos(0);
    }
  }
  if (m_pHorizontalScrollBar) {
    int avail = RectWidth(rc);
    int range = cxRequired - avail;
    bool show = range > 0;
    if (show != m_pHorizontalScrollBar->IsVisible()) {
      m_pHorizontalScrollBar->SetVisible(show);
      relayout = true;
    }
    if (show) {
      m_pHorizontalScrollBar->SetScrollRange(range);
      int h = m_pHorizontalScrollBar->GetBarWidth();
      RECT inset = GetInset();
      RECT bar = MakeRect(m_rcItem.left + inset.left, m_rcItem.bottom - inset.bottom - h,
                          m_rcItem.right - inset.right, m_rcItem.bottom - inset.bottom);
      if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) bar.right -= m_pVerticalScrollBar->GetBarWidth();
      m_pHorizontalScrollBar->SetPos(bar, false);
    } else {
      m_pHorizontalScrollBar->SetScrollRange(0);
      m_pHorizontalScrollBar->SetScrollPos(0);
    }
  }
  // A scroll bar that appeared or went away changes the room of the children, and a range that
  // shrank below the position moved the position back: the children were placed for the old
  // one. Lay out once more (the guard keeps it to one extra pass).
  const SIZE after = CContainerUI::GetScrollPos();
  // For example, children placed for position 150 are wrong if the new range is 80 and the
  // position drops to it.
  if (after.cx != before.cx || after.cy != before.cy) relayout = true;
  if (relayout && !m_bSetPos) {
    m_bSetPos = true;
    SetPos(m_rcItem, false);
    m_bSetPos = false;
  }
}

// The fixed position counts from the container's top left corner, ignoring inset and scrolling, so
// floats stay put while other content moves. A container at 10, 20 and a float at 5, 5 sized 50 by
// 30 give the rectangle 15, 25, 65, 55.
void CContainerUI::SetFloatPos(int iIndex) {
  if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return;
  CControlUI* c = m_items[static_cast<size_t>(iIndex)];
  SIZE xy = c->GetFixedXY();
  int w = c->GetFixedWidth();
  int h = c->GetFixedHeight();
  RECT rc = MakeRect(m_rcItem.left + xy.cx, m_rcItem.top + xy.cy, m_rcItem.left + xy.cx + w, m_rcItem.top + xy.cy + h);
  c->SetPos(rc, false);
}

// Vertical layout ------------------------------------------------------------------------

LPCTSTR CVerticalLayoutUI::GetClass() const { return _T("VerticalLayoutUI"); }

LPVOID CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (CDuiString(pstrName).CompareNoCase(_T("VerticalLayout")) == 0) return static_cast<CVerticalLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

UINT CVerticalLayoutUI::GetControlFlags() const { return 0; }

SIZE CVerticalLayoutUI::EstimateSize(SIZE szAvailable) { return CControlUI::EstimateSize(szAvailable); }

// The upper bound is applied last and wins if the bounds conflict: Clamp(5, 10, 8) is 8.
static int Clamp(int v, int lo, int hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

// Shares total among stretched children bounded by (min, max): a child whose bound binds
// keeps it and the others share the rest; the last free one takes the leftover pixels.
static std::vector<int> DistributeStretch(const std::vector<std::pair<int, int>>& bounds, int total) {
  size_t n = bounds.size();
  std::vector<int> sizes(n, 0);
  std::vector<bool> fixed(n, false);
  // With no room left the shares are 0, and children with a minimum still get that minimum.
  int remaining = std::max(0, total);
  size_t freeCount = n;
  // Fix one bound at a time (the share changes with each), then share the rest evenly.
  while (freeCount > 0) {
    // With 300 to share and bounds 0 to 50, 0 to 1000 and 0 to 1000, the share is 100 and the
    // first child is fixed at 50. The other 250 gives 125 each, which fits, so the loop ends. Each
    // turn fixes one child or stops, so it takes at most n turns and never divides by zero.
    int share = remaining / static_cast<int>(freeCount);
    size_t violator = n;
    for (size_t i = 0; i < n && violator == n; ++i) {
      if (!fixed[i] && Clamp(share, bounds[i].first, bounds[i].second) != share) violator = i;
    }
    if (violator == n) break;
    sizes[violator] = Clamp(share, bounds[violator].first, bounds[violator].second);
    fixed[violator] = true;
    // Minimums can use up more than there is; stopping at 0 keeps later shares from going
    // negative.
    remaining = std::max(0, remaining - sizes[violator]);
    --freeCount;
  }
  if (freeCount == 0) return sizes;
  int share = remaining / static_cast<int>(freeCount);
  // Integer division loses pixels: 100 among three gives 33 each and 1 left over, so the last gets
  // 34.
  int leftover = remaining - share * static_cast<int>(freeCount);
  size_t last = n;
  for (size_t i = 0; i < n; ++i) {
    if (!fixed[i]) {
      sizes[i] = share;
      last = i;
    }
  }
  if (last < n) sizes[last] += leftover;
  return sizes;
}

// Lays the children out one after the other along an axis (the vertical and horizontal
// layouts): fixed sizes first, stretched children share the rest within their bounds, sizes
// across the axis fill the room unless fixed, with the children's padding, the child padding,
// the alignments, the scroll position and floats placed by their own position.
void CContainerUI::LayOutInLine(bool vertical) {
  RECT area = ChildArea();
  if (m_items.empty()) {
    // An empty container still reports a need of 0, so bars left from earlier content are hidden.
    ProcessScrollBar(area, 0, 0);
    return;
  }
  // These helpers map "along" and "across" to height and width or the reverse, so one routine
  // serves both directions. The first two return references because sizes are also written through
  // them.
  auto along = [vertical](SIZE& s) -> LONG& { return vertical ? s.cy : s.cx; };
  auto across = [vertical](SIZE& s) -> LONG& { return vertical ? s.cx : s.cy; };
  auto minAlong = [vertical](CControlUI* c) { return vertical ? c->GetMinHeight() : c->GetMinWidth(); };
  auto maxAlong = [vertical](CControlUI* c) { return vertical ? c->GetMaxHeight() : c->GetMaxWidth(); };
  auto minAcross = [vertical](CControlUI* c) { return vertical ? c->GetMinWidth() : c->GetMinHeight(); };
  auto maxAcross = [vertical](CControlUI* c) { return vertical ? c->GetMaxWidth() : c->GetMaxHeight(); };
  auto padBefore = [vertical](const RECT& p) { return vertical ? p.top : p.left; };
  auto padAfter = [vertical](const RECT& p) { return vertical ? p.bottom : p.right; };
  auto padAcrossBefore = [vertical](const RECT& p) { return vertical ? p.left : p.top; };
  auto padAcrossAfter = [vertical](const RECT& p) { return vertical ? p.right : p.bottom; };

  SIZE avail{RectWidth(area), RectHeight(area)};
  int childPadding = GetChildPadding();
  int nAdjustables = 0, nEstimate = 0, fixedSum = 0, minSum = 0;
  std::vector<std::pair<int, int>> bounds;
  for (CControlUI* c : m_items) {
    // The placing loop below skips the same children; the two must agree, as stretched sizes are
    // matched by order alone.
    if (!c->IsVisible() || c->IsFloat()) continue;
    SIZE sz = c->EstimateSize(avail);
    RECT pad = c->GetPadding();
    // A size of 0 along the axis means the child stretches. Its minimum is reserved in fixedSum
    // and also counted in minSum, so it can be given back before sharing.
    if (along(sz) == 0) {
      ++nAdjustables;
      fixedSum += minAlong(c);
      minSum += minAlong(c);
      bounds.emplace_back(minAlong(c), maxAlong(c));
    } else {
      fixedSum += Clamp(along(sz), minAlong(c), maxAlong(c));
    }
    fixedSum += padBefore(pad) + padAfter(pad);
    ++nEstimate;
  }
  if (nEstimate > 1) fixedSum += (nEstimate - 1) * childPadding;
  int freeSpace = along(avail) - fixedSum;
  // With 300 available, one child of 100 and two stretched ones with minimum 20, fixedSum is 140
  // and freeSpace 160. Adding minSum 40 gives 200 to share, so each gets 100.
  std::vector<int> stretched = DistributeStretch(bounds, freeSpace + minSum);

  // The container's own scroll bars move its children. A list answers GetScrollPos with its
  // body's position, which moves the rows inside the body, not the body inside the list.
  SIZE scroll = CContainerUI::GetScrollPos();
  int pos = (vertical ? area.top : area.left) - along(scroll);
  UINT alignAlong = vertical ? m_iChildVAlign : m_iChildAlign;
  UINT alignAcross = vertical ? m_iChildAlign : m_iChildVAlign;
  // Alignment along the axis matters only if nothing stretches and room is spare: with 60 free,
  // centering shifts the start by 30 and end alignment by 60. When content overflows it starts at
  // the edge, so scrolling can reach all of it.
  if (nAdjustables == 0 && freeSpace > 0) {
    if (alignAlong == (vertical ? DT_VCENTER : DT_CENTER)) pos += freeSpace / 2;
    if (alignAlong == (vertical ? DT_BOTTOM : DT_RIGHT)) pos += freeSpace;
  }
  int adjustSeen = 0;
  int needed = 0;
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    CControlUI* c = m_items[static_cast<size_t>(i)];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    RECT pad = c->GetPadding();
    SIZE sz = c->EstimateSize(avail);
    // Stretched sizes are taken in list order, so EstimateSize must report 0 for the same children
    // as in the first pass.
    if (along(sz) == 0) along(sz) = stretched[static_cast<size_t>(adjustSeen++)];
    // Fixed sizes have not been limited yet in this pass, and the leftover pixels may have pushed
    // the last stretched child just over its maximum.
    along(sz) = Clamp(along(sz), minAlong(c), maxAlong(c));
    int roomAcross = across(avail) - padAcrossBefore(pad) - padAcrossAfter(pad);
    if (across(sz) == 0) across(sz) = roomAcross;
    across(sz) = Clamp(across(sz), minAcross(c), maxAcross(c));
    int start = (vertical ? area.left : area.top) - across(scroll) + padAcrossBefore(pad);
    // A child larger than the room gets a negative offset and sticks out equally on both sides:
    // room 100 and size 140 start 20 before the edge.
    if (alignAcross == (vertical ? DT_CENTER : DT_VCENTER)) start += (roomAcross - across(sz)) / 2;
    if (alignAcross == (vertical ? DT_RIGHT : DT_BOTTOM)) start += roomAcross - across(sz);
    int first = pos + padBefore(pad);
    RECT rcCtrl = vertical ? MakeRect(start, first, start + sz.cx, first + sz.cy)
                           : MakeRect(first, start, first + sz.cx, start + sz.cy);
    c->SetPos(rcCtrl, false);
    int step = along(sz) + padBefore(pad) + padAfter(pad) + childPadding;
    pos += step;
    needed += step;
  }
  // Each step included the gap after the child, and the last one has none. Three children of 50
  // with a gap of 10 add up to 180 and need 170.
  if (needed > 0) needed -= childPadding;
  // Only overflow along the axis can show a bar; the need across it is reported as 0.
  ProcessScrollBar(area, vertical ? 0 : needed, vertical ? needed : 0);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // Calls the plain control's SetPos, skipping the container's version, which would first give
  // each child the whole area.
  CControlUI::SetPos(rc, bNeedInvalidate);
  LayOutInLine(true);
}

// Horizontal layout ----------------------------------------------------------------------

LPCTSTR CHorizontalLayoutUI::GetClass() const { return _T("HorizontalLayoutUI"); }

LPVOID CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (CDuiString(pstrName).CompareNoCase(_T("HorizontalLayout")) == 0) return static_cast<CHorizontalLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

UINT CHorizontalLayoutUI::GetControlFlags() const { return 0; }

SIZE CHorizontalLayoutUI::EstimateSize(SIZE szAvailable) { return CControlUI::EstimateSize(szAvailable); }

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  LayOutInLine(false);
}

// Tab layout -----------------------------------------------------------------------------

LPCTSTR CTabLayoutUI::GetClass() const { return _T("TabLayoutUI"); }

LPVOID CTabLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (CDuiString(pstrName).CompareNoCase(_T("TabLayout")) == 0) return static_cast<CTabLayoutUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

bool CTabLayoutUI::Add(CControlUI* pControl) { return CTabLayoutUI::AddAt(pControl, GetCount()); }

// Keeps one page showing at most. The first page whose own flag is visible becomes the selection,
// unless a selection is already waiting; other new pages are hidden.
bool CTabLayoutUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  int idx = GetItemIndex(pControl);
  // An insertion at or before the selected page moves that page up one: with 1 selected, inserting
  // at 0 makes it 2.
  if (m_iCurSel != -1 && idx <= m_iCurSel) ++m_iCurSel;
  if (m_iCurSel == -1 && m_iPendingSel < 0 && pControl->IsOwnVisible()) {
    m_iCurSel = idx;
  } else {
    pControl->SetVisible(false);
  }
  // The awaited page has arrived. The request is cleared and the page selected without a
  // notification.
  if (m_iPendingSel == idx) {
    m_iPendingSel = -1;
    SelectItem(idx, false);
  }
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int index = GetItemIndex(pControl);
  if (index < 0) return false;
  if (!CContainerUI::RemoveAt(index, bDoNotDestroy)) return false;
  if (m_iCurSel == index) {
    // The page that slides into the gap has the same index, and SelectItem would return early for
    // an unchanged index, so the selection is cleared first. Removing the last of 3 pages selects
    // index 1. No notification is sent.
    m_iCurSel = -1;
    if (GetCount() > 0) SelectItem(index < GetCount() ? index : GetCount() - 1, false);
  } else if (m_iCurSel > index) {
    --m_iCurSel;
  }
  return true;
}

void CTabLayoutUI::RemoveAll() {
  m_iCurSel = -1;
  m_iPendingSel = -1;
  CContainerUI::RemoveAll();
}

int CTabLayoutUI::GetCurSel() const { return m_iCurSel; }

// An invalid index returns false and changes nothing; the current index returns true without an
// update or event. Otherwise the new index is stored before pages are switched and listeners told,
// so GetCurSel already answers with it. The notification carries the new index and the old one,
// which is -1 if there was none.
bool CTabLayoutUI::SelectItem(int iIndex, bool bTriggerEvent) {
  if (iIndex < 0 || iIndex >= GetCount()) return false;
  if (iIndex == m_iCurSel) return true;
  int old = m_iCurSel;
  m_iCurSel = iIndex;
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == iIndex);
  NeedParentUpdate();
  NeedUpdate();
  if (bTriggerEvent && m_pManager) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_TABSELECT, static_cast<WPARAM>(m_iCurSel), static_cast<LPARAM>(old));
  }
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* pControl, bool bTriggerEvent) {
  int i = GetItemIndex(pControl);
  return i >= 0 && SelectItem(i, bTriggerEvent);
}

void CTabLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT area = ChildArea();
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = GetItemAt(i);
    // Only the selected page is normally visible, so hidden pages get their rectangle in the
    // layout that SelectItem requests when they are shown.
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    RECT pad = c->GetPadding();
    RECT r = MakeRect(area.left + pad.left, area.top + pad.top, area.right - pad.right, area.bottom - pad.bottom);
    c->SetPos(r, false);
  }
}

void CTabLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CDuiString(pstrName).CompareNoCase(_T("selectedid")) == 0) {
    // The value is an index counted from 0. A negative one selects nothing and leaves no request
    // waiting.
    int i = ParseInt(pstrValue);
    // Before the children are built the selection waits for the child of that index.
    if (!SelectItem(i, false)) m_iPendingSel = i;
    return;
  }
  CContainerUI::SetAttribute(pstrName, pstrValue);
}

// Child layout ---------------------------------------------------------------------------

LPCTSTR CChildLayoutUI::GetClass() const { return _T("ChildLayoutUI"); }

LPVOID CChildLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (CDuiString(pstrName).CompareNoCase(_T("ChildLayout")) == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

// Builds the content from the named file only while there are no children, so a second call does
// not add it twice. The root is created without a parent and becomes a child, owned by this
// container, through Add. If building fails the container stays empty and initialisation goes on.
void CChildLayoutUI::Init() {
  if (!m_pstrXMLFile.IsEmpty() && GetCount() == 0) {
    CDialogBuilder builder;
    CControlUI* child = builder.Create(STRINGorID(m_pstrXMLFile), nullptr, nullptr, m_pManager, nullptr);
    if (child) Add(child);
  }
  CContainerUI::Init();
}

void CChildLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CDuiString(pstrName).CompareNoCase(_T("xmlfile")) == 0) {
    SetChildLayoutXML(pstrValue);
    return;
  }
  CContainerUI::SetAttribute(pstrName, pstrValue);
}

}  // namespace DuiLib
