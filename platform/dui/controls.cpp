/*
 * Turns input events and markup attributes into state, notices and drawing for a family of window
 * controls, from plain labels to buttons, sliders, edits and a colour picker. An event enters
 * through DoEvent, which changes a value or the bits in m_uButtonState and calls Invalidate; the
 * paint methods later read that state to choose colours and images. Attribute strings enter
 * through SetAttribute, where a class handles the names it knows and hands the rest to its base.
 * Notices, DPI scaling, default colours and option groups go through m_pManager, which can be null
 * before a control is attached, so the code tests it before use. Colours equal to 0 and empty
 * image strings mostly mean "not set" and make painting fall back to a more general choice.
 */
#include "platform/dui/controls.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "platform/dui/container.h"
#include "platform/dui/manager.h"
#include "platform/dui/resource.h"
#include "platform/dui/winuser.h"

namespace DuiLib {

namespace {

// Both bounds are exclusive, so the two marker values themselves do not count as mouse events.
bool IsMouseEvent(int type) { return type > UIEVENT__MOUSEBEGIN && type < UIEVENT__MOUSEEND; }

// Works on a copy of rc, so the caller's rectangle stays as it was. For example {10,10,110,40}
// with padding {4,2,4,2} gives {14,12,106,38}.
RECT Deflate(RECT rc, const RECT& by) {
  rc.left += by.left;
  rc.top += by.top;
  rc.right -= by.right;
  rc.bottom -= by.bottom;
  return rc;
}

// A modify string placing an image at rc inside the control whose rectangle is item.
CDuiString DestModify(const RECT& rc, const RECT& item) {
  // The dest coordinates are relative to the control, not to the window: with item.left 100, an rc
  // from 120 to 150 is written as 20 to 50.
  CDuiString s;
  s.Format(_T("dest='%d,%d,%d,%d'"), rc.left - item.left, rc.top - item.top, rc.right - item.left,
           rc.bottom - item.top);
  return s;
}

}  // namespace

// CLabelUI -------------------------------------------------------------------------------

LPCTSTR CLabelUI::GetClass() const { return _T("LabelUI"); }

// A lookup by name: a class answers its own name and passes others to its base, so a derived
// control also answers to the names of its bases. The cast to the exact class comes before the
// conversion to LPVOID, because the caller casts the untyped pointer straight back to that class.
LPVOID CLabelUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("Label"))) return static_cast<CLabelUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

// Replaces the whole set of DT_ flags, whereas SetAttribute changes single groups of bits within
// it.
void CLabelUI::SetTextStyle(UINT uStyle) {
  m_uTextStyle = uStyle;
  Invalidate();
}
// A value of 0 means no colour of its own; PaintText then takes the manager's default font colour.
void CLabelUI::SetTextColor(DWORD dwTextColor) {
  m_dwTextColor = dwTextColor;
  Invalidate();
}
// A value other than 0 also makes HasOwnDisabledLook return true.
void CLabelUI::SetDisabledTextColor(DWORD dwTextColor) {
  m_dwDisabledTextColor = dwTextColor;
  Invalidate();
}
void CLabelUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}
// The member holds the unscaled padding and the result is scaled for the current DPI. Feeding this
// result back into SetTextPadding would therefore scale it twice.
RECT CLabelUI::GetTextPadding() const {
  return m_pManager ? m_pManager->GetDPIObj()->Scale(m_rcTextPadding) : m_rcTextPadding;
}
void CLabelUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}
void CLabelUI::SetShowHtml(bool bShowHtml) {
  m_bShowHtml = bShowHtml;
  Invalidate();
}
// A change here can alter the control's width, so the parent has to lay out again; a repaint alone
// would keep the old width.
void CLabelUI::SetAutoCalcWidth(bool bAutoCalcWidth) {
  m_bAutoCalcWidth = bAutoCalcWidth;
  NeedParentUpdate();
}

// Replaces only the width; the height stays as the base class estimated it. A text 50 wide with
// padding 4 left and 6 right gives cx 60. Without a manager there is no font to measure with, and
// the base size stands.
SIZE CLabelUI::EstimateSize(SIZE szAvailable) {
  SIZE sz = CControlUI::EstimateSize(szAvailable);
  if (m_bAutoCalcWidth && m_pManager) {
    // Markup is removed before measuring so that the tags, which are not drawn as text, add no
    // width.
    CDuiString text = m_bShowHtml ? CRenderEngine::StripHtml(GetText()) : GetText();
    SIZE t = CRenderEngine::GetTextSize(nullptr, m_pManager, text, m_iFont, m_uTextStyle);
    RECT pad = GetTextPadding();
    sz.cx = t.cx + pad.left + pad.right;
  }
  return sz;
}

// A null value is read as an empty string by the branches here, while the base class receives the
// pointer exactly as it was passed.
void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  if (SameName(pstrName, _T("align"))) {
    // Clearing the whole group first lets a later "align" replace an earlier one. A value other
    // than "center" or "right" leaves both bits clear, which is left alignment in the Win32 flags.
    m_uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
    if (SameName(v, _T("center"))) m_uTextStyle |= DT_CENTER;
    if (SameName(v, _T("right"))) m_uTextStyle |= DT_RIGHT;
  } else if (SameName(pstrName, _T("valign"))) {
    // The same pattern as for "align": without a match the text sits at the top.
    m_uTextStyle &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
    if (SameName(v, _T("center")) || SameName(v, _T("vcenter"))) m_uTextStyle |= DT_VCENTER;
    if (SameName(v, _T("bottom"))) m_uTextStyle |= DT_BOTTOM;
  } else if (SameName(pstrName, _T("endellipsis"))) {
    if (ParseBool(v)) {
      m_uTextStyle |= DT_END_ELLIPSIS;
    } else {
      m_uTextStyle &= ~DT_END_ELLIPSIS;
    }
  } else if (SameName(pstrName, _T("wordbreak")) || SameName(pstrName, _T("multiline"))) {
    if (ParseBool(v)) {
      // DT_SINGLELINE and DT_WORDBREAK contradict each other, so both branches clear one when they
      // set the other.
      m_uTextStyle &= ~DT_SINGLELINE;
      m_uTextStyle |= DT_WORDBREAK;
    } else {
      m_uTextStyle &= ~DT_WORDBREAK;
      m_uTextStyle |= DT_SINGLELINE;
    }
  } else if (SameName(pstrName, _T("font"))) {
    SetFont(ParseInt(v));
  } else if (SameName(pstrName, _T("textcolor"))) {
    SetTextColor(ParseColor(v));
  } else if (SameName(pstrName, _T("disabledtextcolor"))) {
    SetDisabledTextColor(ParseColor(v));
  } else if (SameName(pstrName, _T("textpadding"))) {
    SetTextPadding(ParseRect(v));
  } else if (SameName(pstrName, _T("showhtml"))) {
    SetShowHtml(ParseBool(v));
  } else if (SameName(pstrName, _T("autocalcwidth"))) {
    SetAutoCalcWidth(ParseBool(v));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

// CButtonUI and CEditUI widen this test: for them a disabled image counts as well.
bool CLabelUI::HasOwnDisabledLook() const { return m_dwDisabledTextColor != 0; }

void CLabelUI::PaintText(HDC hDC) {
  CDuiString text = GetText();
  // The manager supplies the fonts and default colours, so a control that is not attached yet
  // draws no text.
  if (text.IsEmpty() || !m_pManager) return;
  DWORD color;
  if (IsEnabled()) {
    color = m_dwTextColor ? m_dwTextColor : m_pManager->GetDefaultFontColor();
  } else {
    // The fallback for a disabled label is the manager's disabled colour, not the label's own
    // m_dwTextColor.
    color = m_dwDisabledTextColor ? m_dwDisabledTextColor : m_pManager->GetDefaultDisabledColor();
  }
  RECT rc = Deflate(m_rcItem, GetTextPadding());
  if (m_bShowHtml) {
    int n = 0;
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text, color, nullptr, nullptr, n, m_iFont, m_uTextStyle);
  } else {
    CRenderEngine::DrawText(hDC, m_pManager, rc, text, color, m_iFont, m_uTextStyle);
  }
}

// CTextUI --------------------------------------------------------------------------------

CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }
LPCTSTR CTextUI::GetClass() const { return _T("TextUI"); }
LPVOID CTextUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("Text"))) return static_cast<CTextUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}
UINT CTextUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_SETCURSOR : 0; }

// CButtonUI ------------------------------------------------------------------------------

CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

LPCTSTR CButtonUI::GetClass() const { return _T("ButtonUI"); }

LPVOID CButtonUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("Button"))) return static_cast<CButtonUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

// The two flags depend on different switches: the tab stop on the keyboard setting, the cursor on
// the enabled state.
UINT CButtonUI::GetControlFlags() const { return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0); }

// The common end of a mouse click and a key press. If the base class refuses, no notice is sent
// and no tab changes; otherwise the click notice goes out before the bound tab page is selected.
// COptionUI extends this with its change of selection.
bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
    BindTriggerTabSel();
  }
  return true;
}

// Dropping UISTATE_CAPTURED cancels a press in progress: the later button-up finds no capture and
// does not activate. UISTATE_SELECTED is left alone because COptionUI keeps its selection while
// disabled.
void CButtonUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!bEnable) m_uButtonState &= ~(UISTATE_HOT | UISTATE_PUSHED | UISTATE_CAPTURED);
}

// A click takes two steps: button-down records the capture, and button-up activates if the pointer
// is still inside. The pushed and hot bits set on the way are what the paint methods read.
void CButtonUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    // With the mouse switched off the button lets mouse events through to its parent, so a
    // container can react to clicks on top of it. A button without a parent uses the base
    // handling.
    if (m_pParent) {
      m_pParent->DoEvent(event);
    } else {
      CLabelUI::DoEvent(event);
    }
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      CLabelUI::DoEvent(event);
      return;
    case UIEVENT_KEYDOWN:
      // Space and Return activate at once on key-down, without passing through the pushed state.
      // Other keys leave the switch and reach the base class.
      if (IsKeyboardEnabled() && IsEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
        Activate();
        return;
      }
      break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      // A double-click event takes the place of the second button-down in a fast pair of clicks,
      // so it must start a press too, or the second click would be lost.
      if (RectContains(m_rcItem, event.ptMouse) && IsEnabled()) {
        // UISTATE_PUSHED is the visible state; UISTATE_CAPTURED remembers that the press began on
        // this button, even while the pointer is elsewhere.
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // During a press the pushed look follows the pointer: dragging off releases it and dragging
      // back presses it again, while the capture stays.
      if (m_uButtonState & UISTATE_CAPTURED) {
        if (RectContains(m_rcItem, event.ptMouse)) {
          m_uButtonState |= UISTATE_PUSHED;
        } else {
          m_uButtonState &= ~UISTATE_PUSHED;
        }
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        // The bits are cleared before Activate, so code that runs in response to the click finds
        // the button already released.
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        // Releasing outside the rectangle cancels the click. The enabled state is tested again
        // because it may have changed since the button-down.
        if (RectContains(m_rcItem, event.ptMouse) && IsEnabled()) Activate();
      }
      return;
    case UIEVENT_CONTEXTMENU:
      if (IsContextMenuUsed() && m_pManager) {
        m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      // Leaving is handled without testing IsEnabled, so a leftover hot bit is removed in any
      // state.
      if (m_uButtonState & UISTATE_HOT) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_SETCURSOR:
      ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
      return;
    default:
      break;
  }
  // Event types without a case, and keys that did not activate, end up here.
  CLabelUI::DoEvent(event);
}

// For this setter and the image setters below, an empty string means no image for that state.
void CButtonUI::SetNormalImage(LPCTSTR s) {
  m_sNormalImage = s;
  Invalidate();
}
void CButtonUI::SetHotImage(LPCTSTR s) {
  m_sHotImage = s;
  Invalidate();
}
void CButtonUI::SetPushedImage(LPCTSTR s) {
  m_sPushedImage = s;
  Invalidate();
}
void CButtonUI::SetFocusedImage(LPCTSTR s) {
  m_sFocusedImage = s;
  Invalidate();
}
void CButtonUI::SetDisabledImage(LPCTSTR s) {
  m_sDisabledImage = s;
  Invalidate();
}
void CButtonUI::SetHotForeImage(LPCTSTR s) {
  m_sHotForeImage = s;
  Invalidate();
}
void CButtonUI::SetPushedForeImage(LPCTSTR s) {
  m_sPushedForeImage = s;
  Invalidate();
}
// As with the text colours, 0 means that the state has no background colour of its own.
void CButtonUI::SetHotBkColor(DWORD c) {
  m_dwHotBkColor = c;
  Invalidate();
}
void CButtonUI::SetPushedBkColor(DWORD c) {
  m_dwPushedBkColor = c;
  Invalidate();
}
void CButtonUI::SetHotTextColor(DWORD c) {
  m_dwHotTextColor = c;
  Invalidate();
}
void CButtonUI::SetPushedTextColor(DWORD c) {
  m_dwPushedTextColor = c;
  Invalidate();
}
void CButtonUI::SetFocusedTextColor(DWORD c) {
  m_dwFocusedTextColor = c;
  Invalidate();
}

void CButtonUI::BindTabIndex(int _BindTabIndex) { m_iBindTabIndex = _BindTabIndex; }
void CButtonUI::BindTabLayoutName(LPCTSTR _TabLayoutName) { m_sBindTabLayoutName = _TabLayoutName; }
// Either an index of -1 or an empty name is enough to turn BindTriggerTabSel into a no-op; both
// are reset so that no half of the old binding remains.
void CButtonUI::RemoveBindTabIndex() {
  m_iBindTabIndex = -1;
  m_sBindTabLayoutName.Empty();
}

// An argument of 0 or more wins over the bound index; a negative one falls back to it. With a
// bound index of 2, passing -1 selects page 2 and passing 0 selects page 0.
void CButtonUI::BindTriggerTabSel(int _SetSelectIndex) {
  if (m_sBindTabLayoutName.IsEmpty() || !m_pManager) return;
  int index = _SetSelectIndex >= 0 ? _SetSelectIndex : m_iBindTabIndex;
  if (index < 0) return;
  // The layout is looked up by name on each call, so it may be created after the binding was set
  // and no pointer to it is kept here.
  CControlUI* c = m_pManager->FindControl(m_sBindTabLayoutName);
  // Asking by interface name guards the cast: a control that has this name but is not a tab layout
  // does not answer to "TabLayout", and the call then does nothing.
  auto* tab = c ? static_cast<CTabLayoutUI*>(c->GetInterface(_T("TabLayout"))) : nullptr;
  if (tab) tab->SelectItem(index);
}

void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  if (SameName(pstrName, _T("normalimage"))) {
    SetNormalImage(v);
  } else if (SameName(pstrName, _T("hotimage"))) {
    SetHotImage(v);
  } else if (SameName(pstrName, _T("pushedimage"))) {
    SetPushedImage(v);
  } else if (SameName(pstrName, _T("focusedimage"))) {
    SetFocusedImage(v);
  } else if (SameName(pstrName, _T("disabledimage"))) {
    SetDisabledImage(v);
  } else if (SameName(pstrName, _T("hotforeimage"))) {
    SetHotForeImage(v);
  } else if (SameName(pstrName, _T("pushedforeimage"))) {
    SetPushedForeImage(v);
  } else if (SameName(pstrName, _T("hotbkcolor"))) {
    SetHotBkColor(ParseColor(v));
  } else if (SameName(pstrName, _T("pushedbkcolor"))) {
    SetPushedBkColor(ParseColor(v));
  } else if (SameName(pstrName, _T("hottextcolor"))) {
    SetHotTextColor(ParseColor(v));
  } else if (SameName(pstrName, _T("pushedtextcolor"))) {
    SetPushedTextColor(ParseColor(v));
  } else if (SameName(pstrName, _T("focusedtextcolor"))) {
    SetFocusedTextColor(ParseColor(v));
  } else if (SameName(pstrName, _T("bindtabindex"))) {
    BindTabIndex(ParseInt(v));
  } else if (SameName(pstrName, _T("bindtablayoutname"))) {
    BindTabLayoutName(v);
  } else {
    CLabelUI::SetAttribute(pstrName, pstrValue);
  }
}

bool CButtonUI::HasOwnDisabledLook() const { return CLabelUI::HasOwnDisabledLook() || !m_sDisabledImage.IsEmpty(); }

// Lends the state's colour to m_dwTextColor, lets CLabelUI draw with it, and puts the old value
// back. The restore is essential, since a hover colour would otherwise become the permanent one.
// Pushed ranks before hot and hot before focused; a state without its own colour gives way to the
// next.
void CButtonUI::PaintText(HDC hDC) {
  DWORD saved = m_dwTextColor;
  if (IsEnabled()) {
    if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor) {
      m_dwTextColor = m_dwPushedTextColor;
    } else if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor) {
      m_dwTextColor = m_dwHotTextColor;
    } else if (IsFocused() && m_dwFocusedTextColor) {
      m_dwTextColor = m_dwFocusedTextColor;
    }
  }
  CLabelUI::PaintText(hDC);
  m_dwTextColor = saved;
}

// The two tests are separate, so a button that is both pushed and hot, but has no pushed colour,
// still gets the hot colour. When neither applies the base class paints the ordinary background.
void CButtonUI::PaintBkColor(HDC hDC) {
  if (IsEnabled()) {
    if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedBkColor) {
      CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(m_dwPushedBkColor));
      return;
    }
    if ((m_uButtonState & UISTATE_HOT) && m_dwHotBkColor) {
      CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(m_dwHotBkColor));
      return;
    }
  }
  CLabelUI::PaintBkColor(hDC);
}

// The state is chosen first and its image second. A pushed button without a pushed image therefore
// shows the normal image, even if it is also hot and has a hot image.
void CButtonUI::PaintStatusImage(HDC hDC) {
  const CDuiString* image = &m_sNormalImage;
  if (!IsEnabled()) {
    if (!m_sDisabledImage.IsEmpty()) image = &m_sDisabledImage;
  } else if (m_uButtonState & UISTATE_PUSHED) {
    if (!m_sPushedImage.IsEmpty()) image = &m_sPushedImage;
  } else if (m_uButtonState & UISTATE_HOT) {
    if (!m_sHotImage.IsEmpty()) image = &m_sHotImage;
  } else if (IsFocused()) {
    if (!m_sFocusedImage.IsEmpty()) image = &m_sFocusedImage;
  }
  if (!image->IsEmpty()) DrawImage(hDC, *image);
}

// Here the image is part of the test, so a button that is pushed and hot without a pushed image
// goes on to the hot one, and then to the ordinary foreground image.
void CButtonUI::PaintForeImage(HDC hDC) {
  const CDuiString* image = &m_sForeImage;
  if (IsEnabled()) {
    if ((m_uButtonState & UISTATE_PUSHED) && !m_sPushedForeImage.IsEmpty()) {
      image = &m_sPushedForeImage;
    } else if ((m_uButtonState & UISTATE_HOT) && !m_sHotForeImage.IsEmpty()) {
      image = &m_sHotForeImage;
    }
  }
  if (!image->IsEmpty()) DrawImage(hDC, *image);
}

// COptionUI ------------------------------------------------------------------------------

COptionUI::~COptionUI() {
  // The manager's group list holds plain pointers, so the option must take itself out before it is
  // destroyed.
  if (!m_sGroupName.IsEmpty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName, this);
}

LPCTSTR COptionUI::GetClass() const { return _T("OptionUI"); }

LPVOID COptionUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("Option"))) return static_cast<COptionUI*>(this);
  return CButtonUI::GetInterface(pstrName);
}

// The group name may have been set while there was no manager; this is where the option then joins
// its group.
void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  CButtonUI::SetManager(pManager, pParent, bInit);
  if (pManager && !m_sGroupName.IsEmpty()) pManager->AddOptionGroup(m_sGroupName, this);
}

void COptionUI::SetGroup(LPCTSTR pStrGroupName) {
  CDuiString name(pStrGroupName);
  // Setting the same name again must not remove and re-add the option.
  if (name == m_sGroupName) return;
  // Leaving has to come before the assignment, because the removal needs the old name.
  if (m_pManager && !m_sGroupName.IsEmpty()) m_pManager->RemoveOptionGroup(m_sGroupName, this);
  m_sGroupName = name;
  if (m_pManager && !m_sGroupName.IsEmpty()) m_pManager->AddOptionGroup(m_sGroupName, this);
  if (m_bSelected && m_pManager && !m_sGroupName.IsEmpty()) {
    // The option keeps its selection; the others of the new group give theirs up.
    if (const auto* group = m_pManager->GetOptionGroup(m_sGroupName)) {
      // Iterates over a copy, so the loop stays valid if the group list changes meanwhile. The
      // cast is unchecked: a group must contain nothing but COptionUI objects or classes derived
      // from it.
      for (CControlUI* c : std::vector<CControlUI*>(*group)) {
        if (c != this) static_cast<COptionUI*>(c)->Selected(false, false);
      }
    }
  }
  Invalidate();
}

// Selecting an option in a group deselects the other members through this same method. The
// recursion stops there, because a call with false never touches the group. Those members change
// without a notice; at most the option that was selected reports it.
void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
  // An unchanged state sends no notice, so clicking the selected option of a group again yields
  // "click" and "checkclick" but no "selectchanged".
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  if (m_bSelected) {
    // UISTATE_SELECTED mirrors m_bSelected and must change together with it.
    m_uButtonState |= UISTATE_SELECTED;
  } else {
    m_uButtonState &= ~UISTATE_SELECTED;
  }
  // Without a manager the state is still recorded, but there is no group to clear and nobody to
  // notify.
  if (m_pManager) {
    if (m_bSelected && !m_sGroupName.IsEmpty()) {
      if (const auto* group = m_pManager->GetOptionGroup(m_sGroupName)) {
        for (CControlUI* c : std::vector<CControlUI*>(*group)) {
          if (c != this) static_cast<COptionUI*>(c)->Selected(false, false);
        }
      }
    }
    // Sent after the rest of the group has been cleared, so a handler finds this option as the
    // selected one.
    if (bTriggerEvent) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED, 0, 0);
  }
  Invalidate();
}

// In a group a click can only select, like a radio button; without a group it toggles, like a
// check box. If the base class refuses to activate, the selection stays as it is.
bool COptionUI::Activate() {
  if (!CButtonUI::Activate()) return false;
  if (!m_sGroupName.IsEmpty()) {
    Selected(true);
  } else {
    Selected(!m_bSelected);
  }
  // A user click (not a change by the program): "checkclick" after "click" and "selectchanged".
  if (m_pManager) m_pManager->SendNotify(this, _T("checkclick"));
  return true;
}

void COptionUI::SetEnabled(bool bEnable) { CButtonUI::SetEnabled(bEnable); }

void COptionUI::SetSelectedImage(LPCTSTR s) {
  m_sSelectedImage = s;
  Invalidate();
}
void COptionUI::SetSelectedHotImage(LPCTSTR s) {
  m_sSelectedHotImage = s;
  Invalidate();
}
void COptionUI::SetSelectedForedImage(LPCTSTR s) {
  m_sSelectedForeImage = s;
  Invalidate();
}
void COptionUI::SetSelectedTextColor(DWORD c) {
  m_dwSelectedTextColor = c;
  Invalidate();
}
void COptionUI::SetSelectedBkColor(DWORD c) {
  m_dwSelectedBkColor = c;
  Invalidate();
}

void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  if (SameName(pstrName, _T("group"))) {
    SetGroup(v);
  } else if (SameName(pstrName, _T("selected"))) {
    // Setting the state from markup sends no notice. With a manager attached, "group" and
    // "selected" may come in either order: Selected clears the other members if the group is
    // known, and SetGroup does so if it arrives later.
    Selected(ParseBool(v), false);
  } else if (SameName(pstrName, _T("selectedimage"))) {
    SetSelectedImage(v);
  } else if (SameName(pstrName, _T("selectedhotimage"))) {
    SetSelectedHotImage(v);
  } else if (SameName(pstrName, _T("selectedforeimage"))) {
    SetSelectedForedImage(v);
  } else if (SameName(pstrName, _T("selectedbkcolor"))) {
    SetSelectedBkColor(ParseColor(v));
  } else if (SameName(pstrName, _T("selectedtextcolor"))) {
    SetSelectedTextColor(ParseColor(v));
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

// The selected colour ranks above the pushed and hot ones and is also used while the option is
// disabled.
void COptionUI::PaintBkColor(HDC hDC) {
  if (m_bSelected && m_dwSelectedBkColor) {
    CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(m_dwSelectedBkColor));
    return;
  }
  CButtonUI::PaintBkColor(hDC);
}

// A selected option that is hot and enabled prefers the selected-hot image, then the selected
// image. With neither set it looks like an ordinary button in the same state.
void COptionUI::PaintStatusImage(HDC hDC) {
  if (m_bSelected) {
    if ((m_uButtonState & UISTATE_HOT) && !m_sSelectedHotImage.IsEmpty() && IsEnabled()) {
      DrawImage(hDC, m_sSelectedHotImage);
      return;
    }
    if (!m_sSelectedImage.IsEmpty()) {
      DrawImage(hDC, m_sSelectedImage);
      return;
    }
  }
  CButtonUI::PaintStatusImage(hDC);
}

// The selected colour only replaces the starting colour. CButtonUI::PaintText may put a pushed,
// hot or focused colour over it, so those win. Both levels restore what they found, which brings
// the original colour back in the end.
void COptionUI::PaintText(HDC hDC) {
  DWORD saved = m_dwTextColor;
  if (m_bSelected && m_dwSelectedTextColor && IsEnabled()) m_dwTextColor = m_dwSelectedTextColor;
  CButtonUI::PaintText(hDC);
  m_dwTextColor = saved;
}

// CCheckBoxUI ----------------------------------------------------------------------------

LPCTSTR CCheckBoxUI::GetClass() const { return _T("CheckBoxUI"); }
LPVOID CCheckBoxUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("CheckBox"))) return static_cast<CCheckBoxUI*>(this);
  return COptionUI::GetInterface(pstrName);
}
// The check mark is simply the option's selection, so a check box that is given a group becomes
// exclusive within it.
void CCheckBoxUI::SetCheck(bool bCheck, bool bTriggerEvent) { Selected(bCheck, bTriggerEvent); }
bool CCheckBoxUI::GetCheck() const { return IsSelected(); }

// CProgressUI ----------------------------------------------------------------------------

LPCTSTR CProgressUI::GetClass() const { return _T("ProgressUI"); }
LPVOID CProgressUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("Progress"))) return static_cast<CProgressUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

void CProgressUI::SetHorizontal(bool bHorizontal) {
  m_bHorizontal = bHorizontal;
  Invalidate();
}
// Raises a value that has fallen below the new minimum. The maximum is not touched, so the limits
// may be crossed for a while when they are set one after the other.
void CProgressUI::SetMinValue(int nMin) {
  m_nMin = nMin;
  if (m_nValue < m_nMin) m_nValue = m_nMin;
  Invalidate();
}
void CProgressUI::SetMaxValue(int nMax) {
  m_nMax = nMax;
  // While the maximum is below the minimum the value is left alone. With 0 to 100 and value 50, a
  // new maximum of 30 gives 30, but a new maximum of -5 leaves 50.
  if (m_nValue > m_nMax && m_nMax >= m_nMin) m_nValue = m_nMax;
  Invalidate();
}
void CProgressUI::SetValue(int nValue) {
  // std::clamp requires its lower limit not to exceed the upper one, hence the test; with crossed
  // limits the value is stored unclamped.
  if (m_nMax >= m_nMin) nValue = std::clamp(nValue, m_nMin, m_nMax);
  if (nValue == m_nValue) return;
  m_nValue = nValue;
  Invalidate();
}

void CProgressUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  if (SameName(pstrName, _T("hor"))) {
    SetHorizontal(ParseBool(v));
  } else if (SameName(pstrName, _T("min"))) {
    SetMinValue(ParseInt(v));
  } else if (SameName(pstrName, _T("max"))) {
    SetMaxValue(ParseInt(v));
  } else if (SameName(pstrName, _T("value"))) {
    SetValue(ParseInt(v));
  } else {
    CLabelUI::SetAttribute(pstrName, pstrValue);
  }
}

// The part of the control that stands for the value, measured from the left or, when vertical,
// from the bottom up. With a range of 0 to 100, value 25 and a width of 200, the result is 50
// pixels wide.
RECT CProgressUI::GetValueRect() const {
  RECT rc = m_rcItem;
  int span = m_nMax - m_nMin;
  // An empty or crossed range gives a rectangle of no width, which also avoids the division by
  // zero below.
  if (span <= 0) return MakeRect(rc.left, rc.top, rc.left, rc.bottom);
  // The multiplication by the pixel size is done in 64 bits, so a large value cannot overflow it.
  long long part = static_cast<long long>(m_nValue - m_nMin);
  if (m_bHorizontal) {
    rc.right = rc.left + static_cast<LONG>(part * (m_rcItem.right - m_rcItem.left) / span);
  } else {
    rc.top = rc.bottom - static_cast<LONG>(part * (m_rcItem.bottom - m_rcItem.top) / span);
  }
  return rc;
}

void CProgressUI::PaintForeColor(HDC hDC) {
  if (m_dwForeColor == 0) return;
  RECT rc = GetValueRect();
  if (!RectEmpty(rc)) CRenderEngine::DrawColor(hDC, rc, GetAdjustColor(m_dwForeColor));
}

void CProgressUI::PaintForeImage(HDC hDC) {
  if (m_sForeImage.IsEmpty()) return;
  RECT rc = GetValueRect();
  // At the minimum value there is no filled part, and so no image to place.
  if (RectEmpty(rc)) return;
  DrawImage(hDC, m_sForeImage, DestModify(rc, m_rcItem));
}

// CSliderUI ------------------------------------------------------------------------------

CSliderUI::CSliderUI() { m_uTextStyle = DT_SINGLELINE | DT_CENTER; }

LPCTSTR CSliderUI::GetClass() const { return _T("SliderUI"); }
LPVOID CSliderUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("Slider"))) return static_cast<CSliderUI*>(this);
  return CProgressUI::GetInterface(pstrName);
}
UINT CSliderUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_SETCURSOR : 0; }

// Clearing the whole state ends a drag as well, so the button-up that follows sends no value
// notice.
void CSliderUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!bEnable) m_uButtonState = 0;
}

void CSliderUI::SetChangeStep(int step) { m_nStep = step; }
// Kept unscaled; GetThumbRect and ValueAt scale it in the same way, which keeps the drawn thumb
// and the mouse position in step.
void CSliderUI::SetThumbSize(SIZE szXY) { m_szThumb = szXY; }
void CSliderUI::SetThumbImage(LPCTSTR s) {
  m_sThumbImage = s;
  Invalidate();
}
void CSliderUI::SetThumbHotImage(LPCTSTR s) {
  m_sThumbHotImage = s;
  Invalidate();
}
void CSliderUI::SetThumbPushedImage(LPCTSTR s) {
  m_sThumbPushedImage = s;
  Invalidate();
}
// When off, a drag is reported once, at release; when on, each change during the drag is reported
// too.
void CSliderUI::SetCanSendMove(bool bCanSend) { m_bSendMove = bCanSend; }

// The thumb travels over the length minus its own size, so it stays inside the control at both
// ends. With a width of 210, a thumb of 10, a range of 0 to 100 and value 50, the track is 200 and
// the thumb starts 100 from the left. A vertical slider has its minimum at the bottom.
RECT CSliderUI::GetThumbRect() const {
  SIZE t = m_pManager ? m_pManager->GetDPIObj()->Scale(m_szThumb) : m_szThumb;
  int span = m_nMax - m_nMin;
  if (m_bHorizontal) {
    int track = (m_rcItem.right - m_rcItem.left) - t.cx;
    int left = m_rcItem.left + (span > 0 ? static_cast<int>(static_cast<long long>(m_nValue - m_nMin) * track / span) : 0);
    int top = (m_rcItem.top + m_rcItem.bottom - t.cy) / 2;
    return MakeRect(left, top, left + t.cx, top + t.cy);
  }
  int track = (m_rcItem.bottom - m_rcItem.top) - t.cy;
  int top = m_rcItem.bottom - t.cy -
            (span > 0 ? static_cast<int>(static_cast<long long>(m_nValue - m_nMin) * track / span) : 0);
  int left = (m_rcItem.left + m_rcItem.right - t.cx) / 2;
  return MakeRect(left, top, left + t.cx, top + t.cy);
}

// The inverse of GetThumbRect. The pointer is taken as the centre of the thumb, so half a thumb is
// subtracted: in a control 210 wide at left 0 with a thumb of 10, x 105 gives (105 - 5) / 200 =
// 0.5, which is value 50 in a range of 0 to 100.
int CSliderUI::ValueAt(POINT pt) const {
  SIZE t = m_pManager ? m_pManager->GetDPIObj()->Scale(m_szThumb) : m_szThumb;
  int span = m_nMax - m_nMin;
  if (span <= 0) return m_nMin;
  double pos;
  if (m_bHorizontal) {
    int track = (m_rcItem.right - m_rcItem.left) - t.cx;
    // A thumb as long as the control leaves no track to divide by, so the minimum is the answer.
    if (track <= 0) return m_nMin;
    pos = static_cast<double>(pt.x - m_rcItem.left - t.cx / 2) / track;
  } else {
    int track = (m_rcItem.bottom - m_rcItem.top) - t.cy;
    if (track <= 0) return m_nMin;
    pos = static_cast<double>(m_rcItem.bottom - t.cy / 2 - pt.y) / track;
  }
  // Lets a drag continue beyond the ends of the control, where it holds the minimum or maximum.
  pos = std::clamp(pos, 0.0, 1.0);
  // Rounds to the nearest step: at position 0.256 a span of 100 gives 26, not 25.
  return m_nMin + static_cast<int>(std::lround(pos * span));
}

void CSliderUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    CProgressUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_CAPTURED | UISTATE_PUSHED;
        // A press anywhere on the slider, not just on the thumb, moves the value to the pointer
        // and starts a drag.
        int v = ValueAt(event.ptMouse);
        if (v != m_nValue) {
          SetValue(v);
          if (m_bSendMove && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_MOVEVALUECHANGED);
        }
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uButtonState & UISTATE_CAPTURED) {
        int v = ValueAt(event.ptMouse);
        // Several pixels can map to one value, so the comparison keeps the drag from sending
        // repeated notices for the same value.
        if (v != m_nValue) {
          SetValue(v);
          if (m_bSendMove && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_MOVEVALUECHANGED);
        }
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
        SetValue(ValueAt(event.ptMouse));
        Invalidate();
        // The final notice follows each captured press, even if the value ended where it began.
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
      }
      return;
    case UIEVENT_SCROLLWHEEL:
      if (IsEnabled()) {
        int before = m_nValue;
        // The low word of wParam carries a scroll code, and a line up raises the value. SetValue
        // clamps the result: with a maximum of 100 and a step of 5, 98 becomes 100.
        SetValue(LOWORD(event.wParam) == SB_LINEUP ? m_nValue + m_nStep : m_nValue - m_nStep);
        // Compares after the clamp, so turning the wheel at the end of the range sends nothing.
        if (m_nValue != before && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      m_uButtonState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_SETCURSOR:
      ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
      return;
    default:
      break;
  }
  CProgressUI::DoEvent(event);
}

void CSliderUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  if (SameName(pstrName, _T("thumbimage"))) {
    SetThumbImage(v);
  } else if (SameName(pstrName, _T("thumbhotimage"))) {
    SetThumbHotImage(v);
  } else if (SameName(pstrName, _T("thumbpushedimage"))) {
    SetThumbPushedImage(v);
  } else if (SameName(pstrName, _T("thumbsize"))) {
    SetThumbSize(ParseSize(v));
  } else if (SameName(pstrName, _T("step"))) {
    SetChangeStep(ParseInt(v));
  } else if (SameName(pstrName, _T("sendmove"))) {
    SetCanSendMove(ParseBool(v));
  } else {
    CProgressUI::SetAttribute(pstrName, pstrValue);
  }
}

// For a slider the status image is the thumb alone. The capture bit selects the pushed image, so
// the thumb keeps it during a drag even when the pointer leaves the control.
void CSliderUI::PaintStatusImage(HDC hDC) {
  RECT thumb = GetThumbRect();
  const CDuiString* image = &m_sThumbImage;
  if ((m_uButtonState & UISTATE_CAPTURED) && !m_sThumbPushedImage.IsEmpty()) {
    image = &m_sThumbPushedImage;
  } else if ((m_uButtonState & UISTATE_HOT) && !m_sThumbHotImage.IsEmpty()) {
    image = &m_sThumbHotImage;
  }
  if (!image->IsEmpty()) DrawImage(hDC, *image, DestModify(thumb, m_rcItem));
}

// CScrollBarUI ---------------------------------------------------------------------------

CScrollBarUI::CScrollBarUI() { m_cxyFixed = SIZE{10, 10}; }

LPCTSTR CScrollBarUI::GetClass() const { return _T("ScrollBarUI"); }
LPVOID CScrollBarUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("ScrollBar"))) return static_cast<CScrollBarUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

void CScrollBarUI::SetHorizontal(bool bHorizontal) { m_bHorizontal = bHorizontal; }
// The range is the largest scroll position, that is, the length of content beyond what is visible.
// Negative ranges become 0, and a position past the new end is pulled back.
void CScrollBarUI::SetScrollRange(int nRange) {
  m_nRange = std::max(0, nRange);
  if (m_nScrollPos > m_nRange) m_nScrollPos = m_nRange;
  Invalidate();
}
// Moves the bar alone and does not tell the owner; user input goes through scrollTo in DoEvent
// instead.
void CScrollBarUI::SetScrollPos(int nPos) {
  m_nScrollPos = std::clamp(nPos, 0, m_nRange);
  Invalidate();
}
// The thickness across the scroll direction: the height of a horizontal bar, the width of a
// vertical one.
int CScrollBarUI::GetBarWidth() const { return m_bHorizontal ? GetFixedHeight() : GetFixedWidth(); }

// The thumb's share of the bar equals the visible share of the content. With length 100 and range
// 300 the thumb is 100 * 100 / 400 = 25 long and can travel 75, so position 150 puts it at offset
// 37.
RECT CScrollBarUI::GetThumbRect() const {
  RECT rc = m_rcItem;
  int length = m_bHorizontal ? RectWidth(rc) : RectHeight(rc);
  if (length <= 0) return rc;
  // The thumb is kept at 16 pixels or more so that it can be grabbed, but never longer than the
  // bar itself.
  int thumb = std::max(length * length / std::max(1, length + m_nRange), std::min(length, 16));
  int travel = length - thumb;
  int offset = m_nRange > 0 ? static_cast<int>(static_cast<long long>(m_nScrollPos) * travel / m_nRange) : 0;
  if (m_bHorizontal) {
    rc.left += offset;
    rc.right = rc.left + thumb;
  } else {
    rc.top += offset;
    rc.bottom = rc.top + thumb;
  }
  return rc;
}

void CScrollBarUI::DoEvent(TEventUI& event) {
  // With an owner the request goes to the owner, and its position on the other axis is read first
  // and passed back unchanged. Without one the bar moves itself, and SetScrollPos clamps the
  // target.
  auto scrollTo = [&](int pos) {
    if (m_pOwner) {
      SIZE s = m_pOwner->GetScrollPos();
      if (m_bHorizontal) {
        s.cx = pos;
      } else {
        s.cy = pos;
      }
      m_pOwner->SetScrollPos(s);
    } else {
      SetScrollPos(pos);
    }
  };
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
      if (!IsEnabled()) return;
      RECT thumb = GetThumbRect();
      if (RectContains(thumb, event.ptMouse)) {
        m_bDragging = true;
        // Pointer and position are recorded at the start of the drag and not updated during it.
        // Later moves are computed from this fixed start, so rounding errors do not add up.
        m_ptLastMouse = event.ptMouse;
        m_nLastScrollPos = m_nScrollPos;
      } else {
        // A click beside the thumb scrolls by one page, which is the length of the bar, towards
        // the side that was clicked.
        int page = m_bHorizontal ? RectWidth(m_rcItem) : RectHeight(m_rcItem);
        bool before = m_bHorizontal ? event.ptMouse.x < thumb.left : event.ptMouse.y < thumb.top;
        scrollTo(m_nScrollPos + (before ? -page : page));
      }
      return;
    }
    case UIEVENT_MOUSEMOVE:
      if (m_bDragging) {
        RECT thumb = GetThumbRect();
        int length = m_bHorizontal ? RectWidth(m_rcItem) : RectHeight(m_rcItem);
        int travel = length - (m_bHorizontal ? RectWidth(thumb) : RectHeight(thumb));
        int moved = m_bHorizontal ? event.ptMouse.x - m_ptLastMouse.x : event.ptMouse.y - m_ptLastMouse.y;
        // Converts pixels of thumb travel into scroll units: with travel 75 and range 300, a move
        // of 15 pixels scrolls by 60. If the thumb fills the bar there is no travel, and the drag
        // is ignored.
        if (travel > 0) scrollTo(m_nLastScrollPos + static_cast<int>(static_cast<long long>(moved) * m_nRange / travel));
      }
      return;
    case UIEVENT_BUTTONUP:
      m_bDragging = false;
      return;
    case UIEVENT_SCROLLWHEEL:
      // The wheel is the owner's business, so the bar passes the event on; without an owner it is
      // ignored.
      if (m_pOwner) {
        m_pOwner->DoEvent(event);
      }
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

void CScrollBarUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  if (SameName(pstrName, _T("hor"))) {
    SetHorizontal(ParseBool(v));
  } else if (SameName(pstrName, _T("range"))) {
    SetScrollRange(ParseInt(v));
  } else if (SameName(pstrName, _T("value"))) {
    SetScrollPos(ParseInt(v));
  } else if (SameName(pstrName, _T("linesize"))) {
    SetLineSize(ParseInt(v));
  } else if (SameName(pstrName, _T("thumbcolor"))) {
    m_dwThumbColor = ParseColor(v);
  } else if (SameName(pstrName, _T("railcolor"))) {
    m_dwRailColor = ParseColor(v);
  } else if (SameName(pstrName, _T("thumbnormalimage"))) {
    m_sThumbImage = v;
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

// Rail and thumb go on top of what the base class paints, the thumb last. If the base class
// returns false, neither is drawn and the result is passed on.
bool CScrollBarUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (!CControlUI::DoPaint(hDC, rcPaint, pStopControl)) return false;
  if (m_dwRailColor) CRenderEngine::DrawColor(hDC, m_rcItem, m_dwRailColor);
  RECT thumb = GetThumbRect();
  if (!m_sThumbImage.IsEmpty()) {
    DrawImage(hDC, m_sThumbImage, DestModify(thumb, m_rcItem));
  } else {
    CRenderEngine::DrawColor(hDC, thumb, m_dwThumbColor);
  }
  return true;
}

// CEditUI --------------------------------------------------------------------------------

CEditUI::CEditUI() {
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
  m_bResourceText = false;
  m_dwBackColor = 0xFFFFFFFF;
}

LPCTSTR CEditUI::GetClass() const { return _T("EditUI"); }
LPVOID CEditUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("Edit"))) return static_cast<CEditUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}
// A disabled edit claims nothing. UIFLAG_WANTRETURN follows the same switch that makes DoEvent
// insert a line break for Return.
UINT CEditUI::GetControlFlags() const {
  if (!IsEnabled()) return 0;
  return UIFLAG_SETCURSOR | (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (m_bWantReturn ? UIFLAG_WANTRETURN : 0);
}

// Returns the real text even in password mode; the masking happens in PaintText.
CDuiString CEditUI::GetText() const { return m_sText; }

// Stores the text as given: the length limit and the digit filter belong to InsertText. The caret
// moves to the end and the selection is dropped, since the old positions may not exist in the new
// text. No notice is sent.
void CEditUI::SetText(LPCTSTR pstrText) {
  m_sText = pstrText;
  m_nCaret = m_nSelStart = m_sText.GetLength();
  Invalidate();
}

void CEditUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!IsEnabled()) m_uButtonState = 0;
}

// Affects later insertions; text that is already longer is not cut.
void CEditUI::SetMaxChar(UINT uMax) { m_uMaxChar = uMax; }
void CEditUI::SetReadOnly(bool bReadOnly) {
  m_bReadOnly = bReadOnly;
  Invalidate();
}
void CEditUI::SetPasswordMode(bool bPasswordMode) {
  m_bPasswordMode = bPasswordMode;
  Invalidate();
}
void CEditUI::SetPasswordChar(TCHAR cPasswordChar) {
  m_cPasswordChar = cPasswordChar;
  Invalidate();
}
void CEditUI::SetNumberOnly(bool bNumberOnly) { m_bNumberOnly = bNumberOnly; }

// A negative position, or one past the end, means the end of the text. The start may lie behind
// the end, because InsertText sorts the two; the caret goes to the second position.
void CEditUI::SetSel(long nStartChar, long nEndChar) {
  int len = m_sText.GetLength();
  if (nStartChar < 0 || nStartChar > len) nStartChar = len;
  if (nEndChar < 0 || nEndChar > len) nEndChar = len;
  m_nSelStart = static_cast<int>(nStartChar);
  m_nCaret = static_cast<int>(nEndChar);
}

// For a text of 5 characters this gives start 0 and caret 5.
void CEditUI::SetSelAll() { SetSel(0, -1); }

// Goes through InsertText, so the length limit and digit filter apply. Read-only mode does not
// stop a change made by the program, and no text notice is sent. Null erases the selection.
void CEditUI::SetReplaceSel(LPCTSTR lpszReplace) {
  if (InsertText(lpszReplace ? lpszReplace : L"")) Invalidate();
}

void CEditUI::SetTipValue(LPCTSTR pStrTipValue) {
  m_sTipValue = pStrTipValue;
  Invalidate();
}

CDuiString CEditUI::GetTipValue() const {
  // A tip is often a language key.
  LPCTSTR t = m_sTipValue.IsEmpty() ? nullptr : CResourceManager::GetInstance()->GetText(m_sTipValue);
  // A tip that is not a known key is shown literally.
  return t ? CDuiString(t) : m_sTipValue;
}

// The common path for typing, deletion and replacement: it swaps the selected range for the
// filtered input and places the caret behind it. Deleting is an insertion of nothing over a
// selection. The result tells the caller whether a repaint or a notice is due.
bool CEditUI::InsertText(const std::wstring& typed) {
  std::wstring text = m_sText.str();
  int len = static_cast<int>(text.size());
  // The selection may run in either direction from the caret, so the two ends are sorted, and also
  // clamped to the current text.
  int a = std::clamp(std::min(m_nSelStart, m_nCaret), 0, len);
  int b = std::clamp(std::max(m_nSelStart, m_nCaret), 0, len);
  std::wstring insert;
  for (wchar_t c : typed) {
    // Unwanted characters are dropped one by one rather than rejecting the whole input: "1a2"
    // becomes "12". A minus sign is dropped too.
    if (m_bNumberOnly && !(c >= L'0' && c <= L'9')) continue;
    insert += c;
  }
  // The selected characters are about to go, so they count as free space. With a limit of 10, a
  // length of 9 and 3 selected, there is room for 4. SetText can store more than the limit, so the
  // result may be negative.
  int room = static_cast<int>(m_uMaxChar) - (len - (b - a));
  if (room < 0) room = 0;
  if (static_cast<int>(insert.size()) > room) insert.resize(static_cast<size_t>(room));
  if (insert.empty() && a == b) return false;
  text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), insert);
  m_sText = text;
  m_nCaret = m_nSelStart = a + static_cast<int>(insert.size());
  return true;
}

// Runs when the field loses focus or Return ends the input, not on each key: with a minimum of 10,
// the first digit of 15 would otherwise be changed before the second could be typed. With limits
// 10 to 99, "150" becomes "99".
void CEditUI::ApplyLimits() {
  if (!m_bNumberOnly || m_nMinValue > m_nMaxValue || m_sText.IsEmpty()) return;
  long v = std::wcstol(m_sText.GetData(), nullptr, 10);
  long c = std::clamp<long>(v, m_nMinValue, m_nMaxValue);
  // The comparison of strings also normalises numbers within the limits, such as "007" to "7". If
  // nothing differs, the text and caret are left alone.
  if (c != v || std::to_wstring(c) != m_sText.str()) SetText(std::to_wstring(c).c_str());
}

void CEditUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    CLabelUI::DoEvent(event);
    return;
  }
  // Shared by the user's edits below, which is why they send a text notice while SetText and
  // SetReplaceSel do not.
  auto changed = [&]() {
    Invalidate();
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
  };
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      if (IsEnabled()) {
        ::SetCursor(::LoadCursor(nullptr, IDC_IBEAM));
        return;
      }
      break;
    case UIEVENT_SETFOCUS:
      m_nCaret = m_nSelStart = m_sText.GetLength();
      CLabelUI::DoEvent(event);
      return;
    case UIEVENT_KILLFOCUS:
      // The limits come before the base class hears of the lost focus, so the text is already
      // corrected by then.
      ApplyLimits();
      m_nSelStart = m_nCaret;
      CLabelUI::DoEvent(event);
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
    case UIEVENT_BUTTONUP:
    case UIEVENT_MOUSEMOVE:
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      m_uButtonState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_KEYDOWN: {
      if (!IsEnabled()) return;
      int len = m_sText.GetLength();
      switch (event.chKey) {
        case VK_LEFT:
          // With a selection, Left goes to its lower end without a further step; otherwise it
          // moves by one. A selection from 2 to 5 gives 2, while a lone caret at 5 gives 4.
          m_nCaret = m_nSelStart = std::max(0, std::min(m_nCaret, m_nSelStart) - (m_nCaret == m_nSelStart ? 1 : 0));
          Invalidate();
          return;
        case VK_RIGHT:
          // The mirror image of Left: a selection from 2 to 5 collapses to 5, and a lone caret
          // stops at the length of the text.
          m_nCaret = m_nSelStart = std::min(len, std::max(m_nCaret, m_nSelStart) + (m_nCaret == m_nSelStart ? 1 : 0));
          Invalidate();
          return;
        case VK_HOME:
          m_nCaret = m_nSelStart = 0;
          Invalidate();
          return;
        case VK_END:
          m_nCaret = m_nSelStart = len;
          Invalidate();
          return;
        case VK_DELETE:
          if (m_bReadOnly) return;
          // Without a selection, the character after the caret is selected first, so one
          // InsertText call covers both cases. At the end of the text nothing is selected and no
          // notice is sent.
          if (m_nCaret == m_nSelStart && m_nCaret < len) m_nSelStart = m_nCaret + 1;
          if (InsertText(L"")) changed();
          return;
        case VK_RETURN:
          if (m_bWantReturn) {
            if (!m_bReadOnly && InsertText(L"\n")) changed();
            return;
          }
          // The limits are applied before the notice, so a handler for Return reads the corrected
          // number.
          ApplyLimits();
          if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
          return;
        default:
          return;
      }
    }
    case UIEVENT_CHAR: {
      if (!IsEnabled() || m_bReadOnly) return;
      TCHAR ch = event.chKey;
      // Code 8 is backspace. It works like Delete above, but selects the character before the
      // caret.
      if (ch == 8) {
        if (m_nCaret == m_nSelStart && m_nCaret > 0) m_nSelStart = m_nCaret - 1;
        if (InsertText(L"")) changed();
        return;
      }
      // Control codes are not text. This also skips the character that follows a Return key, which
      // the key-down case has already handled.
      if (ch < 32 || ch == 127) return;
      if (InsertText(std::wstring(1, ch))) changed();
      return;
    }
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  if (SameName(pstrName, _T("readonly"))) {
    SetReadOnly(ParseBool(v));
  } else if (SameName(pstrName, _T("numberonly"))) {
    SetNumberOnly(ParseBool(v));
  } else if (SameName(pstrName, _T("password"))) {
    SetPasswordMode(ParseBool(v));
  } else if (SameName(pstrName, _T("passwordchar"))) {
    // An empty value falls back to an asterisk.
    SetPasswordChar(v[0] ? v[0] : L'*');
  } else if (SameName(pstrName, _T("maxchar"))) {
    // Negative numbers are raised to 0 before the cast, which would otherwise turn them into a
    // huge limit. A limit of 0 leaves no room for typing.
    SetMaxChar(static_cast<UINT>(std::max(0, ParseInt(v))));
  } else if (SameName(pstrName, _T("min")) || SameName(pstrName, _T("minvalue"))) {
    SetMinValue(ParseInt(v));
  } else if (SameName(pstrName, _T("max")) || SameName(pstrName, _T("maxvalue"))) {
    SetMaxValue(ParseInt(v));
  } else if (SameName(pstrName, _T("normalimage"))) {
    SetNormalImage(v);
  } else if (SameName(pstrName, _T("hotimage"))) {
    SetHotImage(v);
  } else if (SameName(pstrName, _T("focusedimage"))) {
    SetFocusedImage(v);
  } else if (SameName(pstrName, _T("disabledimage"))) {
    SetDisabledImage(v);
  } else if (SameName(pstrName, _T("tipvalue"))) {
    SetTipValue(v);
  } else if (SameName(pstrName, _T("tipvaluecolor"))) {
    SetTipValueColor(ParseColor(v));
  } else if (SameName(pstrName, _T("nativebkcolor"))) {
    SetNativeEditBkColor(ParseColor(v));
  } else if (SameName(pstrName, _T("nativetextcolor"))) {
    // Shares the field behind "textcolor", so of the two attributes the one set last wins.
    SetTextColor(ParseColor(v));
  } else if (SameName(pstrName, _T("wantreturn"))) {
    SetWantReturn(ParseBool(v));
  } else {
    CLabelUI::SetAttribute(pstrName, pstrValue);
  }
}

bool CEditUI::HasOwnDisabledLook() const { return CLabelUI::HasOwnDisabledLook() || !m_sDisabledImage.IsEmpty(); }

// Focus ranks above hover here, while a button ranks hover above focus.
void CEditUI::PaintStatusImage(HDC hDC) {
  const CDuiString* image = &m_sNormalImage;
  if (!IsEnabled()) {
    if (!m_sDisabledImage.IsEmpty()) image = &m_sDisabledImage;
  } else if (IsFocused()) {
    if (!m_sFocusedImage.IsEmpty()) image = &m_sFocusedImage;
  } else if (m_uButtonState & UISTATE_HOT) {
    if (!m_sHotImage.IsEmpty()) image = &m_sHotImage;
  }
  if (!image->IsEmpty()) DrawImage(hDC, *image);
}

void CEditUI::PaintText(HDC hDC) {
  if (!m_pManager) return;
  RECT rc = Deflate(m_rcItem, GetTextPadding());
  // The tip takes the place of missing text and disappears when the field gets focus, even before
  // the first key is typed.
  if (m_sText.IsEmpty()) {
    CDuiString tip = GetTipValue();
    if (!tip.IsEmpty() && !IsFocused()) {
      CRenderEngine::DrawText(hDC, m_pManager, rc, tip, m_dwTipValueColor, m_iFont, m_uTextStyle);
    }
    return;
  }
  CDuiString shown = m_sText;
  // Masks a local copy, with one mask character for each stored one, so the length stays visible
  // and m_sText is untouched.
  if (m_bPasswordMode) shown = CDuiString(std::wstring(static_cast<size_t>(m_sText.GetLength()), m_cPasswordChar));
  DWORD color = IsEnabled() ? (m_dwTextColor ? m_dwTextColor : m_pManager->GetDefaultFontColor())
                            : (m_dwDisabledTextColor ? m_dwDisabledTextColor : m_pManager->GetDefaultDisabledColor());
  CRenderEngine::DrawText(hDC, m_pManager, rc, shown, color, m_iFont, m_uTextStyle);
}

// CRichEditUI ----------------------------------------------------------------------------

CRichEditUI::CRichEditUI() {
  m_uTextStyle = DT_LEFT | DT_TOP | DT_WORDBREAK;
  // Overrides the limit inherited from CEditUI; the "maxchar" attribute can still change it.
  m_uMaxChar = 30000;
}
LPCTSTR CRichEditUI::GetClass() const { return _T("RichEditUI"); }
LPVOID CRichEditUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("RichEdit"))) return static_cast<CRichEditUI*>(this);
  return CEditUI::GetInterface(pstrName);
}
void CRichEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (SameName(pstrName, _T("multiline"))) {
    if (ParseBool(pstrValue)) {
      m_uTextStyle = (m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK;
    } else {
      m_uTextStyle = (m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE;
    }
    return;
  }
  CEditUI::SetAttribute(pstrName, pstrValue);
}

// CColorPaletteUI ------------------------------------------------------------------------

DWORD HsbToArgb(int h, int s, int b) {
  // Hue is in degrees and may be negative or above 359: -30 wraps to 330. Saturation and b run
  // from 0 to 200, and b acts as lightness: 0 is black, 100 the full colour and 200 white. For h
  // 0, s 200, b 100 the result is 0xFFFF0000.
  double H = ((h % 360) + 360) % 360 / 60.0;
  double S = std::clamp(s, 0, 200) / 200.0;
  double L = std::clamp(b, 0, 200) / 200.0;
  // The spread between the strongest and weakest channel. It is largest at half lightness and
  // shrinks to 0 towards black and white.
  double C = (1 - std::fabs(2 * L - 1)) * S;
  // The middle channel, which rises and falls in turn from one 60-degree sector to the next. At
  // full saturation and half lightness, hue 30 gives X 0.5, so red is 1 and green 0.5.
  double X = C * (1 - std::fabs(std::fmod(H, 2.0) - 1));
  double m = L - C / 2;
  double r = 0, g = 0, bl = 0;
  switch (static_cast<int>(H)) {
    case 0: r = C; g = X; break;
    case 1: r = X; g = C; break;
    case 2: g = C; bl = X; break;
    case 3: g = X; bl = C; break;
    case 4: r = X; bl = C; break;
    default: r = C; bl = X; break;
  }
  // The clamp catches small floating-point overshoots, so a channel cannot spill into the bits of
  // its neighbour.
  auto byte = [](double v) { return static_cast<DWORD>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return 0xFF000000 | (byte(r + m) << 16) | (byte(g + m) << 8) | byte(bl + m);
}

void ArgbToHsb(DWORD argb, int* h, int* s, int* b) {
  // The inverse of HsbToArgb on the same scales. Alpha is ignored, and a grey has no hue, so both
  // hue and saturation come out as 0.
  double r = ((argb >> 16) & 0xFF) / 255.0, g = ((argb >> 8) & 0xFF) / 255.0, bl = (argb & 0xFF) / 255.0;
  double mx = std::max({r, g, bl}), mn = std::min({r, g, bl});
  double L = (mx + mn) / 2, d = mx - mn;
  double H = 0, S = 0;
  if (d > 0) {
    // With d above 0 the lightness lies strictly between 0 and 1, so the divisor cannot be 0.
    S = d / (1 - std::fabs(2 * L - 1));
    if (mx == r) {
      H = 60 * std::fmod((g - bl) / d, 6.0);
    } else if (mx == g) {
      H = 60 * ((bl - r) / d + 2);
    } else {
      H = 60 * ((r - g) / d + 4);
    }
    // Hues between magenta and red come out negative: red 1, green 0, blue 0.5 gives -30, which
    // becomes 330. The remainder taken below turns a value rounded up to 360 back into 0.
    if (H < 0) H += 360;
  }
  *h = static_cast<int>(std::lround(H)) % 360;
  *s = static_cast<int>(std::lround(std::clamp(S, 0.0, 1.0) * 200));
  *b = static_cast<int>(std::lround(L * 200));
}

CColorPaletteUI::CColorPaletteUI() = default;

LPCTSTR CColorPaletteUI::GetClass() const { return _T("ColorPaletteUI"); }
LPVOID CColorPaletteUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("ColorPalette"))) return static_cast<CColorPaletteUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

DWORD CColorPaletteUI::GetSelectColor() const { return m_dwColor; }

// The colour is forced to be opaque, and hue, saturation and lightness are derived from it so that
// the marker follows. No notice is sent, as this is a change by the program.
void CColorPaletteUI::SetSelectColor(DWORD dwColor) {
  m_dwColor = 0xFF000000 | (dwColor & 0x00FFFFFF);
  ArgbToHsb(m_dwColor, &m_nCurH, &m_nCurS, &m_nCurB);
  Invalidate();
}

// The height is stored unscaled and affects the layout, hence the update instead of a plain
// repaint.
void CColorPaletteUI::SetPalletHeight(int nHeight) {
  m_nPalletHeight = nHeight;
  NeedUpdate();
}
void CColorPaletteUI::SetBarHeight(int nHeight) {
  m_nBarHeight = nHeight;
  NeedUpdate();
}

// The field takes the full width at the top of the control and is cut off at the bottom edge if
// the control is too low.
RECT CColorPaletteUI::PalletRect() const {
  int h = m_pManager ? m_pManager->GetDPIObj()->Scale(m_nPalletHeight) : m_nPalletHeight;
  return MakeRect(m_rcItem.left, m_rcItem.top, m_rcItem.right, std::min<LONG>(m_rcItem.bottom, m_rcItem.top + h));
}

// Centres the bar in the space left below the field. With a height of 200, a field of 150 and a
// bar of 12, the gap is 19 and the bar runs from 169 to 181.
RECT CColorPaletteUI::BarRect() const {
  RECT p = PalletRect();
  int h = m_pManager ? m_pManager->GetDPIObj()->Scale(m_nBarHeight) : m_nBarHeight;
  int gap = (m_rcItem.bottom - p.bottom - h) / 2;
  if (gap < 0) gap = 0;
  return MakeRect(m_rcItem.left, p.bottom + gap, m_rcItem.right, std::min<LONG>(m_rcItem.bottom, p.bottom + gap + h));
}

// The field sets hue and saturation, the bar sets lightness, and the colour is then built from all
// three. They are not recomputed from the colour, so a hue survives even when the result is grey
// or white.
void CColorPaletteUI::PickAt(POINT pt, bool inPallet) {
  if (inPallet) {
    RECT p = PalletRect();
    // Uses the index of the last pixel, so the right edge reaches hue 359 and the bottom edge
    // saturation 0. The lower bound of 1 prevents a division by zero.
    int w = std::max<LONG>(1, p.right - p.left - 1), h = std::max<LONG>(1, p.bottom - p.top - 1);
    // Clamping lets a drag go on outside the field and hold the value at the edge.
    int x = std::clamp<LONG>(pt.x - p.left, 0, w), y = std::clamp<LONG>(pt.y - p.top, 0, h);
    m_nCurH = x * 359 / w;
    m_nCurS = 200 - y * 200 / h;
  } else {
    RECT b = BarRect();
    int w = std::max<LONG>(1, b.right - b.left - 1);
    int x = std::clamp<LONG>(pt.x - b.left, 0, w);
    // Lightness falls from 200 at the left end to 0 at the right.
    m_nCurB = 200 - x * 200 / w;
  }
  DWORD c = HsbToArgb(m_nCurH, m_nCurS, m_nCurB);
  // Repaints before the colour is compared, because the marker may move while the colour stays: at
  // lightness 200, every point of the field gives white.
  Invalidate();
  if (c == m_dwColor) return;
  m_dwColor = c;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_COLORCHANGED, m_dwColor, 0);
}

void CColorPaletteUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (!IsEnabled()) return;
      if (RectContains(PalletRect(), event.ptMouse)) {
        // 1 stands for a drag in the field, 2 for one in the bar and 0 for none. The part where
        // the drag began keeps it, even if the pointer crosses into the other.
        m_nDragging = 1;
        PickAt(event.ptMouse, true);
      } else if (RectContains(BarRect(), event.ptMouse)) {
        m_nDragging = 2;
        PickAt(event.ptMouse, false);
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_nDragging) PickAt(event.ptMouse, m_nDragging == 1);
      return;
    case UIEVENT_BUTTONUP:
      m_nDragging = 0;
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

void CColorPaletteUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  if (SameName(pstrName, _T("palletheight"))) {
    SetPalletHeight(ParseInt(v));
  } else if (SameName(pstrName, _T("barheight"))) {
    SetBarHeight(ParseInt(v));
  } else if (SameName(pstrName, _T("thumbimage"))) {
    SetThumbImage(v);
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CColorPaletteUI::PaintBkImage(HDC hDC) {
  CControlUI::PaintBkImage(hDC);
  if (!hDC) return;
  RECT p = PalletRect();
  int w = p.right - p.left, h = p.bottom - p.top;
  if (w > 0 && h > 0) {
    // The field is computed pixel by pixel, so the result is kept and rebuilt only when the size
    // or lightness changes. Picking another hue or saturation reuses it.
    if (w != m_pixelsW || h != m_pixelsH || m_pixelsB != m_nCurB) {
      m_pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
      for (int y = 0; y < h; ++y) {
        // The same mapping as in PickAt, so the colour under the pointer is the one that gets
        // picked.
        int s = 200 - y * 200 / std::max(1, h - 1);
        for (int x = 0; x < w; ++x) {
          m_pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
              HsbToArgb(x * 359 / std::max(1, w - 1), s, m_nCurB);
        }
      }
      m_pixelsW = w;
      m_pixelsH = h;
      m_pixelsB = m_nCurB;
    }
    hDC->DrawPixels(p, m_pixels.data(), w, h, w);
  }
  RECT b = BarRect();
  if (!RectEmpty(b)) {
    CRenderEngine::DrawGradient(hDC, b, 0xFFFFFFFF, HsbToArgb(m_nCurH, m_nCurS, 100), false, 16);
  }
  // The picked point: a small frame, or the thumb image.
  int px = p.left + m_nCurH * std::max(1, w - 1) / 359;
  // Reverses the mapping of PickAt: in a field 201 high, saturation 200 gives the first row and
  // saturation 0 the last, 200 pixels lower.
  int py = p.top + (200 - m_nCurS) * std::max(1, h - 1) / 200;
  // A square of 8 by 8 pixels around the point; near an edge it reaches beyond the field.
  RECT mark = MakeRect(px - 4, py - 4, px + 4, py + 4);
  if (!m_strThumbImage.IsEmpty()) {
    DrawImage(hDC, m_strThumbImage, DestModify(mark, m_rcItem));
  } else {
    CRenderEngine::DrawRect(hDC, mark, 1, 0xFFFFFFFF);
  }
}

}  // namespace DuiLib
