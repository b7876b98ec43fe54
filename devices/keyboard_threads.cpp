// The keyboard's light modes on the device object, its light and stream threads and its
// input-report threads. The effects themselves are keyboard_effects.cpp; here they meet the
// device's settings, its links and its threads.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "device_core/light_pacing.h"
#include "device_core/light_sequence.h"
#include "device_core/trace_log.h"
#include "devices/keyboard_device.h"
#include "pages/device_key_button_ui.h"
#include "pages/device_option_ui.h"
#include "pages/light_control_ui.h"
#include "platform/dui/screen_copy.h"
#include "platform/win/winclock.h"

namespace {

constexpr DWORD kStreamPeriodWiredMs = 30;
constexpr DWORD kStreamPeriodReceiverMs = 40;
constexpr DWORD kStreamFailurePauseMs = 200;
constexpr DWORD kStreamWaitMs = 1;  // the wait on the stop event that begins a round
constexpr DWORD kCustomColorsPauseMs = 80;
constexpr UINT kSyncDelayMs = 50;
constexpr int kStreamBufferBytes = 512;
constexpr int kCustomColorsStride = 512;
constexpr int kMaxSpectrumCount = 500;
constexpr BYTE kSyncRequest = 0xA4;
constexpr BYTE kSyncKindRead = 1;
constexpr BYTE kSyncKindAdded = 2;
constexpr ULONG kPressFirst = 0x500;
constexpr ULONG kReleaseFirst = 0x600;
constexpr ULONG kPassedAbove = 0x402;

// Bytes 0..7 (mode, background, foreground, seven-colour flag) in one word.
std::uint64_t PackAudio(const AudioLightInfo& a) {
  const BYTE b[8] = {a.AudioMode, a.BkColorR, a.BkColorG, a.BkColorB, a.FgColorR, a.FgColorG, a.FgColorB, a.SevenColorFlags};
  std::uint64_t v = 0;
  // The loop runs from the last byte down so that byte 0 ends up in the low eight bits, where
  // UnpackAudio looks for it; mode 2 with all other bytes zero packs to 2.
  for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
  return v;
}

AudioLightInfo UnpackAudio(std::uint64_t v) {
  auto byte = [v](int i) { return static_cast<BYTE>(v >> (8 * i)); };
  AudioLightInfo a;
  a.AudioMode = byte(0);
  a.BkColorR = byte(1);
  a.BkColorG = byte(2);
  a.BkColorB = byte(3);
  a.FgColorR = byte(4);
  a.FgColorG = byte(5);
  a.FgColorB = byte(6);
  a.SevenColorFlags = byte(7);
  return a;
}

// The centre square of the primary screen the screen-colour mode follows.
DWORD ScreenCentreColor() {
  int width = 0, height = 0;
  // Without a screen size the mode gets black. On a 1920 x 1080 screen the square starts at (910,
  // 490).
  if (!DuiLib::GetScreenCopySize(width, height)) return 0;
  return AverageScreenColor(width / 2 - 50, height / 2 - 50, 100, 100);
}

}  // namespace

// Averages each channel over the copied pixels and swaps the order on the way: red sits in bits 16
// to 23 of a pixel but in the low byte of the result, so a single pixel 0x00FF8000 comes out as
// 0x000080FF. A failed or empty copy gives 0, which also keeps the divisions below from dividing
// by zero.
DWORD AverageScreenColor(int x, int y, int width, int height) {
  std::vector<DWORD> pixels;
  if (!DuiLib::CopyScreenRect(x, y, width, height, pixels) || pixels.empty()) return 0;
  std::uint64_t red = 0, green = 0, blue = 0;
  for (DWORD p : pixels) {
    red += (p >> 16) & 0xFF;
    green += (p >> 8) & 0xFF;
    blue += p & 0xFF;
  }
  const std::uint64_t n = pixels.size();
  return static_cast<DWORD>(red / n) | static_cast<DWORD>(green / n) << 8 | static_cast<DWORD>(blue / n) << 16;
}

// --- Effect state on the user-interface thread.

keyboard_lights::EffectTarget COstrelKeyboardDevice::MakeEffectTarget() {
  // Callers hold m_effectLock from here until the effect has run, because the effects work on
  // m_light and m_effectState. The screen colour is handed over as a function, so the screen is
  // copied only when an effect calls it.
  keyboard_lights::EffectTarget t{m_light, m_effectState};
  t.info = GetLightInfo();
  t.audio = UnpackAudio(m_audioBytes.load());
  t.keyLightLayout = GetKeyLightLayout();
  t.screenColor = &ScreenCentreColor;
  return t;
}

void COstrelKeyboardDevice::PublishAudioLightInfo() {
  // The settings are published as one word, so a pass that loads it gets the mode and colours of
  // one publication and not a mix of two.
  m_audioBytes = PackAudio(m_audioLightInfo);
  NoteLightChange();
}

void COstrelKeyboardDevice::EffectWave() {
  CSingleLock lock(&m_effectLock, TRUE);
  keyboard_lights::EffectTarget t = MakeEffectTarget();
  keyboard_lights::ResetEffect(t);
  NoteLightChange();
}

void COstrelKeyboardDevice::ResetMusicBuffers() {
  CSingleLock lock(&m_effectLock, TRUE);
  keyboard_lights::ResetMusicBuffers(m_effectState);
  NoteLightChange();
}

// Each use defines a member that runs the keyboard_lights function of the same name under the
// effect lock. The namespace in the inner call is needed: without it the member would name itself.
#define KEYBOARD_SEED(name)                              \
  void COstrelKeyboardDevice::name() {                   \
    CSingleLock lock(&m_effectLock, TRUE);               \
    keyboard_lights::EffectTarget t = MakeEffectTarget(); \
    keyboard_lights::name(t);                            \
    NoteLightChange();                                   \
  }
KEYBOARD_SEED(SeedCenterBar)
KEYBOARD_SEED(SeedDiagonalPhases)
KEYBOARD_SEED(SeedRainPhases)
KEYBOARD_SEED(SeedBounceBar)
KEYBOARD_SEED(SeedKeyRainbow)
#undef KEYBOARD_SEED

keyboard_lights::KeyboardEffectState COstrelKeyboardDevice::GetEffectStateCopy() {
  // The lock makes the copy a picture of one moment, never of a half-finished effect step.
  CSingleLock lock(&m_effectLock, TRUE);
  return m_effectState;
}

// Turns a key index into a light position by searching the position maps; the first position that
// carries the key takes the event, and a key without a position is dropped. Indices from kNoIndex
// up are refused beforehand, so a position holding kNoIndex is never matched.
void COstrelKeyboardDevice::OnKeyEvent(int keyIndex, int type) {
  if (type != keyboard_lights::kKeyPress && type != keyboard_lights::kKeyRelease) return;
  if (keyIndex < 0 || keyIndex >= keyboard::kNoIndex) return;
  for (int p = 0; p < keyboard_lights::kPositions; ++p) {
    if (m_positionMaps.keyIndex[p].load() == keyIndex) {
      TriggerReactiveEffect(p, type);
      return;
    }
  }
}

void COstrelKeyboardDevice::TriggerReactiveEffect(int position, int type) {
  CSingleLock lock(&m_effectLock, TRUE);
  keyboard_lights::EffectTarget t = MakeEffectTarget();
  keyboard_lights::TriggerReactiveEffect(t, position, type);
  NoteLightChange();
}

void COstrelKeyboardDevice::SetMusicSpectrum(const int* levels, int count) {
  if (levels == nullptr) return;
  CSingleLock lock(&m_effectLock, TRUE);
  keyboard_lights::EffectTarget t = MakeEffectTarget();
  // Levels past the first 500 are ignored.
  keyboard_lights::PushMusicLevels(t, GetBlockMode(), levels, std::min(count, kMaxSpectrumCount));
  NoteLightChange();
}

void COstrelKeyboardDevice::SetExternalLightData(const int* values, int count) {
  if (values == nullptr) return;
  // A short list replaces only the leading values and leaves the rest as they were; a negative
  // count copies nothing.
  const int n = std::clamp(count, 0, kOutsideLightValues);
  std::copy(values, values + n, m_outsideLightData.begin());
}

// --- Layers of the light list.

void COstrelKeyboardDevice::ApplyLayerBreath(const std::vector<LightInfo>& items, int reset) {
  lighting::ApplyLayerBreath(m_light, items, reset != 0);
}

void COstrelKeyboardDevice::ApplyLayerBlink(const std::vector<LightInfo>& items, int reset) {
  lighting::ApplyLayerBlink(m_light, items, reset != 0, GetTickCount());
}

void COstrelKeyboardDevice::ApplyLayerSpectrum(const std::vector<LightInfo>& items, int reset) {
  lighting::ApplyLayerSpectrum(m_light, items, reset != 0);
}

// --- Custom colours.

std::vector<LedColor> COstrelKeyboardDevice::FrameColors() const {
  // A negative LED count gives an empty list instead of a huge size after the conversion to
  // unsigned.
  std::vector<LedColor> colours(static_cast<std::size_t>(std::max(m_light.m_frame.GetLedCount(), 0)));
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = m_light.m_frame.GetLedColor(static_cast<int>(i));
  return colours;
}

void COstrelKeyboardDevice::SelectCustomLightSlot(int slot) {
  // The page is told before the range check, so a slot of -1 reaches it too.
  if (m_lightControlPage != nullptr) m_lightControlPage->SelectCustomMode(slot);
  // A slot the profile has no group for (none chosen: -1) changes neither the profile nor the
  // working copy, whose byte would otherwise take it modulo 256.
  if (slot < 0 || slot >= CKeyboardProfiledata::kCustomGroupCount) return;
  m_profile.SetCustomLightGroupIndex(slot);
  m_working.CustomGroup = static_cast<BYTE>(slot);
  SaveProfile();
}

// The caller holds m_effectLock. LEDs beyond the end of the list the profile returns keep their
// present colour.
void COstrelKeyboardDevice::FrameFromProfileGroup(int group) {
  const int count = m_light.m_frame.GetLedCount();
  const std::vector<LedColor> colours = m_profile.ReadCustomLightColors(static_cast<DWORD>(group), count);
  for (int i = 0; i < count && i < static_cast<int>(colours.size()); ++i)
    m_light.m_frame.SetLedColor(i, colours[static_cast<std::size_t>(i)]);
}

// Puts the profile's current group into the frame and returns the group, which
// LoadCustomLightColors needs for the page. The lock covers only the writing of the frame and is
// released before the change is noted.
int COstrelKeyboardDevice::ShowProfileCustomColors() {
  const int group = m_profile.GetCustomLightGroupIndex();
  {
    CSingleLock lock(&m_effectLock, TRUE);
    FrameFromProfileGroup(group);
  }
  NoteLightChange();
  return group;
}

// Does the same as ReloadCustomLightColors and also moves the page's selection to the group shown.
void COstrelKeyboardDevice::LoadCustomLightColors() {
  const int group = ShowProfileCustomColors();
  if (m_lightControlPage != nullptr) m_lightControlPage->SelectCustomMode(group);
  SendCustomKeyColors();
}

void COstrelKeyboardDevice::ReloadCustomLightColors() {
  ShowProfileCustomColors();
  SendCustomKeyColors();
}

void COstrelKeyboardDevice::FillCustomLightColors(int on) {
  const LightInfo light = GetLightInfo();
  {
    CSingleLock lock(&m_effectLock, TRUE);
    for (int i = 0; i < m_light.m_frame.GetLedCount(); ++i) {
      // The old colour is read first so that its alpha survives; only the three channels are
      // replaced.
      LedColor c = m_light.m_frame.GetLedColor(i);
      c.red = on != 0 ? light.Red : 0;
      c.green = on != 0 ? light.Green : 0;
      c.blue = on != 0 ? light.Blue : 0;
      m_light.m_frame.SetLedColor(i, c);
    }
  }
  NoteLightChange();
  SendCustomKeyColors();
  // With no page, or no custom mode selected on it, the fill is shown and sent but not stored in
  // the profile.
  const int group = m_lightControlPage != nullptr ? m_lightControlPage->GetSelectedCustomMode() : -1;
  if (group == -1) return;
  m_profile.WriteCustomLightColors(FrameColors(), group);
  SaveProfile();
}

void COstrelKeyboardDevice::ReadCustomKeyColors() {
  const int group = GetLightInfo().CustomGroup;
  // Three bytes a key: 100 keys ask for 300 bytes. The clamp keeps a negative or oversized key
  // count out of the request.
  const int length = std::clamp(m_deviceKeyCount, 0, keyboard::kKeyPositions) * 3;
  BYTE colours[kStreamBufferBytes] = {};
  // A failed read leaves the frame and the profile as they were and skips the pause at the end.
  if (m_commandLink.ReadKeyColors(colours, static_cast<DWORD>(length), group, kCustomColorsStride) != 1) return;
  {
    CSingleLock lock(&m_effectLock, TRUE);
    for (int p = 0; p < keyboard_lights::kPositions; ++p) {
      const BYTE l = m_positionMaps.ledIndex[p].load();
      // The device orders its colours by LED index, the frame by position. A position mapped to
      // LED 10 takes bytes 30, 31 and 32; one without a valid LED keeps its colour.
      if (l >= keyboard_lights::kPositions) continue;
      m_light.m_frame.SetLedColor(p, LedColor{colours[3 * l], colours[3 * l + 1], colours[3 * l + 2], 255});
    }
    // The colours go into the profile and are read back from it, so the frame ends up showing what
    // the profile returns for this group.
    m_profile.WriteCustomLightColors(FrameColors(), group);
    FrameFromProfileGroup(group);
  }
  NoteLightChange();
  // The pause comes after the lock is released, so the light thread can go on composing while this
  // caller waits.
  Sleep(kCustomColorsPauseMs);
}

// --- Preview and stream.

void COstrelKeyboardDevice::ShowLightFrame() {
  if (HasLightControl() == 0) return;
  const bool pageOne = GetFunctionPage() == 1;
  const bool lightOn = m_systemStages.LightOnOff == 1;
  // Buttons and light positions share their index, so buttons past the last position are left
  // alone.
  const int buttons = std::min<int>(static_cast<int>(m_keyButtons.size()), keyboard_lights::kPositions);
  bool changed = false;
  for (int p = 0; p < buttons; ++p) {
    CDeviceKeyButtonUI* button = m_keyButtons[p];
    if (button == nullptr || !button->IsVisible()) continue;
    if (!pageOne) {
      // SetLightColor stands to the left of the || so that it runs for each visible button; on the
      // right it would be skipped as soon as one button had changed.
      changed = button->SetLightColor(0, 0, 0) || changed;
    } else if (!lightOn) {
      changed = button->SetLightColor(0, 0, 1) || changed;
    } else {
      const LedColor c = m_light.m_frame.GetLedColor(p);
      changed = button->SetLightColor(PreviewColorWord(c), c.alpha, 1) || changed;
    }
  }
  NotePreviewChange(changed);
}

// Lays the frame out in the device's LED order, three bytes an LED: LED 20 fills bytes 60 to 62.
// The whole buffer is cleared first, so an LED that no position maps to is sent as black. The
// returned length comes from the stream key count, not from the number of positions written.
int COstrelKeyboardDevice::BuildStreamFrame(BYTE* buffer) const {
  std::fill(buffer, buffer + kStreamBufferBytes, BYTE{0});
  for (int p = 0; p < keyboard_lights::kPositions; ++p) {
    const BYTE l = m_positionMaps.ledIndex[p].load();
    if (l >= keyboard_lights::kPositions) continue;
    const LedColor c = m_light.m_frame.GetLedColor(p);
    buffer[3 * l] = SentChannel(c.red, c.alpha);
    buffer[3 * l + 1] = SentChannel(c.green, c.alpha);
    buffer[3 * l + 2] = SentChannel(c.blue, c.alpha);
  }
  return m_streamKeyCount.load() * 3;
}

// The result is kept for the stream loop, which lengthens its pause when it is not 1.
void COstrelKeyboardDevice::SendLightFrame() { m_streamResult = SendStreamFrame(); }

int COstrelKeyboardDevice::SendStreamFrame() {
  // Having nothing to send counts as success, here and for a mode that is not streamed; any other
  // value would make the stream loop take its failure pause.
  if (HasLightControl() == 0) return 1;
  BYTE frame[kStreamBufferBytes];
  const int length = BuildStreamFrame(frame);
  if (!keyboard::IsStreamedMode(GetLightInfo().SelectItem)) return 1;
  return m_commandLink.StreamLightFrame(frame, static_cast<DWORD>(length));
}

// --- Light and stream threads.

void COstrelKeyboardDevice::StartLightThreads() {
  // Any earlier pair of threads is stopped first, so a restart never leaves two loops working on
  // the same state.
  StopLightThreads();
  m_lightWorker.Start([this](const CDeviceWorker::StopToken& stop) { LightThreadProc(stop); });
  m_streamWorker.Start([this](const CDeviceWorker::StopToken& stop) { StreamThreadProc(stop); });
}

void COstrelKeyboardDevice::StopLightThreads() {
  m_lightWorker.Stop();
  m_streamWorker.Stop();
}

bool COstrelKeyboardDevice::AreLightThreadsRunning() const {
  return m_lightWorker.IsStarted() || m_streamWorker.IsStarted();
}

// One round of the light loop: it advances the ticks, runs the effect step if its count has
// reached the threshold, and recomposes the frame. The result tells whether a step ran, not
// whether the frame changed. While lighting is idle it returns before the tick, so the count
// stands still.
bool COstrelKeyboardDevice::LightPass(LightPassState& state, DWORD now) {
  if (m_commandLink.IsLightingIdle()) return false;
  state.Tick(now);
  const int effect = GetEffectNumber();
  CSingleLock lock(&m_effectLock, TRUE);
  // A requested counter reset is carried out here, under the lock and ahead of the step, so the
  // step already counts from zero.
  if (TakeEffectCounterReset()) m_light.m_effect.m_effectCounter = 0;
  keyboard_lights::EffectTarget t = MakeEffectTarget();
  bool stepped = false;
  if (keyboard_lights::EffectDue(effect, t.info.Speed, state.count)) {
    state.count = 0;
    keyboard_lights::RunEffectStep(t, effect, now);
    stepped = true;
  }
  // The frame is composed even when no step was due, because the layers can change between two
  // steps.
  lighting::ComposeFrame(m_light, now);
  return stepped;
}

// --- The paced light loop: a pass every millisecond, a tick every second one.

COstrelKeyboardDevice::LightLoop::LightLoop(COstrelKeyboardDevice& keyboard)
    : PacedRounds(keyboard.m_lightTicks, 1, false), m_keyboard(keyboard) {
  Watch(keyboard.m_light.m_changes);
  // Halted asks the command link, so the link's flag changes are watched as well as the changes of
  // the light.
  Watch(keyboard.m_commandLink.FlagChanges());
}

bool COstrelKeyboardDevice::LightLoop::Halted() { return m_keyboard.m_commandLink.IsLightingIdle(); }

// Reads the same effect number and speed that LightPass tests, so the loop's forecast and the pass
// agree on when a step is due. The effects' value for a step in each pass is translated into the
// loop's own.
int COstrelKeyboardDevice::LightLoop::Threshold() {
  const int threshold = keyboard_lights::StepThreshold(m_keyboard.GetEffectNumber(), m_keyboard.GetLightInfo().Speed);
  return threshold == keyboard_lights::kEveryPass ? kEveryRound : threshold;
}

// These are the ticks the base class was constructed with, so the pacing and the pass count in one
// place.
bool COstrelKeyboardDevice::LightLoop::RunRound(DWORD now) { return m_keyboard.LightPass(m_keyboard.m_lightTicks, now); }

// Gathers the engine, the effect state and the count of random draws under one lock, so they
// belong to the same moment and a step that touched just one of them still shows in the bytes.
void COstrelKeyboardDevice::LightLoop::Snapshot(lighting::SnapshotBytes& out) {
  CSingleLock lock(&m_keyboard.m_effectLock, TRUE);
  lighting::AppendEngineSnapshot(m_keyboard.m_light, out);
  lighting::AppendBytes(out, m_keyboard.m_effectState);
  // A step that drew a random number moved the generator on, if nothing else.
  lighting::AppendBytes(out, keyboard_lights::EffectRandomDraws());
}

std::optional<DWORD> COstrelKeyboardDevice::LightLoop::StepChangesAt(DWORD now) {
  // Only a blink effect's step depends on the clock; for the others there is no time to report.
  if (!keyboard_lights::IsBlinkEffect(m_keyboard.GetEffectNumber())) return std::nullopt;
  return lighting::BlinkToggleAt(m_keyboard.m_light, now);
}

bool COstrelKeyboardDevice::LightLoop::StepAlwaysActs() {
  return keyboard_lights::ReadsOutside(m_keyboard.GetEffectNumber());
}

lighting::RoundChange COstrelKeyboardDevice::LightLoop::NextRoundChange(DWORD now) {
  lighting::RoundChange change = lighting::NextLayerChange(m_keyboard.m_light, now);
  // The request is only looked at here, and LightPass is what carries it out, so each round is
  // asked for until a pass has taken it.
  if (m_keyboard.m_effectCounterReset.load()) change.everyRound = true;
  return change;
}

void COstrelKeyboardDevice::LightThreadProc(const CDeviceWorker::StopToken& stop) {
  m_lightLoop.Run(stop.Event());
  DebugTrace(L"keyboard light thread ends");
}

// --- The paced stream loop.

COstrelKeyboardDevice::StreamLoop::StreamLoop(COstrelKeyboardDevice& keyboard) : m_keyboard(keyboard) {
  Watch(keyboard.m_streamChanges);
  Watch(keyboard.m_commandLink.FlagChanges());
}

bool COstrelKeyboardDevice::StreamLoop::Streamed() const {
  return keyboard::IsStreamedMode(m_keyboard.GetBlockMode());
}

DWORD COstrelKeyboardDevice::StreamLoop::Period() const {
  // The period runs from the start of a round to its send. The start lies 1 ms after the previous
  // send, so wired frames are at least 31 ms apart and those through the receiver 41 ms.
  return m_keyboard.m_commandLink.IsWireless() != 0 ? kStreamPeriodReceiverMs : kStreamPeriodWiredMs;
}

// Moves the loop through its phases and returns the tick at which it wants to run again, or
// nothing to sleep until a change. In a wired streamed mode a change at 1000 starts a round at
// 1001 and a send at 1031. If that send ends at 1033, the next round starts at 1034, or at 1234
// after a failure.
std::optional<DWORD> COstrelKeyboardDevice::StreamLoop::Advance(DWORD now, bool changed) {
  if (m_dormant && changed) {
    // Asleep with the light off in a streamed mode, its rounds went by without a send and with
    // the same mode and period up to this change: the round now under way is on the same grid.
    m_dormant = false;
    // The period is taken from the stored times, since the change that woke the loop may have
    // altered what Period returns. With a round from 1001 to 1031 and a change at 1100, the loop
    // below steps to 1032, 1063 and 1094, and the next send falls at 1124. Without these steps the
    // send time long past would send at once.
    const DWORD period = m_sendAt - m_roundAt;
    while (lighting::Reached(now, m_sendAt)) {
      m_roundAt = m_sendAt + kStreamWaitMs;
      m_sendAt = m_roundAt + period;
    }
    // A change can fall into the 1 ms gap between two rounds: at 1093 the next round starts only
    // at 1094 and still has to read its mode and period.
    m_phase = lighting::Reached(now, m_roundAt) ? Phase::kPeriod : Phase::kStarting;
  }
  // A phase that is already over passes straight to the next one within the same call; only a
  // return ends the loop.
  for (;;) {
    switch (m_phase) {
      case Phase::kIdle:
        // Outside the streamed modes: asleep until a change; a round begins 1 ms after it.
        if (!Streamed()) return std::nullopt;
        m_roundAt = now + kStreamWaitMs;
        m_phase = Phase::kStarting;
        continue;
      case Phase::kStarting:
        if (!lighting::Reached(now, m_roundAt)) return m_roundAt;
        // The round begins: its mode and its period are read now.
        if (!Streamed()) {
          m_phase = Phase::kIdle;
          continue;
        }
        m_sendAt = m_roundAt + Period();
        m_phase = Phase::kPeriod;
        continue;
      case Phase::kPeriod:
        if (!lighting::Reached(now, m_sendAt)) {
          if (m_keyboard.m_blockLightOn.load() == 1) return m_sendAt;
          // The light is off: the rounds send nothing until a change.
          m_dormant = true;
          return std::nullopt;
        }
        // The end of the period: with the light on, a frame; the next round begins 1 ms after
        // the send, 200 ms more after a failed one.
        DWORD pause = 0;
        // With the light off the round ends at its planned time, which keeps the rounds on their
        // grid however late this call came.
        DWORD end = m_sendAt;
        if (m_keyboard.m_blockLightOn.load() == 1) {
          m_keyboard.SendLightFrame();
          if (m_keyboard.m_streamResult.load() != 1) pause = kStreamFailurePauseMs;
          // The clock is read again because the send takes time. The next round then starts after
          // now, so this call ends with its start time.
          end = GetTickCount();
        }
        m_roundAt = end + pause + kStreamWaitMs;
        m_phase = Phase::kStarting;
        continue;
    }
  }
}

void COstrelKeyboardDevice::StreamThreadProc(const CDeviceWorker::StopToken& stop) {
  m_streamLoop.Run(stop.Event());
  DebugTrace(L"keyboard stream thread ends");
}

// --- Input-report threads.

namespace {
// Whatever is not the receiver counts as wired, here and in the three selectors below, so callers
// with an unchecked kind must test it first.
int InputSlot(int kind) { return kind == kDeviceKindKeyboardReceiver ? 1 : 0; }
}  // namespace

CHidDevice& COstrelKeyboardDevice::InputInterface(int kind) {
  return kind == kDeviceKindKeyboardReceiver ? m_inputLink.GetReceiverInterface() : m_inputLink.GetWiredInterface();
}

// The receiver's input channel has a lock of its own, while the wired interface shares the link's
// I/O lock.
CCriticalSection& COstrelKeyboardDevice::InputLock(int kind) {
  return kind == kDeviceKindKeyboardReceiver ? m_inputLink.GetInputChannelLock() : m_inputLink.GetIoLock();
}

CDeviceWorker& COstrelKeyboardDevice::InputWorker(int kind) {
  return kind == kDeviceKindKeyboardReceiver ? m_receiverInputWorker : m_wiredInputWorker;
}

bool COstrelKeyboardDevice::OpenInputInterface(const wchar_t* path, int kind) {
  if (kind != kDeviceKindKeyboard && kind != kDeviceKindKeyboardReceiver) return false;
  bool opened = false;
  {
    CSingleLock lock(&InputLock(kind), TRUE);
    CHidDevice& hid = InputInterface(kind);
    // The old handle is closed before the path is looked at, so a null path leaves the interface
    // closed.
    hid.Close();
    opened = path != nullptr && hid.Open(path, TRUE, TRUE, TRUE, FALSE);
    m_inputOpen[InputSlot(kind)] = opened ? 1 : 0;
  }
  // The thread starts even when the open failed; it then idles on the open flag and reads nothing.
  StartInputThread(kind);
  return opened;
}

void COstrelKeyboardDevice::CloseInputInterface(int kind) {
  if (kind != kDeviceKindKeyboard && kind != kDeviceKindKeyboardReceiver) return;
  if (m_inputOpen[InputSlot(kind)].load() == 0) return;
  // The thread is stopped first (its read aborted), so the close never frees what it decodes.
  StopInputThread(kind);
  CSingleLock lock(&InputLock(kind), TRUE);
  m_inputOpen[InputSlot(kind)] = 0;
  InputInterface(kind).Close();
}

bool COstrelKeyboardDevice::ReopenInputInterface(const wchar_t* path, int kind) {
  // OpenInputInterface closes the handle without stopping a running thread, so a reopen goes
  // through the close, which stops the thread first.
  CloseInputInterface(kind);
  return OpenInputInterface(path, kind);
}

// The interface is handed to the worker along with the procedure so that a stop can abort its
// read, which otherwise waits without limit.
void COstrelKeyboardDevice::StartInputThread(int kind) {
  if (kind == kDeviceKindKeyboardReceiver)
    m_receiverInputWorker.Start([this](const CDeviceWorker::StopToken& s) { ReceiverInputThreadProc(s); },
                                &InputInterface(kind));
  else if (kind == kDeviceKindKeyboard)
    m_wiredInputWorker.Start([this](const CDeviceWorker::StopToken& s) { WiredInputThreadProc(s); },
                             &InputInterface(kind));
}

void COstrelKeyboardDevice::StopInputThread(int kind) {
  if (kind == kDeviceKindKeyboard || kind == kDeviceKindKeyboardReceiver) InputWorker(kind).Stop();
}

bool COstrelKeyboardDevice::IsInputThreadRunning(int kind) const {
  // A worker can have been started and already have ended, so both are asked.
  if (kind == kDeviceKindKeyboardReceiver) return m_receiverInputWorker.IsStarted() && !m_receiverInputWorker.HasEnded();
  if (kind == kDeviceKindKeyboard) return m_wiredInputWorker.IsStarted() && !m_wiredInputWorker.HasEnded();
  return false;
}

void COstrelKeyboardDevice::WiredInputThreadProc(const CDeviceWorker::StopToken& stop) {
  InputThreadProc(kDeviceKindKeyboard, stop);
}

void COstrelKeyboardDevice::ReceiverInputThreadProc(const CDeviceWorker::StopToken& stop) {
  InputThreadProc(kDeviceKindKeyboardReceiver, stop);
}

void COstrelKeyboardDevice::InputThreadProc(int kind, const CDeviceWorker::StopToken& stop) {
  CHidDevice& hid = InputInterface(kind);
  BYTE report[kMaxBlockLength] = {};
  // The 1 ms wait is where a stop is noticed, and it keeps the loop from spinning when the
  // interface is closed or reads fail at once.
  while (!stop.Wait(1)) {
    if (m_inputOpen[InputSlot(kind)].load() == 0) continue;
    // The device states its own report length; the limit keeps a longer one inside the buffer.
    const DWORD length = std::min<DWORD>(hid.GetCaps().InputReportByteLength, sizeof report);
    DWORD got = 0;
    if (length == 0 || !hid.ReadReport(report, length, &got, INFINITE) || got == 0) continue;
    // A sync request: byte 2 0xA4, byte 1 the kind; a report under 3 bytes is none.
    if (got >= 3 && report[2] == kSyncRequest && (report[1] == kSyncKindRead || report[1] == kSyncKindAdded)) {
      if (report[1] == kSyncKindAdded) SetAutoAdded(1);
      // The sync is left to the option tab's timer, 50 ms later, and not run on this thread.
      if (CDeviceOptionUI* tab = GetOptionTab())
        if (DuiLib::CPaintManagerUI* manager = tab->GetManager()) manager->SetTimer(tab, TIMER_DEVICE_SYNC, kSyncDelayMs);
      continue;
    }
    if (!hid.UnpackReport(report, static_cast<USHORT>(got), HidP_Input)) continue;
    ULONG usage = 0;
    const HidDataItem* items = hid.GetInputItems();
    for (ULONG i = 0; items != nullptr && i < hid.GetInputItemCount(); ++i) {
      // The first item that belongs to this report supplies the usage. If there is none it stays
      // 0, which lies below all the ranges tested next.
      if (items[i].reportId != report[0]) continue;
      usage = items[i].isButton != 0 ? items[i].button.usages[0] : items[i].value.value;
      break;
    }
    // The low byte is the key index: 0x512 is a press of key 18, 0x612 its release.
    const bool release = usage >= kReleaseFirst && usage < kReleaseFirst + 0x100;
    if (usage >= kPressFirst && usage < kPressFirst + 0x100) OnKeyEvent(static_cast<int>(usage - kPressFirst), 1);
    if (release) OnKeyEvent(static_cast<int>(usage - kReleaseFirst), 2);
    // A press goes on to OnProfileSwitch too, as 0x512 is above 0x402 and only releases are held
    // back.
    if (!release && usage > kPassedAbove) OnProfileSwitch(static_cast<WORD>(usage));
  }
  DebugTrace(kind == kDeviceKindKeyboardReceiver ? L"keyboard receiver input thread ends"
                                                  : L"keyboard wired input thread ends");
}

