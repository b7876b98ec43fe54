// The capture end to end on a private PulseAudio daemon (skipped where it is not installed):
// a tone played into the default sink comes out as its bin, and a new default sink with another
// description takes the capture over during silence.
#include <algorithm>

#include <gtest/gtest.h>

#include "app/capture/audio_manager.h"
#include "tests/support/audio_support.h"

namespace {

using test_support::PumpUntil;

// Bin of the largest value of the last frame, and that value.
std::pair<int, int> Peak(const test_support::RecordingTarget& target) {
  const auto& v = target.Records().back().values;
  const auto it = std::max_element(v.begin() + 1, v.end());
  return {static_cast<int>(it - v.begin()), *it};
}

// Pumps until a frame arrives whose peak lies at one of the bins.
bool ToneArrives(test_support::RecordingTarget& target, std::initializer_list<int> bins) {
  target.Clear();
  return PumpUntil([&] {
    if (target.Records().empty()) return false;
    const auto [bin, value] = Peak(target);
    return value > 100 && std::find(bins.begin(), bins.end(), bin) != bins.end();
  });
}

TEST(PulseCapture, AToneFindsItsBinAndANewDefaultSinkTakesTheCaptureOver) {
  test_support::ScopedPulseDaemon daemon("pellix_one", "Pellix-One", 48000, 2);
  if (!daemon.Started()) GTEST_SKIP() << daemon.Why();
  platform::audio::SelectBackend(platform::audio::Backend::Pulse);
  test_support::RecordingTarget target;
  SetSpectrumTarget(target.Handle());
  {
    CAudioManager manager;
    ASSERT_EQ(manager.StartCapture(), 1);
    // 1 kHz in 48 kHz stereo, channels interleaved: bin 1000 × 1024 / 96000 = 10.7.
    ASSERT_TRUE(daemon.PlayTone("pellix_one", 1000, 0.01));
    EXPECT_TRUE(ToneArrives(target, {10, 11}));
    daemon.StopTone();

    // Silence; a second sink of another description becomes the default. A tone played into it
    // reaches the capture only once the capture has moved there.
    ASSERT_TRUE(daemon.AddNullSink("pellix_two", "Pellix-Two", 48000, 2));
    ASSERT_TRUE(daemon.SetDefaultSink("pellix_two"));
    ASSERT_TRUE(daemon.PlayTone("pellix_two", 3000, 0.01));
    // 3 kHz: bin 32.
    EXPECT_TRUE(ToneArrives(target, {31, 32, 33}));
    daemon.StopTone();
    manager.StopCapture();
  }
  SetSpectrumTarget(nullptr);
}

}  // namespace
