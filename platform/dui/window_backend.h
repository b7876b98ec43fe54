// What a window backend provides for each CWindowWnd, and how native events come in.
//
// A CWindowWnd is a window handle of platform/win (platform::CreateWindowHandle) whose procedure
// is the window's HandleMessage. The backend gives that handle a native window (or none, in
// headless runs) and a renderer to paint it with. It never calls into controls: it translates
// its native events into Win32-style messages to the handle, in one file of its own:
//
//   pointer motion      WM_MOUSEMOVE      wParam MK_* buttons held, lParam MAKELPARAM(x, y) client
//   buttons             WM_LBUTTONDOWN/UP, WM_LBUTTONDBLCLK, WM_RBUTTON*, WM_MBUTTON*, WM_XBUTTON*
//                       (same parameters; a second press within the double-click time is *DBLCLK)
//   pointer leaves      WM_MOUSELEAVE
//   wheel               WM_MOUSEWHEEL     wParam MAKEWPARAM(MK_*, delta in WHEEL_DELTA units),
//                                         lParam MAKELPARAM(x, y) in screen coordinates
//   keys                WM_KEYDOWN/UP (wParam VK_* code), WM_CHAR (wParam a UTF-32 character),
//                       WM_SYSKEYDOWN/UP while Alt is held
//   focus               the backend calls SetActiveWindow(hwnd) (platform/dui/winuser.h) when a
//                       native window gains the focus; it sends WM_ACTIVATE, WM_KILLFOCUS to the
//                       window that had it and WM_SETFOCUS
//   size                WM_SIZE           wParam SIZE_RESTORED/MINIMIZED/MAXIMIZED, lParam
//                                         MAKELPARAM(client width, height)
//   move                WM_MOVE           lParam MAKELPARAM(client left, top) on the screen
//   close button        WM_SYSCOMMAND     wParam SC_CLOSE (the window decides; the default handling
//                                         sends WM_CLOSE; nothing is destroyed by the backend)
//   display change      WM_DISPLAYCHANGE  posted to every window: wParam bits per pixel, lParam
//                                         MAKELPARAM(width, height) of the first display
//   exposed             InvalidateRect-style: the backend calls WindowBackendInvalidated(hwnd, rc)
//
// Input messages are posted (PostMessageW) in arrival order; WM_SIZE and WM_SYSCOMMAND are sent. All
// of it happens on the UI thread in the backend's Pump (see platform::IMessageWaiter), so a
// modal loop, which runs the same queue, sees the events of every window.
//
// Painting: the paint manager tracks the invalid rectangle and posts itself WM_PAINT. On
// WM_PAINT it calls BeginPaint, draws the control tree through the returned renderer (clipped
// to the rectangle), then EndPaint, where the backend presents what changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dui/renderer.h"
#include "platform/win/winmsg.h"
#include "platform/win/wintypes.h"

namespace DuiLib {

// Parameters of a native window; style and exStyle are the WS_* and WS_EX_* words the window
// was created with (platform/dui/winuser.h), rc its screen rectangle.
struct NativeWindowParams {
  std::wstring title;
  std::wstring className;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // owner window, if any (menus and dialogs are placed above it)
  RECT rc{};
  // A menu or a drop-down list: placed by the program over its owner and never managed or
  // focused by a window manager. The other owned windows belong to their owner as its dialogs
  // (a window manager keeps them above it and gives them the keys like any window).
  bool menu = false;
};

// A colour cursor made from a picture (LoadCursorFromFileW): rows of straight 0xAARRGGBB
// pixels and the hot spot in picture pixels. id names the cursor for a backend's cache; an id is
// never given to another cursor.
struct CursorImage {
  std::uintptr_t id = 0;
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<std::uint32_t> pixels;
};

class IWindowBackend {
 public:
  virtual ~IWindowBackend() = default;

  // Creates the native window of hwnd, hidden. False: the window cannot exist (CWindowWnd
  // destroys the handle and its Create returns null).
  virtual bool CreateNativeWindow(HWND hwnd, const NativeWindowParams& params) = 0;
  // Ends the native window of hwnd (called once the window has handled WM_DESTROY). Unknown
  // handles: nothing.
  virtual void DestroyNativeWindow(HWND hwnd) = 0;

  // Show state: an SW_* value of platform/win/winshell.h (SW_HIDE hides).
  virtual void ShowNativeWindow(HWND hwnd, int showCmd) = 0;
  virtual bool IsNativeWindowVisible(HWND hwnd) = 0;
  virtual bool IsNativeWindowMinimized(HWND hwnd) = 0;
  // Moves and sizes the window (screen coordinates of the whole window; the client area equals
  // the window: every window of the program draws its own caption). The backend sends WM_SIZE /
  // WM_MOVE when the size or place changed.
  virtual void SetNativeWindowRect(HWND hwnd, const RECT& rc) = 0;
  virtual RECT GetNativeWindowRect(HWND hwnd) = 0;
  virtual void SetNativeWindowTitle(HWND hwnd, const std::wstring& title) = 0;
  // Raises and focuses the window.
  virtual void ActivateNativeWindow(HWND hwnd) = 0;

  // Work area of the monitor that holds most of rc (the whole screen minus panels); the
  // monitor's full rectangle in *monitor when given.
  virtual RECT GetWorkArea(const RECT& rc, RECT* monitor = nullptr) = 0;
  // Pointer position in screen coordinates.
  virtual POINT GetCursorPos() = 0;
  // Moves the pointer (screen coordinates) where the display allows it; nothing by default.
  virtual void SetCursorPos(POINT pt) { (void)pt; }
  // Cursor shape for the window: an IDC_* id of platform/dui/winuser.h.
  virtual void SetCursorShape(HWND hwnd, int cursorId) = 0;
  // A picture cursor for the window (image is valid for the call only). Without colour cursors
  // a backend shows the arrow.
  virtual void SetCursorImage(HWND hwnd, const CursorImage& image) {
    (void)image;
    SetCursorShape(hwnd, 32512);  // IDC_ARROW
  }
  // The picture cursor id is gone (DestroyCursor): what the backend made of it can go.
  virtual void ForgetCursorImage(std::uintptr_t id) { (void)id; }
  // Pointer capture: while set, pointer events outside the window still reach hwnd.
  virtual void SetCapture(HWND hwnd) = 0;
  virtual void ReleaseCapture() = 0;

  // The renderer of the window, valid while the native window lives: paint passes, text
  // measurement and picture sizes go through it.
  virtual IRenderer* GetRenderer(HWND hwnd) = 0;
  // A paint pass over rcPaint (client coordinates): the renderer is prepared (surface sized to
  // the client area, clip set to rcPaint) and returned; EndPaint presents the rectangle.
  virtual IRenderer* BeginPaint(HWND hwnd, const RECT& rcPaint) = 0;
  virtual void EndPaint(HWND hwnd, const RECT& rcPaint) = 0;
  // Drawing outside a paint pass (GetDC ... ReleaseDC): the renderer, unclipped; the end presents
  // the whole client area. A backend that presents on its own may show what is drawn before the
  // end (the SDL one does before its loop sleeps, so a stroke shows while it is drawn).
  virtual IRenderer* BeginDrawing(HWND hwnd) { return GetRenderer(hwnd); }
  virtual void EndDrawing(HWND hwnd) {
    const RECT rc = GetNativeWindowRect(hwnd);
    EndPaint(hwnd, RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top});
  }

  // The waiter that the UI thread's message loop sleeps in (null: the queue's own wait). The
  // backend's Pump translates native events into messages as described above.
  virtual platform::IMessageWaiter* GetMessageWaiter() = 0;
};

// The process's backend; the headless backend until another is installed. Install before the
// first window is created, on the UI thread (the waiter is installed on the calling thread);
// null restores the headless one. The backend is not owned.
void SetWindowBackend(IWindowBackend* backend);
IWindowBackend& GetWindowBackend();

// A backend reports that part of a window must be repainted (exposed, resized): the window's
// paint manager adds rc (null: the whole client area) to its invalid rectangle.
void WindowBackendInvalidated(HWND hwnd, const RECT* rc);

}  // namespace DuiLib
