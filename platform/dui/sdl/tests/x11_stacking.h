// What an X display shows of SDL windows, read from the server: their stacking order and which of
// them has the keyboard focus (tests of the backend's stacking and focus on a bare display). Kept
// apart from the tests: the X headers' macros clash with the program's names.
#pragma once

#include <vector>

struct SDL_Window;

namespace platform::dui::testing {

// The mapped windows of the list in the display's stacking order, the bottom one first (top-level
// windows of a display without a window manager). Empty when the windows are not X11 ones.
std::vector<SDL_Window*> StackingOrder(const std::vector<SDL_Window*>& windows);
// The window of the list that has the display's keyboard focus; null when none has it.
SDL_Window* FocusedWindow(const std::vector<SDL_Window*>& windows);

}  // namespace platform::dui::testing
