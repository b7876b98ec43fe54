// COstrelMouseDevice: the mouse's device object, at once the page that shows one mouse (its
// picture with key and LED buttons, the lighting, key, macro and gun pages, the DPI stages and
// system settings) and the mouse's driver: it reads what the mouse is (information block, button
// table) and how it is set (the on-device profile's settings block), keeps that in step with the
// profile file, writes the block whole after every change and uploads key assignments, macros and
// gun data. It runs a lighting thread for the page's preview and an input thread on each of the
// mouse's input interfaces (wired, kind 2; through the receiver, kind 6).
//
// Threads: everything runs on the user-interface thread except the thread bodies. The lighting
// thread reads the light mode and speed (atomic bytes), the light setting (the engine's atomic
// words) and the effect state; the wired input thread triggers the reactive effect (atomic bytes)
// and both input threads hand sync requests and state reports to the user-interface thread (the
// device tab's timer 1002; a control timer of this page with the reports queued under a lock).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "device_core/mouse_profile.h"
#include "device_core/ostrel_usb_device.h"
#include "devices/device_messages.h"
#include "device_core/light_pacing.h"
#include "devices/device_worker.h"
#include "devices/mouse_codec.h"
#include "platform/dui/controls.h"

class CKeySetControlUI;
class CMacroControlUI;
class CShootControlUI;
class CDeviceKeyButtonUI;

// The page timer that applies queued state reports on the user-interface thread.
inline constexpr UINT TIMER_MOUSE_STATE_REPORT = 1011;
inline constexpr UINT kMouseSyncDelayMs = 50;

// Input usages of the mouse.
inline constexpr WORD kUsageSyncRequest = 0x401;
inline constexpr WORD kUsageReactive = 0x403;

class COstrelMouseDevice : public COstrelUSBDevice {
 public:
  COstrelMouseDevice();
  ~COstrelMouseDevice() override;

  LPVOID GetInterface(LPCTSTR pstrName) override;
  // A state-report timer goes to the queued reports; every event then goes to the layout.
  void DoEvent(DuiLib::TEventUI& event) override;

  // --- Operations of the device base.
  void InitPage() override;  // BuildPage
  // The profile's light setting into the light state (a changed mode restarts the ring), the
  // light list and the custom sequence replaced. 1.
  int ApplyProfile() override;
  void EffectBreathingFourColors() override;
  void EffectBlinkFourColors() override;
  // The second LED-button list and the logo button, the light panel repainted while the window is
  // active, then the base preview.
  void ShowLightFrame() override;
  // Information and button table, profile, page, lighting thread.
  void OnConnected() override;
  void SyncFromDevice() override;  // ReadSettings, RefreshPage
  void PollPowerStatus() override;  // ReadPowerStatus
  // 1 when the command link is open, goes through the receiver and the mouse answers there.
  int IsOnline() override;
  int LoadProfile(int flag) override;  // 1
  void RefreshPage(int flag) override;
  // Keys assigned to a macro that no longer exists fall back to their default assignment.
  void RefreshKeyList() override;
  // The default profile's section replaces the working state, is saved into the current profile
  // file (its name kept) and shown.
  void RestoreDefaults() override;
  std::vector<int> GetMacroList() override;
  // The key-assignment table (command 0x09) from the button table and the keys: 1 sent, 0 when
  // the link is closed, the button table was not read on this connection, the mouse is away or
  // a command failed.
  int WriteMacros(int page, std::vector<KeyListEntry> keys) override;
  int SyncMacros(int page) override;
  // The macro area of the used macros: 0 sent, or nothing to send (no "macro.config", no used
  // macro); -1 not delivered (closed link, mouse away, a failed command, an area that cannot be
  // built); a positive count: the area is that many events too long (nothing sent).
  int WriteMacro(const std::vector<int>& macros) override;
  // The 66-byte settings block at profile x 128: 1 done, 0 when a command failed or the mouse is
  // away through the receiver.
  int WriteSettings(int profile, int byte0, int byte59, int screenWidth, int screenHeight) override;
  void LoadLists() override;
  // The base's switch, then "device_tishi_info" hidden (for every page).
  void ShowFunctionPage(int page) override;
  void SetProfilePaths() override;
  DuiLib::CDuiString GetProfilePath() override;
  void SaveProfile() override;
  void SetDeviceIndex(int index) override;
  void SetLightInfo(LightInfo info) override;
  // The base's store; the key-set page shows the key's entry.
  void SelectKey(int keyIndex) override;

  // --- Added by the device classes.
  virtual void BuildPage();
  LightInfo GetLightInfo() const { return m_light.m_lightInfo.Load(); }
  virtual void EffectWave();
  virtual void EffectRunningLight();
  virtual void EffectReactive();

  // --- Transfers (user-interface thread).
  void ReadDeviceInfo(int page = 0);
  void BuildButtonMap();
  // 1 done (the on-device profile index through profileIndex, may be null), 0 not read.
  int ReadSettings(int* profileIndex, int arg = 0);
  void ReadPowerStatus();
  // Whether the gun area went.
  bool WriteShootData();

  // --- Page controls (user-interface thread; a missing control is skipped, a getter gives 0).
  void SelectDpiStage(int stage);
  std::vector<DpiStage> GetDpiStages() const { return m_dpiStages; }
  void SetDpiStages(const std::vector<DpiStage>& stages);
  void SetSystemStages(DWORD w1, DWORD w2, DWORD w3);
  MouseSystemStages GetSystemStages() const { return m_systemStages; }
  void SetDpiStageEnabled(int stage, bool enabled);
  bool IsDpiStageEnabled(int stage);
  void SetDpiStageValue(int stage, int position);
  int GetDpiStageValue(int stage);
  int GetDpiStageEditValue(int stage);
  DWORD GetDpiStageColor(int stage);
  void SetDpiStageColor(int stage, DWORD colour);
  void SelectPollingRate(int index);
  int GetPointerSpeed();
  bool IsPointerPrecision();
  void SetScrollSettings(bool byPage, int lines);
  bool IsScrollByPage();
  int GetScrollSpeed();
  int GetDoubleClickSpeed();
  int GetDoubleClickSpeedMax();
  void ShowSettingsTab(int tab);
  void RefreshKeyInfoList();
  void UpdateKeyToolTip(int keyIndex, const DuiLib::CDuiString& text);
  void SetLogoToolTip();
  std::vector<KeyListEntry> GetKeyAssignments() const { return m_keyList; }
  void SetKeyAssignments(const std::vector<KeyListEntry>& keys);
  void SetSelectedKeyAssignment(const KeyListEntry& entry);
  void SetOtherProfileKeyAssignments(const std::vector<KeyListEntry>& keys);
  // The assignment text of a key as the list and the tool tips show it ("" with has false).
  bool AssignmentText(const KeyListEntry& entry, DuiLib::CDuiString& text);

  // --- Threads (start, stop, open, close on the user-interface thread).
  void StartLightThread();
  void StopLightThread();
  void SetLogoLedIndex(int led) { m_logoLedIndex = led; }
  int GetLogoLedIndex() const { return m_logoLedIndex; }
  // Opens the kind's input interface (2 wired, 6 receiver) under its lock and starts its input
  // thread, whether or not the open succeeded. Other kinds do nothing.
  void OpenInputInterface(const DuiLib::CDuiString& path, int kind);
  // Stops the kind's input thread, then closes its interface.
  void CloseInputInterface(int kind);
  void ReopenInputInterface(const DuiLib::CDuiString& path, int kind);
  void StartInputThread(int kind);
  void StopInputThread(int kind);
  bool IsInputOpen(int kind) const;
  bool IsInputThreadRunning(int kind) const;
  bool IsLightThreadRunning() const { return m_lightThread.IsStarted(); }
  // One input usage as the input thread of kind acts on it.
  void OnInputUsage(WORD usage, int kind);
  // A profile or profile-and-stage switch of the mouse: queued for the user-interface thread
  // (link open only); every other usage is ignored.
  void OnDeviceStateReport(WORD usage);
  // Applies the queued state reports (user-interface thread).
  void ApplyStateReports();

  // One pass of the per-round lighting loop at tick count now (passes 1 ms apart): a tick counted
  // when the clock moved on 2 ms or more since the last, the mode's step when the count has
  // reached its threshold (the sequence in every pass from mode 10 on). False when the link is
  // closed; nothing runs while it is held. stepped (may be null): a step ran.
  using LightPassState = lighting::TickCounter;
  bool LightThreadPass(LightPassState& state, DWORD now, bool* stepped = nullptr);
  // The lighting thread's loop: the passes of LightThreadPass, run only when they change
  // something (the others counted); it sleeps on its stop and change events in between.
  lighting::PacedLoop& GetLightLoop() { return m_lightLoop; }
  // Runs the step of a light mode (0..9) or the sequence player (10 and above).
  void RunLightStep(BYTE mode);
  void TriggerReactiveAll(int key, int state);
  void TriggerReactiveIfActive(int led, int state);
  void TriggerReactive(int led, int state);
  virtual void PlayLightSequence();

  // --- State for the page, the main window and the tests.
  const mouse::MouseDeviceInfo& GetMouseInfo() const { return m_info; }
  const mouse::ButtonTable& GetButtonTable() const { return m_buttonTable; }
  const mouse::SettingsMirror& GetSettingsMirror() const { return m_mirror; }
  BYTE GetOnDeviceProfile() const { return m_profileIndex.load(); }
  BYTE GetLightMode() const { return m_lightMode.load(); }
  BYTE GetLightSpeed() const { return m_lightSpeed.load(); }
  BYTE GetReactiveState(int led) const { return led >= 0 && led < lighting::kMaxLeds ? m_reactive[led].load() : 0; }
  const std::vector<int>& GetLightModeCodes() const { return m_lightModeCodes; }
  const std::vector<DuiLib::CDuiString>& GetMacroNames() const { return m_macroNames; }
  const std::vector<CDeviceKeyButtonUI*>& GetLightZeroButtons() const { return m_lightZeroButtons; }
  CDeviceKeyButtonUI* GetLogoButton() const { return m_logoButton; }
  CMouseProfiledata& GetProfile() { return m_profile; }
  bool HasButtonTable() const { return m_buttonTableRead; }

 protected:
  // The light state from a light setting's mode, brightness, speed, multi-colour and colour.
  void SetLightState(const LightInfo& info);
  // The mouse still answers: wired always; through the receiver the online query.
  bool StepOnline();
  DuiLib::CControlUI* Control(LPCTSTR prefix, int n);
  template <class T>
  T* ControlAs(LPCTSTR prefix, int n) {
    return dynamic_cast<T*>(Control(prefix, n));
  }
  DuiLib::CDuiString Translate(LPCTSTR languageKey);
  // Whether stage is enabled in the loaded profile; a stage the profile does not hold, as the page
  // shows it.
  bool IsStageOn(int stage);
  DuiLib::CDuiString MacroConfigPath();
  int MacroCount();
  void InputThreadBody(int kind, const CDeviceWorker::StopToken& stop);
  // The lighting thread's pacing over LightThreadPass; it watches the engine's changes and the
  // command link's flags.
  class LightLoop : public lighting::PacedRounds {
   public:
    explicit LightLoop(COstrelMouseDevice& mouse);

   protected:
    bool Halted() override;
    int Threshold() override;
    bool RunRound(DWORD now) override;
    void Snapshot(lighting::SnapshotBytes& out) override;
    std::optional<DWORD> StepChangesAt(DWORD now) override;

   private:
    COstrelMouseDevice& m_mouse;
  };

  mouse::ButtonTable m_buttonTable{};
  bool m_buttonTableRead = false;  // the button table of this connection was read
  mouse::MouseDeviceInfo m_info;
  std::atomic<BYTE> m_profileIndex{0};
  std::atomic<BYTE> m_lightMode{0};
  std::atomic<BYTE> m_lightSpeed{0};
  mouse::SettingsMirror m_mirror{};
  std::vector<KeyListEntry> m_keyList;
  std::vector<DpiStage> m_dpiStages;
  MouseSystemStages m_systemStages;
  std::vector<KeyListEntry> m_otherKeyList;
  CMouseProfiledata m_profile;
  CKeySetControlUI* m_keySetControl = nullptr;
  CMacroControlUI* m_macroControl = nullptr;
  DuiLib::CControlUI* m_hintControl = nullptr;
  CShootControlUI* m_shootControl = nullptr;
  lighting::TickCounter m_lightTicks;  // the lighting thread's
  LightLoop m_lightLoop{*this};
  CDeviceWorker m_lightThread{L"mouse light thread"};
  CDeviceWorker m_wiredInputThread{L"mouse input thread", CDeviceWorker::kInputStopWaitMs};
  CDeviceWorker m_receiverInputThread{L"mouse receiver input thread", CDeviceWorker::kInputStopWaitMs};
  std::atomic<bool> m_wiredInputOpen{false};
  std::atomic<bool> m_receiverInputOpen{false};
  std::array<std::atomic<BYTE>, lighting::kMaxLeds> m_reactive{};
  int m_logoLedIndex = -1;
  std::vector<CDeviceKeyButtonUI*> m_lightZeroButtons;
  CDeviceKeyButtonUI* m_logoButton = nullptr;
  DuiLib::CControlUI* m_lightPanel = nullptr;
  // Controls looked up on first use.
  DuiLib::CSliderUI* m_pointerSpeedSlider = nullptr;
  DuiLib::COptionUI* m_pointerPrecisionCheck = nullptr;
  DuiLib::COptionUI* m_scrollPageCheck = nullptr;
  DuiLib::CSliderUI* m_scrollSpeedSlider = nullptr;
  DuiLib::CSliderUI* m_doubleClickSlider = nullptr;
  // The reactive trigger's own generator (input thread only).
  std::minstd_rand m_random{0x4D53};
  std::mutex m_reportLock;  // guards m_reports
  std::vector<WORD> m_reports;
};
