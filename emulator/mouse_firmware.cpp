/*
 * Models a mouse whose settings, button codes and uploads live in memory areas filled from a
 * description. Its constructor installs its own write handlers: settings writes preserve the
 * profile index, and macro and shoot uploads start afresh at offset 0. DecodeArea is a strict
 * reader for an area made of a header, an offset table and event records; it changes nothing and
 * gives no result as soon as one byte of the layout disagrees.
 */
#include "emulator/mouse_firmware.h"

#include <algorithm>

namespace emulator {

namespace {

// Reads a 16-bit value stored low byte first, so 0xAA, 0x55 gives 0x55AA. The caller must have
// checked that at + 1 is inside b.
std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

MouseDescription StandardMouse() {
  MouseDescription d;
  d.buttons = {{0x10, 0x01, 0}, {0x10, 0x02, 0}, {0x10, 0x04, 0}, {0x10, 0x08, 0}, {0x10, 0x10, 0}, {0x13, 0x01, 0},
               {0x13, 0x02, 0}, {0x13, 0x03, 0}, {0xA0, 0x1B, 0}, {0x16, 0x90, 1}, {0x14, 0x78, 2}};
  MouseBlock block{};
  block[1] = 3;     // static
  block[2] = 4;     // brightness
  block[3] = 2;     // 4 - speed 2
  block[7] = 0xFF;  // green
  block[12] = 1;    // current DPI stage
  for (int i = 0; i < 3; ++i) {
    // The three stage records are 9 bytes long and start at bytes 14, 23 and 32; their step
    // indexes are 16, 32 and 48, stored twice in each record.
    std::uint8_t* stage = block.data() + 14 + 9 * i;
    stage[0] = 1;
    stage[2] = static_cast<std::uint8_t>(16 * (i + 1));  // DPI step index
    stage[4] = stage[2];
  }
  for (int i = 0; i < 5; ++i) block[66 + i] = static_cast<std::uint8_t>(0xA0 + i);
  d.blocks.assign(4, block);
  return d;
}

// The header is 16 bytes: the mark 0x55AA, the total size, the record count and ten zero bytes.
// One record with two events has its offset at byte 16, starts at byte 18 and takes 4 + 2 x 4
// bytes, so the size must be 30. An area without records is just the header and decodes to an
// empty list.
std::optional<DecodedArea> DecodeArea(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 16 || Word(bytes, 0) != 0x55AA || Word(bytes, 2) != bytes.size()) return std::nullopt;
  const std::size_t n = Word(bytes, 4);
  for (std::size_t i = 6; i < 16; ++i)
    if (bytes[i] != 0) return std::nullopt;
  std::size_t at = 16 + 2 * n;
  DecodedArea area;
  for (std::size_t i = 0; i < n; ++i) {
    // The table entry is checked to lie inside the bytes before Word reads it. Each offset must
    // equal the end of the record before it, which rules out gaps, overlaps and a changed order.
    if (16 + 2 * i + 1 >= bytes.size() || Word(bytes, 16 + 2 * i) != at || at + 4 > bytes.size()) return std::nullopt;
    const std::size_t m = Word(bytes, at);
    if (bytes[at + 2] != 0 || bytes[at + 3] != 0 || at + 4 + 4 * m > bytes.size()) return std::nullopt;
    at += 4;
    std::vector<std::array<std::uint8_t, 4>> events;
    for (std::size_t e = 0; e < m; ++e, at += 4) events.push_back({bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]});
    area.records.push_back(std::move(events));
  }
  // Bytes left after the last record also make the area invalid.
  if (at != bytes.size()) return std::nullopt;
  return area;
}

MouseFirmware::MouseFirmware(MouseDescription description) : m_description(std::move(description)) {
  const MouseDescription& d = m_description;
  std::uint8_t info[37] = {};
  info[5] = static_cast<std::uint8_t>(std::clamp(d.buttonCount, 0, 255));
  info[6] = d.macroUnits;
  info[9] = static_cast<std::uint8_t>(d.sensor);
  info[10] = static_cast<std::uint8_t>(d.sensor >> 8);
  info[11] = d.dpiStep;
  info[12] = static_cast<std::uint8_t>(d.dpiSteps);
  info[13] = static_cast<std::uint8_t>(d.dpiSteps >> 8);
  info[14] = static_cast<std::uint8_t>(d.minDpi);
  info[15] = static_cast<std::uint8_t>(d.minDpi >> 8);
  Areas().Write(areas::kDeviceInfo, 0, info, sizeof info);
  std::vector<std::uint8_t> codes;
  for (const ButtonCode& b : d.buttons) codes.insert(codes.end(), b.begin(), b.end());
  Areas().Write(areas::kKeyCodes, 0, codes.data(), codes.size());
  for (std::size_t p = 0; p < d.blocks.size(); ++p)
    Areas().Write(areas::kConfig, p * kMouseProfileStride, d.blocks[p].data(), d.blocks[p].size());
  // Has to come after the blocks, as block 0 writes its own byte 0 to the same place.
  Areas().Write(areas::kConfig, 0, &d.profileIndex, 1);
  Areas().Write(areas::kStatus, 0, d.status.data(), d.status.size());
  // Offset 0 is the on-device profile index, which a block write of profile 0 leaves as it is.
  SetCommandHandler(0x06, [this](const Report& request, Report& reply) {
    const std::size_t offset = command::Offset(request);
    // Read before the write, which may cover offset 0, and put back after it. With profile 2
    // current, a block for profile 0 that starts with 0 still leaves the index at 2, so command
    // 0x06 cannot switch the profile.
    const std::uint8_t profile = ProfileIndex();
    if (!Areas().Write(areas::kConfig, offset, request.data() + command::kData, request[command::kLength]))
      reply[command::kStatus] = command::kStatusError;
    Areas().Write(areas::kConfig, 0, &profile, 1);
  });
  // A new area upload starts at offset 0 and replaces what an earlier one left.
  for (int area : {areas::kMacro, areas::kShoot}) {
    const std::uint8_t cmd = area == areas::kMacro ? 0x15 : 0x17;
    // The handler runs long after the loop has ended, so area is captured by value; a reference
    // would dangle.
    SetCommandHandler(cmd, [this, area](const Report& request, Report& reply) {
      const std::size_t offset = command::Offset(request);
      // Without the erase, a 30-byte upload over a 46-byte one would keep 16 old bytes, and
      // DecodeArea rejects bytes whose number differs from the stated size. The chunk at offset 0
      // must therefore come first: sent later, it discards the chunks before it.
      if (offset == 0) Areas().Erase(area);
      if (!Areas().Write(area, offset, request.data() + command::kData, request[command::kLength]))
        reply[command::kStatus] = command::kStatusError;
    });
  }
  // The settings area comes back only at the size this mouse has.
  KeepArea(areas::kConfig, Areas().Area(areas::kConfig).size());
}

std::uint8_t MouseFirmware::ProfileIndex() const { return Areas().Read(areas::kConfig, 0, 1)[0]; }

MouseBlock MouseFirmware::Block(int profile) const {
  const Report bytes = Areas().Read(areas::kConfig, static_cast<std::size_t>(profile) * kMouseProfileStride, kMouseBlockSize);
  MouseBlock block{};
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

// Empties the macro, shoot and key-assignment areas but leaves the settings and the current
// profile as they are.
void MouseFirmware::ClearUploads() {
  Areas().Erase(areas::kMacro);
  Areas().Erase(areas::kShoot);
  Areas().Erase(areas::kKeyMap);
}

namespace models {

std::shared_ptr<VirtualDevice> MakeMouse(const MouseDescription& description, bool throughReceiver) {
  return Make(throughReceiver ? kMouseReceiver : kMouse, std::make_unique<MouseFirmware>(description));
}

}  // namespace models

}  // namespace emulator
