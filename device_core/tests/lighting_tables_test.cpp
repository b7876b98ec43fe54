// The constant tables against the values that define them, the checked reads, and the LED words.
#include <gtest/gtest.h>

#include <array>

#include "device_core/led_color.h"
#include "device_core/light_tables.h"

namespace {

// The rising and falling channel of each wheel segment.
constexpr std::array<BYTE, 32> kUp = {1,  3,  5,  7,   10,  14,  18,  22,  26,  32,  38,
                                      44, 50, 57, 65,  73,  81,  89,  99,  109, 119, 129,
                                      140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
// The fall is not the rise read backwards. A rise ends on 255 and a fall on 0, so each segment
// finishes on a pure colour and the next starts one step past it: entry 31 is {255, 255, 0} and
// entry 32 is already {248, 255, 0}.
constexpr std::array<BYTE, 32> kDown = {248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124,
                                        114, 104, 94,  85,  77,  69,  61,  53,  47,  41,  35,
                                        29,  24,  20,  16,  12,  8,   6,   4,   2,   0};
// The first half of one breath.
constexpr std::array<BYTE, 64> kRampRise = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

TEST(LightTables, ColorWheelSegmentsFollowTheirChannels) {
  // Segment s, position k: which channel is full, which rises, which falls.
  struct Segment {
    const char* name;
    RgbTriple (*entry)(int k);
  };
  // The order matters: segment s is compared with entries 32 * s to 32 * s + 31.
  const Segment segments[] = {
      {"red to yellow", [](int k) { return RgbTriple{255, kUp[k], 0}; }},
      {"yellow to green", [](int k) { return RgbTriple{kDown[k], 255, 0}; }},
      {"green to cyan", [](int k) { return RgbTriple{0, 255, kUp[k]}; }},
      {"cyan to blue", [](int k) { return RgbTriple{0, kDown[k], 255}; }},
      {"blue to magenta", [](int k) { return RgbTriple{kUp[k], 0, 255}; }},
      {"magenta to red", [](int k) { return RgbTriple{255, 0, kDown[k]}; }},
  };
  for (int s = 0; s < 6; ++s) {
    for (int k = 0; k < 32; ++k) {
      EXPECT_EQ(ColorWheelTable[32 * s + k], segments[s].entry(k))
          << segments[s].name << " entry " << 32 * s + k;
    }
  }
  EXPECT_EQ(ColorWheelTable[0], (RgbTriple{255, 1, 0}));
  // Index 191 is 32 * 5 + 31, the last step of the fall back to red, where kDown[31] is 0. Entry 0
  // already has green at 1, so pure red stands only at this end of the hues.
  EXPECT_EQ(ColorWheelTable[191], (RgbTriple{255, 0, 0}));
  EXPECT_EQ(ColorWheelTable[192], (RgbTriple{0, 0, 0})) << "one past the hues is black";
}

TEST(LightTables, FourColorsAndBrightnessLevels) {
  const RgbTriple four[] = {{0, 255, 180}, {0, 255, 0}, {255, 255, 255}, {255, 0, 0}};
  for (int i = 0; i < kFourColorCount; ++i) EXPECT_EQ(FourColorTable[i], four[i]) << i;

  struct Case {
    BYTE light;
    BYTE level;
  };
  // Levels go up in steps of 64; the last would be 4 * 64 = 256, one more than a BYTE holds, and
  // is 255.
  const Case cases[] = {{0, 0}, {1, 64}, {2, 128}, {3, 192}, {4, 255},
                        // An index from a file or a device above 4 reads as 4.
                        {5, 255}, {200, 255}};
  for (const Case& c : cases) EXPECT_EQ(BrightnessLevel(c.light), c.level) << int(c.light);
}

TEST(LightTables, BreathingRampRisesThenFallsAndTheWaveIsItsMiddle) {
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(BreathingRampTable[k], kRampRise[k]) << k;
    // The fall mirrors the rise, so the peak lasts two entries: 63 and 64 both read kRampRise[63],
    // which is 255.
    EXPECT_EQ(BreathingRampTable[127 - k], kRampRise[k]) << 127 - k;
  }
  for (int k = 0; k < kWaveCurveLength; ++k) {
    EXPECT_EQ(WaveCurveTable[k], BreathingRampTable[k + 16]) << k;
  }
  EXPECT_EQ(WaveCurveTable[0], 22);
  // The wave starts 16 entries into the ramp, so indexes 47 and 48 are ramp entries 63 and 64, the
  // double peak. Index 95 is entry 111, which mirrors entry 16 and gives 22 again.
  EXPECT_EQ(WaveCurveTable[47], 255);
  EXPECT_EQ(WaveCurveTable[48], 255);
  EXPECT_EQ(WaveCurveTable[95], 22);
}

TEST(LightTables, FrameThresholdsAndBlinkPeriods) {
  // Every row holds these same values, so the expected threshold depends on the speed alone.
  const BYTE row[kFrameThresholdColumns] = {28, 23, 18, 13, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int r = 0; r < kFrameThresholdRows; ++r) {
    for (int s = 0; s < kFrameThresholdColumns; ++s) {
      EXPECT_EQ(FrameThresholdTable[r][s], row[s]) << "row " << r << " speed " << s;
    }
  }

  struct Case {
    int row;
    BYTE speed;
    BYTE threshold;
    // It is 200 ms per unit of threshold: 28 gives 5600, 7 gives 1400 and 0 gives 0.
    DWORD blinkMs;  // the period of the speed
  };
  const Case cases[] = {
      {0, 0, 28, 5600}, {2, 1, 23, 4600}, {4, 4, 7, 1400}, {9, 5, 0, 0}, {14, 14, 0, 0},
      // Out of the table: a speed of 15 and above reads 0, a row past the end the last row.
      {3, 15, 0, 0},    {3, 255, 0, 0},   {15, 0, 28, 5600}, {200, 3, 13, 2600}, {-1, 2, 18, 3600},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameThreshold(c.row, c.speed), c.threshold) << c.row << "/" << int(c.speed);
    EXPECT_EQ(BlinkPeriodMs(c.speed), c.blinkMs) << int(c.speed);
  }
}

TEST(LedColorWords, PackPreviewAndSentForms) {
  const LedColor colour{0x11, 0x22, 0x33, 0x80};
  EXPECT_EQ(PackLedColor(colour), 0x80332211u) << "red low byte, alpha high byte";
  EXPECT_EQ(UnpackLedColor(0x80332211u), colour);
  // Against the packed word, green and blue change places and alpha is left out.
  EXPECT_EQ(PreviewColorWord(colour), 0x00223311u) << "red | blue << 8 | green << 16";

  struct Case {
    BYTE channel, alpha, sent;
  };
  // The results fit channel * alpha / 256 rounded down: 255 * 255 / 256 gives 254, so a full
  // channel at full alpha is sent one below 255, and 255 * 128 / 256 = 127.5 gives 127.
  const Case cases[] = {{255, 255, 254}, {255, 128, 127}, {200, 0, 0}, {0, 255, 0}, {100, 64, 25}};
  for (const Case& c : cases) {
    EXPECT_EQ(SentChannel(c.channel, c.alpha), c.sent) << int(c.channel) << "×" << int(c.alpha);
  }
}

}  // namespace
