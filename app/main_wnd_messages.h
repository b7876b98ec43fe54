// The main window's private message numbers and its timers. Plain numbers, never registered:
// they are meaningful inside this process only and never cross to another one.
#pragma once

#include "devices/keyboard_device.h"  // UWM_FIRMWARE_UPDATE_REQUEST (3333), sent by the wired keyboard
#include "pages/device_option_ui.h"    // UWM_WIRELESS_MODE_RESULT (3331), sent by the device tabs
#include "pages/macro_control_ui.h"    // TIMER_MACRO_REFRESH (1056), armed by the macro page
#include "pages/screen_types.h"        // UWM_SCREEN_UNDO_ENABLE (1012), UWM_SCREEN_VIEW_UPDATE (1013)
#include "platform/win/winmsg.h"

// Below the WM_USER range.
inline constexpr UINT UWM_KEYBOARD_SCREEN_DRAW = 1011;
// From WM_USER on.
inline constexpr UINT UWM_TRAY_ICON = 1025;  // the tray icon's callback (lParam: the mouse message)
inline constexpr UINT UWM_HOOK_SWITCH = 1054;
inline constexpr UINT UWM_MENU_CLICK = 1145;  // a menu item chosen (wParam: the menu's command record)
inline constexpr UINT UWM_DPI_NOTE = 1224;
inline constexpr UINT UWM_SHOW_SETTING_PROGRESS = 3072;
inline constexpr UINT UWM_LANGUAGE_CHANGED = 3089;
inline constexpr UINT UWM_DEVICE_ARRIVED = 3090;
inline constexpr UINT UWM_DEVICE_REMOVED = 3091;
inline constexpr UINT UWM_OPEN_SETTINGS = 3093;
inline constexpr UINT UWM_UPDATE_NOTICE_CLEAR = 3094;
inline constexpr UINT UWM_SETWND_FORWARD = 3097;
inline constexpr UINT UWM_LANGUAGE_APPLY = 3098;
inline constexpr UINT UWM_SHOW_SCREEN_EDITOR = 3332;
inline constexpr UINT UWM_START_KEEPALIVE = 3335;

// Timers of the main window. Each fires once: the handler kills it first and re-arms it where
// it repeats.
inline constexpr UINT_PTR TIMER_AFTER_INIT = 1011;
inline constexpr UINT_PTR TIMER_KEEPALIVE = 1031;
inline constexpr UINT_PTR TIMER_TRAY_MENU = 1032;
inline constexpr UINT_PTR TIMER_APPLY_PROFILE = 1055;
inline constexpr UINT_PTR TIMER_GAME_LIGHT = 1066;

inline constexpr UINT kAfterInitMs = 100;
inline constexpr UINT kMainKeepAliveMs = 30000;
inline constexpr UINT kTrayMenuMs = 10;
inline constexpr UINT kApplyProfileMs = 400;
inline constexpr UINT kMacroRefreshMs = 4;
inline constexpr UINT kGameLightMs = 5000;
