// The progress window of long uploads: CMsgProgressWnd, a small skinned window
// ("MsgProgressWnd.xml") with a title, the bar "updating_status_progress" and the label
// "updating_status_value", advanced by UWM_UPDATE_PROGRESS that the upload thread posts.
//
// Publication: the window is known to other threads only by its handle. GetProgressWndHandle
// reads one program-wide atomic handle that the window sets on the UI thread once its handle
// exists (during its creation) and clears when its window is destroyed, before the object
// deletes itself. A thread may post to that handle at any time: a post to a window that has
// closed meanwhile is dropped by the window layer. Nobody keeps a pointer to the object.
//
// Opening (on the UI thread): CMsgProgressWnd::Open (owner), then SetTitle, SetDpi,
// SetButtonType, CenterWindow, ShowModal. The object deletes itself when its window is destroyed;
// nobody touches it after ShowModal has returned.
#pragma once

#include "device_core/upload_progress.h"
#include "platform/dui/window.h"

// UWM_UPDATE_PROGRESS: wParam 0 shows lParam as the percentage done; wParam non-zero (the
// upload has ended) shows 100 % and closes the window with result 0.

class CMsgProgressWnd : public DuiLib::WindowImplBase {
 public:
  // A new progress window over owner (null allowed): window name "msgprogresswnd", style
  // WS_POPUP | WS_CLIPCHILDREN, extended style WS_EX_TOOLWINDOW, the layout's size. Null when
  // the window could not be created (nothing is left behind).
  static CMsgProgressWnd* Open(HWND owner);

  // Nothing for an empty or null text; else "MessageTitle" takes the resource-text flag, then
  // the text.
  void SetTitle(LPCTSTR text, int isResourceText);
  // Nothing when dpi is the current value; 48, 72, 96, 120, 144, 168 and 192 are taken, any
  // other value traces "MSG_WND DPI SET ERROR" and takes 96; then every paint manager of the
  // process takes it.
  void SetDpi(int dpi);
  int GetDpi() const { return m_dpi; }
  // 0: "cancel_btn" and "sep_btn" hidden, "confirm_btn" shown; 1: "cancel_btn" and
  // "confirm_btn" shown; other values change nothing. Buttons the layout lacks are skipped.
  void SetButtonType(int type);

  DUI_DECLARE_MESSAGE_MAP()
  // "closebtn" and "cancel_btn" close with result 0, "confirm_btn" with result 1.
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

 protected:
  LPCTSTR GetWindowClassName() const override { return L"MsgProgressWnd"; }
  DuiLib::CDuiString GetSkinFile() override { return L"MsgProgressWnd.xml"; }
  // Caches "closebtn" and publishes the window's handle.
  void InitWindow() override;
  // Base handling, the published handle withdrawn, then the object deleted.
  void OnFinalMessage(HWND hWnd) override;
  // WM_DPICHANGED (not marked handled), UWM_UPDATE_PROGRESS (handled, result 0), WM_CLOSE
  // (closes with result 0; not marked handled, so the window is destroyed).
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  // Only Open makes one; only the window itself deletes it (OnFinalMessage).
  CMsgProgressWnd() = default;
  ~CMsgProgressWnd() override = default;
  void OnUpdateProgress(WPARAM wParam, LPARAM lParam);

  DuiLib::CControlUI* m_closeButton = nullptr;
  int m_dpi = 96;
  bool* m_deletedFlag = nullptr;  // see pages::CreateSelfDeletingWindow
};

// The handle of the open progress window; null before its creation and after its destruction.
// Any thread.
HWND GetProgressWndHandle();
