// What the keyboard-screen views, the screen editor, the keyboard's frame code and the main window
// share: the cell grid, the editor's undo snapshots and their program-wide index, and the two
// messages the editor sends to the main window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/win/wintypes.h"

// The largest screen a grid holds; a grid is row-major with a row stride of kScreenMaxColumns
// cells whatever the frame's column count.
inline constexpr int kScreenMaxColumns = 240;
inline constexpr int kScreenMaxRows = 135;
inline constexpr int kScreenCellCount = kScreenMaxColumns * kScreenMaxRows;
// The drawn-cell masks: index row * kScreenMaskStride + column.
inline constexpr int kScreenMaskStride = 500;
inline constexpr int kScreenMaskSize = kScreenMaskStride * kScreenMaskStride;
// Snapshots of the editor's undo history (0: stroke in progress, 1: base state, 2..511: strokes).
inline constexpr int kScreenHistorySize = 512;

// Sent (wParam 0, lParam 0) to the main window: a stroke starts (enable the undo button), a stroke
// has ended (copy the canvas into the current frame).
inline constexpr UINT UWM_SCREEN_UNDO_ENABLE = 1012;
inline constexpr UINT UWM_SCREEN_VIEW_UPDATE = 1013;

// One cell of a keyboard-screen grid.
struct ScreenCell {
  BYTE red = 0;
  BYTE green = 0;
  BYTE blue = 0;
  BYTE reserved = 0;
  int set = 0;  // 1: drawn (shown in its colour on the keyboard), 0: background
};
static_assert(sizeof(ScreenCell) == 8, "R, G, B, a reserved byte and a 32-bit flag");

// Copies what a copy between canvas, views and snapshots carries: the colour and the set flag.
inline void CopyCellState(ScreenCell& to, const ScreenCell& from) {
  to.red = from.red;
  to.green = from.green;
  to.blue = from.blue;
  to.set = from.set;
}

// A colour as three bytes (pen and background colours of views and the editor).
struct ScreenRgb {
  BYTE red = 0;
  BYTE green = 0;
  BYTE blue = 0;
};

// The whole grid at one moment of the editor's history, and its flag (meaningful for snapshots 0
// and 1: 0's while a stroke is not yet stored, 1's while the history holds strokes).
struct ScreenSnapshot {
  ScreenCell cells[kScreenCellCount];
  int valid = 0;
};

// The editor's undo history: empty until Reserve gives it kScreenHistorySize snapshots at once.
// The snapshots are zero pages the system maps only where they are written, so the first stroke
// does not write the whole history (130 MB). Snapshots are reached through a slot table, so that
// dropping the oldest stroke (ShiftOut) moves no cells.
class ScreenHistory {
 public:
  ScreenHistory() = default;
  ScreenHistory(const ScreenHistory&) = delete;
  ScreenHistory& operator=(const ScreenHistory&) = delete;

  bool Empty() const { return m_block == nullptr; }
  int Size() const { return Empty() ? 0 : kScreenHistorySize; }
  // Gives the empty history its snapshots, zeroed. False (and still empty) without the memory.
  bool Reserve();
  // Snapshot k, null when the history is empty or k lies outside it.
  ScreenSnapshot* At(int k);
  const ScreenSnapshot* At(int k) const;
  // Makes room for one more stroke at the end: snapshot 1 takes snapshot 2 (the oldest stroke
  // joins the base state), snapshots 3..511 become 2..510, and 511 is free for the new stroke
  // (its cells are stale until it is written).
  void ShiftOut();

 private:
  struct Free {
    void operator()(ScreenSnapshot* block) const;
  };
  std::unique_ptr<ScreenSnapshot, Free> m_block;
  std::uint16_t m_slot[kScreenHistorySize] = {};  // snapshot k lives in block slot m_slot[k]
};

// The index of the snapshot of the latest stroke: 0 when the editor is made, at least 2 after a
// stroke, at most kScreenHistorySize - 1; lowered by the keyboard's undo; non-zero tells the main
// window the canvas has unsaved strokes. User-interface thread only (the uploads save after their
// worker is joined).
extern int ScreenUndoIndex;

// The main window, to which the screen editor reports its strokes; null until the main window
// exists (messages to it then go nowhere).
extern HWND g_hMainWnd;
