#include "devices/keyboard_codec.h"

#include <algorithm>

namespace keyboard {

namespace {

constexpr DWORD kTypeKey = 0x20;
constexpr DWORD kTypeConsumer = 0x30;
constexpr DWORD kTypeLayer = 0xA0;
constexpr DWORD kTypeMacroKey = 0xD0;

// A key of the keyboard page: HID keyboard usage, no modifier.
constexpr KeyPositionRow Key(DWORD usage) { return {kTypeKey, 0x00, usage}; }
// A modifier key: its modifier bit, no usage.
constexpr KeyPositionRow Modifier(DWORD bit) { return {kTypeKey, bit, 0x00}; }
// Windows key held with a usage.
constexpr KeyPositionRow WinShortcut(DWORD usage) { return {kTypeKey, 0x08, usage}; }
// A position the picture has no key of its own for.
constexpr KeyPositionRow kEmpty = {kTypeKey, 0x00, 0x00};

// Fills rows first..last with the usages from `usage` up by one.
constexpr void Run(std::array<KeyPositionRow, kKeyPositions>& t, int first, int last, DWORD usage) {
  for (int p = first; p <= last; ++p) t[p] = Key(usage++);
}

constexpr std::array<KeyPositionRow, kKeyPositions> BuildPositionTable() {
  std::array<KeyPositionRow, kKeyPositions> t{};
  for (auto& row : t) row = kEmpty;  // 126..169 and the picture's two blank places
  t[0] = Key(0x29);                  // Esc
  Run(t, 1, 15, 0x3A);               // F1..F12, Print Screen, Scroll Lock, Pause
  t[16] = kEmpty;
  t[17] = {kTypeConsumer, 0xE2, 0x00};  // consumer 0x00E2: mute
  t[18] = {kTypeConsumer, 0x92, 0x01};  // consumer 0x0192: calculator
  t[19] = WinShortcut(0x0F);            // Win+L
  t[20] = WinShortcut(0x07);            // Win+D
  t[21] = Key(0x35);                    // ` ~
  Run(t, 22, 31, 0x1E);                 // 1..0
  Run(t, 32, 33, 0x2D);                 // - =
  t[34] = Key(0x2A);                    // Backspace
  Run(t, 35, 37, 0x49);                 // Insert, Home, Page Up
  Run(t, 38, 41, 0x53);                 // Num Lock, keypad / * -
  t[42] = Key(0x2B);                    // Tab
  t[43] = Key(0x14);                    // Q
  t[44] = Key(0x1A);                    // W
  t[45] = Key(0x08);                    // E
  t[46] = Key(0x15);                    // R
  t[47] = Key(0x17);                    // T
  t[48] = Key(0x1C);                    // Y
  t[49] = Key(0x18);                    // U
  t[50] = Key(0x0C);                    // I
  Run(t, 51, 52, 0x12);                 // O P
  Run(t, 53, 55, 0x2F);                 // [ ] backslash
  Run(t, 56, 58, 0x4C);                 // Delete, End, Page Down
  Run(t, 59, 61, 0x5F);                 // keypad 7 8 9
  t[62] = Key(0x32);                    // non-US #
  t[63] = Key(0x39);                    // Caps Lock
  t[64] = Key(0x04);                    // A
  t[65] = Key(0x16);                    // S
  t[66] = Key(0x07);                    // D
  Run(t, 67, 69, 0x09);                 // F G H
  Run(t, 70, 72, 0x0D);                 // J K L
  Run(t, 73, 74, 0x33);                 // ; '
  t[75] = Key(0x28);                    // Enter
  Run(t, 76, 78, 0x5C);                 // keypad 4 5 6
  Run(t, 79, 80, 0x8A);                 // international 4, 5
  Run(t, 81, 82, 0x90);                 // language 1, 2
  t[83] = Key(0x88);                    // international 2
  t[84] = Modifier(0x02);               // left Shift
  t[85] = Key(0x1D);                    // Z
  t[86] = Key(0x1B);                    // X
  t[87] = Key(0x06);                    // C
  t[88] = Key(0x19);                    // V
  t[89] = Key(0x05);                    // B
  t[90] = Key(0x11);                    // N
  t[91] = Key(0x10);                    // M
  Run(t, 92, 94, 0x36);                 // , . /
  t[95] = Modifier(0x20);               // right Shift
  t[96] = Key(0x52);                    // Up
  Run(t, 97, 99, 0x59);                 // keypad 1 2 3
  t[100] = Key(0x87);                   // international 1
  t[101] = Key(0x89);                   // international 3
  t[102] = Key(0x64);                   // non-US backslash
  t[103] = Key(0x85);                   // keypad comma
  t[104] = kEmpty;
  t[105] = Modifier(0x01);              // left Ctrl
  t[106] = Modifier(0x08);              // left Win
  t[107] = Modifier(0x04);              // left Alt
  t[108] = Key(0x2C);                   // Space
  t[109] = Modifier(0x40);              // right Alt
  t[110] = {kTypeLayer, 0x01, 0x00};    // FN
  t[111] = Key(0x65);                   // Application
  t[112] = {kTypeLayer, 0x01, 0x01};    // FN2
  Run(t, 113, 114, 0x50);               // Left, Down
  t[115] = Key(0x4F);                   // Right
  Run(t, 116, 117, 0x62);               // keypad 0 .
  t[118] = Key(0x58);                   // keypad Enter
  t[119] = Key(0x57);                   // keypad +
  for (int m = 0; m < 5; ++m) t[120 + m] = {kTypeMacroKey, 0xA2, static_cast<DWORD>(m + 1)};  // M1..M5
  t[125] = Modifier(0x80);              // right Win
  return t;
}

}  // namespace

const std::array<KeyPositionRow, kKeyPositions> KeyboardKeyPositionTable = BuildPositionTable();

KeyboardDeviceInfo DecodeDeviceInfo(const BYTE* block) {
  KeyboardDeviceInfo out;
  out.magic = static_cast<WORD>(block[info::kMagicLow] | block[info::kMagicHigh] << 8);
  out.keyCount = block[info::kKeyCount];
  out.macroSpace = block[info::kMacroSpace];
  out.screenWidth = block[info::kScreenWidth];
  out.screenHeight = block[info::kScreenHeight];
  out.screenCapacity = block[info::kScreenCapacity];
  out.screenRotation = block[info::kScreenRotation];
  return out;
}

BYTE ClampInfoKeyCount(BYTE* block) {
  if (block[info::kKeyCount] > kMaxDeviceKeys) block[info::kKeyCount] = kMaxDeviceKeys;
  return block[info::kKeyCount];
}

void ApplyBlockToLight(const KeyboardConfigBlock& block, LightInfo& light) {
  light.Light = block[config::kBrightness];
  light.Speed = static_cast<BYTE>(4 - block[config::kSpeed]);
  light.Fx = block[config::kDirection];
  light.MultiColor = block[config::kMultiColor];
  light.Red = block[config::kRed];
  light.Green = block[config::kGreen];
  light.Blue = block[config::kBlue];
  light.ZZCCLedMode = block[config::kSecondaryMode];
  light.CustomGroup = block[config::kCustomSlot];
}

void ApplyBlockToStages(const KeyboardConfigBlock& block, KeyboardSystemStages& stages) {
  stages.Key6Flag = block[config::kKey6Flag];
  stages.WinFlag = block[config::kWinFlag];
  stages.WFlag = block[config::kWFlag];
  stages.PollingRate = block[config::kPollingRate];
  stages.LightOnOff = block[config::kLightOff] == 0 ? 1 : 0;
  stages.FosMode = block[config::kFosMode];
  stages.KeyShake = block[config::kKeyShake];
}

WORD BlockFrameInterval(const KeyboardConfigBlock& block) {
  return static_cast<WORD>(block[config::kFrameInterval] | block[config::kFrameInterval + 1] << 8);
}

KeyboardConfigBlock EncodeConfigBlock(const KeyboardConfigBlock& kept, const ConfigWrite& w) {
  KeyboardConfigBlock b = kept;
  b[config::kWFlag] = static_cast<BYTE>(w.stages.WFlag);
  b[config::kKey6Flag] = static_cast<BYTE>(w.stages.Key6Flag);
  b[config::kWinFlag] = static_cast<BYTE>(w.stages.WinFlag);
  b[config::kPollingRate] = static_cast<BYTE>(w.stages.PollingRate);
  b[config::kKeyShake] = static_cast<BYTE>(w.stages.KeyShake);
  b[config::kFosMode] = static_cast<BYTE>(w.stages.FosMode);
  b[config::kLightOff] = w.stages.LightOnOff == 0 ? 1 : 0;

  b[config::kMode] = w.deviceMode;
  b[config::kBrightness] = w.light.Light;
  // The keyboard ignores the speed of its off mode but expects column 1 there.
  b[config::kSpeed] = w.deviceMode == kModeOff ? 1 : static_cast<BYTE>(4 - w.light.Speed);
  b[config::kDirection] = w.light.Fx;
  b[config::kMultiColor] = w.light.MultiColor;
  b[config::kRed] = w.light.Red;
  b[config::kGreen] = w.light.Green;
  b[config::kBlue] = w.light.Blue;
  b[config::kSecondaryMode] = w.light.ZZCCLedMode;
  b[config::kCustomSlot] = w.light.CustomGroup;
  b[config::kReserved26] = 0;
  b[config::kProfile] = w.profileByte;

  const SYSTEMTIME& t = w.now;
  b[config::kClock + 0] = ToBcd(t.wSecond % 100);
  b[config::kClock + 1] = ToBcd(t.wMinute % 100);
  b[config::kClock + 2] = ToBcd(t.wHour % 100);
  b[config::kClock + 3] = ToBcd(t.wDayOfWeek % 100);
  b[config::kClock + 4] = ToBcd(t.wDay % 100);
  b[config::kClock + 5] = ToBcd(t.wMonth % 100);
  b[config::kClock + 6] = ToBcd(t.wYear % 100);
  b[config::kClockValid] = 1;
  b[config::kFrameInterval] = static_cast<BYTE>(w.frameInterval);
  b[config::kFrameInterval + 1] = static_cast<BYTE>(w.frameInterval >> 8);
  return b;
}

BYTE DeviceModeOfIndex(const std::vector<int>& codes, int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < codes.size()) return static_cast<BYTE>(codes[index]);
  return static_cast<BYTE>(index);
}

BYTE IndexOfDeviceMode(const std::vector<int>& codes, BYTE deviceMode) {
  // The index travels in a byte (LightInfo byte 0): entries past 255 cannot be named.
  const std::size_t count = std::min<std::size_t>(codes.size(), 256);
  for (std::size_t j = 0; j < count; ++j)
    if (codes[j] == deviceMode) return static_cast<BYTE>(j);
  return deviceMode;
}

KeyPositionMaps MapKeyPositions(const BYTE* keyCodes, int keyCount, const BYTE* ledTable) {
  KeyPositionMaps maps;
  maps.keyIndex.fill(kNoIndex);
  maps.ledIndex.fill(kNoIndex);
  keyCount = std::clamp(keyCount, 0, kMaxDeviceKeys);
  for (int p = 0; p < kKeyPositions; ++p) {
    const KeyPositionRow& row = KeyboardKeyPositionTable[p];
    for (int k = 0; k < keyCount; ++k) {
      const BYTE* triple = keyCodes + 3 * k;
      if (triple[0] == row.type && triple[1] == row.code1 && triple[2] == row.code2) {
        maps.keyIndex[p] = static_cast<BYTE>(k);
        maps.ledIndex[p] = ledTable[k];
        break;
      }
    }
  }
  return maps;
}

}  // namespace keyboard
