// The frame drag of a resizable window (WS_THICKFRAME) and the caption move of a window. The
// native windows are borderless, so the layer sizes and moves them itself, as the system's sizing
// and moving loops would:
//
// - A point within the frame border (the widths of the paint manager's size box, the skin's
//   "sizebox") hits an edge or a corner (WMSZ_LEFT ... WMSZ_BOTTOMRIGHT); the pointer shows the
//   matching size cursor there. A window without a size box has no border to drag.
// - A left press on the border starts a drag and captures the pointer. Each move proposes the
//   rectangle of the drag's start with the dragged edges moved by the pointer's way since then
//   (screen coordinates), sends WM_SIZING (wParam the edge, lParam that rectangle) and applies
//   the rectangle the handler leaves in it. The release or a loss of the capture ends the drag.
// - A left press elsewhere that the window answers with HTCAPTION (WM_NCHITTEST, lParam the
//   screen point; WindowImplBase answers so for its skin's "caption" rectangle) starts a move of
//   an enabled window: the pointer is captured and each move puts the window where the pointer's
//   way since the press takes it. Where a window manager runs, the backend hands such a press to
//   the manager before it becomes a message (platform/dui/sdl), so this move is the one of a
//   display without one.
// The pointer's way is measured with the pointer's real position (GetCursorPos), never with the
// messages' points, which the window's own moves make stale. The messages of a drag go nowhere
// else (the controls under the border or caption never see the press). Maximised and minimised
// windows are neither sized nor moved.
#pragma once

#include "platform/dui/winuser.h"

namespace DuiLib {

inline constexpr int WMSZ_LEFT = 1;
inline constexpr int WMSZ_RIGHT = 2;
inline constexpr int WMSZ_TOP = 3;
inline constexpr int WMSZ_TOPLEFT = 4;
inline constexpr int WMSZ_TOPRIGHT = 5;
inline constexpr int WMSZ_BOTTOM = 6;
inline constexpr int WMSZ_BOTTOMLEFT = 7;
inline constexpr int WMSZ_BOTTOMRIGHT = 8;

// The edge that the client point pt of a window of width x height hits, 0 for none. border: the
// widths of the left, top, right and bottom frame parts.
int FrameEdgeAt(POINT pt, int width, int height, const RECT& border);

// The WM_NCHITTEST answer for the frame of hwnd at the client point pt: HTLEFT ... HTBOTTOMRIGHT
// on the border of a window that can be sized now, else HTCLIENT.
LRESULT FrameHitTest(HWND hwnd, const RECT& sizeBox, POINT pt);

// Takes the mouse messages of hwnd that belong to a frame drag or a caption move (see above);
// true when it took the message. sizeBox: the window's size box.
bool FrameDragMessage(HWND hwnd, const RECT& sizeBox, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace DuiLib
