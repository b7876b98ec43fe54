// The spectrum: the FFT as built, and the frames made from packets.
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "app/capture/audio_manager.h"
#include "tests/support/audio_support.h"

namespace {

using Complex = CAudioManager::Complex;

TEST(Fft, OrderAndBitReversal) {
  EXPECT_EQ(CAudioManager::FftOrder(1024), 10);
  EXPECT_EQ(CAudioManager::FftOrder(2), 1);
  EXPECT_EQ(CAudioManager::FftOrder(1), 0);
  const struct {
    unsigned i;
    int bits;
    unsigned reversed;
  } cases[] = {{0, 10, 0}, {1, 10, 512}, {2, 10, 256}, {3, 10, 768}, {512, 10, 1}, {1023, 10, 1023},
               {0b0000000110, 10, 0b0110000000}, {1, 3, 4}, {6, 3, 3}, {5, 3, 5}, {1, 1, 1}};
  for (const auto& c : cases) EXPECT_EQ(CAudioManager::ReverseBits(c.i, c.bits), c.reversed) << c.i << "/" << c.bits;
  for (unsigned i = 0; i < 1024; ++i) ASSERT_EQ(CAudioManager::ReverseBits(CAudioManager::ReverseBits(i, 10), 10), i);
}

TEST(Fft, MatchesANaiveTransformOnRandomInput) {
  constexpr unsigned n = 1024;
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> value(-32768.0, 32767.0);
  std::vector<Complex> input(n), output(n);
  for (auto& x : input) x = Complex(value(rng), value(rng));
  CAudioManager::Fft(input.data(), output.data(), n, CAudioManager::kFftAngle);
  // The twiddle turns by +angle/span per step: X[k] = sum x[j] e^(+2 pi i jk / n).
  double largest = 0, worst = 0;
  for (unsigned k = 0; k < n; ++k) {
    Complex sum = 0;
    for (unsigned j = 0; j < n; ++j) sum += input[j] * std::polar(1.0, 2 * M_PI * ((static_cast<std::uint64_t>(j) * k) % n) / n);
    largest = std::max(largest, std::abs(sum));
    worst = std::max(worst, std::abs(sum - output[k]));
  }
  EXPECT_LT(worst / largest, 1e-6);
}

// Runs packets through a manager whose target records the frames.
struct SpectrumFixture : ::testing::Test {
  SpectrumFixture() { SetSpectrumTarget(target.Handle()); }
  ~SpectrumFixture() override { SetSpectrumTarget(nullptr); }
  const std::vector<std::int32_t>& Analyse(const std::vector<std::int16_t>& samples) {
    // The packet in a block of exactly its size, so that a read past it is seen by ASan.
    auto block = std::make_unique<std::int16_t[]>(samples.size());
    std::copy(samples.begin(), samples.end(), block.get());
    manager.OnCaptureData(block.get(), static_cast<UINT>(samples.size() * 2));
    return Last();
  }
  const std::vector<std::int32_t>& Last() {
    EXPECT_FALSE(target.Records().empty());
    return target.Records().back().values;
  }
  test_support::RecordingTarget target;
  CAudioManager manager;
};

std::vector<std::int16_t> Tone(std::size_t count, double bin, double amplitude) {
  std::vector<std::int16_t> s(count);
  for (std::size_t i = 0; i < count; ++i)
    s[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * bin * static_cast<double>(i) / 1024)));
  return s;
}

TEST_F(SpectrumFixture, FramesOfSilenceAndTones) {
  const struct {
    const char* name;
    std::vector<std::int16_t> samples;
    int bin10Low, bin10High;  // expected range of bin 10
    int othersAtMost;         // every other bin 1..499
  } cases[] = {
      {"silence", std::vector<std::int16_t>(1024, 0), 0, 0, 0},
      {"full-scale tone at bin 10", Tone(1024, 10, 32767), 8192, 8192, 8192},
      {"amplitude 100 at bin 10", Tone(1024, 10, 100), 1595, 1605, 2},
      {"a constant", std::vector<std::int16_t>(1024, 1000), 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto& frame = Analyse(c.samples);
    ASSERT_EQ(frame.size(), 500u) << c.name;
    EXPECT_EQ(frame[0], 0) << c.name << ": element 0 is never written";
    EXPECT_GE(frame[10], c.bin10Low) << c.name;
    EXPECT_LE(frame[10], c.bin10High) << c.name;
    for (int k = 1; k < 500; ++k) {
      ASSERT_GE(frame[k], 0) << c.name << " bin " << k;
      ASSERT_LE(frame[k], 8192) << c.name << " bin " << k;
      if (k != 10) {
        ASSERT_LE(frame[k], c.othersAtMost) << c.name << " bin " << k;
      }
    }
  }
  EXPECT_EQ(target.Count(kCopyDataSpectrum), 4u);
  for (const auto& r : target.Records()) {
    EXPECT_EQ(r.bytes, 2000u);
    EXPECT_EQ(r.sender, target.Handle()) << "wParam is the target's own handle";
  }
}

TEST_F(SpectrumFixture, PacketsAreReadOnlyAsFarAsTheyGo) {
  // 960 values (10 ms of 48 kHz stereo): the rest of the input is silence.
  const auto tone = Tone(960, 10, 100);
  const std::vector<std::int32_t> short960 = Analyse(tone);
  EXPECT_EQ(std::max_element(short960.begin() + 1, short960.end()) - short960.begin(), 10);
  EXPECT_GT(short960[10], 1400);

  // An odd byte count: the last byte is no whole value and is not read.
  auto odd = std::make_unique<BYTE[]>(1921);
  std::memcpy(odd.get(), tone.data(), 1920);
  odd[1920] = 0x7F;
  manager.OnCaptureData(reinterpret_cast<const std::int16_t*>(odd.get()), 1921);
  EXPECT_EQ(Last(), short960);

  // More than 1024 values: the first 1024 count.
  auto longTone = Tone(1024, 10, 32767);
  const std::vector<std::int32_t> first1024 = Analyse(longTone);
  longTone.resize(3000, 32767);
  EXPECT_EQ(Analyse(longTone), first1024);

  // A hole or a packet marked silent arrives without data: a frame of silence.
  manager.OnCaptureData(nullptr, 1920);
  const auto& hole = Last();
  EXPECT_TRUE(std::all_of(hole.begin(), hole.end(), [](std::int32_t v) { return v == 0; }));
  EXPECT_EQ(target.Count(kCopyDataSpectrum), 5u);
}

TEST_F(SpectrumFixture, TheFrameIsClearedAfterASendAndKeptWithoutTarget) {
  Analyse(Tone(1024, 10, 32767));
  for (std::int32_t v : manager.Frame()) ASSERT_EQ(v, 0) << "cleared after the send";
  SetSpectrumTarget(nullptr);
  manager.OnCaptureData(Tone(1024, 10, 32767).data(), 2048);
  EXPECT_EQ(target.Records().size(), 1u) << "no target: nothing sent";
  EXPECT_EQ(manager.Frame()[10], 8192) << "no target: the frame is not cleared";
}

}  // namespace
