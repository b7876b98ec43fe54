// Small pieces shared by the effect, sequence and layer code of the lighting engine.
#pragma once

#include "device_core/led_color.h"
#include "device_core/light_info.h"
#include "device_core/light_tables.h"

namespace lighting::detail {

inline constexpr LedColor kDark{};

inline LedColor WithAlpha(RgbTriple colour, BYTE alpha) {
  return LedColor{colour.red, colour.green, colour.blue, alpha};
}

inline RgbTriple FixedColor(const LightInfo& info) {
  return RgbTriple{info.Red, info.Green, info.Blue};
}

// level × value >> 8, in at least 16 bits.
inline BYTE Scale(BYTE level, BYTE value) {
  return static_cast<BYTE>((static_cast<unsigned>(level) * value) >> 8);
}

// A counter used as a table index counts as 0 when it is past the table.
inline BYTE WheelPosition(unsigned position) {
  return static_cast<BYTE>(position >= kColorWheelHues ? 0 : position);
}
inline BYTE FourColorPosition(unsigned position) {
  return static_cast<BYTE>(position >= kFourColorCount ? 0 : position);
}
inline BYTE RampPosition(unsigned position) {
  return static_cast<BYTE>(position >= kBreathingRampLength ? 0 : position);
}

}  // namespace lighting::detail
