#include "emulator/firmware_commands.h"

#include "platform/win/winclock.h"

namespace emulator {

void InstallCommandSet(GenericFirmware& firmware, const bool* online) {
  firmware.MapReadCommand(0x03, areas::kDeviceInfo);
  firmware.MapReadCommand(0x05, areas::kConfig);
  firmware.MapWriteCommand(0x06, areas::kConfig);
  firmware.MapReadCommand(0x07, areas::kKeyCodes);
  firmware.MapReadCommand(0x08, areas::kKeyMap);
  firmware.MapWriteCommand(0x09, areas::kKeyMap);
  firmware.MapReadCommand(0x0A, areas::kKeyColors);
  firmware.MapWriteCommand(0x0B, areas::kKeyColors);
  firmware.MapWriteCommand(0x12, areas::kLightFrame);
  firmware.MapReadCommand(0x14, areas::kMacro);
  firmware.MapWriteCommand(0x15, areas::kMacro);
  firmware.MapWriteCommand(0x17, areas::kShoot);
  firmware.MapReadCommand(0x1A, areas::kStatus);
  firmware.MapReadCommand(0x1B, areas::kLedMap);
  firmware.MapWriteCommand(0x29, areas::kBlock29);
  // Screen data: bytes 5 to 7 are one 24-bit offset, so byte 7 is no status in the request.
  firmware.SetCommandHandler(0x21, [&firmware](const Report& request, Report& reply) {
    const std::size_t offset = request[command::kOffset] | request[command::kOffset + 1] << 8 |
                               request[command::kOffset + 2] << 16;
    const bool stored = firmware.Areas().Write(areas::kScreen, offset, request.data() + command::kData,
                                               request[command::kLength]);
    reply[command::kStatus] = stored ? command::kStatusOk : command::kStatusError;
  });
  firmware.SetCommandHandler(0xAA, [online](const Report&, Report& reply) {
    std::fill(reply.begin() + command::kData, reply.end(), 0);
    reply[command::kData] = (!online || *online) ? 0xFF : 0x00;
  });
}

CommandSetFirmware::CommandSetFirmware(int commandInterface) : GenericFirmware(commandInterface) {
  InstallCommandSet(*this, &m_online);
}

void CommandSetFirmware::FailCommand(std::uint8_t command, int skip, std::uint8_t status) {
  m_failures.push_back({command, skip, status, false});
}

void CommandSetFirmware::SilenceCommand(std::uint8_t command, int skip) { m_failures.push_back({command, skip, 0, true}); }

void CommandSetFirmware::HandleCommand(const Report& request, Report& reply) {
  const std::uint8_t cmd = request[command::kCommand];
  // Bounded, so a program left on the emulated bus does not grow without end.
  if (m_arrivals.size() >= 2 * kKeptArrivals)
    m_arrivals.erase(m_arrivals.begin(), m_arrivals.end() - static_cast<std::ptrdiff_t>(kKeptArrivals));
  m_arrivals.push_back({cmd, GetTickCount()});
  for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
    if (it->command != cmd) continue;
    if (it->skip-- > 0) continue;
    if (it->silent)
      reply.clear();
    else
      reply[command::kStatus] = it->status;
    m_failures.erase(it);
    return;
  }
  GenericFirmware::HandleCommand(request, reply);
}

}  // namespace emulator
