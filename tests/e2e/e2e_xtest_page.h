// Device-page scenarios on displays of their own, bare and managed by a window manager (openbox),
// worked with the user's real pointer and keys (XTest): the fixture holds the user's X client on
// the scenario's display and reads back what the screen shows of a window.
//
//   class Something : public XTestPageTest {};
//   TEST_P(Something, Works) { ... User().Click(x, y); ... }
//   INSTANTIATE_TEST_SUITE_P(Displays, Something, ::testing::Bool(), DisplayParamName);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dui/sdl/sdl_backend.h"
#include "tests/e2e/e2e_device_pages.h"
#include "tests/e2e/e2e_xtest_typing.h"

namespace pellix::e2e {

// The parameter is whether openbox manages the display (false: no window manager).
class XTestPageTest : public DevicePageTest, public ::testing::WithParamInterface<bool> {
 protected:
  XTestPageTest() { UseWindowManager(GetParam() ? WindowManager::Openbox : WindowManager::None); }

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
    AfterStop();
    DevicePageTest::TearDown();
  }
  // What a scenario undoes once the window has gone, before the harness's own end.
  virtual void AfterStop() {}

  XTestTyping& User() { return *m_xtest; }
  bool HasUser() const { return m_xtest != nullptr; }

  // The share of the window's presented pixels that the screen shows at its place (1: nothing
  // covers it).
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

 private:
  std::unique_ptr<XTestTyping> m_xtest;
};

// The name of a display's instance of the scenarios.
inline std::string DisplayParamName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? std::string("WithOpenbox") : std::string("WithoutWindowManager");
}

}  // namespace pellix::e2e
