// The progress message of uploads, shared by the command channel that posts it (the screen-data
// upload) and the progress window that shows it (pages/msg_progress_wnd.h).
#pragma once

#include "platform/win/wintypes.h"

// wParam 0: lParam is the percentage done (0..100); wParam non-zero (1, lParam 0): the upload has
// ended.
inline constexpr UINT UWM_UPDATE_PROGRESS = 0x4901;
