// Internal: what the window core (messages.cpp) and the message channel (session.cpp) share
// about copy data and the windows of other processes.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

namespace platform::detail {

// session.cpp: a peer window of the announced title, or null (FindWindowW's fallback).
HWND FindPeerWindow(const std::wstring& title);
// session.cpp: SendMessageW to a peer window.
LRESULT SendToPeer(HWND peer, UINT msg, WPARAM wParam, LPARAM lParam);

// messages.cpp: the oldest window of this process with the title, or null.
HWND FindLocalWindow(const std::wstring& title);
// messages.cpp: posts WM_COPYDATA {dwData, bytes} to hwnd with wParam; the block is owned by the
// core and freed once the message has been dispatched. False when it could not be posted.
bool PostCopyData(HWND hwnd, WPARAM wParam, ULONG_PTR dwData, std::string bytes);

}  // namespace platform::detail
