// The keyboard's light modes as functions of the effect state and the light settings: one step
// operation per effect number, the ripple planes, the seeds a mode change applies, the key
// triggers of the reactive modes and the music styles. Each step is a fixed pass over at most 170
// key positions and a few tables; it allocates nothing, takes no lock and does no I/O.
//
// Threads: the caller holds the keyboard's effect lock around every call here (the light thread
// around a step, the input threads around a trigger, the user-interface thread around a reset or
// a seed). The LED colours are the engine's atomic words: the preview and the frame stream read
// them without the lock.
#pragma once

#include <array>
#include <atomic>

#include "device_core/light_engine.h"
#include "device_core/light_info.h"
#include "devices/keyboard_light_tables.h"

namespace keyboard_lights {

inline constexpr int kPositions = 170;
inline constexpr int kPlanes = 4;
inline constexpr int kMusicLevels = 25;
inline constexpr int kKeyPress = 1;
inline constexpr int kKeyRelease = 2;
// The effect numbers with a meaning outside their step.
inline constexpr int kEffectMusic = 20;
inline constexpr int kEffectCustom = 21;
inline constexpr int kEffectScreenColor = 22;

// The keyboard's own effect state (the glow levels, colour indexes and the two counters are the
// engine's LightEffectState).
struct KeyboardEffectState {
  std::array<BYTE, kPositions> phase{};     // mode 12, 0..191
  std::array<BYTE, kPositions> reactive{};  // modes 6 and 25: 0 idle, 1 rising, 2 falling
  std::array<BYTE, kPositions> pressed{};   // mode 25: key held
  // One byte per grid column, bit r = grid row r. Plane 0 spreads up-left, 1 up-right, 2
  // down-right, 3 down-left.
  std::array<std::array<BYTE, kGridColumns>, kPlanes> planes{};
  BYTE stage = 0;     // modes 11 and 19
  BYTE stepGate = 0;  // music styles 0 and 4
  std::array<int, kMusicLevels> musicLevels{};
  std::array<int, kGridColumns> columnLatch{};  // music style 4: non-zero = the column has fired
  int rippleAccumulator = 0;                    // music style 2, fed by the pushed levels
};

// The settings and sources one step reads, taken once per call by the caller.
struct EffectTarget {
  lighting::LightEngineState& engine;
  KeyboardEffectState& state;
  LightInfo info{};
  AudioLightInfo audio{};
  int keyLightLayout = 0;
  // The mean colour of the screen's centre as 0x00BBGGRR; null shows black.
  DWORD (*screenColor)() = nullptr;
};

// Position to LED index and to device key index (255 none), for the threads that read them
// without the user-interface thread's maps.
struct PositionMaps {
  std::array<std::atomic<BYTE>, kPositions> ledIndex;
  std::array<std::atomic<BYTE>, kPositions> keyIndex;
  PositionMaps();
};

// The random indexes of the effects come from one generator; a test seeds it to replay a run.
void SeedEffectRandom(unsigned seed);
// A pseudo-random number modulo modulo (positive).
int EffectRandom(int modulo);
// Numbers drawn so far: a step that drew one changed the generator, if nothing else.
unsigned EffectRandomDraws();
// The ticks between two steps of an effect as the light thread counts them (the music's "above 1"
// as 2), or kEveryPass for the sequence effects, which step in every pass.
inline constexpr int kEveryPass = -1;
int StepThreshold(int effect, BYTE speed);
// Effects whose step reads what changes from outside on its own (the pushed music levels, the
// screen): every step counts as a change.
bool ReadsOutside(int effect);
// The blink effects: a step changes the frame once the blink period has passed.
bool IsBlinkEffect(int effect);

// The key when it is one of the key order's keys, else kNotInOrder.
BYTE FindKeyInOrder(BYTE key);
// Ticks between two steps of an effect number at a speed index (a speed above 4 counts as 4).
int EffectThreshold(int effect, BYTE speed);
// True when the effect steps at this tick count (effect 20: above 1; the sequence effects: every
// tick). The caller resets its count before it runs the step.
bool EffectDue(int effect, BYTE speed, int tickCount);
// One step of an effect number: its step operation, the base effects of 3, 16, 23, 26 and 27, or
// the light sequence (0, 28 and above 30). now: the tick count of the blink effects and the
// sequence.
void RunEffectStep(EffectTarget& t, int effect, DWORD now);

// The mode-change reset: counters, stage, glow, colour indexes, reactive states, planes, music.
void ResetEffect(EffectTarget& t);
// Music levels 0 and every column latch set.
void ResetMusicBuffers(KeyboardEffectState& state);
// The seed of an effect number (not 21, whose colours the device supplies).
void SeedEffect(EffectTarget& t, int effect);
void SeedKeyRainbow(EffectTarget& t);
void SeedDiagonalPhases(EffectTarget& t);
void SeedRainPhases(EffectTarget& t);
void SeedBounceBar(EffectTarget& t);
void SeedCenterBar(EffectTarget& t);

// Ripple planes.
void EffectRunningLight(EffectTarget& t);
void EffectReactive(EffectTarget& t);
void ClearBitPlanes(EffectTarget& t);

// Key triggers by the LightInfo mode (25, 7, 6, 8); type 1 press, 2 release.
void TriggerReactiveEffect(EffectTarget& t, int position, int type);
void TriggerRipple(EffectTarget& t, int position, int type);
void TriggerWaveFromKey(EffectTarget& t, int position, int type);
void TriggerKeyGlow(EffectTarget& t, int position, int type);
void TriggerCross(EffectTarget& t, int position, int type);
// 1 when a held key other than position sits at the cell or in its neighbourhood.
int LightNeighbour(const KeyboardEffectState& state, int column, int row, int position);

// Pushed music levels (at most 25 used, the rest of the buffer zeroed); in effect 20 with style 2
// they feed the ripple accumulator, which starts a ripple at key 51 when it reaches 71.
void PushMusicLevels(EffectTarget& t, int effect, const int* levels, int count);

// The step operations.
void EffectWaveHorizontal(EffectTarget& t);   // 1
void EffectSpectrumWave(EffectTarget& t);     // 2
void EffectBreathing(EffectTarget& t);        // 4
void EffectStatic(EffectTarget& t);           // 5
void EffectReactiveGlow(EffectTarget& t);     // 6, 25
void EffectRipple(EffectTarget& t);           // 7
void EffectReactiveRipple(EffectTarget& t);   // 8
void EffectKeyRainbow(EffectTarget& t);       // 9
void EffectWaveVertical(EffectTarget& t);     // 10
void EffectCenterBurst(EffectTarget& t);      // 11
void EffectRandomBreathing(EffectTarget& t);  // 12
void EffectRain(EffectTarget& t);             // 13
void EffectBounceBar(EffectTarget& t);        // 14
void EffectGridWave(EffectTarget& t);         // 15
void EffectWaveKeyOrder(EffectTarget& t);     // 17
void EffectStarlight(EffectTarget& t);        // 18
void EffectFireworks(EffectTarget& t);        // 19
void EffectMusic(EffectTarget& t);            // 20
void EffectCustom(EffectTarget& t);           // 21
void EffectScreenColor(EffectTarget& t);      // 22
void EffectScanLine(EffectTarget& t);         // 24
void EffectPresetColor(EffectTarget& t);      // 29
void EffectKeyTrail(EffectTarget& t);         // 30
// The music styles of effect 20.
void EffectMusicBars(EffectTarget& t);     // 0
void EffectMusicWave(EffectTarget& t);     // 1
void EffectMusicRipple(EffectTarget& t);   // 2
void EffectMusicCenter(EffectTarget& t);   // 3
void EffectMusicSparkle(EffectTarget& t);  // 4
void EffectMusicLevels(EffectTarget& t);   // 5
void EffectMusicColumns(EffectTarget& t);  // 6

}  // namespace keyboard_lights
