// CMainWnd: the program's one top-level window. It is built from the skin "XML_MAIN"; its builder
// callback creates the program's controls and the device objects the skin names, so that every
// device object is at once its device's page and its driver. The window owns the device lists,
// the found-device list, the worker slots, the tray icon and the handles of its modal
// sub-windows, and it is the target of every message that workers, hooks and other programs
// send. Everything here runs on the user-interface thread unless a comment says otherwise.
//
// The members are grouped by the file that defines them:
//   main_wnd.cpp            construction, builder callback, initialisation, notifications,
//                           language and fonts, worker slots
//   main_wnd_dispatch.cpp   the message switch, timers, tray and menus, DPI, power, game events,
//                           the registry values and the data folders
//   main_wnd_devices.cpp    the found-device list, the hot-plug thread, device tabs, attach and
//                           detach
//   main_wnd_handlers.cpp   the page handlers (clicks, selections, values, focus, the screen
//                           page's buttons, the firmware offer)
//   main_wnd_forwarders.cpp the forwarders to the current device (light and music chains,
//                           colour edits, light to all devices, screen editor, mouse tabs)
//   main_wnd_headset.cpp    the headset's forwarders
//   main_wnd_cooperation.cpp  the audio recorder, copy data from the capture and from other
//                           programs, the device-table export, music-light styles
//   light_sync.cpp          light synchronisation across devices, the device lists' lock
//   main_wnd_commands_profiles.cpp  the profile commands and the key page's small commands
//   main_wnd_commands_dialogs.cpp   the modal windows, the update records, the file dialogs
//   main_wnd_commands_keys.cpp      key assignment, the device-switching lock, macro recording,
//                           the macro list and the gun page
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include <json/value.h>

#include "app/audio_style.h"
#include "app/light_sync.h"
#include "app/device_hook.h"
#include "app/main_wnd_messages.h"
#include "app/registered_messages.h"
#include "app/skin_observer.h"
#include "app/update_record.h"
#include "device_core/interface_record.h"
#include "device_core/ostrel_usb_device.h"
#include "pages/screen_types.h"  // g_hMainWnd, the screen editor's messages
#include "platform/dui/dui.h"

class CMainWnd;
class CMpDevicePowerUI;
class COstrelKeyboardDevice;
class ScreenWnd;

// One worker slot's parameter block: the window and the slot's stop event. It outlives its
// thread: StopThreads frees it only after the thread has been joined.
struct ThreadParam {
  CMainWnd* window = nullptr;
  HANDLE stopEvent = nullptr;
};

// The virtual window "mainpage": the caption buttons and the other controls the skin marks with
// it. Its map swallows their clicks, so DuiLib's default click handling (which closes the window
// on "closebtn") never sees them.
class CMainPage : public DuiLib::CNotifyPump {
 public:
  DUI_DECLARE_MESSAGE_MAP()
  void SetPaintManager(DuiLib::CPaintManagerUI* pm) { m_pm = pm; }
  void OnClick(DuiLib::TNotifyUI& msg);
  void OnSelectChanged(DuiLib::TNotifyUI& msg);
  void OnItemClick(DuiLib::TNotifyUI& msg);

 private:
  DuiLib::CPaintManagerUI* m_pm = nullptr;
};

// The program-wide values the main window keeps.
extern HINSTANCE g_hInstance;
extern int g_screenWidth;   // primary screen, taken once in OnWindowInit; every WriteSettings passes
extern int g_screenHeight;  // them
extern std::atomic<BYTE> g_bPowerActive;  // 0 from a suspend notice to the next resume notice
extern BYTE isFirst;                      // 1 while the screen editors are hidden
extern BYTE g_screenPageShown;
extern BYTE g_screenFramesChanged;

// Worker slots of the main window.
inline constexpr int kThreadSlots = 20;
inline constexpr int kHotPlugSlot = 0;
inline constexpr int kLightSyncSlot = 8;
// How long StopThreads waits for each worker before it traces and joins it.
inline constexpr DWORD kThreadStopWaitMs = 1000;

// The tray menu's DPI for the monitor's size.
int TrayMenuDpi(int monitorWidth, int monitorHeight);
// The tray menu's DPI for a monitor (the primary display's work area when the monitor's
// information cannot be had).
int TrayMenuDpiOfMonitor(HMONITOR monitor);
// Moves the menu's point and alignment off the task bar; without one both stay.
void GetTaskbarEdge(POINT& point, DWORD& alignment);
// The DPI a frame drag asks for (edge: the WM_SIZING edge), 0 when the size did not change.
int DpiForFrameDrag(int edge, int proposedWidth, int proposedHeight, int currentWidth, int currentHeight);

// Tests answer the main window's message boxes with this (null: the real box). Arguments: title
// (null for none), text, isResourceText, buttons; the result is the box's.
using MainMessageBoxFn = std::function<UINT(LPCTSTR title, LPCTSTR text, int isResourceText, int buttons)>;
void SetMainMessageBoxForTesting(MainMessageBoxFn fn);

class CMainWnd : public DuiLib::WindowImplBase, public SkinChangedReceiver {
 public:
  CMainWnd();
  ~CMainWnd() override;

  DUI_DECLARE_MESSAGE_MAP()

  // --- DuiLib overrides.
  LPCTSTR GetWindowClassName() const override { return _T("MainWnd"); }
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  DuiLib::CDuiString GetSkinFile() override { return _T("XML_MAIN"); }
  void InitWindow() override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;
  LPCTSTR QueryControlText(LPCTSTR, LPCTSTR) override { return nullptr; }
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

  // --- The skin-change receiver: applies the background to "root"; returns 1.
  int Receive(SkinChangedParam param) override;

  // --- Initialisation (main_wnd.cpp).
  void OnWindowInit();
  // Stops the workers: every stop event set, each started thread waited for up to 1000 ms (a
  // trace line when it ran over, then joined), slots freed, the audio recorder stopped.
  void StopThreads();
  // Starts fn in a worker slot (fresh stop event, parameter block); false when the slot is taken
  // or the thread cannot start.
  bool StartSlotThread(int slot, ThreadFunction fn);
  HANDLE GetStopEvent(int slot) const;

  // --- Language and fonts (main_wnd.cpp).
  int ReadLanguage();
  void ApplyLanguage(int index);
  void ApplyLanguageFonts(LPCTSTR face);
  void WriteLanguage(int id);
  int GetLanguageIndex() const { return m_languageIndex; }

  // --- Window handling (main_wnd_dispatch.cpp).
  void BringToFront(int ignored = 0);
  void RestoreWindow();
  void CloseSubWindows();
  void ShowTrayMenu();
  void OnMenuCommand(const DuiLib::CDuiString& name);
  void ShowMacroActionMenu(DuiLib::TNotifyUI& msg);
  void OnSelectEnd(DuiLib::TNotifyUI& msg);
  void OnDisplayChange(WPARAM wParam, LPARAM lParam);
  void OnGameEvent(WPARAM wParam, LPARAM lParam);
  void RestoreLightAfterGame();
  void ReadUserDpi();
  void WriteUserDpi(int dpi);
  // The program ends in order: sub-windows and screen editors closed, the window closed. While a
  // screen upload's progress box runs, the exit is remembered and carried out by
  // CarryOutPendingExit once that upload has ended.
  void RequestExit();
  void CarryOutPendingExit();
  bool IsExitPending() const { return m_exitPending; }
  int GetDpi() const { return m_dpi; }
  int GetUserDpi() const { return m_userDpi; }
  int GetLightControl() const { return m_lightControl; }

  // The tray icon's mouse message.
  void OnTrayIcon(LPARAM mouseMessage);
  // The frame drag: the proposed rectangle becomes the size of the DPI it asks for.
  LRESULT OnSizing(WPARAM edge, RECT* proposed);
  // The close button and the window manager's close: hidden to the tray while a tray host shows
  // the icon; otherwise the program ends as "exit" ends it.
  void CloseToTrayOrExit();
  // "No_device_Link" visible exactly when no device tab is shown.
  void ShowNoDeviceWhenNoTab();
  bool IsDeviceListed(COstrelUSBDevice* device) const;

  // --- Light control of every device (main_wnd_dispatch.cpp).
  void SetLightControlAll(int flag);
  void SetLightFlagAll(int flag);

  // --- Devices and tabs (main_wnd_devices.cpp; the tables and the scan in hotplug.h).
  // Copies the supported-interface table into the found-device list.
  void InitFoundDevices();
  // The mouse and keyboard tabs, made at start (rows 4 and 0).
  void CreateDefaultDeviceTabs();
  // The device of the first device tab that is shown and selected; null otherwise.
  COstrelUSBDevice* GetCurrentDevice();
  // The number of shown tabs.
  int CountShownDeviceTabs();
  // first: the index of the first shown tab (-1 when none), count: the shown tabs; whether any is.
  bool CountShownDeviceTabs(int& first, int& count);
  // UWM_DEVICE_ARRIVED and UWM_DEVICE_REMOVED (wParam: the found-device index): the device's tab
  // made when its type has none yet, the device attached or detached.
  LRESULT OnDeviceArrived(WPARAM wParam, LPARAM lParam);
  LRESULT OnDeviceRemoved(WPARAM wParam, LPARAM lParam);
  // UWM_DEVICE_ACCESS_DENIED: one message box naming the udev rule.
  void OnDeviceAccessDenied();
  // Slot 0: the hot-plug scan (CDeviceCapture) until the slot's stop event is set.
  static unsigned DeviceCaptureThreadProc(void* param);
  // The found-device list's rules (hotplug.h) under the list's lock.
  bool AllEntriesClaimed() const;
  bool MatchFoundDevice(const HidInterfaceRecord& record) const;
  bool ClaimFoundDevice(HidInterfaceRecord& record, int& index);
  static int FindHidInterfaceRow(int vendorId, int productId, int kind, int linkRole);
  static int FindDeviceTabTemplate(int vendorId, int productId, int kind, int subKind);
  // A device tab already holds the device object of entry i.
  bool IsDeviceAttached(int index);
  bool IsPartnerConnected(int index) const;
  // Tab, page and battery control of a device type from its templates: 1, or 0 when no template
  // matches or a layout cannot be built. The tab stays hidden until a device attaches.
  int CreateMouseTab(int row, int subKind);
  int CreateKeyboardTab(int row, int subKind);
  int CreateMousePadTab(int row, int subKind);
  int CreateHeadsetTab(int row, int subKind);
  void AttachMouse(int index);
  void AttachKeyboard(int index);
  void AttachMousePad(int index);
  void AttachHeadset(int index);
  void DetachMouse(int index);
  void DetachKeyboard(int index);
  void DetachMousePad(int index);
  void DetachHeadset(int index);
  // A mouse or keyboard moves between its cable and its receiver (index: the wired entry).
  void SwitchLinkInterface(int index);
  void AttachSecondaryInterface(int index, int kind);
  void DetachSecondaryInterface(int index, int kind);
  // Every device's links closed and its threads stopped (the window is going).
  void DetachAllDevices();
  void ShowDeviceTab(int tab, bool show, bool select);
  void HideDeviceTab(int tab);
  void SelectPreviousDeviceTab();
  void SelectNextDeviceTab();
  void OnDeviceTabSelected();
  // Shows the current keyboard's screen editor while its screen page is chosen, hides the others.
  void FollowScreenEditors();
  std::vector<COstrelUSBDevice*>& KeyboardDevices() { return m_keyboardDevices; }
  std::vector<COstrelUSBDevice*>& MouseDevices() { return m_mouseDevices; }
  std::vector<COstrelUSBDevice*>& PadDevices() { return m_padDevices; }
  std::vector<COstrelUSBDevice*>& HeadsetDevices() { return m_headsetDevices; }
  // Only tab creation extends the four device lists, through this call: it holds the lists'
  // lock, which the light-sync thread takes to copy them. The lists never shrink.
  void AddToDeviceList(std::vector<COstrelUSBDevice*>& list, COstrelUSBDevice* device);
  DeviceListCopy CopyDeviceLists() const;
  // Grows with every AddToDeviceList: a copy of an older generation is out of date.
  unsigned DeviceListGeneration() const { return m_deviceListGeneration.load(); }
  // The found-device list as it is now (the hot-plug thread claims and frees its entries under
  // m_foundDevicesMutex).
  std::vector<HidInterfaceRecord> CopyFoundDevices() const {
    std::lock_guard lock(m_foundDevicesMutex);
    return m_foundDevices;
  }

  // --- Light synchronisation across devices (light_sync.cpp).
  // Slot 8: renders the synchronised pattern and writes its colour into every synced device.
  static unsigned LightSyncThreadProc(void* param);
  // Every LED of every mouse, pad, headset and keyboard whose sync flag is set (open or not).
  void SetSyncColorAll(BYTE red, BYTE green, BYTE blue, BYTE level);
  // The same-mode option of every lighting page offered or not; off also clears every sync flag.
  void EnableLightSyncAll(bool on);
  // One-shot thread of the "windowdeviceset_" buttons: param is n (0 keyboard, 1 mouse settings).
  static unsigned OpenMouseControlPanelThreadProc(void* param);

  // --- Page handlers and forwarders (main_wnd_handlers.cpp).
  void OnWindowSize(DuiLib::TNotifyUI& msg);
  void OnColorChanged(DuiLib::TNotifyUI& msg);
  void OnControlClick(DuiLib::TNotifyUI& msg);
  void OnControlMouseLeave(DuiLib::TNotifyUI& msg);
  void OnControlMouseEnter(DuiLib::TNotifyUI& msg);
  void OnSelectChanged(DuiLib::TNotifyUI& msg);
  void OnValueChanged(DuiLib::TNotifyUI& msg);
  void OnMoveValueChanged(DuiLib::TNotifyUI& msg);
  void OnItemSelect(DuiLib::TNotifyUI& msg);
  void OnItemClick(DuiLib::TNotifyUI& msg);
  void OnControlKillFocus(DuiLib::TNotifyUI& msg);
  void OnItemActivate(DuiLib::TNotifyUI& msg);
  void OnControlSetFocus(DuiLib::TNotifyUI& msg);
  void OnKeyboardLightSelectionEnd(DuiLib::TNotifyUI& msg);
  void OnMouseLightSelectionEnd(DuiLib::TNotifyUI& msg);
  void OnHookSingleKey(WPARAM wParam, LPARAM lParam);
  void OnHookKbMacro(WPARAM wParam, LPARAM lParam);
  void OnHookKbMacroLater(WPARAM wParam, LPARAM lParam);
  void OnHookKbMacroPrevious(WPARAM wParam, LPARAM lParam);
  void OnHookKbMacroSingle(WPARAM wParam, LPARAM lParam);
  void OnHookMsMacro(WPARAM wParam, LPARAM lParam);
  void OnHookMsMacroLater(WPARAM wParam, LPARAM lParam);
  void OnHookMsMacroPrevious(WPARAM wParam, LPARAM lParam);
  void OnHookMsMacroSingle(WPARAM wParam, LPARAM lParam);
  void OnHookSwitch(WPARAM wParam);
  void OnKeyboardScreenDraw(WPARAM wParam, LPARAM lParam);
  void OnScreenUndoEnable();
  void OnScreenViewUpdate();
  void ShowScreenEditor();
  void ShowScreenFunctionPage();
  void HideScreenEditors();
  void RequestFirmwareUpdate(WPARAM productId, LPARAM version);
  void KeepAliveCurrentKeyboard();
  void ApplySelectedProfile();
  // True when the page records with the hooks installed (the macro-recording flag is then set).
  bool StartMacroRecording(int recordMode, int hookMode);
  void StopMacroRecording();
  void SaveMacro();
  void InsertLeftButtonDown();
  void InsertLeftButtonUp();
  void InsertMiddleButtonDown();
  void InsertMiddleButtonUp();
  void InsertRightButtonDown();
  void InsertRightButtonUp();
  void InsertForwardButtonDown();
  void InsertForwardButtonUp();
  void InsertBackButtonDown();
  void InsertBackButtonUp();
  void ShowAboutWnd();
  void ShowSetWnd(int page);
  // The keyboards' screen editors: each editor is its keyboard's own (the keyboard creates and
  // deletes it), so the list is taken from the keyboards whenever it is needed and never names
  // an editor that is gone. Those whose window exists:
  std::vector<ScreenWnd*> OpenScreenEditors();
  // Every open editor placed beside the main window, as it is now.
  void PlaceScreenEditors();
  // Every keyboard's editor destroyed (the program ends).
  void DestroyScreenEditors();
  // The dialogs of the setting pages: the progress box while one runs, and the message boxes.
  HWND ProgressWindowHandle();
  void CloseMessageBoxes();
  bool IsMacroFixedTimeChecked(COstrelUSBDevice* device);
  // The applied language reaches the devices: the keyboards' key-light layout number (the
  // language index), the current keyboard's key-light picture (with writeSettings its settings
  // are written), then the key captions of every keyboard and the key list of every mouse.
  void ApplyLanguageToDevices(int index, bool writeSettings);

  // --- Profile commands, dialogs, key and macro commands (main_wnd_commands_*.cpp). Each takes
  // the current device and does nothing without one (or for a kind the command is not for),
  // except where a comment says otherwise.
  // Profiles (main_wnd_commands_profiles.cpp).
  void NewProfile();
  void DeleteProfile();
  void CopyProfile();
  void ImportProfile();
  void ExportProfile();
  void RenameProfile();
  // A confirmed reset always ends with EnableDeviceSwitching(0, 1), also without a device.
  void ResetProfile();
  void RestoreDefaults();
  void ShowFunctionPage(int page);
  // The key button "key_" + n: on the key page the key is selected (a mouse refuses to move the
  // only left-button key away), on the lighting page a keyboard toggles its custom colour. An n
  // past the device's key list does nothing.
  void ValidateKeyAssignment(int n);
  // The macro upload of apply and reset: WriteMacro of the device's macro list, a box for -1
  // and for a count; the upload's result.
  int UploadMacros(COstrelUSBDevice* device);
  // A language text with its first "%d" replaced by value (never used as a format).
  DuiLib::CDuiString FormatLanguageText(LPCTSTR languageKey, int value);
  // The modal message box over this window: a language key, buttons 1 confirm and cancel, 0
  // confirm only; non-zero when confirmed.
  UINT ShowBox(LPCTSTR languageKey, int buttonType);
  UINT ShowPlainTextBox(LPCTSTR text, int buttonType);
  // Dialogs (main_wnd_commands_dialogs.cpp). Each window opens at most once at a time.
  void ShowMusicWnd();
  // "DPI_color_option_" + n: the mouse's stage colour through the colour picker (mouse, 0..4).
  void ShowDpiColorPicker(int n);
  void BuildUpdateRecords();
  const std::vector<UpdateRecord>& GetUpdateRecords() const { return m_updateRecords; }
  // The open and save dialogs: true with the chosen path, false when cancelled. The open dialog
  // remembers the chosen file's base name (GetLastFileBaseName).
  bool OpenFileDialog(LPCTSTR filter, HWND owner, DuiLib::CDuiString& path);
  bool SaveFileDialog(LPCTSTR filter, HWND owner, DuiLib::CDuiString& path);
  const DuiLib::CDuiString& GetLastFileBaseName() const { return m_lastFileBaseName; }
  // Key page (main_wnd_commands_keys.cpp).
  void OnKeyFunctionSelected();
  void OnMacroRunModeSelected();
  void OnModifierOptionSelected(int i);
  // These two end with EnableDeviceSwitching(0, 0) also without a device.
  void ApplyKeyFunction();
  void ShowDefaultKeyFunction();
  void CancelKeyFunction();
  // Key assignments and macros to the device; ends with EnableDeviceSwitching(0, 1) unless the
  // macros did not fit.
  void WriteKeysAndMacros();
  // lockControls non-zero: the device selector and the current profile bar follow enabled; the
  // key page's write, save and cancel buttons are usable exactly while enabled is 0.
  void EnableDeviceSwitching(int lockControls, int enabled);
  BYTE IsDeviceSwitchingEnabled() const { return m_deviceSwitching; }
  // Macro page.
  void CancelMacroEdit();
  void ShowSelectedMacro();
  // The moves and deletions save afterwards; the inserted moves leave that to the caller.
  void MoveMacroEventUp();
  void MoveMacroEventDown();
  void MoveMacroEventToTop();
  void MoveMacroEventToBottom();
  void DeleteMacroEvent();
  void DeleteAllMacroEvents();
  void InsertMacroHorizontalMove(int left);
  void InsertMacroVerticalMove(int up);
  void OnMacroFixedTimeChanged();
  void OnMacroFollowMouseChanged();
  // "macro_btn_starredio": a recording in the page's mode; true (and the macro-recording flag
  // set) only when one started.
  bool OnMacroRecordStart();
  // The hooks of a recording: installed (on non-zero; false when that failed) or removed; the
  // device selector and the profile bar are locked while they are installed.
  bool SetHookInstalled(int hookMode, int on, int keyboard, int mouse);
  void AddMacro();
  void DeleteMacro();
  void RenameMacro();
  void ImportMacro();
  void ExportMacro();
  // Gun page (current device a mouse).
  void OnGunSelected(int i);
  void OnBulletSelected(int i);
  void SelectAdjacentBullet(int next);
  void SaveSelectedBullet();
  void UpdateBulletXText();
  void UpdateBulletYText();
  void WriteShootData();
  void ResetSelectedGun();
  void ImportShootData();
  void ExportShootData();

  // --- Forwarders to the current device (main_wnd_forwarders.cpp). Each does nothing without a
  // current device or with a device of another kind than it needs. The light chain: the light
  // setting read, changed, stored (SetLightInfo), the profile saved and applied, the settings
  // written with the standard values (WriteCurrentSettings).
  void WriteCurrentSettings(COstrelUSBDevice* device);
  void OnLightModeSelected();
  void OnCustomLightSlotSelected();
  void OnLightBrightnessChanged();
  void OnLightSpeedChanged();
  void OnSecondaryLightModeSelected();
  void OnLightPalletColorChanged();
  void OnLightRedEdited();
  void OnLightGreenEdited();
  void OnLightBlueEdited();
  void OnSevenColorChanged();
  void OnPresetColorClicked(int index);
  void OnLightDirectionChanged(int direction);
  void FillCustomLightColors(int on);
  void ToggleKeyboardLight();
  // The current device's lighting on every device with an open link, as the synchronised pattern.
  void ApplyLightToAllDevices();
  // The music lighting: the audio chain (read with the flag, changed, stored, saved, applied).
  void OnAudioLightModeChanged();
  void OnAudioColorTargetChanged();
  void ClearAudioBackground();
  void OnAudioPalletColorChanged();
  void OnAudioPresetColorClicked(int index);
  void OnAudioColorEdited(int component);
  // Headset (kind 7).
  void ToggleMagicVoice();
  void SelectMagicVoice(int index);
  void ToggleMicMute();
  void SetMicVolume();
  void ToggleMonitorMute();
  void SetMonitorVolume();
  void SetEqBand(int band);
  void SelectEqPreset(int index);
  void ApplySelectedEqPreset();
  void SaveEqPreset();
  void DeleteEqPreset();
  // Keyboard screen editor.
  void InitScreenEditorFrames();
  void CloseScreenEditor();
  void SelectScreenFunction(int page);
  void ImportScreenImage();
  void ImportScreenVideo();
  void ExportScreenImage();
  void ExportScreenVideo();
  // The current keyboard's screen file commands: the open or save dialog with the filter, then
  // the keyboard's call with the chosen path. An import the keyboard refuses (-1) shows refusal
  // (a language key) with the buttons; one it takes marks the frames changed.
  void ImportScreenFile(LPCTSTR filter, int (COstrelKeyboardDevice::*import)(const std::wstring&), LPCTSTR refusal,
                        int buttons);
  void ExportScreenFile(LPCTSTR filter, bool (COstrelKeyboardDevice::*write)(const std::wstring&));
  void ChoosePenColor();
  void ChooseBackgroundColor();
  // Other forwarders.
  void ShowMouseSettingsTab(int tab);
  void ToggleProfileMenu();
  void OnKeyShakeChanged();

  // --- Page handler helpers (main_wnd_handlers.cpp).
  // The light, key, macro and system tabs leave the screen page only after the user confirmed
  // dropping unsaved frames; page is 1..4.
  void SwitchFunctionPageGuarded(int page);
  // The keyboard's animation upload with its confirmations; the long-upload flag is 0 afterwards.
  void UploadAnimation(COstrelKeyboardDevice* keyboard);
  // Saves the current frame or all frames: "save_succeed" and the changed flag cleared only when
  // every file was written; over the frame limit "message_erro_over_text", a failed write
  // "save_erro_text".
  void SaveScreenFrames(COstrelKeyboardDevice* keyboard, bool all);
  // A message box over this window without a title: text a language key (isResourceText 1) or a
  // plain text; buttons 0 confirm only, 1 confirm and cancel. Non-zero when confirmed.
  UINT AskUser(LPCTSTR text, int isResourceText, int buttons, LPCTSTR title = nullptr);

  // The skin popup below the skin button (main_wnd_handlers.cpp).
  void ShowSkinFrame();
  // The colour picker over this window with colour shown first; true and the chosen colour when
  // the user confirmed (main_wnd_forwarders.cpp).
  bool PickColor(DWORD& colour);

  // --- The audio capture, other programs and the music-light styles (main_wnd_cooperation.cpp).
  // The spectrum goes to this window and the capture starts; the capture stops.
  void StartAudioRecorder();
  void StopAudioRecorder();
  // WM_COPYDATA: accepted only as the allow-list of copy data says (see the file); result 0.
  LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
  void OnSpectrumData();
  // Mean and standard deviation (truncated) of a list of integers; negative values count as 0;
  // an empty list gives 0, 0 and one value gives it with deviation 0.
  static void ComputeMeanAndDeviation(std::span<const int> values, int& mean, int& deviation);
  void OnExternalLightData();
  // The device-table block to the window "Quorlan" of another program, when one is announced.
  void ExportLightTable();
  // A device tab's 2.4 GHz mode query result: wParam the tab index, lParam the mode.
  LRESULT OnWirelessModeResult(WPARAM wParam, LPARAM lParam);
  // "AudioFile.json": loaded once at window initialisation; the music window's flow writes the
  // record and saves; the profile reset resets the file.
  void LoadAudioFile();
  AudioStyleInfo ReadAudioStyle();
  void WriteAudioStyle(const AudioStyleInfo& style);
  void SaveAudioFile();
  void ResetAudioFile();
  void SendMusicStyleColor(const AudioStyleInfo& style);
  const AudioStyleInfo& GetAudioStyle() const { return m_audioStyle; }
  const Json::Value& GetAudioDevice() const { return m_audioDevice; }

 protected:
  // Tests and the hot-plug code reach the lists and slots.
  friend class CMainWndTestAccess;

  int m_macroRecording = 0;
  int m_languageIndex = -1;
  std::array<HANDLE, kThreadSlots> m_stopEvents{};
  std::array<HANDLE, kThreadSlots> m_threads{};
  std::array<ThreadParam*, kThreadSlots> m_threadParams{};
  int m_lightControl = 1;
  DuiLib::CControlUI* m_closeBtn = nullptr;
  DuiLib::CControlUI* m_maxBtn = nullptr;
  DuiLib::CControlUI* m_restoreBtn = nullptr;
  DuiLib::CControlUI* m_minBtn = nullptr;
  DuiLib::CControlUI* m_skinBtn = nullptr;
  DuiLib::CControlUI* m_gameModeBtn = nullptr;
  DuiLib::CControlUI* m_cloudBtn = nullptr;
  DuiLib::CControlUI* m_smartEyesBtn = nullptr;
  DuiLib::CControlUI* m_setBtn = nullptr;
  DuiLib::CMenuWnd* m_trayMenu = nullptr;
  DuiLib::CMenuWnd* m_macroActionMenu = nullptr;
  DuiLib::CTrayIcon m_trayIcon;
  CMainPage m_mainPage;
  std::vector<COstrelUSBDevice*> m_padDevices;
  std::vector<COstrelUSBDevice*> m_mouseDevices;
  std::vector<COstrelUSBDevice*> m_keyboardDevices;
  std::vector<COstrelUSBDevice*> m_headsetDevices;
  std::vector<CMpDevicePowerUI*> m_powerControls;
  // Guards the four device lists against the light-sync thread's copies (see AddToDeviceList).
  mutable std::mutex m_deviceListMutex;
  std::atomic<unsigned> m_deviceListGeneration{0};
  int m_selectedTab = 0;
  int m_currentKeyboard = 0;
  int m_currentMouse = 0;
  std::vector<HidInterfaceRecord> m_foundDevices;
  mutable std::mutex m_foundDevicesMutex;
  // The device types, by tab template row (main_wnd_devices.cpp).
  enum class DeviceType { Mouse, Keyboard, MousePad, Headset };
  std::vector<COstrelUSBDevice*>& DeviceListOf(DeviceType type);
  static DeviceType DeviceTypeOfKind(int kind);
  int CreateDeviceTab(DeviceType type, int row, int subKind);
  void AttachDeviceOfType(DeviceType type, int index);
  void DetachDeviceOfType(DeviceType type, int index);
  DuiLib::CDuiString m_profileId;
  HWND m_hSetWnd = nullptr;
  HWND m_hAboutWnd = nullptr;
  HWND m_hColorWnd = nullptr;
  HWND m_hMusicWnd = nullptr;
  Json::Value m_audioDevice;
  AudioStyleInfo m_audioStyle;
  int m_dpi = 96;
  int m_userDpi = 0;
  int m_displayChanged = 0;
  int m_windowActive = 0;
  int m_devicesActive = 0;
  std::array<int, 500> m_spectrum{};
  std::array<int, 500> m_prevSpectrum{};
  std::array<int, 25> m_keyboardBands{};
  std::array<int, 6> m_externalLight{};
  DuiLib::CDuiString m_audioFilePath;
  // The device and its light mode remembered at the first event of a game episode; the episode
  // ends when TIMER_GAME_LIGHT restores them.
  COstrelUSBDevice* m_gameDevice = nullptr;
  bool m_gameEpisode = false;
  BYTE m_gameSavedMode = 0;
  bool m_exitPending = false;
  // 1 while the firmware offer's box is shown: a repeated offer is ignored.
  bool m_firmwareOfferShown = false;
  bool m_destroying = false;
  // The low-level hooks of key capture and macro recording; removed when the window object ends.
  CDeviceHook m_hook;
  // 1 while no key edit and no macro recording is open (the device-switching flag).
  BYTE m_deviceSwitching = 1;
  std::vector<UpdateRecord> m_updateRecords;
  // The base name of the file last chosen in an open dialog.
  DuiLib::CDuiString m_lastFileBaseName;
};
