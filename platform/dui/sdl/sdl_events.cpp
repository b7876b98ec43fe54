// SDL events into window messages: the one place where native input becomes the layer's input.
#include <SDL.h>

#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/sdl_x11.h"
#include "platform/dui/winuser.h"
#include "platform/win/winshell.h"

namespace platform::dui {

namespace {

constexpr WPARAM kMkXButton1 = 0x0020;  // MK_XBUTTON1
constexpr WPARAM kMkXButton2 = 0x0040;  // MK_XBUTTON2
constexpr WORD kXButton1 = 1;
constexpr WORD kXButton2 = 2;

// Scan codes and the virtual-key codes of the keys the program knows (letters, digits, function
// and keypad digit keys are computed below). The scan code keeps a key's place whatever the
// keyboard layout, as the key capture expects.
struct KeyRow {
  SDL_Scancode scancode;
  WPARAM vk;
};
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
};

}  // namespace

// The virtual-key code of a scan code; 0 for keys the program has no code for.
WPARAM VirtualKeyOf(int scancode) {
  const auto sc = static_cast<SDL_Scancode>(scancode);
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD1 + (sc - SDL_SCANCODE_KP_1);
  if (sc == SDL_SCANCODE_KP_0) return VK_NUMPAD0;
  for (const KeyRow& row : kKeys)
    if (row.scancode == sc) return row.vk;
  return 0;
}

namespace {

WPARAM MouseKeys(Uint32 buttons) {
  WPARAM mk = 0;
  if (buttons & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) mk |= MK_MBUTTON;
  if (buttons & SDL_BUTTON_X1MASK) mk |= kMkXButton1;
  if (buttons & SDL_BUTTON_X2MASK) mk |= kMkXButton2;
  const SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) mk |= MK_SHIFT;
  if (mod & KMOD_CTRL) mk |= MK_CONTROL;
  return mk;
}

LPARAM Point(int x, int y) { return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y))); }

// True when hwnd is one of the backend's popup windows (menus).
bool IsPopup(CSdlWindowBackend& backend, HWND hwnd) {
  const auto* w = hwnd ? backend.Find(hwnd) : nullptr;
  return w && w->popup;
}

void ButtonEvent(CSdlWindowBackend& backend, const SDL_MouseButtonEvent& b, bool down) {
  auto* w = backend.FindBySdlId(b.windowID);
  // A release the capture window has had already (the backend saw SDL miss it); a press ends
  // the wait for such a release in any case.
  if (backend.TakeSentRelease(b.button) && !down) return;
  HWND target = backend.CaptureWindow() ? backend.CaptureWindow() : (w ? w->hwnd : nullptr);
  if (!target || b.which == SDL_TOUCH_MOUSEID) return;
  int x = b.x, y = b.y;
  if (w && target != w->hwnd) {
    // Captured by another window: coordinates relative to that window.
    const RECT from = backend.GetNativeWindowRect(w->hwnd), to = backend.GetNativeWindowRect(target);
    x += from.left - to.left;
    y += from.top - to.top;
  } else if (!w) {
    // Outside every window of ours (a release at the end of a drag): SDL's point is the last one
    // it saw inside; the capture window hears where the pointer is.
    const POINT at = backend.GetCursorPos();
    const RECT to = backend.GetNativeWindowRect(target);
    x = at.x - to.left;
    y = at.y - to.top;
  }
  // Popup menus never get the keyboard focus from the window manager, so they would never
  // hear that the user went elsewhere: a press in another window tells them as a focus loss.
  if (down) {
    for (HWND popup : backend.PopupsOtherThan(w ? w->hwnd : nullptr)) PostMessageW(popup, WM_KILLFOCUS, 0, 0);
    // The layer activated the menu, but the window pressed kept the native focus, so no focus
    // event will come: activate the pressed window here, which deactivates (ends) the menu. A
    // disabled window (the owner of a modal one) is not activated by a click.
    if (w && !w->popup && IsPopup(backend, GetActiveWindow()) && IsWindowEnabled(w->hwnd)) SetActiveWindow(w->hwnd);
    if (w) backend.OnPointerPressed(*w);
  }
  // A second press within the double-click time is a double click (Windows: down, up, dblclk, up).
  const bool dbl = down && b.clicks >= 2 && b.clicks % 2 == 0;
  UINT msg = 0;
  WPARAM extra = 0;
  switch (b.button) {
    case SDL_BUTTON_LEFT: msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
    case SDL_BUTTON_X1: msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; extra = static_cast<WPARAM>(kXButton1) << 16; break;
    case SDL_BUTTON_X2: msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; extra = static_cast<WPARAM>(kXButton2) << 16; break;
    default: return;
  }
  PostMessageW(target, msg, MouseKeys(SDL_GetMouseState(nullptr, nullptr)) | extra, Point(x, y));
}

// The window of the backend that has SDL's keyboard focus; null when none has it.
CSdlWindowBackend::Window* FocusedWindow(CSdlWindowBackend& backend) {
  SDL_Window* focus = SDL_GetKeyboardFocus();
  return focus ? backend.FindBySdlId(SDL_GetWindowID(focus)) : nullptr;
}

void WindowEvent(CSdlWindowBackend& backend, const SDL_WindowEvent& e) {
  auto* w = backend.FindBySdlId(e.windowID);
  if (!w) return;
  const HWND hwnd = w->hwnd;
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const Uint32 flags = SDL_GetWindowFlags(w->window);
      backend.OnNativeResized(*w, e.data1, e.data2, (flags & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED : SIZE_RESTORED);
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED: {
      const RECT rc = backend.GetNativeWindowRect(hwnd);
      backend.OnNativeResized(*w, rc.right - rc.left, rc.bottom - rc.top, SIZE_MINIMIZED);
      break;
    }
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
      int width = 0, height = 0;
      SDL_GetWindowSize(w->window, &width, &height);
      SendMessageW(hwnd, WM_SIZE, e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                   MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
      break;
    }
    case SDL_WINDOWEVENT_MOVED:
      backend.OnNativeMoved(*w, e.data1, e.data2);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      backend.Present(*w);
      break;
    case SDL_WINDOWEVENT_LEAVE:
      if (backend.CaptureWindow() != hwnd) PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // A tool tip's focus is the display's passing whim (ShowNativeWindow gives it back).
      if (w->toolTip) break;
      // A window that takes no activation is never activated, though the display may give it
      // the focus as it appears (X without a window manager focuses every window SDL maps).
      if (w->noActivate) break;
      // The layer's activation sends WM_ACTIVATE, WM_KILLFOCUS to the window that had the
      // focus and WM_SETFOCUS to this one.
      backend.OnNativeFocusGained(*w);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      if (w->toolTip) break;
      // A loss the display has undone since (a tool tip that took the focus as it appeared gave
      // it straight back): the window has the display's focus now (asked of the display itself),
      // and nothing changed.
      if (native::WindowId(w->window) != 0 && native::HasInputFocus(w->window)) break;
      // The focus went to a window of ours that takes no activation (a popup appearing): the
      // program keeps its activation and its popups stay; the focus comes back here, where the
      // keys are typed.
      const auto* focused = FocusedWindow(backend);
      if (focused && focused->noActivate) {
        SDL_SetWindowInputFocus(w->window);
        break;
      }
      // The focus went to another window of ours (a menu or a combo's list appearing: X without a
      // window manager focuses every window SDL maps; a window clicked): its gain follows and
      // activates it, which deactivates the window active now as Windows does. Its own
      // appearance is no press outside it.
      if (focused && focused != w) break;
      // The focus went to another program, or nowhere: the menus hear it as a press elsewhere,
      // and the window the layer holds active, this one or a menu of ours, is deactivated as
      // Windows does when the program loses activation.
      for (HWND popup : backend.PopupsOtherThan(hwnd)) PostMessageW(popup, WM_KILLFOCUS, 0, 0);
      const HWND active = GetActiveWindow();
      if (active == hwnd || IsPopup(backend, active)) SetActiveWindow(nullptr);
      break;
    }
    case SDL_WINDOWEVENT_HIT_TEST:
      // A press on the caption that the window manager took to move the window: no button
      // message comes, but it is a press in this window for the menus open elsewhere and for the
      // windows this one owns.
      for (HWND popup : backend.PopupsOtherThan(hwnd)) PostMessageW(popup, WM_KILLFOCUS, 0, 0);
      backend.OnPointerPressed(*w);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // The window manager's close is the system menu's close: the window decides what it does
      // (the default turns it into WM_CLOSE; the main window hides to the tray).
      SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    default:
      break;
  }
}

// The window that has keyboard focus, or the one the event names; a key the display gave a tool
// tip goes to the window the tip belongs to.
HWND KeyTarget(CSdlWindowBackend& backend, Uint32 windowId) {
  if (auto* w = backend.FindBySdlId(windowId)) return w->toolTip && w->owner ? w->owner : w->hwnd;
  if (SDL_Window* focus = SDL_GetKeyboardFocus())
    if (auto* w = backend.FindBySdlId(SDL_GetWindowID(focus))) return w->hwnd;
  return nullptr;
}

}  // namespace

void TranslateSdlEvent(CSdlWindowBackend& backend, const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;
      auto* w = backend.FindBySdlId(event.motion.windowID);
      HWND target = backend.CaptureWindow() ? backend.CaptureWindow() : (w ? w->hwnd : nullptr);
      if (!target) return;
      int x = event.motion.x, y = event.motion.y;
      if (w && target != w->hwnd) {
        const RECT from = backend.GetNativeWindowRect(w->hwnd), to = backend.GetNativeWindowRect(target);
        x += from.left - to.left;
        y += from.top - to.top;
      }
      PostMessageW(target, WM_MOUSEMOVE, MouseKeys(event.motion.state), Point(x, y));
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      ButtonEvent(backend, event.button, event.type == SDL_MOUSEBUTTONDOWN);
      return;
    case SDL_MOUSEWHEEL: {
      auto* w = backend.FindBySdlId(event.wheel.windowID);
      if (!w || event.wheel.y == 0) return;
      // Where the wheel turned, on the screen: the event's own point in the window (SDL's global
      // position is a cache that goes stale).
      const int sx = static_cast<int>(w->rc.left) + event.wheel.mouseX,
                sy = static_cast<int>(w->rc.top) + event.wheel.mouseY;
      int delta = event.wheel.y * WHEEL_DELTA;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
      const WPARAM wp = MAKEWPARAM(static_cast<WORD>(MouseKeys(SDL_GetMouseState(nullptr, nullptr))),
                                   static_cast<WORD>(static_cast<SHORT>(delta)));
      PostMessageW(w->hwnd, WM_MOUSEWHEEL, wp, Point(sx, sy));
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const HWND target = KeyTarget(backend, event.key.windowID);
      const WPARAM vk = VirtualKeyOf(event.key.keysym.scancode);
      if (!target || !vk) return;
      const bool down = event.type == SDL_KEYDOWN;
      const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
      // lParam as Windows fills it: repeat count 1, scan code, previous state, transition.
      LPARAM lp = 1 | (static_cast<LPARAM>(event.key.keysym.scancode & 0xFF) << 16);
      if (event.key.repeat || !down) lp |= LPARAM{1} << 30;
      if (!down) lp |= LPARAM{1} << 31;
      const UINT msg = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
      PostMessageW(target, msg, vk, lp);
      // Keys that type a control character get their WM_CHAR here; printable text comes as text input.
      if (down && !alt && (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)) PostMessageW(target, WM_CHAR, vk, lp);
      return;
    }
    case SDL_TEXTINPUT: {
      const HWND target = KeyTarget(backend, event.text.windowID);
      if (!target) return;
      for (wchar_t c : platform::FromUtf8(event.text.text)) PostMessageW(target, WM_CHAR, static_cast<WPARAM>(c), 1);
      return;
    }
    case SDL_WINDOWEVENT:
      WindowEvent(backend, event.window);
      return;
    case SDL_SYSWMEVENT:
      backend.OnDisplayEvent(event.syswm.msg);
      return;
    case SDL_DISPLAYEVENT: {
      // A display came, went or turned: every window hears of it as a display change, with the
      // first display's colour depth and size as Windows gives them.
      SDL_DisplayMode mode{};
      if (SDL_GetDesktopDisplayMode(0, &mode) != 0) mode = SDL_DisplayMode{};
      const WPARAM bits = mode.format ? SDL_BITSPERPIXEL(mode.format) : 32;
      PostMessageW(HWND_BROADCAST, WM_DISPLAYCHANGE, bits, Point(mode.w, mode.h));
      return;
    }
    default:
      return;
  }
}

}  // namespace platform::dui
