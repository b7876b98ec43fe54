// "deng_same_mode" in the main window over the emulated keyboard, mouse, pad and headset: the
// keyboard's lighting reaches every device's settings block, each in its family's mode.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "app/light_sync.h"
#include "app/tests/four_device_window.h"
#include "device_core/tests/device_test_host.h"
#include "devices/light_block.h"
#include "devices/mouse_codec.h"

using namespace pellix::test;

namespace {

// The lighting bytes every family's block keeps at the same places.
struct LightBytes {
  int brightness, speedColumn, multiColor, red, green, blue;
  friend bool operator==(const LightBytes&, const LightBytes&) = default;
};
template <class Block>
LightBytes BytesOf(const Block& b) {
  return {b[light_block::kBrightness], b[light_block::kSpeed], b[light_block::kMultiColor],
          b[light_block::kRed],        b[light_block::kGreen], b[light_block::kBlue]};
}
std::ostream& operator<<(std::ostream& os, const LightBytes& l) {
  return os << "{" << l.brightness << "," << l.speedColumn << "," << l.multiColor << "," << l.red << "," << l.green
            << "," << l.blue << "}";
}

TEST(HandlersLightToAll, TheKeyboardsLightingReachesEveryDevicesBlockInItsFamilysMode) {
  FourDeviceWindow w;
  {
    device_test::SleepReleaser release(10, 50);
    ASSERT_TRUE(w.Connect());
  }
  LightInfo info = w.kb->GetLightInfo();
  info.SelectItem = 23;  // the keyboard's blink: synchronised mode 2
  info.Light = 3;
  info.Speed = 1;
  info.MultiColor = 0;
  info.Red = 10;
  info.Green = 20;
  info.Blue = 30;
  w.kb->SetLightInfo(info);
  for (auto* d : {&w.keyboardDevice, &w.mouseDevice, &w.padDevice, &w.headsetDevice}) (*d)->ClearRecords();
  {
    device_test::SleepReleaser release(10, 50);
    w.Notify(DuiLib::DUI_MSGTYPE_CLICK, L"deng_same_mode");
  }

  const LightBytes expected{3, 4 - 1, 0, 10, 20, 30};
  auto keyboard = [&] {
    auto lock = w.keyboardDevice->Lock();
    return BytesOf(w.keyboardDevice->FirmwareAs<emulator::KeyboardFirmware>().Block(0));
  };
  auto mouse = [&] {
    auto lock = w.mouseDevice->Lock();
    return BytesOf(w.mouseDevice->FirmwareAs<emulator::MouseFirmware>().Block(0));
  };
  auto lightBlock = [](emulator::VirtualDevice& d) {
    auto lock = d.Lock();
    return BytesOf(d.FirmwareAs<emulator::LightBlockFirmware>().Block(0));
  };
  EXPECT_EQ(keyboard(), expected);
  EXPECT_EQ(mouse(), expected);
  EXPECT_EQ(lightBlock(*w.padDevice), expected);
  EXPECT_EQ(lightBlock(*w.headsetDevice), expected);
  // Each family's code of the synchronised mode; every link marked as synchronised.
  const std::array<int, 4> modes = {w.kb->GetLightInfo().SelectItem, w.ms->GetLightInfo().SelectItem,
                                    w.pad->GetLightInfo().SelectItem, w.hs->GetLightInfo().SelectItem};
  EXPECT_EQ(modes, (std::array<int, 4>{23, 4, 4, 4}));
  for (COstrelUSBDevice* d : w.Devices()) EXPECT_TRUE(d->GetCommandLink().GetSyncFlag());
  EXPECT_EQ(LoadLightSyncSettings().mode, 2);
  StoreLightSyncSettings(LightSyncSettings{});
}

}  // namespace
