// Light settings as profiles store them and devices use them.
#pragma once

#include "platform/win/wintypes.h"

// A device's light setting: 14 bytes. The fields carry the names of the profile's "LightInfo"
// members. Bytes 8 to 10 are not stored in profiles; in an entry of a profile's light list byte 10
// says that the file had an entry for that LED, and byte 0 holds the entry's "LEDREGMode", a layer
// type (lighting::LightLayerType), whose codes differ from those of a ".light" step.
struct LightInfo {
  BYTE SelectItem = 0;   // 0: light mode (index of the lighting page's mode list)
  BYTE Light = 0;        // 1: brightness level
  BYTE Speed = 0;        // 2: speed level
  BYTE Fx = 0;           // 3: direction
  BYTE MultiColor = 0;   // 4: multi-colour flag, 0 or 1
  BYTE Red = 0;          // 5
  BYTE Green = 0;        // 6
  BYTE Blue = 0;         // 7
  BYTE Unstored8 = 0;    // 8
  BYTE Unstored9 = 0;    // 9
  BYTE Present = 0;      // 10: light-list entries only: 1 when the file had the entry
  BYTE ZZCCLedMode = 0;  // 11: secondary mode
  BYTE CustomGroup = 0;  // 12: custom group
  BYTE OldLedmode = 0;   // 13: previous mode

  friend constexpr bool operator==(const LightInfo&, const LightInfo&) = default;
};
static_assert(sizeof(LightInfo) == 14, "LightInfo is the 14-byte light setting");

// The music-light setting: 9 bytes, named like the profile's "AudioLightInfo" members.
struct AudioLightInfo {
  BYTE AudioMode = 0;       // 0
  BYTE BkColorR = 0;        // 1: background colour
  BYTE BkColorG = 0;        // 2
  BYTE BkColorB = 0;        // 3
  BYTE FgColorR = 0;        // 4: foreground colour
  BYTE FgColorG = 0;        // 5
  BYTE FgColorB = 0;        // 6
  BYTE SevenColorFlags = 0; // 7: "7ColorFlags", 0 or 1
  BYTE ColorTypeFlags = 0;  // 8: 1 whenever a profile holds the setting

  friend constexpr bool operator==(const AudioLightInfo&, const AudioLightInfo&) = default;
};
static_assert(sizeof(AudioLightInfo) == 9, "AudioLightInfo is the 9-byte music-light setting");

// One step of a custom light effect (an item of a ".light" file's "LEDEffectList"): a light
// setting in the LightInfo byte layout (bytes 8 to 13 always zero), the step's duration and a
// second number kept with it. The names are the keys of the file's items; "LEDREGMode" holds the
// step type (lighting::LedStepType), not a light-list code.
struct LedEffectStep {
  BYTE LEDREGMode = 0;
  BYTE LEDBrightness = 0;
  BYTE LEDSpeed = 0;
  BYTE LEDDirection = 0;
  BYTE LEDMultiColor = 0;
  BYTE red = 0;
  BYTE green = 0;
  BYTE blue = 0;
  BYTE unused[6] = {};
  LONG Time = 0;  // duration in milliseconds
  LONG Cyle = 0;  // kept with the step; nothing plays it

  // The step's setting as the step effects take it.
  constexpr LightInfo AsLightInfo() const {
    LightInfo info;
    info.SelectItem = LEDREGMode;
    info.Light = LEDBrightness;
    info.Speed = LEDSpeed;
    info.Fx = LEDDirection;
    info.MultiColor = LEDMultiColor;
    info.Red = red;
    info.Green = green;
    info.Blue = blue;
    return info;
  }

  friend constexpr bool operator==(const LedEffectStep&, const LedEffectStep&) = default;
};
