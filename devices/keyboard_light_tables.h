// The constant tables of the keyboard's light modes: the light grid the modes address by column
// and row, the key orders and paths the wave, trail and scan modes walk, the start phases of the
// rain, the starlight and fireworks key sets, the pulse curve and the step intervals per mode.
// A key entry of 255 (and 170 in the key order) is no key; the row tables list their keys first
// and fill the rest of the row with 255, their length tables give the keys of each row.
#pragma once

#include "platform/win/wintypes.h"

namespace keyboard_lights {

inline constexpr int kGridColumns = 23;
inline constexpr int kGridRows = 6;
inline constexpr int kKeyOrderLength = 170;
// Entries of the key order that are keys; the scan of the square-grid modes accepts only these.
inline constexpr int kKeyOrderKeys = 86;
// Entries of the key order the rain, bounce and wave modes walk.
inline constexpr int kKeyOrderWalked = 126;
inline constexpr int kSquareGridRows = 12;
inline constexpr int kSquareGridWidth = 12;
inline constexpr int kKeyTrailLength = 91;
inline constexpr int kScanLineRows = 52;
inline constexpr int kScanLineWidth = 12;
inline constexpr int kKeyPulseLength = 192;
inline constexpr int kStarlightSlots = 112;
inline constexpr int kStarlightKeys = 88;
inline constexpr int kFireworksPairs = 16;
inline constexpr int kFireworksBurstRows = 20;
inline constexpr int kFireworksBurstWidth = 6;
inline constexpr int kEffectSpeedRows = 32;
inline constexpr int kEffectSpeedColumns = 15;
inline constexpr BYTE kNoKey = 255;
// What FindKeyInOrder answers for a key outside the key order's keys.
inline constexpr BYTE kNotInOrder = 170;

// Column by column: entry column * 6 + row is the key position at (column, row), 255 none.
extern const BYTE KeyboardLightGrid[kGridColumns * kGridRows];
// The same form for the key-light layout 5; only the pressed key of the reactive ripple is
// located in it.
extern const BYTE KeyboardLightGridAlt[kGridColumns * kGridRows];
extern const BYTE KeyboardKeyOrder[kKeyOrderLength];
extern const BYTE KeyboardSquareGrid[kSquareGridRows][kSquareGridWidth];
extern const BYTE KeyboardSquareGridLength[kSquareGridRows];
extern const BYTE KeyTrailPath[kKeyTrailLength];
extern const BYTE ScanLineTable[kScanLineRows][kScanLineWidth];
extern const BYTE ScanLineTableLength[kScanLineRows];
extern const BYTE KeyPulseCurve[kKeyPulseLength];
extern const BYTE RainSeedTable[kGridColumns][kGridRows];
extern const BYTE StarlightSlotTable[kStarlightSlots];
extern const BYTE StarlightKeyTable[kStarlightKeys];
extern const BYTE FireworksPairTable[kFireworksPairs][2];
extern const BYTE FireworksBurstTable[kFireworksBurstRows][kFireworksBurstWidth];
extern const BYTE FireworksBurstTableLength[kFireworksBurstRows];
// Light-thread ticks between two steps of an effect number at a speed (columns 0..4 used).
extern const BYTE KeyboardEffectSpeedTable[kEffectSpeedRows][kEffectSpeedColumns];

// The key at (column, row) of a grid, or 255 outside it or where it has no key.
BYTE GridKey(const BYTE* grid, int column, int row);

}  // namespace keyboard_lights
