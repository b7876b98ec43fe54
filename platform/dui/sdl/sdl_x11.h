// What the SDL backend asks of the display itself where SDL has no call for it: whether a window
// manager runs (without one nobody stacks or focuses windows but the program), a window's place in
// the stacking order without activating it, and where the display's keyboard focus is. On X11
// through the window's own display connection; other video drivers leave stacking and focus to
// their compositor. Kept apart from the backend: the X headers' macros clash with its names.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace platform::dui::native {

// Whether a window manager manages the window's display (X11: one that follows the EWMH has named
// its check window on the root window). True on other drivers.
bool HasWindowManager(SDL_Window* window);
// Puts the window above its siblings without activating it (X11: XRaiseWindow, which a window
// manager may turn into its own restacking). Nothing on other drivers.
void RaiseWithoutActivating(SDL_Window* window);
// Whether the display's keyboard focus is on the window now (X11: asked of the server, so a focus
// change the program just made counts before its events come). Other drivers: SDL's keyboard focus.
bool HasInputFocus(SDL_Window* window);
// The display's name of the window (X11: its window id); 0 on other drivers.
std::uintptr_t WindowId(SDL_Window* window);
// The display's name of the window that has the keyboard focus now, on the display of the given
// window (X11: asked of the server); 0 when none has it, and on other drivers.
std::uintptr_t FocusedWindowId(SDL_Window* window);

// Gives the keyboard focus to the window the display names id (FocusedWindowId's name), on the
// display of the given window (X11: XSetInputFocus); nothing on other drivers.
void FocusWindowId(SDL_Window* window, std::uintptr_t id);
// Pointer events pass through the window to whatever lies below it (X11: an empty input shape).
// Nothing on other drivers.
void PassPointerThrough(SDL_Window* window);

// The connection to the window's display that the message loop waits on (X11: SDL's display
// connection, its descriptor in *fd); null on other drivers.
void* DisplayConnection(SDL_Window* window, int* fd);
// Whether events already read from the connection wait in its queue (no read of the connection).
bool EventsQueued(void* connection);
// Sends the requests made since the last send (*sent: the connection's request count then),
// reading what came meanwhile; without a request since, nothing was read either (replies come
// only for requests, and a pump leaves nothing unread), and nothing is done.
void SendRequests(void* connection, unsigned long* sent);

}  // namespace platform::dui::native
