// Light synchronisation across devices: the program-wide settings of the synchronised pattern,
// the pattern's step engine, and what the light-sync thread of the main window (worker slot 8)
// does with them.
//
// The same-mode handler stores the current device's light setting with StoreLightSyncSettings
// and sets the sync flag (the command link's hold flag) of every device that takes part. The
// light-sync thread then renders one pattern on the PC and writes its colour into the LED
// colours of every synced device; their own lighting threads skip their steps while the flag
// is set.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device_core/change_notifier.h"
#include "device_core/led_color.h"  // a step's colour: red, green, blue and the brightness byte
#include "device_core/light_pacing.h"
#include "platform/win/wintypes.h"

// The synchronised pattern: 8 bytes, zero at start.
struct LightSyncSettings {
  BYTE mode = 0;        // 0 breathing, 1 static, 2 blink, 3 colour cycle, 4 off
  BYTE brightness = 0;  // brightness index 0..4 (above 4 reads 4)
  BYTE speed = 0;       // speed index 0 slowest .. 4 fastest
  BYTE direction = 0;   // non-zero: the breathing ramp counts up
  BYTE colourful = 0;   // non-zero: colours from the colour wheel
  BYTE red = 0;         // the fixed colour
  BYTE green = 0;
  BYTE blue = 0;

  friend constexpr bool operator==(const LightSyncSettings&, const LightSyncSettings&) = default;
};
static_assert(sizeof(LightSyncSettings) == 8, "the settings are 8 bytes");

// The settings are written whole by the user-interface thread and read whole by the light-sync
// thread, both under one lock: the thread never sees half of a change.
void StoreLightSyncSettings(const LightSyncSettings& settings);
LightSyncSettings LoadLightSyncSettings();

inline constexpr int kLightSyncModes = 5;
inline constexpr int kLightSyncSpeeds = 15;
// Counted ticks between two steps, one row per mode, indexed by the speed index.
extern const BYTE LightSyncThresholdTable[kLightSyncModes][kLightSyncSpeeds];

// A counted tick needs the tick count to have moved on by this much since the last one.
inline constexpr DWORD kLightSyncTickMs = lighting::kTickSpacingMs;
// Told when the settings are stored or a device list grows (the device links tell their own
// flag changes): the light-sync thread watches it.
ChangeNotifier& LightSyncChanges();
// The waits of the light-sync threads, all runs counted together (for tests and benchmarks).
const lighting::LoopStats& LightSyncThreadStats();

// The step state of the pattern. It survives mode changes; only the thread uses it.
class LightSyncEngine {
 public:
  // Starts counting from now: tick count 0.
  void Start(DWORD now);
  // One pass of the loop while some device is synced: counts a tick when the clock has moved on
  // by kLightSyncTickMs, and runs the mode's step when the tick count has reached the mode's
  // threshold. True when a step ran; its colour is in *colour. A mode above 4 never steps.
  bool Pass(const LightSyncSettings& settings, DWORD now, LedColor* colour);
  // The step of the settings' mode (0..4) at time now.
  LedColor Step(const LightSyncSettings& settings, DWORD now);
  // The tick count at which the blink step toggles when it runs (now or later).
  DWORD BlinkToggleAt(const LightSyncSettings& settings, DWORD now) const;

  // The ticks between two steps of the settings (0 for a mode above 4).
  static BYTE Threshold(const LightSyncSettings& settings);

  BYTE rampPosition = 0;          // breathing ramp position 0..127
  int breathWheelIndex = 0;       // 0..191
  int cycleWheelIndex = 0;        // 0..191
  BYTE blinkPhase = 0;            // 0 off, 1 on
  BYTE blinkWheelIndex = 0;       // 0..191
  DWORD lastBlinkToggle = 0;      // tick count of the last blink toggle
  lighting::TickCounter ticks;
};

class CMainWnd;
class COstrelUSBDevice;

// Copies of the main window's four device lists, taken under the lists' lock, and the lists'
// generation then.
struct DeviceListCopy {
  std::vector<COstrelUSBDevice*> keyboards;
  std::vector<COstrelUSBDevice*> mice;
  std::vector<COstrelUSBDevice*> pads;
  std::vector<COstrelUSBDevice*> headsets;
  unsigned generation = 0;
};

// The light-sync thread's loop: passes 1 ms apart while an open device is synced (the engine's
// Pass), the step's colour written into every synced device; run only when they change
// something (the others counted), asleep on its stop and change events in between and while
// nothing is synced. It watches the settings and the device lists (LightSyncChanges), every
// link's flags (CDeviceLink::AnyFlagChanges) and the light engines of the listed devices, which
// must outlive it (the window stops the thread before its devices go).
class LightSyncLoop : public lighting::PacedRounds {
 public:
  LightSyncLoop(const CMainWnd& window, LightSyncEngine& engine);
  std::optional<DWORD> Advance(DWORD now, bool changed) override;

 protected:
  bool Halted() override;
  int Threshold() override;
  bool RunRound(DWORD now) override;
  void Snapshot(lighting::SnapshotBytes& out) override;
  std::optional<DWORD> StepChangesAt(DWORD now) override;

 private:
  const CMainWnd& m_window;
  LightSyncEngine& m_engine;
  DeviceListCopy m_lists;
  bool m_copied = false;
  std::vector<COstrelUSBDevice*> m_watched;  // the devices whose engine changes it watches
  std::optional<LedColor> m_written;  // the colour the last step wrote
};

// The desktop's keyboard (n = 0) or mouse (n = 1) settings program: the first of a fixed list
// of installed programs, started with fixed arguments. Other n: none.
struct DesktopSettingsProgram {
  const wchar_t* path;
  const wchar_t* parameters;
};
// Starts what OpenMouseControlPanelThreadProc starts. exists and run are the file test and the
// start (ShellExecuteW in the program); returns false (and traces) when nothing was started.
bool OpenDesktopSettings(int n, const std::function<bool(const std::wstring&)>& exists,
                         const std::function<bool(const std::wstring& path, const std::wstring& parameters)>& run);
// Tests replace the file test and the start of the thread procedure (null: the real ones).
void SetDesktopSettingsLauncherForTesting(std::function<bool(const std::wstring&)> exists,
                                          std::function<bool(const std::wstring&, const std::wstring&)> run);
