/*
 * Renders the lighting of a pad or headset and carries its settings between profile, memory and
 * device. Reads, writes and profile changes alter the settings through SetMirror, which passes
 * mode and speed to the lighting thread as two atomics and wakes its loop. The loop works out
 * which rounds matter and calls RunPass, which looks the mode up in kModeRows, runs its effect or
 * the light sequence, then composes the frame. The effects share one counter, the glow levels and
 * the ring, so a profile change asks for a ring restart through a flag that RunPass takes up.
 */
#include "devices/light_side.h"

#include <algorithm>
#include <utility>

#include "device_core/json_file.h"
#include "device_core/light_effects.h"
#include "device_core/light_helpers.h"
#include "device_core/light_sequence.h"
#include "device_core/ostrel_usb_device.h"
#include "device_core/trace_log.h"
#include "devices/light_lists.h"
#include "pages/mp_device_power_ui.h"
#include "platform/win/winclock.h"
#include "platform/win/winmsg.h"

using namespace lighting;
using namespace lighting::detail;
using light_side::Step;

namespace {

// A wheel or wave position brought back into 0..n-1.
unsigned Wrap(unsigned position, unsigned n) { return position % n; }

// Leaves the light level behind, so a colour read back from the frame can be lit again at a new
// glow.
RgbTriple RgbOf(LedColor colour) { return RgbTriple{colour.red, colour.green, colour.blue}; }

// The modes with an effect of their own, the frame-threshold row that paces each and what runs.
struct ModeRow {
  BYTE mode;
  int row;
  Step step;
};
// A mode without a row here makes RunPass play the light sequence, so adding a row for a mode
// takes the sequence away from it.
constexpr ModeRow kModeRows[] = {
    {0, 0, Step::kWave},     {1, 1, Step::kSpectrum},    {2, 2, Step::kBreathing},
    {3, 3, Step::kStatic},   {4, 4, Step::kBlink},       {6, 6, Step::kRingGlow},
    {7, 7, Step::kRunningLight}, {8, 8, Step::kOff},
};

// Null means the mode has no row; callers must test for it. The pointer is into the constant table
// and stays valid.
const ModeRow* FindModeRow(BYTE mode) {
  const auto row = std::find_if(std::begin(kModeRows), std::end(kModeRows),
                                [mode](const ModeRow& r) { return r.mode == mode; });
  return row == std::end(kModeRows) ? nullptr : &*row;
}

constexpr BYTE kStatusBytes = 6;
constexpr std::size_t kStatusWirelessByte = 3;
constexpr std::size_t kStatusReportedByte = 4;

}  // namespace

CLightSide::CLightSide(LightEngineState& engine, CDeviceLink& link, light_side::WaveShape wave,
                       std::wstring threadName)
    : m_engine(engine), m_link(link), m_wave(wave), m_worker(std::move(threadName)) {
  // Called directly because no lighting thread runs yet; afterwards the ring belongs to that
  // thread.
  RestartRing();
}

// The thread body uses this object's loop, engine and link, so it must have ended before the
// members are destroyed.
CLightSide::~CLightSide() { Stop(); }

// --- Mirror and settings block.

void CLightSide::SetMirror(const light_block::LightSettingsBlock& mirror) {
  m_mirror = mirror;
  // m_mirror is a plain block that the lighting thread does not read; these two copies are what it
  // sees. Notify follows both stores, so a loop woken by it finds the new values.
  m_mode.store(mirror[light_block::kMode], std::memory_order_relaxed);
  m_speed.store(mirror[light_block::kSpeed], std::memory_order_relaxed);
  m_engine.m_changes.Notify();
}

int CLightSide::ReadSettings(const std::vector<int>& codes, int* profileIndex) {
  // Cleared before the read, so RunPass can render again even when the read then fails.
  m_link.SetSyncFlag(FALSE);
  BYTE profile = 0;
  if (ReadBlock(codes, &profile) != 1) return 0;
  if (profileIndex != nullptr) *profileIndex = profile;
  return 1;
}

void CLightSide::SyncFromDevice(const std::vector<int>& codes, HWND owner) {
  int profile = 0;
  if (ReadSettings(codes, &profile) != 1) return;
  // SendMessageW returns after the owner has handled the message, so the owner's work is done
  // before this method returns.
  if (owner != nullptr) SendMessageW(owner, UWM_DEVICE_PROFILE_READ, static_cast<WPARAM>(profile), 0);
}

int CLightSide::ReadBlock(const std::vector<int>& codes, BYTE* profile) {
  if (!m_link.IsOpen()) {
    ForgetDeviceBytes();
    return 0;
  }
  BYTE current = 0;
  if (m_link.ReadConfig(&current, 1, light_block::kProfileOffset) != 1) return 0;
  BYTE read[light_block::kReadSize] = {};
  // Both reads go into locals and the mirror is set after the second one, so a failure half way
  // changes nothing. With a stride of 64, profile 2 is read from offset 128.
  if (m_link.ReadConfig(read, light_block::kReadSize, current * light_block::kProfileStride) != 1) return 0;
  SetMirror(light_block::DecodeFromDevice(read, current, codes));
  m_deviceBytesRead = true;
  if (profile != nullptr) *profile = current;
  return 1;
}

int CLightSide::WriteBlock(const std::vector<int>& codes, int profile) {
  if (!m_link.IsOpen()) {
    ForgetDeviceBytes();
    return 0;
  }
  if (!m_deviceBytesRead) {
    // Until the device's own bytes are known, a write would send zeros over them.
    const light_block::LightSettingsBlock kept = m_mirror;
    // ReadBlock replaces m_mirror, which is why the settings waiting to be written were copied to
    // kept. The merge then takes just the device's own bytes from what was read and leaves the
    // other settings as they were in kept.
    if (ReadBlock(codes, nullptr) != 1) return 0;
    light_block::LightSettingsBlock merged = kept;
    light_block::TakeDeviceBytes(merged, m_mirror);
    SetMirror(merged);
  }
  const light_block::LightSettingsBlock sent = light_block::EncodeForDevice(m_mirror, codes);
  const LinkResult begun = m_link.BeginCommand();
  const LinkResult written =
      m_link.WriteConfig(sent.data(), light_block::kSize, static_cast<DWORD>(profile) * light_block::kProfileStride);
  // Sent even when the begin or the write failed, so a command that was begun is also ended; the
  // three results are judged together afterwards.
  const LinkResult ended = m_link.EndCommand(1);
  return begun == 1 && written == 1 && ended == 1 ? 1 : 0;
}

void CLightSide::ApplyProfile(CBasicProfiledata& profile) {
  const LightInfo info = profile.ReadLightInfo();
  m_engine.m_lightInfo.Store(info);
  light_block::LightSettingsBlock mirror = m_mirror;
  // Must be taken before ApplyLightInfo overwrites the mode in the copy. Applying a profile with
  // the same mode lets a running ring effect go on undisturbed.
  const BYTE oldMode = mirror[light_block::kMode];
  light_block::ApplyLightInfo(mirror, info);
  SetMirror(mirror);
  if (info.SelectItem != oldMode) {
    m_ringRestart = true;
    // SetMirror notified before the restart flag was set, so the loop is told again; otherwise it
    // could sleep on with the restart pending.
    m_engine.m_changes.Notify();
  }
  ReplaceLightList(m_engine, profile.ReadLightList(), GetTickCount());
  profile.LoadLightConfig(profile.GetLightConfigPath());
  ReplaceLightSequence(m_engine, profile.ReadCustomLightEffect());
}

// --- Effects.

void CLightSide::EffectWave() {
  // One copy of the settings serves the whole frame, so a change from the other thread cannot mix
  // two settings within it.
  const LightInfo info = m_engine.m_lightInfo.Load();
  LightEffectState& effect = m_engine.m_effect;
  const bool forward = info.Fx != 0;
  const BYTE level = BrightnessLevel(info.Light);
  const int count = LedCount();
  if (info.MultiColor) {
    effect.m_effectCounter = NextRampStep(forward, kColorWheelHues, effect.m_effectCounter, 1);
    // With the counter at 0, the pad's LEDs 0, 1 and 2 start from positions 1, 8 and 15 and the
    // headset's from 1, 17 and 33, each brought back into the wheel before it indexes the table.
    unsigned position = Wrap(effect.m_effectCounter + 1u, kColorWheelHues);
    for (int led = 0; led < count; ++led) {
      m_engine.m_frame.SetLedColor(led, WithAlpha(ColorWheelTable[position], level));
      position = Wrap(position + m_wave.multiColourLedStep, kColorWheelHues);
    }
    return;
  }
  effect.m_effectCounter = NextRampStep(forward, kWaveCurveLength, effect.m_effectCounter, m_wave.singleCounterStep);
  unsigned position = Wrap(effect.m_effectCounter + unsigned{m_wave.singleStartOffset}, kWaveCurveLength);
  const RgbTriple colour = FixedColor(info);
  for (int led = 0; led < count; ++led) {
    // The colour is the same on all LEDs and the curve scales the level, so the wave is one of
    // brightness. With the counter at 0 the headset's first LEDs use curve positions 0, 10 and 20.
    m_engine.m_frame.SetLedColor(led, WithAlpha(colour, Scale(level, WaveCurveTable[position])));
    position = Wrap(position + m_wave.singleLedStep, kWaveCurveLength);
  }
}

BYTE CLightSide::HeadGlow(bool forward) const {
  const int count = LedCount();
  // Without LEDs the backward case would index -1.
  if (count == 0) return 0;
  return m_engine.m_effect.m_glowLevel[forward ? 0 : count - 1].load(std::memory_order_relaxed);
}

void CLightSide::StepRing(int n, bool right) {
  // The divider starts at 0, so the first ring step comes on the third call and the next on the
  // fifth. RestartRing does not reset it.
  if (m_ringDivider >= 2) {
    m_ringDivider = 0;
    // Triggered before the rotation, so after a restart position 0 gets its glow before the spot
    // moves away.
    TriggerRingGlow();
    RotateRingPart(m_engine.m_effect, n, right);
  }
  ++m_ringDivider;
}

BYTE CLightSide::NextRingWheelPosition() {
  BYTE& counter = m_engine.m_effect.m_effectCounter;
  // The byte wraps at 256, so 250 becomes 6. The counter is stored unreduced and just the returned
  // position is wrapped to the wheel. It is the same counter the effect steps once per frame.
  counter = static_cast<BYTE>(counter + 12);
  return static_cast<BYTE>(Wrap(counter, kColorWheelHues));
}

void CLightSide::EffectRunningLight() {
  const LightInfo info = m_engine.m_lightInfo.Load();
  LightEffectState& effect = m_engine.m_effect;
  const bool forward = info.Fx != 0;
  effect.m_effectCounter = NextRampStep(forward, kColorWheelHues, effect.m_effectCounter, 1);
  // The direction is passed inverted, unlike in EffectRingGlow, so the same Fx turns the ring the
  // opposite way in the two modes.
  StepRing(kRunningRingPositions, !forward);
  const int count = LedCount();
  const BYTE level = BrightnessLevel(info.Light);
  // The seven pairs use glow levels 0 to 6 while the ring turns over eight positions, so a spot at
  // position 7 lights no pair anew.
  for (int g = 0; g < light_side::kLedPairCount; ++g) {
    // The pair's glow is that of LED g: the ring's spot runs over positions 0..7.
    DecayGlow(effect, static_cast<BYTE>(g), info.SelectItem);
    const light_side::LedPair& pair = light_side::LedPairTable[g];
    RgbTriple colour = FixedColor(info);
    if (info.MultiColor) {
      // Taken before the choice below, so the counter also moves on for pairs that keep their
      // colour. A pair keeps the colour it has in the frame while the head still glows and takes a
      // wheel colour once that glow is 0.
      const BYTE position = NextRingWheelPosition();
      colour = HeadGlow(forward) != 0 ? RgbOf(m_engine.m_frame.GetLedColor(pair.first)) : ColorWheelTable[position];
    }
    const LedColor lit = WithAlpha(colour, Scale(level, effect.m_glowLevel[g].load(std::memory_order_relaxed)));
    for (BYTE led : {pair.first, pair.second})
      if (led < count) m_engine.m_frame.SetLedColor(led, lit);
  }
}

void CLightSide::EffectRingGlow() {
  const LightInfo info = m_engine.m_lightInfo.Load();
  LightEffectState& effect = m_engine.m_effect;
  const bool forward = info.Fx != 0;
  effect.m_effectCounter = NextRampStep(forward, kColorWheelHues, effect.m_effectCounter, 1);
  // Works like the running light, but turns the whole ring and gives each LED its own glow level
  // instead of one per pair.
  StepRing(kRingSize, forward);
  const int count = LedCount();
  const BYTE level = BrightnessLevel(info.Light);
  for (int led = 0; led < count; ++led) {
    DecayGlow(effect, static_cast<BYTE>(led), info.SelectItem);
    RgbTriple colour = FixedColor(info);
    if (info.MultiColor) {
      const BYTE position = NextRingWheelPosition();
      colour = HeadGlow(forward) != 0 ? RgbOf(m_engine.m_frame.GetLedColor(led)) : ColorWheelTable[position];
    }
    m_engine.m_frame.SetLedColor(
        led, WithAlpha(colour, Scale(level, effect.m_glowLevel[led].load(std::memory_order_relaxed))));
  }
}

// The count is capped at the ring's size because there are no ring positions beyond it. The
// namespace is needed: the bare name would find this method instead.
void CLightSide::TriggerRingGlow() { lighting::TriggerRingGlow(m_engine.m_effect, std::min(LedCount(), kRingSize)); }

void CLightSide::RestartRing() {
  ClearEffectBuffers(m_engine.m_effect);
  // Rotation just moves the set positions round, so a ring left all zero would never trigger a
  // glow.
  m_engine.m_effect.m_ring[0].store(1, std::memory_order_relaxed);
}

// --- Lighting thread.

bool CLightSide::Start() {
  return m_worker.Start([this](const CDeviceWorker::StopToken& stop) { ThreadBody(stop); });
}

void CLightSide::Stop() { m_worker.Stop(); }

void CLightSide::ThreadBody(const CDeviceWorker::StopToken& stop) {
  m_loop.Run(stop.Event());
  DebugTrace(L"MS灯光线程设定退出");
}

// --- The paced lighting loop: rounds 2 ms apart (a 1 ms wait and a 1 ms pause), each a tick.

CLightSide::Loop::Loop(CLightSide& side) : PacedRounds(side.m_ticks, kPassWaitMs + kPassPauseMs, true), m_side(side) {
  // This runs while CLightSide is still being built, so the engine, link and tick counter must be
  // declared before m_loop.
  Watch(side.m_engine.m_changes);
  Watch(side.m_link.FlagChanges());
}

bool CLightSide::Loop::Halted() { return m_side.m_link.IsLightingIdle(); }

int CLightSide::Loop::Threshold() {
  const ModeRow* row = FindModeRow(m_side.GetMirrorMode());
  // Must give the threshold that RunPass compares with, or the loop would wake for rounds that
  // merely count or miss one that acts.
  return row == nullptr ? kEveryRound : FrameThreshold(row->row, m_side.GetMirrorSpeed());
}

bool CLightSide::Loop::RunRound(DWORD now) {
  const Step step = m_side.RunPass(now);
  return step != Step::kCounting && step != Step::kIdle && step != Step::kHeld;
}

void CLightSide::Loop::Snapshot(lighting::SnapshotBytes& out) {
  lighting::AppendEngineSnapshot(m_side.m_engine, out);
  // A ring effect call may change little more than the divider, which the engine's own state does
  // not include.
  out.Push(m_side.m_ringDivider);
}

std::optional<DWORD> CLightSide::Loop::StepChangesAt(DWORD now) {
  const ModeRow* row = FindModeRow(m_side.GetMirrorMode());
  // Blink is the one mode in the table whose effect is given the tick count, so a change can fall
  // due by time and not just by rounds.
  if (row == nullptr || row->step != Step::kBlink) return std::nullopt;
  return lighting::BlinkToggleAt(m_side.m_engine, now);
}

lighting::RoundChange CLightSide::Loop::NextRoundChange(DWORD now) {
  lighting::RoundChange change = lighting::NextLayerChange(m_side.m_engine, now);
  // A restart is carried out by the next pass even if that pass otherwise just counts, so no round
  // may be skipped while one is pending.
  if (m_side.m_ringRestart.load()) change.everyRound = true;
  return change;
}

Step CLightSide::RunPass(DWORD now) {
  // Both early returns come before the counters and the restart flag, so a closed or held link
  // leaves a requested restart pending for the first pass after it.
  if (!m_link.IsOpen()) return Step::kIdle;
  if (m_link.GetSyncFlag()) return Step::kHeld;
  m_passes.fetch_add(1, std::memory_order_relaxed);
  if (m_ringRestart.exchange(false)) RestartRing();
  m_ticks.noted = now;
  const int round = ++m_ticks.count;

  const ModeRow* row = FindModeRow(GetMirrorMode());
  Step step = Step::kSequence;
  if (row == nullptr) {
    // With a threshold of 3, rounds 1 and 2 return kCounting and round 3 runs the effect and sets
    // the counter back to 0. The sequence does not wait for a threshold.
    PlayLightSequence(m_engine, now);
  } else if (round < FrameThreshold(row->row, GetMirrorSpeed())) {
    step = Step::kCounting;
  } else {
    m_ticks.count = 0;
    step = row->step;
    switch (step) {
      case Step::kWave: EffectWave(); break;
      case Step::kSpectrum: EffectSpectrumCycle(m_engine); break;
      case Step::kBreathing: EffectBreathing(m_engine); break;
      case Step::kStatic: EffectStatic(m_engine); break;
      case Step::kBlink: EffectBlink(m_engine, now); break;
      case Step::kRingGlow: EffectRingGlow(); break;
      case Step::kRunningLight: EffectRunningLight(); break;
      default: EffectOff(m_engine); break;
    }
  }
  // Also runs on counting rounds, so the layers keep their own timing between two frames of a slow
  // effect.
  ComposeFrame(m_engine, now);
  return step;
}

// --- Status block.

int ReadLightDeviceStatus(COstrelUSBDevice& device) {
  CDeviceLink& link = device.GetCommandLink();
  if (!link.IsOpen()) return 0;
  BYTE block[kStatusBytes] = {};
  if (link.ReadStatus(block, kStatusBytes, 0) != 1) return 0;
  // Filled in from the link before the power control sees the block, replacing what the device
  // sent in that byte.
  block[kStatusWirelessByte] = link.IsWireless() ? 1 : 0;
  if (CMpDevicePowerUI* power = device.GetPowerControl()) power->ShowPowerStatus(block, kStatusBytes);
  if (HWND owner = device.GetOwnerWindow()) SendMessageW(owner, UWM_DEVICE_STATUS_BYTE, block[kStatusReportedByte], 0);
  return 1;
}

// --- Input channel.

void OpenInputChannel(CDeviceLink& link, CDeviceWorker& worker, LPCTSTR path, const std::function<bool()>& start) {
  if (link.IsOpen()) return;
  worker.Stop();
  {
    // The inner scope releases the lock before start runs, so the new thread does not find it held
    // by its own starter.
    CSingleLock lock(&link.GetIoLock(), TRUE);
    if (path != nullptr && link.GetWiredInterface().Open(path, TRUE, TRUE, TRUE, FALSE)) link.SetOpen(TRUE);
  }
  start();
}

void CloseInputChannel(CDeviceLink& link, CDeviceWorker& worker) {
  // Stopped before the lock is taken, so a worker needing that lock can still finish.
  worker.Stop();
  if (!link.IsOpen()) return;
  CSingleLock lock(&link.GetIoLock(), TRUE);
  // Marked closed before the interface goes, so a check of IsOpen does not report an interface
  // already closed.
  link.SetOpen(FALSE);
  link.GetWiredInterface().Close();
}

// --- Light-mode lists.

bool LoadLightModeLists(const DuiLib::CDuiString& defaultDataFolder, int deviceIndex,
                        std::vector<DuiLib::CDuiString>& names, std::vector<int>& visible, std::vector<int>& codes) {
  LightModeLists modes;
  if (!ReadLightModeLists(ReadJsonFile((defaultDataFolder + L"default_light.json").str()), deviceIndex, modes))
    return false;
  // Copied as a range because each name is converted to another string type; the two number lists
  // can be moved.
  names.assign(modes.names.begin(), modes.names.end());
  visible = std::move(modes.visible);
  codes = std::move(modes.codes);
  return true;
}
