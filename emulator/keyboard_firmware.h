// The keyboard's firmware model: a command-set firmware whose areas are filled from a plain
// description of one keyboard. A test copies the standard description, changes the field it is
// about and builds the keyboard from it, wired or behind its receiver.
//
// It answers the device-information block (0x03), the key-code list (0x07), the LED table (0x1B)
// and the settings area (0x05 read, 0x06 write: the on-board profile index at offset 0, the
// 50-byte block of profile P at P x 64) from its areas, and notes every accepted write with
// whether it came inside a begin (0x01) / end (0x02) frame. Failures are the command-set
// firmware's (FailCommand) and the virtual device's injections.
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
};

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

 private:
  KeyboardDescription m_description;
};

namespace models {
// A keyboard of the brand on its wired interface (product 0x22AB, release from the description)
// or behind its 2.4 GHz receiver (product 0x22AA), answering with a KeyboardFirmware.
std::shared_ptr<VirtualDevice> MakeKeyboard(const KeyboardDescription& description = StandardKeyboard(),
                                            bool throughReceiver = false);
}  // namespace models

}  // namespace emulator
