// LightSettingsBlock: the 21-byte settings block of the mouse pad and the headset, and its
// translation between the device's bytes and the program's mirror of them.
//
// The device keeps one block per on-device profile at offset profile x 64 of its settings memory;
// byte 0 of that memory (byte 0 of profile 0's block) is the current profile. The program reads
// the current profile (1 byte at 0), then 50 bytes of that profile's block, and writes 21 bytes,
// always to profile 0's block. The mirror holds the light mode as the lighting page's mode index
// and the speed as 0..4; only the copy that is sent carries the device's mode code and 4 - speed.
#pragma once

#include <array>
#include <vector>

#include "device_core/light_info.h"
#include "platform/win/wintypes.h"

namespace light_block {

inline constexpr std::size_t kSize = 21;        // bytes written
inline constexpr DWORD kReadSize = 50;          // bytes read back
inline constexpr DWORD kProfileStride = 64;     // offset of profile p's block: p x 64
inline constexpr DWORD kProfileOffset = 0;      // the current on-device profile, 1 byte
inline constexpr BYTE kSpeedLevels = 4;         // speed s travels as 4 - s

// Byte positions. Bytes 4 and 9 to 20 are the device's own: the program carries them as read.
inline constexpr std::size_t kProfile = 0;      // current on-device profile
inline constexpr std::size_t kMode = 1;         // mirror: mode index; device: mode code
inline constexpr std::size_t kBrightness = 2;   // 0..4
inline constexpr std::size_t kSpeed = 3;        // mirror: 0..4; device: 4 - speed
inline constexpr std::size_t kDeviceByte4 = 4;
inline constexpr std::size_t kMultiColor = 5;
inline constexpr std::size_t kRed = 6;
inline constexpr std::size_t kGreen = 7;
inline constexpr std::size_t kBlue = 8;
inline constexpr std::size_t kDeviceBytesFrom = 9;  // 9 to 20

using LightSettingsBlock = std::array<BYTE, kSize>;

// The first index whose code equals the device's code (a code listed twice maps to the lower
// index); a code that no index has stays as it is.
BYTE ModeIndexOfCode(const std::vector<int>& codes, BYTE code);
// The low byte of the index's code; an index with no entry (past the list, an empty list) is
// sent as it is.
BYTE CodeOfModeIndex(const std::vector<int>& codes, BYTE index);

// The mirror's light bytes from a light setting: mode, brightness, speed, multi-colour flag and
// colour. The profile byte and the device's own bytes stay; the direction is not carried.
void ApplyLightInfo(LightSettingsBlock& mirror, const LightInfo& info);

// The block to send: a copy of the mirror with the mode code and 4 - speed.
LightSettingsBlock EncodeForDevice(const LightSettingsBlock& mirror, const std::vector<int>& codes);

// The mirror from a block read back (at least kSize bytes) of the current profile: byte 0 the
// profile, the mode code mapped to its index, the speed turned back into 0..4 (modulo 256).
LightSettingsBlock DecodeFromDevice(const BYTE* read, BYTE profile, const std::vector<int>& codes);

// The device's own bytes of read (0, 4 and 9 to 20) into the mirror; the light bytes stay.
void TakeDeviceBytes(LightSettingsBlock& mirror, const LightSettingsBlock& read);

}  // namespace light_block
