/*
 * Models a keyboard as a set of memory areas that the constructor fills from a description and
 * that commands then read and write. FramedFirmware does the general command work; HandleCommand
 * wraps it to steer colour writes to the current custom slot and to assemble light-frame chunks
 * into whole frames. The profile index at offset 0 of the settings area links the parts: it
 * selects the block, whose byte 25 selects the colour page. The accessors work on the areas
 * directly, without a command.
 */
#include "emulator/keyboard_firmware.h"

#include <algorithm>

#include "platform/win/winclock.h"


namespace emulator {

namespace {

constexpr std::uint8_t kKeyColorsWrite = 0x0B;
constexpr std::uint8_t kLightFrameCommand = 0x12;
// The settings block's byte that names the custom-colour slot shown.
constexpr std::size_t kCustomSlotByte = 25;
// Light frames kept for inspection.
constexpr std::size_t kKeptLightFrames = 4096;
constexpr std::uint8_t kPrepareScreen = 0x23;

// An entry's position is its device key number, so inserting one renumbers each key after it and
// shifts its LED index in StandardKeyboard. The groups add up to 7 + 98 + 8 + 2 + 2 + 2 + 5 + 1 =
// 125 keys.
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
  // Runs the LEDs against the key order: key 0 gets LED 124 and key 124 gets LED 0, so the two
  // numbers agree only at key 62.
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
  // Clamped rather than cut to a byte: a keyCount of 300 is sent as 255, where a plain cast would
  // give 44.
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
  // Must follow the block writes, because block 0 also starts at offset 0 and would overwrite the
  // index with its own byte 0.
  Areas().Write(areas::kConfig, 0, &d.profileIndex, 1);
  SetCommandHandler(kPrepareScreen, [this](const Report&, Report&) {
    Areas().Erase(areas::kScreen);
    ++m_screenPrepares;
  });
  // An empty keyMap means that each key keeps its own function, so the assignment area starts as a
  // copy of the key codes.
  SetKeyMap(d.keyMap.empty() ? d.keyCodes : d.keyMap);
  SetMacroArea(d.macroArea);
  // The settings and key areas come back only at the sizes this keyboard has.
  KeepArea(areas::kConfig, Areas().Area(areas::kConfig).size());
  // Both sizes are taken from the areas as they stand, so these calls must stay after everything
  // that fills them. The standard key map has 125 x 3 = 375 bytes.
  KeepArea(areas::kKeyMap, Areas().Area(areas::kKeyMap).size());
}

void KeyboardFirmware::HandleCommand(const Report& request, Report& reply) {
  // With slot 2 current, a chunk at offset 56 goes to 2 x 512 + 56 = 1080 and is passed on with
  // the offset bytes 0x38, 0x04. Offsets from 512 up already name a page and go through unchanged.
  if (request[command::kCommand] == kKeyColorsWrite && command::Offset(request) < kKeyColorPageStride) {
    // Page 0 holds the colours shown now: they belong to the current slot's page (a slot whose
    // page lies past the 16-bit offsets keeps page 0).
    const std::size_t offset = CurrentCustomSlot() * kKeyColorPageStride + command::Offset(request);
    // Slot 127 is the last whose page fits, ending at 127 x 512 + 511 = 65535. From slot 128 on,
    // the request falls through to the plain handling below.
    if (offset <= 0xFFFF) {
      Report atSlot = request;
      atSlot[command::kOffset] = static_cast<std::uint8_t>(offset);
      atSlot[command::kOffset + 1] = static_cast<std::uint8_t>(offset >> 8);
      FramedFirmware::HandleCommand(atSlot, reply);
      return;
    }
  }
  // The base class has to answer first: the check below needs the status in reply and the newest
  // entry of Writes().
  FramedFirmware::HandleCommand(request, reply);
  // A chunk the firmware took is the last write it noted.
  if (request[command::kCommand] == kLightFrameCommand && !reply.empty() &&
      reply[command::kStatus] == command::kStatusOk && !Writes().empty())
    KeepLightFrameChunk(Writes().back());
}

void KeyboardFirmware::KeepLightFrameChunk(const Write& chunk) {
  // Chunks join the newest frame until the next one at offset 0 opens another, so a repeated
  // offset 0 also starts a new frame. When no frame is held yet, a chunk at a later offset opens
  // one too, and its missing start reads as zeros.
  if (chunk.offset == 0 || m_lightFrames.empty()) {
    if (m_lightFrames.size() >= 2 * kKeptLightFrames)
      m_lightFrames.erase(m_lightFrames.begin(), m_lightFrames.end() - static_cast<std::ptrdiff_t>(kKeptLightFrames));
    m_lightFrames.push_back(LightFrame{GetTickCount(), {}, 0});
  }
  // Taken only after the push_back, which can move the stored frames and would leave an earlier
  // reference dangling.
  LightFrame& frame = m_lightFrames.back();
  const std::size_t end = chunk.offset + chunk.data.size();
  // The frame only grows, so after the first chunk the others may come in any order or overlap. A
  // chunk of 56 bytes at offset 112 needs 168 bytes, and a gap before it is filled with zeros.
  if (frame.bytes.size() < end) frame.bytes.resize(end);
  std::copy(chunk.data.begin(), chunk.data.end(), frame.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.offset));
  ++frame.chunks;
}

// Looked up in the settings area on each call, so a profile switch or a rewritten block redirects
// the very next colour write.
std::size_t KeyboardFirmware::CurrentCustomSlot() const { return Block(ProfileIndex())[kCustomSlotByte]; }

std::uint8_t KeyboardFirmware::ProfileIndex() const {
  return Areas().Read(areas::kConfig, 0, 1)[0];
}

// Profile 0 shares offset 0 with the profile index, so byte 0 of Block(0) is the current profile
// and not a setting of that block.
KeyboardBlock KeyboardFirmware::Block(int profile) const {
  const Report bytes = Areas().Read(
      areas::kConfig, static_cast<std::size_t>(profile) * kKeyboardProfileStride, kKeyboardBlockSize);
  KeyboardBlock block{};
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

std::vector<KeyCode> KeyboardFirmware::KeyMap(int keys) const {
  const Report bytes = Areas().Read(areas::kKeyMap, 0, static_cast<std::size_t>(std::max(keys, 0)) * 3);
  std::vector<KeyCode> map;
  // Stops before a trailing group of fewer than three bytes, so the result can hold fewer entries
  // than keys asked for.
  for (std::size_t k = 0; k + 2 < bytes.size(); k += 3) map.push_back({bytes[k], bytes[k + 1], bytes[k + 2]});
  return map;
}

void KeyboardFirmware::SetKeyMap(const std::vector<KeyCode>& map) {
  Report bytes;
  for (const KeyCode& k : map) bytes.insert(bytes.end(), k.begin(), k.end());
  Areas().Replace(areas::kKeyMap, std::move(bytes));
}

std::vector<std::uint8_t> KeyboardFirmware::MacroArea() const { return Areas().Area(areas::kMacro); }

void KeyboardFirmware::SetMacroArea(const std::vector<std::uint8_t>& bytes) { Areas().Replace(areas::kMacro, bytes); }

// The page is taken as stored: page 0 is page 0 here, without the detour to the current slot that
// HandleCommand makes.
std::vector<std::uint8_t> KeyboardFirmware::KeyColors(int page, std::size_t length) const {
  return Areas().Read(areas::kKeyColors, static_cast<std::size_t>(page) * kKeyColorPageStride, length);
}

void KeyboardFirmware::SetKeyColors(int page, const std::vector<std::uint8_t>& bytes) {
  Areas().Write(areas::kKeyColors, static_cast<std::size_t>(page) * kKeyColorPageStride, bytes.data(), bytes.size());
}

void KeyboardFirmware::SelectProfile(std::uint8_t profile) { Areas().Write(areas::kConfig, 0, &profile, 1); }

namespace models {

std::shared_ptr<VirtualDevice> MakeKeyboard(const KeyboardDescription& description, bool throughReceiver) {
  return Make(throughReceiver ? kKeyboardReceiver : kKeyboard, std::make_unique<KeyboardFirmware>(description),
              description.release);
}

// The index is stored before the report goes out, so a program that reads the settings on
// receiving the report finds the new profile. The lock covers only that change. Both the index and
// the usage keep the low four bits: profile 18 is stored as 2 and reported as 0x1102.
bool SwitchProfile(VirtualDevice& keyboard, int profile, bool byFnKey) {
  {
    auto lock = keyboard.Lock();
    keyboard.FirmwareAs<KeyboardFirmware>().SelectProfile(static_cast<std::uint8_t>(profile & 0x0F));
  }
  return keyboard.SendConsumerUsage(ProfileSwitchUsage(profile, byFnKey));
}

}  // namespace models

}  // namespace emulator
