/*
 * Computes keyboard light animations one step at a time and writes each key's colour and alpha
 * into the target's frame. RunEffectStep picks the step for an effect id, while EffectDue says
 * whether enough ticks have passed for it. ResetEffect must come before SeedEffect, because it
 * wipes the glow, wheel indices and planes that the seeds fill. Key events enter through
 * TriggerReactiveEffect and music through PushMusicLevels; they leave marks in the shared state
 * that later steps pick up. The steps share one counter and one glow and wheel index per key, and
 * their meaning changes with the effect.
 */
#include "devices/keyboard_effects.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>

#include "device_core/light_effects.h"
#include "device_core/light_sequence.h"
#include "device_core/light_tables.h"

namespace keyboard_lights {

namespace {

constexpr BYTE kWheelSteps = kColorWheelHues;  // 192
constexpr BYTE kWaveSteps = kWaveCurveLength;  // 96
constexpr int kInvertedFull = 600;
constexpr int kCappedInverted = 500;
constexpr int kRippleKey = 51;
constexpr int kRippleFireLevel = 71;

// Guards g_random, whose state changes with each draw. The generator starts from seed 1, so a run
// draws the same sequence until SeedEffectRandom replaces the seed.
std::mutex g_randomLock;
std::minstd_rand g_random{1};
std::atomic<unsigned> g_randomDraws{0};

BYTE Level(const EffectTarget& t) { return BrightnessLevel(t.info.Light); }
// Multiplies and drops the low eight bits, so level 200 with value 128 gives 100. Full value falls
// just short of the level: 255 with 255 gives 254.
BYTE Scale(BYTE level, unsigned value) { return static_cast<BYTE>((level * std::min(value, 255u)) >> 8); }
bool Forward(const EffectTarget& t) { return t.info.Fx != 0; }

// An index of 192 or more yields a default triple instead of reading past the table.
// EffectScanLine counts on this when its indices run off the end of the wheel.
RgbTriple Wheel(unsigned c) { return c < kColorWheelHues ? ColorWheelTable[c] : RgbTriple{}; }
RgbTriple Fixed(const EffectTarget& t) { return RgbTriple{t.info.Red, t.info.Green, t.info.Blue}; }
RgbTriple Foreground(const EffectTarget& t) { return RgbTriple{t.audio.FgColorR, t.audio.FgColorG, t.audio.FgColorB}; }
RgbTriple Background(const EffectTarget& t) { return RgbTriple{t.audio.BkColorR, t.audio.BkColorG, t.audio.BkColorB}; }

BYTE& Counter(EffectTarget& t) { return t.engine.m_effect.m_effectCounter; }
BYTE& Secondary(EffectTarget& t) { return t.engine.m_effect.m_colorIndex; }
BYTE Glow(const EffectTarget& t, int k) { return t.engine.m_effect.m_glowLevel[k].load(std::memory_order_relaxed); }
// Clamping here lets callers add or subtract freely: 150 + 150 is stored as 255, and 3 - 5 as 0.
void SetGlow(EffectTarget& t, int k, int v) {
  t.engine.m_effect.m_glowLevel[k].store(static_cast<BYTE>(std::clamp(v, 0, 255)), std::memory_order_relaxed);
}
BYTE Cidx(const EffectTarget& t, int k) { return t.engine.m_effect.m_ledWheelIndex[k].load(std::memory_order_relaxed); }
// Only the low byte is kept and nothing wraps at 192, so callers that want to stay on the wheel
// must reduce the index first.
void SetCidx(EffectTarget& t, int k, int v) {
  t.engine.m_effect.m_ledWheelIndex[k].store(static_cast<BYTE>(v), std::memory_order_relaxed);
}
void Decay(EffectTarget& t, int k, int mode) { lighting::DecayGlow(t.engine.m_effect, static_cast<BYTE>(k), static_cast<BYTE>(mode)); }
int RandomWheel() { return EffectRandom(kColorWheelHues); }

void Put(EffectTarget& t, int k, RgbTriple c, BYTE alpha) {
  t.engine.m_frame.SetLedColor(k, LedColor{c.red, c.green, c.blue, alpha});
}
// colour(k): the wheel at the key's colour index with the multicolour flag, else the fixed colour.
RgbTriple EffectColor(const EffectTarget& t, int k) { return t.info.MultiColor != 0 ? Wheel(Cidx(t, k)) : Fixed(t); }
void PutGlowing(EffectTarget& t, int k) { Put(t, k, EffectColor(t, k), Scale(Level(t), Glow(t, k))); }

bool IsKey(BYTE k) { return k < kPositions; }
BYTE GridKeyAt(int column, int row) { return GridKey(KeyboardLightGrid, column, row); }

// Every key of the grid at (column, row), in column order.
template <class F>
void ForEachCell(F f) {
  for (int x = 0; x < kGridColumns; ++x)
    for (int y = 0; y < kGridRows; ++y)
      if (const BYTE k = GridKeyAt(x, y); IsKey(k)) f(x, y, k);
}
// The keys of the first n entries of the key order (none skipped).
template <class F>
void ForEachOrdered(int n, F f) {
  for (int i = 0; i < n; ++i)
    if (const BYTE k = KeyboardKeyOrder[i]; IsKey(k)) f(k);
}
// Grids are stored column by column, hence x * kGridRows + y. The first match wins, and column and
// row stay untouched when the position is out of range or absent.
bool FindCell(const BYTE* grid, int position, int& column, int& row) {
  if (position < 0 || position >= kPositions) return false;
  for (int x = 0; x < kGridColumns; ++x)
    for (int y = 0; y < kGridRows; ++y)
      if (grid[x * kGridRows + y] == position) {
        column = x;
        row = y;
        return true;
      }
  return false;
}
// In a plane the array index is the column and the bit number is the row, so row 6 is the value
// 64. Setting the cell in all four planes starts a front in every direction that EffectReactive
// moves.
void SetPlaneBit(EffectTarget& t, int column, int row) {
  for (auto& plane : t.state.planes) plane[column] |= static_cast<BYTE>(1u << row);
}
BYTE PlanesAt(const EffectTarget& t, int column) {
  BYTE v = 0;
  for (const auto& plane : t.state.planes) v |= plane[column];
  return v;
}

// --- Music.
// The inverted level v(L) and its capped form v'(L); 64-bit, so no level can overflow them.
std::int64_t Inverted(std::int64_t level) { return kInvertedFull - level * kInvertedFull / 2000; }
// Level 0 gives 600, 1000 gives 300 and 2000 gives 0. Louder input turns negative and comes out as
// 500, so the result is never below zero.
std::int64_t Capped(std::int64_t level) {
  const std::int64_t v = Inverted(level);
  return v < 0 ? kCappedInverted : v;
}
// Copying and then clearing makes each push count once. A step that runs before the next push sees
// zeros, which read as silence.
std::array<int, kMusicLevels> TakeLevels(EffectTarget& t) {
  const std::array<int, kMusicLevels> levels = t.state.musicLevels;
  t.state.musicLevels.fill(0);
  return levels;
}
// Sums of consecutive bands of levels from level 0, each divided by 3.
std::array<std::int64_t, 6> Bands(const std::array<int, kMusicLevels>& levels, const int (&widths)[6]) {
  std::array<std::int64_t, 6> bands{};
  // The index runs on from band to band, so the widths together must not exceed kMusicLevels;
  // nothing here checks it.
  int at = 0;
  for (int b = 0; b < 6; ++b) {
    std::int64_t sum = 0;
    for (int i = 0; i < widths[b]; ++i) sum += levels[at++];
    bands[b] = sum / 3;
  }
  return bands;
}
// Decay unless the guard neighbour (column, row) holds a key with at least threshold glow.
void GuardedDecay(EffectTarget& t, int k, int guardColumn, int guardRow, bool hasGuard, int threshold = 10) {
  // Holding a key's glow until its guard has dimmed makes a bar shrink from one end instead of
  // fading all at once. With no guard, or no key in the guard cell, the key decays straight away.
  if (hasGuard) {
    const BYTE g = GridKeyAt(guardColumn, guardRow);
    if (IsKey(g) && Glow(t, g) >= threshold) return;
  }
  Decay(t, k, 20);
}
// The drawing rule of the music styles: lit keys flash in the lit colour, others fade in it
// while their glow is above 9, else show the background. lit colour comes from a callable so that
// style 6 advances its wheel only when the colour is taken.
template <class LitColor>
void DrawMusicKey(EffectTarget& t, int k, bool lit, LitColor litColor) {
  const BYTE level = Level(t);
  if (lit) {
    // The full glow is stored as well as drawn, so that once the key is no longer lit it fades
    // from 255 through the middle branch.
    SetGlow(t, k, 255);
    Put(t, k, litColor(), Scale(level, 255));
  } else if (Glow(t, k) > 9) {
    Put(t, k, litColor(), Scale(level, Glow(t, k)));
  } else {
    Put(t, k, Background(t), level);
  }
}
std::int64_t Clamp64(std::int64_t v, std::int64_t lo, std::int64_t hi) { return std::clamp(v, lo, hi); }

}  // namespace

PositionMaps::PositionMaps() {
  for (auto& v : ledIndex) v.store(kNoKey);
  for (auto& v : keyIndex) v.store(kNoKey);
}

// Reseeding makes the following draws repeatable. The draw counter is left alone, so it keeps
// counting across seeds.
void SeedEffectRandom(unsigned seed) {
  std::lock_guard<std::mutex> lock(g_randomLock);
  g_random.seed(seed);
}

unsigned EffectRandomDraws() { return g_randomDraws.load(std::memory_order_relaxed); }

int EffectRandom(int modulo) {
  // A modulo of zero or less returns early, which avoids a division by zero and neither counts nor
  // uses up a draw.
  if (modulo <= 0) return 0;
  g_randomDraws.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(g_randomLock);
  return static_cast<int>(g_random() % static_cast<unsigned>(modulo));
}

// A membership test rather than a lookup: it hands back the key itself, not its index. Callers
// pass the result to IsKey, so kNotInOrder has to lie outside the valid positions.
BYTE FindKeyInOrder(BYTE key) {
  for (int i = 0; i < kKeyOrderKeys; ++i)
    if (KeyboardKeyOrder[i] == key) return key;
  return kNotInOrder;
}

int EffectThreshold(int effect, BYTE speed) {
  // Effects 26 and 27 borrow the rows of 4 and 23; other ids are clamped into the table. Speeds
  // above 4 use column 4, so effect 26 at speed 9 reads row 4, column 4.
  const int row = effect == 26 ? 4 : effect == 27 ? 23 : std::clamp(effect, 0, kEffectSpeedRows - 1);
  return KeyboardEffectSpeedTable[row][std::min<int>(speed, 4)];
}

namespace {
// From zero up, these are the ids without a case of their own in RunEffectStep, where the default
// plays a sequence. Giving one of them a case there means excluding it here, or it will run on
// every pass.
bool IsSequenceEffect(int effect) { return effect == 0 || effect == 28 || effect > 30; }
}  // namespace

// Must agree with EffectDue, which makes the same decision from a tick count: music needs 2 here
// and tickCount > 1 there.
int StepThreshold(int effect, BYTE speed) {
  if (IsSequenceEffect(effect)) return kEveryPass;
  if (effect == kEffectMusic) return 2;
  return EffectThreshold(effect, speed);
}

bool ReadsOutside(int effect) { return effect == kEffectMusic || effect == kEffectScreenColor; }

bool IsBlinkEffect(int effect) { return effect == 23 || effect == 27; }

bool EffectDue(int effect, BYTE speed, int tickCount) {
  if (IsSequenceEffect(effect)) return true;
  if (effect == kEffectMusic) return tickCount > 1;
  return tickCount >= EffectThreshold(effect, speed);
}

// Does no timing of its own, so calling it always advances the animation. Effects 6 and 25 share a
// step and differ only in how a key event marks the keys.
void RunEffectStep(EffectTarget& t, int effect, DWORD now) {
  lighting::LightEngineState& e = t.engine;
  switch (effect) {
    case 1: EffectWaveHorizontal(t); break;
    case 2: EffectSpectrumWave(t); break;
    case 3: lighting::EffectSpectrumCycle(e); break;
    case 4: EffectBreathing(t); break;
    case 5: EffectStatic(t); break;
    case 6: EffectReactiveGlow(t); break;
    case 7: EffectRipple(t); break;
    case 8: EffectReactiveRipple(t); break;
    case 9: EffectKeyRainbow(t); break;
    case 10: EffectWaveVertical(t); break;
    case 11: EffectCenterBurst(t); break;
    case 12: EffectRandomBreathing(t); break;
    case 13: EffectRain(t); break;
    case 14: EffectBounceBar(t); break;
    case 15: EffectGridWave(t); break;
    case 16: lighting::EffectOff(e); break;
    case 17: EffectWaveKeyOrder(t); break;
    case 18: EffectStarlight(t); break;
    case 19: EffectFireworks(t); break;
    case 20: EffectMusic(t); break;
    case 21: EffectCustom(t); break;
    case 22: EffectScreenColor(t); break;
    case 23: lighting::EffectBlink(e, now); break;
    case 24: EffectScanLine(t); break;
    case 25: EffectReactiveGlow(t); break;
    case 26: lighting::EffectBreathingFourColors(e); break;
    case 27: lighting::EffectBlinkFourColors(e, now); break;
    case 29: EffectPresetColor(t); break;
    case 30: EffectKeyTrail(t); break;
    default: lighting::PlayLightSequence(e, now); break;
  }
}

// --- Reset and seeds.

void ResetMusicBuffers(KeyboardEffectState& state) {
  state.musicLevels.fill(0);
  // Latches start set, so EffectMusicSparkle first has to find a column's bottom key dim before it
  // may light that column.
  state.columnLatch.fill(1);
}

// Phases, held-key flags, the secondary counter and the ripple accumulator are not touched and
// carry over into the next effect.
void ResetEffect(EffectTarget& t) {
  Counter(t) = 0;
  t.state.stage = 0;
  for (int k = 0; k < kPositions; ++k) {
    SetGlow(t, k, 0);
    SetCidx(t, k, 0);
    t.state.reactive[k] = 0;
  }
  for (auto& plane : t.state.planes) plane.fill(0);
  ResetMusicBuffers(t.state);
}

void SeedEffect(EffectTarget& t, int effect) {
  switch (effect) {
    case 11: SeedCenterBar(t); break;
    case 12: SeedDiagonalPhases(t); break;
    case 13: SeedRainPhases(t); break;
    case 14: SeedBounceBar(t); break;
    // Every effect without a seed of its own gets the rainbow indices. EffectKeyRainbow and the
    // sparkle music style draw from them directly.
    default: SeedKeyRainbow(t); break;
  }
}

// Gives neighbouring positions well separated colours: 33, 66, 99, 132, 165, then 198 wraps to 6.
// As 33 and 192 share the factor 3, the indices repeat after 64 positions.
void SeedKeyRainbow(EffectTarget& t) {
  int s = 0;
  for (int k = 0; k < kPositions; ++k) {
    s = (s + 33) % kWheelSteps;
    SetCidx(t, k, s);
  }
}

void SeedDiagonalPhases(EffectTarget& t) {
  for (int x = 0; x < kGridColumns; ++x) {
    int p = 192 - 8 * x;
    for (int y = 0; y < kGridRows; ++y) {
      // Steps back 35 per row, wrapping modulo 193. Column 0 runs 157, 122, 87, 52, 17 and would
      // go on to 175; each further column starts 8 lower, which tilts the pattern into diagonals.
      p = p < 35 ? p + 158 : p - 35;
      if (const BYTE k = GridKeyAt(x, y); IsKey(k)) {
        t.state.phase[k] = static_cast<BYTE>(p);
        SetCidx(t, k, 7 * x);
      }
    }
  }
}

// For EffectRain the glow byte holds a position in the pulse curve, not a brightness, so the seed
// table sets where each key starts in its pulse.
void SeedRainPhases(EffectTarget& t) {
  ForEachCell([&](int x, int y, BYTE k) {
    SetGlow(t, k, RainSeedTable[x][y]);
    SetCidx(t, k, 7 * x);
  });
}

void SeedBounceBar(EffectTarget& t) { SetPlaneBit(t, 1, 0); }
void SeedCenterBar(EffectTarget& t) { SetPlaneBit(t, 9, 6); }

// --- Ripple planes.

void EffectRunningLight(EffectTarget& t) {
  for (int x = 0; x < kGridColumns; ++x) {
    const BYTE bits = PlanesAt(t, x);
    for (int y = 0; y < kGridRows; ++y) {
      const BYTE k = GridKeyAt(x, y);
      if ((bits & (1u << y)) == 0 || !IsKey(k)) continue;
      SetGlow(t, k, 255);
      if (t.info.MultiColor != 0) SetCidx(t, k, RandomWheel());
    }
  }
}

// Grows a diamond-shaped front, one plane per diagonal direction. A bit moves to the next column
// in its own row and to the next row in its own column; bits pushed past the planes' edges are
// lost, so a front dies out by itself.
void EffectReactive(EffectTarget& t) {
  auto up = [](BYTE v) { return static_cast<BYTE>(v >> 1); };
  auto down = [](BYTE v) { return static_cast<BYTE>(v << 1); };
  auto& p1 = t.state.planes[0];
  auto& p2 = t.state.planes[1];
  auto& p3 = t.state.planes[2];
  auto& p4 = t.state.planes[3];
  p1[0] = up(p1[0]);
  p4[0] = down(p4[0]);
  // Ascending order matters: column x - 1 has already been shifted when it receives the bits of x,
  // so they move once only. Value 8 in column 5 of the first plane becomes 8 in column 4 and 4 in
  // column 5.
  for (int x = 1; x < kGridColumns; ++x) {
    p1[x - 1] |= p1[x];
    p1[x] = up(p1[x]);
    p4[x - 1] |= p4[x];
    p4[x] = down(p4[x]);
  }
  const int last = kGridColumns - 1;
  p2[last] = up(p2[last]);
  p3[last] = down(p3[last]);
  // These two planes travel towards higher columns, so the walk is reversed for the same reason.
  for (int x = last - 1; x >= 0; --x) {
    p2[x + 1] |= p2[x];
    p2[x] = up(p2[x]);
    p3[x + 1] |= p3[x];
    p3[x] = down(p3[x]);
  }
}

// Despite the name, only two planes are emptied. The other two slide one column left and right
// with their rows unchanged, so a press sends two lights along its own row.
void ClearBitPlanes(EffectTarget& t) {
  t.state.planes[0].fill(0);
  t.state.planes[2].fill(0);
  auto& p4 = t.state.planes[3];
  auto& p2 = t.state.planes[1];
  const int last = kGridColumns - 1;
  // Each column is read before it is overwritten, so this copy must ascend and the one for p2 must
  // descend; otherwise one value would smear across the whole plane.
  for (int x = 1; x < kGridColumns; ++x) p4[x - 1] = p4[x];
  p4[last] = 0;
  for (int x = last; x >= 1; --x) p2[x] = p2[x - 1];
  p2[0] = 0;
}

// --- Triggers.

void TriggerReactiveEffect(EffectTarget& t, int position, int type) {
  // Only these four selections react to keys; with any other, the event is dropped.
  switch (t.info.SelectItem) {
    case 25: TriggerCross(t, position, type); break;
    case 7: TriggerRipple(t, position, type); break;
    case 6: TriggerKeyGlow(t, position, type); break;
    case 8: TriggerWaveFromKey(t, position, type); break;
    default: break;
  }
}

// Only a press starts a ripple. PushMusicLevels and EffectFireworks also call this with kRippleKey
// to start one without a key event.
void TriggerRipple(EffectTarget& t, int position, int type) {
  int x = 0, y = 0;
  if (type == kKeyPress && FindCell(KeyboardLightGrid, position, x, y)) SetPlaneBit(t, x, y);
}

void TriggerWaveFromKey(EffectTarget& t, int position, int type) {
  const BYTE* grid = t.keyLightLayout == 5 ? KeyboardLightGridAlt : KeyboardLightGrid;
  int x = 0, y = 0;
  if (type == kKeyPress && FindCell(grid, position, x, y)) SetPlaneBit(t, x, y);
}

void TriggerKeyGlow(EffectTarget& t, int position, int type) {
  if (position < 0 || position >= kPositions) return;
  // The event type is stored unchanged as the key's state, which EffectReactiveGlow reads as 1 for
  // rising and 2 for fading. A release therefore also relights the key and gives it a new colour.
  t.state.reactive[position] = static_cast<BYTE>(type);
  SetGlow(t, position, 255);
  SetCidx(t, position, RandomWheel());
}

namespace {
// Offsets from the key, with the glow added on press and removed on release. The set of offsets is
// symmetric, which LightNeighbour needs to search backwards from a cell to the keys that cover it.
struct CrossCell {
  int dx, dy, gain, loss;
};
// The neighbourhood of a pressed key: the four closest, the ring of eight around them, the two
// keys two columns away.
constexpr CrossCell kCross[] = {
    {0, -1, 150, 15}, {0, 1, 150, 15}, {-1, 0, 150, 15}, {1, 0, 150, 15},
    {0, -2, 90, 90},  {0, 2, 90, 90},  {-1, -1, 90, 90}, {1, -1, 90, 90}, {-1, 1, 90, 90}, {1, 1, 90, 90},
    {-2, 0, 60, 90},  {2, 0, 60, 90},
};
}  // namespace

// Tells whether a held key other than position covers this cell. The key being released must be
// left out, since its pressed flag is still set when TriggerCross asks.
int LightNeighbour(const KeyboardEffectState& state, int column, int row, int position) {
  auto held = [&](int x, int y) {
    const BYTE k = GridKeyAt(x, y);
    return IsKey(k) && k != position && state.pressed[k] != 0;
  };
  if (held(column, row)) return 1;
  for (const CrossCell& c : kCross)
    if (held(column + c.dx, row + c.dy)) return 1;
  return 0;
}

void TriggerCross(EffectTarget& t, int position, int type) {
  int x = 0, y = 0;
  if (!FindCell(KeyboardLightGrid, position, x, y)) return;
  if (type == kKeyPress) {
    t.state.pressed[position] = 1;
    t.state.reactive[position] = 1;
    SetGlow(t, position, 255);
    for (const CrossCell& c : kCross) {
      // Offsets can point outside the grid near an edge, so this relies on GridKeyAt returning a
      // value that IsKey rejects there.
      const BYTE n = GridKeyAt(x + c.dx, y + c.dy);
      if (!IsKey(n)) continue;
      SetGlow(t, n, Glow(t, n) + c.gain);
      t.state.reactive[n] = 1;
    }
  } else if (type == kKeyRelease) {
    for (const CrossCell& c : kCross) {
      const BYTE n = GridKeyAt(x + c.dx, y + c.dy);
      // A cell still covered by another held key keeps its glow and state, so releasing one of two
      // close keys does not dim the area they share.
      if (!IsKey(n) || LightNeighbour(t.state, x + c.dx, y + c.dy, position) != 0) continue;
      SetGlow(t, n, Glow(t, n) - c.loss);
      t.state.reactive[n] = 2;
    }
    if (LightNeighbour(t.state, x, y, position) != 1) t.state.reactive[position] = 2;
    t.state.pressed[position] = 0;
  }
}

void PushMusicLevels(EffectTarget& t, int effect, const int* levels, int count) {
  // A null pointer counts as no levels and extra entries are ignored. Missing entries become 0, so
  // nothing of the previous push survives.
  const int n = levels == nullptr ? 0 : std::clamp(count, 0, kMusicLevels);
  for (int i = 0; i < kMusicLevels; ++i) t.state.musicLevels[i] = i < n ? levels[i] : 0;
  if (effect != kEffectMusic || t.audio.AudioMode != 2) return;
  // The ripple style uses up the levels here, per push, instead of in its step. For other effects
  // and styles they stay stored until a step takes them.
  const std::array<int, kMusicLevels> taken = TakeLevels(t);
  std::int64_t sum = 0;
  for (int level : taken) sum += Capped(level);
  const std::int64_t m = sum / kMusicLevels;
  // Silence averages 600 and adds 0. With all levels at 1000 the average is 300, which adds 25 -
  // 12 = 13, so the sixth push reaches 78, passes 71 and fires a ripple.
  const std::int64_t add = Clamp64(25 - m * 25 / kInvertedFull, -1000, 1000);
  t.state.rippleAccumulator = static_cast<int>(Clamp64(t.state.rippleAccumulator + add, -1000000, 1000000));
  if (t.state.rippleAccumulator >= kRippleFireLevel) {
    t.state.rippleAccumulator = 0;
    TriggerRipple(t, kRippleKey, kKeyPress);
  }
}

// --- Steps.

void EffectWaveHorizontal(EffectTarget& t) {
  const BYTE level = Level(t);
  if (t.info.MultiColor != 0) {
    Counter(t) = lighting::NextRampStep(Forward(t), kWheelSteps, Counter(t), 1);
    int c = (Counter(t) + 1) % kWheelSteps;
    for (int x = 0; x < kGridColumns; ++x, c = (c + 7) % kWheelSteps)
      for (int y = 0; y < kGridRows; ++y)
        if (const BYTE k = GridKeyAt(x, y); IsKey(k)) Put(t, k, Wheel(c), level);
  } else {
    Counter(t) = lighting::NextRampStep(Forward(t), kWaveSteps, Counter(t), 1);
    int w = (Counter(t) + 1) % kWaveSteps;
    for (int x = 0; x < kGridColumns; ++x, w = (w + 7) % kWaveSteps)
      for (int y = 0; y < kGridRows; ++y)
        if (const BYTE k = GridKeyAt(x, y); IsKey(k)) Put(t, k, Fixed(t), Scale(level, WaveCurveTable[w]));
  }
}

void EffectSpectrumWave(EffectTarget& t) {
  const BYTE level = Level(t);
  if (t.info.MultiColor != 0) {
    Counter(t) = lighting::NextRampStep(Forward(t), kWheelSteps, Counter(t), 1);
    int c = Counter(t);
    for (int x = 0; x < kGridColumns; ++x, c = (c + 2) % kWheelSteps)
      for (int y = 0; y < kGridRows; ++y)
        if (const BYTE k = GridKeyAt(x, y); IsKey(k)) Put(t, k, Wheel(c), level);
  } else {
    Counter(t) = lighting::NextRampStep(Forward(t), kWaveSteps, Counter(t), 1);
    // The first column uses the counter without reducing it, so this depends on NextRampStep
    // returning a value below the length it was given.
    int w = Counter(t);
    for (int x = 0; x < kGridColumns; ++x, w = (w + 1) % kWaveSteps)
      for (int y = 0; y < kGridRows; ++y)
        if (const BYTE k = GridKeyAt(x, y); IsKey(k)) Put(t, k, Fixed(t), Scale(level, KeyPulseCurve[w]));
  }
}

void EffectBreathing(EffectTarget& t) {
  // The >= test also catches a larger counter left by another effect, which would otherwise index
  // past the ramp.
  Counter(t) = static_cast<BYTE>(Counter(t) + 1 >= kBreathingRampLength ? 0 : Counter(t) + 1);
  const BYTE a = Scale(Level(t), BreathingRampTable[Counter(t)]);
  ForEachCell([&](int x, int, BYTE k) { Put(t, k, t.info.MultiColor != 0 ? Wheel(7 * x) : Fixed(t), a); });
}

void EffectStatic(EffectTarget& t) {
  const BYTE level = Level(t);
  if (t.info.MultiColor != 0) {
    for (int r = 0; r < kSquareGridRows; ++r)
      for (int i = 0; i < KeyboardSquareGridLength[r]; ++i) Put(t, KeyboardSquareGrid[r][i], Wheel(12 * (r + 1)), level);
  } else {
    for (int k = 0; k < kPositions; ++k) Put(t, k, Fixed(t), level);
  }
}

// A neighbour raised to 150 by TriggerCross climbs by 15 for seven steps to 255, spends one step
// switching to state 2, then fades by 5 for 51 steps. State 2 is kept at zero, where the clamp
// holds the glow.
void EffectReactiveGlow(EffectTarget& t) {
  for (int k = 0; k < kPositions; ++k) {
    if (t.state.reactive[k] == 1) {
      if (Glow(t, k) == 255)
        t.state.reactive[k] = 2;
      else
        SetGlow(t, k, Glow(t, k) + 15);
    } else if (t.state.reactive[k] == 2) {
      SetGlow(t, k, Glow(t, k) - 5);
    }
    PutGlowing(t, k);
  }
}

void EffectRipple(EffectTarget& t) {
  EffectRunningLight(t);
  EffectReactive(t);
  for (int k = 0; k < kPositions; ++k) {
    Decay(t, k, t.info.SelectItem);
    // Every key's index advances on each step, lit or not, so a trail changes colour as it fades.
    SetCidx(t, k, lighting::NextRampStep(true, kWheelSteps, Cidx(t, k), 7));
    PutGlowing(t, k);
  }
}

void EffectReactiveRipple(EffectTarget& t) {
  EffectRunningLight(t);
  ClearBitPlanes(t);
  for (int k = 0; k < kPositions; ++k) {
    Decay(t, k, t.info.SelectItem);
    PutGlowing(t, k);
  }
}

void EffectKeyRainbow(EffectTarget& t) {
  const BYTE level = Level(t);
  for (int k = 0; k < kPositions; ++k) {
    SetCidx(t, k, Cidx(t, k) + 1 >= kWheelSteps ? 0 : Cidx(t, k) + 1);
    Put(t, k, Wheel(Cidx(t, k)), level);
  }
}

void EffectWaveVertical(EffectTarget& t) {
  // One form only: the wheel wave, whatever the multicolour flag.
  const BYTE level = Level(t);
  Counter(t) = lighting::NextRampStep(Forward(t), kWheelSteps, Counter(t), 1);
  int c = (Counter(t) + 1) % kWheelSteps;
  for (int y = 0; y < kGridRows; ++y, c = (c + 24) % kWheelSteps)
    for (int x = 0; x < kGridColumns; ++x)
      if (const BYTE k = GridKeyAt(x, y); IsKey(k)) Put(t, k, Wheel(c), level);
}

namespace {
void DecayAndShowAll(EffectTarget& t, int mode) {
  for (int k = 0; k < kPositions; ++k) {
    Decay(t, k, mode);
    PutGlowing(t, k);
  }
}
}  // namespace

void EffectCenterBurst(EffectTarget& t) {
  const BYTE v = PlanesAt(t, 9);
  // A column value of exactly 1 or 64 means the front in column 9 has come down to that end row
  // alone. Setting the cell in all planes there sends a new front back the other way.
  if (v == 1) SetPlaneBit(t, 9, 0);
  if (v == 64) SetPlaneBit(t, 9, 6);
  // The planes move on every second step, the first time on the third step after a reset, while
  // the decay below runs on each step.
  if (t.state.stage > 1) {
    t.state.stage = 0;
    EffectRunningLight(t);
    EffectReactive(t);
  }
  ++t.state.stage;
  DecayAndShowAll(t, t.info.SelectItem);
}

void EffectRandomBreathing(EffectTarget& t) {
  const BYTE level = Level(t);
  ForEachOrdered(kKeyOrderLength, [&](BYTE k) {
    // A new colour is picked only when the pulse starts over, so a key keeps one colour through a
    // whole pulse. Testing before the table read also catches a seeded phase beyond the curve.
    int p = t.state.phase[k] + 1;
    if (p >= kKeyPulseLength) {
      p = 0;
      SetCidx(t, k, RandomWheel());
    }
    t.state.phase[k] = static_cast<BYTE>(p);
    Put(t, k, EffectColor(t, k), Scale(level, KeyPulseCurve[p]));
  });
}

void EffectRain(EffectTarget& t) {
  const BYTE level = Level(t);
  ForEachOrdered(kKeyOrderWalked, [&](BYTE k) {
    int g = Glow(t, k) + 2;
    if (g >= kKeyPulseLength) {
      g = 0;
      SetCidx(t, k, RandomWheel());
    }
    SetGlow(t, k, g);
    Put(t, k, EffectColor(t, k), Scale(level, KeyPulseCurve[g]));
  });
}

void EffectBounceBar(EffectTarget& t) {
  // The front runs between opposite corners. When only the corner's row bit is left in the end
  // column, the front has arrived, and setting that cell in all planes launches it back.
  if (PlanesAt(t, 1) == 1) SetPlaneBit(t, 1, 0);
  if (PlanesAt(t, kGridColumns - 1) == 64) SetPlaneBit(t, kGridColumns - 1, 6);
  EffectRunningLight(t);
  EffectReactive(t);
  ForEachOrdered(kKeyOrderWalked, [&](BYTE k) {
    Decay(t, k, t.info.SelectItem);
    PutGlowing(t, k);
  });
}

void EffectGridWave(EffectTarget& t) {
  const BYTE level = Level(t);
  Counter(t) = lighting::NextRampStep(Forward(t), kWheelSteps, Counter(t), 1);
  int c = Counter(t);
  for (int r = 0; r < kSquareGridRows; ++r) {
    c = (c + 7) % kWheelSteps;
    for (int i = 0; i < KeyboardSquareGridLength[r]; ++i)
      if (const BYTE k = FindKeyInOrder(KeyboardSquareGrid[r][i]); IsKey(k)) Put(t, k, Wheel(c), level);
  }
}

void EffectWaveKeyOrder(EffectTarget& t) {
  const BYTE level = Level(t);
  if (t.info.MultiColor != 0) {
    Counter(t) = lighting::NextRampStep(Forward(t), kWheelSteps, Counter(t), 1);
    int c = Counter(t);
    ForEachOrdered(kKeyOrderWalked, [&](BYTE k) {
      Put(t, k, Wheel(c), level);
      // The colour advances only for entries that are keys, so gaps in the key order leave no jump
      // in the wave.
      c = (c + 5) % kWheelSteps;
    });
  } else {
    Counter(t) = lighting::NextRampStep(Forward(t), kWaveSteps, Counter(t), 1);
    int w = Counter(t);
    ForEachOrdered(kKeyOrderWalked, [&](BYTE k) {
      Put(t, k, Fixed(t), Scale(level, WaveCurveTable[w]));
      w = (w + 5) % kWaveSteps;
    });
  }
}

void EffectStarlight(EffectTarget& t) {
  for (int i = 0; i < 6; ++i) {
    // A slot beyond the key table lights nothing, and the same key may be drawn twice, so a step
    // lights between none and six keys.
    const BYTE s = StarlightSlotTable[EffectRandom(kStarlightSlots)];
    const BYTE k = s < kStarlightKeys ? StarlightKeyTable[s] : kNoKey;
    if (!IsKey(k)) continue;
    SetCidx(t, k, RandomWheel());
    SetGlow(t, k, 255);
  }
  DecayAndShowAll(t, 18);
}

void EffectFireworks(EffectTarget& t) {
  // Stages run in a circle: table bursts, 31 steps of key pairs, a ripple trigger, the spreading
  // ripple, then a wait for it to fade. The shared counter indexes the first two, so it is zeroed
  // on the way out of each.
  BYTE& counter = Counter(t);
  auto light = [&](BYTE k) {
    if (!IsKey(k)) return;
    SetGlow(t, k, 255);
    if (t.info.MultiColor != 0) SetCidx(t, k, RandomWheel());
  };
  if (t.state.stage > 4) t.state.stage = 0;
  switch (t.state.stage) {
    case 0:
      // The counter is shared with the other modes: a row past the table starts the burst again.
      if (counter >= kFireworksBurstRows) counter = 0;
      for (int i = 0; i < FireworksBurstTableLength[counter]; ++i) light(FireworksBurstTable[counter][i]);
      if (++counter >= kFireworksBurstRows) {
        counter = 0;
        t.state.stage = 1;
      }
      break;
    case 1:
      if (counter <= 30) {
        light(FireworksPairTable[counter % kFireworksPairs][0]);
        light(FireworksPairTable[counter % kFireworksPairs][1]);
        ++counter;
      } else if (Glow(t, 52) == 0) {
        counter = 0;
        t.state.stage = 2;
      }
      break;
    case 2:
      TriggerRipple(t, kRippleKey, kKeyPress);
      t.state.stage = 3;
      break;
    case 3:
      EffectRunningLight(t);
      EffectReactive(t);
      // Position 115 acts as the sensor for the ripple's arrival. It is tested before the decay at
      // the end of the step, while a freshly lit key still reads 255.
      if (Glow(t, 115) != 0) t.state.stage = 4;
      break;
    default:
      if (Glow(t, 115) == 0) {
        t.state.stage = 0;
        counter = 0;
      }
      break;
  }
  DecayAndShowAll(t, t.info.SelectItem);
}

void EffectMusic(EffectTarget& t) {
  switch (t.audio.AudioMode) {
    case 0: EffectMusicBars(t); break;
    case 1: EffectMusicWave(t); break;
    case 2: EffectMusicRipple(t); break;
    case 3: EffectMusicCenter(t); break;
    case 4: EffectMusicSparkle(t); break;
    case 5: EffectMusicLevels(t); break;
    case 6: EffectMusicColumns(t); break;
    default: break;
  }
}

// The colours already in the frame are the picture itself, so only the alpha is rewritten; this is
// how a brightness change reaches them.
void EffectCustom(EffectTarget& t) {
  const BYTE level = Level(t);
  for (int k = 0; k < kPositions; ++k) {
    LedColor c = t.engine.m_frame.GetLedColor(k);
    c.alpha = level;
    t.engine.m_frame.SetLedColor(k, c);
  }
}

void EffectScreenColor(EffectTarget& t) {
  // Red sits in the lowest byte, so 0x00FF8000 gives red 0, green 128 and blue 255. Without a
  // callback the value is 0, which draws black.
  const DWORD bgr = t.screenColor != nullptr ? t.screenColor() : 0;
  const RgbTriple c{static_cast<BYTE>(bgr), static_cast<BYTE>(bgr >> 8), static_cast<BYTE>(bgr >> 16)};
  const BYTE level = Level(t);
  for (int k = 0; k < kPositions; ++k) Put(t, k, c, level);
}

void EffectScanLine(EffectTarget& t) {
  Counter(t) = lighting::NextRampStep(Forward(t), kScanLineRows, Counter(t), 1);
  const int row = Counter(t) < kScanLineRows ? Counter(t) : 0;
  for (int i = 0; i < ScanLineTableLength[row]; ++i) {
    const BYTE k = ScanLineTable[row][i];
    // The loop below ages these keys in the same step, so a new row is first shown at glow 250 and
    // wheel index 3.
    SetGlow(t, k, 255);
    SetCidx(t, k, 0);
  }
  const BYTE level = Level(t);
  for (int k = 0; k < kPositions; ++k) {
    if (Glow(t, k) != 0) SetGlow(t, k, Glow(t, k) - 5);
    // Stopping at 255 keeps a faded key from wrapping round to the start of the wheel. A key lit
    // at index 0 reaches 192 on its 64th step, where Wheel has no colour left; this replaces the
    // glow as the fade in the multicolour form.
    if (Cidx(t, k) != 255) SetCidx(t, k, static_cast<BYTE>(Cidx(t, k) + 3));
    if (t.info.MultiColor != 0)
      Put(t, k, Wheel(Cidx(t, k)), level);
    else
      Put(t, k, Fixed(t), Scale(level, Glow(t, k)));
  }
}

void EffectPresetColor(EffectTarget& t) {
  switch (t.info.ZZCCLedMode) {
    case 1: Counter(t) = 25; break;
    case 2: Counter(t) = 70; break;
    case 3: Counter(t) = 95; break;
    default: Counter(t) = 174; break;
  }
  const RgbTriple c = Wheel(Counter(t));
  const BYTE level = Level(t);
  for (int k = 0; k < kPositions; ++k) Put(t, k, c, level);
}

void EffectKeyTrail(EffectTarget& t) {
  BYTE& counter = Counter(t);
  const int last = kKeyTrailLength - 1;  // 90
  // The counter may come from another effect with a longer range, and it indexes the path
  // directly.
  if (counter > last) counter = static_cast<BYTE>(last);
  auto light = [&] {
    if (const BYTE k = KeyTrailPath[counter]; IsKey(k)) SetGlow(t, k, 254);
  };
  // The step that jumps back to the other end lights nothing, so there is a pause of one step
  // between two runs.
  if (Forward(t)) {
    if (counter < last) {
      light();
      ++counter;
    } else {
      counter = 0;
    }
  } else if (counter > 0) {
    light();
    --counter;
  } else {
    counter = static_cast<BYTE>(last);
  }
  ForEachOrdered(kKeyOrderLength, [&](BYTE k) {
    Decay(t, k, 30);
    PutGlowing(t, k);
  });
}

// --- Music styles.

void EffectMusicBars(EffectTarget& t) {
  const auto L = TakeLevels(t);
  Counter(t) = lighting::NextRampStep(Forward(t), kWheelSteps, Counter(t), 1);
  int c = Counter(t);
  for (int x = 0; x < kGridColumns; ++x) {
    // Level 0 gives 7, 1000 gives 4 and 2000 gives 1, and rows from that number up are lit. The
    // uncapped form lets louder input go negative and fill the whole column.
    const std::int64_t top = (Inverted(L[x]) + 100) * 6 / kInvertedFull;
    c = (c + 10) % kWheelSteps;
    for (int y = 0; y < kGridRows; ++y) {
      const BYTE k = GridKeyAt(x, y);
      if (!IsKey(k)) continue;
      GuardedDecay(t, k, x, y - 1, y > 0);
      DrawMusicKey(t, k, y >= top, [&] { return t.audio.SevenColorFlags != 0 ? Wheel(c) : Foreground(t); });
    }
  }
}

void EffectMusicWave(EffectTarget& t) {
  const auto L = TakeLevels(t);
  Counter(t) = lighting::NextRampStep(Forward(t), kWheelSteps, Counter(t), 1);
  Secondary(t) = lighting::NextRampStep(Forward(t), kMusicLevels, Secondary(t), 1);
  // The left half reads a level that shifts by 3 per row and rotates by one each step, while the
  // right half has a fixed level per row.
  int o = Secondary(t) % kMusicLevels;
  for (int y = 0; y < kGridRows; ++y) {
    o = (o + 3) % kMusicLevels;
    const std::int64_t tL = (Capped(L[o]) + 100) * 12 / kInvertedFull;
    const std::int64_t tR = (Capped(L[2 * y + 1]) + 100) * 12 / kInvertedFull;
    int c = Counter(t);
    for (int x = 0; x < kGridColumns; ++x) {
      c = (c + 7) % kWheelSteps;
      const BYTE k = GridKeyAt(x, y);
      if (!IsKey(k)) continue;
      bool lit;
      // Both halves grow outwards from columns 8 and 9. At level 1000 both thresholds are 8, which
      // lights column 8 on the left and 9 to 13 on the right. The guards are the outer neighbours,
      // so the bars shrink back to the middle.
      if (x <= 8) {
        GuardedDecay(t, k, x - 1, y, x > 0);
        lit = x >= tL;
      } else {
        GuardedDecay(t, k, x + 1, y, x < 21);
        lit = x - 9 <= 12 - tR;
      }
      DrawMusicKey(t, k, lit, [&] { return t.audio.SevenColorFlags != 0 ? Wheel(c) : Foreground(t); });
    }
  }
}

// Takes no levels, because PushMusicLevels has already turned them into ripples; this only moves
// and draws them.
void EffectMusicRipple(EffectTarget& t) {
  EffectRunningLight(t);
  EffectReactive(t);
  const BYTE level = Level(t);
  for (int k = 0; k < kPositions; ++k) {
    Decay(t, k, t.info.SelectItem);
    SetCidx(t, k, lighting::NextRampStep(true, kWheelSteps, Cidx(t, k), 9));
    if (Glow(t, k) > 9)
      Put(t, k, t.audio.SevenColorFlags != 0 ? Wheel(Cidx(t, k)) : Foreground(t), Scale(level, Glow(t, k)));
    else
      Put(t, k, Background(t), level);
  }
}

void EffectMusicCenter(EffectTarget& t) {
  const auto L = TakeLevels(t);
  std::int64_t sum = 0;
  for (int level : L) sum += Capped(level);
  const std::int64_t m = sum / kMusicLevels;
  // Louder music gives a smaller s, hence more lit rows but slower colour movement. An average of
  // 600 gives 20 and no lit row; 300 gives 10, so rows 0 to 9 are lit.
  const int s = static_cast<int>(Clamp64(m * 20 / kInvertedFull, 0, 20));
  Counter(t) = lighting::NextRampStep(Forward(t), kWheelSteps, Counter(t), static_cast<BYTE>(s));
  int c = Counter(t) % kWheelSteps;
  const BYTE level = Level(t);
  for (int r = 0; r < kSquareGridRows; ++r) {
    c = (c + 9) % kWheelSteps;
    for (int i = 0; i < KeyboardSquareGridLength[r]; ++i) {
      const BYTE k = FindKeyInOrder(KeyboardSquareGrid[r][i]);
      if (!IsKey(k)) continue;
      // The frame remembers the last colour of a key, so a row that is no longer lit fades in that
      // colour with only its alpha changing.
      LedColor colour = t.engine.m_frame.GetLedColor(k);
      if (r < 20 - s) {
        SetGlow(t, k, 255);
        const RgbTriple w = Wheel(c);
        colour = LedColor{w.red, w.green, w.blue, 0};
      } else {
        Decay(t, k, 0);
      }
      colour.alpha = Scale(level, Glow(t, k));
      t.engine.m_frame.SetLedColor(k, colour);
    }
  }
}

void EffectMusicSparkle(EffectTarget& t) {
  const auto L = TakeLevels(t);
  Counter(t) = lighting::NextRampStep(Forward(t), kWheelSteps, Counter(t), 1);
  int o = Secondary(t) % kMusicLevels;
  for (int x = 0; x < kGridColumns; ++x) {
    o = (o + 1) % kMusicLevels;
    const std::int64_t top = (Inverted(L[o]) + 100) * 6 / kInvertedFull;
    const BYTE bottom = GridKeyAt(x, kGridRows - 1);
    if (!IsKey(bottom)) continue;
    for (int y = 0; y < kGridRows; ++y) {
      const BYTE k = GridKeyAt(x, y);
      if (!IsKey(k)) continue;
      // Tested again for every key, so while the bottom key is dim all rows from top down are set.
      // The bottom key then glows itself and keeps the latch closed until the column has faded.
      if (t.state.columnLatch[x] != 0 && Glow(t, bottom) < 10) t.state.columnLatch[x] = 0;
      GuardedDecay(t, k, x, y - 1, y > 0, 5);
      DrawMusicKey(t, k, false, [&] { return t.audio.SevenColorFlags != 0 ? Wheel(Cidx(t, k)) : Foreground(t); });
      if (y >= top && t.state.columnLatch[x] == 0) {
        // The key was already drawn above, so this glow becomes visible on the next step.
        SetGlow(t, k, 255);
        t.state.columnLatch[x] = 1;
      }
    }
  }
}

void EffectMusicLevels(EffectTarget& t) {
  const auto L = TakeLevels(t);
  static constexpr int kWidths[6] = {2, 3, 3, 4, 5, 7};
  const auto bands = Bands(L, kWidths);
  Counter(t) = lighting::NextRampStep(Forward(t), kWheelSteps, Counter(t), 1);
  for (int y = 0; y < kGridRows; ++y) {
    // Row 0 shows the last band and row 5 the first, so the grid may have at most six rows. A band
    // value of 1000 gives 23 - 15 = 8, lighting columns 0 to 8.
    const std::int64_t top = 23 - (Capped(bands[5 - y]) + 100) * 23 / kInvertedFull;
    int c = Counter(t);
    for (int x = 0; x < kGridColumns; ++x) {
      c = (c + 3) % kWheelSteps;
      const BYTE k = GridKeyAt(x, y);
      if (!IsKey(k)) continue;
      GuardedDecay(t, k, x + 1, y, x < 21);
      DrawMusicKey(t, k, x <= top, [&] { return t.audio.SevenColorFlags != 0 ? Wheel(c) : Foreground(t); });
    }
  }
}

void EffectMusicColumns(EffectTarget& t) {
  const auto L = TakeLevels(t);
  static constexpr int kWidths[6] = {2, 2, 3, 4, 5, 5};
  const auto bands = Bands(L, kWidths);
  Counter(t) = lighting::NextRampStep(Forward(t), kWheelSteps, Counter(t), 1);
  for (int y = 0; y < kGridRows; ++y) {
    const std::int64_t top = Capped(bands[y]) * 23 / kInvertedFull;
    int c = Counter(t);
    auto colour = [&] {
      if (t.audio.SevenColorFlags == 0) return Foreground(t);
      c = (c + 2) % kWheelSteps;
      return Wheel(c);
    };
    for (int x = 0; x < kGridColumns; ++x) {
      const BYTE k = GridKeyAt(x, y);
      if (!IsKey(k)) continue;
      bool lit;
      // Odd rows grow from the left and even rows from the right. A band value of 1000 gives top
      // 11, so odd rows light columns 0 to 12 and even rows light from column 11 on.
      if (y % 2 == 1) {
        GuardedDecay(t, k, x + 1, y, x < 21);
        lit = x <= 23 - top;
      } else {
        GuardedDecay(t, k, x - 1, y, x > 1);
        lit = x >= top;
      }
      DrawMusicKey(t, k, lit, colour);
    }
  }
}

}  // namespace keyboard_lights
