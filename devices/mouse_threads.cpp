// The mouse's lighting thread with its effects and preview, and its two input-report threads.
#include <algorithm>
#include <optional>

#include "device_core/light_pacing.h"
#include "device_core/light_sequence.h"
#include "device_core/light_tables.h"
#include "device_core/trace_log.h"
#include "devices/mouse_device.h"
#include "pages/device_key_button_ui.h"
#include "pages/device_option_ui.h"
#include "platform/win/winclock.h"

using namespace DuiLib;

namespace {

// Seven groups of up to three LEDs: two mirrored strips (0..6 and 13..7), LED 14 with group 6.
constexpr int kLedGroups = 7;
// A -1 marks a slot with no LED, which the loops over a row skip. The first entry must be a real
// LED, because EffectRunningLight reads a group's current colour back from it.
constexpr int kMouseLedGroupTable[kLedGroups][3] = {
    {0, 13, -1}, {1, 12, -1}, {2, 11, -1}, {3, 10, -1}, {4, 9, -1}, {5, 8, -1}, {6, 14, 7},
};
// The threshold row of each light mode 0..9.
constexpr int kThresholdRow[mouse::kCustomModeBase] = {0, 1, 2, 3, 4, 5, 6, 2, 4, 9};
// Speeds past the table's columns take its last column.
constexpr BYTE kLastSpeedColumn = kFrameThresholdColumns - 1;
constexpr BYTE kBlinkMode = 4;
constexpr BYTE kBlinkFourColorsMode = 8;
constexpr BYTE kReactiveStep = 15;
constexpr BYTE kReactiveRising = 1;
constexpr BYTE kReactiveFalling = 2;
constexpr int kWaveGroupStep = 7;
constexpr int kRunningColourStep = 12;

// The operands widen before the product, and the shift divides by 256, so the result always fits a
// byte: 255 and 128 give 32640 >> 8 = 127, and 255 and 255 give 254.
BYTE Scale(BYTE level, BYTE value) { return static_cast<BYTE>((static_cast<unsigned>(level) * value) >> 8); }

LedColor Colour(RgbTriple rgb, BYTE alpha) { return LedColor{rgb.red, rgb.green, rgb.blue, alpha}; }

}  // namespace

// --- Effects.

void COstrelMouseDevice::EffectBreathingFourColors() { COstrelUSBDevice::EffectBreathingFourColors(); }
void COstrelMouseDevice::EffectBlinkFourColors() { COstrelUSBDevice::EffectBlinkFourColors(); }

// One counter places group 0, and each later group reads its table 7 entries further on, so the
// whole pattern moves with the counter. At counter 10 the groups read positions 11, 18, 25 and so
// on, wrapped at the cycle length.
void COstrelMouseDevice::EffectWave() {
  const LightInfo info = GetLightInfo();
  const BYTE level = BrightnessLevel(info.Light);
  BYTE& counter = m_light.m_effect.m_effectCounter;
  const bool multi = info.MultiColor != 0;
  // The cycle is the length of the table in use. It is passed on as a byte, so both lengths must
  // stay at 255 or below.
  const int cycle = multi ? kColorWheelHues : kWaveCurveLength;
  counter = NextRampStep(info.Fx != 0, static_cast<BYTE>(cycle), counter, 1);
  int position = (counter + 1) % cycle;
  for (const auto& group : kMouseLedGroupTable) {
    const LedColor colour = multi ? Colour(ColorWheelTable[position], level)
                                  : Colour(RgbTriple{info.Red, info.Green, info.Blue}, Scale(level, WaveCurveTable[position]));
    for (int led : group)
      if (led >= 0) SetLedColor(led, colour);
    position = (position + kWaveGroupStep) % cycle;
  }
}

// Glow levels are indexed by group here, while EffectReactive indexes the same array by LED. The
// ring is triggered and rotated before the loop, so decay and alpha work on the levels those calls
// leave.
void COstrelMouseDevice::EffectRunningLight() {
  const LightInfo info = GetLightInfo();
  const BYTE level = BrightnessLevel(info.Light);
  lighting::LightEffectState& effect = m_light.m_effect;
  effect.m_effectCounter = NextRampStep(info.Fx != 0, kColorWheelHues, effect.m_effectCounter, 1);
  TriggerRingGlow();
  RotateRing(info.Fx != 0 ? 1 : 0);
  for (int g = 0; g < kLedGroups; ++g) {
    DecayGlow(g, info.SelectItem);
    LedColor colour{info.Red, info.Green, info.Blue, 0};
    if (info.MultiColor != 0) {
      // The sum stays in the shared counter: a multicolour pass adds 7 x 12 = 84 on top of the
      // ramp step, wrapping as a byte at 256.
      effect.m_effectCounter = static_cast<BYTE>(effect.m_effectCounter + kRunningColourStep);
      const int position = effect.m_effectCounter >= kColorWheelHues ? effect.m_effectCounter - kColorWheelHues
                                                                      : effect.m_effectCounter;
      // The group tested is 0 when Fx is set and 6 otherwise. While it still glows, each group
      // keeps the colour already in its first LED; once it is dark, the groups take colours from
      // the wheel.
      const BYTE head = effect.m_glowLevel[info.Fx != 0 ? 0 : kLedGroups - 1].load();
      if (head != 0) {
        colour = GetLedColor(kMouseLedGroupTable[g][0]);
      } else {
        const RgbTriple& rgb = ColorWheelTable[position];
        colour = LedColor{rgb.red, rgb.green, rgb.blue, 0};
      }
    }
    colour.alpha = Scale(level, effect.m_glowLevel[g].load());
    for (int led : kMouseLedGroupTable[g])
      if (led >= 0) SetLedColor(led, colour);
  }
}

// A triggered LED starts at 255 in the rising state: the first pass only switches it to falling,
// and the next 17 take off 15 each until it reaches 0. An LED in neither state keeps its level.
void COstrelMouseDevice::EffectReactive() {
  const LightInfo info = GetLightInfo();
  const BYTE level = BrightnessLevel(info.Light);
  lighting::LightEffectState& effect = m_light.m_effect;
  const int count = std::min(GetLedCount(), lighting::kMaxLeds);
  for (int i = 0; i < count; ++i) {
    BYTE glow = effect.m_glowLevel[i].load();
    const BYTE state = m_reactive[i].load();
    if (state == kReactiveRising) {
      if (glow < 255) glow = static_cast<BYTE>(std::min(255, glow + kReactiveStep));
      if (glow == 255) m_reactive[i] = kReactiveFalling;
    } else if (state == kReactiveFalling && glow > 0) {
      glow = static_cast<BYTE>(std::max(0, glow - kReactiveStep));
    }
    effect.m_glowLevel[i] = glow;
    const RgbTriple rgb = info.MultiColor != 0 ? ColorWheelTable[std::min<int>(effect.m_ledWheelIndex[i].load(), kColorWheelHues)]
                                               : RgbTriple{info.Red, info.Green, info.Blue};
    SetLedColor(i, Colour(rgb, Scale(level, glow)));
  }
}

void COstrelMouseDevice::TriggerReactiveAll(int, int) {
  for (int led = 0; led < GetLedCount(); ++led) TriggerReactiveIfActive(led, 1);
}

// Item 6 is also the number RunLightStep maps to EffectReactive. Without this test a trigger would
// overwrite the glow levels that EffectRunningLight uses.
void COstrelMouseDevice::TriggerReactiveIfActive(int led, int state) {
  if (GetLightInfo().SelectItem == 6) TriggerReactive(led, state);
}

// An LED outside the range is ignored. The hue is drawn once per trigger, so an LED fades out in a
// single colour, and the notification goes to the change source that LightLoop watches.
void COstrelMouseDevice::TriggerReactive(int led, int state) {
  if (led < 0 || led >= lighting::kMaxLeds) return;
  m_reactive[led] = static_cast<BYTE>(state);
  m_light.m_effect.m_glowLevel[led] = 255;
  m_light.m_effect.m_ledWheelIndex[led] = static_cast<BYTE>(m_random() % kColorWheelHues);
  m_light.m_changes.Notify();
}

void COstrelMouseDevice::PlayLightSequence() { lighting::PlayLightSequence(m_light, GetTickCount()); }

void COstrelMouseDevice::ShowLightFrame() {
  if (HasLightControl() != 0) {
    bool changed = false;
    for (std::size_t i = 0; i < m_lightZeroButtons.size(); ++i) {
      CDeviceKeyButtonUI* b = m_lightZeroButtons[i];
      if (b == nullptr || !b->IsVisible()) continue;
      const LedColor c = GetLedColor(static_cast<int>(i));
      // SetLightColor stands left of the || so that it runs for each visible button; with changed
      // on the left, the first change would short-circuit the remaining calls.
      changed = b->SetLightColor(PreviewColorWord(c), c.alpha, 1) || changed;
    }
    if (m_lightPanel != nullptr && IsWindowActive() != 0) m_lightPanel->Invalidate();
    if (m_logoButton != nullptr && m_logoButton->IsVisible() && m_logoLedIndex != -1) {
      const LedColor c = GetLedColor(m_logoLedIndex);
      changed = m_logoButton->SetLightColor(PreviewColorWord(c), c.alpha, 1) || changed;
    }
    NotePreviewChange(changed);
  }
  COstrelUSBDevice::ShowLightFrame();
}

// --- Lighting thread.

void COstrelMouseDevice::RunLightStep(BYTE mode) {
  switch (mode) {
    case 0: EffectWave(); break;
    case 1: EffectSpectrumCycle(); break;
    case 2: EffectBreathing(); break;
    case 3: EffectStatic(); break;
    case 4: EffectBlink(); break;
    case 5: EffectRunningLight(); break;
    case 6: EffectReactive(); break;
    case 7: EffectBreathingFourColors(); break;
    case 8: EffectBlinkFourColors(); break;
    case 9: EffectOff(); break;
    default: PlayLightSequence(); break;
  }
}

// Returns false only when the command link is closed. A pass held back by the sync flag or by
// pacing returns true with stepped set to false; stepped may be null.
bool COstrelMouseDevice::LightThreadPass(LightPassState& state, DWORD now, bool* stepped) {
  if (stepped != nullptr) *stepped = false;
  if (!m_commandLink.IsOpen()) return false;
  if (m_commandLink.GetSyncFlag()) return true;
  state.Tick(now);
  const BYTE mode = m_lightMode.load();
  if (mode < mouse::kCustomModeBase) {
    const BYTE speed = std::min(m_lightSpeed.load(), kLastSpeedColumn);
    // With a threshold of 5, passes return here until the count reaches 5, then the count restarts
    // at 0 and one effect step runs. Custom modes skip this test and step on each pass that gets
    // this far.
    if (state.count < FrameThreshold(kThresholdRow[mode], speed)) return true;
    state.count = 0;
  }
  RunLightStep(mode);
  if (stepped != nullptr) *stepped = true;
  return true;
}

// --- The paced lighting loop: a pass every millisecond, a tick every second one.

COstrelMouseDevice::LightLoop::LightLoop(COstrelMouseDevice& mouse)
    : PacedRounds(mouse.m_lightTicks, 1, false), m_mouse(mouse) {
  Watch(mouse.m_light.m_changes);
  Watch(mouse.m_commandLink.FlagChanges());
}

bool COstrelMouseDevice::LightLoop::Halted() { return m_mouse.m_commandLink.IsLightingIdle(); }

// Uses the same row and speed clamp as LightThreadPass. Change both together, or the loop would be
// paced by a different threshold from the one the pass tests.
int COstrelMouseDevice::LightLoop::Threshold() {
  const BYTE mode = m_mouse.m_lightMode.load();
  if (mode >= mouse::kCustomModeBase) return kEveryRound;
  return FrameThreshold(kThresholdRow[mode], std::min(m_mouse.m_lightSpeed.load(), kLastSpeedColumn));
}

bool COstrelMouseDevice::LightLoop::RunRound(DWORD now) {
  bool stepped = false;
  m_mouse.LightThreadPass(m_mouse.m_lightTicks, now, &stepped);
  return stepped;
}

// The reactive states live outside m_light, so they are added separately. Without them, the pass
// that turns a full glow from rising to falling could look like no change at all.
void COstrelMouseDevice::LightLoop::Snapshot(lighting::SnapshotBytes& out) {
  lighting::AppendEngineSnapshot(m_mouse.m_light, out);
  lighting::AppendAtomicBytes(out, m_mouse.m_reactive);
}

// The two blink modes are the ones given a toggle time worked out from the clock; the others
// report none.
std::optional<DWORD> COstrelMouseDevice::LightLoop::StepChangesAt(DWORD now) {
  const BYTE mode = m_mouse.m_lightMode.load();
  if (mode != kBlinkMode && mode != kBlinkFourColorsMode) return std::nullopt;
  return lighting::BlinkToggleAt(m_mouse.m_light, now);
}

void COstrelMouseDevice::StartLightThread() {
  m_lightThread.Start([this](const CDeviceWorker::StopToken& stop) {
    m_lightLoop.Run(stop.Event());
    DebugTrace(L"mouse light thread: ended");
  });
}

void COstrelMouseDevice::StopLightThread() { m_lightThread.Stop(); }

// --- Input threads.

namespace {

bool IsInputKind(int kind) { return kind == kDeviceKindMouse || kind == kDeviceKindMouseReceiver; }

}  // namespace

bool COstrelMouseDevice::IsInputOpen(int kind) const {
  if (kind == kDeviceKindMouse) return m_wiredInputOpen.load();
  if (kind == kDeviceKindMouseReceiver) return m_receiverInputOpen.load();
  return false;
}

bool COstrelMouseDevice::IsInputThreadRunning(int kind) const {
  if (kind == kDeviceKindMouse) return m_wiredInputThread.IsStarted();
  if (kind == kDeviceKindMouseReceiver) return m_receiverInputThread.IsStarted();
  return false;
}

// The order is stop, reopen, restart. The thread starts even if Open fails; its body then waits in
// 1 ms rounds, because the open flag is false.
void COstrelMouseDevice::OpenInputInterface(const CDuiString& path, int kind) {
  if (!IsInputKind(kind)) return;
  const bool wired = kind == kDeviceKindMouse;
  CHidDevice& hid = wired ? m_inputLink.GetWiredInterface() : m_inputLink.GetReceiverInterface();
  CCriticalSection& lock = wired ? m_inputLink.GetIoLock() : m_inputLink.GetInputChannelLock();
  std::atomic<bool>& open = wired ? m_wiredInputOpen : m_receiverInputOpen;
  // A thread of this kind still reading would decode into the interface being reopened.
  StopInputThread(kind);
  {
    CSingleLock guard(&lock, TRUE);
    hid.Close();
    open = hid.Open(path.GetData(), TRUE, TRUE, TRUE, FALSE);
  }
  StartInputThread(kind);
}

void COstrelMouseDevice::CloseInputInterface(int kind) {
  if (!IsInputKind(kind)) return;
  // The thread is stopped before the interface is closed, so no read is left running on it.
  StopInputThread(kind);
  const bool wired = kind == kDeviceKindMouse;
  CCriticalSection& lock = wired ? m_inputLink.GetIoLock() : m_inputLink.GetInputChannelLock();
  CSingleLock guard(&lock, TRUE);
  (wired ? m_wiredInputOpen : m_receiverInputOpen) = false;
  (wired ? m_inputLink.GetWiredInterface() : m_inputLink.GetReceiverInterface()).Close();
}

void COstrelMouseDevice::ReopenInputInterface(const CDuiString& path, int kind) {
  CloseInputInterface(kind);
  OpenInputInterface(path, kind);
}

// The worker also receives the interface, because the body can be blocked in a read with an
// infinite timeout when a stop is requested.
void COstrelMouseDevice::StartInputThread(int kind) {
  if (!IsInputKind(kind)) return;
  const bool wired = kind == kDeviceKindMouse;
  CHidDevice& hid = wired ? m_inputLink.GetWiredInterface() : m_inputLink.GetReceiverInterface();
  (wired ? m_wiredInputThread : m_receiverInputThread)
      .Start([this, kind](const CDeviceWorker::StopToken& stop) { InputThreadBody(kind, stop); }, &hid);
}

void COstrelMouseDevice::StopInputThread(int kind) {
  if (kind == kDeviceKindMouse) m_wiredInputThread.Stop();
  if (kind == kDeviceKindMouseReceiver) m_receiverInputThread.Stop();
}

void COstrelMouseDevice::InputThreadBody(int kind, const CDeviceWorker::StopToken& stop) {
  const bool wired = kind == kDeviceKindMouse;
  CHidDevice& hid = wired ? m_inputLink.GetWiredInterface() : m_inputLink.GetReceiverInterface();
  const std::atomic<bool>& open = wired ? m_wiredInputOpen : m_receiverInputOpen;
  std::vector<BYTE> report;
  // The wait sits in the loop condition, so each continue passes through it: a closed interface, a
  // zero report length or a failed read retries after 1 ms instead of spinning, and a stop request
  // is noticed.
  while (!stop.Wait(1)) {
    if (!open.load()) continue;
    const DWORD length = hid.GetCaps().InputReportByteLength;
    if (length == 0) continue;
    report.assign(length, 0);
    DWORD read = 0;
    if (!hid.ReadReport(report.data(), length, &read, INFINITE)) continue;
    WORD usage = 0;
    if (hid.UnpackReport(report.data(), static_cast<USHORT>(read), HidP_Input))
      usage = static_cast<WORD>(FirstUsageOfReport(report.data(), hid.GetInputItems(), hid.GetInputItemCount()));
    DebugTrace((wired ? L"mouse input: usage " : L"mouse receiver input: usage ") + std::to_wstring(usage));
    OnInputUsage(usage, kind);
  }
  DebugTrace(wired ? L"mouse input thread: ended" : L"mouse receiver input thread: ended");
}

// Runs on the input threads and hands page work to timers. The reactive usage triggers LEDs only
// from the wired mouse; from the receiver it moves on to the last test.
void COstrelMouseDevice::OnInputUsage(WORD usage, int kind) {
  if (usage == kUsageSyncRequest) {
    DebugTrace(L"mouse input: sync request");
    if (CDeviceOptionUI* tab = GetOptionTab(); tab != nullptr && tab->GetManager() != nullptr)
      tab->GetManager()->SetTimer(tab, TIMER_DEVICE_SYNC, kMouseSyncDelayMs);
  } else if (usage == kUsageReactive && kind == kDeviceKindMouse) {
    TriggerReactiveAll(0, 1);
  } else if (usage > kUsageSyncRequest) {
    OnDeviceStateReport(usage);
  }
}

// Both input threads can get here, hence the lock around the queue. Without a manager no timer is
// set, and the report stays queued until a later ApplyStateReports.
void COstrelMouseDevice::OnDeviceStateReport(WORD usage) {
  if (!m_commandLink.IsOpen()) return;
  const BYTE high = static_cast<BYTE>(usage >> 8);
  if (high != 0x10 && high != 0x11) return;
  {
    std::lock_guard lock(m_reportLock);
    m_reports.push_back(usage);
  }
  if (m_pManager != nullptr) m_pManager->SetTimer(this, TIMER_MOUSE_STATE_REPORT, 1);
}

void COstrelMouseDevice::ApplyStateReports() {
  std::vector<WORD> reports;
  {
    std::lock_guard lock(m_reportLock);
    // The swap empties the queue in one step, so the lock is not held while reports are applied
    // and the page refreshes.
    reports.swap(m_reports);
  }
  if (reports.empty()) return;
  for (WORD usage : reports) {
    // The low nibble is the profile; with high byte 0x11 the high nibble is the stage. 0x1132
    // gives profile 2 and stage 3, while 0x1002 sets only profile 2. Later reports overwrite
    // earlier ones.
    const BYTE low = static_cast<BYTE>(usage);
    m_profileIndex = low & 0x0F;
    if (usage >> 8 == 0x11) m_mirror[mouse::block::kCurrentStage] = low >> 4;
  }
  RefreshPage(1);
}
