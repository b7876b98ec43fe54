/*
 * Models devices whose light settings are one block per profile, kept in a memory that the command
 * set reads and writes. The constructor copies a description into the areas; from then on the
 * areas hold the live state, while Description() still returns the starting values. SwitchProfile
 * plays the user's part by changing the index in memory and then having the device ask to be read
 * back.
 */
#include "emulator/light_block_firmware.h"

#include <algorithm>
#include <mutex>

#include "emulator/report_descriptors.h"

namespace emulator {

LightBlockDescription StandardMousePad() {
  LightBlockDescription d;
  d.info[0] = 0xAA;
  d.info[1] = 0x55;
  d.info[2] = 0x10;  // firmware release 1.0
  d.status = {100, 0, 0, 0, 0, 0};
  constexpr std::uint8_t kColours[3][3] = {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}};
  for (int p = 0; p < 3; ++p) {
    LightBlock block{};
    block[1] = 3;  // static
    block[2] = 4;  // brightness
    block[3] = 2;  // 4 - speed
    block[6] = kColours[p][0];
    block[7] = kColours[p][1];
    block[8] = kColours[p][2];
    // Visits byte 4 and then 9 to 20, stepping over the settings in between. Profile 1 gets 0xA0 +
    // 16 + 9 = 0xB9 at byte 9; at any one of these offsets the profiles differ by 16, so a block
    // written back to the wrong profile shows.
    for (std::size_t k = 4; k < kLightBlockWritten; k = (k == 4 ? 9 : k + 1))
      block[k] = static_cast<std::uint8_t>(0xA0 + 16 * p + k);
    d.blocks.push_back(block);
  }
  return d;
}

// The base class is initialised before the member, so commandInterface is read before description
// is moved from.
LightBlockFirmware::LightBlockFirmware(LightBlockDescription description)
    : CommandSetFirmware(description.commandInterface), m_description(std::move(description)) {
  const LightBlockDescription& d = m_description;
  Areas().Write(areas::kDeviceInfo, 0, d.info.data(), d.info.size());
  Areas().Write(areas::kStatus, 0, d.status.data(), d.status.size());
  for (std::size_t p = 0; p < d.blocks.size(); ++p)
    Areas().Write(areas::kConfig, p * kLightBlockStride, d.blocks[p].data(), d.blocks[p].size());
  // Written after the blocks, since block 0 covers the same byte and would replace the index.
  Areas().Write(areas::kConfig, 0, &d.profileIndex, 1);
  // The settings memory comes back only at the size this device has.
  KeepArea(areas::kConfig, Areas().Area(areas::kConfig).size());
}

std::uint8_t LightBlockFirmware::ProfileIndex() const { return Areas().Read(areas::kConfig, 0, 1)[0]; }

LightBlock LightBlockFirmware::Block(int profile) const {
  const Report bytes =
      Areas().Read(areas::kConfig, static_cast<std::size_t>(profile) * kLightBlockStride, kLightBlockSize);
  LightBlock block{};
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

void LightBlockFirmware::SetProfileIndex(std::uint8_t profile) { Areas().Write(areas::kConfig, 0, &profile, 1); }

namespace models {

std::shared_ptr<VirtualDevice> MakeLightBlockDevice(const LightBlockDescription& description) {
  DeviceIdentity identity;
  identity.vendorId = description.vendorId;
  identity.productId = description.productId;
  identity.version = description.release;
  // Interface 1 as on every device of the brand: consumer-control (col03) and command (col04).
  std::vector<InterfaceDescription> interfaces = {{0, descriptors::Mouse()}, {1, descriptors::VendorInterface()}};
  return VirtualDevice::Create(identity, std::move(interfaces), std::make_unique<LightBlockFirmware>(description));
}

bool AskToBeRead(VirtualDevice& device) { return device.SendConsumerUsage(kUsageReadMeBack); }

bool SwitchProfile(VirtualDevice& device, std::uint8_t profile) {
  {
    // The lock is held for the index change only and is released before the report is sent.
    auto lock = device.Lock();
    device.FirmwareAs<LightBlockFirmware>().SetProfileIndex(profile);
  }
  return AskToBeRead(device);
}

}  // namespace models

}  // namespace emulator
