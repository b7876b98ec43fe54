// The skin popup on displays of its own, bare and managed by a window manager (openbox): opened by
// a click on the caption's skin button it stays open through its own appearance, takes a click of
// its own (a background colour the window then shows), and closes on a press outside it.
#include "app/skin_frame.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/tests/sdl_input.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

class SkinPopupTest : public E2eTest, public ::testing::WithParamInterface<bool> {
 protected:
  SkinPopupTest() { UseWindowManager(GetParam() ? WindowManager::Openbox : WindowManager::None); }

  HWND Popup() { return ::FindWindowW(L"UISkinFrame", nullptr); }
  bool PopupShown() { return CSkinFrame::LiveCount() == 1 && Popup() != nullptr && ::IsWindowVisible(Popup()); }
};

TEST_P(SkinPopupTest, OpensOnAClickStaysAndClosesOnAPressOutside) {
  Start();
  ASSERT_TRUE(WaitForTabs(4));
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(Handle()) != FALSE; }));
  PumpFor(300);  // the window manager's own handling of the new window settles
  ASSERT_EQ(CSkinFrame::LiveCount(), 0);

  ASSERT_TRUE(Click(Find(_T("skinbtn"))));
  // Its own appearance (mapping it, the focus the display moves) does not close it.
  PumpFor(1000);
  ASSERT_TRUE(PopupShown()) << "no skin popup open a second after the click";
  EXPECT_EQ(::GetActiveWindow(), Handle()) << "the popup takes no activation";
  Snap("the skin popup open");

  // A preset colour of its own (on the popup's colour page): broadcast to the main window, and
  // the popup stays.
  const HWND popup = Popup();
  CPaintManagerUI* pm = pellix::test::ManagerOf(popup);
  ASSERT_NE(pm, nullptr);
  auto clickInPopup = [&](LPCTSTR name) {
    pm->UpdateLayout();
    CControlUI* c = pm->FindControl(name);
    if (c == nullptr || !c->IsVisible()) return false;
    const bool sent = platform::dui::testing::InjectLeftClick(Backend(), popup, pellix::test::DuiHost::Center(c));
    PumpFor(200);
    return sent;
  };
  ASSERT_TRUE(clickInPopup(_T("skin_color")));
  CControlUI* colour = pm->FindControl(_T("skin_color_btn_2"));
  ASSERT_NE(colour, nullptr);
  const DWORD wanted = colour->GetBkColor();
  ASSERT_TRUE(clickInPopup(_T("skin_color_btn_2")));
  CControlUI* root = Find(_T("root"));
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return root->GetBkColor() == wanted; }, 3000)) << "the main window's background";
  // The user sees it: the device page, which draws no background of its own, shows it in its
  // margin beside the page's controls.
  auto pageMargin = [&] {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = Pixels(&width, &height);
    const POINT at{4, 300};
    if (width <= at.x || height <= at.y || pixels.size() != static_cast<std::size_t>(width) * height) return 0u;
    return pixels[static_cast<std::size_t>(at.y) * width + at.x] & 0xFFFFFFu;
  };
  EXPECT_TRUE(PumpUntil([&] { return pageMargin() == (wanted & 0xFFFFFFu); }, 3000))
      << "the page shows " << std::hex << pageMargin() << ", not the chosen " << (wanted & 0xFFFFFFu);
  Snap("the background colour chosen");
  EXPECT_TRUE(PopupShown()) << "a click in the popup is no press outside it";

  // A press in the main window, away from the popup, closes it (and it deletes itself).
  ASSERT_TRUE(Click(TabOf(Device(kKeyboard))));
  EXPECT_TRUE(PumpUntil([&] { return CSkinFrame::LiveCount() == 0; }, 3000)) << "the popup stayed after a press outside";
  EXPECT_EQ(Popup(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Displays, SkinPopupTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("WithOpenbox") : std::string("WithoutWindowManager");
                         });

}  // namespace
}  // namespace pellix::e2e
