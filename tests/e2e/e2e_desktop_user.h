// What the scenarios of a user at a desktop share: the program on a display of the scenario's own,
// bare or managed by openbox (the test's parameter: true with openbox), worked with the user's own
// pointer and keys through XTest, as the X server hands them to whatever window is there; and what
// the screen shows read back from the display.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/keyboard_device.h"
#include "emulator/keyboard_firmware.h"
#include "pages/screen_wnd.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "tests/e2e/e2e_device_pages.h"
#include "tests/e2e/e2e_xtest_typing.h"

namespace pellix::e2e {

class DesktopUserTest : public DevicePageTest, public ::testing::WithParamInterface<bool> {
 public:
  // The parameter's name in the scenarios' names.
  static std::string DisplayKind(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "WithOpenbox" : "WithoutWindowManager";
  }

 protected:
  DesktopUserTest() { UseWindowManager(GetParam() ? WindowManager::Openbox : WindowManager::None); }

  // The user's X client, on the scenario's own display (known once the harness has set it up).
  void SetUp() override {
    DevicePageTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_xtest = std::make_unique<XTestTyping>();
    if (!m_xtest->Ok()) GTEST_SKIP() << "the X display has no XTEST";
  }

  void TearDown() override {
    m_xtest.reset();  // before its display ends
    if (HasFailure() && Running()) Snap("at the failure");
    if (Running()) Stop();
    if (m_screenKeyboard) m_screenKeyboard->Unplug();
    DevicePageTest::TearDown();
  }

  XTestTyping& User() { return *m_xtest; }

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

  // The share of the window's pixels that the screen shows at its place (1: nothing covers it).
  double ShownShare(HWND window) {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> own = Backend().ReadPresentedPixels(window, &width, &height);
    RECT rc{};
    ::GetWindowRect(window, &rc);
    if (own.empty() || width != rc.right - rc.left || height != rc.bottom - rc.top) return 0;
    const std::vector<std::uint32_t> seen = User().ScreenPixels(rc.left, rc.top, width, height);
    if (seen.size() != own.size()) return 0;
    std::size_t same = 0;
    for (std::size_t i = 0; i < own.size(); ++i) same += (own[i] & 0xFFFFFFu) == seen[i];
    return static_cast<double>(same) / static_cast<double>(own.size());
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

  std::unique_ptr<XTestTyping> m_xtest;
  std::shared_ptr<emulator::VirtualDevice> m_screenKeyboard;
};

}  // namespace pellix::e2e
