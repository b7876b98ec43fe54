// Windows and messages.
//
// A window here is a handle in a process-wide table, bound to the thread that created it and to
// a window procedure. Each such thread has one message queue. PostMessage queues; SendMessage
// calls the procedure directly on the owning thread, and from another thread blocks until the
// owner has handled it (it returns 0 at once for a dead handle, and gives up when the handle is
// destroyed or the owner's queue shuts down, so shutdown never deadlocks). Window timers may be
// armed from any thread and are delivered as WM_TIMER on the owner's thread.
#pragma once

#include <functional>
#include <string>

#include "platform/win/wintypes.h"

// Messages the program uses.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_DISPLAYCHANGE = 0x007E;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MENUCOMMAND = 0x0126;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_XBUTTONDOWN = 0x020B;
inline constexpr UINT WM_XBUTTONUP = 0x020C;
inline constexpr UINT WM_MOUSEHWHEEL = 0x020E;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_SIZING = 0x0214;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_POWERBROADCAST = 0x0218;
inline constexpr UINT WM_DEVICECHANGE = 0x0219;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_DPICHANGED = 0x02E0;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_RESTORE = 0xF120;

inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr int WHEEL_DELTA = 120;

inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFFF));

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt{};
};

// In-process WM_COPYDATA block; the pointer stays valid while SendMessage blocks.
struct COPYDATASTRUCT {
  ULONG_PTR dwData = 0;
  DWORD cbData = 0;
  void* lpData = nullptr;
};

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

namespace platform {

// Creates a window handle owned by the calling thread (which gets a message queue if it has
// none). The procedure receives every message sent or dispatched to the handle.
HWND CreateWindowHandle(WindowProc proc, std::wstring className = L"", std::wstring title = L"");
// Per-window data the UI layer attaches (its CWindowWnd). Null for an unknown handle.
void SetWindowData(HWND hwnd, void* data);
void* GetWindowData(HWND hwnd);
std::wstring GetWindowClassNameOf(HWND hwnd);

// Waiting for messages is normally done on the queue's own condition; a window backend that has
// its own event source (SDL) installs a waiter on its thread so that the loop sleeps in one place.
class IMessageWaiter {
 public:
  virtual ~IMessageWaiter() = default;
  // Sleep until Wake is called, something of the backend's own arrives, or timeoutMs passes
  // (INFINITE: no limit). Called without any lock of the queue held.
  virtual void Wait(DWORD timeoutMs) = 0;
  // Any thread: end a current or the next Wait early.
  virtual void Wake() = 0;
  // Called on the queue's thread before each wait: move backend events into the queue.
  virtual void Pump() = 0;
};
void SetMessageWaiter(IMessageWaiter* waiter);  // for the calling thread's queue

// Ends the calling thread's queue: pending senders are released with 0, later posts fail.
void ShutdownMessageQueue();

// Number of window handles alive (tests).
std::size_t LiveWindowCount();

}  // namespace platform

BOOL IsWindow(HWND hwnd);
// Sends WM_DESTROY and WM_NCDESTROY to the procedure, then frees the handle. From the start,
// other threads' sends to the window return 0 (those already blocked are released), so a window
// that waits for its workers while it is destroyed cannot be stalled by one of them sending to
// it. Pending timers of the window are killed.
BOOL DestroyWindow(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessageW(h, m, w, l); }
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessageW(h, m, w, l); }

// Same name, same id (0xC000..0xFFFF) for the whole process; names are compared without regard
// to case.
UINT RegisterWindowMessageW(LPCWSTR name);
namespace platform {
// The name an id was first registered under; empty for an id that is not a registered one.
std::wstring RegisteredMessageName(UINT id);
}  // namespace platform

// Retrieves the next message of the calling thread's queue (sent messages are handled inside).
// Returns FALSE for WM_QUIT, -1 when the queue has been shut down.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageW(msg); }

// Window timers. Armable from any thread; a timer with the same window and id is replaced.
// Due timers are delivered as WM_TIMER (wParam = id) when no posted message is waiting.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

namespace platform {
// Runs the calling thread's message loop until a WM_QUIT reaches this loop; returns its code.
// Nested calls are nested modal loops: a quit posted while the inner loop runs ends only it.
int RunMessageLoop();
// Dispatches what is ready now without blocking; returns the number of messages handled (tests).
int PumpMessages();
}  // namespace platform
