/*
 * Builds the device command set on GenericFirmware in layers. InstallCommandSet binds command
 * bytes to areas and adds handlers for 0x21 and 0xAA, which the plain area rules cannot express.
 * CommandSetFirmware logs a request and lets a queued failure replace the normal answer.
 * FramedFirmware runs that step first and then, for replies with good status, follows the
 * begin/end frame and records stored data, so a failed or silenced request neither reaches an area
 * nor appears as a write.
 */
#include "emulator/firmware_commands.h"

#include <algorithm>

#include "platform/win/winclock.h"

namespace emulator {

namespace {

constexpr std::uint8_t kBegin = 0x01;
constexpr std::uint8_t kEnd = 0x02;
// Commands that store data in the device.
constexpr std::uint8_t kStoringCommands[] = {0x06, 0x09, 0x0B, 0x12, 0x15, 0x17, 0x21, 0x29};
// Writes kept for inspection; light frames alone would otherwise grow the record without end.
constexpr std::size_t kKeptWrites = 4096;

// The list has to match the storing commands set up in InstallCommandSet; one left out would still
// store its data but leave no entry in Writes.
bool IsStoring(std::uint8_t command) {
  return std::find(std::begin(kStoringCommands), std::end(kStoringCommands), command) != std::end(kStoringCommands);
}

}  // namespace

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
  // What the device keeps while it is off: every area a command stores but the light frames,
  // which only show what the program streams.
  for (int area : {areas::kConfig, areas::kKeyMap, areas::kKeyColors, areas::kMacro, areas::kShoot, areas::kScreen,
                   areas::kBlock29})
    firmware.KeepArea(area);
  // Screen data: bytes 5 to 7 are one 24-bit offset, so byte 7 is no status in the request.
  firmware.SetCommandHandler(0x21, [&firmware](const Report& request, Report& reply) {
    // Read from the request, since byte 7 of the reply already holds the status. Bytes 0x00, 0x10,
    // 0x02 give 0x021000, which is 135168.
    const std::size_t offset = request[command::kOffset] | request[command::kOffset + 1] << 8 |
                               request[command::kOffset + 2] << 16;
    const bool stored = firmware.Areas().Write(areas::kScreen, offset, request.data() + command::kData,
                                               request[command::kLength]);
    reply[command::kStatus] = stored ? command::kStatusOk : command::kStatusError;
  });
  // The pointer itself is captured, so the flag must live as long as this handler; null counts as
  // online.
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
  // Logged before the failures are searched, so failed and silenced requests appear too, while
  // those with a bad checksum never get this far.
  m_arrivals.push_back({cmd, GetTickCount()});
  for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
    if (it->command != cmd) continue;
    // With skip 2, two matching requests pass and the third gets the failure, which is then
    // removed. Entries for one command count down together, so two with skip 1 hit the second and
    // third requests.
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

void FramedFirmware::HandleCommand(const Report& request, Report& reply) {
  CommandSetFirmware::HandleCommand(request, reply);
  // The empty test comes first because a silenced reply has no status byte to read.
  if (reply.empty() || reply[command::kStatus] != command::kStatusOk) return;
  const std::uint8_t cmd = request[command::kCommand];
  if (cmd == kBegin) m_inFrame = true;
  if (cmd == kEnd) m_inFrame = false;
  if (!IsStoring(cmd)) return;
  if (m_writes.size() >= 2 * kKeptWrites)
    m_writes.erase(m_writes.begin(), m_writes.end() - static_cast<std::ptrdiff_t>(kKeptWrites));
  Write w;
  w.command = cmd;
  w.offset = command::Offset(request);
  if (cmd == 0x21) w.offset |= static_cast<std::uint32_t>(request[command::kOffset + 2]) << 16;
  // OnOutputReport already limits the length; this bound keeps the slice inside the report when
  // HandleCommand is called directly.
  const std::size_t length = std::min<std::size_t>(request[command::kLength], command::kDataSize);
  w.data.assign(request.begin() + command::kData, request.begin() + command::kData + static_cast<std::ptrdiff_t>(length));
  w.framed = m_inFrame;
  m_writes.push_back(std::move(w));
}

}  // namespace emulator
