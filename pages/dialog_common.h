// What the message box and the progress window share: their closing buttons, their handling of a
// DPI change and their reading of empty texts.
#pragma once

#include "platform/dui/manager.h"
#include "platform/win/winmsg.h"

namespace pages {

// Creates the window of a dialog object that deletes itself in its final message. The window may
// be destroyed inside its own creation (the object is then already deleted, and deletedFlag,
// which the object's final message sets through its slot, says so); a handle that could not be
// made at all leaves the object to destroy (the class's own deleter, as only it may delete
// itself). Null on failure, and the object is gone.
template <class Wnd, class Deleter>
HWND CreateSelfDeletingWindow(Wnd* wnd, bool*& deletedSlot, Deleter destroy, HWND owner, LPCTSTR name,
                              DWORD style, DWORD exStyle) {
  bool deleted = false;
  deletedSlot = &deleted;
  HWND hwnd = wnd->Create(owner, name, style, exStyle);
  if (hwnd == nullptr) {
    if (!deleted) destroy(wnd);
    return nullptr;
  }
  deletedSlot = nullptr;
  return hwnd;
}

// A null or empty text, which leaves the layout's text in place.
inline bool IsEmptyDialogText(LPCTSTR text) { return text == nullptr || text[0] == L'\0'; }

// The modal result a click on sender asks for: 0 for the close button and "cancel_btn", 1 for
// "confirm_btn" (names compared without regard to case), -1 for any other sender.
int DialogClickResult(const DuiLib::CControlUI* sender, const DuiLib::CControlUI* closeButton);

// Button types: 0 hides "cancel_btn" (and, with separator, "sep_btn") and shows "confirm_btn";
// 1 shows "cancel_btn" and "confirm_btn"; other values change nothing. Missing buttons are skipped.
void ApplyDialogButtonType(DuiLib::CPaintManagerUI& pm, int type, bool separator);

// WM_DPICHANGED: the manager takes the DPI of wParam's low word and reloads its DPI assets; the
// window takes the suggested rectangle (lParam, a RECT*; nothing without one) moved right by
// leftShift, without activation or a change of Z order; the root is marked for layout.
void ApplyDpiChange(DuiLib::CPaintManagerUI& pm, HWND hwnd, WPARAM wParam, LPARAM lParam, int leftShift);

}  // namespace pages
