// One step of a macro as macro files, gun files and devices hold it.
#pragma once

#include "platform/win/wintypes.h"

// What a macro step does: bits 0 to 6 of the step's type byte. Stored in files and sent to
// devices: never renumber.
enum class MacroEventType : BYTE {
  MouseButton = 1,
  Wheel = 3,
  MoveHorizontal = 4,
  MoveVertical = 5,
  Modifier = 9,
  Key = 10,
};

// Bit 7 of the type byte: the button or key goes down (clear: up).
inline constexpr BYTE kMacroEventDown = 0x80;

// 4 bytes: the delay before the step in milliseconds (little-endian), the type byte, and the
// button or value byte.
struct MacroEvent {
  WORD delay = 0;
  BYTE type = 0;    // MacroEventType | kMacroEventDown
  BYTE button = 0;  // the button, key or value of the step

  friend constexpr bool operator==(const MacroEvent&, const MacroEvent&) = default;
};
static_assert(sizeof(MacroEvent) == 4, "a macro step is 4 bytes");
