// The command entry: guard, commands, notices and what they do to the capture.
#include <gtest/gtest.h>

#include "app/capture/audio_manager.h"
#include "app/capture/audio_recorder.h"
#include "platform/win/tests/clock_guard.h"
#include "tests/support/audio_support.h"

namespace {

namespace fake = platform::audio::fake;
using test_support::PumpUntil;

// The command takes the window as a LONG, so the handle is cut to its low 32 bits here. The later
// check of SpectrumTarget against target holds only for handles that survive this cut.
LONG AsValue(HWND hwnd) { return static_cast<LONG>(reinterpret_cast<std::uintptr_t>(hwnd)); }

struct RecorderTest : ::testing::Test {
  RecorderTest() {
    audio.AddDefault(L"a", L"Speakers");
    // Notices as they arrive, with the number of captures started at that moment.
    target = platform::CreateWindowHandle([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg != WM_COPYDATA) return 0;
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
      // The structure belongs to the sender and is read only during the message, so the fields are
      // copied out; of lpData only its presence is kept.
      notices.push_back({cds->dwData, cds->cbData, cds->lpData != nullptr, reinterpret_cast<HWND>(w),
                         fake::Calls(fake::Step::Start)});
      return 0;
    });
  }
  ~RecorderTest() override {
    // The recorder is one instance for the whole process, so a capture left running would reach
    // into the next test. The stop comes first because it sends a notice to the target, which must
    // still exist then.
    Recorder()->AudioCommand(AUDIO_COMMAND_MAGIC, 2, 0);
    SetSpectrumTarget(nullptr);
    DestroyWindow(target);
  }
  static CAudioRecorImpl* Recorder() { return CSingleton<CAudioRecorImpl>::GetInstance(); }

  struct Notice {
    ULONG_PTR kind;
    DWORD bytes;
    bool hasData;
    HWND wParam;
    int startsSoFar;
  };
  ManualClock clock;
  test_support::ScopedFakeAudio audio;
  HWND target = nullptr;
  std::vector<Notice> notices;
};

TEST_F(RecorderTest, OneInstance) { EXPECT_EQ(CSingleton<CAudioRecorImpl>::GetInstance(), Recorder()); }

TEST_F(RecorderTest, AWrongGuardOrAnUnknownCommandDoesNothing) {
  // The first four rows pair a known command with a wrong guard, the last three the right guard
  // with a command above 2. Either fault alone must be enough to refuse.
  const struct {
    std::int32_t guard;
    std::uint16_t command;
  } cases[] = {{0, 0}, {0, 1}, {AUDIO_COMMAND_MAGIC + 1, 1}, {-AUDIO_COMMAND_MAGIC, 0},
               {AUDIO_COMMAND_MAGIC, 3}, {AUDIO_COMMAND_MAGIC, 4}, {AUDIO_COMMAND_MAGIC, 0xFFFF}};
  for (const auto& c : cases) {
    Recorder()->AudioCommand(c.guard, c.command, AsValue(target));
    EXPECT_EQ(SpectrumTarget(), nullptr) << c.guard << "/" << c.command;
    EXPECT_EQ(fake::Calls(fake::Step::DefaultEndpoint), 0) << c.guard << "/" << c.command;
  }
  // A stop with a wrong guard leaves a running capture alone.
  Recorder()->AudioCommand(AUDIO_COMMAND_MAGIC, 0, AsValue(target));
  Recorder()->AudioCommand(AUDIO_COMMAND_MAGIC, 1, 0);
  Recorder()->AudioCommand(0, 2, 0);
  Recorder()->AudioCommand(AUDIO_COMMAND_MAGIC, 5, 0);
  EXPECT_EQ(AudioManager().Capture().IsRunning(), 1);
  // The one notice is from the start; a stop that got through would have added a second.
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(RecorderTest, StartSendsTheNoticeThenStartsAndStopEndsIt) {
  platform::TraceCapture trace;
  Recorder()->AudioCommand(AUDIO_COMMAND_MAGIC, 1, 0);
  EXPECT_TRUE(notices.empty()) << "no target yet: no notice";
  EXPECT_EQ(AudioManager().Capture().IsRunning(), 1) << "but the capture starts";
  Recorder()->AudioCommand(AUDIO_COMMAND_MAGIC, 2, 0);
  EXPECT_EQ(fake::RunningStreams(), 0);

  Recorder()->AudioCommand(AUDIO_COMMAND_MAGIC, 0, AsValue(target));
  EXPECT_EQ(SpectrumTarget(), target);
  // Read after the first capture has been stopped, so the number cannot change before the next
  // start.
  const int starts = fake::Calls(fake::Step::Start);
  Recorder()->AudioCommand(AUDIO_COMMAND_MAGIC, 1, 0);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, kCopyDataCaptureStarting);
  // 2000 bytes is the size of a spectrum frame, 500 values of 4 bytes, but lpData is null here: a
  // receiver must test the pointer before it reads.
  EXPECT_EQ(notices[0].bytes, 2000u);
  EXPECT_FALSE(notices[0].hasData);
  EXPECT_EQ(notices[0].wParam, target);
  EXPECT_EQ(notices[0].startsSoFar, starts) << "the notice goes out before the capture starts";
  ASSERT_TRUE(PumpUntil([] { return fake::RunningStreams() == 1; }));

  // Again while it runs: the notice again, the capture untouched.
  const int activations = fake::Calls(fake::Step::Activate);
  Recorder()->AudioCommand(AUDIO_COMMAND_MAGIC, 1, 0);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].kind, kCopyDataCaptureStarting);
  EXPECT_EQ(fake::Calls(fake::Step::Activate), activations);
  EXPECT_EQ(fake::RunningStreams(), 1);
  int runLines = 0;
  for (const auto& line : trace.Lines()) runLines += line.find(L"runs") != std::wstring::npos;
  // The start without a target, the first one with it and the repeated one each add a line, since
  // the capture runs at the end of all three.
  EXPECT_EQ(runLines, 3) << "one line per start command that found the capture running";

  Recorder()->AudioCommand(AUDIO_COMMAND_MAGIC, 2, 0);
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[2].kind, kCopyDataCaptureStopping);
  EXPECT_EQ(notices[2].bytes, 2000u);
  EXPECT_FALSE(notices[2].hasData);
  EXPECT_EQ(AudioManager().Capture().IsRunning(), 0);
  EXPECT_EQ(fake::RunningStreams(), 0);
  EXPECT_EQ(fake::LiveObjects(), 0);
}

}  // namespace
