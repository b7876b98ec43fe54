/*
 * Answers the Win32 window calls from two sources: a table of per-window records kept here, and
 * the installed IWindowBackend, which holds the native rectangle, visibility and pointer.
 * DuiLib::RegisterWindowInfo must add a window before it can take focus, activation or
 * invalidation, and ForgetWindowInfo drops it again. State changes follow one pattern: update the
 * record under the lock, release the lock, then call the backend or send messages, since handlers
 * call straight back into these functions. Painting runs from InvalidateRect through one posted
 * WM_PAINT to BeginPaint and EndPaint, where an HDC is the backend's renderer pointer.
 */
#include "platform/dui/winuser.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dui/uibase.h"
#include "platform/dui/window_backend.h"

namespace {

using DuiLib::GetWindowBackend;
using DuiLib::MakeRect;
using DuiLib::RectEmpty;

struct WindowInfo {
  // Visibility is not kept in this word: GetWindowLongPtrW asks the backend and adds WS_VISIBLE to
  // what it returns.
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND owner = nullptr;
  bool enabled = true;
  // Follows the ShowWindow commands: SW_MAXIMIZE sets it, SW_RESTORE and SW_SHOWNORMAL clear it.
  // Minimizing leaves it alone, so a maximized window is still remembered as such.
  bool zoomed = false;
  bool hasUpdate = false;
  // True from the moment InvalidateRect posts WM_PAINT until NotePaintDispatched, so that many
  // invalidations share one queued message.
  bool paintPosted = false;
  // Meaningful only while hasUpdate is set; client coordinates, already clipped to the client
  // area.
  RECT update{};
  LONG_PTR userData = 0;
  std::wstring title;
};

// Picture cursor handles lie above every IDC_* id and are never reused, so a stale handle names
// no cursor.
constexpr std::uintptr_t kFirstImageCursor = 0x100000;

// Everything here is guarded by lock, which is not recursive. Code that holds it must not call
// another function that takes it, nor send a message, or the thread would block on itself.
struct State {
  std::mutex lock;
  std::map<HWND, WindowInfo> windows;
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND cursorWindow = nullptr;
  // Entries are appended and never removed, because an HMONITOR is an index into this list plus
  // one.
  std::vector<std::pair<RECT, RECT>> monitors;  // monitor, work area
  std::map<std::wstring, HCURSOR> classCursors;  // by class name
  // Shared pointers let SetCursor go on using a picture outside the lock even if DestroyCursor
  // erases its entry meanwhile.
  std::map<std::uintptr_t, std::shared_ptr<const DuiLib::CursorImage>> imageCursors;
  std::uintptr_t nextCursorId = kFirstImageCursor;
};

State& S() {
  static State s;
  return s;
}

// The caller must hold the lock, and may use the pointer only while holding it: ForgetWindowInfo
// erases the record. Null for a handle that was never registered or is already forgotten.
WindowInfo* Info(HWND hwnd) {
  auto it = S().windows.find(hwnd);
  return it == S().windows.end() ? nullptr : &it->second;
}

// The topmost no-activate popups other than except; with ownedBy set only those owned by it or
// without owner.
std::vector<HWND> NoActivatePopups(HWND except, HWND ownedBy = nullptr) {
  // Handles are copied out so that callers can send messages without the lock. A handler may
  // destroy a window later in the list, so callers check each one again before using it.
  std::vector<HWND> out;
  std::lock_guard<std::mutex> g(S().lock);
  constexpr DWORD kEx = WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  for (auto& [h, w] : S().windows) {
    // Both extended bits are required; a popup that is only WS_EX_TOPMOST can be activated and
    // learns of a loss through WM_ACTIVATE.
    if (h == except || !(w.style & WS_POPUP) || (w.exStyle & kEx) != kEx) continue;
    if (ownedBy && w.owner && w.owner != ownedBy) continue;
    out.push_back(h);
  }
  return out;
}

// The native rectangle moved to the origin: a window at (100, 50, 500, 350) has the client area
// (0, 0, 400, 300).
RECT ClientOf(HWND hwnd) {
  RECT rc = GetWindowBackend().GetNativeWindowRect(hwnd);
  return MakeRect(0, 0, rc.right - rc.left, rc.bottom - rc.top);
}

}  // namespace

namespace DuiLib {

// Registering a handle again overwrites these four fields and leaves the title, user data and
// update state as they were.
void RegisterWindowInfo(HWND hwnd, DWORD style, DWORD exStyle, HWND owner) {
  std::lock_guard<std::mutex> g(S().lock);
  WindowInfo& w = S().windows[hwnd];
  // The native window starts hidden, so a WS_VISIBLE asked for at creation must not be recorded as
  // if it were already true.
  w.style = style & ~WS_VISIBLE;
  w.exStyle = exStyle;
  w.owner = owner;
  w.enabled = (style & WS_DISABLED) == 0;
}

// Clears every reference to the handle without sending any message, so nothing here hands out a
// window that is gone.
void ForgetWindowInfo(HWND hwnd) {
  std::lock_guard<std::mutex> g(S().lock);
  S().windows.erase(hwnd);
  if (S().active == hwnd) S().active = nullptr;
  if (S().focus == hwnd) S().focus = nullptr;
  if (S().capture == hwnd) S().capture = nullptr;
  if (S().cursorWindow == hwnd) S().cursorWindow = nullptr;
  // Windows owned by the forgotten one become ownerless; otherwise the owner walks in IsChild and
  // NotePointerPress would run into a dead handle.
  for (auto& w : S().windows) {
    if (w.second.owner == hwnd) w.second.owner = nullptr;
  }
}

}  // namespace DuiLib

BOOL SetRect(RECT* rc, int left, int top, int right, int bottom) {
  if (!rc) return FALSE;
  *rc = MakeRect(left, top, right, bottom);
  return TRUE;
}
BOOL SetRectEmpty(RECT* rc) { return SetRect(rc, 0, 0, 0, 0); }
BOOL CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
// A null pointer counts as empty, while the other rectangle functions report failure for it.
BOOL IsRectEmpty(const RECT* rc) { return !rc || RectEmpty(*rc); }
BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b; }
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  return DuiLib::RectIntersect(dst, *a, *b) ? TRUE : FALSE;
}
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  *dst = DuiLib::RectUnion(*a, *b);
  return RectEmpty(*dst) ? FALSE : TRUE;
}
BOOL OffsetRect(RECT* rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left += dx;
  rc->right += dx;
  rc->top += dy;
  rc->bottom += dy;
  return TRUE;
}
// Each side moves outwards, so the width grows by twice dx: left 10 and right 20 with dx 2 become
// 8 and 22. Negative values shrink the rectangle.
BOOL InflateRect(RECT* rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left -= dx;
  rc->right += dx;
  rc->top -= dy;
  rc->bottom += dy;
  return TRUE;
}
BOOL PtInRect(const RECT* rc, POINT pt) { return rc && DuiLib::RectContains(*rc, pt) ? TRUE : FALSE; }

// Returns whether the window was visible before the call, not whether the call worked.
// WM_SHOWWINDOW is sent only when the visibility really changed.
BOOL ShowWindow(HWND hwnd, int showCmd) {
  if (!IsWindow(hwnd)) return FALSE;
  DuiLib::IWindowBackend& backend = GetWindowBackend();
  bool was = backend.IsNativeWindowVisible(hwnd);
  bool noActivate = false;
  {
    std::lock_guard<std::mutex> g(S().lock);
    // The zoomed flag is set before the backend acts, because the backend may send WM_SIZE from
    // inside the call and its handler may ask IsZoomed.
    if (WindowInfo* w = Info(hwnd)) {
      noActivate = (w->exStyle & WS_EX_NOACTIVATE) != 0;
      if (showCmd == SW_MAXIMIZE) w->zoomed = true;
      if (showCmd == SW_RESTORE || showCmd == SW_SHOWNORMAL) w->zoomed = false;
    }
  }
  backend.ShowNativeWindow(hwnd, showCmd);
  bool now = backend.IsNativeWindowVisible(hwnd);
  if (now != was) SendMessageW(hwnd, WM_SHOWWINDOW, now ? 1 : 0, 0);
  // InvalidateRect posts no WM_PAINT for a hidden window, so the first paint after showing has to
  // be asked for here.
  if (now && !was) InvalidateRect(hwnd, nullptr, FALSE);
  // A hidden window cannot stay active: the activation goes to its owner if that is visible, else
  // to no window.
  if (!now && GetActiveWindow() == hwnd) {
    HWND owner = GetParent(hwnd);
    SetActiveWindow(owner && IsWindowVisible(owner) ? owner : nullptr);
  }
  // SW_SHOWNOACTIVATE and SW_MINIMIZE are left out on purpose of this list, and a WS_EX_NOACTIVATE
  // window is not activated by any command.
  bool activate = showCmd == SW_SHOW || showCmd == SW_SHOWNORMAL || showCmd == SW_RESTORE ||
                  showCmd == SW_MAXIMIZE;
  if (now && activate && !noActivate) SetActiveWindow(hwnd);
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) { return IsWindow(hwnd) && GetWindowBackend().IsNativeWindowVisible(hwnd) ? TRUE : FALSE; }
BOOL IsIconic(HWND hwnd) { return IsWindow(hwnd) && GetWindowBackend().IsNativeWindowMinimized(hwnd) ? TRUE : FALSE; }
BOOL IsZoomed(HWND hwnd) {
  std::lock_guard<std::mutex> g(S().lock);
  WindowInfo* w = Info(hwnd);
  return w && w->zoomed ? TRUE : FALSE;
}

// Returns TRUE if the window was disabled before, as in Win32.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled = false;
  {
    std::lock_guard<std::mutex> g(S().lock);
    WindowInfo* w = Info(hwnd);
    if (!w) return FALSE;
    wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
  }
  // Equal values mean no change, so WM_ENABLE is not sent: disabling a disabled window compares
  // true with true and returns TRUE at once.
  if (wasDisabled == (enable == FALSE)) return wasDisabled ? TRUE : FALSE;
  SendMessageW(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard<std::mutex> g(S().lock);
  WindowInfo* w = Info(hwnd);
  // A handle without a record has no enabled state of its own and counts as enabled for as long as
  // it exists.
  if (!w) return IsWindow(hwnd);
  return w->enabled ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rc) {
  if (!rc || !IsWindow(hwnd)) return FALSE;
  *rc = GetWindowBackend().GetNativeWindowRect(hwnd);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rc) {
  if (!rc || !IsWindow(hwnd)) return FALSE;
  *rc = ClientOf(hwnd);
  return TRUE;
}

// The repaint argument is ignored. WM_SIZE and WM_MOVE come from the backend when the rectangle
// really changed.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  if (!IsWindow(hwnd)) return FALSE;
  GetWindowBackend().SetNativeWindowRect(hwnd, MakeRect(x, y, x + width, y + height));
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!IsWindow(hwnd)) return FALSE;
  // Only these two insertAfter values have an effect. They change the recorded bit, which decides
  // whether NoActivatePopups finds the window; other z-order requests are ignored.
  if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    std::lock_guard<std::mutex> g(S().lock);
    if (WindowInfo* w = Info(hwnd)) {
      if (insertAfter == HWND_TOPMOST) {
        w->exStyle |= WS_EX_TOPMOST;
      } else {
        w->exStyle &= ~WS_EX_TOPMOST;
      }
    }
  }
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    // Starts from the current rectangle so that the part not asked for is kept: (100, 50, 500,
    // 350) with SWP_NOMOVE and size 200 by 100 becomes (100, 50, 300, 150).
    RECT rc = GetWindowBackend().GetNativeWindowRect(hwnd);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (!(flags & SWP_NOMOVE)) {
      rc.left = x;
      rc.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      w = cx;
      h = cy;
    }
    rc.right = rc.left + w;
    rc.bottom = rc.top + h;
    GetWindowBackend().SetNativeWindowRect(hwnd, rc);
  }
  // Showing comes after moving, so the window does not appear at its old place first.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  if (!pt || !IsWindow(hwnd)) return FALSE;
  // The client area begins at the window's own corner, so no frame is subtracted: screen point
  // (160, 90) in a window at (100, 50) becomes (60, 40).
  RECT rc = GetWindowBackend().GetNativeWindowRect(hwnd);
  pt->x -= rc.left;
  pt->y -= rc.top;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  if (!pt || !IsWindow(hwnd)) return FALSE;
  RECT rc = GetWindowBackend().GetNativeWindowRect(hwnd);
  pt->x += rc.left;
  pt->y += rc.top;
  return TRUE;
}

HWND GetParent(HWND hwnd) {
  std::lock_guard<std::mutex> g(S().lock);
  WindowInfo* w = Info(hwnd);
  return w ? w->owner : nullptr;
}

HWND GetWindow(HWND hwnd, UINT cmd) { return cmd == GW_OWNER ? GetParent(hwnd) : nullptr; }

// Walks up the owner chain, so a window counts as a child of its owner, its owner's owner and so
// on, but not of itself. The lock is taken anew for each step inside GetParent.
BOOL IsChild(HWND parent, HWND hwnd) {
  for (HWND h = GetParent(hwnd); h; h = GetParent(h)) {
    if (h == parent) return TRUE;
  }
  return FALSE;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  // Asked before locking, since the answer comes from the backend.
  bool visible = IsWindowVisible(hwnd) != FALSE;
  std::lock_guard<std::mutex> g(S().lock);
  WindowInfo* w = Info(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style | (visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA:
      return w->userData;
    default:
      return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  // Read first because the getter takes the lock itself. An unknown index yields 0 here and
  // changes nothing below.
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  std::lock_guard<std::mutex> g(S().lock);
  WindowInfo* w = Info(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      // Writing these two bits neither shows nor disables a window; that is left to ShowWindow and
      // EnableWindow.
      w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED);
      break;
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value);
      break;
    case GWLP_USERDATA:
      w->userData = value;
      break;
    default:
      break;
  }
  return old;
}

LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  // Style words are widened with zeros, so one with its top bit set, such as WS_POPUP, does not
  // turn into a negative value. User data keeps its sign, so a stored -1 reads back as -1.
  LONG_PTR v = index == GWLP_USERDATA ? static_cast<LONG_PTR>(value)
                                      : static_cast<LONG_PTR>(static_cast<DWORD>(value));
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, v));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  {
    std::lock_guard<std::mutex> g(S().lock);
    WindowInfo* w = Info(hwnd);
    if (!w) return FALSE;
    // A copy is kept here so that GetWindowTextW can answer without the backend.
    w->title = text ? text : L"";
  }
  GetWindowBackend().SetNativeWindowTitle(hwnd, text ? text : L"");
  return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::lock_guard<std::mutex> g(S().lock);
  WindowInfo* w = Info(hwnd);
  std::wstring t = w ? w->title : L"";
  // size counts the terminating zero: the title "Hello" with size 4 is cut to "Hel" and 3 is
  // returned.
  int n = std::min<int>(static_cast<int>(t.size()), size - 1);
  std::copy(t.begin(), t.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

HWND GetActiveWindow() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().active;
}

// Moves the activation in a fixed order: the old window is told, then its no-activate popups, then
// the new window, and last the keyboard focus follows. Null leaves no window active. Returns the
// previously active window, also when nothing changed.
HWND SetActiveWindow(HWND hwnd) {
  HWND old;
  {
    std::lock_guard<std::mutex> g(S().lock);
    old = S().active;
    // Ends the recursion: ActivateNativeWindow can make the backend report the new focus by
    // calling this function again, and by then the handle is already stored.
    if (old == hwnd) return old;
    if (hwnd && !Info(hwnd)) return old;
    S().active = hwnd;
  }
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(hwnd));
    for (HWND popup : NoActivatePopups(hwnd, old)) {
      // Checked for each popup, as the message to an earlier one may have closed this one.
      if (IsWindow(popup) && IsWindowVisible(popup)) SendMessageW(popup, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
  }
  if (hwnd) {
    GetWindowBackend().ActivateNativeWindow(hwnd);
    SendMessageW(hwnd, WM_ACTIVATE, 1, reinterpret_cast<LPARAM>(old));
  }
  SetFocus(hwnd);
  return old;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }
BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}
BOOL BringWindowToTop(HWND hwnd) { return SetForegroundWindow(hwnd); }

HWND GetFocus() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().focus;
}

// The new focus is stored before any message goes out, so a handler that calls GetFocus sees the
// final state. An unregistered handle is refused and the old focus stays.
HWND SetFocus(HWND hwnd) {
  HWND old;
  {
    std::lock_guard<std::mutex> g(S().lock);
    old = S().focus;
    if (old == hwnd) return old;
    if (hwnd && !Info(hwnd)) return old;
    S().focus = hwnd;
  }
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    std::lock_guard<std::mutex> g(S().lock);
    old = S().capture;
    S().capture = hwnd;
  }
  GetWindowBackend().SetCapture(hwnd);
  // Taking the capture again for the same window is no change, so no message is sent.
  if (old && old != hwnd && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard<std::mutex> g(S().lock);
    old = S().capture;
    // Cleared before WM_CAPTURECHANGED is sent, so a handler that calls ReleaseCapture again finds
    // no holder and the messages do not repeat.
    S().capture = nullptr;
  }
  GetWindowBackend().ReleaseCapture();
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().capture;
}

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  *pt = GetWindowBackend().GetCursorPos();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  GetWindowBackend().SetCursorPos(POINT{x, y});
  return TRUE;
}

// The name is an IDC_* number in pointer form and becomes the handle unchanged. SetCursor tells it
// from a picture cursor by its being below kFirstImageCursor.
HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) { return reinterpret_cast<HCURSOR>(const_cast<wchar_t*>(name)); }

HCURSOR SetCursor(HCURSOR cursor) {
  // The window with the capture comes first, since it receives the pointer events even outside its
  // area. Without a capture or an active window nothing is set. The result is null in every case,
  // not the previous cursor.
  HWND target = GetCapture();
  if (!target) target = GetActiveWindow();
  if (!target) return nullptr;
  const auto id = reinterpret_cast<std::uintptr_t>(cursor);
  if (id < kFirstImageCursor) {
    GetWindowBackend().SetCursorShape(target, static_cast<int>(id));
    return nullptr;
  }
  std::shared_ptr<const DuiLib::CursorImage> image;
  {
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().imageCursors.find(id);
    if (it != S().imageCursors.end()) image = it->second;
  }
  if (image) {
    GetWindowBackend().SetCursorImage(target, *image);
  } else {
    // A handle that DestroyCursor has already removed shows the arrow.
    GetWindowBackend().SetCursorShape(target, IDC_ARROW);
  }
  return nullptr;
}

BOOL DestroyCursor(HCURSOR cursor) {
  const auto id = reinterpret_cast<std::uintptr_t>(cursor);
  {
    std::lock_guard<std::mutex> g(S().lock);
    // IDC_* handles are never in the map, so destroying one returns FALSE and does not reach the
    // backend.
    if (!S().imageCursors.erase(id)) return FALSE;
  }
  GetWindowBackend().ForgetCursorImage(id);
  return TRUE;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  if (index != GCLP_HCURSOR || !IsWindow(hwnd)) return 0;
  const std::wstring cls = platform::GetWindowClassNameOf(hwnd);
  std::lock_guard<std::mutex> g(S().lock);
  auto it = S().classCursors.find(cls);
  return it == S().classCursors.end() ? 0 : reinterpret_cast<ULONG_PTR>(it->second);
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  if (index != GCLP_HCURSOR || !IsWindow(hwnd)) return 0;
  const std::wstring cls = platform::GetWindowClassNameOf(hwnd);
  std::lock_guard<std::mutex> g(S().lock);
  // The cursor belongs to the class name, so setting it through one window changes it for all
  // windows of that class. The first call creates an empty slot and returns 0.
  HCURSOR& slot = S().classCursors[cls];
  const auto old = reinterpret_cast<ULONG_PTR>(slot);
  slot = reinterpret_cast<HCURSOR>(value);
  return old;
}

namespace DuiLib {

HCURSOR CreateImageCursor(int width, int height, int hotX, int hotY, std::vector<std::uint32_t> pixels) {
  // Needs exactly one pixel per position, 1024 for a 32 by 32 picture, and a hot spot inside it,
  // here 0 to 31. The product is taken in size_t so that large sizes do not overflow int.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) ||
      hotX < 0 || hotY < 0 || hotX >= width || hotY >= height) {
    return nullptr;
  }
  auto image = std::make_shared<CursorImage>();
  image->width = width;
  image->height = height;
  image->hotX = hotX;
  image->hotY = hotY;
  image->pixels = std::move(pixels);
  std::lock_guard<std::mutex> g(S().lock);
  // Taken under the lock so that two threads cannot get the same id. It is set before the picture
  // enters the map, after which it is shared as const.
  image->id = S().nextCursorId++;
  S().imageCursors.emplace(image->id, image);
  return reinterpret_cast<HCURSOR>(image->id);
}

bool GetImageCursor(HCURSOR cursor, CursorImage* image) {
  std::lock_guard<std::mutex> g(S().lock);
  auto it = S().imageCursors.find(reinterpret_cast<std::uintptr_t>(cursor));
  if (it == S().imageCursors.end()) return false;
  // Hands out a full copy, which stays usable after DestroyCursor. A null image only asks whether
  // the cursor exists.
  if (image) *image = *it->second;
  return true;
}

}  // namespace DuiLib

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // Win32 uses the low four bits of a system command internally, so they are masked off:
      // 0xF063 is still SC_CLOSE, 0xF060.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          // Goes through WM_CLOSE rather than destroying directly, so the window's own procedure
          // can refuse or ask first.
          SendMessageW(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          return 0;
        default:
          return 0;
      }
    case WM_PAINT:
      // A window that does not paint must still drop its invalid area, or UpdateWindow would send
      // WM_PAINT again on each call.
      ValidateRect(hwnd, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      return HTCLIENT;
    default:
      return 0;
  }
}

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL) {
  if (!IsWindow(hwnd)) return FALSE;
  RECT client = ClientOf(hwnd);
  RECT part = client;
  // A rectangle wholly outside the client area is a success with nothing to repaint.
  if (rc && !DuiLib::RectIntersect(&part, *rc, client)) return TRUE;
  bool visible = GetWindowBackend().IsNativeWindowVisible(hwnd);
  bool post = false;
  {
    std::lock_guard<std::mutex> g(S().lock);
    WindowInfo* w = Info(hwnd);
    if (!w) return FALSE;
    // One rectangle stands for all invalid parts, so it may cover more than was asked: (0, 0, 10,
    // 10) and (50, 50, 60, 60) give (0, 0, 60, 60).
    w->update = w->hasUpdate ? DuiLib::RectUnion(w->update, part) : part;
    w->hasUpdate = true;
    // A hidden window only collects its area; ShowWindow invalidates it once it is visible.
    if (visible && !w->paintPosted) {
      w->paintPosted = true;
      post = true;
    }
  }
  if (post) PostMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rc) {
  std::lock_guard<std::mutex> g(S().lock);
  WindowInfo* w = Info(hwnd);
  if (!w) return FALSE;
  if (!rc) {
    w->hasUpdate = false;
    w->update = RECT{};
    return TRUE;
  }
  RECT covered;
  // A single rectangle cannot have a hole, so it is cleared only when rc covers it all. With (0,
  // 0, 100, 100) invalid, validating the upper half changes nothing.
  if (DuiLib::RectIntersect(&covered, w->update, *rc) && covered == w->update) {
    w->hasUpdate = false;
    w->update = RECT{};
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rc, BOOL) {
  std::lock_guard<std::mutex> g(S().lock);
  WindowInfo* w = Info(hwnd);
  if (!w || !w->hasUpdate) {
    if (rc) *rc = RECT{};
    return FALSE;
  }
  if (rc) *rc = w->update;
  return TRUE;
}

namespace DuiLib {
// The paint message of a window is being handled: the next invalidation posts a new one.
void NotePaintDispatched(HWND hwnd) {
  std::lock_guard<std::mutex> g(S().lock);
  // Until this is reset, InvalidateRect takes the message for still queued and posts no other, and
  // the window would stop repainting.
  if (WindowInfo* w = Info(hwnd)) w->paintPosted = false;
}
}  // namespace DuiLib

BOOL UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  // Sends past the queue, so the painting is done on return. A WM_PAINT posted earlier stays
  // queued and may find nothing invalid.
  if (GetUpdateRect(hwnd, nullptr, FALSE) && IsWindowVisible(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps || !IsWindow(hwnd)) return nullptr;
  RECT rc{};
  // With nothing invalid, as when an earlier pass already did the work, the whole client area is
  // painted.
  if (!GetUpdateRect(hwnd, &rc, FALSE)) rc = ClientOf(hwnd);
  // Validated before drawing rather than in EndPaint, so that an area invalidated while painting
  // is kept for the next pass.
  ValidateRect(hwnd, nullptr);
  ps->rcPaint = rc;
  ps->fErase = FALSE;
  ps->hdc = GetWindowBackend().BeginPaint(hwnd, rc);
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps || !IsWindow(hwnd)) return FALSE;
  GetWindowBackend().EndPaint(hwnd, ps->rcPaint);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  return GetWindowBackend().BeginDrawing(hwnd);
}

// The drawing shows up through EndDrawing, so each GetDC needs its ReleaseDC. The handle itself is
// only checked for null.
int ReleaseDC(HWND hwnd, HDC hdc) {
  if (!hdc || !IsWindow(hwnd)) return 0;
  GetWindowBackend().EndDrawing(hwnd);
  return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  if (!hdc) return static_cast<COLORREF>(-1);
  // COLORREF holds red in the lowest byte and the renderer wants it above green and blue:
  // 0x000000FF, pure red, becomes 0xFFFF0000. The alpha is set to opaque.
  DWORD argb = 0xFF000000 | (static_cast<DWORD>(GetRValue(color)) << 16) |
               (static_cast<DWORD>(GetGValue(color)) << 8) | GetBValue(color);
  hdc->FillRect(MakeRect(x, y, x + 1, y + 1), argb);
  return color;
}

// Finds or adds the monitor by its full rectangle. The first gets handle 1, as 0 means no monitor.
static HMONITOR MonitorFor(const RECT& rc) {
  RECT mon{};
  RECT work = GetWindowBackend().GetWorkArea(rc, &mon);
  std::lock_guard<std::mutex> g(S().lock);
  auto& list = S().monitors;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].first == mon) {
      // The work area is refreshed on each lookup, because panels can change while the monitor
      // stays the same.
      list[i].second = work;
      return reinterpret_cast<HMONITOR>(i + 1);
    }
  }
  list.emplace_back(mon, work);
  return reinterpret_cast<HMONITOR>(list.size());
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD) {
  // A handle that is no window gets the monitor at the screen origin.
  RECT rc = IsWindow(hwnd) ? GetWindowBackend().GetNativeWindowRect(hwnd) : MakeRect(0, 0, 1, 1);
  return MonitorFor(rc);
}

HMONITOR MonitorFromPoint(POINT pt, DWORD) { return MonitorFor(MakeRect(pt.x, pt.y, pt.x + 1, pt.y + 1)); }

HMONITOR MonitorFromRect(const RECT* rc, DWORD) { return MonitorFor(rc ? *rc : MakeRect(0, 0, 1, 1)); }

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  if (!info) return FALSE;
  std::lock_guard<std::mutex> g(S().lock);
  size_t i = reinterpret_cast<std::uintptr_t>(monitor);
  // Valid handles run from 1 to the list size; the entry is at the handle minus one.
  if (i == 0 || i > S().monitors.size()) return FALSE;
  info->rcMonitor = S().monitors[i - 1].first;
  info->rcWork = S().monitors[i - 1].second;
  // The primary monitor is the one whose corner is the origin of the screen coordinates.
  info->dwFlags = (info->rcMonitor.left == 0 && info->rcMonitor.top == 0) ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT, void* data, UINT) {
  if (action == SPI_GETWORKAREA && data) {
    *static_cast<RECT*>(data) = GetWindowBackend().GetWorkArea(MakeRect(0, 0, 1, 1), nullptr);
    return TRUE;
  }
  if (action == SPI_GETMOUSESPEED && data) {
    *static_cast<int*>(data) = 10;
    return TRUE;
  }
  return FALSE;
}

int GetSystemMetrics(int index) {
  RECT mon{};
  // All screen metrics describe the monitor at the origin. The virtual screen is given the same
  // size, in keeping with the answer of 1 for SM_CMONITORS.
  GetWindowBackend().GetWorkArea(MakeRect(0, 0, 1, 1), &mon);
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
      return mon.right - mon.left;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return mon.bottom - mon.top;
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN: {
      // The full-screen metrics leave out the panels, so they use the work area instead of the
      // monitor rectangle.
      RECT work = GetWindowBackend().GetWorkArea(MakeRect(0, 0, 1, 1), nullptr);
      return index == SM_CXFULLSCREEN ? work.right - work.left : work.bottom - work.top;
    }
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CMONITORS:
      return 1;
    default:
      return 0;
  }
}

UINT GetDoubleClickTime() { return 500; }

namespace DuiLib {
// A pointer press reached hwnd (the paint manager tells of every press): every visible topmost
// no-activate popup (WS_POPUP with WS_EX_TOPMOST | WS_EX_NOACTIVATE, never activated, so never
// told by WM_ACTIVATE) other than hwnd and its owners gets WM_KILLFOCUS (wParam hwnd), as a
// menu closes on a press outside it. The same popups get WM_KILLFOCUS when their owner (or, for
// a popup without owner, any window) loses the activation (SetActiveWindow).
void NotePointerPress(HWND hwnd) {
  for (HWND popup : NoActivatePopups(hwnd)) {
    bool owner = false;  // a press in a window the popup owns is no press outside it
    // Climbs from the pressed window through its owners: a press in a submenu owned by a menu
    // reaches that menu on the way up, so the menu stays open.
    for (HWND h = GetParent(hwnd); h && !owner; h = GetParent(h)) owner = h == popup;
    if (owner || !IsWindow(popup) || !IsWindowVisible(popup)) continue;
    SendMessageW(popup, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  }
}
}  // namespace DuiLib
