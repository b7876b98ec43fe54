#include "emulator/emulated_set.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "emulator/headset_firmware.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/light_block_firmware.h"
#include "emulator/mouse_firmware.h"

namespace emulator {

namespace {

// The frame interval of the screen's animation (ms) that the set's keyboard starts with in every
// profile's block: the program's own default, well above the 60 ms it takes at least.
constexpr std::uint16_t kScreenFrameIntervalMs = 100;
constexpr std::size_t kFrameIntervalByte = 44;  // u16, low byte first

// The set's keyboard has the brand's largest screen, so that its screen page can be tried too.
KeyboardDescription ScreenKeyboard() {
  KeyboardDescription d = StandardKeyboard();
  d.screenWidth = 240;
  d.screenHeight = 135;
  d.screenCapacity = 80;
  for (KeyboardBlock& block : d.blocks) {
    block[kFrameIntervalByte] = static_cast<std::uint8_t>(kScreenFrameIntervalMs);
    block[kFrameIntervalByte + 1] = static_cast<std::uint8_t>(kScreenFrameIntervalMs >> 8);
  }
  return d;
}

}  // namespace

std::vector<std::shared_ptr<VirtualDevice>> MakeEmulatedSet() {
  return {models::MakeKeyboard(ScreenKeyboard()), models::MakeMouse(StandardMouse(), true), models::MakeLightBlockDevice(),
          models::MakeHeadset()};
}

std::vector<std::shared_ptr<VirtualDevice>> PlugEmulatedSet() {
  std::vector<std::shared_ptr<VirtualDevice>> plugged;
  const char* mode = std::getenv("PELLIX_HID");
  if (!mode || std::strcmp(mode, "emulated") != 0) return plugged;
  for (auto& device : MakeEmulatedSet())
    if (device->Plug()) plugged.push_back(device);
  return plugged;
}

}  // namespace emulator
