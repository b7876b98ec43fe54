// The state file of an emulated device: what the device keeps while it is off (its firmware's
// memory, and for the headset the values of its audio library's stand-in), kept between runs of
// the program in a format of ours. The file is always written whole; a reader takes it whole or
// not at all.
//
// Layout (integers little-endian):
//   0    8 bytes  "PLXSTATE"
//   8    u32      format version, kStateFileVersion
//   12   u16      USB vendor id, u16 product id of the device the memory belongs to
//   16   u32      section count n
//   20   n sections, each: u32 tag, u32 length, length bytes. Tags 0 to 0xFFFF are the firmware
//        areas of that number (DeviceMemory); kLibraryValuesTag holds the audio library's values
//        as its text (osconflib.h, ConfLibState_Get), at most once
//   end  u32      CRC-32 (the IEEE polynomial, as zlib's crc32) of every byte before it
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "emulator/firmware.h"

namespace emulator {

inline constexpr std::uint32_t kStateFileVersion = 1;
inline constexpr std::uint32_t kLibraryValuesTag = 0x10000;

struct KeptState {
  DeviceMemory memory;
  std::optional<std::string> libraryValues;  // absent: the file has no library section
};

// CRC-32 of bytes, continuing from crc (0 to start).
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

std::string EncodeStateFile(const KeptState& state, std::uint16_t vendorId, std::uint16_t productId);

// Reads a state file's bytes for the device of vendorId and productId into *state. Returns null
// when they are one, else why not, as a trace text: "not a state file", "of another version",
// "damaged" (the check sum does not match), "of another device", "of the wrong size" (the
// sections do not fill the file exactly, or a tag comes twice); *state is then left as it was.
const char* DecodeStateFile(std::string_view bytes, std::uint16_t vendorId, std::uint16_t productId, KeptState* state);

}  // namespace emulator
