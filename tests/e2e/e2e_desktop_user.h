// What the scenarios of a user at a desktop share beyond XTestPageTest (the program on a display of
// the scenario's own, bare or with openbox, worked with the user's pointer and keys through XTest):
// the keyboard with a screen and its editor, the screen places of controls, and whether a window
// shows whole and has the keys.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/keyboard_device.h"
#include "emulator/keyboard_firmware.h"
#include "pages/screen_wnd.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "tests/e2e/e2e_xtest_page.h"

namespace pellix::e2e {

class DesktopUserTest : public XTestPageTest {
 public:
  // The parameter's name in the scenarios' names.
  static std::string DisplayKind(const ::testing::TestParamInfo<bool>& info) { return DisplayParamName(info); }

 protected:
  // The window goes before its keyboard with a screen is pulled.
  void AfterStop() override {
    if (m_screenKeyboard) m_screenKeyboard->Unplug();
  }

  // The set's keyboard replaced by one with a screen of 96 x 48 cells, the window started on its
  // page and the screen tab clicked: the keyboard's page with the screen editor open and painted;
  // null (with a failure) when a step failed.
  COstrelKeyboardDevice* OpenScreenPage() {
    Emulated(kKeyboard).Unplug();
    emulator::KeyboardDescription d = emulator::StandardKeyboard();
    d.screenWidth = 96;
    d.screenHeight = 48;
    d.screenCapacity = 60;
    m_screenKeyboard = emulator::models::MakeKeyboard(d);
    if (!m_screenKeyboard->Plug()) {
      ADD_FAILURE() << "the keyboard with a screen was not plugged";
      return nullptr;
    }
    auto* kb = dynamic_cast<COstrelKeyboardDevice*>(OpenPage(kKeyboard));
    if (kb == nullptr) return nullptr;
    // The tab shows at the attach; the keyboard reads its screen size at its first link check.
    if (!PumpUntil([&] { return kb->GetScreenWidth() != 0; }) || !Click(FindIn(kb, L"screen_Op_tab")) ||
        !PumpUntil([&] { return kb->HasScreenWnd() && kb->GetScreenState().canvas->GetCellSize() > 0; })) {
      ADD_FAILURE() << "the screen editor did not open";
      return nullptr;
    }
    return kb;
  }

  // The middle of the control (of the window's paint manager) on the screen.
  static POINT OnScreen(HWND window, DuiLib::CControlUI* control) {
    RECT w{};
    ::GetWindowRect(window, &w);
    const RECT r = control->GetPos();
    return POINT{w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2};
  }
  POINT OnScreen(DuiLib::CControlUI* control) { return OnScreen(Handle(), control); }
  // A real click at the middle of the control of the window's paint manager.
  void ClickOn(HWND window, DuiLib::CControlUI* control) {
    const POINT at = OnScreen(window, control);
    User().Click(at.x, at.y);
  }

  // Whether the window shows whole on the screen, waited for a while (the display settles).
  bool ShowsWhole(HWND window, double* share, int limitMs = 3000) {
    return PumpUntil([&] { return (*share = ShownShare(window)) > 0.98; }, limitMs);
  }

  // Whether the display gives the keys to the window (the native keyboard focus as the display
  // reported it), waited for a while.
  bool HasTheKeys(HWND window) {
    return PumpUntil([&] {
      const platform::dui::CSdlWindowBackend::Window* w = Backend().Find(window);
      return w != nullptr && SDL_GetKeyboardFocus() == w->window;
    }, 3000);
  }

  std::shared_ptr<emulator::VirtualDevice> m_screenKeyboard;
};

}  // namespace pellix::e2e
