/*
 * Ties a window object to a handle, routes the handle's messages to the object and builds skinned
 * windows on top. Create makes the handle, then the native window, then sends WM_CREATE, in which
 * a skinned window builds its controls. Messages pass through WindowProcedure to the virtual
 * HandleMessage. Object and procedure share a small link record, because either can be gone before
 * the other.
 */
#include "platform/dui/window.h"

#include "platform/dui/frame_drag.h"
#include "platform/dui/window_backend.h"
#include "platform/win/wintrace.h"

namespace DuiLib {

// CWindowWnd -----------------------------------------------------------------------------

CWindowWnd::~CWindowWnd() {
  // The procedure holds its own reference to the link. With self null, messages that arrive during
  // the destruction below get default processing instead of reaching a half-destroyed object, and
  // OnFinalMessage is not called.
  if (m_link) m_link->self = nullptr;
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    ::DestroyWindow(h);
  }
}

LPCTSTR CWindowWnd::GetSuperClassName() const { return nullptr; }
UINT CWindowWnd::GetClassStyle() const { return 0; }

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT rc,
                        HMENU hMenu) {
  return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                hMenu);
}

HWND CWindowWnd::CreateDuiWindow(HWND hwndParent, LPCTSTR pstrWindowName, DWORD dwStyle, DWORD dwExStyle) {
  return Create(hwndParent, pstrWindowName, dwStyle, dwExStyle, 0, 0, 0, 0, nullptr);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx,
                        int cy, HMENU) {
  // One object serves one live window at a time: a second Create returns null and leaves the
  // existing window as it is.
  if (m_hWnd && ::IsWindow(m_hWnd)) return nullptr;
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;
  // A zero size is what WindowImplBase::OnCreate takes as the request to use the skin's initial
  // size.
  if (cx == CW_USEDEFAULT || cx < 0) cx = 0;
  if (cy == CW_USEDEFAULT || cy < 0) cy = 0;
  std::wstring title = pstrName ? pstrName : L"";
  LPCTSTR cls = GetWindowClassName();
  std::wstring className = cls ? cls : L"";
  // Each creation gets a fresh link, so a modal loop still holding an earlier one cannot pick up
  // the new window's close code.
  m_link = std::make_shared<Link>();
  m_link->self = this;
  std::shared_ptr<Link> link = m_link;
  HWND h = platform::CreateWindowHandle(
      [link](HWND hw, UINT m, WPARAM w, LPARAM l) { return WindowProcedure(link, hw, m, w, l); }, className, title);
  if (!h) return nullptr;
  // Must be set before WM_CREATE is sent, since OnCreate and the default HandleMessage work
  // through m_hWnd.
  m_hWnd = h;
  platform::SetWindowData(h, this);
  RegisterWindowInfo(h, dwStyle, dwExStyle, hwndParent);
  {
    NativeWindowParams params;
    params.title = title;
    params.className = className;
    params.style = dwStyle;
    params.exStyle = dwExStyle;
    params.parent = hwndParent;
    params.rc = MakeRect(x, y, x + cx, y + cy);
    params.menu = IsPopupMenu();
    if (!GetWindowBackend().CreateNativeWindow(h, params)) {
      OutputDebugStringW((L"window '" + className + L"': the backend cannot create it\n").c_str());
      ::DestroyWindow(h);
      return nullptr;
    }
  }
  ::SetWindowTextW(h, title.c_str());
  // The structure points into the local strings title and className, so a WM_CREATE handler must
  // copy any text it wants to keep.
  CREATESTRUCTW cs;
  cs.hwndParent = hwndParent;
  cs.x = x;
  cs.y = y;
  cs.cx = cx;
  cs.cy = cy;
  cs.style = static_cast<LONG>(dwStyle);
  cs.dwExStyle = dwExStyle;
  cs.lpszName = title.c_str();
  cs.lpszClass = className.c_str();
  if (::SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    ::DestroyWindow(h);
    return nullptr;
  }
  // The WM_CREATE handler may have destroyed the window or deleted the object. Both link and h are
  // locals, so this test reads no member of an object that may be gone.
  if (!link->self || !::IsWindow(h)) return nullptr;
  // Shown only after WM_CREATE has succeeded, so a skinned window has its controls and size by
  // then.
  if (dwStyle & WS_VISIBLE) ::ShowWindow(h, (dwExStyle & WS_EX_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
  return h;
}

HWND CWindowWnd::Subclass(HWND hWnd) { return hWnd; }
void CWindowWnd::Unsubclass() {}

LRESULT CWindowWnd::WindowProcedure(const std::shared_ptr<Link>& link, HWND hWnd, UINT uMsg, WPARAM wParam,
                                    LPARAM lParam) {
  // Noted before any handler runs, so even a close that a handler refuses leaves its code here. It
  // is kept in the link because ShowModal reads it after the object may have deleted itself.
  if (uMsg == WM_CLOSE) link->lastCloseCode = static_cast<UINT>(wParam);
  if (uMsg == WM_PAINT) NotePaintDispatched(hWnd);
  CWindowWnd* self = link->self;
  if (uMsg == WM_NCDESTROY) {
    LRESULT r = self ? self->HandleMessage(uMsg, wParam, lParam) : 0;
    // An active window that goes away hands the activation to its owner.
    HWND owner = ::GetParent(hWnd);
    // Owner and activation are read before the native window is destroyed and its information
    // forgotten.
    bool wasActive = ::GetActiveWindow() == hWnd;
    GetWindowBackend().DestroyNativeWindow(hWnd);
    ForgetWindowInfo(hWnd);
    if (wasActive && owner && ::IsWindowVisible(owner)) ::SetActiveWindow(owner);
    // Read again, because the handler or the activation change may have run code that deleted the
    // object; its destructor sets self to null.
    self = link->self;
    if (self) {
      // Cleared before OnFinalMessage, which may delete the object. Nothing may use self after
      // that call.
      self->m_hWnd = nullptr;
      self->OnFinalMessage(hWnd);
    }
    return r;
  }
  if (!self) return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
  return self->HandleMessage(uMsg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (!::IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
  if (!::IsWindow(m_hWnd)) return 0;
  // The window may delete its object while the loop runs, so the loop and everything after it use
  // these copies and no member.
  HWND h = m_hWnd;
  std::shared_ptr<Link> link = m_link;
  link->lastCloseCode = 0;
  HWND owner = ::GetWindowOwner(h);
  ::ShowWindow(h, SW_SHOWNORMAL);
  // An owner that was already disabled stays so: an inner dialog must not wake a window that an
  // outer one is blocking.
  bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  bool quit = false;
  int quitCode = 0;
  MSG msg;
  while (::IsWindow(h)) {
    BOOL r = ::GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (r == -1) break;
    // A true result means the message has been consumed, so it is not dispatched as well.
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  // The owner may have been destroyed during the loop. It is enabled before it is activated, as
  // WindowProcedure may have handed it the activation while it was still disabled.
  if (ownerWasEnabled && ::IsWindow(owner)) {
    ::EnableWindow(owner, TRUE);
    if (::IsWindowVisible(owner)) ::SetActiveWindow(owner);
  }
  // The loop ended by WM_QUIT: the program's own loop must see it too.
  if (quit) ::PostQuitMessage(quitCode);
  return link->lastCloseCode;
}

void CWindowWnd::Close(UINT nRet) {
  // Posted, not sent, so that a caller such as OnClick returns before the window is closed.
  if (::IsWindow(m_hWnd)) ::PostMessageW(m_hWnd, WM_CLOSE, nRet, 0);
}

void CWindowWnd::CenterWindow() {
  if (!::IsWindow(m_hWnd)) return;
  RECT rc{};
  ::GetWindowRect(m_hWnd, &rc);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  MONITORINFO mi;
  ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
  RECT area = mi.rcWork;
  RECT center = area;
  HWND owner = ::GetWindowOwner(m_hWnd);
  // A hidden or minimised owner is no useful reference, so the work area stays in its place.
  if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &center);
  // With an owner from 100 to 500 and a width of 200, x is 300 - 100 = 200 and the window spans
  // 200 to 400.
  int x = (center.left + center.right) / 2 - w / 2;
  int y = (center.top + center.bottom) / 2 - h / 2;
  if (x + w > area.right) x = area.right - w;
  if (y + h > area.bottom) y = area.bottom - h;
  // Left and top are checked last, so a window larger than the work area keeps its top left corner
  // in view: width 1200 in an area 0 to 1000 gives x = -200, then 0.
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT nRes) { m_nIcon = nRes; }

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  RECT rc{};
  if (!::GetClientRect(m_hWnd, &rc)) return;
  // -1 keeps the current extent: cx 300 and cy -1 on a client area of 200 by 100 ask for 300 by
  // 100.
  if (cx != -1) rc.right = cx;
  if (cy != -1) rc.bottom = cy;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// WindowImplBase -------------------------------------------------------------------------

DUI_BEGIN_MESSAGE_MAP(WindowImplBase, CNotifyPump)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, WindowImplBase::OnClick)
DUI_END_MESSAGE_MAP()

void WindowImplBase::OnFinalMessage(HWND) {
  // Undoes the two registrations that OnCreate made for this window.
  m_pm.RemovePreMessageFilter(this);
  m_pm.RemoveNotifier(this);
}

void WindowImplBase::Notify(TNotifyUI& msg) { NotifyPump(msg); }

void WindowImplBase::OnClick(TNotifyUI& msg) {
  // A notification may have no sender; the empty name then matches none of the buttons.
  CDuiString name = msg.pSender ? msg.pSender->GetName() : CDuiString();
  if (name == _T("closebtn")) {
    Close();
  } else if (name == _T("minbtn")) {
    // Sent as a system command so that it passes through OnSysCommand, which keeps the maximise
    // and restore buttons in step.
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == _T("maxbtn")) {
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == _T("restorebtn")) {
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  }
}

// FALSE lets Enter and Escape travel on. An override that returns nonzero makes MessageHandler
// stop the key.
LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM) { return FALSE; }

bool WindowImplBase::IsInStaticControl(CControlUI* pControl) {
  if (!pControl) return false;
  CDuiString cls = pControl->GetClass();
  // The names are compared exactly, so a control that reports any other class, such as a button
  // lying on the caption, keeps its clicks instead of dragging the window.
  return cls == _T("ControlUI") || cls == _T("LabelUI") || cls == _T("TextUI") || cls == _T("VerticalLayoutUI") ||
         cls == _T("HorizontalLayoutUI") || cls == _T("TabLayoutUI") || cls == _T("ContainerUI");
}

LONG WindowImplBase::GetStyle() {
  LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
  style &= ~static_cast<LONG>(WS_CAPTION);
  return style | static_cast<LONG>(WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    LRESULT r = ResponseDefaultKeyEvent(wParam);
    bHandled = r != 0;
    return r;
  }
  return FALSE;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  // FALSE passes the message on to the later stages in HandleMessage, which then ignores the 0
  // returned here. The other handlers with this same body work alike.
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  // The coordinates are taken as signed values, because points on a monitor left of or above the
  // primary one are negative.
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(m_hWnd, &pt);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  if (!::PtInRect(&client, pt)) return HTNOWHERE;
  // The frame is tested before the caption, so where the two overlap the border wins and the
  // window can still be resized there.
  const LRESULT frame = FrameHitTest(m_hWnd, m_pm.GetSizeBox(), pt);
  if (frame != HTCLIENT) return frame;
  // The caption's left and right are insets from the window's sides, its top and bottom from
  // the window's top; the skin gives them at 96 DPI.
  const RECT caption = m_pm.GetDPIObj()->Scale(m_pm.GetCaptionRect());
  // At 96 DPI a caption of 0, 0, 100, 32 in a client area 800 wide covers x 0 to 699 and y 0 to
  // 31. The control is looked up last, only for points inside that area.
  if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= client.top + caption.top &&
      pt.y < client.top + caption.bottom && IsInStaticControl(m_pm.FindControl(pt))) {
    return HTCAPTION;
  }
  return HTCLIENT;
}
LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnMouseHover(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The system uses the low four bits of a command for itself, so they are masked off: 0xF063
  // still counts as SC_CLOSE, 0xF060.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    bHandled = TRUE;
    // Sent with wParam 0, so this close records the code 0 for ShowModal.
    SendMessage(WM_CLOSE);
    return 0;
  }
  BOOL zoomed = ::IsZoomed(m_hWnd);
  // bHandled arrives TRUE and stays so. The default procedure is called right here, and passing
  // the message on would run the command a second time.
  LRESULT lRes = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  // Only a real change of state touches the buttons, and a skin may lack either of them.
  if (::IsZoomed(m_hWnd) != zoomed) {
    bool nowZoomed = ::IsZoomed(m_hWnd) != FALSE;
    if (CControlUI* maxbtn = m_pm.FindControl(_T("maxbtn"))) maxbtn->SetVisible(!nowZoomed);
    if (CControlUI* restorebtn = m_pm.FindControl(_T("restorebtn"))) restorebtn->SetVisible(nowZoomed);
  }
  return lRes;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  ::SetWindowLongW(m_hWnd, GWL_STYLE, GetStyle());
  m_pm.Init(m_hWnd, GetManagerName());
  m_pm.AddPreMessageFilter(this);
  // InitResource is the last hook before the skin is built; InitWindow below is the first one
  // after the controls exist and the size is set.
  InitResource();
  CDialogBuilder builder;
  CDuiString type = GetSkinType();
  CControlUI* root = builder.Create(STRINGorID(GetSkinFile()), type.IsEmpty() ? nullptr : type.GetData(), this, &m_pm);
  if (!root) {
    // The window stays, empty: what calls into it finds no controls.
    OutputDebugStringW((L"window '" + std::wstring(GetWindowClassName()) + L"': skin not built: " +
                        builder.GetLastErrorMessage().str() + L"\n")
                           .c_str());
  } else {
    m_pm.AttachDialog(root);
  }
  m_pm.AddNotifier(this);
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  SIZE init = m_pm.GetInitSize();
  // The skin's size replaces both extents as soon as one is zero: a window created as 400 by 0
  // takes the skin's width too.
  if ((rc.right - rc.left == 0 || rc.bottom - rc.top == 0) && init.cx > 0 && init.cy > 0) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, init.cx, init.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }
  // Runs even when the skin could not be built, so an override must expect FindControl to return
  // null.
  InitWindow();
  return 0;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Frame dragging sees each message first; what it consumes reaches no handler and gives 0.
  if (FrameDragMessage(m_hWnd, m_pm.GetSizeBox(), uMsg, wParam, lParam)) return 0;
  LRESULT lRes = 0;
  // Starts TRUE, so a handler that leaves the flag alone ends the message. An override must set
  // FALSE to let it continue.
  BOOL bHandled = TRUE;
  switch (uMsg) {
    case WM_CREATE:
      lRes = OnCreate(uMsg, wParam, lParam, bHandled);
      break;
    case WM_CLOSE:
      lRes = OnClose(uMsg, wParam, lParam, bHandled);
      break;
    case WM_DESTROY:
      lRes = OnDestroy(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCACTIVATE:
      lRes = OnNcActivate(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCCALCSIZE:
      lRes = OnNcCalcSize(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCPAINT:
      lRes = OnNcPaint(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCHITTEST:
      lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
      break;
    case WM_GETMINMAXINFO:
      lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOUSEWHEEL:
      lRes = OnMouseWheel(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SIZE:
      lRes = OnSize(uMsg, wParam, lParam, bHandled);
      break;
    case WM_CHAR:
      lRes = OnChar(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SYSCOMMAND:
      lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
      break;
    case WM_KEYDOWN:
      lRes = OnKeyDown(uMsg, wParam, lParam, bHandled);
      break;
    case WM_KILLFOCUS:
      lRes = OnKillFocus(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SETFOCUS:
      lRes = OnSetFocus(uMsg, wParam, lParam, bHandled);
      break;
    case WM_LBUTTONUP:
      lRes = OnLButtonUp(uMsg, wParam, lParam, bHandled);
      break;
    case WM_LBUTTONDOWN:
      lRes = OnLButtonDown(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOUSEMOVE:
      lRes = OnMouseMove(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOUSEHOVER:
      lRes = OnMouseHover(uMsg, wParam, lParam, bHandled);
      break;
    default:
      bHandled = FALSE;
      break;
  }
  if (bHandled) return lRes;
  bHandled = FALSE;
  // Here the flag starts FALSE, the reverse of the handlers above: an override must set TRUE to
  // stop the message. It also sees messages from the switch whose handlers declined them.
  lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  if (bHandled) return lRes;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

}  // namespace DuiLib
