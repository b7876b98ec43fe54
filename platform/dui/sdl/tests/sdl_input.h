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

}  // namespace platform::dui::testing
