// A 79-frame 240 x 135 XVID video at 10 frames a second imported into an animation editor that
// holds one frame (80 in all), then the RGB565 blocks of all 80 frames, on a headless keyboard
// page with its editor. "ratio" is the time taken over the video's playing time (7.9 s): below 1,
// a video imports faster than it plays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "devices/keyboard_device.h"
#include "devices/screen_codec.h"
#include "devices/tests/keyboard_test_support.h"
#include "pages/screen_view_control_ui.h"

namespace {

// The combo needs its second entry because the benchmark selects index 1, and screen_view_tab
// starts without items of its own.
constexpr wchar_t kSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600"><VerticalLayout><OstrelKeyboardDevice name="keyboard">
  <SelectPanel name="keyboard_device_key_light_0" />
  <TabLayout name="device_function_switch"><Control /></TabLayout>
  <TabLayout name="device_key_function_switch"><Control /></TabLayout>
  <HorizontalLayout name="screen_view_tab" />
  <Combo name="screen_mode_combo_Select"><ListLabelElement text="p" /><ListLabelElement text="a" /></Combo>
</OstrelKeyboardDevice></VerticalLayout></Window>)";

// The clip is written once and imported in every run. Only the import and the block conversion are
// timed by hand, so building the page and the editor stays out of "ratio".
void BM_KeyboardVideoImport(benchmark::State& state) {
  pellix::test::TempFolder program;
  program.Write(L"screen.xml", R"(<?xml version="1.0" encoding="utf-8"?><Window><VerticalLayout /></Window>)");
  platform::SetProgramFolderForTesting(program.Path());
  const std::string video = platform::ToUtf8(program.Path()) + "clip.avi";
  {
    // The writer has a block of its own because its destructor finishes the AVI, which must be
    // complete before ImportVideo opens it.
    cv::VideoWriter writer(video, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('X', 'V', 'I', 'D'), 10, cv::Size(240, 135), true);
    // Blue rises and red falls by 3 a frame, so neighbouring frames differ. At f = 78 they are 234
    // and 21, still within a byte.
    for (int f = 0; f < 79; ++f) writer.write(cv::Mat(135, 240, CV_8UC3, cv::Scalar(f * 3, 100, 255 - f * 3)));
  }
  emulator::KeyboardDescription d = emulator::StandardKeyboard();
  d.screenWidth = 240;
  d.screenHeight = 135;
  // Room for the editor's one frame plus the 79 imported.
  d.screenCapacity = 80;
  double totalMs = 0;
  for (auto _ : state) {
    // Each run needs a new rig, as one import already fills the 80 frames.
    keyboard_test::KeyboardRig rig(d, false, kSkin);
    if (!rig.Ready()) {
      state.SkipWithError("no keyboard page");
      break;
    }
    {
      keyboard_test::ClockReleaser release;
      rig.keyboard->OnConnected();
    }
    rig.keyboard->CreateScreenWnd(rig.Host().Handle(), 96);
    rig.keyboard->InitScreenEditor();
    rig.Host().FindAs<DuiLib::CComboUI>(L"screen_mode_combo_Select")->SelectItem(1, false, false);
    rig.keyboard->OnScreenModeSelect();
    const auto start = std::chrono::steady_clock::now();
    const int result = rig.keyboard->ImportVideo(platform::FromUtf8(video));
    auto* tab = rig.Host().FindAs<DuiLib::CContainerUI>(L"screen_view_tab");
    std::vector<BYTE> blocks;
    // The cast is unchecked, so each item of the tab must be a CScreenViewControlUI. At 65536
    // bytes a block, 80 frames make 5242880 bytes.
    for (int i = 0; i < tab->GetCount(); ++i)
      screen::AppendFrameBlock(static_cast<CScreenViewControlUI*>(tab->GetItemAt(i))->m_cells.data(), 240, 135, blocks);
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (result != 0 || tab->GetCount() != 80) state.SkipWithError("the video was not imported whole");
    // Keeps the compiler from dropping the conversion, whose result nothing else reads.
    benchmark::DoNotOptimize(blocks.data());
    rig.keyboard->CloseScreenEditor();
  }
  platform::SetProgramFolderForTesting(L"");
  const double perRun = state.iterations() > 0 ? totalMs / static_cast<double>(state.iterations()) : 0;
  // 79 frames at 10 a second play for 7900 ms, so a run of 3950 ms gives 0.5.
  state.counters["ratio"] = perRun / 7900.0;
}

}  // namespace

// The time the library reports covers the whole loop body, rig included; "ratio" alone describes
// the import.
BENCHMARK(BM_KeyboardVideoImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
