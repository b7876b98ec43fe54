// The headset's section of a profile file.
#pragma once

#include <string>
#include <vector>

#include "device_core/profile_data.h"

// The headset's voice, equaliser and microphone settings, named like their "SystemSetStages"
// members. EqType 1 to 12 is a built-in equaliser preset, 13 the custom preset CustomEqSeletIndex.
struct HeadsetSystemSetStages {
  INT MagicEnable = 0;
  INT MagicType = 0;
  INT EqType = 0;
  INT CustomEqSeletIndex = 0;
  INT MicInSelect = 0;
  INT MicInValue = 0;
  INT MicMoniterSelect = 0;
  INT MicMoniterValue = 0;

  friend constexpr bool operator==(const HeadsetSystemSetStages&, const HeadsetSystemSetStages&) = default;
};

class CHs6533Profiledata : public CBasicProfiledata {
 public:
  // The equaliser preset that has no stored bands of its own: the selected custom preset.
  static constexpr int kCustomEqType = 13;
  // Band values of one preset.
  static constexpr int kEqBandCount = 10;
  // Custom presets a profile may hold: indexes 0 to 19.
  static constexpr int kCustomEqPresetLimit = 20;

  CHs6533Profiledata();

  // "SystemSetStages"; members not named stay. Also kept.
  void WriteSystemSetStages(const HeadsetSystemSetStages& stages);
  // Zeros when absent; a missing member reads 0. Also kept.
  HeadsetSystemSetStages ReadSystemSetStages();

  // The slot of "EQHzValueInfo" that holds a preset's bands: 1 to 12 their own, 0 and every
  // preset above 13 (negative ones too) slot 1; -1 for 13, which has none.
  static int EqSlot(int preset);
  // "EQHzValueInfo"[slot][b]."value" = bands[b] for the first ten bands given (fewer when the
  // list is shorter). Preset 13 writes nothing.
  void WriteEqBands(int preset, const std::vector<int>& bands);
  // Ten band values; empty for preset 13. A missing slot reads ten zeros and is stored with ten
  // zero bands; a missing band reads 0.
  std::vector<int> ReadEqBands(int preset);

  // Replaces "CustomEQNameInfo" whole with one {"Name"} per name (null for no names).
  void WriteCustomEqNames(const std::vector<std::wstring>& names);
  std::vector<std::wstring> ReadCustomEqNames();
  // As WriteEqBands and ReadEqBands on "CustomEQHzValueInfo"[index]. An index outside 0..19
  // writes nothing and reads ten zeros.
  void WriteCustomEqBands(int index, const std::vector<int>& bands);
  std::vector<int> ReadCustomEqBands(int index);

 protected:
  HeadsetSystemSetStages m_systemSetStages;
};
