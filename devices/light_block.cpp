/*
 * Converts the settings block between the form the device uses and the mirror the program works
 * on. ApplyLightInfo fills the mirror, EncodeForDevice derives the copy to send, and
 * DecodeFromDevice and TakeDeviceBytes bring back what was read; no state is kept between calls.
 */
#include "devices/light_block.h"

#include <algorithm>

namespace light_block {

BYTE ModeIndexOfCode(const std::vector<int>& codes, BYTE code) {
  // Indices past 255 cannot travel in the mirror's byte.
  const std::size_t count = std::min<std::size_t>(codes.size(), 256);
  for (std::size_t i = 0; i < count; ++i)
    if (codes[i] == code) return static_cast<BYTE>(i);
  return code;
}

BYTE CodeOfModeIndex(const std::vector<int>& codes, BYTE index) {
  return index < codes.size() ? static_cast<BYTE>(codes[index]) : index;
}

void ApplyLightInfo(LightSettingsBlock& mirror, const LightInfo& info) {
  mirror[kMode] = info.SelectItem;
  mirror[kBrightness] = info.Light;
  mirror[kSpeed] = info.Speed;
  mirror[kMultiColor] = info.MultiColor;
  mirror[kRed] = info.Red;
  mirror[kGreen] = info.Green;
  mirror[kBlue] = info.Blue;
}

LightSettingsBlock EncodeForDevice(const LightSettingsBlock& mirror, const std::vector<int>& codes) {
  LightSettingsBlock sent = mirror;
  sent[kMode] = CodeOfModeIndex(codes, mirror[kMode]);
  // The subtraction undoes itself, so decoding uses the same formula: speed 1 is sent as 3 and
  // comes back as 1.
  sent[kSpeed] = static_cast<BYTE>(kSpeedLevels - mirror[kSpeed]);
  return sent;
}

LightSettingsBlock DecodeFromDevice(const BYTE* read, BYTE profile, const std::vector<int>& codes) {
  LightSettingsBlock mirror{};
  std::copy_n(read, kSize, mirror.begin());
  // Only profile 0's block holds the current profile in byte 0, so the caller's value replaces the
  // byte read.
  mirror[kProfile] = profile;
  mirror[kMode] = ModeIndexOfCode(codes, mirror[kMode]);
  mirror[kSpeed] = static_cast<BYTE>(kSpeedLevels - mirror[kSpeed]);
  return mirror;
}

void TakeDeviceBytes(LightSettingsBlock& mirror, const LightSettingsBlock& read) {
  mirror[kProfile] = read[kProfile];
  mirror[kDeviceByte4] = read[kDeviceByte4];
  std::copy(read.begin() + kDeviceBytesFrom, read.end(), mirror.begin() + kDeviceBytesFrom);
}

}  // namespace light_block
