// The keyboard's firmware model: a command-set firmware whose areas are filled from a plain
// description of one keyboard. A test copies the standard description, changes the field it is
// about and builds the keyboard from it, wired or behind its receiver.
//
// It answers the device-information block (0x03), the key-code list (0x07), the LED table (0x1B),
// the settings area (0x05 read, 0x06 write: the on-board profile index at offset 0, the 50-byte
// block of profile P at P x 64), the key-assignment area (0x08 read, 0x09 write: 3 bytes per
// device key), the per-key colours (0x0A read, 0x0B write: page P at P x 512, 3 bytes per LED;
// one page per custom slot, and a write at page 0, the colours shown now, lands in the page of
// the slot that the current profile's block names in its byte 25) and the macro area (0x14 read, 0x15 write) from its areas, and notes every accepted write with
// whether it came inside a begin (0x01) / end (0x02) frame. A switch of the on-board profile on
// the keyboard itself is reported as a usage 0x10nn or 0x11nn on the consumer collection
// (models::SwitchProfile). Its screen memory takes a transfer: 0x23 empties it, then 0x21
// stores each chunk at its 24-bit offset. Failures are the command-set firmware's (FailCommand) and the virtual
// device's injections.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/firmware_commands.h"
#include "emulator/virtual_device.h"

namespace emulator {

// The keyboard's settings block as the firmware stores it.
inline constexpr std::size_t kKeyboardBlockSize = 50;
inline constexpr std::size_t kKeyboardProfileStride = 64;
using KeyboardBlock = std::array<std::uint8_t, kKeyboardBlockSize>;
using KeyCode = std::array<std::uint8_t, 3>;  // {type, byte 1, byte 2}

struct KeyboardDescription {
  std::uint16_t release = 0x0105;     // USB release number of the wired interface; 0x0105 draws no update offer
  std::uint16_t magic = 0x55AA;       // bytes 0-1 of the information block
  int keyCount = 125;                 // byte 5 as sent (may exceed what the program serves)
  std::uint8_t macroSpace = 32;       // byte 6, 128-byte units
  std::uint8_t screenWidth = 0;       // bytes 31, 32: no screen
  std::uint8_t screenHeight = 0;
  std::uint8_t screenCapacity = 0;    // byte 35
  std::uint8_t screenRotation = 0;    // byte 36
  std::vector<KeyCode> keyCodes;      // device key k's own function (command 0x07)
  std::vector<std::uint8_t> ledMap;   // device key k's LED index (command 0x1B)
  std::uint8_t profileIndex = 0;      // the settings area's byte 0
  std::vector<KeyboardBlock> blocks;  // block of profile p at p x 64 (block 0's byte 0 is the profile index)
  std::vector<KeyCode> keyMap;        // device key k's assignment (command 0x08); empty: its own function
  std::vector<std::uint8_t> macroArea;  // the macro area's bytes as stored (command 0x14), any content
};

// Bytes between two pages of the per-key colours.
inline constexpr std::size_t kKeyColorPageStride = 512;

// A full-size keyboard of the brand: 125 keys in the firmware's own order (modifiers, the HID
// keyboard usages 0x04..0x65 and the international and language keys, Win+L, Win+D, mute,
// calculator, FN, FN2, M1..M5, and one key without a function), LED index 124 - k for key k, four
// on-board profiles in static red at full brightness with the lights on, profile 0 current.
KeyboardDescription StandardKeyboard();

class KeyboardFirmware : public FramedFirmware {
 public:
  explicit KeyboardFirmware(KeyboardDescription description = StandardKeyboard());

  const KeyboardDescription& Description() const { return m_description; }

  // The settings area's bytes: the on-board profile index and the block of a profile.
  std::uint8_t ProfileIndex() const;
  KeyboardBlock Block(int profile) const;
  // The key-assignment area: the assignment of each of the first keys device keys.
  std::vector<KeyCode> KeyMap(int keys) const;
  void SetKeyMap(const std::vector<KeyCode>& map);
  // The macro area as stored (the written bytes); SetMacroArea replaces it whole, any content.
  std::vector<std::uint8_t> MacroArea() const;
  void SetMacroArea(const std::vector<std::uint8_t>& bytes);
  // length bytes of the per-key colours of a page; SetKeyColors stores bytes at the page.
  std::vector<std::uint8_t> KeyColors(int page, std::size_t length) const;
  void SetKeyColors(int page, const std::vector<std::uint8_t>& bytes);
  // The custom-colour slot the current profile's block shows (its byte 25).
  std::size_t CurrentCustomSlot() const;
  // The keyboard's own profile switch: the settings area's byte 0 becomes profile.
  void SelectProfile(std::uint8_t profile);

  // The light frames (command 0x12) taken: a chunk at offset 0 starts a frame, every chunk puts
  // its bytes at its offset. tick: the program clock when the frame's first chunk came. The
  // oldest frames are dropped past a few thousand. Read under the device's lock.
  // The command set's answer; light-frame chunks are also put together into frames.
  void HandleCommand(const Report& request, Report& reply) override;

  struct LightFrame {
    std::uint32_t tick = 0;
    std::vector<std::uint8_t> bytes;
    int chunks = 0;
  };
  const std::vector<LightFrame>& LightFrames() const { return m_lightFrames; }
  // The screen memory: what the 0x21 chunks stored since the last 0x23 (0x21 past 16 MiB is
  // answered with status 0xFF). ScreenPrepares: the 0x23 commands answered.
  const std::vector<std::uint8_t>& ScreenMemory() const { return Areas().Area(areas::kScreen); }
  int ScreenPrepares() const { return m_screenPrepares; }

 private:
  void KeepLightFrameChunk(const Write& chunk);

  KeyboardDescription m_description;
  std::vector<LightFrame> m_lightFrames;
  int m_screenPrepares = 0;
};

namespace models {
// A keyboard of the brand on its wired interface (product 0x22AB, release from the description)
// or behind its 2.4 GHz receiver (product 0x22AA), answering with a KeyboardFirmware.
std::shared_ptr<VirtualDevice> MakeKeyboard(const KeyboardDescription& description = StandardKeyboard(),
                                            bool throughReceiver = false);
// The usage a keyboard reports when its on-board profile changed: 0x1100 | profile (low four
// bits), or 0x1000 | profile with byFnKey.
constexpr std::uint16_t ProfileSwitchUsage(int profile, bool byFnKey = false) {
  return static_cast<std::uint16_t>((byFnKey ? 0x1000 : 0x1100) | (profile & 0x0F));
}
// The user switches a keyboard (made by MakeKeyboard) to an on-board profile on the keyboard
// itself: the firmware selects it and the device reports ProfileSwitchUsage on its consumer
// collection. False when the report could not be queued (unplugged).
bool SwitchProfile(VirtualDevice& keyboard, int profile, bool byFnKey = false);
}  // namespace models

}  // namespace emulator
