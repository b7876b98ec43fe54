// The screen editor driven by window messages, with a recording window as the main window: cell
// size, strokes and their snapshots, the brush and the eraser, the history's bound, closing,
// placing, DPI, the tool cursors, and the canvas as it is composed.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "pages/screen_wnd.h"
#include "platform/dui/headless.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::DuiHost;
using pellix::test::TempFolder;

namespace {

constexpr UINT kMarker = WM_USER + 40;
constexpr ScreenRgb kPen{0xFF, 0x80, 0x00};
constexpr ScreenRgb kBackground{0x10, 0x20, 0x30};

struct Pos {
  int column, row;
};

class ScreenEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetResourcePath(L"skin/");
    main = platform::CreateWindowHandle([this](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
      if (m == UWM_SCREEN_UNDO_ENABLE || m == UWM_SCREEN_VIEW_UPDATE) sent.push_back(m);
      if (m == kMarker) ++markers;
      return 0;
    });
    g_hMainWnd = main;
    ScreenUndoIndex = 0;
  }
  void TearDown() override {
    wnd.reset();
    DestroyWindow(main);
    g_hMainWnd = nullptr;
    ScreenUndoIndex = 0;
    DuiHost::Pump();
  }
  // An editor of columns x rows cells in a width x height window, shown and painted once.
  void Open(int columns, int rows, int width, int height) {
    wnd = std::make_unique<ScreenWnd>();
    wnd->m_columns = columns;
    wnd->m_rows = rows;
    wnd->m_penColor = kPen;
    wnd->m_bkColor = kBackground;
    hwnd = wnd->Create(nullptr, L"ScreenWnd", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, 0, 0, width,
                       height);
    ASSERT_NE(hwnd, nullptr);
    DuiHost::Pump();
  }
  void Send(UINT msg, WPARAM wParam, int x, int y) {
    ::SendMessageW(hwnd, msg, wParam, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    DuiHost::Pump();
  }
  POINT At(Pos p) const {
    const int size = wnd->GetCellSize();
    return POINT{p.column * size + size / 2, p.row * size + size / 2};
  }
  void Press(Pos p) { Send(WM_LBUTTONDOWN, MK_LBUTTON, At(p).x, At(p).y); }
  void MoveTo(Pos p) { Send(WM_MOUSEMOVE, MK_LBUTTON, At(p).x, At(p).y); }
  void Release(Pos p) { Send(WM_LBUTTONUP, 0, At(p).x, At(p).y); }
  void Stroke(Pos p) {
    Press(p);
    Release(p);
  }
  ScreenCell& Cell(Pos p) { return wnd->m_cells[p.row * kScreenMaxColumns + p.column]; }
  static const ScreenCell& In(const ScreenSnapshot* s, Pos p) { return s->cells[p.row * kScreenMaxColumns + p.column]; }
  static bool IsPen(const ScreenCell& c) {
    return c.set == 1 && c.red == kPen.red && c.green == kPen.green && c.blue == kPen.blue;
  }
  int SetCells() const {
    int n = 0;
    for (const ScreenCell& c : wnd->m_cells) n += c.set;
    return n;
  }
  // Single-pixel fills at (x, y) recorded since the window's last whole paint: the stroke's
  // SetPixel calls.
  int PixelPaints(int x, int y) {
    int n = 0;
    for (const DrawCommand& c : GetHeadlessBackend().GetRecording(hwnd)->Commands()) {
      n += c.kind == DrawCommand::kFillRect && c.rc.left == x && c.rc.top == y && c.rc.right == x + 1 &&
           c.rc.bottom == y + 1;
    }
    return n;
  }

  DuiEnvironment env;
  HWND main = nullptr;
  std::vector<UINT> sent;
  int markers = 0;
  std::unique_ptr<ScreenWnd> wnd;
  HWND hwnd = nullptr;
};

}  // namespace

TEST_F(ScreenEditor, StrokesAreStoredInTheirSnapshotsAndReportedAtPressAndRelease) {
  Open(240, 135, 480, 270);
  EXPECT_EQ(wnd->GetCellSize(), 2);
  EXPECT_TRUE(wnd->m_history.Empty());
  const Pos a{5, 10}, b{6, 11};

  Press(a);
  EXPECT_EQ(sent, (std::vector<UINT>{UWM_SCREEN_UNDO_ENABLE}));
  ASSERT_EQ(wnd->m_history.Size(), 512);
  EXPECT_EQ(ScreenUndoIndex, 2);
  EXPECT_EQ(wnd->m_history.At(0)->valid, 1);  // a stroke not yet stored
  EXPECT_EQ(wnd->m_history.At(1)->valid, 1);
  EXPECT_TRUE(IsPen(In(wnd->m_history.At(2), a)));  // the pen's press writes its cells at once
  Release(a);
  EXPECT_EQ(sent, (std::vector<UINT>{UWM_SCREEN_UNDO_ENABLE, UWM_SCREEN_VIEW_UPDATE}));
  EXPECT_EQ(wnd->m_history.At(0)->valid, 0);
  EXPECT_EQ(wnd->m_history.At(1)->valid, 1);

  Press(b);
  MoveTo(Pos{7, 11});
  Release(Pos{7, 11});
  EXPECT_EQ(ScreenUndoIndex, 3);
  const ScreenSnapshot* second = wnd->m_history.At(2);
  const ScreenSnapshot* third = wnd->m_history.At(3);
  EXPECT_TRUE(IsPen(In(second, a)));
  EXPECT_EQ(In(second, b).set, 0);
  EXPECT_TRUE(IsPen(In(third, a)));
  EXPECT_TRUE(IsPen(In(third, b)));
  EXPECT_TRUE(IsPen(In(third, Pos{7, 11})));
  EXPECT_EQ(In(wnd->m_history.At(1), a).set, 0);  // the base state is the canvas before the strokes
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_FALSE(wnd->IsDrawing());
}

TEST_F(ScreenEditor, TheBrushPaintsItsSquareInsideTheGrid) {
  Open(240, 135, 480, 270);
  struct Case {
    int brush;
    Pos at;
    int cells;       // cells set by the stroke
    Pos lastInside;  // the brush's far corner, clipped to the grid
  };
  const Case cases[] = {
      {1, {5, 10}, 1, {5, 10}},     {3, {5, 10}, 9, {7, 12}},       {3, {239, 60}, 3, {239, 62}},
      {3, {100, 134}, 3, {102, 134}}, {3, {239, 134}, 1, {239, 134}}, {300, {238, 133}, 4, {239, 134}},
  };
  for (const Case& c : cases) {
    wnd->m_cells.fill(ScreenCell{});
    wnd->m_brushSize = c.brush;
    Stroke(c.at);
    EXPECT_EQ(SetCells(), c.cells) << "brush " << c.brush << " at " << c.at.column << "," << c.at.row;
    EXPECT_TRUE(IsPen(Cell(c.lastInside))) << "brush " << c.brush;
    EXPECT_TRUE(IsPen(In(wnd->m_history.At(ScreenUndoIndex), c.lastInside))) << "brush " << c.brush;
  }
}

TEST_F(ScreenEditor, TheEraserRepaintsOnlySetCellsInTheBackground) {
  Open(240, 135, 480, 270);
  Cell({10, 10}) = ScreenCell{1, 2, 3, 0, 1};
  Cell({11, 10}) = ScreenCell{7, 7, 7, 0, 0};
  Cell({12, 11}) = ScreenCell{4, 5, 6, 0, 1};
  wnd->m_penMode = 0;
  wnd->m_brushSize = 3;
  Press({10, 10});
  for (Pos p : {Pos{10, 10}, Pos{12, 11}}) {
    EXPECT_EQ(Cell(p).set, 0);
    EXPECT_EQ(Cell(p).red, kBackground.red);
    EXPECT_EQ(Cell(p).blue, kBackground.blue);
    EXPECT_EQ(PixelPaints(p.column * 2 + 1, p.row * 2 + 1), 1);
  }
  EXPECT_EQ(Cell({11, 10}).red, 7);  // unset cells keep their colour and are not painted
  EXPECT_EQ(PixelPaints(23, 21), 0);
  Release({10, 10});
  EXPECT_EQ(SetCells(), 0);
  EXPECT_EQ(In(wnd->m_history.At(2), Pos{12, 11}).set, 0);
}

TEST_F(ScreenEditor, ACellIsPaintedOncePerVisitWhileDrawing) {
  Open(240, 135, 480, 270);
  const int paints = GetHeadlessBackend().PaintCount(hwnd);
  const Pos a{5, 10}, b{6, 10};
  auto paintsOf = [this](Pos p) { return PixelPaints(p.column * 2 + 1, p.row * 2 + 1); };
  Send(WM_MOUSEMOVE, 0, 11, 21);  // not drawing: nothing
  EXPECT_EQ(paintsOf(a), 0);
  Press(a);
  EXPECT_EQ(paintsOf(a), 1);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 10, 20);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 11, 21);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 10, 21);
  EXPECT_EQ(paintsOf(a), 2);  // the first move into the cell, once
  MoveTo(b);
  MoveTo(a);
  EXPECT_EQ(paintsOf(a), 3);
  EXPECT_EQ(paintsOf(b), 1);
  Release(a);
  EXPECT_EQ(GetHeadlessBackend().PaintCount(hwnd), paints);  // strokes draw without a repaint
  Send(WM_MOUSEMOVE, 0, 13, 21);
  EXPECT_EQ(paintsOf(b), 1);
}

TEST_F(ScreenEditor, LeavingWhileDrawingEndsTheStrokeAndALaterReleaseStoresAgain) {
  Open(240, 135, 480, 270);
  Send(WM_MOUSELEAVE, 0, 0, 0);  // not drawing: nothing
  EXPECT_TRUE(sent.empty());
  Press({5, 10});
  MoveTo({6, 10});
  Send(WM_MOUSELEAVE, 0, 0, 0);
  EXPECT_EQ(sent, (std::vector<UINT>{UWM_SCREEN_UNDO_ENABLE, UWM_SCREEN_VIEW_UPDATE}));
  EXPECT_FALSE(wnd->IsDrawing());
  EXPECT_EQ(wnd->m_cursorPending, 1);
  EXPECT_EQ(ScreenUndoIndex, 2);
  EXPECT_TRUE(IsPen(In(wnd->m_history.At(2), Pos{6, 10})));
  EXPECT_EQ(wnd->m_history.At(0)->valid, 0);
  EXPECT_EQ(wnd->m_history.At(1)->valid, 1);
  MoveTo({7, 10});
  EXPECT_EQ(Cell({7, 10}).set, 0);  // no longer drawing

  Cell({20, 20}) = ScreenCell{1, 1, 1, 0, 1};
  Release({7, 10});  // the button comes up outside, without a new press
  EXPECT_EQ(ScreenUndoIndex, 2);
  EXPECT_EQ(In(wnd->m_history.At(2), Pos{20, 20}).set, 1);
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent.back(), UWM_SCREEN_VIEW_UPDATE);
}

// The history keeps 510 strokes above its base: past them the oldest stroke joins the base state.
TEST_F(ScreenEditor, SixHundredStrokesKeepTheLatestInTheLastSnapshots) {
  Open(4, 2, 8, 4);  // a small grid: each stored canvas touches one page of its snapshot
  ASSERT_EQ(wnd->GetCellSize(), 2);
  constexpr int kStrokes = 600;
  // The canvas (8 cells) after each stroke, as the strokes paint it.
  std::vector<std::array<ScreenCell, 8>> after(kStrokes + 1);
  std::array<ScreenCell, 8> canvas{};
  for (int n = 1; n <= kStrokes; ++n) {
    const Pos p{n % 4, (n / 4) % 2};
    wnd->m_penColor = ScreenRgb{static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), 7};
    Stroke(p);
    canvas[p.row * 4 + p.column] = ScreenCell{static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), 7, 0, 1};
    after[n] = canvas;
    ASSERT_EQ(ScreenUndoIndex, std::min(n + 1, 511)) << "stroke " << n;
  }
  auto holds = [&](int k, int n) {
    const ScreenSnapshot* s = wnd->m_history.At(k);
    for (int i = 0; i < 8; ++i) {
      const ScreenCell& got = s->cells[(i / 4) * kScreenMaxColumns + i % 4];
      const ScreenCell& want = after[n][i];
      if (got.set != want.set || got.red != want.red || got.green != want.green || got.blue != want.blue) return false;
    }
    return true;
  };
  EXPECT_TRUE(holds(511, 600));
  EXPECT_TRUE(holds(510, 599));
  EXPECT_TRUE(holds(2, 91));
  EXPECT_TRUE(holds(1, 90));  // the oldest state still kept
  EXPECT_EQ(wnd->m_history.At(1)->valid, 1);
  EXPECT_EQ(wnd->m_history.At(512), nullptr);
  EXPECT_EQ(sent.size(), 2u * kStrokes);

  // An index set out of range from outside is brought back into the history.
  ScreenUndoIndex = 4000;
  Stroke({0, 0});
  EXPECT_EQ(ScreenUndoIndex, 511);
}

TEST_F(ScreenEditor, WithoutAGridStrokesAreIgnored) {
  struct Case {
    const char* what;
    int rows, height;
  };
  for (const Case& c : {Case{"no rows", 0, 270}, Case{"fewer pixels than rows", 135, 100}}) {
    Open(240, c.rows, 480, c.height);
    EXPECT_EQ(wnd->GetCellSize(), 0) << c.what;
    Press({0, 0});
    Send(WM_MOUSEMOVE, MK_LBUTTON, 30, 30);
    Send(WM_LBUTTONUP, 0, 30, 30);
    EXPECT_EQ(SetCells(), 0) << c.what;
    EXPECT_EQ(ScreenUndoIndex, 0) << c.what;
    EXPECT_TRUE(sent.empty()) << c.what;
    // The paint is the background block alone.
    const auto& commands = GetHeadlessBackend().GetRecording(hwnd)->Commands();
    ASSERT_FALSE(commands.empty()) << c.what;
    EXPECT_EQ(commands.back().kind, DrawCommand::kPixels) << c.what;
    EXPECT_EQ(commands.back().rc, (RECT{0, 0, 480, c.height})) << c.what;
  }
}

TEST_F(ScreenEditor, CloseButtonsEndOnlyTheEditorsWindowWithTheirResult) {
  struct Case {
    const char* what;
    const wchar_t* button;  // null: the system's close command
    UINT result;
  };
  for (const Case& c : {Case{"close button", L"closebtn", 0}, Case{"ok button", L"okbtn", 1},
                        Case{"system close", nullptr, 0}}) {
    Open(240, 135, 480, 270);
    if (c.button) {
      wnd->GetPaintManager()->SendNotify(wnd->GetPaintManager()->FindControl(c.button), DUI_MSGTYPE_CLICK);
    } else {
      ::PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    EXPECT_EQ(wnd->ShowModal(), c.result) << c.what;
    EXPECT_FALSE(::IsWindow(hwnd)) << c.what;
    // The program's loop goes on: no quit is pending and later messages are dispatched.
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << c.what;
    ::PostMessageW(main, kMarker, 0, 0);
    DuiHost::Pump();
    EXPECT_EQ(markers, 1) << c.what;
    markers = 0;
    EXPECT_EQ(wnd->m_columns, 240) << c.what;  // the object outlives its window
  }
}

TEST_F(ScreenEditor, PlaceNearPutsTheEditorBesideTheReference) {
  struct Case {
    const char* what;
    int screenW, screenH;  // the work area is 40 pixels less high
    RECT reference;
    POINT at;
  };
  const Case cases[] = {
      {"a small work area", 1366, 768, {100, 50, 900, 622}, {424, 224}},
      {"a large work area", 1920, 1080, {100, 50, 900, 622}, {586, 315}},
      {"large, clamped with the current size", 1920, 1080, {1400, 700, 1900, 1000}, {1920 - 200, 1040 - 100}},
      {"small, clamped with 480 x 270", 1366, 768, {900, 500, 1300, 700}, {1366 - 480, 728 - 270}},
      {"partly outside on the right: x is not held", 1366, 768, {1000, 500, 1400, 700}, {1324, 728 - 270}},
      {"partly above: y is not held", 1366, 768, {100, -20, 900, 700}, {424, 154}},
  };
  for (const Case& c : cases) {
    GetHeadlessBackend().SetScreenSize(c.screenW, c.screenH, 40);
    Open(100, 50, 200, 100);
    wnd->PlaceNear(c.reference.left, c.reference.top, c.reference.right, c.reference.bottom);
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc, (RECT{c.at.x, c.at.y, c.at.x + 480, c.at.y + 270})) << c.what;
  }
}

TEST_F(ScreenEditor, DpiSettingsAndChanges) {
  Open(240, 135, 480, 270);
  platform::TraceCapture trace;
  struct Case {
    int dpi;
    int taken;
    bool traced;
  };
  for (const Case& c : {Case{144, 144, false}, Case{144, 144, false}, Case{100, 96, true}, Case{48, 48, false},
                        Case{0, 96, true}, Case{192, 192, false}}) {
    trace.Clear();
    wnd->SetDpi(c.dpi);
    EXPECT_EQ(wnd->GetDpi(), c.taken) << c.dpi;
    EXPECT_EQ(wnd->GetPaintManager()->GetDPIObj()->GetDPI(), c.taken) << c.dpi;
    const auto lines = trace.Lines();
    EXPECT_EQ(!lines.empty() && lines[0] == L"SET_WND DPI SET ERROR", c.traced) << c.dpi;
    EXPECT_EQ(lines.size(), c.traced ? 1u : 0u) << c.dpi;
  }
  RECT suggested{50, 60, 770, 465};
  ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT rc{};
  ::GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc, suggested);
  EXPECT_EQ(wnd->GetPaintManager()->GetDPIObj()->GetDPI(), 144);
}

TEST_F(ScreenEditor, TheToolsCursorIsLoadedFromItsFileAtTheFirstMoveOrHover) {
  CHeadlessBackend& backend = GetHeadlessBackend();
  Open(240, 135, 480, 270);
  auto classCursor = [this] { return reinterpret_cast<HCURSOR>(::GetClassLongPtrW(hwnd, GCLP_HCURSOR)); };
  EXPECT_EQ(classCursor(), nullptr);
  Send(WM_MOUSEMOVE, 0, 40, 40);
  HCURSOR pen = classCursor();
  CursorImage image;
  ASSERT_TRUE(GetImageCursor(pen, &image)) << "skin/Cursor/pen.ico beside the program";
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(backend.GetCursorImage(hwnd).id, image.id);
  Send(WM_MOUSEMOVE, 0, 41, 40);
  EXPECT_EQ(classCursor(), pen);  // loaded once

  // The eraser's cursor after a leave while drawing; the pen's is freed.
  wnd->m_penMode = 0;
  Press({20, 20});
  Send(WM_MOUSELEAVE, 0, 0, 0);
  Send(WM_MOUSEMOVE, 0, 42, 40);
  HCURSOR eraser = classCursor();
  EXPECT_TRUE(GetImageCursor(eraser));
  EXPECT_NE(eraser, pen);
  EXPECT_FALSE(GetImageCursor(pen));

  // A hover loads it too.
  wnd->m_cursorPending = 1;
  ::SendMessageW(hwnd, WM_MOUSEHOVER, 0, MAKELPARAM(42, 40));
  EXPECT_NE(classCursor(), eraser);
  EXPECT_TRUE(GetImageCursor(classCursor()));
  EXPECT_EQ(wnd->m_cursorPending, 0);

  // A damaged file leaves the arrow.
  TempFolder folder;
  folder.Write(L"skin/Cursor/pen.ico", "not an icon");
  platform::SetProgramFolderForTesting(folder.Path());
  wnd->m_penMode = 1;
  wnd->m_cursorPending = 1;
  Send(WM_MOUSEMOVE, 0, 43, 40);
  platform::SetProgramFolderForTesting(L"");
  EXPECT_EQ(classCursor(), nullptr);
  EXPECT_EQ(backend.GetCursorShape(hwnd), IDC_ARROW);

  // The class keeps no freed cursor once the window is gone.
  wnd->m_cursorPending = 1;
  Send(WM_MOUSEMOVE, 0, 44, 40);
  HCURSOR last = classCursor();
  ASSERT_TRUE(GetImageCursor(last));
  ::DestroyWindow(hwnd);
  EXPECT_FALSE(GetImageCursor(last));
  ScreenWnd other;
  HWND second = other.Create(nullptr, L"ScreenWnd", WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, 0, 0, 480, 270);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(::GetClassLongPtrW(second, GCLP_HCURSOR), 0u);
}

// The canvas block: background with a black outermost frame, grid lines at every multiple of the
// cell size, and (size - 1)^2 pixels of each set cell in its colour.
TEST(ScreenCanvas, TheComposedBlockHoldsFrameGridAndSetCells) {
  constexpr int kSize = 4, kColumns = 3, kRows = 2, kW = 14, kH = 10;
  std::vector<ScreenCell> cells(kScreenCellCount);
  cells[0 * kScreenMaxColumns + 1] = ScreenCell{0xFF, 0, 0, 0, 1};
  cells[1 * kScreenMaxColumns + 2] = ScreenCell{0, 0xFF, 0, 0, 1};
  cells[1 * kScreenMaxColumns + 0] = ScreenCell{0, 0, 0xFF, 0, 0};  // not set: background
  const ScreenRgb bk{0x10, 0x20, 0x30};
  std::vector<std::uint32_t> block(kW * kH, 0);
  ComposeScreenCanvas(block.data(), kW, kH, kSize, cells.data(), kColumns, kRows, bk);
  constexpr std::uint32_t kGrid = 0xFF323232, kFrame = 0xFF000000, kBk = 0xFF102030;
  int red = 0, green = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t p = block[y * kW + x];
      red += p == 0xFFFF0000;
      green += p == 0xFF00FF00;
      std::uint32_t want = kBk;
      if ((x % kSize == 0 && x <= kColumns * kSize) || (y % kSize == 0 && y <= kRows * kSize)) {
        want = kGrid;
      } else if (x == kW - 1 || y == kH - 1) {
        want = kFrame;
      } else if (x / kSize == 1 && y / kSize == 0) {
        want = 0xFFFF0000;
      } else if (x / kSize == 2 && y / kSize == 1) {
        want = 0xFF00FF00;
      }
      EXPECT_EQ(p, want) << x << "," << y;
    }
  }
  EXPECT_EQ(red, (kSize - 1) * (kSize - 1));
  EXPECT_EQ(green, (kSize - 1) * (kSize - 1));

  // Cell size 0: background and frame only.
  ComposeScreenCanvas(block.data(), kW, kH, 0, cells.data(), kColumns, kRows, bk);
  EXPECT_EQ(block[0], kFrame);
  EXPECT_EQ(block[kW + 4], kBk);
  EXPECT_EQ(block[5 + 2 * kW], kBk);

  // 240 x 135 cells of size 2 in 480 x 270: one pixel inside each cell's grid lines.
  std::vector<ScreenCell> full(kScreenCellCount, ScreenCell{9, 9, 9, 0, 1});
  std::vector<std::uint32_t> screen(480 * 270);
  ComposeScreenCanvas(screen.data(), 480, 270, 2, full.data(), 240, 135, bk);
  int lit = 0;
  for (std::uint32_t p : screen) lit += p == 0xFF090909;
  EXPECT_EQ(lit, 240 * 135);
}
