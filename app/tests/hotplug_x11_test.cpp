// End to end: the main window with the shipped skin in a real window (SDL on X11, under Xvfb
// when no display is set), the real hot-plug thread on the real clock, the emulated set plugged.
// The waits are bounds on conditions, far above what the scan's 100 ms pace gives: a loaded
// machine (a sanitizer build among parallel tests) makes the scenario slower, not failing. The
// times are recorded; bench_hotplug measures them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "app/control_classes.h"
#include "app/main_wnd.h"
#include "app/registered_messages.h"
#include "emulator/emulated_set.h"
#include "pages/device_option_ui.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/tests/shipped_skin.h"
#include "platform/dui/sdl/tests/xvfb_display.h"
#include "platform/dui/window_backend.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"
#include "tests/support/hid_support.h"

using namespace DuiLib;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kBound{60000};

// Runs the window's messages until cond holds or the time is up; the time it took.
template <class Cond>
double PumpUntil(Cond cond, std::chrono::milliseconds limit) {
  const auto t0 = Clock::now();
  while (!cond() && Clock::now() - t0 < limit) {
    platform::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::vector<CDeviceOptionUI*> Tabs(CMainWnd& w) {
  std::vector<CDeviceOptionUI*> tabs;
  auto* layout = dynamic_cast<CContainerUI*>(w.GetPaintManager()->FindControl(_T("device_select_layout")));
  for (int i = 0; layout && i < layout->GetCount(); ++i)
    if (auto* t = dynamic_cast<CDeviceOptionUI*>(layout->GetItemAt(i))) tabs.push_back(t);
  return tabs;
}

int Shown(CMainWnd& w) {
  int n = 0;
  for (auto* t : Tabs(w)) n += t->IsShown() ? 1 : 0;
  return n;
}

TEST(HotPlugX11, TheEmulatedSetComesAndGoesInTheRealWindow) {
  std::string why;
  if (!platform::dui::testing::EnsureDisplay(&why)) GTEST_SKIP() << "no X display: " << why;
  platform::dui::CSdlWindowBackend backend("x11");
  if (!backend.Ok()) GTEST_SKIP() << "SDL cannot open the X display: " << backend.Error();
  pellix::test::TempFolder home;
  ::setenv("XDG_DATA_HOME", platform::ToUtf8(home.Path() + L"data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", platform::ToUtf8(home.Path() + L"config").c_str(), 1);
  platform::ReloadRegistry();
  SetWindowBackend(&backend);
  platform::dui::testing::LoadShippedSkinResources();
  RegisterControlClasses();
  RegisterShowInstanceMessage();
  RegisterGuidMessages();
  {
    test_support::ScopedEmulatedBus bus;
    std::vector<std::shared_ptr<emulator::VirtualDevice>> set;
    for (auto& d : emulator::MakeEmulatedSet()) set.push_back(bus.Plug(d));
    auto window = std::make_unique<CMainWnd>();
    window->Create(nullptr, kProductName, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572);
    CMainWnd& w = *window;

    const double allShown = PumpUntil([&] { return Shown(w) == 4; }, kBound);
    ASSERT_EQ(Shown(w), 4) << "after " << allShown << " ms";
    RecordProperty("four_tabs_ms", std::to_string(static_cast<int>(allShown)));
    EXPECT_FALSE(w.GetPaintManager()->FindControl(_T("No_device_Link"))->IsVisible());

    // The picture: each tab's name label carries drawn text (pixels of more than one colour), once
    // the window has presented its next frame.
    auto undrawnLabels = [&] {
      int width = 0, height = 0;
      const std::vector<std::uint32_t> pixels = backend.ReadPresentedPixels(w.GetHWND(), &width, &height);
      std::vector<std::wstring> undrawn;
      if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return std::vector<std::wstring>{L"?"};
      for (CDeviceOptionUI* tab : Tabs(w)) {
        CControlUI* label = tab->FindSubControl(_T("device_select_name"));
        if (label == nullptr || label->GetText().IsEmpty()) {
          undrawn.push_back(L"(no name label)");
          continue;
        }
        const RECT r = label->GetPos();
        std::set<std::uint32_t> colours;
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height); ++y)
          for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, width); ++x)
            colours.insert(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]);
        if (colours.size() <= 1) undrawn.push_back(label->GetText().str());
      }
      return undrawn;
    };
    PumpUntil([&] { return undrawnLabels().empty(); }, kBound);
    for (const std::wstring& name : undrawnLabels()) ADD_FAILURE() << "no text drawn in the tab label " << platform::ToUtf8(name);

    // The pad unplugged: its tab goes.
    set[2]->Unplug();
    const double padGone = PumpUntil([&] { return Shown(w) == 3; }, kBound);
    EXPECT_EQ(Shown(w), 3);
    RecordProperty("tab_gone_ms", std::to_string(static_cast<int>(padGone)));
    // Everything unplugged: "No_device_Link".
    for (auto& d : set) d->Unplug();
    CControlUI* noDevice = w.GetPaintManager()->FindControl(_T("No_device_Link"));
    const double none = PumpUntil([&] { return noDevice->IsVisible(); }, kBound);
    EXPECT_TRUE(noDevice->IsVisible());
    EXPECT_EQ(Shown(w), 0);
    RecordProperty("no_device_ms", std::to_string(static_cast<int>(none)));
    std::printf("four tabs after %.0f ms, a tab gone after %.0f ms, no device after %.0f ms\n", allShown, padGone,
                none);

    ::DestroyWindow(w.GetHWND());
    platform::PumpMessages();
    window.reset();
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  SetWindowBackend(nullptr);
}

}  // namespace
