// The messages the device objects send (SendMessageW) to their owner window, the main window.
#pragma once

#include "platform/win/wintypes.h"

// After a read-back of the pad's or the headset's settings: wParam the on-device profile read,
// lParam 0.
inline constexpr UINT UWM_DEVICE_PROFILE_READ = 0x0D00;
// After a status read (command 0x1A) of the mouse, the pad or the headset: wParam byte 4 of the
// status block, lParam 0.
inline constexpr UINT UWM_DEVICE_STATUS_BYTE = 0x0D01;
