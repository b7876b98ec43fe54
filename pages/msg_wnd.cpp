/*
 * Opens skinned message boxes, modal or modeless, and tracks them until they close. Both openers
 * go through CMsgWnd::Open, which creates the window, registers it and fills in its texts and
 * buttons; a click then ends the box through Close, and OnFinalMessage unregisters and deletes it.
 * The registry is the shared state that lets CloseAllMessageBoxes reach boxes whose openers kept
 * no pointer.
 */
#include "pages/msg_wnd.h"

#include <new>

#include "pages/dialog_common.h"
#include "platform/dui/dui.h"

using namespace DuiLib;
using pages::IsEmptyDialogText;

std::map<CMsgWnd*, HWND>& OpenMessageBoxRegistry() {
  // Constructed on the first call, so it exists whenever a box is opened or closed.
  static std::map<CMsgWnd*, HWND> registry;
  return registry;
}

DUI_BEGIN_MESSAGE_MAP(CMsgWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, CMsgWnd::OnClick)
DUI_END_MESSAGE_MAP()

void CMsgWnd::InitWindow() { m_closeButton = m_pm.FindControl(L"closebtn"); }

void CMsgWnd::Notify(TNotifyUI& msg) { WindowImplBase::Notify(msg); }

void CMsgWnd::OnClick(TNotifyUI& msg) {
  const int result = pages::DialogClickResult(msg.pSender, m_closeButton);
  // Negative means that the sender is not a closing button.
  if (result >= 0) Close(static_cast<UINT>(result));
}

void CMsgWnd::SetTitle(LPCTSTR text) {
  if (IsEmptyDialogText(text)) return;
  if (CControlUI* title = m_pm.FindControl(L"MessageTitle")) title->SetText(text);
}

void CMsgWnd::SetText(LPCTSTR text, int isResourceText) {
  if (IsEmptyDialogText(text)) return;
  if (CControlUI* label = m_pm.FindControl(L"MessageText")) {
    // The flag goes in first so that it is already in force when the text arrives.
    label->SetResourceText(isResourceText != 0);
    label->SetText(text);
  }
}

void CMsgWnd::SetButtonType(int type) { pages::ApplyDialogButtonType(m_pm, type, false); }

void CMsgWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  // Erasing by key does nothing when CloseAllMessageBoxes has already taken the entry out.
  OpenMessageBoxRegistry().erase(this);
  // Written before the delete, because the pointer is read from this object.
  if (m_deletedFlag != nullptr) *m_deletedFlag = true;
  delete this;
}

LRESULT CMsgWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = FALSE;
  // The shift of 0 keeps the suggested left edge, unlike the progress window.
  if (uMsg == WM_DPICHANGED) pages::ApplyDpiChange(m_pm, m_hWnd, wParam, lParam, 0);
  return 0;
}

CMsgWnd* CMsgWnd::Open(HWND owner, DWORD style, DWORD exStyle, LPCTSTR title, LPCTSTR text, int isResourceText,
                       int buttonType) {
  CMsgWnd* box = new (std::nothrow) CMsgWnd;
  if (box == nullptr) return nullptr;
  HWND hwnd = pages::CreateSelfDeletingWindow(
      box, box->m_deletedFlag, [](CMsgWnd* wnd) { delete wnd; }, owner, L"msgwnd", style, exStyle);
  // No delete here: on failure the object is already gone, through the deleter or its own
  // OnFinalMessage.
  if (hwnd == nullptr) return nullptr;
  // Entered only after creation succeeded, so a box that dies while being created leaves no stale
  // entry.
  OpenMessageBoxRegistry()[box] = hwnd;
  box->SetTitle(title);
  box->SetText(text, isResourceText);
  box->SetButtonType(buttonType);
  return box;
}

UINT ShowMessageBox(HWND owner, LPCTSTR title, LPCTSTR text, int /*dpi*/, int isResourceText, int buttonType) {
  CMsgWnd* box = CMsgWnd::Open(owner, WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, title, text, isResourceText,
                               buttonType);
  if (box == nullptr) return 0;
  box->CenterWindow();
  // The box deletes itself when its window ends, inside the modal loop.
  return box->ShowModal();
}

void ShowMessageBoxModeless(HWND owner, LPCTSTR title, LPCTSTR text, int /*dpi*/, int isResourceText,
                            int buttonType) {
  CMsgWnd* box = CMsgWnd::Open(owner, WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, title, text, isResourceText, buttonType);
  if (box == nullptr) return;
  box->CenterWindow();
  box->ShowWindow(true, true);
}

void CloseAllMessageBoxes() {
  std::map<CMsgWnd*, HWND>& registry = OpenMessageBoxRegistry();
  while (!registry.empty()) {
    HWND hwnd = registry.begin()->second;
    // Each turn removes one entry, so the loop ends even though the boxes handle their posted
    // messages later. The handle is copied beforehand because the iterator is invalid after the
    // erase.
    registry.erase(registry.begin());
    // Close (0): a posted WM_CLOSE with wParam 0, the result a modal box then returns.
    ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}
