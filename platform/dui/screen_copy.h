// A copy of a rectangle of the primary screen, for the lighting mode that follows the colour of
// the screen. Where the pixels come from: a picture set by a test (headless), else the root
// window of the X display named by DISPLAY (libX11 is loaded when first needed; nothing is linked
// against it), else nothing: the copy fails and callers show black (a Wayland session without an
// X server, or no display at all).
#pragma once

#include <vector>

#include "platform/win/wintypes.h"

namespace DuiLib {

// The size of the screen the copy reads; false when there is nothing to copy.
bool GetScreenCopySize(int& width, int& height);
// The pixels (0x00RRGGBB, row by row) of the rectangle cut to the screen; false (pixels empty)
// when there is nothing to copy or the rectangle lies outside the screen.
bool CopyScreenRect(int x, int y, int width, int height, std::vector<DWORD>& pixels);
// Tests: the screen becomes this picture (0x00RRGGBB, row by row, width x height entries); an
// empty picture removes it.
void SetHeadlessScreenPicture(int width, int height, std::vector<DWORD> pixels);

}  // namespace DuiLib
