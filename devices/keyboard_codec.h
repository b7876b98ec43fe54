// The keyboard's payloads as bytes: the device-information block (command 0x03), the 50-byte
// settings block (commands 0x05 and 0x06), the translation between the lighting page's mode list
// and the keyboard's own mode numbers, and the map from the page's key positions to the
// keyboard's key and LED indexes. Plain functions over plain data: the keyboard object
// (keyboard_device.h) moves the bytes over the link and keeps the results.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "device_core/keyboard_profile.h"
#include "device_core/light_info.h"
#include "platform/win/wintypes.h"

namespace keyboard {

// Key positions of the page's keyboard picture and of the position maps ("key_N", "keyboard_key_N"),
// and the most device keys the program serves: a larger count from the keyboard is taken as this.
inline constexpr int kKeyPositions = 170;
inline constexpr int kMaxDeviceKeys = 170;
// The positions the page's picture shows.
inline constexpr int kPictureKeys = 126;
// A position without a device key or LED in the maps.
inline constexpr BYTE kNoIndex = 255;
// Bytes of the key-code list and LED table buffers (commands 0x07 and 0x1B).
inline constexpr std::size_t kKeyTableBytes = 512;

// Device light modes (KeyboardLightMode) that the block handling itself knows. Sent to the device:
// never renumber.
inline constexpr BYTE kModeOff = 16;            // always written with speed column 1
inline constexpr BYTE kModeMusic = 20;          // streamed by the program; leaving it needs an end command
inline constexpr BYTE kModeCustomColors = 21;   // per-key custom colours, re-seeded on every apply
inline constexpr BYTE kModeScreenColor = 22;    // streamed by the program
inline constexpr BYTE kModeScanLine = 24;
// A mode byte that keeps the current mode when no list entry holds it.
inline constexpr BYTE kModeKeep = 254;
// The modes whose frames the program streams to the keyboard.
constexpr bool IsStreamedMode(int mode) { return mode == kModeMusic || mode == kModeScreenColor; }

// --- Device-information block (command 0x03, 37 bytes; only these bytes are read).
namespace info {
inline constexpr std::size_t kSize = 37;
inline constexpr std::size_t kMagicLow = 0;    // 0xAA
inline constexpr std::size_t kMagicHigh = 1;   // 0x55
inline constexpr std::size_t kKeyCount = 5;
inline constexpr std::size_t kMacroSpace = 6;  // 128-byte units
inline constexpr std::size_t kScreenWidth = 31;
inline constexpr std::size_t kScreenHeight = 32;
inline constexpr std::size_t kScreenCapacity = 35;
inline constexpr std::size_t kScreenRotation = 36;
inline constexpr WORD kMagic = 0x55AA;
}  // namespace info

struct KeyboardDeviceInfo {
  WORD magic = 0;
  BYTE keyCount = 0;  // as the block holds it after ClampInfoKeyCount
  BYTE macroSpace = 0;
  BYTE screenWidth = 0;
  BYTE screenHeight = 0;
  BYTE screenCapacity = 0;
  BYTE screenRotation = 0;

  bool HasMagic() const { return magic == info::kMagic; }
};
KeyboardDeviceInfo DecodeDeviceInfo(const BYTE* block);
// A key count above 170 is taken as 170 and stored back into the block; returns the count.
BYTE ClampInfoKeyCount(BYTE* block);

// --- Settings block (50 bytes at offset profile x 64 of the settings area).
namespace config {
inline constexpr std::size_t kSize = 50;
inline constexpr DWORD kProfileStride = 64;
inline constexpr std::size_t kProfile = 0;  // must read 0; the area's byte 0 is the on-board profile
inline constexpr std::size_t kMode = 1;
inline constexpr std::size_t kBrightness = 2;
inline constexpr std::size_t kSpeed = 3;    // speed column: 4 - LightInfo speed
inline constexpr std::size_t kDirection = 4;
inline constexpr std::size_t kMultiColor = 5;
inline constexpr std::size_t kRed = 6;
inline constexpr std::size_t kGreen = 7;
inline constexpr std::size_t kBlue = 8;
inline constexpr std::size_t kLightOff = 16;  // 1: lights off (LightOnOff 0)
inline constexpr std::size_t kSecondaryMode = 18;
inline constexpr std::size_t kWFlag = 19;
inline constexpr std::size_t kKey6Flag = 20;
inline constexpr std::size_t kWinFlag = 21;
inline constexpr std::size_t kPollingRate = 22;
inline constexpr std::size_t kCustomSlot = 25;
inline constexpr std::size_t kReserved26 = 26;  // always 0 from the program
inline constexpr std::size_t kFosMode = 27;
inline constexpr std::size_t kFrameCount = 35;  // set by the screen uploads
inline constexpr std::size_t kClock = 36;       // 36..42: seconds, minutes, hours, weekday, day, month, year (BCD)
inline constexpr std::size_t kFrameInterval = 44;  // u16 LE
inline constexpr std::size_t kKeyShake = 46;
inline constexpr std::size_t kClockValid = 48;  // 1 in every written block
}  // namespace config

using KeyboardConfigBlock = std::array<BYTE, config::kSize>;

// v in 0..99 as two BCD digits.
constexpr BYTE ToBcd(int v) { return static_cast<BYTE>((v / 10) << 4 | v % 10); }

// What a read block gives the light setting: bytes 2..8, 18 and 25 (speed = 4 - byte 3, as a byte).
// The mode byte is not touched: the caller decides it (translation, the keep value).
void ApplyBlockToLight(const KeyboardConfigBlock& block, LightInfo& light);
// What a read block gives the system options: WFlag, Key6Flag, WinFlag, PollingRate, FosMode,
// KeyShake, and LightOnOff = 1 when byte 16 is 0, else 0. Repeat and RepeatDelay are host-side
// and stay.
void ApplyBlockToStages(const KeyboardConfigBlock& block, KeyboardSystemStages& stages);
// Bytes 44-45.
WORD BlockFrameInterval(const KeyboardConfigBlock& block);

// What a write puts into the block besides the kept bytes.
struct ConfigWrite {
  LightInfo light;               // from the profile
  BYTE deviceMode = 0;           // the device light mode of light.SelectItem (DeviceModeOfIndex)
  KeyboardSystemStages stages;   // from the profile
  WORD frameInterval = 0;
  SYSTEMTIME now{};              // local time
  BYTE profileByte = 0;          // byte 0: every caller passes 0
};
// The block to write: kept's bytes with the written ones replaced.
KeyboardConfigBlock EncodeConfigBlock(const KeyboardConfigBlock& kept, const ConfigWrite& write);

// --- Mode translation between the list index (LightInfo byte 0, the page, the profile) and the
// device light mode (the block's byte 1, the light engine's effect number).
// The device mode of a list index: its LightModeCodes entry (low byte); an index without an
// entry stands for itself, so a mode read back untranslated is written back unchanged.
BYTE DeviceModeOfIndex(const std::vector<int>& codes, int index);
// The list index of a device mode: the first entry that holds it; the byte as read when none
// does (254 then keeps the current mode).
BYTE IndexOfDeviceMode(const std::vector<int>& codes, BYTE deviceMode);

// --- Key positions.
// One row of KeyboardKeyPositionTable: the default function of a key position in KeyAssignment
// form {type, byte 1, byte 2}.
struct KeyPositionRow {
  DWORD type = 0;
  DWORD code1 = 0;
  DWORD code2 = 0;
  friend constexpr bool operator==(const KeyPositionRow&, const KeyPositionRow&) = default;
};
extern const std::array<KeyPositionRow, kKeyPositions> KeyboardKeyPositionTable;

struct KeyPositionMaps {
  std::array<BYTE, kKeyPositions> keyIndex{};  // position -> device key index, kNoIndex when none
  std::array<BYTE, kKeyPositions> ledIndex{};  // position -> LED index, kNoIndex when none
};
// For each position the first device key (of keyCount, at most 170) whose key-code triple
// (keyCodes[3k..3k+2]) equals the position's row, and that key's LED from ledTable.
// keyCodes holds at least keyCount x 3 bytes, ledTable at least keyCount bytes.
KeyPositionMaps MapKeyPositions(const BYTE* keyCodes, int keyCount, const BYTE* ledTable);

}  // namespace keyboard
