// Start: the four tabs of the emulated set come up, and the window shows the keyboard's page.
#include <cstdio>
#include <fstream>

#include "platform/win/winshell.h"
#include "tests/e2e/e2e_support.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

// A PNG file's signature and its header's size.
bool PngOfSize(const std::string& path, int width, int height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(signature, signature + 8, head)) return false;
  auto be32 = [&](int at) {
    return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
  };
  return be32(16) == width && be32(20) == height;
}

TEST_F(E2eTest, StartShowsFourTabsAndTheKeyboardPage) {
  Start();
  double ms = 0;
  ASSERT_TRUE(WaitForTabs(4, &ms)) << ShownTabs() << " tabs shown";
  // The goal (2 s) belongs to the benchmark; the figure is printed for the record.
  std::printf("[e2e] four tabs %.0f ms after the window was created\n", ms);
  RecordProperty("four_tabs_ms", std::to_string(static_cast<int>(ms)));
  EXPECT_FALSE(Find(_T("No_device_Link"))->IsVisible());
  for (int which = 0; which < kDeviceCount; ++which) {
    CDeviceOptionUI* tab = TabOf(Device(which));
    ASSERT_NE(tab, nullptr) << DeviceName(which);
    EXPECT_TRUE(tab->IsShown()) << DeviceName(which);
  }

  ASSERT_TRUE(SelectTab(kKeyboard));
  COstrelUSBDevice* keyboard = Device(kKeyboard);
  // The keyboard's page is the one on show: its key buttons are visible and have their places.
  CControlUI* page = Find(_T("keyboard_device_page"));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsVisible());
  CControlUI* escape = FindIn(keyboard, _T("key_0"));
  ASSERT_NE(escape, nullptr);
  PumpFor(200);
  EXPECT_TRUE(escape->IsVisible());
  // The picture: the page's area is drawn (many colours), and so is a key button.
  const RECT pageRect = page->GetPos();
  EXPECT_GT(pageRect.right - pageRect.left, 200);
  EXPECT_GT(ColoursIn(pageRect), 50u);
  EXPECT_GT(ColoursIn(escape->GetPos()), 2u);
  const std::string shot = Scratch() + "start.png";
  ASSERT_TRUE(Screenshot(shot));
  RECT client{};
  ::GetClientRect(Handle(), &client);
  EXPECT_TRUE(PngOfSize(shot, client.right - client.left, client.bottom - client.top));
  Snap("keyboard page");
}

}  // namespace
}  // namespace pellix::e2e
