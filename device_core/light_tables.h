// The constant tables of the lighting effects, shared by every device class, and the checked
// reads that effects use when an index comes from a file or a device.
#pragma once

#include "platform/win/wintypes.h"

struct RgbTriple {
  BYTE red = 0;
  BYTE green = 0;
  BYTE blue = 0;

  friend constexpr bool operator==(const RgbTriple&, const RgbTriple&) = default;
};

inline constexpr int kFourColorCount = 4;
// Hues of the colour wheel; positions 0..191 are hues and run round in a cycle.
inline constexpr int kColorWheelHues = 192;
// Entry kColorWheelHues is black: callers that step a position one past the last hue stay inside
// the table and show nothing.
inline constexpr int kColorWheelEntries = kColorWheelHues + 1;
inline constexpr int kBreathingRampLength = 128;
inline constexpr int kWaveCurveLength = 96;
inline constexpr int kBrightnessLevels = 5;
inline constexpr int kFrameThresholdRows = 15;     // one row per light mode
inline constexpr int kFrameThresholdColumns = 15;  // indexed by the speed index

// (0, 255, 180), (0, 255, 0), (255, 255, 255), (255, 0, 0).
extern const RgbTriple FourColorTable[kFourColorCount];
// A hue wheel red, yellow, green, cyan, blue, magenta and back in six segments of 32, then black.
extern const RgbTriple ColorWheelTable[kColorWheelEntries];
// One breath: 0 rising to 255 over 64 entries, then the same values falling back to 0.
extern const BYTE BreathingRampTable[kBreathingRampLength];
// Entry k is BreathingRampTable entry k + 16: 22 up to 255 (twice), then down to 22.
extern const BYTE WaveCurveTable[kWaveCurveLength];
// Alpha of the brightness indices 0..4.
extern const BYTE BrightnessLevelTable[kBrightnessLevels];
// Lighting-thread ticks between two frames of a mode at a speed (speed 0 slowest); 0 runs the
// effect on every tick. Row 0 × 200 is also the blink period in milliseconds.
extern const BYTE FrameThresholdTable[kFrameThresholdRows][kFrameThresholdColumns];

// The level of a brightness index; an index above 4 (from a file or a device) reads as 4.
BYTE BrightnessLevel(BYTE light);

// The frame threshold of a mode row at a speed index. A speed past the row (15 and above) reads
// 0, a row past the table reads the last row.
BYTE FrameThreshold(int row, BYTE speed);

// The blink period in milliseconds of a speed index: FrameThreshold(0, speed) × 200.
DWORD BlinkPeriodMs(BYTE speed);
