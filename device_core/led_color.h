// One LED of a light frame, and the words it travels in.
#pragma once

#include "platform/win/wintypes.h"

// Red, green, blue and a brightness byte. The brightness (alpha) scales the colour when a frame is
// sent to a device and is the alpha of the preview tint on the device picture.
struct LedColor {
  BYTE red = 0;
  BYTE green = 0;
  BYTE blue = 0;
  BYTE alpha = 0;

  friend constexpr bool operator==(const LedColor&, const LedColor&) = default;
};
static_assert(sizeof(LedColor) == 4, "an LED is one 32-bit word");

// The LED's word: red in the low byte, alpha in the high byte. A frame stores and loads each LED
// as this whole word, so a reader on another thread sees the old or the new colour, never a mix.
constexpr DWORD PackLedColor(LedColor c) {
  return static_cast<DWORD>(c.red) | static_cast<DWORD>(c.green) << 8 |
         static_cast<DWORD>(c.blue) << 16 | static_cast<DWORD>(c.alpha) << 24;
}

constexpr LedColor UnpackLedColor(DWORD word) {
  return LedColor{static_cast<BYTE>(word), static_cast<BYTE>(word >> 8),
                  static_cast<BYTE>(word >> 16), static_cast<BYTE>(word >> 24)};
}

// The colour word of a key button's light tint: red | blue << 8 | green << 16. Every device class
// that previews a frame uses this order.
constexpr DWORD PreviewColorWord(LedColor c) {
  return static_cast<DWORD>(c.red) | static_cast<DWORD>(c.blue) << 8 |
         static_cast<DWORD>(c.green) << 16;
}

// A channel as a device that takes frames from the host receives it: channel × alpha >> 8.
constexpr BYTE SentChannel(BYTE channel, BYTE alpha) {
  return static_cast<BYTE>((static_cast<unsigned>(channel) * alpha) >> 8);
}
