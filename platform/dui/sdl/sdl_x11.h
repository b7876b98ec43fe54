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
// What a window that belongs to another one is to a window manager.
enum class OwnedRole {
  Dialog,   // a dialog of its owner (X11: _NET_WM_WINDOW_TYPE_DIALOG)
  Utility,  // a tool palette beside its owner (X11: _NET_WM_WINDOW_TYPE_UTILITY)
  Normal,   // a window of its own kind, kept above its owner (the type SDL gave it)
};
// Declares that the window belongs to owner: a window manager keeps it above owner and treats it
// by its role (X11: WM_TRANSIENT_FOR and _NET_WM_WINDOW_TYPE). Call before the window is first
// shown. Nothing on other drivers.
void SetOwner(SDL_Window* window, SDL_Window* owner, OwnedRole role);

// The pointer as the display has it now, asked of it (X11: the server, whatever grabs or stale
// events there are).
struct PointerState {
  int x = 0, y = 0;  // on the screen
  bool left = false, right = false, middle = false;
  bool shift = false, control = false;
};
// The pointer on the display of the window; false on other drivers (and when it cannot be asked).
bool QueryPointer(SDL_Window* window, PointerState* state);

// The pointer's state that a display event carries, for the events that carry one (X11: the
// pointer's moves, crossings and button events): the buttons held when it happened, and where.
// False for other events and other drivers. message: an SDL_SysWMmsg.
bool PointerStateOf(const void* message, PointerState* state);

// Queues for the window a release of the pointer button (1 left, 2 middle, 3 right) at its client
// point, as the display sends one (X11: an event sent to the window itself), for a release the
// display gave elsewhere. Nothing on other drivers.
void SendButtonRelease(SDL_Window* window, int button, int x, int y);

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
