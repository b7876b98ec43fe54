// Pointer input for tests as the SDL backend receives it from the system: native SDL events
// queued on the backend (CSdlWindowBackend::InjectEvent), translated by the same code as real
// input into the window's messages when the message loop runs next.
#pragma once

#include "platform/dui/sdl/sdl_backend.h"

namespace platform::dui::testing {

// The pointer moved to pt (client coordinates of hwnd). False when hwnd is no window of the
// backend.
bool InjectPointerMove(CSdlWindowBackend& backend, HWND hwnd, POINT pt);
// A left click at pt: the pointer moves there, the button is pressed and released.
bool InjectLeftClick(CSdlWindowBackend& backend, HWND hwnd, POINT pt);
// The left button pressed (down) or released at pt, without a move.
bool InjectLeftButton(CSdlWindowBackend& backend, HWND hwnd, POINT pt, bool down);
// A left drag: the pointer moves to from, the button is pressed there, the pointer moves to to
// with the button held, and the button is released there.
bool InjectLeftDrag(CSdlWindowBackend& backend, HWND hwnd, POINT from, POINT to);
// The window moved to pt (screen coordinates) as a window manager moves it: the native window is
// placed there and the move reported as the system reports it.
bool MoveAsTheSystem(CSdlWindowBackend& backend, HWND hwnd, POINT pt);
// The window manager's close request (the close button of the window's title bar).
bool InjectCloseRequest(CSdlWindowBackend& backend, HWND hwnd);

}  // namespace platform::dui::testing
