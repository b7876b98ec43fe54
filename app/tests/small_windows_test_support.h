// Helpers of the small windows' tests: fixture skins in the test environment's skin folder, the
// user data folder, running a modal window with actions inside its loop.
#pragma once

#include <functional>
#include <string>

#include "app/tests/main_window_test_support.h"

namespace pellix::test {

// The user data folder (created), ending in "/".
std::wstring UserFolder();
// The file's bytes; empty when it is missing.
std::string ReadBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
// Creates a skinned window as its opener does (no owner, popup, visible, tool window) and lets it
// lay itself out and paint, so that "windowinit" has run.
template <typename W>
bool OpenWindow(W& window, int width, int height) {
  if (!window.Create(nullptr, L"  ", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, width, height)) return false;
  DuiHost::Pump();
  return true;
}
// Posts a click on the named control of the window and dispatches it.
bool ClickOn(HWND window, const wchar_t* name);
// Focuses an edit by a click, replaces its text and leaves it by a click on another control.
bool EditAndLeave(HWND window, const wchar_t* edit, const wchar_t* text, const wchar_t* elsewhere);
// Runs ShowModal with the clicks posted inside its loop; the modal result.
UINT RunModal(DuiLib::CWindowWnd& window, std::function<void(HWND)> inside);
// Ends a window from inside its modal loop: by the system close, or by a click on button.
void PostClose(HWND window, bool systemClose, const wchar_t* button);
// True when the message queue holds no WM_QUIT (the program's loop would run on).
bool NoQuitPending();

}  // namespace pellix::test
