#include "emulator/keyboard_firmware.h"

#include <algorithm>


namespace emulator {

namespace {

constexpr std::uint8_t kBegin = 0x01;
constexpr std::uint8_t kEnd = 0x02;
// Commands that store data in the device.
constexpr std::uint8_t kStoringCommands[] = {0x06, 0x09, 0x0B, 0x12, 0x15, 0x17, 0x21, 0x29};
// Writes kept for inspection; light frames alone would otherwise grow the record without end.
constexpr std::size_t kKeptWrites = 4096;

bool IsStoring(std::uint8_t command) {
  return std::find(std::begin(kStoringCommands), std::end(kStoringCommands), command) != std::end(kStoringCommands);
}

std::vector<KeyCode> StandardKeyCodes() {
  std::vector<KeyCode> keys;
  for (std::uint8_t bit : {0x01, 0x02, 0x04, 0x08, 0x20, 0x40, 0x80}) keys.push_back({0x20, bit, 0x00});
  for (int usage = 0x04; usage <= 0x65; ++usage) keys.push_back({0x20, 0x00, static_cast<std::uint8_t>(usage)});
  for (std::uint8_t usage : {0x85, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x90, 0x91}) keys.push_back({0x20, 0x00, usage});
  keys.push_back({0x20, 0x08, 0x0F});  // Win+L
  keys.push_back({0x20, 0x08, 0x07});  // Win+D
  keys.push_back({0x30, 0xE2, 0x00});  // mute
  keys.push_back({0x30, 0x92, 0x01});  // calculator
  keys.push_back({0xA0, 0x01, 0x00});  // FN
  keys.push_back({0xA0, 0x01, 0x01});  // FN2
  for (std::uint8_t m = 1; m <= 5; ++m) keys.push_back({0xD0, 0xA2, m});
  keys.push_back({0x20, 0x00, 0x00});
  return keys;
}

}  // namespace

KeyboardDescription StandardKeyboard() {
  KeyboardDescription d;
  d.keyCodes = StandardKeyCodes();
  d.keyCount = static_cast<int>(d.keyCodes.size());
  for (int k = 0; k < d.keyCount; ++k) d.ledMap.push_back(static_cast<std::uint8_t>(d.keyCount - 1 - k));
  KeyboardBlock block{};
  block[1] = 5;     // static
  block[2] = 4;     // brightness
  block[3] = 2;     // speed column
  block[4] = 1;     // direction
  block[6] = 0xFF;  // red
  d.blocks.assign(4, block);
  return d;
}

KeyboardFirmware::KeyboardFirmware(KeyboardDescription description) : m_description(std::move(description)) {
  const KeyboardDescription& d = m_description;
  std::uint8_t info[37] = {};
  info[0] = static_cast<std::uint8_t>(d.magic);
  info[1] = static_cast<std::uint8_t>(d.magic >> 8);
  info[5] = static_cast<std::uint8_t>(std::clamp(d.keyCount, 0, 255));
  info[6] = d.macroSpace;
  info[31] = d.screenWidth;
  info[32] = d.screenHeight;
  info[35] = d.screenCapacity;
  info[36] = d.screenRotation;
  Areas().Write(areas::kDeviceInfo, 0, info, sizeof info);
  std::vector<std::uint8_t> codes;
  for (const KeyCode& k : d.keyCodes) codes.insert(codes.end(), k.begin(), k.end());
  Areas().Write(areas::kKeyCodes, 0, codes.data(), codes.size());
  Areas().Write(areas::kLedMap, 0, d.ledMap.data(), d.ledMap.size());
  for (std::size_t p = 0; p < d.blocks.size(); ++p)
    Areas().Write(areas::kConfig, p * kKeyboardProfileStride, d.blocks[p].data(), d.blocks[p].size());
  Areas().Write(areas::kConfig, 0, &d.profileIndex, 1);
}

void KeyboardFirmware::HandleCommand(const Report& request, Report& reply) {
  CommandSetFirmware::HandleCommand(request, reply);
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
  const std::size_t length = std::min<std::size_t>(request[command::kLength], command::kDataSize);
  w.data.assign(request.begin() + command::kData, request.begin() + command::kData + static_cast<std::ptrdiff_t>(length));
  w.framed = m_inFrame;
  m_writes.push_back(std::move(w));
}

std::uint8_t KeyboardFirmware::ProfileIndex() const {
  return Areas().Read(areas::kConfig, 0, 1)[0];
}

KeyboardBlock KeyboardFirmware::Block(int profile) const {
  const Report bytes = Areas().Read(
      areas::kConfig, static_cast<std::size_t>(profile) * kKeyboardProfileStride, kKeyboardBlockSize);
  KeyboardBlock block{};
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

namespace models {

std::shared_ptr<VirtualDevice> MakeKeyboard(const KeyboardDescription& description, bool throughReceiver) {
  return Make(throughReceiver ? kKeyboardReceiver : kKeyboard, std::make_unique<KeyboardFirmware>(description),
              description.release);
}

}  // namespace models

}  // namespace emulator
