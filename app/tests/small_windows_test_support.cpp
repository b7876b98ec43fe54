/*
 * Drives windows in tests by posting clicks and pumping the queue until they are handled.
 * EditAndLeave is built from two such clicks. RunModal and PostClose belong together: the callback
 * runs inside the modal loop, where PostClose only posts the message that ends it and leaves the
 * dispatching to that loop.
 */
#include "app/tests/small_windows_test_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/data_folders.h"
#include "platform/win/winshell.h"

using namespace DuiLib;

namespace pellix::test {

std::wstring UserFolder() { return GetUserDataFolder(); }

std::string ReadBytes(const std::wstring& path) {
  std::ifstream file(platform::ToUtf8(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool FileExists(const std::wstring& path) { return std::filesystem::exists(platform::ToUtf8(path)); }

bool ClickOn(HWND window, const wchar_t* name) {
  if (!PostClick(window, name)) return false;
  DuiHost::Pump();
  return true;
}

bool EditAndLeave(HWND window, const wchar_t* edit, const wchar_t* text, const wchar_t* elsewhere) {
  if (!ClickOn(window, edit)) return false;
  CPaintManagerUI* pm = ManagerOf(window);
  pm->FindControl(edit)->SetText(text);
  return ClickOn(window, elsewhere);
}

UINT RunModal(CWindowWnd& window, std::function<void(HWND)> inside) {
  HWND h = window.GetHWND();
  InNextModalLoop run([&] { inside(h); });
  return window.ShowModal();
}

void PostClose(HWND window, bool systemClose, const wchar_t* button) {
  if (systemClose) {
    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    PostClick(window, button);
  }
}

// Empties the queue as it looks: earlier messages are dispatched, and a WM_QUIT that is found is
// removed, so asking twice can give different answers.
bool NoQuitPending() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return false;
    ::DispatchMessageW(&msg);
  }
  return true;
}

}  // namespace pellix::test
