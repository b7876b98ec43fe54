/*
 * Asks the X server, over SDL's own connection, for the stacking and the focus, then matches the X
 * ids in the answer to the caller's SDL windows. Both queries take the connection from the list's
 * first window, so the whole list must share one display.
 */
#include "platform/dui/sdl/tests/x11_stacking.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

namespace platform::dui::testing {

namespace {

bool X11Of(SDL_Window* window, Display** display, ::Window* xwindow) {
  SDL_SysWMinfo info;
  // SDL checks this version before it fills info; left unset, the call can fail.
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return true;
}

}  // namespace

std::vector<SDL_Window*> StackingOrder(const std::vector<SDL_Window*>& windows) {
  std::vector<SDL_Window*> order;
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (windows.empty() || !X11Of(windows.front(), &display, &xwindow)) return order;
  // Waits until the server has handled the maps and raises already sent on this connection, so the
  // tree shows them.
  XSync(display, False);
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return order;
  for (unsigned i = 0; i < count; ++i) {  // bottom to top
    for (SDL_Window* w : windows) {
      XWindowAttributes attributes;
      // Matches direct children of the root only: a window reparented into a frame is left out.
      if (X11Of(w, &display, &xwindow) && xwindow == children[i] &&
          XGetWindowAttributes(display, xwindow, &attributes) && attributes.map_state == IsViewable)
        order.push_back(w);
    }
  }
  if (children != nullptr) XFree(children);
  return order;
}

SDL_Window* FocusedWindow(const std::vector<SDL_Window*>& windows) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (windows.empty() || !X11Of(windows.front(), &display, &xwindow)) return nullptr;
  ::Window focus = 0;
  int revert = 0;
  // With focus None or PointerRoot no id matches, and the result is null.
  XGetInputFocus(display, &focus, &revert);
  for (SDL_Window* w : windows)
    if (X11Of(w, &display, &xwindow) && xwindow == focus) return w;
  return nullptr;
}

}  // namespace platform::dui::testing
