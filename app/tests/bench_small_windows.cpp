// Each small window opened headless with the shipped skins and language, up to its first paint,
// then destroyed (goal: under 50 ms each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/about_wnd.h"
#include "app/color_select_wnd.h"
#include "app/music_wnd.h"
#include "app/set_wnd.h"
#include "app/skin_frame.h"
#include "pages/own_widgets.h"
#include "platform/dui/headless.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;

namespace {

// Shipped skin and texts from the program folder; the user's files in a folder of the run's own.
struct Setup {
  // Path of the temporary folder that the three XDG variables point at or into; the destructor
  // needs it to delete the tree.
  std::string data;
  Setup() {
    char tmpl[] = "/tmp/pellix-bench-XXXXXX";
    // mkdtemp writes the final name over the X's, so tmpl has to be a writable array and not a
    // pointer to a literal.
    data = mkdtemp(tmpl);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (data + "/cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (data + "/config").c_str(), 1);
    RegisterOwnWidgets();
    CPaintManagerUI::SetResourcePath((platform::ProgramFolder() + L"skin/").c_str());
    CResourceManager::GetInstance()->LoadLanguage((platform::ProgramFolder() + L"lan_en.xml").c_str());
  }
  // Each Setup is a function-local static, so this runs at program exit, after the benchmarks have
  // ended.
  ~Setup() { std::filesystem::remove_all(data); }
};

void PumpToFirstPaint(HWND h) {
  while (GetHeadlessBackend().PaintCount(h) == 0) pellix::test::DuiHost::Pump();
}

// Every window type gets its own instance of this template and so its own static Setup and folder.
template <typename W>
void OpenModal(benchmark::State& state, int width, int height) {
  // Made on the first call and before the timed loop, so loading the language stays out of the
  // figures even when the library calls the function again with more iterations.
  static Setup setup;
  for (auto _ : state) {
    W window;
    window.Create(nullptr, L"  ", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, width, height);
    window.CenterWindow();
    PumpToFirstPaint(window.GetHWND());
    // The call only records the error; the window is still destroyed below.
    if (!window.GetPaintManager()->GetRoot()) state.SkipWithError("skin not built");
    ::DestroyWindow(window.GetHWND());
  }
}

void BM_ColorPicker(benchmark::State& state) { OpenModal<CColorSelectWnd>(state, 800, 572); }
void BM_MusicWindow(benchmark::State& state) { OpenModal<MusicWnd>(state, 369, 276); }
void BM_SettingsWindow(benchmark::State& state) { OpenModal<CSetWnd>(state, 630, 500); }
void BM_AboutWindow(benchmark::State& state) { OpenModal<CAboutWnd>(state, 800, 572); }
void BM_SkinPopup(benchmark::State& state) {
  static Setup setup;
  for (auto _ : state) {
    // Open hands back a pointer, so unlike OpenModal there is no window object on the stack here.
    CSkinFrame* frame = CSkinFrame::Open(nullptr, nullptr);
    PumpToFirstPaint(frame->GetHWND());
    if (!frame->GetPaintManager()->GetRoot()) state.SkipWithError("skin not built");
    ::DestroyWindow(frame->GetHWND());
  }
}

}  // namespace

BENCHMARK(BM_ColorPicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MusicWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AboutWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinPopup)->Unit(benchmark::kMillisecond);
