// The program's message box: CMsgWnd, a small skinned window ("XML_MSG") with a title, a text
// and a confirm and a cancel button, opened by ShowMessageBox (modal) or ShowMessageBoxModeless.
// A box is created on the heap and deletes itself when its window is destroyed, so no caller
// keeps a pointer to one. Every open box is entered in OpenMessageBoxRegistry until then, so
// that CloseAllMessageBoxes can close them all when the program exits. UI thread only.
#pragma once

#include <map>

#include "platform/dui/window.h"

// The language key of the box that tells that a new name could not be stored (its list or
// profile file cannot be written); the old name stays.
inline constexpr wchar_t kRenameNotStored[] = L"rename_erro_text";

class CMsgWnd : public DuiLib::WindowImplBase {
 public:
  CMsgWnd() = default;

  // Nothing for an empty or null text; else the text of "MessageTitle" (when it exists).
  void SetTitle(LPCTSTR text);
  // Nothing for an empty or null text; else "MessageText" takes the resource-text flag
  // (isResourceText != 0: the text is a language key), then the text.
  void SetText(LPCTSTR text, int isResourceText);
  // 0: "cancel_btn" hidden, "confirm_btn" shown; 1: both shown; other values change nothing.
  // A button the layout lacks is skipped.
  void SetButtonType(int type);
  int GetDpi() const { return m_dpi; }

  DUI_DECLARE_MESSAGE_MAP()
  // "closebtn" and "cancel_btn" close with result 0, "confirm_btn" with result 1 (names
  // compared without regard to case); other senders do nothing.
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

 protected:
  LPCTSTR GetWindowClassName() const override { return L"MsgWnd"; }
  DuiLib::CDuiString GetSkinFile() override { return L"XML_MSG"; }
  void InitWindow() override;
  // Base handling, the registry entry removed when still there, then the object deleted.
  void OnFinalMessage(HWND hWnd) override;
  // WM_DPICHANGED: the paint manager takes the DPI of wParam's low word and the window the
  // suggested rectangle of lParam. No message is marked handled.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  friend UINT ShowMessageBox(HWND, LPCTSTR, LPCTSTR, int, int, int);
  friend void ShowMessageBoxModeless(HWND, LPCTSTR, LPCTSTR, int, int, int);
  // Only the box itself deletes itself (OnFinalMessage).
  ~CMsgWnd() override = default;
  // Steps shared by both openers: a new box whose window exists, entered in the registry, with
  // title, text and buttons set; null when the window could not be created.
  static CMsgWnd* Open(HWND owner, DWORD style, DWORD exStyle, LPCTSTR title, LPCTSTR text, int isResourceText,
                       int buttonType);

  DuiLib::CControlUI* m_closeButton = nullptr;
  int m_dpi = 96;
  // Set while the opener still holds the new box: the window may be destroyed (and the object
  // deleted) inside its own creation.
  bool* m_deletedFlag = nullptr;
};

// Every open message box and its window, in the order of the objects' addresses. The boxes add
// and remove themselves; UI thread only.
std::map<CMsgWnd*, HWND>& OpenMessageBoxRegistry();

// A modal box over owner (null allowed; the owner is disabled while the box runs). title: null
// or empty keeps the layout's. text: a language key when isResourceText is non-zero. dpi: the
// caller's DPI, not applied. buttonType: 0 confirm only, 1 confirm and cancel, other values keep
// the layout's buttons. Result: 1 when "confirm_btn" was clicked; 0 for "cancel_btn", the close
// button, a close from outside, or a window that could not be created.
UINT ShowMessageBox(HWND owner, LPCTSTR title, LPCTSTR text, int dpi, int isResourceText, int buttonType);

// The same box, shown with the focus; returns at once.
void ShowMessageBoxModeless(HWND owner, LPCTSTR title, LPCTSTR text, int dpi, int isResourceText,
                            int buttonType);

// Closes every open box with result 0 (a modal ShowMessageBox then returns 0) and empties the
// registry.
void CloseAllMessageBoxes();
