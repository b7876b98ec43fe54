// Costs of the capture: one packet's spectrum, and the CPU that capture and spectrum take per
// second of 48 kHz stereo at real pace (through the fake backend, and through a private
// PulseAudio daemon where it is installed). The goal: under 10 ms of CPU per second of audio.
#include <time.h>

#include <cmath>

#include <benchmark/benchmark.h>

#include "app/capture/audio_manager.h"
#include "tests/support/audio_support.h"

namespace {

namespace fake = platform::audio::fake;

double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void BM_PacketSpectrum(benchmark::State& state) {
  CAudioManager manager;  // no target: the frame is made and not sent
  std::vector<std::int16_t> packet(960);
  for (std::size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<std::int16_t>(8000 * std::sin(0.07 * i));
  for (auto _ : state) {
    manager.OnCaptureData(packet.data(), 1920);
    benchmark::DoNotOptimize(manager.Frame()[10]);
  }
}
BENCHMARK(BM_PacketSpectrum);

// Runs the UI loop for `ms` of real time with a capture running; CPU ms per second of audio.
double CaptureCpuPerSecond(std::uint32_t ms, benchmark::State& state) {
  std::size_t frames = 0;
  HWND target = platform::CreateWindowHandle([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_COPYDATA) ++frames;
    return 0;
  });
  SetSpectrumTarget(target);
  CAudioManager manager;
  if (!manager.StartCapture()) {
    state.SkipWithError("no capture");
    return 0;
  }
  const double before = ProcessCpuMs();
  HWND quitter = platform::CreateWindowHandle([](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_TIMER) PostQuitMessage(0);
    return 0;
  });
  SetTimer(quitter, 1, ms, nullptr);
  platform::RunMessageLoop();
  const double cpu = ProcessCpuMs() - before;
  manager.StopCapture();
  DestroyWindow(quitter);
  SetSpectrumTarget(nullptr);
  DestroyWindow(target);
  state.counters["frames_per_s"] = frames * 1000.0 / ms;
  return cpu * 1000.0 / ms;
}

// Argument 1: sound plays (a packet per 10 ms); 0: silence (the ticks alone).
void BM_CaptureCpuFake(benchmark::State& state) {
  test_support::ScopedFakeAudio audio;
  audio.AddDefault(L"a", L"Speakers");
  // A cheap source, so that its own cost does not count: a ramp.
  if (state.range(0)) {
    fake::SetSource(L"a", [](std::uint64_t position, std::int16_t* samples, UINT frames, WORD channels) {
      for (UINT i = 0; i < frames * channels; ++i) samples[i] = static_cast<std::int16_t>((position * 7 + i * 13) & 0x3FFF);
    });
  }
  for (auto _ : state) state.counters["cpu_ms_per_audio_s"] = CaptureCpuPerSecond(2000, state);
}
BENCHMARK(BM_CaptureCpuFake)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CaptureCpuPulse(benchmark::State& state) {
  test_support::ScopedPulseDaemon daemon("pellix_bench", "Pellix-Bench", 48000, 2);
  if (!daemon.Started()) {
    state.SkipWithError(daemon.Why().c_str());
    return;
  }
  platform::audio::SelectBackend(platform::audio::Backend::Pulse);
  daemon.PlayTone("pellix_bench", 440, 0.3);
  for (auto _ : state) state.counters["cpu_ms_per_audio_s"] = CaptureCpuPerSecond(5000, state);
  daemon.StopTone();
}
BENCHMARK(BM_CaptureCpuPulse)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
