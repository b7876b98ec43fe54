// ScreenWnd: the canvas on which the user paints a frame of the keyboard's screen cell by cell,
// with a pen or an eraser brush of one or more cells and an undo history of whole-canvas
// snapshots. A skinned window ("screen.xml") that paints its grid itself. The keyboard's screen
// code creates it, sets its size in cells, tool, brush and colours, fills and reads its cells,
// undoes strokes through its history, and destroys it; each stroke is reported to the main
// window (g_hMainWnd) with UWM_SCREEN_UNDO_ENABLE at its start and UWM_SCREEN_VIEW_UPDATE at its
// end. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pages/screen_types.h"
#include "platform/dui/window.h"

// A double buffer for one paint: a block of 0xAARRGGBB pixels of the rectangle's size, composed
// in memory and copied to the target at (0, 0) in one draw.
class CMemoryDC {
 public:
  CMemoryDC(HDC target, const RECT& rc);
  CMemoryDC(const CMemoryDC&) = delete;
  CMemoryDC& operator=(const CMemoryDC&) = delete;

  // The block exists (an empty rectangle or no memory: nothing to draw into).
  bool IsValid() const { return !m_pixels.empty(); }
  // Copies the whole block to target (null: the target given at construction).
  void Flush(HDC target = nullptr);
  // The block: Height() rows of Width() pixels; null when not valid.
  std::uint32_t* GetDC() { return IsValid() ? m_pixels.data() : nullptr; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  HDC m_target;
  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint32_t> m_pixels;
};

// The canvas as the editor paints it into a width x height block of 0xAARRGGBB pixels: the
// background colour with a black outermost frame, grid lines 0x323232 at every multiple of
// cellSize (columns + 1 vertical, rows + 1 horizontal), and the (cellSize - 1)^2 inner pixels of
// every set cell in its colour. A cell size of 0 paints the background and frame only. At most
// kScreenMaxColumns x kScreenMaxRows cells are read, row stride kScreenMaxColumns.
void ComposeScreenCanvas(std::uint32_t* pixels, int width, int height, int cellSize, const ScreenCell* cells,
                         int columns, int rows, ScreenRgb background);

class ScreenWnd : public DuiLib::WindowImplBase {
 public:
  ScreenWnd();
  // Frees the history and a cursor the editor loaded.
  ~ScreenWnd() override;

  LPCTSTR GetWindowClassName() const override;
  // The object outlives its window (the keyboard code deletes it): only the base's bookkeeping.
  void OnFinalMessage(HWND hWnd) override;
  // Caches "closebtn".
  void InitWindow() override;
  // The close button closes with result 0, "okbtn" with result 1.
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  // "selectchanged", "itemselect" and "valuechanged" change nothing.
  void OnSelectChanged(DuiLib::TNotifyUI& msg);
  void OnItemSelect(DuiLib::TNotifyUI& msg);
  void OnValueChanged(DuiLib::TNotifyUI& msg);
  DUI_DECLARE_MESSAGE_MAP()

  // 48, 72, 96, 120, 144, 168 or 192; anything else traces "SET_WND DPI SET ERROR" and takes 96.
  // The window's paint manager takes the value. Nothing when it equals the current one.
  void SetDpi(int dpi);
  int GetDpi() const { return m_dpi; }
  // Places the editor beside a reference rectangle (screen coordinates, normally the main
  // window's): (left + 324, top + 174), or (left + 486, top + 265) on a work area above
  // 1500 x 960, kept inside the editor's work area on each axis where the reference lies inside
  // it; then moves it there at 480 x 270 without activating it.
  void PlaceNear(int left, int top, int right, int bottom);
  // Passes the flag to the paint manager (false: its control tree is not repainted); the
  // keyboard code passes false before it destroys the editor.
  void SetScreenWndUpdate(bool update);
  int GetCellSize() const { return m_cellSize; }
  bool IsDrawing() const { return m_drawing != 0; }

  // Read and written directly by the keyboard's screen code.
  int m_columns = 0;  // the screen's size in cells (at most 240 x 135 are used)
  int m_rows = 0;
  int m_penMode = 1;       // 1 pen, 0 eraser
  int m_brushSize = 1;     // side of the square brush in cells
  int m_cursorPending = 1; // the next hover or move loads the tool's cursor
  ScreenRgb m_penColor;
  ScreenRgb m_bkColor;
  std::array<ScreenCell, kScreenCellCount> m_cells{};
  std::array<BYTE, kScreenMaskSize> m_mask{};  // 1 drawn with the pen, 0 erased
  ScreenHistory m_history;

 protected:
  DuiLib::CDuiString GetSkinFile() override;
  // SC_CLOSE closes the editor as its close button does; the rest is the base's.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Paint, strokes, cursor, timers and DPI changes; never marks a message handled.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnTimer(WPARAM id);

 private:
  void OnPaint();
  void OnButtonDown(LPARAM lParam);
  void OnMouseMove(LPARAM lParam);
  void OnButtonUp();
  void OnMouseLeave();
  void OnDpiChanged(WPARAM wParam, LPARAM lParam);
  // Paints the brush at the cell (column, row) on the stroke's device context and stores it in the
  // cells; with snapshot, pen cells are written into it too.
  void PaintBrush(int column, int row, ScreenSnapshot* snapshot);
  void PaintCell(int column, int row, const ScreenRgb& colour);
  // Copies the set flags and colours of the grid's cells into snapshot ScreenUndoIndex.
  void StoreCanvas();
  // The history's snapshot ScreenUndoIndex (null without history).
  ScreenSnapshot* CurrentSnapshot();
  void LoadToolCursor();
  // Frees the loaded cursor with the window, taking it out of the class first.
  void ForgetToolCursor();
  void ReleaseStrokeDC();

  DuiLib::CControlUI* m_pCloseBtn = nullptr;
  int m_dpi = 96;
  int m_cellSize = 0;
  POINT m_lastCell{-10, -10};
  HDC m_strokeDc = nullptr;
  int m_drawing = 0;
  HCURSOR m_toolCursor = nullptr;  // the cursor last loaded, freed when replaced
};
