/*
 * Turns the mouse messages of a window into sizing or moving that window. FrameDragMessage is the
 * entry: a left press on a border edge or a caption fills g_drag and captures the pointer, later
 * moves run MoveDrag, and the release runs EndDrag. Each step is worked out from the rectangle and
 * pointer position stored at the press, so corrections made by a WM_SIZING handler do not pile up
 * from move to move. FrameEdgeAt is the geometry shared by the press, the cursor and FrameHitTest.
 */
#include "platform/dui/frame_drag.h"

#include "platform/dui/window_backend.h"

namespace DuiLib {

namespace {

// The one drag there can be (the pointer is captured for it).
struct Drag {
  // Null while no drag runs; FrameDragMessage tests it to choose between following a drag and
  // looking for a new press.
  HWND hwnd = nullptr;
  int edge = 0;  // the frame part dragged; 0 for a caption move
  // Pointer position in screen coordinates at the press; it stays fixed, like startRect, until the
  // drag ends.
  POINT start{};
  RECT startRect{};
};
Drag g_drag;

bool TouchesLeft(int edge) { return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT; }
bool TouchesRight(int edge) { return edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT; }
bool TouchesTop(int edge) { return edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT; }
bool TouchesBottom(int edge) { return edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT; }

int CursorOf(int edge) {
  switch (edge) {
    case WMSZ_LEFT:
    case WMSZ_RIGHT:
      return IDC_SIZEWE;
    case WMSZ_TOP:
    case WMSZ_BOTTOM:
      return IDC_SIZENS;
    case WMSZ_TOPLEFT:
    case WMSZ_BOTTOMRIGHT:
      return IDC_SIZENWSE;
    default:
      return IDC_SIZENESW;
  }
}

bool Placeable(HWND hwnd) { return !::IsZoomed(hwnd) && !::IsIconic(hwnd); }

bool Sizable(HWND hwnd) {
  return (static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE)) & WS_THICKFRAME) && Placeable(hwnd);
}

int EdgeUnderPoint(HWND hwnd, const RECT& sizeBox, LPARAM lParam) {
  RECT rc{};
  ::GetWindowRect(hwnd, &rc);
  // A client point can be compared with the window's size because the windows are borderless, so
  // client and window origin coincide.
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  return FrameEdgeAt(pt, rc.right - rc.left, rc.bottom - rc.top, sizeBox);
}

void EndDrag() {
  const bool captured = g_drag.hwnd && ::GetCapture() == g_drag.hwnd;
  // Cleared before the capture is released: the release can bring WM_CAPTURECHANGED back into
  // FrameDragMessage, which must then find no drag.
  g_drag = Drag{};
  if (captured) ::ReleaseCapture();
}

void MoveDrag() {
  const POINT now = GetWindowBackend().GetCursorPos();
  const int dx = now.x - g_drag.start.x;
  const int dy = now.y - g_drag.start.y;
  const HWND hwnd = g_drag.hwnd;
  if (g_drag.edge == 0) {
    RECT current{};
    ::GetWindowRect(hwnd, &current);
    const int x = g_drag.startRect.left + dx, y = g_drag.startRect.top + dy;
    if (x != current.left || y != current.top)
      ::SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  RECT proposed = g_drag.startRect;
  // Only the dragged edges move. With a start rectangle from 100 to 500 and dx = -20, WMSZ_LEFT
  // gives 80 to 500, so the width grows from 400 to 420.
  if (TouchesLeft(g_drag.edge)) proposed.left += dx;
  if (TouchesRight(g_drag.edge)) proposed.right += dx;
  if (TouchesTop(g_drag.edge)) proposed.top += dy;
  if (TouchesBottom(g_drag.edge)) proposed.bottom += dy;
  ::SendMessageW(hwnd, WM_SIZING, static_cast<WPARAM>(g_drag.edge), reinterpret_cast<LPARAM>(&proposed));
  // The WM_SIZING handler may have destroyed the window.
  if (!::IsWindow(hwnd)) return;
  RECT current{};
  ::GetWindowRect(hwnd, &current);
  if (proposed.right <= proposed.left || proposed.bottom <= proposed.top) return;  // nothing sane to apply
  if (proposed.left != current.left || proposed.top != current.top || proposed.right != current.right ||
      proposed.bottom != current.bottom) {
    ::SetWindowPos(hwnd, nullptr, proposed.left, proposed.top, proposed.right - proposed.left,
                   proposed.bottom - proposed.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace

// Left wins over right and top over bottom where the borders of a small window overlap. With a
// width of 200 and a right border of 5, x = 195 hits the right edge and x = 194 does not; a border
// width of 0 is never hit.
int FrameEdgeAt(POINT pt, int width, int height, const RECT& border) {
  if (pt.x < 0 || pt.y < 0 || pt.x >= width || pt.y >= height) return 0;
  const bool left = pt.x < border.left;
  const bool right = !left && pt.x >= width - border.right;
  const bool top = pt.y < border.top;
  const bool bottom = !top && pt.y >= height - border.bottom;
  if (top) return left ? WMSZ_TOPLEFT : right ? WMSZ_TOPRIGHT : WMSZ_TOP;
  if (bottom) return left ? WMSZ_BOTTOMLEFT : right ? WMSZ_BOTTOMRIGHT : WMSZ_BOTTOM;
  return left ? WMSZ_LEFT : right ? WMSZ_RIGHT : 0;
}

LRESULT FrameHitTest(HWND hwnd, const RECT& sizeBox, POINT pt) {
  if (!Sizable(hwnd)) return HTCLIENT;
  RECT rc{};
  ::GetWindowRect(hwnd, &rc);
  switch (FrameEdgeAt(pt, rc.right - rc.left, rc.bottom - rc.top, sizeBox)) {
    case WMSZ_LEFT: return HTLEFT;
    case WMSZ_RIGHT: return HTRIGHT;
    case WMSZ_TOP: return HTTOP;
    case WMSZ_TOPLEFT: return HTTOPLEFT;
    case WMSZ_TOPRIGHT: return HTTOPRIGHT;
    case WMSZ_BOTTOM: return HTBOTTOM;
    case WMSZ_BOTTOMLEFT: return HTBOTTOMLEFT;
    case WMSZ_BOTTOMRIGHT: return HTBOTTOMRIGHT;
    default: return HTCLIENT;
  }
}

bool FrameDragMessage(HWND hwnd, const RECT& sizeBox, UINT msg, WPARAM, LPARAM lParam) {
  if (g_drag.hwnd && g_drag.hwnd == hwnd) {
    switch (msg) {
      case WM_MOUSEMOVE:
        MoveDrag();
        return true;
      case WM_LBUTTONUP:
        EndDrag();
        return true;
      // The capture is already gone here, so only the state is dropped; false lets the window
      // handle the message too.
      case WM_CAPTURECHANGED:
      case WM_DESTROY:
        g_drag = Drag{};
        return false;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
        return true;
      default:
        return false;
    }
  }
  // A double click counts as a press, so the second of two quick presses can start a drag as well.
  if (msg != WM_MOUSEMOVE && msg != WM_LBUTTONDOWN && msg != WM_LBUTTONDBLCLK) return false;
  if (g_drag.hwnd || ::GetCapture() == hwnd) return false;  // a control holds the pointer
  const int edge = Sizable(hwnd) ? EdgeUnderPoint(hwnd, sizeBox, lParam) : 0;
  if (edge != 0) ::SetCursor(::LoadCursor(nullptr, CursorOf(edge)));
  if (msg == WM_MOUSEMOVE) return edge != 0;
  if (edge == 0) {
    // A disabled window (the owner of a modal one) is not moved, as on Windows.
    if (!::IsWindowEnabled(hwnd) || !Placeable(hwnd)) return false;
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ClientToScreen(hwnd, &screen);
    // The casts through SHORT and WORD keep negative screen coordinates: -10 travels as 0xFFF6 and
    // GET_X_LPARAM reads it back as -10.
    const LPARAM at = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(screen.x)),
                                 static_cast<WORD>(static_cast<SHORT>(screen.y)));
    if (::SendMessageW(hwnd, WM_NCHITTEST, 0, at) != HTCAPTION || !::IsWindow(hwnd)) return false;
  }
  g_drag.hwnd = hwnd;
  g_drag.edge = edge;
  g_drag.start = GetWindowBackend().GetCursorPos();
  ::GetWindowRect(hwnd, &g_drag.startRect);
  ::SetCapture(hwnd);
  return true;
}

}  // namespace DuiLib
