#include "platform/dui/sdl/sdl_backend.h"

#include <SDL.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/dui/sdl/sdl_x11.h"
#include "platform/dui/winuser.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace platform::dui {

namespace {

// IDC_* ids and the SDL cursors that look like them (IDC_UPARROW and IDC_ICON have none).
struct CursorRow {
  int idc;
  SDL_SystemCursor cursor;
};
constexpr CursorRow kCursors[] = {
    {IDC_ARROW, SDL_SYSTEM_CURSOR_ARROW},
    {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM},
    {IDC_WAIT, SDL_SYSTEM_CURSOR_WAIT},
    {IDC_CROSS, SDL_SYSTEM_CURSOR_CROSSHAIR},
    {IDC_UPARROW, SDL_SYSTEM_CURSOR_ARROW},
    {IDC_SIZE, SDL_SYSTEM_CURSOR_SIZEALL},
    {IDC_ICON, SDL_SYSTEM_CURSOR_ARROW},
    {IDC_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
    {IDC_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW},
    {IDC_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
    {IDC_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},
    {IDC_SIZEALL, SDL_SYSTEM_CURSOR_SIZEALL},
    {IDC_NO, SDL_SYSTEM_CURSOR_NO},
    {IDC_HAND, SDL_SYSTEM_CURSOR_HAND},
    {32650, SDL_SYSTEM_CURSOR_WAITARROW},  // IDC_APPSTARTING
};

SDL_HitTestResult SDLCALL HitTestOf(SDL_Window* window, const SDL_Point* area, void* data) {
  auto* backend = static_cast<CSdlWindowBackend*>(data);
  return area != nullptr && backend->CaptionPressGoesToWindowManager(window, area->x, area->y) ? SDL_HITTEST_DRAGGABLE
                                                                                               : SDL_HITTEST_NORMAL;
}

bool HasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

}  // namespace

CSdlWindowBackend::CSdlWindowBackend(const char* driver) {
  // SDL's defaults suit games, not a desktop tool: keep the desktop's compositor and screen
  // saver, let a first click on an inactive window act as on Windows, and leave SIGINT and
  // SIGTERM alone (SDL would turn them into a quit event that no window listens to).
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SDL would capture the pointer for its keyboard focus window at every press, whichever window
  // was pressed: a press in a window without the focus (a window of ours the user just clicked)
  // would send its moves, and a leave, to another one. The layer captures for the window pressed
  // (SetCapture).
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The software renderer's window surface goes to the X server as it is: on X11, SDL would
  // otherwise copy it through a hidden GL renderer, loading the GL driver (with Mesa's software
  // driver: some 60 MB resident and a thread per core) for every window.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Without a display and without a driver asked for, SDL would fall back to its offscreen
  // driver and the program would run with no window anyone can see.
  if (!driver && !HasEnv("SDL_VIDEODRIVER") && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY")) {
    m_error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return;
  }
  // An explicit driver wins over $SDL_VIDEODRIVER; without one the variable or SDL decides.
  if (driver) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
  else SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    m_error = SDL_GetError();
    return;
  }
  m_wakeEvent = SDL_RegisterEvents(1);
  m_ok = true;
  const std::string name = DriverName();
  m_x11 = name == "x11";
  m_sdlWait = name == "wayland";
  if (!m_sdlWait) {
    // One epoll set for the loop's whole life: each wait is a single call with nothing to set up.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_epollFd = epoll_create1(EPOLL_CLOEXEC);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = m_wakeFd;
    if (m_wakeFd < 0 || m_epollFd < 0 || epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &e) != 0) {
      m_error = "no eventfd or epoll set for the message loop's wait";
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      m_ok = false;
    }
  }
}

CSdlWindowBackend::~CSdlWindowBackend() {
  for (auto& [hwnd, w] : m_windows) {
    if (w->texture) SDL_DestroyTexture(w->texture);
    if (w->renderer) SDL_DestroyRenderer(w->renderer);
    if (w->window) SDL_DestroyWindow(w->window);
  }
  m_windows.clear();
  for (auto& [id, cursor] : m_cursors) SDL_FreeCursor(cursor);
  for (auto& [id, cursor] : m_imageCursors) SDL_FreeCursor(cursor);
  if (m_ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (m_epollFd >= 0) ::close(m_epollFd);
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

std::string CSdlWindowBackend::DriverName() const {
  const char* name = m_ok ? SDL_GetCurrentVideoDriver() : nullptr;
  return name ? name : "";
}

CSdlWindowBackend::Window* CSdlWindowBackend::Find(HWND hwnd) {
  auto it = m_windows.find(hwnd);
  return it == m_windows.end() ? nullptr : it->second.get();
}

CSdlWindowBackend::Window* CSdlWindowBackend::FindBySdlId(std::uint32_t windowId) {
  for (auto& [hwnd, w] : m_windows)
    if (SDL_GetWindowID(w->window) == windowId) return w.get();
  return nullptr;
}

bool CSdlWindowBackend::CreateNativeWindow(HWND hwnd, const DuiLib::NativeWindowParams& params) {
  if (!m_ok || !hwnd || Find(hwnd)) return false;
  auto w = std::make_unique<Window>();
  w->hwnd = hwnd;
  w->owner = params.parent;
  w->rc = params.rc;
  const int width = std::max<int>(1, params.rc.right - params.rc.left);
  const int height = std::max<int>(1, params.rc.bottom - params.rc.top);
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
  if (params.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  w->noActivate = (params.exStyle & WS_EX_NOACTIVATE) != 0;
  // A menu is placed by the program and never managed (override-redirect on X11); so is a tool
  // tip, which also never takes the focus and lets the pointer through. Every other window is one
  // a window manager manages, focuses and lets the user move.
  w->popup = params.menu;
  if (params.exStyle & WS_EX_TRANSPARENT) {
    flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR;
    w->toolTip = true;
    w->noActivate = true;
  } else if (params.menu) {
    flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_POPUP_MENU;
  } else if (params.exStyle & WS_EX_TOOLWINDOW) {
    flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY;
  }
  const std::string title = ToUtf8(params.title);
  w->window = SDL_CreateWindow(title.c_str(), params.rc.left, params.rc.top, width, height, flags);
  if (!w->window) {
    m_error = SDL_GetError();
    return false;
  }
  if (w->toolTip) {
    native::PassPointerThrough(w->window);
  } else if (!params.menu) {
    // A window that belongs to another one is its dialog (a popup window), its tool palette (a
    // tool window with a caption: the screen editor) or a window of its own kind kept above it.
    if (const Window* owner = Find(params.parent)) {
      native::OwnedRole role = native::OwnedRole::Normal;
      if ((params.exStyle & WS_EX_TOOLWINDOW) && (params.style & WS_CAPTION) == WS_CAPTION)
        role = native::OwnedRole::Utility;
      else if ((params.exStyle & WS_EX_TOOLWINDOW) || (params.style & WS_POPUP))
        role = native::OwnedRole::Dialog;
      native::SetOwner(w->window, owner->window, role);
    }
    // Where a window manager runs, a press on the window's caption is handed to it (it moves the
    // window as its own title bar would); the layer moves the window itself on a bare display.
    SDL_SetWindowHitTest(w->window, &HitTestOf, this);
  }
  // The surface is drawn by Cairo on the CPU; SDL's software renderer presents it without
  // loading a GL driver (less memory, the same pixels on every machine). SDL_RENDER_DRIVER
  // chooses another renderer where wanted.
  w->renderer = SDL_CreateRenderer(w->window, -1, SDL_GetHint(SDL_HINT_RENDER_DRIVER) ? 0 : SDL_RENDERER_SOFTWARE);
  if (!w->renderer) w->renderer = SDL_CreateRenderer(w->window, -1, 0);
  if (!w->renderer || !w->surface.Resize(width, height)) {
    m_error = SDL_GetError();
    if (w->renderer) SDL_DestroyRenderer(w->renderer);
    SDL_DestroyWindow(w->window);
    return false;
  }
  m_windows.emplace(hwnd, std::move(w));
  return true;
}

std::vector<HWND> CSdlWindowBackend::PopupsOtherThan(HWND hwnd) const {
  std::vector<HWND> popups;
  for (const auto& [h, w] : m_windows)
    if (w->popup && h != hwnd) popups.push_back(h);
  return popups;
}

void CSdlWindowBackend::DestroyNativeWindow(HWND hwnd) {
  auto it = m_windows.find(hwnd);
  if (it == m_windows.end()) return;
  Window& w = *it->second;
  if (m_capture == hwnd) ReleaseCapture();
  m_drawing.erase(hwnd);
  const HWND owner = w.owner;
  const bool hadFocus = IsNativeWindowVisible(hwnd) && !native::HasWindowManager(w.window) &&
                        native::HasInputFocus(w.window);
  if (w.texture) SDL_DestroyTexture(w.texture);
  SDL_DestroyRenderer(w.renderer);
  SDL_DestroyWindow(w.window);
  m_windows.erase(it);
  if (hadFocus) FocusAfterLeaving(hwnd, owner);
}

void CSdlWindowBackend::ShowNativeWindow(HWND hwnd, int showCmd) {
  Window* w = Find(hwnd);
  if (!w) return;
  const bool wasShown = IsNativeWindowVisible(hwnd);
  switch (showCmd) {
    case SW_HIDE: {
      const bool hadFocus = wasShown && !native::HasWindowManager(w->window) && native::HasInputFocus(w->window);
      SDL_HideWindow(w->window);
      if (hadFocus) FocusAfterLeaving(hwnd, w->owner);
      return;
    }
    case SW_MINIMIZE:
      SDL_MinimizeWindow(w->window);
      return;
    case SW_MAXIMIZE:
      SDL_ShowWindow(w->window);
      SDL_MaximizeWindow(w->window);
      break;
    case SW_RESTORE:
      SDL_ShowWindow(w->window);
      SDL_RestoreWindow(w->window);
      break;
    default: {
      // Without a window manager SDL gives every window it maps the keyboard focus: a tool tip
      // gives it straight back to where it was (the same connection, so no key can fall between
      // on the display's side of it).
      const std::uintptr_t focus = w->toolTip && !wasShown ? native::FocusedWindowId(w->window) : 0;
      SDL_ShowWindow(w->window);
      if (focus != 0 && focus != native::WindowId(w->window) && native::HasInputFocus(w->window)) {
        native::FocusWindowId(w->window, focus);
      }
      break;
    }
  }
  if (!wasShown && IsNativeWindowVisible(hwnd)) {
    // Mapped on top of everything: above its owner, but its own owned windows go back above it.
    w->stackedAt = ++m_stackCount;
    RaiseOwnedWindows(hwnd);
  }
  w->shownUnpresented = true;
  Present(*w);
}

bool CSdlWindowBackend::IsNativeWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (SDL_GetWindowFlags(w->window) & SDL_WINDOW_SHOWN) && !(SDL_GetWindowFlags(w->window) & SDL_WINDOW_HIDDEN);
}

bool CSdlWindowBackend::IsNativeWindowMinimized(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (SDL_GetWindowFlags(w->window) & SDL_WINDOW_MINIMIZED);
}

void CSdlWindowBackend::SetNativeWindowRect(HWND hwnd, const RECT& rc) {
  Window* w = Find(hwnd);
  if (!w) return;
  const int width = std::max<int>(1, rc.right - rc.left), height = std::max<int>(1, rc.bottom - rc.top);
  SDL_SetWindowPosition(w->window, rc.left, rc.top);
  SDL_SetWindowSize(w->window, width, height);
  const bool moved = rc.left != w->rc.left || rc.top != w->rc.top;
  const bool sized = width != w->rc.right - w->rc.left || height != w->rc.bottom - w->rc.top;
  // The program's own moves are reported at once; the system's later echo finds no change.
  if (sized) OnNativeResized(*w, width, height, SIZE_RESTORED);
  if (moved) OnNativeMoved(*w, rc.left, rc.top);
}

RECT CSdlWindowBackend::GetNativeWindowRect(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->rc : RECT{};
}

void CSdlWindowBackend::OnNativeResized(Window& w, int width, int height, WPARAM sizeType) {
  if (sizeType != SIZE_MINIMIZED) {
    const bool changed = width != w.rc.right - w.rc.left || height != w.rc.bottom - w.rc.top;
    w.rc.right = w.rc.left + width;
    w.rc.bottom = w.rc.top + height;
    w.surface.Resize(width, height);
    if (!changed && sizeType == SIZE_RESTORED) return;
  }
  const HWND hwnd = w.hwnd;
  SendMessageW(hwnd, WM_SIZE, sizeType, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  if (sizeType != SIZE_MINIMIZED && Find(hwnd)) DuiLib::WindowBackendInvalidated(hwnd, nullptr);
}

void CSdlWindowBackend::OnNativeMoved(Window& w, int x, int y) {
  if (x == w.rc.left && y == w.rc.top) return;
  const int width = w.rc.right - w.rc.left, height = w.rc.bottom - w.rc.top;
  w.rc = RECT{x, y, x + width, y + height};
  PostMessageW(w.hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void CSdlWindowBackend::SetNativeWindowTitle(HWND hwnd, const std::wstring& title) {
  if (Window* w = Find(hwnd)) SDL_SetWindowTitle(w->window, ToUtf8(title).c_str());
}

void CSdlWindowBackend::ActivateNativeWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  SDL_RaiseWindow(w->window);
  if (IsNativeWindowVisible(hwnd)) w->stackedAt = ++m_stackCount;
  RaiseOwnedWindows(hwnd);
  FocusNatively(*w);
}

bool CSdlWindowBackend::IsOwnedBy(const Window& w, HWND owner) {
  // Owners are created before the windows they own, so chains end; the bound guards a handle
  // used again.
  HWND h = w.owner;
  for (int depth = 0; h && depth < 16; ++depth) {
    if (h == owner) return true;
    const Window* o = Find(h);
    h = o ? o->owner : nullptr;
  }
  return false;
}

void CSdlWindowBackend::RaiseOwnedWindows(HWND owner) {
  if (!owner) return;
  // Every window the owner owns, its owned windows' own too, keeps its place among the others:
  // each is stacked above its owner already, so going up in the stacked order keeps it so.
  std::vector<Window*> owned;
  for (auto& [h, w] : m_windows)
    if (h != owner && IsOwnedBy(*w, owner) && IsNativeWindowVisible(h)) owned.push_back(w.get());
  std::sort(owned.begin(), owned.end(), [](const Window* a, const Window* b) { return a->stackedAt < b->stackedAt; });
  for (Window* w : owned) {
    native::RaiseWithoutActivating(w->window);
    w->stackedAt = ++m_stackCount;
  }
}

void CSdlWindowBackend::FocusNatively(Window& w) {
  if (w.noActivate || w.hwnd == m_focusedNatively || !IsNativeWindowVisible(w.hwnd)) return;
  if (native::HasWindowManager(w.window) || native::HasInputFocus(w.window)) return;
  SDL_SetWindowInputFocus(w.window);
}

void CSdlWindowBackend::FocusAfterLeaving(HWND gone, HWND owner) {
  for (int depth = 0; owner && depth < 16; ++depth) {
    Window* o = Find(owner);
    if (!o) break;
    if (!o->noActivate && IsNativeWindowVisible(owner)) {
      FocusNatively(*o);
      return;
    }
    owner = o->owner;
  }
  const HWND active = ::GetActiveWindow();
  if (Window* a = active != gone ? Find(active) : nullptr) FocusNatively(*a);
}

void CSdlWindowBackend::OnNativeFocusGained(Window& w) {
  // A focus event read late: the display has given the focus to another window of ours since (one
  // the program showed or focused while the event waited), whose own gain activates it. Acting on
  // this one would deactivate that window (a combo's list closed as it opened).
  const std::uintptr_t focus = native::FocusedWindowId(w.window);
  if (focus != 0 && focus != native::WindowId(w.window)) {
    for (const auto& [h, other] : m_windows)
      if (other.get() != &w && native::WindowId(other->window) == focus) return;
  }
  const HWND outer = m_focusedNatively;
  m_focusedNatively = w.hwnd;
  ::SetActiveWindow(w.hwnd);
  m_focusedNatively = outer;
}

void CSdlWindowBackend::OnPointerPressed(Window& w) {
  RaiseOwnedWindows(w.hwnd);
  // A disabled window (the owner of a modal window) is not activated by a click on Windows.
  if (::IsWindowEnabled(w.hwnd)) FocusNatively(w);
}

RECT CSdlWindowBackend::GetWorkArea(const RECT& rc, RECT* monitor) {
  SDL_Point centre{static_cast<int>((rc.left + rc.right) / 2), static_cast<int>((rc.top + rc.bottom) / 2)};
  int index = SDL_GetPointDisplayIndex(&centre);
  if (index < 0) index = 0;
  SDL_Rect usable{0, 0, 1920, 1080}, full{0, 0, 1920, 1080};
  if (SDL_GetDisplayBounds(index, &full) != 0) full = SDL_Rect{0, 0, 1920, 1080};
  if (SDL_GetDisplayUsableBounds(index, &usable) != 0) usable = full;
  if (monitor) *monitor = RECT{full.x, full.y, full.x + full.w, full.y + full.h};
  return RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
}

POINT CSdlWindowBackend::GetCursorPos() {
  // SDL's global position is a cache that only the input devices' own events renew: a pointer
  // warped by a program (xdotool's moves) leaves it where it was. The display knows.
  native::PointerState pointer;
  for (const auto& [hwnd, w] : m_windows)
    if (native::QueryPointer(w->window, &pointer)) return POINT{pointer.x, pointer.y};
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  return POINT{x, y};
}

void CSdlWindowBackend::SetCursorPos(POINT pt) {
  if (SDL_WarpMouseGlobal(static_cast<int>(pt.x), static_cast<int>(pt.y)) != 0) {
    OutputDebugStringW(L"SetCursorPos: the display does not move the pointer\n");
  }
}

void CSdlWindowBackend::SetCursorShape(HWND hwnd, int cursorId) {
  if (!Find(hwnd)) return;
  SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
  for (const CursorRow& row : kCursors)
    if (row.idc == cursorId) shape = row.cursor;
  auto it = m_cursors.find(shape);
  if (it == m_cursors.end()) {
    SDL_Cursor* cursor = SDL_CreateSystemCursor(shape);
    if (!cursor) return;
    it = m_cursors.emplace(shape, cursor).first;
  }
  if (SDL_GetCursor() != it->second) SDL_SetCursor(it->second);
}

void CSdlWindowBackend::SetCursorImage(HWND hwnd, const DuiLib::CursorImage& image) {
  if (!Find(hwnd)) return;
  auto it = m_imageCursors.find(image.id);
  if (it == m_imageCursors.end()) {
    // SDL copies the pixels into the cursor; the surface only lends them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(image.pixels.data()),
                                                              image.width, image.height, 32, image.width * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
    SDL_FreeSurface(surface);
    if (!cursor) {
      SetCursorShape(hwnd, IDC_ARROW);
      return;
    }
    it = m_imageCursors.emplace(image.id, cursor).first;
  }
  if (SDL_GetCursor() != it->second) SDL_SetCursor(it->second);
}

void CSdlWindowBackend::ForgetCursorImage(std::uintptr_t id) {
  auto it = m_imageCursors.find(id);
  if (it == m_imageCursors.end()) return;
  // SDL puts its default cursor back when the current one is freed.
  SDL_FreeCursor(it->second);
  m_imageCursors.erase(it);
}

void CSdlWindowBackend::SetCapture(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  m_capture = hwnd;
  // SDL captures only for its keyboard focus window, which need not be the one pressed. On X11
  // the press's own grab brings the pointer's events to the window pressed, and the pointer is
  // followed beyond what SDL reports (FollowCapturedPointer); the display's own events tell the
  // buttons held at each of them.
  if (!m_x11) {
    SDL_CaptureMouse(SDL_TRUE);
    return;
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  native::PointerState pointer;
  m_capturedPointer = native::QueryPointer(w->window, &pointer) ? POINT{pointer.x, pointer.y} : POINT{-1, -1};
}

void CSdlWindowBackend::ReleaseCapture() {
  if (!m_capture) return;
  m_capture = nullptr;
  if (!m_x11) SDL_CaptureMouse(SDL_FALSE);
  else SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

bool CSdlWindowBackend::FollowingCapture() const {
  return m_x11 && m_capture && (SDL_GetMouseState(nullptr, nullptr) & ~m_releasesSent) != 0;
}

namespace {

// The mouse buttons whose releases the capture window may miss: SDL's mask, whether the display
// has the button down, the display's number of the button and the window's release message.
struct CapturedButton {
  Uint32 sdlMask;
  bool (*held)(const native::PointerState&);
  int number;
  UINT release;
};
constexpr CapturedButton kCapturedButtons[] = {
    {SDL_BUTTON_LMASK, [](const native::PointerState& p) { return p.left; }, 1, WM_LBUTTONUP},
    {SDL_BUTTON_MMASK, [](const native::PointerState& p) { return p.middle; }, 2, WM_MBUTTONUP},
    {SDL_BUTTON_RMASK, [](const native::PointerState& p) { return p.right; }, 3, WM_RBUTTONUP},
};

WPARAM KeysOf(const native::PointerState& pointer) {
  WPARAM keys = 0;
  if (pointer.left) keys |= MK_LBUTTON;
  if (pointer.right) keys |= MK_RBUTTON;
  if (pointer.middle) keys |= MK_MBUTTON;
  if (pointer.shift) keys |= MK_SHIFT;
  if (pointer.control) keys |= MK_CONTROL;
  return keys;
}

}  // namespace

void CSdlWindowBackend::FollowCapturedPointer(const native::PointerState& pointer, bool moves) {
  Window* w = m_capture ? Find(m_capture) : nullptr;
  if (!w) return;
  const POINT at{pointer.x - w->rc.left, pointer.y - w->rc.top};
  const LPARAM point =
      MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(at.x)), static_cast<WORD>(static_cast<SHORT>(at.y)));
  // A button SDL holds down that the display has up was released where SDL did not see it: the
  // window hears it now, before what came after it; SDL hears of it too (its button state), and
  // the button-up that it then reports is not passed on again.
  const Uint32 sdlHeld = SDL_GetMouseState(nullptr, nullptr) & ~m_releasesSent;
  for (const CapturedButton& b : kCapturedButtons) {
    if (!(sdlHeld & b.sdlMask) || b.held(pointer)) continue;
    m_releasesSent |= b.sdlMask;
    native::SendButtonRelease(w->window, b.number, at.x, at.y);
    PostMessageW(w->hwnd, b.release, KeysOf(pointer), point);
  }
  if (!moves || (pointer.x == m_capturedPointer.x && pointer.y == m_capturedPointer.y)) return;
  m_capturedPointer = POINT{pointer.x, pointer.y};
  // Inside the window SDL reports the moves itself, in their order.
  const bool inside = at.x >= 0 && at.y >= 0 && at.x < w->rc.right - w->rc.left && at.y < w->rc.bottom - w->rc.top;
  if (!inside) PostMessageW(w->hwnd, WM_MOUSEMOVE, KeysOf(pointer), point);
}

void CSdlWindowBackend::OnDisplayEvent(const void* message) {
  native::PointerState pointer;
  if (m_capture && native::PointerStateOf(message, &pointer)) FollowCapturedPointer(pointer, false);
}

bool CSdlWindowBackend::TakeSentRelease(std::uint8_t button) {
  const Uint32 mask = SDL_BUTTON(button);
  if (!(m_releasesSent & mask)) return false;
  m_releasesSent &= ~mask;
  return true;
}

bool CSdlWindowBackend::CaptionPressGoesToWindowManager(SDL_Window* window, int x, int y) {
  Window* w = nullptr;
  for (auto& [hwnd, candidate] : m_windows)
    if (candidate->window == window) w = candidate.get();
  if (w == nullptr || m_capture || !::IsWindowEnabled(w->hwnd)) return false;
  const LPARAM at = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(w->rc.left + x)),
                               static_cast<WORD>(static_cast<SHORT>(w->rc.top + y)));
  // The window manager is asked last: the hit test runs at every press, and asking the display
  // is a round trip.
  return ::SendMessageW(w->hwnd, WM_NCHITTEST, 0, at) == HTCAPTION && native::HasWindowManager(window);
}

DuiLib::IRenderer* CSdlWindowBackend::GetRenderer(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? &w->surface : nullptr;
}

CCairoRenderer* CSdlWindowBackend::SurfaceOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? &w->surface : nullptr;
}

DuiLib::IRenderer* CSdlWindowBackend::BeginPaint(HWND hwnd, const RECT& rcPaint) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  w->surface.Resize(w->rc.right - w->rc.left, w->rc.bottom - w->rc.top);
  w->surface.BeginPass(rcPaint);
  return &w->surface;
}

bool CSdlWindowBackend::EnsureTexture(Window& w) {
  const int width = w.surface.Width(), height = w.surface.Height();
  if (w.texture && w.textureWidth == width && w.textureHeight == height) return true;
  if (w.texture) SDL_DestroyTexture(w.texture);
  // ARGB8888 is Cairo's ARGB32 word layout; the window is opaque, so premultiplication is moot.
  w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!w.texture) return false;
  SDL_SetTextureBlendMode(w.texture, SDL_BLENDMODE_NONE);
  w.textureWidth = width;
  w.textureHeight = height;
  // A new texture holds nothing: upload the whole surface once.
  cairo_surface_t* s = w.surface.Surface();
  cairo_surface_flush(s);
  SDL_UpdateTexture(w.texture, nullptr, cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s));
  m_uploadedPixels += static_cast<std::uint64_t>(width) * height;
  return true;
}

void CSdlWindowBackend::EndPaint(HWND hwnd, const RECT& rcPaint) {
  Window* w = Find(hwnd);
  if (!w) return;
  w->surface.EndPass();
  const bool fresh = !w->texture || w->textureWidth != w->surface.Width() || w->textureHeight != w->surface.Height();
  if (!EnsureTexture(*w)) return;
  if (!fresh) {
    const RECT r = Intersect(rcPaint, RECT{0, 0, w->surface.Width(), w->surface.Height()});
    if (r.right > r.left && r.bottom > r.top) {
      cairo_surface_t* s = w->surface.Surface();
      const int stride = cairo_image_surface_get_stride(s);
      const unsigned char* data = cairo_image_surface_get_data(s) + r.top * stride + r.left * 4;
      const SDL_Rect area{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                          static_cast<int>(r.bottom - r.top)};
      SDL_UpdateTexture(w->texture, &area, data, stride);
      m_uploadedPixels += static_cast<std::uint64_t>(area.w) * area.h;
    }
  }
  Present(*w);
}

DuiLib::IRenderer* CSdlWindowBackend::BeginDrawing(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  w->surface.Resize(w->rc.right - w->rc.left, w->rc.bottom - w->rc.top);
  m_drawing.insert(hwnd);
  return &w->surface;
}

void CSdlWindowBackend::EndDrawing(HWND hwnd) {
  m_drawing.erase(hwnd);
  if (Window* w = Find(hwnd)) EndPaint(hwnd, ClientRect(*w));
}

void CSdlWindowBackend::Present(Window& w) {
  if (!w.texture) return;
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  SDL_RenderPresent(w.renderer);
  ++m_presents;
  if (w.shownUnpresented) {
    // Start-up measurements wait for this line.
    w.shownUnpresented = false;
    const std::string line = std::string("SDL backend: first frame after show presented: ") +
                             SDL_GetWindowTitle(w.window) + "\n";
    OutputDebugStringA(line.c_str());
  }
}

std::vector<std::uint32_t> CSdlWindowBackend::ReadPresentedPixels(HWND hwnd, int* width, int* height) {
  std::vector<std::uint32_t> pixels;
  Window* w = Find(hwnd);
  if (!w || !w->texture) return pixels;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(w->renderer, &ow, &oh);
  if (ow != w->textureWidth || oh != w->textureHeight) return pixels;
  SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
  pixels.resize(static_cast<std::size_t>(ow) * oh);
  if (SDL_RenderReadPixels(w->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), ow * 4) != 0) {
    pixels.clear();
    return pixels;
  }
  SDL_RenderPresent(w->renderer);
  if (width) *width = ow;
  if (height) *height = oh;
  return pixels;
}

bool CSdlWindowBackend::WriteScreenshot(HWND hwnd, const std::string& path) {
  Window* w = Find(hwnd);
  return w && WriteScreenshotPng(w->surface, path);
}

void CSdlWindowBackend::InjectEvent(const SDL_Event& event) {
  SDL_Event copy = event;
  SDL_PushEvent(&copy);
  Wake();
}

namespace {

// After the display's events were read, SDL finishes some of them only at a later pump (a focus
// change waits 200 ms for the one that may follow it): one more pump comes this long after.
constexpr std::uint64_t kFollowUpPumpMs = 250;
// While a drag holds the pointer, the display is asked for it this often (FollowCapturedPointer).
constexpr int kCapturePollMs = 10;

}  // namespace

bool CSdlWindowBackend::WatchDisplay() {
  if (m_display) return true;
  if (!m_x11) return false;
  // SDL's connection is reached through a window; the first one tells it.
  for (auto& [hwnd, w] : m_windows) {
    int fd = -1;
    void* display = native::DisplayConnection(w->window, &fd);
    if (display == nullptr) continue;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    if (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &e) != 0) return false;
    m_display = display;
    m_displayFd = fd;
    return true;
  }
  return false;
}

bool CSdlWindowBackend::PumpDue() {
  // Without the connection (no window yet, another driver) SDL's pump reads no descriptor.
  if (!m_display || FollowingCapture()) return true;
  if (m_displayReadable || native::EventsQueued(m_display)) return true;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  // A loop that peeks without waiting (a nested PeekMessage loop) learns here of what the display
  // sent: the wait, which watches the connection, does not run between its passes.
  pollfd connection{m_displayFd, POLLIN, 0};
  if (::poll(&connection, 1, 0) > 0) m_displayReadable = true;
  if (m_displayReadable) return true;
  return m_followUpPumpAt != 0 && SDL_GetTicks64() >= m_followUpPumpAt;
}

void CSdlWindowBackend::Wait(DWORD timeoutMs) {
  if (!m_ok) return;
  ++m_waits;
  // What is drawn outside paint passes shows before the loop sleeps, not only when the drawing
  // ends (a stroke shows while the button is held).
  for (HWND hwnd : std::vector<HWND>(m_drawing.begin(), m_drawing.end())) {
    if (Window* w = Find(hwnd)) EndPaint(hwnd, ClientRect(*w));
  }
  if (m_sdlWait) {
    // Returns when an event is queued (a pushed wake event included) or the time-out passes.
    if (timeoutMs == INFINITE) SDL_WaitEvent(nullptr);
    else SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF)));
    return;
  }
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  if (WatchDisplay()) {
    // Requests made since the last send go out; what came on the way is read, and events so
    // queued are not waited for.
    native::SendRequests(m_display, &m_sentRequests);
    if (native::EventsQueued(m_display)) return;
  }
  int timeout = timeoutMs == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF));
  if (FollowingCapture() && (timeout < 0 || timeout > kCapturePollMs)) timeout = kCapturePollMs;
  if (m_followUpPumpAt != 0) {
    const std::uint64_t now = SDL_GetTicks64();
    const int untilFollowUp = now >= m_followUpPumpAt ? 0 : static_cast<int>(m_followUpPumpAt - now);
    if (timeout < 0 || untilFollowUp < timeout) timeout = untilFollowUp;
  }
  epoll_event ready[2];
  const int count = epoll_wait(m_epollFd, ready, 2, timeout);
  for (int i = 0; i < count; ++i) {
    if (ready[i].data.fd == m_displayFd) {
      m_displayReadable = true;
    } else {
      std::uint64_t value = 0;
      while (::read(m_wakeFd, &value, sizeof value) < 0 && errno == EINTR) {
      }
    }
  }
}

void CSdlWindowBackend::Wake() {
  if (!m_ok) return;
  if (m_sdlWait) {
    SDL_Event e{};
    e.type = m_wakeEvent;
    SDL_PushEvent(&e);
    return;
  }
  const std::uint64_t one = 1;
  // A full counter (never in practice) still leaves the descriptor readable.
  while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void CSdlWindowBackend::Pump() {
  if (!m_ok || !PumpDue()) return;
  const bool displayRead = m_displayReadable || native::EventsQueued(m_display);
  m_displayReadable = false;
  const std::uint64_t now = SDL_GetTicks64();
  if (displayRead) m_followUpPumpAt = now + kFollowUpPumpMs;
  else if (m_followUpPumpAt != 0 && now >= m_followUpPumpAt) m_followUpPumpAt = 0;
  // Each poll cycle of SDL pumps the driver once.
  SDL_Event e;
  auto translate = [&] {
    while (SDL_PollEvent(&e) == 1) {
      if (e.type == m_wakeEvent) continue;
      TranslateSdlEvent(*this, e);
    }
  };
  translate();
  if (!FollowingCapture()) return;
  native::PointerState pointer;
  const Window* w = Find(m_capture);
  if (w == nullptr || !native::QueryPointer(w->window, &pointer)) return;
  // The events that came before the display's answer go first.
  translate();
  if (FollowingCapture()) FollowCapturedPointer(pointer, true);
}

}  // namespace platform::dui
