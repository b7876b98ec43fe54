// The mouse's firmware model: a command-set firmware whose areas are filled from a plain
// description of one mouse. A test copies the standard description, changes the field it is
// about and builds the mouse from it, wired (product 0x221C) or behind its receiver (0x221D).
//
// It answers the device-information block (0x03), the button table (0x07), the settings area
// (0x05 read, 0x06 write: the on-device profile index at offset 0, the 71-byte block of profile P
// at P x 128, of which a write covers bytes 0..65 and bytes 66..70 stay the firmware's own; the
// byte at offset 0 stays the profile index whatever a block write of profile 0 carries) and
// the status block (0x1A), stores the key-assignment table (0x09), and decodes the macro (0x15)
// and gun (0x17) areas it is sent, checking their 0x55AA header, sizes and offsets. Every
// accepted write is noted with whether it came inside a begin/end frame (FramedFirmware). The
// mouse's events are consumer usages on its interface (VirtualDevice::SendConsumerUsage).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "emulator/firmware_commands.h"
#include "emulator/virtual_device.h"

namespace emulator {

inline constexpr std::size_t kMouseBlockSize = 71;
inline constexpr std::size_t kMouseBlockWritten = 66;
inline constexpr std::size_t kMouseProfileStride = 128;
using MouseBlock = std::array<std::uint8_t, kMouseBlockSize>;
using ButtonCode = std::array<std::uint8_t, 3>;  // a KeyAssignment {type, p1, p2}

struct MouseDescription {
  int buttonCount = 11;               // byte 5 as sent (may exceed the buttons listed)
  std::uint8_t macroUnits = 8;        // byte 6: macro area of 1024 bytes
  std::uint16_t sensor = 0x3389;      // bytes 9, 10
  std::uint8_t dpiStep = 50;          // byte 11
  std::uint16_t dpiSteps = 320;       // bytes 12, 13
  std::uint16_t minDpi = 50;          // bytes 14, 15
  std::vector<ButtonCode> buttons;    // device button k's own function (command 0x07)
  std::uint8_t profileIndex = 0;      // the settings area's byte 0
  std::vector<MouseBlock> blocks;     // block of profile p at p x 128
  std::array<std::uint8_t, 6> status{80, 0, 0, 0, 0, 0};  // battery %, charge, -, wireless, byte 4, -
};

// A mouse of the brand: its eleven buttons in the order of the program's keys but with the
// forward and back buttons swapped (device buttons 3 and 4), four on-device profiles, each
// static (mode code 3) at brightness 4, speed 2, in green, with three enabled DPI stages and
// stage 1 current, bytes 66..70 0xA0..0xA4.
MouseDescription StandardMouse();

// One decoded 0x55AA area: a record's events in 4-byte form (delay LE, type, button).
struct DecodedArea {
  std::vector<std::vector<std::array<std::uint8_t, 4>>> records;
};
// Checks an area as the firmware does: magic 0x55AA, total size equal to the bytes given and to
// 16 + 6n + 4 x events, every offset where the previous record ends; nullopt when anything is off.
std::optional<DecodedArea> DecodeArea(const std::vector<std::uint8_t>& bytes);

class MouseFirmware : public FramedFirmware {
 public:
  explicit MouseFirmware(MouseDescription description = StandardMouse());

  const MouseDescription& Description() const { return m_description; }
  std::uint8_t ProfileIndex() const;
  MouseBlock Block(int profile) const;
  // The key-assignment table as last written (0x09).
  std::vector<std::uint8_t> KeyTable() const { return Areas().Area(areas::kKeyMap); }
  // The bytes of the last macro or gun area written, as far as they were sent, and decoded.
  std::vector<std::uint8_t> MacroBytes() const { return Areas().Area(areas::kMacro); }
  std::vector<std::uint8_t> GunBytes() const { return Areas().Area(areas::kShoot); }
  std::optional<DecodedArea> MacroArea() const { return DecodeArea(MacroBytes()); }
  std::optional<DecodedArea> GunArea() const { return DecodeArea(GunBytes()); }
  // Forgets the areas written so far (a new upload starts from nothing).
  void ClearUploads();

 private:
  MouseDescription m_description;
};

namespace models {
// A mouse of the brand, wired (0x221C) or behind its 2.4 GHz receiver (0x221D), answering with a
// MouseFirmware.
std::shared_ptr<VirtualDevice> MakeMouse(const MouseDescription& description = StandardMouse(),
                                         bool throughReceiver = false);
}  // namespace models

}  // namespace emulator
