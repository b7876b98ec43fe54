// The records a low-level keyboard or mouse hook hands its receiver with each event, as the
// program's macro recorder and key capture read them. The hook message's wParam is the window
// message of the input (WM_KEYDOWN, WM_SYSKEYUP, WM_LBUTTONDOWN, WM_MOUSEWHEEL ...), its lParam a
// pointer to one of these records, valid while the message is handled. Records and pointers stay
// inside the process.
#pragma once

#include "platform/win/winmsg.h"  // WHEEL_DELTA and the input messages
#include "platform/win/wintypes.h"

// One key event.
struct KBDLLHOOKSTRUCT {
  DWORD vkCode = 0;      // the virtual-key code
  DWORD scanCode = 0;    // scan code set 1 make code, without the E0 prefix
  DWORD flags = 0;       // LLKHF_* bits
  DWORD time = 0;        // the event's time stamp in ms (GetTickCount's scale)
  ULONG_PTR dwExtraInfo = 0;
};

// One mouse event (button, wheel or pointer motion).
struct MSLLHOOKSTRUCT {
  POINT pt{};            // the pointer on the screen
  DWORD mouseData = 0;   // wheel: high word the signed delta in WHEEL_DELTA units; X buttons:
                         // high word XBUTTON1 or XBUTTON2; otherwise 0
  DWORD flags = 0;
  DWORD time = 0;
  ULONG_PTR dwExtraInfo = 0;
};

// KBDLLHOOKSTRUCT::flags: the key is an extended key (its scan code came after an E0 prefix).
inline constexpr DWORD LLKHF_EXTENDED = 0x01;
// An Alt key is held (after this event).
inline constexpr DWORD LLKHF_ALTDOWN = 0x20;
// The event is a key release.
inline constexpr DWORD LLKHF_UP = 0x80;

// High word of MSLLHOOKSTRUCT::mouseData for WM_XBUTTONDOWN and WM_XBUTTONUP.
inline constexpr WORD XBUTTON1 = 0x0001;  // the back button
inline constexpr WORD XBUTTON2 = 0x0002;  // the forward button
