// Report descriptors shaped like those of the brand's devices.
#pragma once

#include <cstdint>
#include <vector>

namespace emulator::descriptors {

// Report ids and sizes the devices use.
inline constexpr std::uint8_t kKeyboardReportId = 1;
inline constexpr std::uint8_t kSystemReportId = 2;
inline constexpr std::uint8_t kConsumerReportId = 3;
inline constexpr std::uint8_t kCommandReportId = 4;
inline constexpr std::size_t kCommandReportSize = 64;  // with the id byte
inline constexpr std::size_t kConsumerReportSize = 3;  // id, 16-bit usage

// Interface 0 of a keyboard: the boot keyboard (no report ids; 8-byte input, 1-byte LED output).
std::vector<std::uint8_t> BootKeyboard();
// Interface 0 of a mouse: five buttons, 16-bit X and Y, wheel (no report ids).
std::vector<std::uint8_t> Mouse();
// Interface 1 of every device: four top-level collections, numbered 1 to 4 in paths:
//   col01 keyboard bitmap (id 1), col02 system control (id 2),
//   col03 consumer control 0x0C/0x01 (id 3, one 16-bit usage 0..0xFFFF: the device's events),
//   col04 vendor command collection 0xFF1C/0x92 (id 4, 63 data bytes each way).
std::vector<std::uint8_t> VendorInterface();
// The single collections on their own, for interfaces built of one collection.
std::vector<std::uint8_t> ConsumerCollection();
std::vector<std::uint8_t> CommandCollection();

}  // namespace emulator::descriptors
