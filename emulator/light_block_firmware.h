// The firmware model of the brand's light-block devices (the mouse pad, and the headset's light
// side): a command-set firmware whose areas are filled from a plain description of one device. A
// test copies the standard description, changes the field it is about and builds the device from
// it.
//
// It answers the device-information block (0x03), the status block (0x1A) and the settings memory
// (0x05 read, 0x06 write): the current on-device profile at offset 0 and the block of profile P at
// P x 64, whose bytes 4 and 9 to 20 hold the firmware's own bytes, which the program must carry
// unchanged. Failures are the command-set firmware's (FailCommand, SilenceCommand) and the virtual
// device's injections. The device asks to be read back with usage 0x401 on its consumer-control
// collection when a test says so (AskToBeRead, SwitchProfile).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/firmware_commands.h"
#include "emulator/virtual_device.h"

namespace emulator {

// A profile's settings block as the firmware keeps it: the 50 bytes the program reads back (it
// writes the first 21).
inline constexpr std::size_t kLightBlockSize = 50;
inline constexpr std::size_t kLightBlockStride = 64;
inline constexpr std::size_t kLightBlockWritten = 21;
using LightBlock = std::array<std::uint8_t, kLightBlockSize>;
// The usage with which the device asks to be read back.
inline constexpr std::uint16_t kUsageReadMeBack = 0x0401;

struct LightBlockDescription {
  std::uint16_t vendorId = models::kVendor;
  std::uint16_t productId = models::kMousePad;
  std::uint16_t release = 0x0100;
  std::array<std::uint8_t, 37> info{};   // the device-information block (command 0x03)
  std::array<std::uint8_t, 6> status{};  // the status block (command 0x1A)
  std::uint8_t profileIndex = 0;         // the settings memory's byte 0
  std::vector<LightBlock> blocks;        // block of profile p at p x 64 (block 0's byte 0 is overlaid by profileIndex)
  int commandInterface = 1;              // the interface whose command reports the firmware answers
};

// The brand's mouse pad: three on-device profiles, each static (device mode code 3) in a colour
// of its own at brightness 4, speed byte 2 (the program's speed 2); bytes 4 and 9 to 20 of
// profile p hold 0xA0 + 16p + k, which no field of the program's block sets; profile 0 current.
LightBlockDescription StandardMousePad();

class LightBlockFirmware : public CommandSetFirmware {
 public:
  explicit LightBlockFirmware(LightBlockDescription description = StandardMousePad());

  const LightBlockDescription& Description() const { return m_description; }
  // The settings memory: the current profile and the block of a profile.
  std::uint8_t ProfileIndex() const;
  LightBlock Block(int profile) const;
  // Changes the current profile as the device's own button does (no report is sent).
  void SetProfileIndex(std::uint8_t profile);

 private:
  LightBlockDescription m_description;
};

namespace models {
// A light-block device of the description's identity answering with a LightBlockFirmware.
std::shared_ptr<VirtualDevice> MakeLightBlockDevice(const LightBlockDescription& description = StandardMousePad());
// The device asks to be read back (usage 0x401). False when it is not plugged.
bool AskToBeRead(VirtualDevice& device);
// The user switches the device to another on-device profile: the current profile changes in the
// settings memory and the device asks to be read back.
bool SwitchProfile(VirtualDevice& device, std::uint8_t profile);
}  // namespace models

}  // namespace emulator
