// The screen editor's work at the full grid (240 x 135 cells in 480 x 270 pixels) on the Cairo
// renderer of SDL's offscreen windows: a full repaint (within 5 ms), a pointer move with a
// 10-cell brush (within 1 ms), the first press with its history (within 50 ms), and a frame
// thumbnail's paint (within 2 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "pages/screen_view_control_ui.h"
#include "pages/screen_wnd.h"
#include "platform/dui/cairo/cairo_renderer.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/win/win.h"

namespace {

// An editor of the full grid, every cell set, in an offscreen window of backend.
struct Editor {
  ScreenWnd wnd;
  HWND hwnd = nullptr;
  explicit Editor(platform::dui::CSdlWindowBackend& backend) {
    DuiLib::SetWindowBackend(&backend);
    DuiLib::CPaintManagerUI::SetResourcePath(L"skin/");
    wnd.m_columns = 240;
    wnd.m_rows = 135;
    for (int i = 0; i < kScreenCellCount; ++i) {
      wnd.m_cells[i] = ScreenCell{static_cast<BYTE>(i), static_cast<BYTE>(i >> 8), 0x80, 0, 1};
    }
    hwnd = wnd.Create(nullptr, L"ScreenWnd", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, 0, 0, 480, 270);
    platform::PumpMessages();
  }
  ~Editor() {
    if (hwnd) DestroyWindow(hwnd);
    platform::PumpMessages();
  }
};

bool Start(platform::dui::CSdlWindowBackend& backend, benchmark::State& state) {
  if (backend.Ok()) return true;
  state.SkipWithError(("SDL's offscreen video cannot start: " + backend.Error()).c_str());
  return false;
}

void BM_FullRepaint(benchmark::State& state) {
  platform::dui::CSdlWindowBackend backend("offscreen");
  if (!Start(backend, state)) return;
  {
    Editor editor(backend);
    for (auto _ : state) {
      InvalidateRect(editor.hwnd, nullptr, FALSE);
      UpdateWindow(editor.hwnd);
    }
  }
  DuiLib::SetWindowBackend(nullptr);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_BrushMove(benchmark::State& state) {
  platform::dui::CSdlWindowBackend backend("offscreen");
  if (!Start(backend, state)) return;
  {
    Editor editor(backend);
    editor.wnd.m_brushSize = 10;
    SendMessageW(editor.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    int x = 100;
    for (auto _ : state) {
      x = x == 100 ? 140 : 100;  // each move enters another cell and paints 100 cells
      SendMessageW(editor.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 100));
    }
    SendMessageW(editor.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, 100));
  }
  DuiLib::SetWindowBackend(nullptr);
  ScreenUndoIndex = 0;
}
BENCHMARK(BM_BrushMove)->Unit(benchmark::kMicrosecond);

void BM_FirstPress(benchmark::State& state) {
  platform::dui::CSdlWindowBackend backend("offscreen");
  if (!Start(backend, state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    auto editor = std::make_unique<Editor>(backend);
    ScreenUndoIndex = 0;
    state.ResumeTiming();
    SendMessageW(editor->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    state.PauseTiming();
    SendMessageW(editor->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    editor.reset();
    state.ResumeTiming();
  }
  DuiLib::SetWindowBackend(nullptr);
  ScreenUndoIndex = 0;
}
BENCHMARK(BM_FirstPress)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ThumbnailPaint(benchmark::State& state) {
  CScreenViewControlUI view;
  view.m_columns = 240;
  view.m_rows = 135;
  for (int i = 0; i < kScreenCellCount; ++i) view.m_cells[i] = ScreenCell{static_cast<BYTE>(i), 0x40, 0x80, 0, 1};
  const RECT rc{0, 0, 242, 137};
  view.SetPos(rc);
  platform::dui::CCairoRenderer renderer;
  renderer.Resize(242, 137);
  for (auto _ : state) {
    renderer.BeginPass(rc);
    view.Paint(&renderer, rc);
    renderer.EndPass();
  }
}
BENCHMARK(BM_ThumbnailPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
