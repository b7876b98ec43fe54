// The four named colour groups of the music light modes, kept in "AudioFile.json" under
// "Device"."AudioLightInfo" and edited in the music colour window.
#pragma once

#include <array>

#include "platform/dui/duistring.h"
#include "platform/win/wintypes.h"

inline constexpr int kAudioStyleGroups = 4;

struct AudioStyleInfo {
  BYTE group = 0;  // the selected group, 0..3
  DuiLib::CDuiString name1;
  DuiLib::CDuiString name2;
  DuiLib::CDuiString name3;
  DuiLib::CDuiString name4;
  // Red, green and blue level of each group in group order (0..9 as the music window sets them).
  std::array<std::array<BYTE, 3>, kAudioStyleGroups> levels{};
};
