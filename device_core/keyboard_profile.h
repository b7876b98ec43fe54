// The keyboard's section of a profile file.
#pragma once

#include <vector>

#include "device_core/led_color.h"
#include "device_core/profile_data.h"

// The keyboard's nine system options, each 0 to 65535, named like their "SystemStages" members.
// Devices pass them as four 32-bit words of two values each (the earlier value in the low half)
// and one 16-bit word for FosMode: the struct's memory holds exactly those words.
struct KeyboardSystemStages {
  WORD Repeat = 0;
  WORD RepeatDelay = 0;
  WORD Key6Flag = 0;
  WORD PollingRate = 0;
  WORD WFlag = 0;
  WORD WinFlag = 0;
  WORD KeyShake = 0;
  WORD LightOnOff = 0;
  WORD FosMode = 0;

  static constexpr KeyboardSystemStages FromWords(DWORD w1, DWORD w2, DWORD w3, DWORD w4, WORD fosMode) {
    return KeyboardSystemStages{LOWORD(w1), HIWORD(w1), LOWORD(w2), HIWORD(w2), LOWORD(w3),
                                HIWORD(w3), LOWORD(w4), HIWORD(w4), fosMode};
  }
  // Word 0 to 3 of the passed form (the index taken modulo 4).
  constexpr DWORD Word(int i) const {
    const WORD values[8] = {Repeat, RepeatDelay, Key6Flag, PollingRate, WFlag, WinFlag, KeyShake, LightOnOff};
    return MAKELONG(values[2 * (i & 3)], values[2 * (i & 3) + 1]);
  }

  friend constexpr bool operator==(const KeyboardSystemStages&, const KeyboardSystemStages&) = default;
};
static_assert(sizeof(KeyboardSystemStages) == 18, "four 32-bit words and one 16-bit word");

class CKeyboardProfiledata : public CBasicProfiledata {
 public:
  // Custom colour groups a profile may address: "LightColorInfo"[0] to [255].
  static constexpr int kCustomGroupCount = 256;

  CKeyboardProfiledata();

  // "SystemStages": nine zeros when absent; each member cut to 16 bits. Also kept.
  void WriteSystemStages(KeyboardSystemStages stages);
  KeyboardSystemStages ReadSystemStages();

  // "FrameIntervalTime" in milliseconds, 0 when absent.
  void SetFrameIntervalTime(int interval);
  int GetFrameIntervalTime();
  // "Default_Main_page": stored with the screen frames; nothing reads it back.
  void SetDefaultMainPage(int page);

  // "CustomLightMode"."LightColorInfo"[group][i] = {"Red", "Green", "Blue", "Alpha"} for each
  // colour i; items past the list stay. Keeps the list. A group outside 0..255 writes nothing.
  void WriteCustomLightColors(const std::vector<LedColor>& colors, int group);
  // count colours of the group (missing or damaged items read as zeros and are stored as zero
  // items, so that a later save holds the whole group). Also kept. A count of 0 or less gives an
  // empty list; a group outside 0..255 gives count zero colours; neither changes the section.
  std::vector<LedColor> ReadCustomLightColors(DWORD group, int count);
  // "CustomLightMode"."CustomLightModeGroupIndex", 0 when absent. Also kept.
  void SetCustomLightGroupIndex(int index);
  int GetCustomLightGroupIndex();

 protected:
  KeyboardSystemStages m_systemStages;
  std::vector<LedColor> m_customLightColors;
  int m_customLightGroupIndex = 0;
};
