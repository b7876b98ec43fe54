/*
 * Takes a progress window from creation to self-deletion and applies posted progress messages to
 * its bar. Open creates the window, InitWindow publishes its handle during that creation,
 * HandleCustomMessage passes progress to OnUpdateProgress, and OnFinalMessage withdraws the handle
 * before deleting the object. The atomic handle is the state meant for other threads; the controls
 * are reached through the window's messages and setters.
 */
#include "pages/msg_progress_wnd.h"

#include <atomic>
#include <new>

#include "pages/dialog_common.h"
#include "platform/dui/dui.h"
#include "platform/win/wintrace.h"

using namespace DuiLib;

namespace {

// The open progress window, published for the upload threads (see the header).
std::atomic<HWND> g_progressWnd{nullptr};

constexpr int kAcceptedDpi[] = {48, 72, 96, 120, 144, 168, 192};

// The window's left edge lies this far right of the rectangle suggested on a DPI change.
constexpr int kDpiChangeLeftShift = 200;

}  // namespace

// The acquire load pairs with the release store in InitWindow.
HWND GetProgressWndHandle() { return g_progressWnd.load(std::memory_order_acquire); }

DUI_BEGIN_MESSAGE_MAP(CMsgProgressWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, CMsgProgressWnd::OnClick)
DUI_END_MESSAGE_MAP()

CMsgProgressWnd* CMsgProgressWnd::Open(HWND owner) {
  CMsgProgressWnd* wnd = new (std::nothrow) CMsgProgressWnd;
  if (wnd == nullptr) return nullptr;
  // The window can be destroyed inside its own creation, and OnFinalMessage has then already
  // deleted the object. The flag tells the helper so, which is why wnd must not be touched once
  // null comes back.
  HWND hwnd = pages::CreateSelfDeletingWindow(
      wnd, wnd->m_deletedFlag, [](CMsgProgressWnd* w) { delete w; }, owner, L"msgprogresswnd",
      WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW);
  return hwnd != nullptr ? wnd : nullptr;
}

void CMsgProgressWnd::InitWindow() {
  m_closeButton = m_pm.FindControl(L"closebtn");
  g_progressWnd.store(m_hWnd, std::memory_order_release);
}

void CMsgProgressWnd::Notify(TNotifyUI& msg) { WindowImplBase::Notify(msg); }

void CMsgProgressWnd::OnClick(TNotifyUI& msg) {
  const int result = pages::DialogClickResult(msg.pSender, m_closeButton);
  // A negative result stands for a sender that closes nothing, so the window stays open.
  if (result >= 0) Close(static_cast<UINT>(result));
}

void CMsgProgressWnd::SetTitle(LPCTSTR text, int isResourceText) {
  if (pages::IsEmptyDialogText(text)) return;
  if (CControlUI* title = m_pm.FindControl(L"MessageTitle")) {
    title->SetResourceText(isResourceText != 0);
    title->SetText(text);
  }
}

void CMsgProgressWnd::SetDpi(int dpi) {
  // The member starts at 96, so a first call with 96 returns here and never reaches SetAllDPI.
  if (dpi == m_dpi) return;
  bool accepted = false;
  for (int value : kAcceptedDpi) accepted = accepted || value == dpi;
  if (accepted) {
    m_dpi = dpi;
  } else {
    OutputDebugStringW(L"MSG_WND DPI SET ERROR\n");
    // The fallback is applied like an accepted value: 110 stores 96 and still sets every paint
    // manager to 96.
    m_dpi = 96;
  }
  CPaintManagerUI::SetAllDPI(m_dpi);
}

void CMsgProgressWnd::SetButtonType(int type) { pages::ApplyDialogButtonType(m_pm, type, true); }

void CMsgProgressWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  // Only this window's own handle is withdrawn: a later window may have been published since.
  HWND own = hWnd;
  g_progressWnd.compare_exchange_strong(own, nullptr, std::memory_order_acq_rel);
  // Must precede the delete, as the pointer to the flag is a member of this object.
  if (m_deletedFlag != nullptr) *m_deletedFlag = true;
  delete this;
}

void CMsgProgressWnd::OnUpdateProgress(WPARAM wParam, LPARAM lParam) {
  auto* bar = dynamic_cast<CProgressUI*>(m_pm.FindControl(L"updating_status_progress"));
  if (bar == nullptr) return;
  // On the end message lParam is ignored, and the return keeps the code below from using a window
  // that is closing.
  if (wParam != 0) {
    bar->SetValue(100);
    Close(0);
    return;
  }
  const int percent = static_cast<int>(lParam);
  bar->SetValue(percent);
  if (CControlUI* value = m_pm.FindControl(L"updating_status_value")) {
    CDuiString text;
    text.Format(L"%d", percent);
    text += L"%";
    value->SetText(text);
  }
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  bar->Invalidate();
}

LRESULT CMsgProgressWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // FALSE lets a message go on to further handling; of the cases below, just the progress message
  // changes it.
  bHandled = FALSE;
  switch (uMsg) {
    case WM_DPICHANGED:
      pages::ApplyDpiChange(m_pm, m_hWnd, wParam, lParam, kDpiChangeLeftShift);
      break;
    case UWM_UPDATE_PROGRESS:
      OnUpdateProgress(wParam, lParam);
      bHandled = TRUE;
      break;
    case WM_CLOSE:
      Close(0);
      break;
    default:
      break;
  }
  return 0;
}
