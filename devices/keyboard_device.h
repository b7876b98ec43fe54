// COstrelKeyboardDevice: the keyboard's device object, at once the keyboard's page inside the main
// window (built from "XML/DeviceXml/keyboarddevice.xml") and the keyboard's driver: it reads what
// the keyboard is (device-information block, key-code list, LED table) and how it is set (the
// on-board profile's settings block), keeps that in step with the profile file and writes the
// block back whole after every change.
//
// Threads: everything here runs on the user-interface thread. The lighting threads read the
// light setting (atomic words of the engine), the effect number and the mirrors of the kept
// block's mode and speed bytes (atomic); the input threads set the auto-added flag (atomic).
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "device_core/keyboard_profile.h"
#include "device_core/light_pacing.h"
#include "device_core/ostrel_usb_device.h"
#include "devices/device_worker.h"
#include "devices/keyboard_codec.h"
#include "devices/keyboard_effects.h"
#include "devices/keyboard_key_areas.h"
#include "pages/key_tables.h"
#include "devices/keyboard_screen.h"
#include "devices/screen_media.h"
#include "platform/dui/cairo/bitmap32.h"
#include "platform/dui/controls.h"

class CMacroControlUI;
class CKeySetControlUI;
class CScreenViewControlUI;

// The keyboard page's own timers (one-shot; the handler kills its timer before it acts).
inline constexpr UINT TIMER_LINK_RETRY = 1009;  // the connect sequence once more
inline constexpr UINT TIMER_SEND_END = 1010;    // the end command after leaving the music mode
inline constexpr UINT TIMER_PROFILE_SWITCH = 1011;  // the page refresh after the keyboard switched profile
inline constexpr UINT kProfileSwitchRefreshMs = 10;
inline constexpr UINT kLinkRetryMs = 1000;
inline constexpr UINT kSendEndMs = 5;
// Sent (SendMessage) to the owner window on every connect of the wired keyboard: wParam the
// product id, lParam the wired interface's USB release number; the owner decides on an update.
inline constexpr UINT UWM_FIRMWARE_UPDATE_REQUEST = 0x0D05;
// The wired keyboard that asks for the firmware check.
inline constexpr WORD kKeyboardVendorId = 0x7A3C;
inline constexpr WORD kKeyboardProductId = 0x22AB;

// Results of ReadDeviceInfo and ReadSettings.
inline constexpr int kReadFailed = 0;   // shown as a link error and retried
inline constexpr int kReadDone = 1;
inline constexpr int kReadNoReply = 2;  // a command got no reply at all: given up quietly

class COstrelKeyboardDevice : public COstrelUSBDevice {
 public:
  COstrelKeyboardDevice();
  ~COstrelKeyboardDevice() override;

  // --- DuiLib.
  LPCTSTR GetClass() const override;  // "OstrelKeyboardDevice"
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // A timer event goes to OnDeviceTimer first; every event then goes to the layout.
  void DoEvent(DuiLib::TEventUI& event) override;

  // --- Operations of the device base.
  // Registers the page with the paint manager's notifiers, then BuildPage.
  void InitPage() override;
  // The profile's light settings into the working state; a changed mode (or mode 21) restarts
  // and seeds the effect; the light list and the custom sequence replaced. Always 1.
  int ApplyProfile() override;
  // The connect sequence: information, profile, settings, key assignments, page, lighting. A
  // failed read shows "24g_device_Linkerror" and retries after 1000 ms; a read without any reply
  // gives up quietly. A call while one runs (a timer inside a modal loop of the sequence) returns
  // at once.
  void OnConnected() override;
  // After a sync request: an auto-added keyboard's profile is reset and loaded first; then the
  // settings are read back and the page refreshed.
  void SyncFromDevice() override;
  void PollPowerStatus() override;  // nothing: the keyboard reports no battery
  // 1 when the command link is open, goes through the receiver and the keyboard answers there.
  int IsOnline() override;
  int LoadProfile(int flag) override;
  void RefreshPage(int flag) override;
  // Keys assigned to a macro that no longer exists fall back to their default assignment.
  void RefreshKeyList() override;
  // The default profile's section replaces the working state, is saved into the current profile
  // file and shown.
  void RestoreDefaults() override;
  // Writes the settings block, built from the kept block and the profile, at offset page x 64
  // (callers pass page 0 and byte-0 value 0). 1 when the keyboard took it, 0 when it did not;
  // the kept block becomes the written one in both cases.
  int WriteSettings(int page, int byte0, int arg2, int arg3, int arg4) override;
  void LoadLists() override;
  // The base's switch, then FN and FN2 enabled on page 1, disabled on page 2, and the device
  // tab's preview timer armed for 50 ms.
  void ShowFunctionPage(int page) override;
  void SetProfilePaths() override;
  DuiLib::CDuiString GetProfilePath() override;
  void SaveProfile() override;
  void SetDeviceIndex(int index) override;
  // Each also updates the profile section in memory.
  void SetLightInfo(LightInfo info) override;
  void SetAudioLightInfo(AudioLightInfo info) override;
  AudioLightInfo GetAudioLightInfo(int readColour) override;

  // --- Added by the device classes.
  virtual void BuildPage();
  LightInfo GetLightInfo() const { return m_light.m_lightInfo.Load(); }

  // --- The keyboard's own operations.
  // Shows key-light container 0 ("keyboard_device_key_light_0"), hides 1 to 3, and collects its
  // key and LED buttons; on function page 2 its sixth child is disabled. The number is not used.
  void BuildKeyLightButtons(int layout);
  static void SetKeyLightLayout(int layout);
  static int GetKeyLightLayout();
  void SetSystemSettings(KeyboardSystemStages stages);
  KeyboardSystemStages GetSystemSettings() const { return m_systemStages; }
  void OnDeviceTimer(UINT id);
  // kReadDone, kReadFailed or kReadNoReply.
  int ReadDeviceInfo(int page);
  // kReadDone (the on-board profile index also through profileIndex, may be null), kReadFailed
  // or kReadNoReply. The two further arguments are not used.
  int ReadSettings(int* profileIndex, int arg1 = 0, int arg2 = 0);
  void MapKeyPositions();
  // The keyboard keeps its own time: nothing is sent (a trace line says the sync came). 1.
  int SyncClock();
  void ReadPowerStatus();
  // Command 0x02 (the handler of TIMER_SEND_END).
  void SendEndCommand();
  // Replaces the key-assignment list and writes it into the profile section.
  void SetKeyAssignments(const std::vector<KeyListEntry>& list);
  // Set by the input thread when the keyboard asks to be read back as a newly added one.
  void SetAutoAdded(int flag) { m_autoAdded = flag; }
  int GetAutoAdded() const { return m_autoAdded.load(); }

  // --- State for the page, the main window and the lighting threads.
  int GetDeviceKeyCount() const { return m_deviceKeyCount; }
  BYTE GetOnDeviceProfile() const { return m_onDeviceProfile; }
  const keyboard::KeyboardConfigBlock& GetKeptBlock() const { return m_keptBlock; }
  // The kept block's mode and speed bytes, for the lighting threads.
  BYTE GetBlockMode() const { return m_blockMode.load(); }
  BYTE GetBlockSpeed() const { return m_blockSpeed.load(); }
  // The device light mode of the current light setting (what the light engine runs).
  int GetEffectNumber() const { return m_effectNumber.load(); }
  const std::vector<int>& GetLightModeCodes() const { return m_lightModeCodes; }
  const std::vector<DuiLib::CDuiString>& GetLightModeNames() const { return m_lightModeNames; }
  const std::vector<int>& GetLightModeVisible() const { return m_lightModeVisible; }
  const std::vector<DuiLib::CDuiString>& GetAreaLightNames() const { return m_areaLightNames; }
  const std::vector<DuiLib::CDuiString>& GetCustomLightNames() const { return m_customLightNames; }
  const std::vector<DuiLib::CDuiString>& GetMacroNames() const { return m_macroNames; }
  const std::map<int, int>& GetKeyIndexMap() const { return m_keyIndexMap; }
  const std::map<int, int>& GetLedIndexMap() const { return m_ledIndexMap; }
  const BYTE* GetDeviceInfo() const { return m_deviceInfo; }
  const BYTE* GetKeyCodes() const { return m_keyCodes.data(); }
  const BYTE* GetLedTable() const { return m_ledTable.data(); }
  // The frame interval as last read from the keyboard, the profile or an upload.
  int GetStoredFrameInterval() const { return m_frameInterval; }
  BYTE GetScreenWidth() const { return m_screenWidth; }
  BYTE GetScreenHeight() const { return m_screenHeight; }
  BYTE GetScreenRotation() const { return m_screenRotation; }
  CKeyboardProfiledata& GetProfile() { return m_profile; }
  // The effect counter is the lighting thread's: a profile apply asks it to start again from 0.
  bool TakeEffectCounterReset() { return m_effectCounterReset.exchange(false); }

  // --- Light engine and threads of the keyboard (keyboard_threads.cpp).
  // One pass of the per-round light loop at tick count now (passes 1 ms apart): nothing while the
  // command link is closed or held (false); else a tick counted when the clock moved on 2 ms or
  // more since the last, the effect's step when it is due, the layers. True when the step ran.
  using LightPassState = lighting::TickCounter;
  bool LightPass(LightPassState& state, DWORD now);
  // The light thread's loop (the passes of LightPass, run only when they change something, the
  // others counted) and the stream thread's (a frame at the end of every round of a 1 ms wait and
  // the period, in the streamed modes with the light on); each sleeps on its stop and change
  // events in between.
  lighting::PacedLoop& GetLightLoop() { return m_lightLoop; }
  lighting::PacedLoop& GetStreamLoop() { return m_streamLoop; }
  // Tells the light thread that what it renders from changed (the effect state, the frame, the
  // settings it reads).
  void NoteLightChange() { m_light.m_changes.Notify(); }
  // The mode-change reset of the effect state (renders nothing) and the seeds.
  virtual void EffectWave();
  void SeedCenterBar();
  void SeedDiagonalPhases();
  void SeedRainPhases();
  void SeedBounceBar();
  void SeedKeyRainbow();
  // The per-LED layers of the light list (items by LED) over the frame; reset non-zero: their
  // ramps, blink phases and wheel positions start anew. The caller may hold the frame lock.
  void ApplyLayerBreath(const std::vector<LightInfo>& items, int reset);
  void ApplyLayerBlink(const std::vector<LightInfo>& items, int reset);
  void ApplyLayerSpectrum(const std::vector<LightInfo>& items, int reset);
  // Custom colours of the custom-colour mode (the profile keeps one colour group per slot, the
  // keyboard one page per slot). The light page shows slot, and within 0..255 it becomes the
  // profile's current group and the working copy's custom slot; the profile is saved.
  void SelectCustomLightSlot(int slot);
  // The profile's current group into the frame, the light page showing it, then sent
  // (SendCustomKeyColors: only in the custom-colour mode).
  void LoadCustomLightColors();
  // The same without the light page.
  void ReloadCustomLightColors();
  // Every LED the light colour (on non-zero) or black, its brightness kept; sent; stored as the
  // group the light page shows and saved (nothing stored when the page shows none).
  void FillCustomLightColors(int on);
  void StartLightThreads();
  void StopLightThreads();
  void StopInputThread(int kind);

  // --- Key-assignment and macro areas (keyboard_keys.cpp). Macro numbers of the list are
  // "MacroInfo" indexes of the user data folder's "macro.config"; on the keyboard a macro's number
  // is its place in the used-macro list.
  // The used-macro list: the macros the keys reference, once each, by first referencing position.
  std::vector<int> GetMacroList() override;
  // Builds the macro area of these macros and writes it: 0 when written or when there is nothing
  // to write (no "macro.config", an empty list); the number of 4-byte events by which the area
  // is too large, plus 1 (nothing sent); -1 when the link is closed or the begin command or the
  // macro write failed.
  int WriteMacro(const std::vector<int>& macros) override;
  // WriteMacros (page, a copy of the key-assignment list).
  int SyncMacros(int page) override;
  // Writes the key-assignment area: each mapped position's entry over its device key, macro
  // references renumbered to the used-macro list and a reference past "macro.config" on its
  // default. 1 when written; 0 when the link is closed or the begin command or the write failed.
  int WriteMacros(int page, std::vector<KeyListEntry> keys) override;
  // Reads the key-assignment area into the list (and into the profile section in memory) and,
  // when a key runs a macro, imports the keyboard's macros. 1 when read, 0 when the link is
  // closed or the read failed (nothing changed).
  int ReadKeyAssignments(int page);
  // Imports the keyboard's macro area into the macro files and renumbers the keys of the list
  // that reference its macros: 1 when read, 0 when it holds no macro or its size is out of range,
  // -1 when the link is closed, a read failed or the magic is wrong.
  int ReadMacroArea();
  // The "MacroInfo" index of a local macro with exactly these events (the first one), else of a
  // macro added with them (AddImportedMacro).
  int ImportDeviceMacro(const std::vector<MacroEvent>& events);
  // Adds "Unnamed Macro_N" (the first free N from 1) with a new Guid to "macro.config" and, when
  // there are events, writes its macro file. Its "MacroInfo" index, or -1 when "macro.config"
  // could not be written (a damaged file that could not be kept aside is never replaced).
  int AddImportedMacro(const std::vector<MacroEvent>& events);

  // --- Key page and system options (keyboard_key_page.cpp). User-interface thread unless said.
  // The tip and default mark of every key button from the key-assignment list, then the repeat
  // delay label and the repeat field's tip.
  void RefreshKeyCaptions();
  // Tip of one key button: title = the translated default name of the position, text = that name,
  // the translated "Key_Set" and text; the default mark when text is the default name.
  void SetKeyButtonTip(int position, const DuiLib::CDuiString& text);
  // Stores the position and, for a position of the list, shows its entry on the key page; the
  // picture's "keyboard_key_" options are deselected.
  void SelectKey(int position) override;
  std::vector<KeyListEntry> GetKeyAssignments() const { return m_keyAssignments; }
  void SetSecondKeyAssignments(const std::vector<KeyListEntry>& list);
  const std::vector<KeyListEntry>& GetSecondKeyAssignments() const { return m_otherKeyAssignments; }
  // The key page's record (current and default) replaces the selected position's entry; nothing
  // without a selected position of the list.
  void SetKeyAssignment(const KeyFunctionPair& record);
  // In the custom-colour mode: the key's colour toggles between the light colour and black; with
  // a custom slot chosen on the light page the colours are stored in the profile and sent. The
  // result of the colour write (1 written; 0 when nothing was sent, also without a slot).
  virtual int ToggleCustomKeyColor(int position);
  // In the custom-colour mode: every key's colour sent; the write's result (0 outside the mode).
  // A failed write is followed by a 200 ms pause.
  int SendCustomKeyColors();
  // The system options on the page: a missing control makes a setter do nothing and a getter
  // answer false or 0. Indexes outside 0..3 count as 0.
  void SetPollingRateOption(int rate);
  void SetWinLockOption(bool flag);
  void SetWFlagOption(bool flag);
  void SetKey6FlagOption(bool flag);
  bool GetWinLockOption();
  bool GetWFlagOption();
  bool GetKey6FlagOption();
  void SetRepeatRate(int rate);
  int GetRepeatRate();
  void SetRepeatDelayOption(int delay);
  // "repeat_delay_time_label1" = translated "Repeat_Delay_Time", 250 x (n + 1), "ms".
  void ShowRepeatDelay(int delay);
  void ClearRepeatTest();
  void ShowRepeatTestTip();
  // Slider, "key_shake_text" ((n + 1) x 3 " ms") and edit.
  void SetKeyShake(int value);
  void ShowKeyShake(int value);
  int GetKeyShake();
  // The number typed in "key_shake_edit", clamped to 0..4 (empty: 0; 0 without the edit).
  int GetKeyShakeEditValue();
  void ShowLightOnOff(int on);
  // "check_light_on_off" changed: shown, and with the link open stored, saved and written.
  void OnLightOnOff();
  // The screen upload runs: the command link passes only the screen commands while it is set.
  void SetUploading(int flag);
  int IsUploading() const { return m_uploading.load(); }
  // Any thread (the input threads): a usage 0x10nn or 0x11nn with the link open sets the on-board
  // profile to nn's low four bits and refreshes the page on the user-interface thread.
  void OnProfileSwitch(WORD usage);

  // --- Light modes, the light and stream threads and the input-report threads
  // (keyboard_threads.cpp). The effect lock guards the effect state: the light thread holds it
  // around a step and the layer composition, the input threads around a key trigger, the
  // user-interface thread around the reset, the seeds, the custom colours and the pushed levels.
  // It is never held across link I/O and is taken before the frame lock, never inside it.
  // An input report's key event (type 1 press, 2 release) for the device key index; a key index
  // that no position maps to does nothing.
  void OnKeyEvent(int keyIndex, int type);
  void TriggerReactiveEffect(int position, int type);
  // Colours the picture's key buttons: page 1 with the light on the LED colours, page 1 with the
  // light off (0, 0, 1), other pages (0, 0, 0); nothing without light control.
  void ShowLightFrame() override;
  // One stream frame (command 0x12) in the music and screen-colour modes; 1 when sent or nothing
  // to send, else the link's result (the stream thread then pauses 200 ms).
  void SendLightFrame() override;
  int SendStreamFrame();
  // The stream frame of the LED colours: key count x 3 bytes (what is returned), channel x A >> 8
  // at 3 x the position's LED index. buffer holds 512 bytes.
  int BuildStreamFrame(BYTE* buffer) const;
  void SetMusicSpectrum(const int* levels, int count) override;
  void SetExternalLightData(const int* values, int count) override;
  void ResetMusicBuffers();
  // kind 1 (the wired keyboard's input interface) or 9 (the same behind the receiver). The open
  // result; the kind's input thread starts either way and idles while the interface is closed.
  bool OpenInputInterface(const wchar_t* path, int kind);
  void CloseInputInterface(int kind);
  bool ReopenInputInterface(const wchar_t* path, int kind);
  void StartInputThread(int kind);
  bool IsInputThreadRunning(int kind) const;
  bool AreLightThreadsRunning() const;
  // The custom colours of the light setting's group from the keyboard into the frame and the
  // profile; a failed read keeps both.
  void ReadCustomKeyColors();
  keyboard_lights::KeyboardEffectState GetEffectStateCopy();
  CCriticalSection& GetEffectLock() { return m_effectLock; }
  int GetExternalLightValue(int i) const { return i >= 0 && i < kOutsideLightValues ? m_outsideLightData[i] : 0; }

  // --- Screen frames (keyboard_screen.cpp). A screen of 1..240 x 1..135 pixels is usable; with any
  // other size the operations act as on a page without "screen_view_tab". User-interface thread.
  // Builds the frame views from the user's "ScreenFrame.json"; a missing or unreadable one is
  // replaced by the default (kept aside as "ScreenFrame.json.damaged", the bitmaps the default
  // overwrites as "<n>.bmp.damaged").
  void InitScreenEditor();
  // The editor window beside parent (nothing while one exists or without a usable screen).
  void CreateScreenWnd(HWND parent, int dpi);
  // Whether the editor exists with its window: closing the window from its title bar destroys
  // the window and keeps the editor object.
  bool HasScreenWnd() const;
  // An editor whose window was closed made again beside parent: a fresh window with what the
  // closed one showed and its tool, brush and colours, and a fresh undo history. Nothing without
  // an editor or while its window exists.
  void ReopenScreenWnd(HWND parent, int dpi);
  // The editor window destroyed and deleted (nothing without one); the frame views stay.
  void DestroyScreenWnd();
  void ShowScreenWnd();
  void HideScreenWnd();
  // Every frame view removed and the editor window destroyed (nothing without the editor).
  void CloseScreenEditor();
  void ShowScreenFunctionPage();
  void SelectScreenFunction(int page);
  // 0 added, -1 at the frame limit, -2 without "screen_view_tab".
  int AddScreenFrame();
  void SelectScreenFrame(int n);
  void LoadFrameIntoCanvas(int n);
  void StoreCanvasInFrame();
  // cell = row << 16 | column: drawn (draw non-zero) or erased in the current frame's view.
  void SetScreenCell(HWND window, int draw, int cell);
  void ResetUndoHistory();
  void UndoCanvas();
  // "screen_undo_btn" enabled or disabled (found once and kept).
  void EnableUndoButton(bool enable);
  void ClearCanvas();
  void ClearAllFrames();
  // 0 deleted (or without "screen_view_tab"), -1 for the only frame.
  int DeleteScreenFrame();
  void InvertCanvas();
  void InvertAllFrames();
  void OnScreenToolSelect();
  void OnPixelSizeSelect();
  void OnScreenModeSelect();
  DWORD GetPenColor();
  void SetPenColor(DWORD colour);
  DWORD GetBkColor();
  void SetBkColor(DWORD colour);
  void SetBkColorOption(DWORD colour);
  // The interval edit's number (100 when missing or empty), within 60..65535.
  int GetFrameInterval();
  void SetFrameInterval(int interval, int shown);
  // Each writes the bitmaps and "ScreenFrame.json"; false when a file could not be written.
  bool SaveCurrentFrame();
  bool SaveAllFrames();
  void ShowFrameCount(int n);
  const keyboard::ScreenEditorState& GetScreenState() const { return m_screen; }

  // --- Screen import, export and upload (keyboard_screen_upload.cpp). User-interface thread.
  // 0, or -1 when the picture cannot be read (or there is no editor window).
  int ImportImage(const std::wstring& path);
  // 0 (also when the file does not open), -1 when the frames would pass the frame limit or there
  // is no editor window; nothing changes then.
  int ImportVideo(const std::wstring& path);
  void FillCanvasFromPicture(const screen::Picture& picture);
  void FillFrameFromPicture(const screen::Picture& picture);
  // False when nothing was written.
  bool ExportImage(const std::wstring& path);
  bool ExportVideo(const std::wstring& path);
  // The uploads: 1 uploaded, 0 nothing to do, -1 wireless or the transfer failed, -2 more frames
  // than the keyboard holds, -3 a long animation without the long-upload flag. The transfer runs on
  // a worker while the progress box is shown; the frames are saved afterwards in every case.
  int StartFrameUpload();
  int StartAnimationUpload();
  // The frames' blocks as hex text in "data.txt" of the user data folder; false when not written.
  bool DumpFrameHex();

 protected:
  // The light mode changed (or is 21): restart the effect and seed it for the device mode;
  // fromDevice: the custom colours come from the keyboard (a read-back), else from the profile.
  void RestartEffect(BYTE mode, bool fromDevice);
  // The settings block WriteSettings writes (the kept block with the profile's settings); leaving
  // the music mode arms the end command's timer.
  keyboard::KeyboardConfigBlock BuildSettingsBlock(int byte0);
  // Writes a settings block at offset page x 64, framed by begin and end while the link is open.
  // Link I/O only (any thread).
  LinkResult SendSettingsBlock(const keyboard::KeyboardConfigBlock& block, int page);
  // The kept block and its mirrors.
  void KeepBlock(const keyboard::KeyboardConfigBlock& block);
  // Stores the light setting and the effect number the lighting threads run.
  void StoreLightInfo(const LightInfo& info);
  void ShowLinkError(bool show);
  void SetPageTimer(UINT id, UINT elapseMs);

  std::array<BYTE, keyboard::kKeyTableBytes> m_keyCodes{};  // 3 bytes per device key
  std::array<BYTE, keyboard::kKeyTableBytes> m_ledTable{};  // LED index per device key
  int m_deviceKeyCount = 0;  // byte 5 of the last good information block, at most 170
  std::atomic<BYTE> m_onDeviceProfile{0};  // also set by a profile switch on an input thread
  LightInfo m_working;  // the light settings as last read or applied
  keyboard::KeyboardConfigBlock m_keptBlock{};
  std::atomic<BYTE> m_blockMode{0};
  std::atomic<BYTE> m_blockSpeed{0};
  std::atomic<int> m_effectNumber{0};
  std::atomic<bool> m_effectCounterReset{false};
  std::vector<KeyListEntry> m_keyAssignments;
  std::vector<KeyListEntry> m_otherKeyAssignments;
  KeyboardSystemStages m_systemStages;
  CKeyboardProfiledata m_profile;
  CKeySetControlUI* m_keySetControl = nullptr;  // "KeySetControlItem"
  CMacroControlUI* m_macroControl = nullptr;    // "MacroControlItem"
  std::atomic<int> m_autoAdded{0};
  int m_frameInterval = 0;
  std::atomic<int> m_uploading{0};
  DuiLib::CEditUI* m_frameIntervalEdit = nullptr;  // "frame_interval_time_edit"
  int m_keyShakeMax = 4;
  BYTE m_screenWidth = 0;
  BYTE m_screenHeight = 0;
  BYTE m_screenRotation = 0;
  bool m_connecting = false;  // OnConnected is running
  // The system-option controls, found once.
  std::array<DuiLib::COptionUI*, 4> m_pollingRateOptions{};
  DuiLib::COptionUI* m_winLockOption = nullptr;
  DuiLib::COptionUI* m_wFlagOption = nullptr;
  DuiLib::COptionUI* m_key6FlagOption = nullptr;
  DuiLib::CSliderUI* m_repeatRateSlider = nullptr;
  std::array<DuiLib::COptionUI*, 4> m_repeatDelayOptions{};
  DuiLib::CLabelUI* m_repeatDelayLabel = nullptr;
  DuiLib::CRichEditUI* m_repeatTestEdit = nullptr;
  DuiLib::CSliderUI* m_keyShakeSlider = nullptr;
  DuiLib::CEditUI* m_keyShakeEdit = nullptr;
  DuiLib::CLabelUI* m_keyShakeText = nullptr;
  // Per entry of the key-assignment list: its assignment came from the last key-area read, so
  // its macro reference carries a device macro number until the import renumbers it.
  std::vector<bool> m_keysFromDevice;

  keyboard::ScreenEditorState m_screen;

 private:
  // The picture's "keyboard_key_" options 0..125 deselected (no notification).
  void DeselectPictureKeys();
  // The keyboard's KeyIndexMap as bytes.
  keyboard::KeyIndexes DeviceKeyIndexes() const;
  // Command 0x03 into a scratch buffer, adopted as the device-information block only when it
  // succeeded with the magic (key count clamped to 170).
  void RefreshDeviceInfo();
  // The macro space of the information block in bytes.
  std::size_t MacroAreaLimit() const;
  // The user data folder's "MacroInfo" entries.
  int MacroCount() const;
  // The text of a language key through the page's hidden label "text_test" (the key itself
  // without the label).
  DuiLib::CDuiString Translate(LPCTSTR languageKey);
  // The LED colours of the frame, in LED order.
  std::vector<LedColor> FrameColors() const;
  // The colours of the profile's group into the frame; the caller holds the effect lock.
  void FrameFromProfileGroup(int group);
  // The profile's current custom group into the frame (under the effect lock); the group.
  int ShowProfileCustomColors();
  // Builds the per-key colour buffer of the custom-colour mode and writes it with 0x0B between
  // begin and end; skipLedZero: positions after the first whose LED is 0 are left out.
  int WriteCustomKeyColors(bool skipLedZero);
  // Screen helpers (keyboard_screen.cpp, keyboard_screen_upload.cpp).
  bool HasUsableScreen() const;
  DuiLib::CContainerUI* ScreenViewTab();
  CScreenViewControlUI* CurrentFrameView();
  CScreenViewControlUI* NewFrameView(int index);
  void RepaintCanvas();
  bool SaveFrameBitmap(CScreenViewControlUI* view, int n);
  void SaveScreenProfile();
  std::vector<BYTE> ScreenBlocks(bool allFrames);
  // The transfer under the progress box (settings block with the frame count, 0x23, the data);
  // the link's result of the 0x21 data.
  LinkResult RunScreenUpload(const std::vector<BYTE>& data, BYTE frameCount);
 protected:

  static std::atomic<int> s_keyLightLayout;

  // --- Light modes and threads (keyboard_threads.cpp).
  keyboard_lights::EffectTarget MakeEffectTarget();
  void PublishAudioLightInfo();
  void LightThreadProc(const CDeviceWorker::StopToken& stop);
  void StreamThreadProc(const CDeviceWorker::StopToken& stop);
  void WiredInputThreadProc(const CDeviceWorker::StopToken& stop);
  void ReceiverInputThreadProc(const CDeviceWorker::StopToken& stop);
  void InputThreadProc(int kind, const CDeviceWorker::StopToken& stop);
  CHidDevice& InputInterface(int kind);
  CCriticalSection& InputLock(int kind);
  CDeviceWorker& InputWorker(int kind);
  // The light thread's pacing over LightPass; it watches the engine's changes and the command
  // link's flags.
  class LightLoop : public lighting::PacedRounds {
   public:
    explicit LightLoop(COstrelKeyboardDevice& keyboard);

   protected:
    bool Halted() override;
    int Threshold() override;
    bool RunRound(DWORD now) override;
    void Snapshot(lighting::SnapshotBytes& out) override;
    std::optional<DWORD> StepChangesAt(DWORD now) override;
    bool StepAlwaysActs() override;
    lighting::RoundChange NextRoundChange(DWORD now) override;

   private:
    COstrelKeyboardDevice& m_keyboard;
  };
  // The stream thread's rounds: a 1 ms wait, then (in a streamed mode of the kept block, read
  // then) the period, 30 ms wired and 40 ms through the receiver; at its end a frame when the
  // light is on, and 200 ms more after a failed send. Outside the streamed modes it sleeps until
  // a change; with the light off it sleeps too and finds its round on the same grid when woken.
  // It watches the kept block (m_streamChanges) and the command link's flags.
  class StreamLoop : public lighting::PacedLoop {
   public:
    explicit StreamLoop(COstrelKeyboardDevice& keyboard);
    std::optional<DWORD> Advance(DWORD now, bool changed) override;
    // Back to the start of a thread: no round under way.
    void Restart() override {
      m_phase = Phase::kIdle;
      m_dormant = false;
    }

   private:
    enum class Phase { kIdle, kStarting, kPeriod };
    bool Streamed() const;
    DWORD Period() const;

    COstrelKeyboardDevice& m_keyboard;
    Phase m_phase = Phase::kIdle;
    DWORD m_roundAt = 0;  // the round begins (after its 1 ms wait)
    DWORD m_sendAt = 0;   // its period ends
    bool m_dormant = false;
  };
  CCriticalSection m_effectLock;
  keyboard_lights::KeyboardEffectState m_effectState;
  keyboard_lights::PositionMaps m_positionMaps;
  std::atomic<std::uint64_t> m_audioBytes{0};  // AudioLightInfo bytes 0..7 for the light thread
  std::atomic<int> m_blockLightOn{1};
  std::atomic<int> m_streamKeyCount{0};         // the device key count, for the stream           // the kept block's LightOnOff, for the stream
  std::atomic<int> m_streamResult{1};           // the last stream send's result
  std::atomic<int> m_inputOpen[2] = {0, 0};     // kinds 1 and 9
  ChangeNotifier m_streamChanges;  // told when the kept block's mode or light switch is written
  lighting::TickCounter m_lightTicks;  // the light thread's
  LightLoop m_lightLoop{*this};
  StreamLoop m_streamLoop{*this};
  // Declared last: destroyed (joined) before the state their bodies use.
  CDeviceWorker m_lightWorker{L"light thread"};
  CDeviceWorker m_streamWorker{L"stream thread"};
  CDeviceWorker m_wiredInputWorker{L"wired input thread", CDeviceWorker::kInputStopWaitMs};
  CDeviceWorker m_receiverInputWorker{L"receiver input thread", CDeviceWorker::kInputStopWaitMs};
};

// The modal progress box of the keyboard's screen uploads: a CMsgProgressWnd over parent with the
// title text (a language key when isResourceText is 1), the DPI and the button type (other than 0
// and 1: the buttons as the layout has them), centred and run modal. start (may be empty) runs
// once the box exists and its handle is published (GetProgressWndHandle), right before its modal
// loop: an upload starts its thread there, so that its progress always finds the box. 1 when the
// box ended with 1, else 0 (also when no box could be made; start then does not run). The second
// argument is not used.
// Writes a 32-bit bitmap as a top-down BMP file; one line to the standard streams says how it
// went ("Bitmap saved to: ..." or "Could not create file: ..."). False when it was not written.
bool SaveBitmapFile(HBITMAP bitmap, const std::wstring& path);
// The text in a code page (CP_ACP or CP_UTF8 here): the form OpenCV opens files by.
std::string WideToCodePage(const std::wstring& text, UINT codePage);

int ShowModalProgress(HWND parent, int unused, LPCTSTR text, int dpi, int isResourceText, int buttonType,
                      const std::function<void()>& start = {});

// The mean colour of a rectangle of the primary screen as 0x00BBGGRR; black when the screen
// cannot be copied.
DWORD AverageScreenColor(int x, int y, int width, int height);

// The control factory of the keyboard page ("OstrelKeyboardDevice"): null when it cannot be
// allocated.
DuiLib::CControlUI* CreateOstrelKeyboardDevice();
