// The window messages registered by name. Registration by name gives every process the same
// number for the same name, so the names are the program's interface with its hooks, its
// settings window and the cooperating outside programs.
#pragma once

#include <string>
#include <vector>

#include "platform/win/winmsg.h"

// The product string: the single-instance guard, the show message and the main window's caption.
inline constexpr wchar_t kProductName[] = L"Brevik R210-NX";

// The hook and game group, registered during static initialisation, in declaration order. The
// hooks send them synchronously to their target window; the game messages come from an outside
// game integration.
extern UINT WM_HOOK_KEY_SINGLEKEY_MSG;
extern UINT WM_HOOK_KEY_HITKEY_MSG;
extern UINT WM_HOOK_KEY_KBMACRO_MSG;
extern UINT WM_HOOK_KEY_MSMACRO_MSG;
extern UINT WM_HOOK_KEY_KBMACROSINGLE_MSG;
extern UINT WM_HOOK_KEY_KBMACROPREVIOUS_MSG;
extern UINT WM_HOOK_KEY_KBMACROLATER_MSG;
extern UINT WM_HOOK_MOU_SINGLEKEY_MSG;
extern UINT WM_HOOK_MOU_HITKEY_MSG;
extern UINT WM_HOOK_MOU_KBMACRO_MSG;
extern UINT WM_HOOK_MOU_MSMACRO_MSG;
extern UINT WM_HOOK_KEY_MSMACROSINGLE_MSG;
extern UINT WM_HOOK_KEY_MSMACROPREVIOUS_MSG;
extern UINT WM_HOOK_KEY_MSMACROLATER_MSG;
extern UINT UWM_MOUSERBUTTONDOWN_USER_MSG;
extern UINT UWM_MOUSELBUTTONUP_USER_MSG;
extern UINT UWM_MOUSELBUTTONDOWN_USER_MSG;
extern UINT UWM_MOUSERBUTTONUP_USER_MSG;
// A fifth mouse id registered under the name of the first, hence the same number.
extern UINT UWM_MOUSERBUTTONDOWN_USER_MSG2;
extern UINT UWM_MOUSEMOVE_USER_MSG;
extern UINT Game_Start;
extern UINT Game_End;
extern UINT Game_Kill;
extern UINT Game_Death;

// The start-up group: zero until RegisterStartupMessages (the show message) and
// RegisterGuidMessages (the five GUID-named ones) have run, as start-up does in that order.
extern UINT UWM_SHOW_INSTANCE_MSG;
extern UINT UWM_UPDATE_STATE_MSG;
extern UINT UWM_LIGHT_CONTROL_STATE_MSG;
extern UINT UWM_LIGHT_CONTROL_REQUEST_MSG;
extern UINT UWM_EXPORT_LIGHT_MSG;
extern UINT UWM_AUDIO_COLOR_MSG;

inline constexpr wchar_t kUpdateStateMessageName[] = L"{4695579F-999A-41d4-9FAF-EFFCE93EBF15}";
inline constexpr wchar_t kLightControlStateMessageName[] = L"{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
inline constexpr wchar_t kLightControlRequestMessageName[] = L"{4695579F-999A-41d4-9FAF-EFFCE93EBF17}";
inline constexpr wchar_t kExportLightMessageName[] = L"{4695579F-999A-41d4-9FAF-EFFCE93EBF18}";
// Its last group ends in EBE19, not EBF19.
inline constexpr wchar_t kAudioColorMessageName[] = L"{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";

// Registers the product string as UWM_SHOW_INSTANCE_MSG; returns its number.
UINT RegisterShowInstanceMessage();
// Registers the five GUID-named messages in their order.
void RegisterGuidMessages();

// The twenty hook and mouse ids (the group without the game ids), in declaration order.
std::vector<UINT> HookAndMouseMessageIds();

// What other processes may deliver through the program's message channel: the messages that
// outside programs send to it (the show message of a second start, the update state, the
// light-control request, the light export, the four game messages). Hook and mouse ids carry
// pointers and never cross; neither do private numbers.
std::vector<std::wstring> MessagesFromOtherPrograms();
