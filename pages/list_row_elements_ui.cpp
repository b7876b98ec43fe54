/*
 * Implements two list rows and registers their factories. The combo-edit row swaps its children
 * for a layout of its own in DoInit, keeps pointers to three named controls in it, and hands the
 * events it does not take to the owner list through PassOn. Its Notify compares senders with the
 * delay edit found in DoInit, so Return in that edit counts only after DoInit has run. The
 * cloud-share row changes little more than activation and the background.
 */
#include "pages/list_row_elements_ui.h"

#include <new>

#include "platform/dui/builder.h"
#include "platform/dui/manager.h"
#include "platform/dui/render.h"
#include "platform/win/winkeys.h"

namespace DuiLib {

// CComboEditContainerElementUI ---------------------------------------------------------------

// The container's destructor removes and deletes the children.
CComboEditContainerElementUI::~CComboEditContainerElementUI() = default;

LPCTSTR CComboEditContainerElementUI::GetClass() const { return _T("ComboEditContainerElement"); }

LPVOID CComboEditContainerElementUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName != nullptr && CDuiString(pstrName) == _T("ComboEditContainerElement")) return this;
  return CListContainerElementUI::GetInterface(pstrName);
}

UINT CComboEditContainerElementUI::GetControlFlags() const { return CListContainerElementUI::GetControlFlags(); }

void CComboEditContainerElementUI::DoInit() {
  CDialogBuilder builder;
  CControlUI* content = builder.Create(STRINGorID(kComboEditElementLayout), nullptr, nullptr, m_pManager, nullptr);
  // The skin's children go at once: nothing paints them any more, and a delayed cleanup would
  // outlive the row when the window closes first.
  const bool delayed = IsDelayedDestroy();
  SetDelayedDestroy(false);
  RemoveAll();
  SetDelayedDestroy(delayed);
  // When the build fails the row stays empty, because the old children are gone by now.
  if (content != nullptr) Add(content);
  // Every row of a list holds controls of the same names: each row looks inside itself.
  if (m_pManager != nullptr) {
    // The lookups come after Add because they search the row's own subtree. The children own these
    // controls; the pointers are only borrowed.
    m_pText1 = m_pManager->FindSubControlByName(this, _T("text1"));
    m_pText2 = m_pManager->FindSubControlByName(this, _T("text2"));
    m_pDelayEdit = m_pManager->FindSubControlByName(this, _T("delay_edit"));
  }
}

// The base versions are called by qualified name, since a plain DoEvent call would come back to
// this class and recurse.
void CComboEditContainerElementUI::PassOn(TEventUI& event, bool containerFallback) {
  if (m_pOwner != nullptr) {
    m_pOwner->DoEvent(event);
  } else if (containerFallback) {
    CContainerUI::DoEvent(event);
  } else {
    CControlUI::DoEvent(event);
  }
}

// A case that returns keeps the event from the owner list, and one that breaks reaches PassOn. A
// disabled row therefore swallows clicks, while Return on it still goes on to the list.
void CComboEditContainerElementUI::DoEvent(TEventUI& event) {
  const bool mouseEvent = event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
  if (mouseEvent && !IsMouseEnabled()) {
    PassOn(event, true);
    return;
  }
  const bool enabled = IsEnabled();
  switch (event.Type) {
    case UIEVENT_DBLCLICK:
      if (enabled) {
        Activate();
        Invalidate();
      }
      return;
    case UIEVENT_KEYDOWN:
      if (enabled && event.chKey == VK_RETURN) {
        Activate();
        Invalidate();
        if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
        return;
      }
      break;
    case UIEVENT_BUTTONDOWN:
      if (enabled) {
        if (event.wKeyState & MK_CONTROL) {
          SelectMulti(!IsSelected());
        } else {
          Select(true);
        }
      }
      return;
    case UIEVENT_BUTTONUP:
      if (enabled && m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMCLICK);
      return;
    case UIEVENT_MOUSEMOVE:
      return;
    case UIEVENT_MOUSEENTER:
      if (enabled) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      // The enabled state is not asked here: a row disabled while hot must still lose its hot bit
      // when the pointer leaves.
      if (m_uButtonState & UISTATE_HOT) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_TIMER:
      if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
      return;
    case UIEVENT_CONTEXTMENU:
      if (IsContextMenuUsed()) {
        if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
        return;
      }
      break;
    default:
      break;
  }
  PassOn(event, false);
}

void CComboEditContainerElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const CDuiString name(pstrName);
  if (name == _T("normalimage") || name == _T("hotimage") || name == _T("selectedimage")) return;
  // The call goes straight to the container level, so whatever CListContainerElementUI itself
  // might do with an attribute is passed over.
  CContainerUI::SetAttribute(pstrName, pstrValue);
}

void CComboEditContainerElementUI::PaintStatusImage(HDC) {}

// The null test keeps a "return" without a sender from matching a row that has no delay edit. The
// mark is only set here, and nothing in this class clears it again.
void CComboEditContainerElementUI::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_SELECTCHANGED ||
      (msg.sType == DUI_MSGTYPE_RETURN && msg.pSender != nullptr && msg.pSender == m_pDelayEdit)) {
    m_bChanged = true;
  }
}

// CCloudShareListItemUI ----------------------------------------------------------------------

CCloudShareListItemUI::~CCloudShareListItemUI() = default;

LPCTSTR CCloudShareListItemUI::GetClass() const { return _T("CloudShareListItemUI"); }

LPVOID CCloudShareListItemUI::GetInterface(LPCTSTR pstrName) { return CListContainerElementUI::GetInterface(pstrName); }

bool CCloudShareListItemUI::Activate() {
  // Calls the basic control's activation directly, past the list element's version; when it
  // refuses, no notification goes out.
  if (!CControlUI::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMACTIVATE);
  return true;
}

// The base background is drawn first so that the frame lies on top of it. The hot image serves
// only as a switch here: its presence allows the frame, which follows m_rcItem and not the
// rectangle passed in.
void CCloudShareListItemUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
  CListContainerElementUI::DrawItemBk(hDC, rcItem);
  if (IsSelected() || !(m_uButtonState & UISTATE_HOT) || m_pOwner == nullptr) return;
  const TListInfoUI* info = m_pOwner->GetListInfo();
  if (info == nullptr || info->sHotImage.IsEmpty()) return;
  CRenderEngine::DrawRect(hDC, m_rcItem, 1, info->dwHotTextColor);
}

}  // namespace DuiLib

// A failed allocation gives null instead of an exception, so the caller has to test the result.
DuiLib::CControlUI* CreateComboEditContainerElementUI() {
  return new (std::nothrow) DuiLib::CComboEditContainerElementUI;
}

DuiLib::CControlUI* CreateCloudShareListItemUI() { return new (std::nothrow) DuiLib::CCloudShareListItemUI; }

void RegisterListRowElements() {
  DuiLib::CControlFactory* factory = DuiLib::CControlFactory::GetInstance();
  // These are the names a layout has to use to get the rows; they differ from what GetClass
  // returns.
  factory->RegistControl(L"CComboEditContainerElementUI", &CreateComboEditContainerElementUI);
  factory->RegistControl(L"CCloudShareListItemUI", &CreateCloudShareListItemUI);
}
