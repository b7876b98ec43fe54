/*
 * Asks the X server behind an SDL window about focus, pointer and window manager, and sends it
 * requests of its own. The functions that take an SDL window get its display and X window through
 * X11Of; when that fails, as under another video driver, questions get a fallback answer and
 * requests do nothing, just as in a build without X11. Xlib buffers its output, so each request
 * made here ends in a flush. DisplayConnection hands out the connection as an opaque pointer,
 * which EventsQueued and SendRequests take back.
 */
#include "platform/dui/sdl/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#endif

namespace platform::dui::native {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The window's X display and window; false for a window of another driver.
bool X11Of(SDL_Window* window, Display** display, ::Window* xwindow) {
  if (window == nullptr) return false;
  SDL_SysWMinfo info;
  // SDL reads the version to learn which layout of the struct the caller was built with; it must
  // be filled in before the call, or the call fails.
  SDL_VERSION(&info.version);
  // The driver's data lies in a union, so the x11 members mean something only after the subsystem
  // check.
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return *display != nullptr && *xwindow != 0;
}

// The pointer at the screen point (x, y) with the buttons and modifiers of the state mask.
PointerState PointerAt(int x, int y, unsigned int mask) {
  // Example: mask 0x105 is Button1Mask (0x100), ControlMask (0x4) and ShiftMask (0x1), which gives
  // left, control and shift.
  PointerState state;
  state.x = x;
  state.y = y;
  state.left = (mask & Button1Mask) != 0;
  state.middle = (mask & Button2Mask) != 0;
  state.right = (mask & Button3Mask) != 0;
  state.shift = (mask & ShiftMask) != 0;
  state.control = (mask & ControlMask) != 0;
  return state;
}
#endif

}  // namespace

bool HasWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, &display, &xwindow)) return true;
  // True means look up without creating: None says that nobody on this server has ever used the
  // name, so no manager can have set the property.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool managed = false;
  // The call also returns Success for a property that does not exist, with type None and no items,
  // hence the check of type, format and count.
  if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                         &after, &data) == Success) {
    managed = type == XA_WINDOW && format == 32 && items == 1;
  }
  if (data != nullptr) XFree(data);
  return managed;
#else
  (void)window;
  return true;
#endif
}

void RaiseWithoutActivating(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, &display, &xwindow)) return;
  // Changes the stacking order only; SDL_RaiseWindow would ask for the input focus as well.
  XRaiseWindow(display, xwindow);
  XFlush(display);
#else
  (void)window;
#endif
}

bool HasInputFocus(SDL_Window* window) {
  // An X window is compared with the server's present answer, since SDL's own record changes only
  // as it handles events. Id 0 means no X window, and then SDL's record decides.
  if (const std::uintptr_t id = WindowId(window)) return FocusedWindowId(window) == id;
  return window != nullptr && SDL_GetKeyboardFocus() == window;
}

std::uintptr_t WindowId(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (X11Of(window, &display, &xwindow)) return static_cast<std::uintptr_t>(xwindow);
#else
  (void)window;
#endif
  return 0;
}

// The window only serves to find the display: the id returned may belong to another program. 0
// stands for no focused window as well as for another driver.
std::uintptr_t FocusedWindowId(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (X11Of(window, &display, &xwindow)) {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot (1) names no window.
    return focus == None || focus == PointerRoot ? 0 : static_cast<std::uintptr_t>(focus);
  }
#else
  (void)window;
#endif
  return 0;
}

void FocusWindowId(SDL_Window* window, std::uintptr_t id) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (id == 0 || !X11Of(window, &display, &xwindow)) return;
  // The target must be viewable at this moment, or the server answers with a BadMatch error. If it
  // is hidden later, the focus falls to its parent.
  XSetInputFocus(display, static_cast<::Window>(id), RevertToParent, CurrentTime);
  XFlush(display);
#else
  (void)window;
  (void)id;
#endif
}

void PassPointerThrough(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  int event = 0, error = 0;
  if (!X11Of(window, &display, &xwindow) || !XShapeQueryExtension(display, &event, &error)) return;
  // No rectangle: the window takes no pointer input anywhere.
  XShapeCombineRectangles(display, xwindow, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  XFlush(display);
#else
  (void)window;
#endif
}

void SetOwner(SDL_Window* window, SDL_Window* owner, OwnedRole role) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0, xowner = 0;
  Display* ownerDisplay = nullptr;
  // Window ids hold only on their own display connection, so both windows must share one. A null
  // owner also ends here and leaves an earlier hint in place.
  if (!X11Of(window, &display, &xwindow) || !X11Of(owner, &ownerDisplay, &xowner) || ownerDisplay != display) return;
  XSetTransientForHint(display, xwindow, xowner);
  if (role != OwnedRole::Normal) {
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom value = XInternAtom(
        display, role == OwnedRole::Dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_UTILITY", False);
    // For format 32 Xlib reads an array of longs, even where a long has 64 bits; an Atom is that
    // wide, so its address can be passed as it is.
    XChangeProperty(display, xwindow, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }
  XFlush(display);
#else
  (void)window;
  (void)owner;
  (void)role;
#endif
}

bool QueryPointer(SDL_Window* window, PointerState* state) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, &display, &xwindow)) return false;
  ::Window root = None, child = None;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display, xwindow, &root, &child, &rootX, &rootY, &x, &y, &mask)) {
    // The pointer is on another screen of the display: its place there is still the position.
    if (root == None) return false;
  }
  *state = PointerAt(rootX, rootY, mask);
  return true;
#else
  (void)window;
  (void)state;
  return false;
#endif
}

bool PointerStateOf(const void* message, PointerState* state) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto* msg = static_cast<const SDL_SysWMmsg*>(message);
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = msg->msg.x11.event;
  switch (event.type) {
    case MotionNotify:
      *state = PointerAt(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.state);
      return true;
    case EnterNotify:
    case LeaveNotify:
      *state = PointerAt(event.xcrossing.x_root, event.xcrossing.y_root, event.xcrossing.state);
      return true;
    case ButtonPress:
    case ButtonRelease:
      // The state before the event: a press's own button is not in it yet, a release's still is.
      *state = PointerAt(event.xbutton.x_root, event.xbutton.y_root, event.xbutton.state);
      return true;
    default:
      return false;
  }
#else
  (void)message;
  (void)state;
  return false;
#endif
}

void SendButtonRelease(SDL_Window* window, int button, int x, int y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, &display, &xwindow) || button < 1 || button > 3) return;
  int windowX = 0, windowY = 0;
  ::Window child = None;
  // The window's origin on the root turns x and y into root coordinates: with the origin at (300,
  // 200), the point (10, 5) becomes (310, 205).
  XTranslateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, &windowX, &windowY, &child);
  XEvent event{};
  event.xbutton.type = ButtonRelease;
  event.xbutton.display = display;
  event.xbutton.window = xwindow;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.time = CurrentTime;
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.x_root = windowX + x;
  event.xbutton.y_root = windowY + y;
  // A release still carries its own button in the state, as PointerStateOf expects: button 3 gives
  // 0x100 << 2 = 0x400, which is Button3Mask.
  event.xbutton.state = Button1Mask << (button - 1);
  event.xbutton.button = static_cast<unsigned int>(button);
  event.xbutton.same_screen = True;
  XSendEvent(display, xwindow, False, ButtonReleaseMask, &event);
  XFlush(display);
#else
  (void)window;
  (void)button;
  (void)x;
  (void)y;
#endif
}

void* DisplayConnection(SDL_Window* window, int* fd) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, &display, &xwindow)) return nullptr;
  *fd = ConnectionNumber(display);
  // The connection stays SDL's, so the caller must not close it or the descriptor.
  return display;
#else
  (void)window;
  (void)fd;
  return nullptr;
#endif
}

bool EventsQueued(void* connection) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // QueuedAlready neither reads the socket nor flushes. It finds events Xlib took in while waiting
  // for some reply, for which a wait on the descriptor would not wake.
  return connection != nullptr && XEventsQueued(static_cast<Display*>(connection), QueuedAlready) > 0;
#else
  (void)connection;
  return false;
#endif
}

void SendRequests(void* connection, unsigned long* sent) {
#if defined(SDL_VIDEO_DRIVER_X11)
  auto* display = static_cast<Display*>(connection);
  // XNextRequest is the serial number of the next request; unchanged, it means nothing was issued
  // since the last flush here. With *sent at 120, three new requests make it 123: flush, and keep
  // 123.
  if (display == nullptr || XNextRequest(display) == *sent) return;
  XFlush(display);
  *sent = XNextRequest(display);
#else
  (void)connection;
  (void)sent;
#endif
}

}  // namespace platform::dui::native
