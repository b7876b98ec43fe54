// Light synchronisation across devices: the settings, the step engine, the light-sync thread and
// the main window's operations that hand one light state to every device object.
#include "app/light_sync.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "app/main_wnd.h"
#include "device_core/light_tables.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "pages/light_control_ui.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"
#include "platform/win/winsync.h"

namespace {

// Built on first call, which the language makes thread-safe, so the lock is ready even for a
// caller that runs during static initialisation.
std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}
// Hands out a bare reference: the caller must hold SettingsLock() for as long as it uses it, as
// the store and load functions do.
LightSyncSettings& Settings() {
  static LightSyncSettings settings;
  return settings;
}

// The pattern's step state is program-wide: it survives mode changes and restarts of the thread.
LightSyncEngine& TheEngine() {
  static LightSyncEngine engine;
  return engine;
}

// The wheel size has to fit a BYTE; a wheel of 256 hues would become a limit of 0 here.
constexpr BYTE kSyncWheelLimit = static_cast<BYTE>(kColorWheelHues);  // 192
constexpr BYTE kBreathWheelStep = 16;
constexpr BYTE kBlinkWheelStep = 14;
// Turns a threshold into a blink period: 28 gives 5600 ms, 7 gives 1400 ms, and 0 toggles at every
// step.
constexpr DWORD kBlinkMsPerThresholdTick = 200;

// An index outside the wheel falls back to entry 0, so a bad index never reads past the table. The
// level is passed through unchanged.
LedColor WheelColor(int index, BYTE level) {
  const RgbTriple& c = ColorWheelTable[index >= 0 && index < kColorWheelHues ? index : 0];
  return {c.red, c.green, c.blue, level};
}

}  // namespace

// Ticks to collect before a step, by mode and speed; a smaller number is faster, and 0 lets Pass
// step on every call. Row 0 also sets the blink period for mode 2, so changing it alters blinking
// as well as breathing.
const BYTE LightSyncThresholdTable[kLightSyncModes][kLightSyncSpeeds] = {
    {28, 23, 18, 13, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {28, 23, 18, 13, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {28, 23, 18, 13, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {28, 23, 18, 13, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {28, 23, 18, 13, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

void StoreLightSyncSettings(const LightSyncSettings& settings) {
  {
    // The lock ends with this block, before the notification: whoever wakes finds the new settings
    // in place and need not wait for this call to load them.
    std::lock_guard lock(SettingsLock());
    Settings() = settings;
  }
  LightSyncChanges().Notify();
}

// One notifier serves both changed settings and a grown device list; LightSyncLoop watches it for
// either.
ChangeNotifier& LightSyncChanges() {
  static ChangeNotifier notifier;
  return notifier;
}


namespace {
lighting::LoopStats& ThreadStats() {
  static lighting::LoopStats stats;
  return stats;
}
}  // namespace

const lighting::LoopStats& LightSyncThreadStats() { return ThreadStats(); }

// Returns a copy, so the fields belong together. Two calls in a row may still see different
// settings if a store falls between them.
LightSyncSettings LoadLightSyncSettings() {
  std::lock_guard lock(SettingsLock());
  return Settings();
}

// LightSyncEngine --------------------------------------------------------------------------

void LightSyncEngine::Start(DWORD now) {
  // Only the tick count starts over. The ramp, wheel and blink fields stay, so the pattern goes on
  // from where it stopped.
  ticks.count = 0;
  ticks.noted = now;
}

// An unknown mode or speed gives 0, which means "step at once" and not "never". Callers therefore
// have to test the mode themselves first, as Pass and LightSyncLoop::Threshold do.
BYTE LightSyncEngine::Threshold(const LightSyncSettings& s) {
  if (s.mode >= kLightSyncModes) return 0;
  return s.speed < kLightSyncSpeeds ? LightSyncThresholdTable[s.mode][s.speed] : 0;
}

// Returns true only when a step was made, and only then writes the colour; a null colour pointer
// is allowed and the pattern still advances.
bool LightSyncEngine::Pass(const LightSyncSettings& s, DWORD now, LedColor* colour) {
  ticks.Tick(now);
  // A mode the table does not know never steps (and reads no row).
  if (s.mode >= kLightSyncModes) return false;
  if (ticks.count < Threshold(s)) return false;
  // The count is cleared, not reduced by the threshold: with a threshold of 7 and 20 ticks
  // collected, one step follows and the other 13 ticks are dropped, so a late call does not cause
  // a burst.
  ticks.count = 0;
  const LedColor c = Step(s, now);
  if (colour) *colour = c;
  return true;
}

// Must use the same period as the blink case of Step. At speed 4 the period is 1400 ms: with the
// last toggle at 1000 and now 2000, the result is 2400; from 2400 on it is now itself.
DWORD LightSyncEngine::BlinkToggleAt(const LightSyncSettings& s, DWORD now) const {
  const DWORD period = (s.speed < kLightSyncSpeeds ? LightSyncThresholdTable[0][s.speed] : 0) * kBlinkMsPerThresholdTick;
  // Unsigned subtraction stays right when the millisecond counter wraps round to 0.
  const DWORD elapsed = now - lastBlinkToggle;
  return elapsed >= period ? now : now + (period - elapsed);
}

LedColor LightSyncEngine::Step(const LightSyncSettings& s, DWORD now) {
  const BYTE level = BrightnessLevel(s.brightness);
  switch (s.mode) {
    case 0: {  // breathing
      rampPosition = StepColorValue(s.direction != 0, kBreathingRampLength, rampPosition, 1);
      // The hue moves only while the ramp stands at 0 or 1, so one colour holds for the rest of
      // the ramp.
      if (s.colourful && rampPosition <= 1) {
        breathWheelIndex =
            StepColorValue(true, kSyncWheelLimit, static_cast<BYTE>(breathWheelIndex), kBreathWheelStep);
      }
      // Scales the brightness by the ramp in 256ths: level 200 with a ramp value of 128 gives
      // 25600 >> 8 = 100.
      const auto rampLevel = static_cast<BYTE>((level * BreathingRampTable[rampPosition]) >> 8);
      if (s.colourful) return WheelColor(breathWheelIndex, rampLevel);
      return {s.red, s.green, s.blue, rampLevel};
    }
    case 1:  // static
      return {s.red, s.green, s.blue, level};
    case 2: {  // blink
      const BYTE speedRow = s.speed < kLightSyncSpeeds ? LightSyncThresholdTable[0][s.speed] : 0;
      // The toggle is timed by the clock, but tested only when a step runs, so it can come late by
      // up to one step interval.
      if (now - lastBlinkToggle >= speedRow * kBlinkMsPerThresholdTick) {
        blinkPhase = blinkPhase ? 0 : 1;
        lastBlinkToggle = now;
        // The hue advances on turning off as well as on, so two lit phases in a row lie two
        // advances apart.
        blinkWheelIndex = StepColorValue(true, kSyncWheelLimit, blinkWheelIndex, kBlinkWheelStep);
      }
      if (!blinkPhase) return {};
      if (s.colourful) return WheelColor(blinkWheelIndex, level);
      return {s.red, s.green, s.blue, level};
    }
    case 3:  // colour cycle
      cycleWheelIndex = StepColorValue(true, kSyncWheelLimit, static_cast<BYTE>(cycleWheelIndex), 1);
      return WheelColor(cycleWheelIndex, level);
    default:  // 4 off
      return {};
  }
}

// The desktop's settings programs ------------------------------------------------------------

namespace {

// Keyboard settings (n = 0) and mouse settings (n = 1) of the common desktops, in the order
// they are tried. Paths and arguments are fixed: nothing from outside chooses what runs.
constexpr DesktopSettingsProgram kKeyboardSettings[] = {
    {L"/usr/bin/gnome-control-center", L"keyboard"}, {L"/usr/bin/systemsettings", L"kcm_keyboard"},
    {L"/usr/bin/xfce4-keyboard-settings", L""},      {L"/usr/bin/mate-keyboard-properties", L""},
    {L"/usr/bin/cinnamon-settings", L"keyboard"},
};
constexpr DesktopSettingsProgram kMouseSettings[] = {
    {L"/usr/bin/gnome-control-center", L"mouse"}, {L"/usr/bin/systemsettings", L"kcm_mouse"},
    {L"/usr/bin/xfce4-mouse-settings", L""},      {L"/usr/bin/mate-mouse-properties", L""},
    {L"/usr/bin/cinnamon-settings", L"mouse"},
};

// An empty function means that the thread procedure uses the system call instead. The lock guards
// both members.
struct Launcher {
  std::mutex lock;
  std::function<bool(const std::wstring&)> exists;
  std::function<bool(const std::wstring&, const std::wstring&)> run;
};
Launcher& TheLauncher() {
  static Launcher launcher;
  return launcher;
}

}  // namespace

// The first installed program decides: if it fails to start, the later ones are not tried. Returns
// true only when a program was started; any n other than 0 or 1 is refused before anything is
// looked up.
bool OpenDesktopSettings(int n, const std::function<bool(const std::wstring&)>& exists,
                         const std::function<bool(const std::wstring&, const std::wstring&)>& run) {
  if (n != 0 && n != 1) return false;
  const bool keyboard = n == 0;
  for (const DesktopSettingsProgram& p : keyboard ? kKeyboardSettings : kMouseSettings) {
    if (!exists(p.path)) continue;
    if (run(p.path, p.parameters)) return true;
    DebugTrace(std::wstring(L"OpenMouseControlPanel: ") + p.path + L" could not be started\n");
    return false;
  }
  DebugTrace(std::wstring(L"OpenMouseControlPanel: no ") + (keyboard ? L"keyboard" : L"mouse") +
             L" settings program of a known desktop is installed\n");
  return false;
}

// Passing empty functions brings back the system calls.
void SetDesktopSettingsLauncherForTesting(std::function<bool(const std::wstring&)> exists,
                                          std::function<bool(const std::wstring&, const std::wstring&)> run) {
  Launcher& l = TheLauncher();
  std::lock_guard lock(l.lock);
  l.exists = std::move(exists);
  l.run = std::move(run);
}

unsigned CMainWnd::OpenMouseControlPanelThreadProc(void* param) {
  // The parameter is the number itself, carried in the pointer; it points to nothing and needs no
  // freeing.
  const int n = static_cast<int>(reinterpret_cast<std::intptr_t>(param));
  std::function<bool(const std::wstring&)> exists;
  std::function<bool(const std::wstring&, const std::wstring&)> run;
  {
    // The functions are copied under the lock and called after it is released, so a slow program
    // start does not hold up the setter.
    Launcher& l = TheLauncher();
    std::lock_guard lock(l.lock);
    exists = l.exists;
    run = l.run;
  }
  if (!exists) exists = [](const std::wstring& path) { return ::PathFileExistsW(path.c_str()) != FALSE; };
  if (!run) {
    run = [](const std::wstring& path, const std::wstring& parameters) {
      const auto r = reinterpret_cast<std::uintptr_t>(
          ::ShellExecuteW(nullptr, L"open", path.c_str(), parameters.c_str(), nullptr, SW_SHOW));
      // ShellExecuteW reports success with a value above 32; lower values are error codes.
      return r > 32;
    };
  }
  OpenDesktopSettings(n, exists, run);
  return 0;
}

// The device lists ---------------------------------------------------------------------------

void CMainWnd::AddToDeviceList(std::vector<COstrelUSBDevice*>& list, COstrelUSBDevice* device) {
  {
    std::lock_guard lock(m_deviceListMutex);
    list.push_back(device);
    // Raised under the same lock as the insertion, so a copy's generation number always matches
    // the lists copied with it.
    ++m_deviceListGeneration;
  }
  LightSyncChanges().Notify();
}

// Copies the pointers, not the devices, which stay shared with the window.
DeviceListCopy CMainWnd::CopyDeviceLists() const {
  std::lock_guard lock(m_deviceListMutex);
  return DeviceListCopy{m_keyboardDevices, m_mouseDevices, m_padDevices, m_headsetDevices,
                        m_deviceListGeneration.load()};
}

// Light synchronisation ---------------------------------------------------------------------

namespace {

// The sync flag alone decides here; whether the link is open is not asked, unlike in
// AnySyncedDevice.
void SetSyncColor(const DeviceListCopy& lists, const LedColor& colour) {
  for (const auto* list : {&lists.mice, &lists.pads, &lists.headsets, &lists.keyboards}) {
    for (COstrelUSBDevice* d : *list) {
      if (!d || !d->GetCommandLink().GetSyncFlag()) continue;
      // The frame's own count: the LED count as the frame holds it, atomic for this thread.
      const int leds = d->GetLightEngine().m_frame.GetLedCount();
      for (int i = 0; i < leds; ++i) d->SetLedColor(i, colour);
    }
  }
}

// The first device whose command link is open and whose sync flag is set: mice, then
// keyboards, pads and headsets.
bool AnySyncedDevice(const DeviceListCopy& lists) {
  for (const auto* list : {&lists.mice, &lists.keyboards, &lists.pads, &lists.headsets}) {
    for (COstrelUSBDevice* d : *list) {
      if (d && d->GetCommandLink().IsOpen() && d->GetCommandLink().GetSyncFlag()) return true;
    }
  }
  return false;
}

}  // namespace

void CMainWnd::SetSyncColorAll(BYTE red, BYTE green, BYTE blue, BYTE level) {
  // Works on a copy, so the list lock is not held while the LEDs are written.
  SetSyncColor(CopyDeviceLists(), LedColor{red, green, blue, level});
}

void CMainWnd::EnableLightSyncAll(bool on) {
  for (const auto* list : {&m_keyboardDevices, &m_mouseDevices, &m_padDevices, &m_headsetDevices}) {
    for (COstrelUSBDevice* d : *list) {
      if (!d) continue;
      if (CLightControlUI* page = d->GetLightControlPage()) page->SetSameModeAllowed(on ? 1 : 0);
      // Switching on only permits the mode in the pages and sets no sync flag; switching off also
      // clears every device's flag, which halts the light-sync loop.
      if (!on) d->GetCommandLink().SetSyncFlag(FALSE);
    }
  }
}

// LightSyncLoop ----------------------------------------------------------------------------

LightSyncLoop::LightSyncLoop(const CMainWnd& window, LightSyncEngine& engine)
    : PacedRounds(engine.ticks, 1, false), m_window(window), m_engine(engine) {
  // Halted depends on the link flags, so a flag change has to wake the loop just as new settings
  // do.
  Watch(CDeviceLink::AnyFlagChanges());
  Watch(LightSyncChanges());
}

std::optional<DWORD> LightSyncLoop::Advance(DWORD now, bool changed) {
  // The thread's own copies of the device lists, taken again whenever tab creation added one.
  if (!m_copied || m_window.DeviceListGeneration() != m_lists.generation) {
    m_lists = m_window.CopyDeviceLists();
    m_copied = true;
    // What changes a device's light engine from outside may write its LEDs (a keyboard's custom
    // colours): the colour goes to them again at the next step.
    for (const auto* list : {&m_lists.keyboards, &m_lists.mice, &m_lists.pads, &m_lists.headsets}) {
      for (COstrelUSBDevice* d : *list) {
        // Each new copy contains the old devices too; the search keeps them from being watched
        // twice.
        if (d == nullptr || std::find(m_watched.begin(), m_watched.end(), d) != m_watched.end()) continue;
        Watch(d->GetLightEngine().m_changes);
        m_watched.push_back(d);
      }
    }
  }
  return PacedRounds::Advance(now, changed);
}

// Judges by the lists that Advance copied last, so a device added since then counts only after the
// next copy.
bool LightSyncLoop::Halted() { return !AnySyncedDevice(m_lists); }

int LightSyncLoop::Threshold() {
  const LightSyncSettings s = LoadLightSyncSettings();
  // An unknown mode needs kNoStep, because the engine's 0 would mean stepping without pause.
  return s.mode >= kLightSyncModes ? kNoStep : LightSyncEngine::Threshold(s);
}

bool LightSyncLoop::RunRound(DWORD now) {
  LedColor colour;
  if (!m_engine.Pass(LoadLightSyncSettings(), now, &colour)) return false;
  SetSyncColor(m_lists, colour);
  m_written = colour;
  return true;
}

// Holds all six engine fields that Step changes. A new pattern field belongs here too, or two
// different states would look alike.
void LightSyncLoop::Snapshot(lighting::SnapshotBytes& out) {
  const LightSyncEngine& e = m_engine;
  lighting::AppendBytes(out, e.rampPosition);
  lighting::AppendBytes(out, e.breathWheelIndex);
  lighting::AppendBytes(out, e.cycleWheelIndex);
  lighting::AppendBytes(out, e.blinkPhase);
  lighting::AppendBytes(out, e.blinkWheelIndex);
  lighting::AppendBytes(out, e.lastBlinkToggle);
  // A step that writes the colour it wrote last changes no device.
  out.Push(m_written ? 1 : 0);
  // Before the first write a zero is appended, which keeps the length constant; the flag before it
  // tells this from a colour that packs to 0.
  lighting::AppendBytes(out, m_written ? PackLedColor(*m_written) : DWORD{0});
}

std::optional<DWORD> LightSyncLoop::StepChangesAt(DWORD now) {
  const LightSyncSettings s = LoadLightSyncSettings();
  // Only blinking depends on the clock; the other modes change by the number of steps alone.
  if (s.mode != 2) return std::nullopt;
  return m_engine.BlinkToggleAt(s, now);
}

unsigned CMainWnd::LightSyncThreadProc(void* param) {
  // The loop uses the window and the stop event until Run returns, so both must outlive the
  // thread.
  auto* p = static_cast<ThreadParam*>(param);
  SetCurrentThreadName(L"light sync");
  LightSyncEngine& engine = TheEngine();
  engine.Start(::GetTickCount());
  LightSyncLoop loop(*p->window, engine);
  loop.CountInto(ThreadStats());
  loop.Run(p->stopEvent);
  DebugTrace(L"同步灯光线程设定退出\n");
  return 0;
}
