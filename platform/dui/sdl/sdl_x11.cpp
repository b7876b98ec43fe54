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
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return *display != nullptr && *xwindow != 0;
}
#endif

}  // namespace

bool HasWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, &display, &xwindow)) return true;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool managed = false;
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
  XRaiseWindow(display, xwindow);
  XFlush(display);
#else
  (void)window;
#endif
}

bool HasInputFocus(SDL_Window* window) {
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

void* DisplayConnection(SDL_Window* window, int* fd) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, &display, &xwindow)) return nullptr;
  *fd = ConnectionNumber(display);
  return display;
#else
  (void)window;
  (void)fd;
  return nullptr;
#endif
}

bool EventsQueued(void* connection) {
#if defined(SDL_VIDEO_DRIVER_X11)
  return connection != nullptr && XEventsQueued(static_cast<Display*>(connection), QueuedAlready) > 0;
#else
  (void)connection;
  return false;
#endif
}

void SendRequests(void* connection, unsigned long* sent) {
#if defined(SDL_VIDEO_DRIVER_X11)
  auto* display = static_cast<Display*>(connection);
  if (display == nullptr || XNextRequest(display) == *sent) return;
  XFlush(display);
  *sent = XNextRequest(display);
#else
  (void)connection;
  (void)sent;
#endif
}

}  // namespace platform::dui::native
