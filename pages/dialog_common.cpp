/*
 * Stateless helpers for dialog windows: buttons are looked up by name in the given paint manager
 * on each call, so no control pointer outlives a call.
 */
#include "pages/dialog_common.h"

#include "platform/dui/winuser.h"

namespace pages {

using namespace DuiLib;

int DialogClickResult(const CControlUI* sender, const CControlUI* closeButton) {
  // Also keeps a null closeButton from matching a null sender below.
  if (sender == nullptr) return -1;
  const CDuiString name = sender->GetName();
  if (sender == closeButton || name.CompareNoCase(L"cancel_btn") == 0) return 0;
  if (name.CompareNoCase(L"confirm_btn") == 0) return 1;
  return -1;
}

void ApplyDialogButtonType(CPaintManagerUI& pm, int type, bool separator) {
  if (type != 0 && type != 1) return;
  if (CControlUI* cancel = pm.FindControl(L"cancel_btn")) cancel->SetVisible(type == 1);
  if (CControlUI* confirm = pm.FindControl(L"confirm_btn")) confirm->SetVisible(true);
  if (separator && type == 0) {
    if (CControlUI* sep = pm.FindControl(L"sep_btn")) sep->SetVisible(false);
  }
}

void ApplyDpiChange(CPaintManagerUI& pm, HWND hwnd, WPARAM wParam, LPARAM lParam, int leftShift) {
  if (lParam == 0) return;
  // The DPI is set before the reset so that the assets reload for the new value.
  pm.SetDPI(LOWORD(wParam));
  pm.ResetDPIAssets();
  // With leftShift 8, a suggested left of 100 becomes 108; the size still comes from the unshifted
  // edges.
  const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
  ::SetWindowPos(hwnd, nullptr, suggested->left + leftShift, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (CControlUI* root = pm.GetRoot()) root->NeedUpdate();
}

}  // namespace pages
