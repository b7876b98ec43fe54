// The lighting preview as the user sees it on the real window at its design size: the device
// picture's key and LED buttons show the colours of the effect the device runs.
// - the keyboard in its static mode: every key of the picture is tinted with the colour typed in,
//   red, then blue; the direction choices, unused there and disabled, stay readable, the chosen
//   one marked;
// - the pad in its wave mode: its LEDs are lit in colours, and two pictures taken a moment apart
//   differ where the LEDs are;
// - moving between a device's pages and between devices: the pictures move again on their
//   lighting pages and the headset's LED reports keep their rate on every page.
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "devices/headset_device.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_pad_device.h"
#include "emulator/headset_firmware.h"
#include "pages/device_key_button_ui.h"
#include "platform/win/winshell.h"
#include "tests/e2e/e2e_device_pages.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

// The mean colour of the window's pixels inside rc (client coordinates).
struct Mean {
  double red = 0, green = 0, blue = 0;
};

Mean MeanIn(const std::vector<std::uint32_t>& pixels, int width, int height, const RECT& rc) {
  Mean m;
  int n = 0;
  for (int y = std::max<int>(rc.top, 0); y < std::min<int>(rc.bottom, height); ++y) {
    for (int x = std::max<int>(rc.left, 0); x < std::min<int>(rc.right, width); ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      m.red += (p >> 16) & 0xFF;
      m.green += (p >> 8) & 0xFF;
      m.blue += p & 0xFF;
      ++n;
    }
  }
  if (n > 0) m.red /= n, m.green /= n, m.blue /= n;
  return m;
}

// The picture's buttons whose name starts with prefix, visible and laid out.
std::vector<CControlUI*> PictureButtons(CPaintManagerUI& pm, CControlUI* page, const std::wstring& prefix) {
  std::vector<CControlUI*> out;
  for (CControlUI* c : pm.FindSubControlsByClass(page, _T("DeviceKeyButton"))) {
    const RECT r = c->GetPos();
    if (c->IsVisible() && r.right > r.left && r.bottom > r.top && c->GetName().str().rfind(prefix, 0) == 0)
      out.push_back(c);
  }
  return out;
}

// The relative luminance of a colour (sRGB channels linearised, weighted as the eye sees them).
double Luminance(std::uint32_t p) {
  auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(p >> 16 & 0xFF) + 0.7152 * linear(p >> 8 & 0xFF) + 0.0722 * linear(p & 0xFF);
}

// Inside rc: the colour most pixels have (the background) and the contrast ratio between it and
// the pixel farthest from it in luminance (the text's core), from 1 (none) to 21.
struct Contrast {
  std::uint32_t background = 0;
  double ratio = 1;
};

Contrast ContrastIn(const std::vector<std::uint32_t>& pixels, int width, int height, const RECT& rc) {
  std::map<std::uint32_t, int> count;
  for (int y = std::max<int>(rc.top, 0); y < std::min<int>(rc.bottom, height); ++y)
    for (int x = std::max<int>(rc.left, 0); x < std::min<int>(rc.right, width); ++x)
      ++count[pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] & 0xFFFFFF];
  Contrast c;
  int most = 0;
  for (const auto& [colour, n] : count)
    if (n > most) most = n, c.background = colour;
  const double lb = Luminance(c.background);
  for (const auto& [colour, n] : count) {
    const double l = Luminance(colour);
    c.ratio = std::max(c.ratio, (std::max(l, lb) + 0.05) / (std::min(l, lb) + 0.05));
  }
  return c;
}

class PreviewScenario : public DevicePageTest {
 protected:
  // The page shown in the window as it starts (800 x 572), then the light mode and full
  // brightness chosen through its controls.
  COstrelUSBDevice* ShowPageInMode(int which, int mode) {
    COstrelUSBDevice* device = OpenPage(which);
    RECT client{};
    if (device != nullptr) ::GetClientRect(Handle(), &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 572);
    if (device == nullptr || !SelectItem(FindIn(device, L"light_combo_modeSelect"), mode) ||
        !SetValue(FindIn(device, L"deng_light_slider"), 4))
      return nullptr;
    return device;
  }
  bool TypeColour(COstrelUSBDevice* device, int red, int green, int blue) {
    return TypeInto(FindIn(device, L"deng_edit_R"), std::to_wstring(red)) &&
           TypeInto(FindIn(device, L"deng_edit_G"), std::to_wstring(green)) &&
           TypeInto(FindIn(device, L"deng_edit_B"), std::to_wstring(blue));
  }
  // Whether the first of the LEDs shows another colour within limitMs (its colour a moment after
  // the call against the colour it then takes).
  bool Moves(const std::vector<CControlUI*>& leds, int limitMs = kWaitMs) {
    if (leds.empty()) return false;
    auto colour = [&] {
      int width = 0, height = 0;
      const std::vector<std::uint32_t> pixels = Pixels(&width, &height);
      return MeanIn(pixels, width, height, leds.front()->GetPos());
    };
    PumpFor(100);
    const Mean first = colour();
    return PumpUntil([&] {
      const Mean now = colour();
      return std::abs(now.red - first.red) + std::abs(now.green - first.green) + std::abs(now.blue - first.blue) >= 60;
    }, limitMs);
  }
  // The headset's LED reports over ms of wall time, against the twelve of each 34 ms tick: the
  // count is within [a quarter of the ticks' reports, all of them and one tick more] (a loaded
  // machine delays the user-interface thread's timers; a stopped preview sends none).
  ::testing::AssertionResult LedReportsAtTheirRate(int ms) {
    auto& firmware = Firmware<emulator::HeadsetFirmware>(kHeadset);
    auto count = [&] {
      auto lock = Emulated(kHeadset).Lock();
      return firmware.LedReportCount();
    };
    const std::size_t before = count();
    const auto start = std::chrono::steady_clock::now();
    PumpFor(ms);
    const std::size_t reports = count() - before;
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double ticks = elapsed / kPreviewWiredMs;
    if (reports >= 12 * ticks / 4 && reports <= 12 * (ticks + 1)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << reports << " LED reports in " << elapsed << " ms, against " << 12 * ticks
                                         << " for a tick every " << kPreviewWiredMs << " ms";
  }
  // How many of the buttons show mostly the channel (0 red, 1 green, 2 blue): it is at least
  // twice each other channel and bright.
  int ShowingChannel(const std::vector<CControlUI*>& buttons, int channel) {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = Pixels(&width, &height);
    int n = 0;
    for (CControlUI* b : buttons) {
      const Mean m = MeanIn(pixels, width, height, b->GetPos());
      const double c[3] = {m.red, m.green, m.blue};
      if (c[channel] >= 90 && c[channel] >= 2 * c[(channel + 1) % 3] && c[channel] >= 2 * c[(channel + 2) % 3]) ++n;
    }
    return n;
  }
};

TEST_F(PreviewScenario, TheKeyboardInItsStaticModeTintsEveryKeyWithTheColourTypedIn) {
  constexpr int kStatic = 5;  // "keyboard_light_static" in the keyboard's list
  auto* kb = dynamic_cast<COstrelKeyboardDevice*>(ShowPageInMode(kKeyboard, kStatic));
  ASSERT_NE(kb, nullptr);
  const std::vector<CControlUI*> keys = PictureButtons(Manager(), kb, L"key_");
  ASSERT_GE(keys.size(), 100u) << "the keyboard picture's keys on screen";

  ASSERT_TRUE(TypeColour(kb, 255, 0, 0));
  EXPECT_TRUE(PumpUntil([&] { return ShowingChannel(keys, 0) == static_cast<int>(keys.size()); }))
      << ShowingChannel(keys, 0) << " of " << keys.size() << " keys red";
  Snap("static red");
  EXPECT_EQ(ShowingChannel(keys, 2), 0);

  ASSERT_TRUE(TypeColour(kb, 0, 0, 255));
  EXPECT_TRUE(PumpUntil([&] { return ShowingChannel(keys, 2) == static_cast<int>(keys.size()); }))
      << ShowingChannel(keys, 2) << " of " << keys.size() << " keys blue";
  Snap("static blue");
  EXPECT_EQ(ShowingChannel(keys, 0), 0);

  // The direction, which the static mode does not use: both choices disabled, the chosen one
  // still marked (its background is not the other's) and its text readable on it.
  auto* left = FindInAs<COptionUI>(kb, L"deng_FXL_check");
  auto* right = FindInAs<COptionUI>(kb, L"deng_FXR_check");
  ASSERT_TRUE(left != nullptr && right != nullptr);
  ASSERT_NE(left->IsSelected(), right->IsSelected());
  COptionUI* chosen = left->IsSelected() ? left : right;
  COptionUI* other = left->IsSelected() ? right : left;
  ASSERT_FALSE(chosen->IsEnabled());
  ASSERT_FALSE(other->IsEnabled());
  int width = 0, height = 0;
  const std::vector<std::uint32_t> pixels = Pixels(&width, &height);
  const Contrast onChosen = ContrastIn(pixels, width, height, chosen->GetPos());
  const Contrast onOther = ContrastIn(pixels, width, height, other->GetPos());
  EXPECT_GE(onChosen.ratio, 3.0) << std::hex << "text on the chosen direction's background " << onChosen.background;
  EXPECT_GE(onOther.ratio, 3.0) << std::hex << "text on the other direction's background " << onOther.background;
  EXPECT_NE(onChosen.background, onOther.background) << "the chosen direction is not marked";
}

TEST_F(PreviewScenario, ThePadInItsWaveModeShowsTheWaveMovingOverItsLeds) {
  constexpr int kWave = 0;  // "mousepad_light_wave" in the pad's list
  auto* pad = dynamic_cast<COstrelMousePadDevice*>(ShowPageInMode(kPad, kWave));
  ASSERT_NE(pad, nullptr);
  const std::vector<CControlUI*> leds = PictureButtons(Manager(), pad, L"light_");
  ASSERT_EQ(leds.size(), 15u) << "the pad picture's LEDs on screen";
  CControlUI* picture = FindIn(pad, L"mousepad_device_key_light");
  ASSERT_NE(picture, nullptr);
  const RECT area = picture->GetPos();

  // Lit: each LED shows a colour, not the grey of the unlit picture.
  auto coloured = [&] {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = Pixels(&width, &height);
    int n = 0;
    for (CControlUI* led : leds) {
      const Mean m = MeanIn(pixels, width, height, led->GetPos());
      const double high = std::max({m.red, m.green, m.blue}), low = std::min({m.red, m.green, m.blue});
      if (high >= 100 && high - low >= 60) ++n;
    }
    return n;
  };
  EXPECT_TRUE(PumpUntil([&] { return coloured() == static_cast<int>(leds.size()); })) << coloured() << " of 15 lit";

  int width = 0, height = 0;
  const std::vector<std::uint32_t> before = Pixels(&width, &height);
  Snap("wave, first");
  PumpFor(500);
  const std::vector<std::uint32_t> after = Pixels(&width, &height);
  Snap("wave, half a second later");
  ASSERT_EQ(before.size(), after.size());
  int changed = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, height); ++y) {
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, width); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      if (before[i] != after[i]) ++changed;
    }
  }
  EXPECT_GE(changed, 200) << "pixels of the pad picture that changed";
  int ledsChanged = 0;
  for (CControlUI* led : leds) {
    const Mean a = MeanIn(before, width, height, led->GetPos());
    const Mean b = MeanIn(after, width, height, led->GetPos());
    if (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) >= 30) ++ledsChanged;
  }
  EXPECT_GE(ledsChanged, 10) << "LEDs whose colour moved on";
}

// A page first shown after its device's preview has gone to sleep (a static mode changes nothing)
// shows the colours all the same: the pad, set to static green and started again with another
// page in front, lights its LEDs green as soon as its tab is clicked.
TEST_F(PreviewScenario, APageFirstShownAfterItsPreviewSleptShowsItsColours) {
  constexpr int kPadStatic = 3;  // "mousepad_light_static" in the pad's list
  auto* pad = dynamic_cast<COstrelMousePadDevice*>(ShowPageInMode(kPad, kPadStatic));
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(TypeColour(pad, 0, 255, 0));
  std::vector<CControlUI*> leds = PictureButtons(Manager(), pad, L"light_");
  ASSERT_EQ(leds.size(), 15u);
  ASSERT_TRUE(PumpUntil([&] { return ShowingChannel(leds, 1) == 15; })) << "green before the restart";

  Stop();
  ASSERT_NE(OpenPage(kKeyboard), nullptr);
  PumpFor(1500);  // the pad's light thread and its hidden page's preview fall asleep
  pad = dynamic_cast<COstrelMousePadDevice*>(OpenPage(kPad));
  ASSERT_NE(pad, nullptr);
  leds = PictureButtons(Manager(), pad, L"light_");
  ASSERT_EQ(leds.size(), 15u);
  EXPECT_TRUE(PumpUntil([&] { return ShowingChannel(leds, 1) == 15; }))
      << ShowingChannel(leds, 1) << " of 15 LEDs green after the pad's tab was clicked";
  Snap("pad shown after its preview slept");
}

// The mouse's picture follows its effect: in the spectrum cycle its LEDs change colour as the
// cycle walks on (a second is more than a quarter of the cycle at the middle speed).
TEST_F(PreviewScenario, TheMouseInItsSpectrumCycleShowsTheColourMovingOn) {
  constexpr int kSpectrum = 1;  // "mouse_light_spectrum" in the mouse's list
  ASSERT_NE(ShowPageInMode(kMouse, kSpectrum), nullptr);
  // As the user finds it the next time: the program started again with the mode it keeps.
  for (int run = 0; run < 2; ++run) {
    if (run == 1) Stop();
    COstrelUSBDevice* mouse = OpenPage(kMouse);
    ASSERT_NE(mouse, nullptr);
    const std::vector<CControlUI*> leds = PictureButtons(Manager(), mouse, L"light_0_");
    ASSERT_GE(leds.size(), 10u) << "the mouse picture's LEDs on screen";
    auto colourOf = [&](CControlUI* led) {
      int width = 0, height = 0;
      const std::vector<std::uint32_t> pixels = Pixels(&width, &height);
      return MeanIn(pixels, width, height, led->GetPos());
    };
    PumpFor(200);
    const Mean first = colourOf(leds.front());
    Snap("spectrum, first");
    EXPECT_TRUE(PumpUntil([&] {
      const Mean now = colourOf(leds.front());
      return std::abs(now.red - first.red) + std::abs(now.green - first.green) + std::abs(now.blue - first.blue) >= 60;
    }, 1500)) << "the first LED kept its colour" << (run == 1 ? " after the restart" : "");
    Snap("spectrum, later");
  }
}

// The user moves between the pages of a device and between devices: the headset's LEDs are fed
// by its preview (its twelve LED reports every 34 ms tick), on its equaliser page too, and its
// picture follows its effect when its lighting page shows again; the mouse's picture stands
// still on its other pages and moves again on its lighting page, in the mode it had and in one
// chosen after the round.
TEST_F(PreviewScenario, MovingBetweenPagesAndDevicesLeavesThePicturesMovingAndTheHeadsetsLedsFed) {
  constexpr int kHeadsetSpectrum = 1;  // "headset_light_spectrum_cycle" in the headset's list
  constexpr int kMouseSpectrum = 1, kMouseWave = 0;
  COstrelUSBDevice* hs = ShowPageInMode(kHeadset, kHeadsetSpectrum);
  ASSERT_NE(hs, nullptr);
  const std::vector<CControlUI*> hsLeds = PictureButtons(Manager(), hs, L"light_");
  ASSERT_GE(hsLeds.size(), 10u) << "the headset picture's LEDs on screen";
  EXPECT_TRUE(Moves(hsLeds)) << "the headset's picture in its spectrum cycle";
  EXPECT_TRUE(LedReportsAtTheirRate(1000)) << "on the lighting page";

  // The equaliser page, and back.
  ASSERT_TRUE(Click(FindIn(hs, L"6533_voice_Op_tab")));
  EXPECT_TRUE(LedReportsAtTheirRate(1000)) << "on the equaliser page";
  ASSERT_TRUE(Click(FindIn(hs, L"deng_Op_tab")));
  EXPECT_TRUE(Moves(hsLeds)) << "the headset's picture back on its lighting page";
  EXPECT_TRUE(LedReportsAtTheirRate(1000)) << "back on the lighting page";
  Snap("headset, lighting again");

  // The mouse: its other pages in turn, then its lighting page again.
  COstrelUSBDevice* ms = ShowPageInMode(kMouse, kMouseSpectrum);
  ASSERT_NE(ms, nullptr);
  const std::vector<CControlUI*> msLeds = PictureButtons(Manager(), ms, L"light_0_");
  ASSERT_GE(msLeds.size(), 10u) << "the mouse picture's LEDs on screen";
  EXPECT_TRUE(Moves(msLeds)) << "the mouse's picture in its spectrum cycle";
  for (const wchar_t* page : {L"cursor_Op_tab", L"key_Op_tab", L"macro_Op_tab", L"system_Op_tab"}) {
    SCOPED_TRACE(platform::ToUtf8(page));
    ASSERT_TRUE(Click(FindIn(ms, page)));
    PumpFor(100);
    ASSERT_TRUE(Click(FindIn(ms, L"deng_Op_tab")));
    EXPECT_TRUE(Moves(msLeds)) << "the mouse's picture back on its lighting page";
  }
  ASSERT_TRUE(Click(FindIn(ms, L"cursor_Op_tab")));
  PumpFor(100);
  ASSERT_TRUE(Click(FindIn(ms, L"deng_Op_tab")));
  ASSERT_TRUE(SelectItem(FindIn(ms, L"light_combo_modeSelect"), kMouseWave));
  EXPECT_TRUE(Moves(msLeds)) << "the mouse's picture in the wave chosen after the round";
  Snap("mouse, wave");

  // The headset again, on its equaliser page; the mouse and back; then its lighting page.
  ASSERT_TRUE(SelectTab(kHeadset));
  ASSERT_TRUE(Click(FindIn(hs, L"6533_voice_Op_tab")));
  ASSERT_TRUE(SelectTab(kMouse));
  ASSERT_TRUE(SelectTab(kHeadset));
  EXPECT_TRUE(LedReportsAtTheirRate(1000)) << "on the equaliser page after the mouse's";
  ASSERT_TRUE(Click(FindIn(hs, L"deng_Op_tab")));
  EXPECT_TRUE(Moves(hsLeds)) << "the headset's picture after the round";
  EXPECT_TRUE(LedReportsAtTheirRate(1000)) << "after the round";
  Snap("headset after the round");
}

}  // namespace
}  // namespace pellix::e2e
