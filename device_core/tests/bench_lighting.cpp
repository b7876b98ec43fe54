// One frame of each lighting effect for 170 LEDs (the keyboard's frame), as the lighting thread
// renders it up to once a millisecond, the preview of a frame onto 170 key buttons, a paced
// lighting loop's thread (CPU and wake-ups) with a moving and a static frame, and the work of one
// wake of a paced loop (its acting round, the snapshots around it and the plan of the next).
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "device_core/light_effects.h"
#include "device_core/light_pacing.h"
#include "device_core/light_sequence.h"
#include "platform/win/winsync.h"
#include "tests/support/process_load.h"

namespace {

using lighting::LightEngineState;

constexpr int kLeds = lighting::kMaxLeds;

void SetUp(LightEngineState& engine) {
  lighting::SetLedCount(engine, kLeds);
  LightInfo setting;
  setting.Light = 3;
  setting.Speed = 5;  // period 0: the blinks toggle on every frame
  setting.Fx = 1;
  setting.MultiColor = 1;
  engine.m_lightInfo.Store(setting);
}

void BM_BaseEffect(benchmark::State& state, void (*effect)(LightEngineState&, DWORD)) {
  LightEngineState engine;
  SetUp(engine);
  DWORD now = 0;
  for (auto _ : state) {
    effect(engine, ++now);
    benchmark::DoNotOptimize(engine.m_frame.GetLedColor(kLeds - 1));
  }
}

template <void (*Effect)(LightEngineState&)>
void Timeless(LightEngineState& engine, DWORD) {
  Effect(engine);
}

BENCHMARK_CAPTURE(BM_BaseEffect, Breathing, Timeless<lighting::EffectBreathing>);
BENCHMARK_CAPTURE(BM_BaseEffect, BreathingFourColors, Timeless<lighting::EffectBreathingFourColors>);
BENCHMARK_CAPTURE(BM_BaseEffect, Static, Timeless<lighting::EffectStatic>);
BENCHMARK_CAPTURE(BM_BaseEffect, SpectrumCycle, Timeless<lighting::EffectSpectrumCycle>);
BENCHMARK_CAPTURE(BM_BaseEffect, Blink, lighting::EffectBlink);
BENCHMARK_CAPTURE(BM_BaseEffect, BlinkFourColors, lighting::EffectBlinkFourColors);
BENCHMARK_CAPTURE(BM_BaseEffect, Off, Timeless<lighting::EffectOff>);

// One player call with a one-step sequence of the type; speed 5 renders the step on every call.
void BM_SequenceStep(benchmark::State& state, lighting::LedStepType type, BYTE multi) {
  LightEngineState engine;
  SetUp(engine);
  LedEffectStep step;
  step.LEDREGMode = static_cast<BYTE>(type);
  step.LEDBrightness = 4;
  step.LEDSpeed = 5;
  step.LEDMultiColor = multi;
  step.red = 200;
  step.Time = 1000;
  lighting::ReplaceLightSequence(engine, {step});
  DWORD now = 0;
  for (auto _ : state) {
    lighting::PlayLightSequence(engine, ++now);
    benchmark::DoNotOptimize(engine.m_frame.GetLedColor(kLeds - 1));
  }
}

BENCHMARK_CAPTURE(BM_SequenceStep, Breathing, lighting::LedStepType::kBreathing, 1);
BENCHMARK_CAPTURE(BM_SequenceStep, Static, lighting::LedStepType::kStatic, 0);
BENCHMARK_CAPTURE(BM_SequenceStep, Blink, lighting::LedStepType::kBlink, 1);
BENCHMARK_CAPTURE(BM_SequenceStep, WaveMultiColor, lighting::LedStepType::kWave, 1);
BENCHMARK_CAPTURE(BM_SequenceStep, WaveSingleColor, lighting::LedStepType::kWave, 0);
BENCHMARK_CAPTURE(BM_SequenceStep, Spectrum, lighting::LedStepType::kSpectrum, 0);

// The layers over a full frame: 170 items of the five types in turn, under the frame lock.
void BM_ComposeFrame(benchmark::State& state) {
  LightEngineState engine;
  SetUp(engine);
  std::vector<LightInfo> items(kLeds);
  for (int led = 0; led < kLeds; ++led) {
    items[led].SelectItem = static_cast<BYTE>(led % 5);
    items[led].Light = 4;
    items[led].Speed = static_cast<BYTE>(led % 5);
    items[led].MultiColor = static_cast<BYTE>(led % 2);
    items[led].Present = 1;
  }
  lighting::ReplaceLightList(engine, items, 0);
  DWORD now = 0;
  for (auto _ : state) {
    lighting::ComposeFrame(engine, ++now);
    benchmark::DoNotOptimize(engine.m_frame.GetLedColor(kLeds - 1));
  }
}
BENCHMARK(BM_ComposeFrame);

// A key button with its own lock around the light state, as the device picture has them.
struct LockedButton {
  bool IsVisible() const { return true; }
  bool SetLightColor(DWORD colour, int alpha, BYTE shown) {
    CSingleLock lock(&m_lock, TRUE);
    if (m_colour == colour && m_alpha == alpha && m_shown == shown) return false;
    m_colour = colour;
    m_alpha = alpha;
    m_shown = shown;
    return true;
  }
  CCriticalSection m_lock;
  DWORD m_colour = 255;
  int m_alpha = 200;
  BYTE m_shown = 0;
};

void BM_ShowLightFrame(benchmark::State& state) {
  LightEngineState engine;
  SetUp(engine);
  lighting::EffectSpectrumCycle(engine);
  std::vector<LockedButton> buttons(kLeds);
  std::vector<LockedButton*> ledButtons;
  for (LockedButton& button : buttons) ledButtons.push_back(&button);
  for (auto _ : state) {
    lighting::ShowLightFrame(engine.m_frame, true, ledButtons);
    benchmark::DoNotOptimize(buttons.back().m_colour);
  }
}
BENCHMARK(BM_ShowLightFrame);

// A paced lighting loop over the engine alone, as the device loops are built: a round every
// millisecond, a tick every second one, the mode's base effect every threshold ticks, the layers
// composed in every round that runs.
class EngineLoop : public lighting::PacedRounds {
 public:
  EngineLoop(LightEngineState& engine, void (*effect)(LightEngineState&), int threshold)
      : PacedRounds(m_ticks, 1, false), m_engine(engine), m_effect(effect), m_threshold(threshold) {
    Watch(engine.m_changes);
  }

 protected:
  bool Halted() override { return false; }
  int Threshold() override { return m_threshold; }
  bool RunRound(DWORD now) override {
    m_ticks.Tick(now);
    const bool step = m_ticks.count >= m_threshold;
    if (step) {
      m_ticks.count = 0;
      m_effect(m_engine);
    }
    lighting::ComposeFrame(m_engine, now);
    return step;
  }
  void Snapshot(lighting::SnapshotBytes& out) override { lighting::AppendEngineSnapshot(m_engine, out); }
  lighting::RoundChange NextRoundChange(DWORD now) override { return lighting::NextLayerChange(m_engine, now); }

 private:
  lighting::TickCounter m_ticks;
  LightEngineState& m_engine;
  void (*m_effect)(LightEngineState&);
  int m_threshold;
};

// One wake of the paced loop with breathing, without the wait: Advance at the moment the last one
// named (the acting round runs between its two snapshots) and the plan of the next.
void BM_PacedLoopWake(benchmark::State& state) {
  LightEngineState engine;
  SetUp(engine);
  EngineLoop loop(engine, &lighting::EffectBreathing, 7);
  DWORD now = 1000;
  std::optional<DWORD> next = loop.Advance(now, true);
  for (auto _ : state) {
    now = next.value_or(now + 1);
    next = loop.Advance(now, false);
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(BM_PacedLoopWake);

// The loop's thread for 5 s of real time with breathing (state.range(0) 1: a step every 14 ms) or
// static (0): the process's CPU in percent of one core and its wake-ups per second; the static
// loop sleeps once its frame stands.
void BM_PacedLoopThread(benchmark::State& state) {
  LightEngineState engine;
  SetUp(engine);
  EngineLoop loop(engine, state.range(0) != 0 ? &lighting::EffectBreathing : &lighting::EffectStatic, 7);
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (auto _ : state) {
    ResetEvent(stop);
    HANDLE thread = StartThread([&] {
      loop.Run(stop);
      return 0u;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const test_support::ProcessLoad load;
    std::this_thread::sleep_for(std::chrono::seconds(5));
    state.counters["core_pct"] = load.CpuPercent();
    state.counters["wake_ups_per_s"] = load.WakeUpsPerSecond();
    SetEvent(stop);
    JoinThread(thread);
    CloseHandle(thread);
  }
  CloseHandle(stop);
}
BENCHMARK(BM_PacedLoopThread)->Arg(1)->Arg(0)->ArgName("breathing")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
