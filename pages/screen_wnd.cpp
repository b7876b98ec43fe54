/*
 * Shows the cell grid, turns mouse strokes into changes of the cells, mask and undo history, and
 * reports each stroke to the main window. Messages enter through HandleCustomMessage; a paint
 * derives m_cellSize from the window's height, and strokes divide by it to find their cell, so the
 * first paint must come before any stroke. A press picks the snapshot ScreenUndoIndex and takes a
 * device context, moves draw on that context and in m_cells, and a release or a leaving pointer
 * stores the canvas and frees the context. Each full paint is composed again from m_cells, so
 * directly drawn strokes survive it.
 */
#include "pages/screen_wnd.h"

#include <algorithm>
#include <new>

#include "platform/dui/cairo/cursor_file.h"
#include "platform/dui/render.h"
#include "platform/win/wintrace.h"

using namespace DuiLib;

namespace {

// The alpha byte of a 0xAARRGGBB pixel; used alone it is opaque black.
constexpr DWORD kOpaque = 0xFF000000;
constexpr DWORD kGridColor = 0xFF323232;
constexpr int kEditorWidth = 480;
constexpr int kEditorHeight = 270;
constexpr int kTimerFade = 1;
constexpr int kTimerLayered = 2;

// An opaque 0xAARRGGBB word of a colour (ScreenRgb or ScreenCell).
template <typename Colour>
DWORD Argb(const Colour& c) {
  // Red 0x12, green 0x34 and blue 0x56 give 0xFF123456.
  return kOpaque | (static_cast<DWORD>(c.red) << 16) | (static_cast<DWORD>(c.green) << 8) | c.blue;
}

bool IsAcceptedDpi(int dpi) {
  for (int accepted : {48, 72, 96, 120, 144, 168, 192}) {
    if (dpi == accepted) return true;
  }
  return false;
}

}  // namespace

// CMemoryDC ------------------------------------------------------------------------------

CMemoryDC::CMemoryDC(HDC target, const RECT& rc) : m_target(target) {
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (width <= 0 || height <= 0) return;
  try {
    // Widened before multiplying, so a large rectangle cannot overflow int.
    m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kOpaque);
  } catch (const std::bad_alloc&) {
    return;
  }
  // Set only once the block exists, so a failed allocation leaves 0 x 0 and IsValid() false.
  m_width = width;
  m_height = height;
}

void CMemoryDC::Flush(HDC target) {
  HDC dc = target != nullptr ? target : m_target;
  if (!IsValid() || dc == nullptr) return;
  CRenderEngine::DrawPixels(dc, RECT{0, 0, m_width, m_height}, m_pixels.data(), m_width, m_height, m_width);
}

void ComposeScreenCanvas(std::uint32_t* pixels, int width, int height, int cellSize, const ScreenCell* cells,
                         int columns, int rows, ScreenRgb background) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  // Row-major and unchecked: the loops below must keep x under width and y under height.
  auto at = [&](int x, int y) -> std::uint32_t& { return pixels[static_cast<std::size_t>(y) * width + x]; };
  // The background rectangle, outlined by the default black pen.
  std::fill(pixels, pixels + static_cast<std::size_t>(width) * height, Argb(background));
  // Drawn before the grid, whose lines at 0 then replace the top row and left column when there is
  // a cell size.
  for (int x = 0; x < width; ++x) at(x, 0) = at(x, height - 1) = kOpaque;
  for (int y = 0; y < height; ++y) at(0, y) = at(width - 1, y) = kOpaque;
  if (cellSize <= 0) return;
  // Keeps the cell index inside the array, whose stride is kScreenMaxColumns whatever the grid's
  // real width.
  columns = std::clamp(columns, 0, kScreenMaxColumns);
  rows = std::clamp(rows, 0, kScreenMaxRows);
  // The count is inclusive to close the last cell: 3 columns of size 4 give lines at 0, 4, 8 and
  // 12.
  for (int c = 0; c <= columns; ++c) {
    const int x = c * cellSize;
    if (x >= width) break;
    for (int y = 0; y < height; ++y) at(x, y) = kGridColor;
  }
  for (int r = 0; r <= rows; ++r) {
    const int y = r * cellSize;
    if (y >= height) break;
    std::fill(&at(0, y), &at(0, y) + width, kGridColor);
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const ScreenCell& cell = cells[static_cast<std::size_t>(r) * kScreenMaxColumns + c];
      // Cells that are not set keep the background already filled in.
      if (cell.set != 1) continue;
      const std::uint32_t colour = Argb(cell);
      // Starts one pixel past the grid line. With size 4, column 2 and row 1 fill x 9 to 11 and y
      // 5 to 7. Cells beyond the block give an empty range.
      const int x0 = c * cellSize + 1, y0 = r * cellSize + 1;
      const int x1 = std::min(c * cellSize + cellSize, width), y1 = std::min(r * cellSize + cellSize, height);
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) at(x, y) = colour;
      }
    }
  }
}

// ScreenWnd -------------------------------------------------------------------------------

DUI_BEGIN_MESSAGE_MAP(ScreenWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, ScreenWnd::OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, ScreenWnd::OnItemSelect)
DUI_ON_MSGTYPE(DUI_MSGTYPE_VALUECHANGED, ScreenWnd::OnValueChanged)
DUI_END_MESSAGE_MAP()

ScreenWnd::ScreenWnd() = default;

// When WM_DESTROY has already freed the cursor, this call finds null and returns.
ScreenWnd::~ScreenWnd() { ForgetToolCursor(); }

LPCTSTR ScreenWnd::GetWindowClassName() const { return L"ScreenWnd"; }

void ScreenWnd::OnFinalMessage(HWND hWnd) {
  m_strokeDc = nullptr;
  // A stroke cut short by closing ends here, so a later window of the same object does not start
  // in the middle of one.
  m_drawing = 0;
  WindowImplBase::OnFinalMessage(hWnd);
}

CDuiString ScreenWnd::GetSkinFile() { return L"screen.xml"; }

void ScreenWnd::InitWindow() { m_pCloseBtn = m_pm.FindControl(L"closebtn"); }

void ScreenWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (msg.pSender == m_pCloseBtn) {
    Close(0);
  } else if (msg.pSender->GetName() == L"okbtn") {
    Close(1);
  }
}

void ScreenWnd::Notify(TNotifyUI& msg) { WindowImplBase::Notify(msg); }
void ScreenWnd::OnSelectChanged(TNotifyUI&) {}
void ScreenWnd::OnItemSelect(TNotifyUI&) {}
void ScreenWnd::OnValueChanged(TNotifyUI&) {}

LRESULT ScreenWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The system uses the low four bits of wParam itself, so they are masked off before comparing.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    // Closes the editor only, as its close button does; the program's loop goes on.
    bHandled = TRUE;
    Close(0);
    return 0;
  }
  return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

void ScreenWnd::SetDpi(int dpi) {
  // m_dpi starts at 96, so asking for 96 first does not reach the paint manager.
  if (dpi == m_dpi) return;
  if (!IsAcceptedDpi(dpi)) {
    OutputDebugStringW(L"SET_WND DPI SET ERROR");
    dpi = 96;
  }
  m_dpi = dpi;
  m_pm.SetDPI(m_dpi);
}

void ScreenWnd::PlaceNear(int left, int top, int right, int bottom) {
  if (!::IsWindow(m_hWnd)) return;
  // An overlapped window has no parent: its own monitor and screen coordinates.
  MONITORINFO info;
  ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
  const RECT& work = info.rcWork;
  RECT now{};
  ::GetWindowRect(m_hWnd, &now);
  int width = now.right - now.left, height = now.bottom - now.top;
  int x = 0, y = 0;
  // Both sides must exceed the limits: 1920 x 1040 takes the larger offsets, 1366 x 728 the
  // smaller.
  if (work.right - work.left > 1500 && work.bottom - work.top > 960) {
    x = left + 486;
    y = top + 265;
  } else {
    x = left + 324;
    y = top + 174;
    width = kEditorWidth;
    height = kEditorHeight;
  }
  // An axis is corrected only if the reference fits the work area on it. On a work area 0 to 1366
  // wide, a reference from 600 to 1300 gives x = 924; 924 + 480 passes 1366, so x becomes 886.
  if (left >= work.left && right <= work.right) {
    if (x < work.left) {
      x = work.left;
    } else if (x + width > work.right) {
      x = work.right - width;
    }
  }
  if (top >= work.top && bottom <= work.bottom) {
    if (y < work.top) {
      y = work.top;
    } else if (y + height > work.bottom) {
      y = work.bottom - height;
    }
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, kEditorWidth, kEditorHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ScreenWnd::SetScreenWndUpdate(bool update) { m_pm.SetScreenWndUpdate(update); }

LRESULT ScreenWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Stays FALSE for every message, so the handlers below add to the normal processing instead of
  // replacing it.
  bHandled = FALSE;
  switch (uMsg) {
    case WM_PAINT:
      OnPaint();
      break;
    case WM_LBUTTONDOWN:
      OnButtonDown(lParam);
      break;
    case WM_MOUSEMOVE:
      OnMouseMove(lParam);
      break;
    case WM_LBUTTONUP:
      OnButtonUp();
      break;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      break;
    case WM_MOUSEHOVER:
      if (m_cursorPending != 0) LoadToolCursor();
      break;
    case WM_TIMER:
      OnTimer(wParam);
      break;
    case WM_DPICHANGED:
      OnDpiChanged(wParam, lParam);
      break;
    case WM_DESTROY:
      ForgetToolCursor();
      break;
    default:
      break;
  }
  return 0;
}

void ScreenWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT rc{};
  ::GetWindowRect(m_hWnd, &rc);
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  // No rows, or fewer pixels than rows: a cell size of 0, which paints no grid and takes no
  // strokes.
  m_cellSize = m_rows > 0 ? height / m_rows : 0;
  CMemoryDC memory(dc, RECT{0, 0, width, height});
  // Without a buffer the drawing is skipped, but EndPaint must still run to match BeginPaint.
  if (memory.IsValid()) {
    ComposeScreenCanvas(memory.GetDC(), width, height, m_cellSize, m_cells.data(), m_columns, m_rows, m_bkColor);
    memory.Flush();
  }
  ::EndPaint(m_hWnd, &ps);
}

ScreenSnapshot* ScreenWnd::CurrentSnapshot() { return m_history.At(ScreenUndoIndex); }

void ScreenWnd::OnButtonDown(LPARAM lParam) {
  // No grid to draw on (no rows, or fewer pixels than rows): strokes are ignored.
  if (m_cellSize <= 0) return;
  // Held for the whole stroke; ReleaseStrokeDC gives it back at the end.
  m_strokeDc = ::GetDC(m_hWnd);
  m_history.Reserve();  // without the memory the editor draws without undo
  // Advanced before painting, so the press and the later StoreCanvas write the same snapshot.
  // Strokes use indices from 2 to kScreenHistorySize - 1.
  ScreenUndoIndex += 1;
  if (ScreenUndoIndex < 2) ScreenUndoIndex = 2;
  if (ScreenUndoIndex >= kScreenHistorySize) {
    // The history is full: the oldest stroke joins the base state and the newest takes the last
    // snapshot.
    m_history.ShiftOut();
    ScreenUndoIndex = kScreenHistorySize - 1;
  }
  // Entry 0's flag marks a stroke not yet stored; OnMouseLeave tests it and OnButtonUp clears it.
  if (ScreenSnapshot* s = m_history.At(0)) s->valid = 1;
  if (ScreenSnapshot* s = m_history.At(1)) s->valid = 1;
  ::SendMessageW(g_hMainWnd, UWM_SCREEN_UNDO_ENABLE, 0, 0);
  m_drawing = 1;
  const int x = LOWORD(lParam), y = HIWORD(lParam);
  // Painting on the press lets a click without movement draw. With cell size 4, the point (10, 5)
  // is column 2, row 1.
  PaintBrush(x / m_cellSize, y / m_cellSize, CurrentSnapshot());
}

void ScreenWnd::OnMouseMove(LPARAM lParam) {
  if (m_cursorPending != 0) LoadToolCursor();
  if (m_drawing == 0 || m_cellSize <= 0) return;
  const int column = LOWORD(lParam) / m_cellSize, row = HIWORD(lParam) / m_cellSize;
  // Movement inside one cell paints nothing again.
  if (column == m_lastCell.x && row == m_lastCell.y) return;
  m_lastCell = POINT{column, row};
  // No snapshot is needed here, because StoreCanvas copies the whole grid when the stroke ends.
  PaintBrush(column, row, nullptr);
}

void ScreenWnd::OnButtonUp() {
  if (m_cellSize <= 0) return;
  m_history.Reserve();
  // A release can come without a press, so the lower bound is applied again before StoreCanvas
  // uses the index.
  if (ScreenUndoIndex < 2) ScreenUndoIndex = 2;
  if (ScreenSnapshot* s = m_history.At(0)) s->valid = 0;
  StoreCanvas();
  if (ScreenSnapshot* s = m_history.At(1)) s->valid = 1;
  m_drawing = 0;
  // No mouse position gives a negative cell, so the next stroke's first move always paints.
  m_lastCell = POINT{-10, -10};
  ::SendMessageW(g_hMainWnd, UWM_SCREEN_VIEW_UPDATE, 0, 0);
  ReleaseStrokeDC();
}

void ScreenWnd::OnMouseLeave() {
  if (m_drawing == 0) return;
  ScreenSnapshot* pending = m_history.At(0);
  // Stores the stroke as a release would. Coming back with the button still held draws nothing
  // until the next press.
  if (pending != nullptr && pending->valid == 1) {
    StoreCanvas();
    pending->valid = 0;
    m_history.At(1)->valid = 1;
  }
  m_cursorPending = 1;
  m_drawing = 0;
  ::SendMessageW(g_hMainWnd, UWM_SCREEN_VIEW_UPDATE, 0, 0);
  ReleaseStrokeDC();
}

void ScreenWnd::ReleaseStrokeDC() {
  if (m_strokeDc != nullptr) ::ReleaseDC(m_hWnd, m_strokeDc);
  m_strokeDc = nullptr;
}

void ScreenWnd::PaintBrush(int column, int row, ScreenSnapshot* snapshot) {
  const int columns = std::clamp(m_columns, 0, kScreenMaxColumns), rows = std::clamp(m_rows, 0, kScreenMaxRows);
  if (m_brushSize <= 0 || column < 0 || row < 0 || column >= columns || row >= rows) return;
  // The brush's cells inside the grid (a brush larger than the grid stops at its edge).
  const int lastRow = std::min(rows - 1, row + (m_brushSize - 1));
  const int lastColumn = std::min(columns - 1, column + (m_brushSize - 1));
  for (int r = row; r <= lastRow; ++r) {
    for (int c = column; c <= lastColumn; ++c) {
      const std::size_t index = static_cast<std::size_t>(r) * kScreenMaxColumns + c;
      ScreenCell& cell = m_cells[index];
      if (m_penMode != 0) {
        PaintCell(c, r, m_penColor);
        cell = ScreenCell{m_penColor.red, m_penColor.green, m_penColor.blue, cell.reserved, 1};
        // The mask has its own row stride, so the cell index cannot be reused for it.
        m_mask[static_cast<std::size_t>(r) * kScreenMaskStride + c] = 1;
        if (snapshot != nullptr) CopyCellState(snapshot->cells[index], cell);
      } else if (cell.set == 1) {
        PaintCell(c, r, m_bkColor);
        cell = ScreenCell{m_bkColor.red, m_bkColor.green, m_bkColor.blue, cell.reserved, 0};
        m_mask[static_cast<std::size_t>(r) * kScreenMaskStride + c] = 0;
      }
    }
  }
}

void ScreenWnd::PaintCell(int column, int row, const ScreenRgb& colour) {
  // Without a context the caller still updates the cells, and the next full paint shows them.
  if (m_strokeDc == nullptr) return;
  // The inner pixels only: the grid lines stay.
  const COLORREF rgb = RGB(colour.red, colour.green, colour.blue);
  // Covers the same pixels as ComposeScreenCanvas, so a repaint does not alter the stroke's look.
  for (int i = 1; i < m_cellSize; ++i) {
    for (int j = 1; j < m_cellSize; ++j) ::SetPixel(m_strokeDc, column * m_cellSize + i, row * m_cellSize + j, rgb);
  }
}

void ScreenWnd::StoreCanvas() {
  ScreenSnapshot* snapshot = CurrentSnapshot();
  // Without history the stroke stays on the canvas but cannot be recorded.
  if (snapshot == nullptr) return;
  const int columns = std::clamp(m_columns, 0, kScreenMaxColumns), rows = std::clamp(m_rows, 0, kScreenMaxRows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const std::size_t index = static_cast<std::size_t>(r) * kScreenMaxColumns + c;
      CopyCellState(snapshot->cells[index], m_cells[index]);
    }
  }
}

void ScreenWnd::LoadToolCursor() {
  // Cleared before loading, so a file that fails is not tried again on every move.
  m_cursorPending = 0;
  const CDuiString path = CPaintManagerUI::GetInstancePath() +
                          (m_penMode != 0 ? L"skin/Cursor/pen.ico" : L"skin/Cursor/eraser.ico");
  HCURSOR cursor = LoadCursorFromFileW(path.GetData());
  // A missing or damaged file leaves no class cursor: the arrow shows.
  ::SetClassLongPtrW(m_hWnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  // The old cursor is destroyed only after the class has stopped naming it.
  if (m_toolCursor != nullptr) DestroyCursor(m_toolCursor);
  m_toolCursor = cursor;
}

void ScreenWnd::ForgetToolCursor() {
  if (m_toolCursor == nullptr) return;
  // The class's cursor outlives the window: it must not name a cursor that is freed.
  if (::GetClassLongPtrW(m_hWnd, GCLP_HCURSOR) == reinterpret_cast<ULONG_PTR>(m_toolCursor)) {
    ::SetClassLongPtrW(m_hWnd, GCLP_HCURSOR, 0);
  }
  DestroyCursor(m_toolCursor);
  m_toolCursor = nullptr;
  m_cursorPending = 1;  // a new window of the editor loads it again
}

void ScreenWnd::OnTimer(WPARAM id) {
  if (id == kTimerFade) {
    ::KillTimer(m_hWnd, kTimerFade);
  } else if (id == kTimerLayered) {
    // The layered-window update needs the system's layered windows, which this one has not: it
    // stops here, as it does where the system lacks them.
    ::KillTimer(m_hWnd, kTimerFade);
  }
}

void ScreenWnd::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  // The new DPI and its assets are in place before the window takes the suggested rectangle, and
  // the layout is refreshed last.
  m_pm.SetDPI(LOWORD(wParam));
  m_pm.ResetDPIAssets();
  if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
    ::SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
}
