// CWindowWnd (a window handle with a virtual HandleMessage) and WindowImplBase (a window built
// from a skin, with its paint manager, notification pump and the usual message handlers).
#pragma once

#include <memory>

#include "platform/dui/builder.h"
#include "platform/dui/manager.h"
#include "platform/dui/winuser.h"

namespace DuiLib {

class CWindowWnd {
 public:
  CWindowWnd() = default;
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  bool RegisterWindowClass() { return true; }
  bool RegisterSuperclass() { return true; }

  // Creates the window: a handle, its native window (hidden), WM_CREATE (a result of -1 fails
  // the creation: the handle is destroyed and null returned), then shown when the style holds
  // WS_VISIBLE. CW_USEDEFAULT places it at (0, 0) with the size the skin gives.
  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT rc,
              HMENU hMenu = nullptr);
  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU hMenu = nullptr);
  HWND CreateDuiWindow(HWND hwndParent, LPCTSTR pstrWindowName, DWORD dwStyle = 0, DWORD dwExStyle = 0);
  HWND Subclass(HWND hWnd);
  void Unsubclass();

  void ShowWindow(bool bShow = true, bool bTakeFocus = true);
  // Shows the window and runs a nested message loop (timers, posted and sent messages of every
  // window keep flowing) until the window is destroyed. The owner is disabled meanwhile. The
  // result is the wParam of the last WM_CLOSE the window received (Close(code) posts one);
  // 0 when it was destroyed without one. A WM_QUIT ends the loop and is posted again.
  UINT ShowModal();
  // Posts WM_CLOSE with wParam nRet.
  void Close(UINT nRet = IDOK);
  // Centres the window on its owner, or on the work area without one; kept inside the work
  // area.
  void CenterWindow();
  void SetIcon(UINT nRes);
  UINT GetIcon() const { return m_nIcon; }

  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  void ResizeClient(int cx = -1, int cy = -1);

 protected:
  virtual LPCTSTR GetWindowClassName() const = 0;
  virtual LPCTSTR GetSuperClassName() const;
  virtual UINT GetClassStyle() const;
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // After WM_NCDESTROY; the handle is gone. Windows created on the heap may delete themselves.
  virtual void OnFinalMessage(HWND hWnd);
  // Whether the window is a menu or a drop-down list (NativeWindowParams::menu), asked at Create.
  virtual bool IsPopupMenu() const { return false; }

  HWND m_hWnd = nullptr;

 private:
  // Shared with the window procedure, so that a window object deleted while its handle lives
  // (or a modal loop whose window deleted itself) is never touched.
  struct Link {
    CWindowWnd* self = nullptr;
    UINT lastCloseCode = 0;
  };
  static LRESULT WindowProcedure(const std::shared_ptr<Link>& link, HWND hWnd, UINT uMsg, WPARAM wParam,
                                 LPARAM lParam);

  std::shared_ptr<Link> m_link;
  UINT m_nIcon = 0;
};

// A skinned window. Message order for each message: the handler of the switch (OnCreate,
// OnClose, OnDestroy, OnSize, OnSysCommand, OnKeyDown, mouse and focus handlers ...; each
// leaves the message unhandled by default unless said), then HandleCustomMessage, then the
// paint manager (filters, controls), then the default window procedure.
class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback,
                       public IQueryControlText,
                       public IToolTipCallBack {
 public:
  WindowImplBase() = default;
  ~WindowImplBase() override = default;

  virtual void InitWindow() {}
  void OnFinalMessage(HWND hWnd) override;
  void Notify(TNotifyUI& msg) override;
  CPaintManagerUI* GetPaintManager() { return &m_pm; }

  DUI_DECLARE_MESSAGE_MAP()

  // Closes on "closebtn"; "minbtn", "maxbtn" and "restorebtn" send the system commands.
  virtual void OnClick(TNotifyUI& msg);

 protected:
  virtual CDuiString GetSkinType() { return _T(""); }
  virtual CDuiString GetSkinFile() = 0;
  virtual CDuiString GetSkinFolder() { return _T(""); }
  LPCTSTR GetWindowClassName() const override = 0;
  virtual LPCTSTR GetManagerName() { return nullptr; }
  virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);
  virtual UILIB_RESOURCETYPE GetResourceType() const { return UILIB_FILE; }
  virtual LPCTSTR GetResourceID() const { return _T(""); }
  virtual bool IsInStaticControl(CControlUI* pControl);
  virtual void InitResource() {}
  virtual LONG GetStyle();

  CControlUI* CreateControl(LPCTSTR) override { return nullptr; }
  LPCTSTR QueryControlText(LPCTSTR, LPCTSTR) override { return nullptr; }
  CDuiString GetToolTip(CControlUI*) override { return CDuiString(); }
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

  virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnNcPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Handled: the frame part under the screen point of lParam (a sizable window's border, see
  // frame_drag.h), HTCAPTION inside the skin's "caption" rectangle where the control under the
  // point is a static one (IsInStaticControl: the caption's text and layout, not its buttons),
  // else HTCLIENT; HTNOWHERE outside the window.
  virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMouseHover(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // SC_CLOSE sends WM_CLOSE (handled); the other commands go to the default procedure, and a
  // change of the maximised state swaps "maxbtn" and "restorebtn".
  virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Builds the skin (GetSkinFile through the builder with this window as callback), attaches it,
  // adds the window as notifier and pre-filter, sizes the window as the skin says, InitWindow.
  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

  CPaintManagerUI m_pm;
};

}  // namespace DuiLib
