/*
 * Builds list and combo controls out of rows that keep their own selected flag and index. The list
 * is a vertical layout with a header above a scrolling body; calls about rows go on to the body,
 * while the list records the selection as row indexes. Rows turn mouse and key events into calls
 * on their owner through IListOwnerUI, and the owner answers through IListItemUI with events
 * switched off, so the two don't call each other endlessly. Owners share their look through
 * TListInfoUI, which rows read when they paint. A combo keeps its items itself and lends them to a
 * popup window, which has to hand them back before it goes.
 */
#include "platform/dui/list.h"

#include <algorithm>

#include "platform/dui/manager.h"
#include "platform/dui/window.h"
#include "platform/dui/window_backend.h"
#include "platform/dui/winuser.h"

namespace DuiLib {

namespace {

// GetInterface returns a void pointer, so the cast is right only because the row classes answer
// "ListItem" with a pointer already converted to IListItemUI. Null for a null control and for one
// that is no row.
IListItemUI* AsItem(CControlUI* c) { return c ? static_cast<IListItemUI*>(c->GetInterface(_T("ListItem"))) : nullptr; }

// The look an owner gives its items; null without an owner (nothing is drawn then).
const TListInfoUI* OwnerLook(IListOwnerUI* owner) { return owner ? owner->GetListInfo() : nullptr; }

// The list look attributes shared by lists and combos ("item..." names).
bool ApplyListInfoAttribute(TListInfoUI& info, LPCTSTR name, LPCTSTR v) {
  // False at the end of the chain tells the caller that the name is not a look attribute, so it
  // can pass it to its base class.
  if (SameName(name, _T("itemfont"))) {
    info.nFont = ParseInt(v);
  } else if (SameName(name, _T("itemalign"))) {
    // The old alignment is cleared first, otherwise "right" after "center" would leave both flags
    // set. Any value other than "center" and "right" ends up as left.
    info.uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
    if (SameName(v, _T("center"))) info.uTextStyle |= DT_CENTER;
    if (SameName(v, _T("right"))) info.uTextStyle |= DT_RIGHT;
  } else if (SameName(name, _T("itemendellipsis"))) {
    if (ParseBool(v)) {
      info.uTextStyle |= DT_END_ELLIPSIS;
    } else {
      info.uTextStyle &= ~DT_END_ELLIPSIS;
    }
  } else if (SameName(name, _T("itemtextpadding"))) {
    info.rcTextPadding = ParseRect(v);
  } else if (SameName(name, _T("itemtextcolor"))) {
    info.dwTextColor = ParseColor(v);
  } else if (SameName(name, _T("itembkcolor"))) {
    info.dwBkColor = ParseColor(v);
  } else if (SameName(name, _T("itembkimage"))) {
    info.sBkImage = v;
  } else if (SameName(name, _T("itemaltbk"))) {
    info.bAlternateBk = ParseBool(v);
  } else if (SameName(name, _T("itemselectedtextcolor"))) {
    info.dwSelectedTextColor = ParseColor(v);
  } else if (SameName(name, _T("itemselectedbkcolor"))) {
    info.dwSelectedBkColor = ParseColor(v);
  } else if (SameName(name, _T("itemselectedimage"))) {
    info.sSelectedImage = v;
  } else if (SameName(name, _T("itemhottextcolor"))) {
    info.dwHotTextColor = ParseColor(v);
  } else if (SameName(name, _T("itemhotbkcolor"))) {
    info.dwHotBkColor = ParseColor(v);
  } else if (SameName(name, _T("itemhotimage"))) {
    info.sHotImage = v;
  } else if (SameName(name, _T("itemdisabledtextcolor"))) {
    info.dwDisabledTextColor = ParseColor(v);
  } else if (SameName(name, _T("itemdisabledbkcolor"))) {
    info.dwDisabledBkColor = ParseColor(v);
  } else if (SameName(name, _T("itemdisabledimage"))) {
    info.sDisabledImage = v;
  } else if (SameName(name, _T("itemlinecolor"))) {
    info.dwLineColor = ParseColor(v);
  } else if (SameName(name, _T("itemshowrowline"))) {
    info.bShowRowLine = ParseBool(v);
  } else if (SameName(name, _T("itemshowcolumnline"))) {
    info.bShowColumnLine = ParseBool(v);
  } else if (SameName(name, _T("itemshowhtml"))) {
    info.bShowHtml = ParseBool(v);
  } else if (SameName(name, _T("multiexpanding"))) {
    info.bMultiExpandable = ParseBool(v);
  } else {
    return false;
  }
  return true;
}

// Background of an item by its state, from the owner's look.
void DrawListItemBk(HDC hDC, CControlUI* item, IListItemUI* li, const TListInfoUI* info, const RECT& rc, UINT state,
                    int index) {
  if (!info) return;
  CPaintManagerUI* pm = item->GetManager();
  DWORD color = 0;
  const CDuiString* image = nullptr;
  // Disabled wins over selected, selected over hot, hot over normal. ItemTextColor tests in the
  // same order, so text and background belong to the same state.
  if (!item->IsEnabled()) {
    color = info->dwDisabledBkColor;
    image = &info->sDisabledImage;
  } else if (li->IsSelected()) {
    color = info->dwSelectedBkColor;
    image = &info->sSelectedImage;
  } else if (state & UISTATE_HOT) {
    color = info->dwHotBkColor;
    image = &info->sHotImage;
  } else {
    // In the normal state the row's own colour goes before the owner's. A colour of 0 means none
    // and nothing is filled.
    color = item->GetBkColor() ? item->GetBkColor() : info->dwBkColor;
    // Alternate rows are made by leaving the fill out: rows 1, 3 and 5 without a colour of their
    // own show what lies behind them, rows 0, 2 and 4 get dwBkColor.
    if (info->bAlternateBk && (index % 2) == 1 && !item->GetBkColor()) color = 0;
    image = &info->sBkImage;
  }
  if (color) CRenderEngine::DrawColor(hDC, rc, item->GetAdjustColor(color));
  // The image goes over the colour, so the colour shows through where the image is transparent.
  if (image && !image->IsEmpty() && pm) CRenderEngine::DrawImageString(hDC, pm, rc, rc, *image);
  // The line takes the last pixel row inside the item: for an item from y 30 to 60 it is at y 59,
  // and the next item starts at 60.
  if (info->bShowRowLine && info->dwLineColor) {
    CRenderEngine::DrawLine(hDC, MakeRect(rc.left, rc.bottom - 1, rc.right, rc.bottom - 1), 1, info->dwLineColor);
  }
}

// Expects a non-null look; DrawItemTextIn checks that before it calls.
DWORD ItemTextColor(CControlUI* item, IListItemUI* li, const TListInfoUI* info, UINT state) {
  if (!item->IsEnabled()) return info->dwDisabledTextColor;
  if (li->IsSelected()) return info->dwSelectedTextColor;
  if (state & UISTATE_HOT) return info->dwHotTextColor;
  return info->dwTextColor;
}

// Takes the rectangle by value because the padding is cut from it here. The callers pass a whole
// row or one column cell.
void DrawItemTextIn(HDC hDC, CControlUI* item, IListItemUI* li, const TListInfoUI* info, RECT rc, LPCTSTR text,
                    UINT state) {
  if (!info || !text || !*text || !item->GetManager()) return;
  CDPI* dpi = item->GetManager()->GetDPIObj();
  // The padding is stored unscaled and is scaled at each paint, so the stored value must not be
  // scaled beforehand.
  RECT pad = dpi->Scale(info->rcTextPadding);
  rc.left += pad.left;
  rc.right -= pad.right;
  rc.top += pad.top;
  rc.bottom -= pad.bottom;
  DWORD color = ItemTextColor(item, li, info, state);
  if (info->bShowHtml) {
    int n = 0;
    CRenderEngine::DrawHtmlText(hDC, item->GetManager(), rc, text, color, nullptr, nullptr, n, info->nFont,
                                info->uTextStyle);
  } else {
    CRenderEngine::DrawText(hDC, item->GetManager(), rc, text, color, info->nFont, info->uTextStyle);
  }
}

// The row behaviour that label rows and container rows share.
bool RowSelect(CControlUI* self, bool& selected, IListOwnerUI* owner, int index, bool bSelect, bool bTriggerEvent) {
  // A disabled row can't be selected, but it can still be deselected, so an owner can clear its
  // selection whatever state the row is in.
  if (!self->IsEnabled() && bSelect) return false;
  // This test ends the round trip: the owner calls Select on the same row again, finds the flag
  // already set and gets no further. It also means that a click on a selected row brings no second
  // "itemselect".
  if (bSelect == selected) return true;
  // The flag must change before the owner is called, as the owner's call back into this row relies
  // on it.
  selected = bSelect;
  // Only selecting is reported. Deselecting leaves the owner's record of selected rows as it is,
  // so code that wants both changed has to go through the owner.
  if (bSelect && bTriggerEvent && owner) owner->SelectItem(index, false, true);
  self->Invalidate();
  return true;
}

// Unlike RowSelect, this refuses a disabled row in both directions and tells the owner about
// deselecting too.
bool RowSelectMulti(CControlUI* self, bool& selected, IListOwnerUI* owner, int index, bool bSelect) {
  if (!self->IsEnabled()) return false;
  if (bSelect == selected) return true;
  // Set first, so that the Select call the owner makes from SelectMultiItem or UnSelectItem finds
  // nothing left to do.
  selected = bSelect;
  if (owner) {
    if (bSelect) {
      owner->SelectMultiItem(index);
    } else {
      owner->UnSelectItem(index);
    }
  }
  self->Invalidate();
  return true;
}

// A row that became hidden is no longer selected.
void RowVisibilityChanged(CControlUI* self, bool& selected, IListOwnerUI* owner, int index) {
  // The flag is cleared before the owner is told, so the owner only has its record to correct.
  if (!self->IsVisible() && selected) {
    selected = false;
    if (owner) owner->UnSelectItem(index);
  }
}

// Reached only when the base class's Activate has agreed; without a manager there is no
// notification but still success.
bool RowActivate(CControlUI* self) {
  if (CPaintManagerUI* pm = self->GetManager()) pm->SendNotify(self, DUI_MSGTYPE_ITEMACTIVATE);
  return true;
}

// Handles the events rows answer alike: double click and Return activate, a button down sends
// "itemclick" and selects (Ctrl toggles in a multi-selection), enter and leave set the hot
// state. False for the other events.
bool RowEvent(CControlUI* self, IListItemUI* row, IListOwnerUI* owner, UINT& state, TEventUI& event) {
  // A row that takes no mouse input hands mouse events to its owner, so the owner can still answer
  // them. Without an owner it returns false and the caller's base class gets the event.
  if (!self->IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (owner) owner->DoEvent(event);
    return owner != nullptr;
  }
  switch (event.Type) {
    case UIEVENT_DBLCLICK:
      if (self->IsEnabled()) {
        self->Activate();
        self->Invalidate();
      }
      return true;
    case UIEVENT_KEYDOWN:
      // Return activates an enabled row. Other keys go to the owner, which is how the arrow keys
      // move a list's selection while a row has the focus.
      if (self->IsEnabled() && event.chKey == VK_RETURN) {
        self->Activate();
        self->Invalidate();
      } else if (owner) {
        owner->DoEvent(event);
      }
      return true;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
      if (self->IsEnabled()) {
        // The click is announced before the selection changes, so a listener that asks for the
        // current selection still sees the old one.
        if (CPaintManagerUI* pm = self->GetManager()) pm->SendNotify(self, DUI_MSGTYPE_ITEMCLICK);
        // Only the left button toggles with Ctrl; Ctrl with the right button selects as a plain
        // click does.
        if ((event.wKeyState & MK_CONTROL) && event.Type == UIEVENT_BUTTONDOWN) {
          row->SelectMulti(!row->IsSelected());
        } else {
          row->Select(true, true);
        }
        self->Invalidate();
      }
      return true;
    case UIEVENT_BUTTONUP:
    // Taken without any action, so these events don't reach the base class.
    case UIEVENT_MOUSEMOVE:
      return true;
    case UIEVENT_MOUSEENTER:
      if (self->IsEnabled()) {
        state |= UISTATE_HOT;
        self->Invalidate();
      }
      return true;
    case UIEVENT_MOUSELEAVE:
      // Doesn't ask whether the row is enabled, so a hot mark can't stay behind on a row the
      // pointer has left.
      if (state & UISTATE_HOT) {
        state &= ~UISTATE_HOT;
        self->Invalidate();
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

// Defaults for owners without a multi-selection: false says that nothing was changed.
bool IListOwnerUI::SelectMultiItem(int, bool) { return false; }
bool IListOwnerUI::UnSelectItem(int, bool) { return false; }

// CListUI --------------------------------------------------------------------------------

CListUI::CListUI() {
  m_pList = new CListBodyUI(this);
  m_pHeader = new CListHeaderUI;
  // The header stays hidden until a header item is added or the "header" attribute shows it.
  m_pHeader->SetVisible(false);
  // The base class's AddAt is named on purpose. CListUI::AddAt sends ordinary controls to the body
  // and would try to put the body into itself.
  CVerticalLayoutUI::AddAt(m_pHeader, 0);
  CVerticalLayoutUI::AddAt(m_pList, 1);
  m_pList->EnableScrollBar(true, false);
}

LPCTSTR CListUI::GetClass() const { return _T("ListUI"); }

// Each answer is cast to the very type the caller will cast the void pointer back to; a plain
// "this" could point at the wrong base.
LPVOID CListUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("List"))) return static_cast<CListUI*>(this);
  if (SameName(pstrName, _T("IList"))) return static_cast<IListUI*>(this);
  if (SameName(pstrName, _T("IListOwner"))) return static_cast<IListOwnerUI*>(this);
  return CVerticalLayoutUI::GetInterface(pstrName);
}

UINT CListUI::GetControlFlags() const { return UIFLAG_TABSTOP; }

int CListUI::GetCurSel() const { return m_iCurSel; }

// Changes the row's flag only. The callers keep m_aSelItems and m_iCurSel in step themselves.
void CListUI::SetItemSelected(int iIndex, bool bSelected) {
  if (IListItemUI* li = AsItem(GetItemAt(iIndex))) li->Select(bSelected, false);
}

// Makes the row the only selected one. Index -1 clears the selection and returns false, like an
// index out of range or a control that is no row; none of these sends an event.
bool CListUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
  if (iIndex == -1) {
    UnSelectAllItems();
    return false;
  }
  if (iIndex < 0 || iIndex >= GetCount()) return false;
  CControlUI* c = GetItemAt(iIndex);
  IListItemUI* li = AsItem(c);
  if (!li) return false;
  // The row is already the whole selection: its flag is brought back in line if needed, and no
  // event is sent.
  if (iIndex == m_iCurSel && m_aSelItems.size() == 1) {
    if (!li->IsSelected()) li->Select(true, false);
    if (bTakeFocus) c->SetFocus();
    return true;
  }
  int old = m_iCurSel;
  // Works on a copy, so the loop stays valid even if a row's Select leads to a change of
  // m_aSelItems.
  for (int i : std::vector<int>(m_aSelItems)) SetItemSelected(i, false);
  // The record is complete before the row, the scrolling and the listeners are called. With row 2
  // current, SelectItem(5) leaves m_aSelItems as [5] and sends the event with wParam 5 and lParam
  // 2.
  m_aSelItems.assign(1, iIndex);
  m_iCurSel = iIndex;
  li->Select(true, false);
  EnsureVisible(iIndex);
  if (bTakeFocus) c->SetFocus();
  if (bTriggerEvent && m_pManager) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(iIndex), static_cast<LPARAM>(old));
  }
  return true;
}

// Adds a row to the selection and makes it the current one; a list with single selection falls
// back to SelectItem.
bool CListUI::SelectMultiItem(int iIndex, bool bTakeFocus) {
  if (!m_bMultiSel) return SelectItem(iIndex, bTakeFocus);
  CControlUI* c = GetItemAt(iIndex);
  IListItemUI* li = AsItem(c);
  if (!li) return false;
  // Keeps an index from being recorded twice. New ones go to the end, so the record is in the
  // order of selecting: [1, 4] and row 2 give [1, 4, 2].
  if (std::find(m_aSelItems.begin(), m_aSelItems.end(), iIndex) == m_aSelItems.end()) m_aSelItems.push_back(iIndex);
  int old = m_iCurSel;
  m_iCurSel = iIndex;
  li->Select(true, false);
  EnsureVisible(iIndex);
  if (bTakeFocus) c->SetFocus();
  if (m_pManager) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(iIndex), static_cast<LPARAM>(old));
  }
  return true;
}

// With bOthers the given row is the one to keep: the others are deselected, and if it wasn't
// selected itself, nothing stays selected. Without bOthers just this row is taken out. Neither way
// sends an event.
bool CListUI::UnSelectItem(int iIndex, bool bOthers) {
  if (bOthers) {
    for (int i : std::vector<int>(m_aSelItems)) {
      if (i != iIndex) SetItemSelected(i, false);
    }
    bool had = std::find(m_aSelItems.begin(), m_aSelItems.end(), iIndex) != m_aSelItems.end();
    m_aSelItems.clear();
    if (had) m_aSelItems.push_back(iIndex);
    m_iCurSel = had ? iIndex : -1;
    return true;
  }
  auto it = std::find(m_aSelItems.begin(), m_aSelItems.end(), iIndex);
  if (it == m_aSelItems.end()) return false;
  // Taken out of the record before the row's flag is cleared, so a call back into the list already
  // sees the new selection.
  m_aSelItems.erase(it);
  SetItemSelected(iIndex, false);
  // The current row passes to the one selected longest, not to the nearest: [4, 1, 6] with 4
  // current becomes [1, 6] with 1 current.
  if (m_iCurSel == iIndex) m_iCurSel = m_aSelItems.empty() ? -1 : m_aSelItems.front();
  return true;
}

void CListUI::SetMultiSelect(bool bMultiSel) {
  m_bMultiSel = bMultiSel;
  // Going back to single selection keeps only the current row.
  if (!bMultiSel && m_aSelItems.size() > 1) UnSelectItem(m_iCurSel, true);
}

// Does nothing in a list with single selection. The record is built anew in row order, the first
// row becomes current, and no event is sent.
void CListUI::SelectAllItems() {
  if (!m_bMultiSel) return;
  m_aSelItems.clear();
  for (int i = 0; i < GetCount(); ++i) {
    if (IListItemUI* li = AsItem(GetItemAt(i))) {
      li->Select(true, false);
      m_aSelItems.push_back(i);
    }
  }
  m_iCurSel = m_aSelItems.empty() ? -1 : m_aSelItems.front();
}

// The flags are cleared while the record still names the rows; emptying the record first would
// leave them marked.
void CListUI::UnSelectAllItems() {
  for (int i : std::vector<int>(m_aSelItems)) SetItemSelected(i, false);
  m_aSelItems.clear();
  m_iCurSel = -1;
}

int CListUI::GetSelectItemCount() const { return static_cast<int>(m_aSelItems.size()); }

// Walks the selection in row order when started with -1 and then given the last result. The record
// is in click order, so a sorted copy is searched: [7, 2, 5] gives 2, 5, 7 and then -1.
int CListUI::GetNextSelItem(int iItem) const {
  std::vector<int> sorted = m_aSelItems;
  std::sort(sorted.begin(), sorted.end());
  for (int i : sorted) {
    if (i > iItem) return i;
  }
  return -1;
}

CContainerUI* CListUI::GetHeader() const { return m_pHeader; }
CContainerUI* CListUI::GetList() const { return m_pList; }
TListInfoUI* CListUI::GetListInfo() { return &m_ListInfo; }

CControlUI* CListUI::GetItemAt(int iIndex) const { return m_pList->GetItemAt(iIndex); }
// The meaning of the index depends on the control: a header's place in the list's own layout, a
// header item's column, or otherwise a row number in the body.
int CListUI::GetItemIndex(CControlUI* pControl) const {
  if (pControl && pControl->GetInterface(_T("ListHeader"))) return CVerticalLayoutUI::GetItemIndex(pControl);
  if (pControl && pControl->GetInterface(_T("ListHeaderItem"))) return m_pHeader->GetItemIndex(pControl);
  return m_pList->GetItemIndex(pControl);
}
int CListUI::GetCount() const { return m_pList->GetCount(); }

// Rows store their index and use it when they report to the owner and for alternate backgrounds,
// so this has to run after every insertion, removal or move. A negative start counts as 0.
void CListUI::ReindexFrom(int iIndex) {
  for (int i = std::max(0, iIndex); i < m_pList->GetCount(); ++i) {
    if (IListItemUI* li = AsItem(m_pList->GetItemAt(i))) li->SetIndex(i);
  }
}

bool CListUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  int old = m_pList->GetItemIndex(pControl);
  if (old < 0) return false;
  if (!m_pList->SetItemIndex(pControl, iIndex)) return false;
  // Rows before the lower of the two positions keep their index: moving row 5 to 2 renumbers from
  // 2 on.
  ReindexFrom(std::min(old, iIndex));
  // Keep the selection on the same items.
  std::vector<int> sel;
  // The flags move along with the rows, so the record is gathered from them again; afterwards it
  // is in row order.
  for (int i = 0; i < GetCount(); ++i) {
    if (IListItemUI* li = AsItem(GetItemAt(i)); li && li->IsSelected()) sel.push_back(i);
  }
  CControlUI* cur = nullptr;
  if (m_iCurSel == old) {
    cur = pControl;
  } else if (m_iCurSel >= 0) {
    cur = nullptr;
  }
  m_aSelItems = sel;
  if (cur) m_iCurSel = iIndex;
  return true;
}

bool CListUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

bool CListUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!pControl) return false;
  // Sorts the control by kind: a header goes into the list's own layout, a header item into the
  // header, and the rest into the body as rows.
  if (pControl->GetInterface(_T("ListHeader"))) {
    // A header that has no columns yet gives way to the given one, and later header items go to
    // the new one.
    if (m_pHeader != pControl && m_pHeader->GetCount() == 0) {
      CVerticalLayoutUI::Remove(m_pHeader);
      m_pHeader = static_cast<CListHeaderUI*>(pControl);
    }
    return CVerticalLayoutUI::AddAt(pControl, 0);
  }
  if (pControl->GetInterface(_T("ListHeaderItem"))) {
    // Every added column shows the header, also when it was hidden before.
    m_pHeader->SetVisible(true);
    return m_pHeader->Add(pControl);
  }
  // An index equal to the count is allowed and appends.
  if (iIndex < 0 || iIndex > GetCount()) return false;
  if (!m_pList->AddAt(pControl, iIndex)) return false;
  if (IListItemUI* li = AsItem(pControl)) {
    li->SetOwner(this);
    li->SetIndex(iIndex);
  }
  ReindexFrom(iIndex);
  // Selected rows at or behind the new one have moved down by one: [1, 3] with a row inserted at 2
  // becomes [1, 4].
  for (int& s : m_aSelItems) {
    if (s >= iIndex) ++s;
  }
  // Can't touch a current index of -1, because iIndex is at least 0 here.
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  return true;
}

bool CListUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  if (pControl && pControl->GetInterface(_T("ListHeader"))) return CVerticalLayoutUI::Remove(pControl, bDoNotDestroy);
  if (pControl && pControl->GetInterface(_T("ListHeaderItem"))) return m_pHeader->Remove(pControl, bDoNotDestroy);
  int i = m_pList->GetItemIndex(pControl);
  return i >= 0 && RemoveAt(i, bDoNotDestroy);
}

// Removes a row and shifts the recorded indexes. No event is sent, even if the current row
// changes.
bool CListUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (!m_pList->RemoveAt(iIndex, bDoNotDestroy)) return false;
  ReindexFrom(iIndex);
  std::vector<int> sel;
  for (int s : m_aSelItems) {
    // The removed row drops out and later ones move up: [1, 3, 5] without row 3 becomes [1, 4].
    if (s == iIndex) continue;
    sel.push_back(s > iIndex ? s - 1 : s);
  }
  m_aSelItems = sel;
  if (m_iCurSel == iIndex) {
    // The current row was the removed one: the first remaining entry of the selection takes over,
    // or none.
    m_iCurSel = m_aSelItems.empty() ? -1 : m_aSelItems.front();
  } else if (m_iCurSel > iIndex) {
    --m_iCurSel;
  }
  return true;
}

void CListUI::RemoveAll() {
  // The records are reset before the rows go, so they don't name rows that no longer exist. The
  // header and its columns stay.
  m_iCurSel = -1;
  m_aSelItems.clear();
  m_iExpandedItem = -1;
  // A waiting scroll request would otherwise hit whatever row gets this index later.
  m_iPendingVisible = -1;
  m_pList->RemoveAll();
}

void CListUI::EnsureVisible(int iIndex) {
  CControlUI* c = GetItemAt(iIndex);
  if (!c || !c->IsVisible()) return;
  // Before the list has been laid out the item has no place yet: do it after the layout.
  if (m_pList->IsUpdateNeeded() || c->IsUpdateNeeded() || RectEmpty(m_pList->GetPos())) {
    // Only one request is kept, the latest; SetPos carries it out after the layout.
    m_iPendingVisible = iIndex;
    NeedUpdate();
    return;
  }
  RECT item = c->GetPos();
  RECT view = m_pList->GetClientPos();
  int dy = 0;
  if (item.top < view.top) {
    dy = item.top - view.top;
  } else if (item.bottom > view.bottom) {
    // The smaller distance wins, so a row taller than the view shows its top. With a view from 0
    // to 100, a row from 110 to 130 scrolls by 30; one from 50 to 250 scrolls by 50, not 150.
    dy = std::min(item.bottom - view.bottom, item.top - view.top);
  }
  if (dy != 0) Scroll(0, dy);
}

void CListUI::Scroll(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  SIZE s = m_pList->GetScrollPos();
  s.cx += dx;
  s.cy += dy;
  m_pList->SetScrollPos(s);
}

bool CListUI::ExpandItem(int iIndex, bool bExpand) {
  // Records a single expanded row and does no layout. Any collapse clears the record, whichever
  // index is given.
  m_iExpandedItem = bExpand ? iIndex : -1;
  return true;
}
int CListUI::GetExpandedItem() const { return m_iExpandedItem; }

void CListUI::SetItemFont(int index) {
  m_ListInfo.nFont = index;
  // The font enters the height of label rows, so a new layout is needed; the colours and images
  // below only need a repaint.
  NeedUpdate();
}
void CListUI::SetItemTextStyle(UINT uStyle) {
  m_ListInfo.uTextStyle = uStyle;
  NeedUpdate();
}
void CListUI::SetItemTextPadding(RECT rc) {
  m_ListInfo.rcTextPadding = rc;
  NeedUpdate();
}
void CListUI::SetItemTextColor(DWORD c) {
  m_ListInfo.dwTextColor = c;
  Invalidate();
}
void CListUI::SetItemBkColor(DWORD c) {
  m_ListInfo.dwBkColor = c;
  Invalidate();
}
void CListUI::SetItemBkImage(LPCTSTR s) {
  m_ListInfo.sBkImage = s;
  Invalidate();
}
void CListUI::SetSelectedItemTextColor(DWORD c) {
  m_ListInfo.dwSelectedTextColor = c;
  Invalidate();
}
void CListUI::SetSelectedItemBkColor(DWORD c) {
  m_ListInfo.dwSelectedBkColor = c;
  Invalidate();
}
void CListUI::SetSelectedItemImage(LPCTSTR s) {
  m_ListInfo.sSelectedImage = s;
  Invalidate();
}
void CListUI::SetHotItemTextColor(DWORD c) {
  m_ListInfo.dwHotTextColor = c;
  Invalidate();
}
void CListUI::SetHotItemBkColor(DWORD c) {
  m_ListInfo.dwHotBkColor = c;
  Invalidate();
}
void CListUI::SetHotItemImage(LPCTSTR s) {
  m_ListInfo.sHotImage = s;
  Invalidate();
}
void CListUI::SetDisabledItemTextColor(DWORD c) {
  m_ListInfo.dwDisabledTextColor = c;
  Invalidate();
}
void CListUI::SetDisabledItemBkColor(DWORD c) {
  m_ListInfo.dwDisabledBkColor = c;
  Invalidate();
}
void CListUI::SetItemLineColor(DWORD c) {
  m_ListInfo.dwLineColor = c;
  Invalidate();
}
void CListUI::SetItemShowHtml(bool bShowHtml) {
  m_ListInfo.bShowHtml = bShowHtml;
  NeedUpdate();
}

void CListUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
  // The columns are collected from the header after the base class has placed it. With a hidden
  // header the count stays 0, and text rows then draw one text over their full width.
  m_ListInfo.nColumns = 0;
  if (m_pHeader && m_pHeader->IsVisible()) {
    // Capped because rcColumn has room for UILIST_MAX_COLUMNS entries only.
    int n = std::min(m_pHeader->GetCount(), UILIST_MAX_COLUMNS);
    for (int i = 0; i < n; ++i) {
      CControlUI* h = m_pHeader->GetItemAt(i);
      // Hidden header items take no entry, so the rectangles in rcColumn follow each other without
      // gaps.
      if (!h->IsVisible()) continue;
      m_ListInfo.rcColumn[m_ListInfo.nColumns++] = h->GetPos();
    }
  }
  if (m_iPendingVisible >= 0) {
    int i = m_iPendingVisible;
    // Cleared before the call, because EnsureVisible may set it again if the list still isn't laid
    // out.
    m_iPendingVisible = -1;
    EnsureVisible(i);
  }
}

void CListUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    CVerticalLayoutUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_KEYDOWN: {
      int n = GetCount();
      if (n == 0) return;
      int target = -1;
      switch (event.chKey) {
        case VK_UP:
          // Up and Down start next to the current row. With no selection Up starts at -2 and finds
          // nothing, while Down starts at 0 and takes the first usable row.
          target = FindSelectableItem(m_iCurSel - 1, false);
          break;
        case VK_DOWN:
          target = FindSelectableItem(m_iCurSel + 1, true);
          break;
        case VK_HOME:
          target = FindSelectableItem(0, true);
          break;
        case VK_END:
          target = FindSelectableItem(n - 1, false);
          break;
        case VK_PRIOR:
          // Paging scrolls the view and leaves the selection alone.
          PageUp();
          return;
        case VK_NEXT:
          PageDown();
          return;
        case VK_RETURN:
          if (m_iCurSel >= 0) GetItemAt(m_iCurSel)->Activate();
          return;
        default:
          return;
      }
      // The focus goes to the new row, which returns further keys to this list through RowEvent.
      if (target >= 0) SelectItem(target, true);
      return;
    }
    case UIEVENT_SCROLLWHEEL:
      // With scroll select on, the wheel moves the selection and the view follows through
      // EnsureVisible; otherwise it scrolls by one line.
      if (m_bScrollSelect) {
        int target = LOWORD(event.wParam) == SB_LINEUP ? FindSelectableItem(m_iCurSel - 1, false)
                                                       : FindSelectableItem(m_iCurSel + 1, true);
        if (target >= 0) SelectItem(target, true);
      } else if (LOWORD(event.wParam) == SB_LINEUP) {
        LineUp();
      } else {
        LineDown();
      }
      return;
    default:
      break;
  }
  CVerticalLayoutUI::DoEvent(event);
}

void CListUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // Lets the parsing below work on an empty string for a null value; the base class still receives
  // the original pointer.
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  if (SameName(pstrName, _T("header"))) {
    // Any value except "hidden" shows the header.
    m_pHeader->SetVisible(!SameName(v, _T("hidden")));
  } else if (SameName(pstrName, _T("headerbkimage"))) {
    m_pHeader->SetBkImage(v);
  } else if (SameName(pstrName, _T("scrollselect"))) {
    SetScrollSelect(ParseBool(v));
  } else if (SameName(pstrName, _T("multiselect"))) {
    SetMultiSelect(ParseBool(v));
  } else if (SameName(pstrName, _T("vscrollbar"))) {
    // EnableScrollBar sets both directions at once, so the other one is passed as it is now; the
    // horizontal attribute does the same.
    m_pList->EnableScrollBar(ParseBool(v), m_pList->GetHorizontalScrollBar() != nullptr);
  } else if (SameName(pstrName, _T("hscrollbar"))) {
    m_pList->EnableScrollBar(m_pList->GetVerticalScrollBar() != nullptr, ParseBool(v));
  } else if (SameName(pstrName, _T("childpadding"))) {
    m_pList->SetChildPadding(ParseInt(v));
  } else if (SameName(pstrName, _T("scrollstepsize"))) {
    m_pList->SetScrollStepSize(ParseInt(v));
  } else if (ApplyListInfoAttribute(m_ListInfo, pstrName, v)) {
    Invalidate();
  } else {
    CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
  }
}

SIZE CListUI::GetScrollPos() const { return m_pList->GetScrollPos(); }
SIZE CListUI::GetScrollRange() const { return m_pList->GetScrollRange(); }
void CListUI::SetScrollPos(SIZE szPos, bool bMsg) { m_pList->SetScrollPos(szPos, bMsg); }

// A line is the height of the first item (the rows of a list are of one height).
static int LineHeight(CListBodyUI* body) {
  for (int i = 0; i < body->GetCount(); ++i) {
    CControlUI* c = body->GetItemAt(i);
    if (c->IsVisible() && c->GetHeight() > 0) return c->GetHeight() + body->GetChildPadding();
  }
  // Reached when no visible row has a height, for example in an empty list.
  return body->GetScrollStepSize();
}

void CListUI::LineUp() { Scroll(0, -LineHeight(m_pList)); }
void CListUI::LineDown() { Scroll(0, LineHeight(m_pList)); }
void CListUI::PageUp() { m_pList->PageUp(); }
void CListUI::PageDown() { m_pList->PageDown(); }
void CListUI::HomeUp() { m_pList->HomeUp(); }
void CListUI::EndDown() {
  // The range is known after layout; before it, scroll there once laid out.
  if (m_pList->IsUpdateNeeded() && GetCount() > 0) {
    m_iPendingVisible = GetCount() - 1;
    NeedUpdate();
    return;
  }
  m_pList->EndDown();
}
void CListUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
  m_pList->EnableScrollBar(bEnableVertical, bEnableHorizontal);
}
CScrollBarUI* CListUI::GetVerticalScrollBar() const { return m_pList->GetVerticalScrollBar(); }
CScrollBarUI* CListUI::GetHorizontalScrollBar() const { return m_pList->GetHorizontalScrollBar(); }

// Looks from iIndex on, that row included, for a visible and enabled one; it doesn't wrap round at
// the ends. With row 3 of 5 disabled, a forward search from 3 gives 4. A start outside the range
// gives -1.
int CListUI::FindSelectableItem(int iIndex, bool bForward) const {
  int n = GetCount();
  for (int i = iIndex; i >= 0 && i < n; i += bForward ? 1 : -1) {
    CControlUI* c = GetItemAt(i);
    if (AsItem(c) && c->IsVisible() && c->IsEnabled()) return i;
  }
  return -1;
}

// CListExUI ------------------------------------------------------------------------------

LPCTSTR CListExUI::GetClass() const { return _T("ListExUI"); }
LPVOID CListExUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("ListEx"))) return static_cast<CListExUI*>(this);
  return CListUI::GetInterface(pstrName);
}
void CListExUI::InitListCtrl() {}

// CListBodyUI ----------------------------------------------------------------------------

void CListBodyUI::SetScrollPos(SIZE szPos, bool bMsg) { CVerticalLayoutUI::SetScrollPos(szPos, bMsg); }

void CListBodyUI::DoEvent(TEventUI& event) {
  // Keys and the wheel belong to the list, which knows the selection. It answers them with calls
  // on the body's scrolling methods and doesn't send the event back, which would go round in
  // circles.
  if (m_pOwner && (event.Type == UIEVENT_KEYDOWN || event.Type == UIEVENT_SCROLLWHEEL)) {
    m_pOwner->DoEvent(event);
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}

// Header ---------------------------------------------------------------------------------

LPCTSTR CListHeaderUI::GetClass() const { return _T("ListHeaderUI"); }
LPVOID CListHeaderUI::GetInterface(LPCTSTR pstrName) {
  // CListUI::AddAt casts this answer back to CListHeaderUI, so it must be a pointer of exactly
  // that type.
  if (SameName(pstrName, _T("ListHeader"))) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}
SIZE CListHeaderUI::EstimateSize(SIZE szAvailable) {
  SIZE s = CHorizontalLayoutUI::EstimateSize(szAvailable);
  // Without a height of its own the header is as high as its tallest item; if that gives nothing
  // either, 24 units, scaled when there is a manager.
  if (s.cy == 0) {
    for (int i = 0; i < GetCount(); ++i) s.cy = std::max<LONG>(s.cy, GetItemAt(i)->EstimateSize(szAvailable).cy);
    if (s.cy == 0) s.cy = m_pManager ? m_pManager->GetDPIObj()->Scale(24) : 24;
  }
  return s;
}

LPCTSTR CListHeaderItemUI::GetClass() const { return _T("ListHeaderItemUI"); }
LPVOID CListHeaderItemUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("ListHeaderItem"))) return this;
  return CButtonUI::GetInterface(pstrName);
}

// CListElementUI -------------------------------------------------------------------------

LPCTSTR CListElementUI::GetClass() const { return _T("ListElementUI"); }
LPVOID CListElementUI::GetInterface(LPCTSTR pstrName) {
  // AsItem casts the void pointer straight to IListItemUI, so the conversion has to happen here.
  if (SameName(pstrName, _T("ListItem"))) return static_cast<IListItemUI*>(this);
  if (SameName(pstrName, _T("ListElement"))) return static_cast<CListElementUI*>(this);
  return CControlUI::GetInterface(pstrName);
}
// Asks for the Return key, which RowEvent answers by activating the row.
UINT CListElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }

void CListElementUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  // Drops the hot mark, so the row doesn't look hot when it is enabled again later.
  if (!bEnable) m_uButtonState = 0;
}

void CListElementUI::SetOwner(CControlUI* pOwner) {
  // The owner is asked for by interface, so the same row works in a list and in a combo. A control
  // that is no list owner leaves the row without one.
  m_pOwner = pOwner ? static_cast<IListOwnerUI*>(pOwner->GetInterface(_T("IListOwner"))) : nullptr;
}

void CListElementUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CControlUI::SetVisible(bVisible);
  // Runs after the base class has changed the visibility, because it tests the new state.
  RowVisibilityChanged(this, m_bSelected, m_pOwner, m_iIndex);
}

void CListElementUI::Invalidate() { CControlUI::Invalidate(); }

bool CListElementUI::Select(bool bSelect, bool bTriggerEvent) {
  return RowSelect(this, m_bSelected, m_pOwner, m_iIndex, bSelect, bTriggerEvent);
}

bool CListElementUI::SelectMulti(bool bSelect) { return RowSelectMulti(this, m_bSelected, m_pOwner, m_iIndex, bSelect); }

// The notification goes out only if the base class accepts the activation.
bool CListElementUI::Activate() { return CControlUI::Activate() && RowActivate(this); }

void CListElementUI::DoEvent(TEventUI& event) {
  if (!RowEvent(this, this, m_pOwner, m_uButtonState, event)) CControlUI::DoEvent(event);
}

void CListElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (SameName(pstrName, _T("selected"))) {
    // Marks the row without an event and without telling the owner. CComboUI::AddAt looks at this
    // mark and can make the row its current item.
    Select(ParseBool(pstrValue), false);
    return;
  }
  CControlUI::SetAttribute(pstrName, pstrValue);
}

void CListElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
  DrawListItemBk(hDC, this, this, OwnerLook(m_pOwner), rcItem, m_uButtonState, m_iIndex);
}

// CListLabelElementUI --------------------------------------------------------------------

LPCTSTR CListLabelElementUI::GetClass() const { return _T("ListLabelElementUI"); }
LPVOID CListLabelElementUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("ListLabelElement"))) return static_cast<CListLabelElementUI*>(this);
  return CListElementUI::GetInterface(pstrName);
}

void CListLabelElementUI::DoEvent(TEventUI& event) { CListElementUI::DoEvent(event); }

SIZE CListLabelElementUI::EstimateSize(SIZE szAvailable) {
  SIZE s = CControlUI::EstimateSize(szAvailable);
  // A row without a height takes the font size plus 8 scaled units: a size of 12 without scaling
  // gives 20.
  if (s.cy == 0 && m_pManager) {
    int font = m_pOwner ? m_pOwner->GetListInfo()->nFont : -1;
    s.cy = m_pManager->GetFontSpec(font).size + m_pManager->GetDPIObj()->Scale(8);
  }
  return s;
}

bool CListLabelElementUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
  if (!RectIntersect(&m_rcPaint, rcPaint, m_rcItem)) return true;
  // Paints through the owner's look and doesn't call the base class's DoPaint. The background must
  // come first, and CListTextElementUI replaces the text step to draw columns.
  DrawItemBk(hDC, m_rcItem);
  DrawItemText(hDC, m_rcItem);
  return true;
}

void CListLabelElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
  DrawItemTextIn(hDC, this, this, OwnerLook(m_pOwner), rcItem, GetText(), m_uButtonState);
}

// CListTextElementUI ---------------------------------------------------------------------

LPCTSTR CListTextElementUI::GetClass() const { return _T("ListTextElementUI"); }
LPVOID CListTextElementUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("ListTextElement"))) return static_cast<CListTextElementUI*>(this);
  return CListLabelElementUI::GetInterface(pstrName);
}
UINT CListTextElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }

LPCTSTR CListTextElementUI::GetText(int iIndex) const {
  if (iIndex == 0) {
    // Column 0 is the control's own text. It is copied to a member so that the returned pointer
    // stays good after the call, until column 0 is asked for again.
    m_sColumn0 = CListLabelElementUI::GetText();
    return m_sColumn0;
  }
  // Columns from 1 on are stored one place lower, so with two stored texts the indexes 1 and 2 are
  // valid and 3 gives an empty string.
  if (iIndex < 0 || iIndex > static_cast<int>(m_aTexts.size())) return _T("");
  return m_aTexts[static_cast<size_t>(iIndex - 1)];
}

void CListTextElementUI::SetText(int iIndex, LPCTSTR pstrText) {
  if (iIndex < 0 || iIndex >= UILIST_MAX_COLUMNS) return;
  if (iIndex == 0) {
    CListLabelElementUI::SetText(pstrText);
    return;
  }
  // Grows the store up to the column and leaves the ones between empty: the first call with index
  // 3 makes three entries and fills the last.
  if (static_cast<int>(m_aTexts.size()) < iIndex) m_aTexts.resize(static_cast<size_t>(iIndex));
  m_aTexts[static_cast<size_t>(iIndex - 1)] = pstrText;
  Invalidate();
}

void CListTextElementUI::SetOwner(CControlUI* pOwner) { CListElementUI::SetOwner(pOwner); }

void CListTextElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
  if (!m_pOwner) return;
  TListInfoUI* info = m_pOwner->GetListInfo();
  // No columns were collected by the list's SetPos, so the first text gets the whole row.
  if (info->nColumns == 0) {
    DrawItemTextIn(hDC, this, this, info, rcItem, GetText(0), m_uButtonState);
    return;
  }
  for (int i = 0; i < info->nColumns; ++i) {
    // Left and right come from the header's column, top and bottom from the row, which keeps the
    // texts under their headers.
    RECT rc = MakeRect(info->rcColumn[i].left, rcItem.top, info->rcColumn[i].right, rcItem.bottom);
    DrawItemTextIn(hDC, this, this, info, rc, GetText(i), m_uButtonState);
  }
}

// CListContainerElementUI ----------------------------------------------------------------

LPCTSTR CListContainerElementUI::GetClass() const { return _T("ListContainerElementUI"); }
LPVOID CListContainerElementUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("ListItem"))) return static_cast<IListItemUI*>(this);
  if (SameName(pstrName, _T("ListContainerElement"))) return static_cast<CListContainerElementUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}
UINT CListContainerElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }

void CListContainerElementUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // Sets only the row's own rectangle; the children are then placed by the line layout, not by the
  // container's SetPos.
  CControlUI::SetPos(rc, bNeedInvalidate);
  LayOutInLine(false);
}

void CListContainerElementUI::SetOwner(CControlUI* pOwner) {
  m_pOwner = pOwner ? static_cast<IListOwnerUI*>(pOwner->GetInterface(_T("IListOwner"))) : nullptr;
}

void CListContainerElementUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CContainerUI::SetVisible(bVisible);
  RowVisibilityChanged(this, m_bSelected, m_pOwner, m_iIndex);
}

void CListContainerElementUI::SetEnabled(bool bEnable) {
  CContainerUI::SetEnabled(bEnable);
  if (!bEnable) m_uButtonState = 0;
}

void CListContainerElementUI::Invalidate() { CControlUI::Invalidate(); }

bool CListContainerElementUI::Select(bool bSelect, bool bTriggerEvent) {
  return RowSelect(this, m_bSelected, m_pOwner, m_iIndex, bSelect, bTriggerEvent);
}

bool CListContainerElementUI::SelectMulti(bool bSelect) {
  return RowSelectMulti(this, m_bSelected, m_pOwner, m_iIndex, bSelect);
}

bool CListContainerElementUI::Activate() { return CContainerUI::Activate() && RowActivate(this); }

void CListContainerElementUI::DoEvent(TEventUI& event) {
  // The row reports the menu itself when its context menu is in use, before the common row
  // handling sees the event.
  if (event.Type == UIEVENT_CONTEXTMENU && IsContextMenuUsed() && m_pManager) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
    return;
  }
  if (!RowEvent(this, this, m_pOwner, m_uButtonState, event)) CContainerUI::DoEvent(event);
}

void CListContainerElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (SameName(pstrName, _T("selected"))) {
    Select(ParseBool(pstrValue), false);
    return;
  }
  CContainerUI::SetAttribute(pstrName, pstrValue);
}

bool CListContainerElementUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (!RectIntersect(&m_rcPaint, rcPaint, m_rcItem)) return true;
  DrawItemBk(hDC, m_rcItem);
  // The children lie over the background and the row's own text over the children. If the
  // children's painting stops early, the text is left out and the stop is passed on.
  if (!CContainerUI::DoPaint(hDC, rcPaint, pStopControl)) return false;
  DrawItemText(hDC, m_rcItem);
  return true;
}

void CListContainerElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
  CDuiString text = GetText();
  if (!text.IsEmpty()) DrawItemTextIn(hDC, this, this, ItemLook(), rcItem, text, m_uButtonState);
}

void CListContainerElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
  DrawListItemBk(hDC, this, this, ItemLook(), rcItem, m_uButtonState, m_iIndex);
}

const TListInfoUI* CListContainerElementUI::ItemLook() { return OwnerLook(m_pOwner); }

SIZE CListContainerElementUI::EstimateSize(SIZE szAvailable) {
  SIZE s = CContainerUI::EstimateSize(szAvailable);
  // A container row without a height gets 30 units, scaled when there is a manager.
  if (s.cy == 0) s.cy = m_pManager ? m_pManager->GetDPIObj()->Scale(30) : 30;
  return s;
}

// The combo box's drop-down window -------------------------------------------------------

class CComboWnd : public CWindowWnd, public INotifyUI {
 public:
  // Works out the popup's size and place and creates it. If that fails, the window handle stays
  // null and CComboUI::Activate deletes the object.
  void Init(CComboUI* pOwner);
  // Gives the items back to the combo (they only visit the drop-down's tree).
  void ReleaseItems();
  LPCTSTR GetWindowClassName() const override { return _T("ComboWnd"); }
  // The object deletes itself here, so a pointer to it must not be used once the window has been
  // destroyed.
  void OnFinalMessage(HWND) override;
  bool IsPopupMenu() const override { return true; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI&) override {}

 private:
  CPaintManagerUI m_pm;
  CComboUI* m_pOwner = nullptr;
  CVerticalLayoutUI* m_pLayout = nullptr;
  // Closing can reach ReleaseItems by several ways; this lets only the first one do the work.
  bool m_bReleased = false;
};

void CComboWnd::Init(CComboUI* pOwner) {
  // Must be set before Create, since WM_CREATE already reads the items from the owner.
  m_pOwner = pOwner;
  RECT rc = pOwner->GetPos();
  CPaintManagerUI* pm = pOwner->GetManager();
  SIZE box = pOwner->GetDropBoxSize();
  if (pm) box = pm->GetDPIObj()->Scale(box);
  int height = 0;
  for (int i = 0; i < pOwner->GetCount(); ++i) {
    CControlUI* c = pOwner->GetItemAt(i);
    // Asks for the item's own visibility, so hidden items add nothing to the height.
    if (!c->IsOwnVisible()) continue;
    height += c->EstimateSize(SIZE{RectWidth(rc), box.cy}).cy;
  }
  // Keeps the window from getting no height when there are no items.
  if (height == 0) height = 1;
  // The drop box height is an upper limit and 0 means no limit: three rows of 20 give 60, or 50
  // with a limit of 50, and the rest is reached by scrolling.
  if (box.cy > 0 && height > box.cy) height = box.cy;
  int width = box.cx > 0 ? box.cx : RectWidth(rc);
  POINT origin{rc.left, rc.bottom};
  HWND owner = pm ? pm->GetPaintWindow() : nullptr;
  ::ClientToScreen(owner, &origin);
  RECT drop = MakeRect(origin.x, origin.y, origin.x + width, origin.y + height);
  MONITORINFO mi;
  ::GetMonitorInfoW(::MonitorFromRect(&drop, MONITOR_DEFAULTTONEAREST), &mi);
  // With a combo from y 1000 to 1020, a height of 100 and a work area ending at 1040, the bottom
  // would be 1120, so the popup goes from 900 to 1000 instead.
  if (drop.bottom > mi.rcWork.bottom) {
    // Not enough room below: open above the box.
    drop.bottom = origin.y - RectHeight(rc);
    drop.top = drop.bottom - height;
  }
  Create(owner, nullptr, WS_POPUP, WS_EX_TOOLWINDOW, drop);
  if (m_hWnd) ::ShowWindow(m_hWnd, SW_SHOW);
}

void CComboWnd::ReleaseItems() {
  if (m_bReleased || !m_pOwner) return;
  m_bReleased = true;
  if (m_pLayout) {
    // The layout must not destroy what it gives up: the combo still owns the items, and RemoveAll
    // only takes them out of the popup.
    m_pLayout->SetAutoDestroy(false);
    m_pLayout->RemoveAll();
  }
  CPaintManagerUI* pm = m_pOwner->GetManager();
  for (int i = 0; i < m_pOwner->GetCount(); ++i) {
    CControlUI* c = m_pOwner->GetItemAt(i);
    // Points the item back at the combo's manager and parent; the popup's manager goes away with
    // this object.
    c->SetManager(pm, m_pOwner, false);
    // An empty rectangle, since the items have no place of their own inside the closed combo.
    c->SetPos(RECT{}, false);
  }
}

void CComboWnd::OnFinalMessage(HWND) {
  ReleaseItems();
  if (m_pOwner) {
    // Cleared so that the next Activate opens a new popup. The pushed state ends here and not at
    // button up, as it stands for the open popup.
    m_pOwner->m_pWindow = nullptr;
    m_pOwner->m_uButtonState &= ~UISTATE_PUSHED;
    m_pOwner->Invalidate();
  }
  delete this;
}

LRESULT CComboWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      m_pm.Init(m_hWnd);
      m_pLayout = new CVerticalLayoutUI;
      // The items are only lent to this layout, so it must not destroy them.
      m_pLayout->SetAutoDestroy(false);
      m_pLayout->EnableScrollBar(true, false);
      // Defaults; the attribute list applied after them can override them.
      m_pLayout->SetBkColor(0xFFFFFFFF);
      m_pLayout->SetBorderColor(0xFF85E4FF);
      m_pLayout->SetBorderSize(1);
      m_pLayout->ApplyAttributeList(m_pOwner->GetDropBoxAttributeList());
      m_pm.AttachDialog(m_pLayout);
      // The combo's own list still holds the items, so for now two containers refer to the same
      // controls. ReleaseItems ends that.
      for (int i = 0; i < m_pOwner->GetCount(); ++i) m_pLayout->Add(m_pOwner->GetItemAt(i));
      m_pm.AddNotifier(this);
      return 0;
    }
    case WM_CLOSE:
      // The items go back before the default handling, which follows the break, destroys the
      // window.
      ReleaseItems();
      break;
    case WM_LBUTTONUP: {
      LRESULT lRes = 0;
      // The rows see the button up first; the selection itself was made at button down. Closing is
      // posted, so it runs after this message has been finished.
      m_pm.MessageHandler(uMsg, wParam, lParam, lRes);
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      CControlUI* c = m_pm.FindControl(pt);
      if (c && c->GetInterface(_T("ListItem"))) ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      return lRes;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_ESCAPE:
        case VK_RETURN:
          ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
          return 0;
        default: {
          // Other keys go to the combo as key events, so the arrows change the selection while the
          // popup is open.
          TEventUI event;
          event.Type = UIEVENT_KEYDOWN;
          event.chKey = static_cast<TCHAR>(wParam);
          event.pSender = m_pOwner;
          m_pOwner->DoEvent(event);
          return 0;
        }
      }
    case WM_KILLFOCUS:
      // Closes when the focus goes to another window; wParam names the one that gets it.
      if (m_hWnd != reinterpret_cast<HWND>(wParam)) ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      break;
    case WM_ACTIVATE:
      // A low word of 0 means that the window is being deactivated.
      if (LOWORD(wParam) == 0) ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
  LRESULT lRes = 0;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// CComboUI -------------------------------------------------------------------------------

CComboUI::CComboUI() {
  // The items are children of the combo, but the mouse is meant for the combo as a whole.
  m_bMouseChildEnabled = false;
  m_ListInfo.uTextStyle = DT_VCENTER | DT_SINGLELINE;
  m_rcTextPadding = MakeRect(4, 0, 4, 0);
}

CComboUI::~CComboUI() {
  if (m_pWindow) {
    CComboWnd* w = m_pWindow;
    // The items must be out of the popup before the container base destroys them, and the window
    // has to go while this combo's members still exist, because OnFinalMessage writes to them.
    w->ReleaseItems();
    m_pWindow = nullptr;
    HWND h = w->GetHWND();
    if (h) ::DestroyWindow(h);
  }
}

LPCTSTR CComboUI::GetClass() const { return _T("ComboUI"); }

LPVOID CComboUI::GetInterface(LPCTSTR pstrName) {
  if (SameName(pstrName, _T("Combo"))) return static_cast<CComboUI*>(this);
  if (SameName(pstrName, _T("IListOwner"))) return static_cast<IListOwnerUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

UINT CComboUI::GetControlFlags() const { return UIFLAG_TABSTOP; }

void CComboUI::DoInit() {}

CDuiString CComboUI::GetText() const {
  // The combo's text is that of its current item; no current item gives an empty string.
  CControlUI* c = GetItemAt(m_iCurSel);
  return c ? c->GetText() : CDuiString();
}

void CComboUI::SetEnabled(bool bEnable) {
  CContainerUI::SetEnabled(bEnable);
  if (!IsEnabled()) m_uButtonState = 0;
}

int CComboUI::GetCurSel() const { return m_iCurSel; }

// Moves the selection and reports it last. The old index is a parameter because RemoveAt has
// already set m_iCurSel to -1 when it calls, yet has to report the removed index.
bool CComboUI::DoSelect(int iIndex, bool bTakeFocus, bool bTriggerEvent, int oldForNotify) {
  if (m_iCurSel >= 0) {
    if (IListItemUI* li = AsItem(GetItemAt(m_iCurSel))) li->Select(false, false);
  }
  if (iIndex < 0) {
    m_iCurSel = -1;
    Invalidate();
    return false;
  }
  IListItemUI* li = AsItem(GetItemAt(iIndex));
  if (!li) {
    // A control that is no row can't be selected; the previous item has been deselected by now, so
    // nothing is selected.
    m_iCurSel = -1;
    Invalidate();
    return false;
  }
  m_iCurSel = iIndex;
  li->Select(true, false);
  if (bTakeFocus) SetFocus();
  Invalidate();
  if (bTriggerEvent && m_pManager) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel),
                           static_cast<LPARAM>(oldForNotify));
  }
  return true;
}

bool CComboUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
  // No change, so no event. The result is true for an item, and false when -1 is asked for while
  // nothing is selected.
  if (iIndex == m_iCurSel) return iIndex >= 0;
  if (iIndex < -1 || iIndex >= GetCount()) return false;
  return DoSelect(iIndex, bTakeFocus, bTriggerEvent, m_iCurSel);
}

void CComboUI::ReindexFrom(int iIndex) {
  for (int i = std::max(0, iIndex); i < GetCount(); ++i) {
    if (IListItemUI* li = AsItem(GetItemAt(i))) li->SetIndex(i);
  }
}

bool CComboUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  int old = GetItemIndex(pControl);
  // The current item is remembered as a control, since its index may change with the move, and its
  // new index is looked up afterwards.
  CControlUI* cur = GetItemAt(m_iCurSel);
  if (!CContainerUI::SetItemIndex(pControl, iIndex)) return false;
  ReindexFrom(std::min(old, iIndex));
  m_iCurSel = cur ? GetItemIndex(cur) : -1;
  return true;
}

bool CComboUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  if (IListItemUI* li = AsItem(pControl)) {
    li->SetOwner(this);
    // An item put at or before the current one pushes it down by one. This must come before the
    // test of the new item's mark, which may set m_iCurSel itself.
    if (m_iCurSel >= iIndex) ++m_iCurSel;
    ReindexFrom(iIndex);
    if (li->IsSelected()) {
      // The first item added with its mark set becomes current; a later one loses its mark, so
      // only one item stays selected.
      if (m_iCurSel == -1) {
        m_iCurSel = iIndex;
      } else {
        li->Select(false, false);
      }
    }
  }
  if (m_pWindow) m_pWindow->ReleaseItems();
  return true;
}

bool CComboUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int i = GetItemIndex(pControl);
  return i >= 0 && RemoveAt(i, bDoNotDestroy);
}

// Searches from the given index, included, in steps of 1 or -1. It asks for the items' own flags,
// so the state of the combo doesn't count.
int CComboUI::NextVisibleItem(int from, int step) const {
  for (int i = from; i >= 0 && i < GetCount(); i += step) {
    CControlUI* c = GetItemAt(i);
    if (AsItem(c) && c->IsOwnVisible() && c->IsOwnEnabled()) return i;
  }
  return -1;
}

bool CComboUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  // The popup holds the items too, so it has to give them back before one is removed.
  if (m_pWindow) CloseDropWindow();
  if (!CContainerUI::RemoveAt(iIndex, bDoNotDestroy)) return false;
  ReindexFrom(iIndex);
  if (iIndex < m_iCurSel) {
    --m_iCurSel;
  } else if (iIndex == m_iCurSel) {
    // The item that takes the removed one's place, else the one before it.
    m_iCurSel = -1;
    // The base class has already removed the item, so iIndex now names its follower. Removing
    // current item 3 of 0 to 3 finds nothing there, goes back to 2 and sends the event with wParam
    // 2 and lParam 3.
    int next = NextVisibleItem(iIndex, 1);
    if (next < 0) next = NextVisibleItem(iIndex - 1, -1);
    if (next >= 0) DoSelect(next, false, true, iIndex);
    Invalidate();
  }
  return true;
}

void CComboUI::RemoveAll() {
  if (m_pWindow) CloseDropWindow();
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
}

bool CComboUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pWindow) return true;
  // Sent before the popup is built, so a listener can still fill or change the items and the popup
  // is sized for them.
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);
  m_pWindow = new CComboWnd;
  m_pWindow->Init(this);
  // OnFinalMessage may already have deleted the popup and cleared the pointer during Init. If the
  // pointer is still set without a window, no final message will come and the object is deleted
  // here.
  if (m_pWindow && !m_pWindow->GetHWND()) {
    delete m_pWindow;
    m_pWindow = nullptr;
  }
  Invalidate();
  return true;
}

void CComboUI::CloseDropWindow() {
  if (!m_pWindow) return;
  // A local copy, because OnFinalMessage clears m_pWindow while the window is being destroyed.
  CComboWnd* w = m_pWindow;
  w->ReleaseItems();
  if (HWND h = w->GetHWND()) ::DestroyWindow(h);
}

void CComboUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}

SIZE CComboUI::EstimateSize(SIZE szAvailable) { return CControlUI::EstimateSize(szAvailable); }

// The control's version, not the container's: the items are not laid out inside the closed combo,
// only in the popup. Move keeps to the same rule.
void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) { CControlUI::SetPos(rc, bNeedInvalidate); }
void CComboUI::Move(SIZE szOffset, bool bNeedInvalidate) { CControlUI::Move(szOffset, bNeedInvalidate); }

void CComboUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    CContainerUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      CControlUI::DoEvent(event);
      return;
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled() && RectContains(m_rcItem, event.ptMouse)) {
        // The pushed state is set before the popup opens and lasts until it closes; button up
        // takes back only the capture.
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Activate();
      }
      return;
    case UIEVENT_BUTTONUP:
      m_uButtonState &= ~UISTATE_CAPTURED;
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE:
      return;
    case UIEVENT_KEYDOWN:
      switch (event.chKey) {
        case VK_F4:
          Activate();
          return;
        case VK_UP: {
          int i = NextVisibleItem(m_iCurSel - 1, -1);
          if (i >= 0) SelectItem(i);
          return;
        }
        case VK_DOWN: {
          int i = NextVisibleItem(m_iCurSel + 1, 1);
          if (i >= 0) SelectItem(i);
          return;
        }
        case VK_HOME: {
          int i = NextVisibleItem(0, 1);
          if (i >= 0) SelectItem(i);
          return;
        }
        case VK_END: {
          int i = NextVisibleItem(GetCount() - 1, -1);
          if (i >= 0) SelectItem(i);
          return;
        }
        default:
          return;
      }
    case UIEVENT_SCROLLWHEEL:
      // Only a combo that has the focus takes the wheel; otherwise it scrolls what holds it.
      if (IsFocused() && IsEnabled()) {
        int i = LOWORD(event.wParam) == SB_LINEUP ? NextVisibleItem(m_iCurSel - 1, -1)
                                                  : NextVisibleItem(m_iCurSel + 1, 1);
        if (i >= 0) SelectItem(i);
        return;
      }
      // Leaves the switch, so the wheel goes to the base class below.
      break;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      if (m_uButtonState & UISTATE_HOT) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

void CComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  LPCTSTR v = pstrValue ? pstrValue : _T("");
  if (SameName(pstrName, _T("textpadding"))) {
    SetTextPadding(ParseRect(v));
  } else if (SameName(pstrName, _T("normalimage"))) {
    SetNormalImage(v);
  } else if (SameName(pstrName, _T("hotimage"))) {
    SetHotImage(v);
  } else if (SameName(pstrName, _T("pushedimage"))) {
    SetPushedImage(v);
  } else if (SameName(pstrName, _T("focusedimage"))) {
    SetFocusedImage(v);
  } else if (SameName(pstrName, _T("disabledimage"))) {
    SetDisabledImage(v);
  } else if (SameName(pstrName, _T("dropbox"))) {
    // The list is only stored; it takes effect when the next popup is created.
    SetDropBoxAttributeList(v);
  } else if (SameName(pstrName, _T("dropboxsize"))) {
    SetDropBoxSize(ParseSize(v));
  } else if (ApplyListInfoAttribute(m_ListInfo, pstrName, v)) {
    Invalidate();
  } else {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

bool CComboUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  // Skips the container's painting, which would draw the items inside the box.
  return CControlUI::DoPaint(hDC, rcPaint, pStopControl);
}

void CComboUI::PaintStatusImage(HDC hDC) {
  // The normal image is the fallback for a state without a picture of its own. Only the first
  // state that applies counts: a hot, focused combo without a hot image shows the normal one, not
  // the focused one.
  const CDuiString* image = &m_sNormalImage;
  if (!IsEnabled()) {
    if (!m_sDisabledImage.IsEmpty()) image = &m_sDisabledImage;
  } else if ((m_uButtonState & UISTATE_PUSHED) && m_pWindow) {
    if (!m_sPushedImage.IsEmpty()) image = &m_sPushedImage;
  } else if (m_uButtonState & UISTATE_HOT) {
    if (!m_sHotImage.IsEmpty()) image = &m_sHotImage;
  } else if (IsFocused()) {
    if (!m_sFocusedImage.IsEmpty()) image = &m_sFocusedImage;
  }
  if (!image->IsEmpty()) DrawImage(hDC, *image);
}

void CComboUI::PaintText(HDC hDC) {
  CDuiString text = GetText();
  if (text.IsEmpty() || !m_pManager) return;
  RECT rc = m_rcItem;
  RECT pad = m_pManager->GetDPIObj()->Scale(m_rcTextPadding);
  rc.left += pad.left;
  rc.right -= pad.right;
  rc.top += pad.top;
  rc.bottom -= pad.bottom;
  // The closed box uses only the normal and the disabled text colour; the hot and selected ones
  // are for the rows in the popup.
  DWORD color = IsEnabled() ? m_ListInfo.dwTextColor : m_ListInfo.dwDisabledTextColor;
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, color, m_ListInfo.nFont, m_ListInfo.uTextStyle);
}

}  // namespace DuiLib
