// The keys as a low-level keyboard hook reports them: Linux key code (X keycode - 8) to scan code
// set 1 make code, extended bit and virtual-key code, by the key's physical position. The
// virtual-key codes are the US layout's, with Num Lock on; the scan codes and extended bits are
// what the hook's consumers read.
#pragma once

#include <array>

#include "platform/win/wintypes.h"

namespace platform::input {

struct KeyMapping {
  WORD linuxCode = 0;  // KEY_* of linux/input-event-codes.h
  BYTE scanCode = 0;   // scan code set 1 make code, without the E0 prefix
  BYTE extended = 0;   // 1: reported with LLKHF_EXTENDED
  BYTE vk = 0;         // the virtual-key code (0xFF: the layout gives the key none)
};

// Every key of a 105-key board and the Japanese, Korean and Brazilian keys, in Linux code order.
inline constexpr int kKeyMappingCount = 113;
extern const std::array<KeyMapping, kKeyMappingCount> KeyMappingTable;

// The row of a Linux key code; null for a key outside the table (the hook then reports scan
// code 0 and virtual key 0, which no consumer row matches).
const KeyMapping* FindKeyMapping(unsigned linuxCode);

}  // namespace platform::input
