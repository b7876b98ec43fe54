// The frame drag of a resizable window (WS_THICKFRAME). The native windows are borderless, so
// the layer sizes them itself, as the system's sizing loop would:
//
// - A point within the frame border (the widths of the paint manager's size box, the skin's
//   "sizebox") hits an edge or a corner (WMSZ_LEFT ... WMSZ_BOTTOMRIGHT); the pointer shows the
//   matching size cursor there. A window without a size box has no border to drag.
// - A left press on the border starts a drag and captures the pointer. Each move proposes the
//   rectangle of the drag's start with the dragged edges moved by the pointer's way since then
//   (screen coordinates), sends WM_SIZING (wParam the edge, lParam that rectangle) and applies
//   the rectangle the handler leaves in it. The release or a loss of the capture ends the drag.
// The messages of a drag go nowhere else (the controls under the border never see the press).
// Maximised and minimised windows are not sized.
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

// Takes the mouse messages of hwnd that belong to a frame drag (see above); true when it took
// the message. sizeBox: the window's size box.
bool FrameDragMessage(HWND hwnd, const RECT& sizeBox, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace DuiLib
