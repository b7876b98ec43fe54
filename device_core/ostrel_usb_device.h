// COstrelUSBDevice: the base of every device object. A device object is two things at once: the
// device's page inside the main window (a horizontal layout built from the device's skin, holding
// the device picture, the profile bar, the lighting page and the device's other pages) and the
// driver of the physical device (its two links, its light settings and LED frame, its lists and
// its lighting engine). Pages, the device tab and the main window reach a device only through the
// virtual operations below; the device classes give them their behaviour.
//
// Threads: everything runs on the user-interface thread except the lighting engine (the lighting
// and stream threads, see light_engine.h), the links (device_link.h), the device tab pointer
// (read by the input-report threads to arm the tab's sync timer) and the light-control and
// window-active flags (written on the user-interface thread, polled by the lighting threads);
// those are atomic or guarded as their headers say.
//
// The page widgets of the device tab (pages/device_option_ui.cpp) use this class through this
// header only: its virtual operations and the inline accessors. Keep what they call inline or
// virtual, so that the widgets library does not link back to this one.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <vector>

#include "device_core/device_link.h"
#include "device_core/interface_record.h"
#include "device_core/key_list_entry.h"
#include "device_core/led_color.h"
#include "device_core/light_effects.h"
#include "device_core/light_engine.h"
#include "device_core/light_info.h"
#include "device_core/light_pacing.h"
#include "platform/dui/container.h"
#include "platform/dui/manager.h"

class CBasicProfiledata;
class CDeviceKeyButtonUI;
class CLightControlUI;
class CDeviceProfileUI;
class CDeviceOptionUI;
class CMpDevicePowerUI;

// Device kinds (DeviceKind) as records, profiles and the main window carry them. Stored and sent:
// never renumber.
inline constexpr int kDeviceKindKeyboard = 1;
inline constexpr int kDeviceKindMouse = 2;
inline constexpr int kDeviceKindMousePad = 3;
inline constexpr int kDeviceKindHeadsetIcon = 4;
inline constexpr int kDeviceKindHubIcon = 5;
inline constexpr int kDeviceKindMouseReceiver = 6;
inline constexpr int kDeviceKindHeadset = 7;
inline constexpr int kDeviceKindKeyboardReceiver = 9;

// The product folder of the per-user data under the local application-data folder.
inline constexpr wchar_t kProductDataFolderName[] = L"Brevik R210-NX";
// The folder of the default profiles and data files in the program folder.
inline constexpr wchar_t kDefaultDataFolderName[] = L"DefaultData";

// Key buttons and LEDs a device page can have; a count from a file or a device above it is
// clamped to it.
inline constexpr int kMaxDeviceKeys = 170;
inline constexpr int kMaxDeviceLeds = lighting::kMaxLeds;
// Bytes of the device-information block read by the device classes.
inline constexpr int kDeviceInfoBytes = 37;
// Levels of each music buffer and values of the outside light data the keyboard keeps.
inline constexpr int kMusicBufferLevels = 25;
inline constexpr int kOutsideLightValues = 6;

class COstrelUSBDevice : public DuiLib::CHorizontalLayoutUI, public DuiLib::CNotifyPump, public DuiLib::INotifyUI {
 public:
  COstrelUSBDevice();
  ~COstrelUSBDevice() override;

  // --- DuiLib.
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // Passes a notification of the window on to this object's message map only when its sender
  // lies inside this device page: the control of the sender's name below this page must be the
  // sender itself. A control of the same name on another device's page is thus ignored.
  void Notify(DuiLib::TNotifyUI& msg) override;

  // --- Own virtual operations, in their fixed order. The base behaviour is stated per line; the
  // device classes override what their devices do.
  // Finds the picture panel (the first direct child of class "SelectPanel") and fills the key and
  // LED buttons from its "DeviceKeyButton" children (CollectPictureButtons). Without a page XML
  // path the device has no page: key and LED counts become 0 and the lists empty.
  virtual void InitPage();
  // The working state follows the loaded profile. Base: 0.
  virtual int ApplyProfile();
  // One frame of the base effects into the LED frame (lighting thread).
  virtual void EffectBreathing();
  virtual void EffectBreathingFourColors();
  virtual void EffectStatic();
  virtual void EffectSpectrumCycle();
  virtual void EffectBlink();
  virtual void EffectBlinkFourColors();
  virtual void EffectOff();
  // The frame on the LED buttons while the device holds light control (user-interface thread,
  // from the device tab's preview timer). An override notes a change of what the picture shows
  // with NotePreviewChange.
  virtual void ShowLightFrame();
  // The preview's repaint: NotePreviewChange(true) records that the picture shows something new;
  // TakePreviewChange tells whether it did since the last take (true at first) and clears it.
  // The device tab repaints the picture only on a taken change, so a static frame is not painted
  // again and again; a change while the picture is not repainted waits for the next repaint.
  void NotePreviewChange(bool changed) {
    if (!changed) return;
    m_previewChanged.store(true, std::memory_order_relaxed);
    m_previewTickChange.store(true);
  }
  bool TakePreviewChange() { return m_previewChanged.exchange(false, std::memory_order_relaxed); }
  // The preview's sleep. A preview tick that shows nothing new need not be followed by another
  // while the frame cannot change: the loop that writes it (SetFrameLoop) sleeps on its events
  // alone and the light synchronisation does not hold the device. The device tab takes a mark
  // before the tick reads the frame (PreviewMark) and asks after it (SleepPreview): true, and the
  // tab does not re-arm the preview; the frame loop re-arms it through the tab (WakePreview) as
  // soon as it wakes for a change, and so does a change of what the preview shows beside the
  // frame. A device without a frame loop (its preview sends the frame) never sleeps.
  unsigned PreviewMark();
  bool SleepPreview(unsigned mark);
  void WakePreview();
  // The preview no one sees (user-interface thread). A tick colours only the buttons of a page
  // that is shown, and repaints the picture only while the main window is active
  // (SetWindowActive); with the page hidden, or the window inactive or hidden (SetWindowShown), the
  // picture shows only where the window is painted for another reason. A preview that only shows
  // the frame (the device has a frame loop) then stops after its next tick: the tab asks after a
  // tick (SleepPreviewWhileUnseen), true in those cases, and does not re-arm it.
  // TickUnseenPreview ticks a preview so stopped at once: the main window calls it before each of
  // its paints, so that what is painted is the current frame, and the window made active or shown
  // calls it too; a tick that finds the picture seen re-arms the preview as usual.
  void SetWindowShown(bool shown);
  bool IsWindowShown() const { return !m_windowHidden; }
  // A preview whose tick also sends the frame to the device (the headset's LEDs follow that tick
  // alone) runs on whatever function page shows; any other stops while a page other than the
  // lighting page (1) shows, and the lighting page shown again resumes it (ShowFunctionPage).
  void SetPreviewSendsFrame(bool sends) { m_previewSendsFrame = sends; }
  bool PreviewSendsFrame() const { return m_previewSendsFrame; }
  bool SleepPreviewWhileUnseen();
  void TickUnseenPreview();
  // Base: nothing.
  virtual void SendLightFrame();
  // One LED of the frame; an index outside the frame stores nothing and reads all zero.
  virtual void SetLedColor(int led, LedColor colour);
  virtual LedColor GetLedColor(int led);
  // The device has become usable: afterwards it has been read, its page refreshed and its
  // lighting started. Base: nothing.
  virtual void OnConnected();
  // The device asked to be read back. Base: nothing.
  virtual void SyncFromDevice();
  // Hooks of the device tab's timers 1003 and 1004. Base: nothing.
  virtual void OnTimer1003();
  virtual void OnTimer1004();
  // Reads and shows the battery state. Base: nothing.
  virtual void PollPowerStatus();
  // Non-zero while a wireless device answers. Base: 1.
  virtual int IsOnline();
  // Loads and applies the profile section of the current profile file; the flag asks for the
  // device-specific extras. Base: 0.
  virtual int LoadProfile(int flag);
  // The page's controls show the working state. Base: nothing.
  virtual void RefreshPage(int flag);
  virtual void RefreshKeyList();
  // The default profile replaces the working state, is saved and shown. Base: nothing.
  virtual void RestoreDefaults();
  // The macros to upload. Base: empty.
  virtual std::vector<int> GetMacroList();
  // Uploads the key-assignment area from a key list (the device renumbers the macro references
  // on its own copy). Base: 0.
  virtual int WriteMacros(int page, std::vector<KeyListEntry> keys);
  // GetMacroList then WriteMacros. Base: 0.
  virtual int SyncMacros(int page);
  // Rebuilds and uploads the macro area. Base: 0.
  virtual int WriteMacro(const std::vector<int>& macros);
  // Writes the settings block (the main window passes 0, 0, 1, screen width, screen height).
  // Base: 0.
  virtual int WriteSettings(int profileIndex, int arg1, int arg2, int arg3, int arg4);
  // Loads the macro names and the light lists. Base: nothing.
  virtual void LoadLists();
  // Replaces the key map.
  virtual void SetKeyMap(std::map<int, int> keyMap);
  // One glow decay step of an LED by the curve of a light mode (0, 20 or any other); an LED
  // outside the glow buffer is ignored.
  virtual void DecayGlow(int led, int mode);
  // Glow 255 at the set ring positions 0 to 8.
  virtual void TriggerRingGlow();
  // Rotates the 23-entry ring by one position (right when non-zero).
  virtual void RotateRing(int right);
  // Zeroes the glow levels and the ring.
  virtual void ClearEffectBuffers();
  // Stores the page number and switches the tab layouts "device_function_switch" and
  // "device_key_function_switch" by it (both must exist). The lighting page (1) resumes a preview
  // that stopped while another page showed.
  virtual void ShowFunctionPage(int page);
  virtual int GetFunctionPage();
  // Sets the profile paths in the device's profile object. Base: nothing.
  virtual void SetProfilePaths();
  // The current profile file. Base: empty.
  virtual DuiLib::CDuiString GetProfilePath();
  // Writes the profile object to its file. Base: nothing.
  virtual void SaveProfile();
  virtual void SetDeviceIndex(int index);
  virtual int GetDeviceIndex();
  // Stores the light setting (read by the effects on the lighting thread).
  virtual void SetLightInfo(LightInfo info);
  // Stores the music-light setting and shows it on the lighting page when that is known.
  virtual void SetAudioLightInfo(AudioLightInfo info);
  // Reads the music-light setting back from the lighting page (with readColour the colour of
  // its music colour button becomes the colour being edited), stores and returns it; without
  // the lighting page the stored setting.
  virtual AudioLightInfo GetAudioLightInfo(int readColour);
  // Stores the index of the chosen key-assignment entry.
  virtual void SelectKey(int keyIndex);
  // The audio spectrum (count 500) and another program's light data. Base: nothing.
  virtual void SetMusicSpectrum(const int* levels, int count);
  virtual void SetExternalLightData(const int* values, int count);
  // No caller.
  virtual void ReservedOperation();

  // --- Lighting helpers of the base on this device's engine (lighting thread; light_effects.h
  // and light_sequence.h state what each computes).
  static BYTE NextRampStep(bool up, BYTE max, BYTE current, BYTE step) {
    return lighting::NextRampStep(up, max, current, step);
  }
  // Rotates the first n ring entries by one position.
  void RotateRingPart(int n, bool right);
  // One frame of a light-sequence step passed in the LightInfo layout.
  void SequenceStepStatic(const LightInfo& step);
  void SequenceStepWave(const LightInfo& step, BYTE counter);
  void SequenceStepSpectrum(const LightInfo& step, BYTE counter);
  // The static and off layers of a light list over the frame (under the frame lock).
  void ApplyLayerStatic(const std::vector<LightInfo>& items);
  void ApplyLayerOff(const std::vector<LightInfo>& items);

  // Fills the key and LED buttons from the "DeviceKeyButton" children of a picture container:
  // name "key_N" is key button N, name or user data "light_N" LED button N (lit white, alpha 255,
  // shown); prefixes compared without regard to case; a number outside its list is ignored.
  void CollectPictureButtons(DuiLib::CContainerUI* panel);

  // --- Set-up and state (user-interface thread unless said).
  void SetPageXmlPath(const DuiLib::CDuiString& path) { m_pageXmlPath = path; }
  DuiLib::CDuiString GetPageXmlPath() const { return m_pageXmlPath; }
  void SetOwnerWindow(HWND owner) { m_ownerWindow = owner; }
  HWND GetOwnerWindow() const { return m_ownerWindow; }
  void SetProfileId(const DuiLib::CDuiString& id) { m_profileId = id; }
  DuiLib::CDuiString GetProfileId() const { return m_profileId; }
  void SetLightConfigName(const DuiLib::CDuiString& name) { m_lightConfigName = name; }
  DuiLib::CDuiString GetLightConfigName() const { return m_lightConfigName; }
  void SetDeviceName(const DuiLib::CDuiString& name) { m_deviceName = name; }
  DuiLib::CDuiString GetDeviceName() const { return m_deviceName; }
  // Counts are clamped to 0..170. A changed key count resizes the key buttons (new entries
  // null).
  void SetKeyCount(int count);
  int GetKeyCount() const { return m_keyCount; }
  // A changed LED count resizes the LED buttons, the frame and the light list; whether it
  // changed or not, every LED colour and every light-list item becomes zero.
  void SetLedCount(int count);
  int GetLedCount() const { return m_ledCount; }
  void SetTemplateIndex(int index) { m_templateIndex = index; }
  int GetTemplateIndex() const { return m_templateIndex; }
  void SetKind(int kind, int subKind) {
    m_kind = kind;
    m_subKind = subKind;
  }
  int GetKind() const { return m_kind; }
  void SetSubKind(int subKind) {
    if (subKind != m_subKind) m_subKind = subKind;
  }
  int GetSubKind() const { return m_subKind; }
  DuiLib::CControlUI* GetPicturePanel() const { return m_picturePanel; }
  // The program shows and sends lighting only while it holds light control. Setting it on a
  // keyboard also sends the start-light-control command (its result is not used).
  void SetLightControl(int flag);
  int HasLightControl() const { return m_lightControl.load(); }
  // The main window is active (or hovered): the preview repaints only then.
  void SetWindowActive(int flag);
  int IsWindowActive() const { return m_windowActive.load(); }
  // The device's tab. Read by the input-report threads to arm its sync timer.
  void SetOptionTab(CDeviceOptionUI* tab) { m_optionTab = tab; }
  CDeviceOptionUI* GetOptionTab() const { return m_optionTab.load(); }
  // The battery display; it is told to hide its power layout when it is set and whenever the
  // has-battery flag is set.
  void SetPowerControl(CMpDevicePowerUI* control);
  CMpDevicePowerUI* GetPowerControl() const { return m_powerControl; }
  void SetHasBattery(int flag);
  int HasBattery() const { return m_hasBattery.load(); }
  // Stored only when the device has a battery.
  void SetMinimized(int flag);
  int IsMinimized() const { return m_minimized.load(); }
  // Copies the record, then kind = the record's kind (sub-kind 0) and sub-kind = its link role.
  void SetInterfaceRecord(HidInterfaceRecord record);
  HidInterfaceRecord GetInterfaceRecord() const { return m_interfaceRecord; }

  // The per-user data folder: the local application-data folder + the product folder + the
  // device name + "/", both folders created when missing. Empty when the user has no data
  // folder (callers then write nothing).
  DuiLib::CDuiString GetUserDataFolder() const;
  // The program folder + "DefaultData/".
  DuiLib::CDuiString GetDefaultDataFolder() const;
  // The default data folder + device name + ".Json".
  DuiLib::CDuiString GetDefaultProfilePath() const;
  // Hands a device's profile object its paths: the default profile, the profile file of the
  // profile id (user data folder + id + ".Json", only when the id is a plain file name) and the
  // light-configuration file (user data folder + light-configuration name + ".config").
  void SetProfileObjectPaths(CBasicProfiledata& profile) const;

  // --- What the device classes and the main window use of the members.
  CDeviceLink& GetCommandLink() { return m_commandLink; }
  CDeviceLink& GetInputLink() { return m_inputLink; }
  lighting::LightEngineState& GetLightEngine() { return m_light; }
  // The loop that writes the frame (set by the device class before its lighting thread starts):
  // every wake of it wakes a sleeping preview.
  void SetFrameLoop(lighting::PacedLoop& loop);
  // A copy of the light setting.
  LightInfo GetLightInfo() const { return m_light.m_lightInfo.Load(); }
  // The device light mode of each light-mode list index (from "default_light.json").
  const std::vector<int>& GetLightModeCodes() const { return m_lightModeCodes; }
  const std::vector<CDeviceKeyButtonUI*>& GetKeyButtons() const { return m_keyButtons; }
  const std::vector<CDeviceKeyButtonUI*>& GetLedButtons() const { return m_ledButtons; }
  CLightControlUI* GetLightControlPage() const { return m_lightControlPage; }
  CDeviceProfileUI* GetProfileBar() const { return m_profileBar; }
  int GetSelectedKeyIndex() const { return m_selectedKeyIndex; }
  const std::map<int, int>& GetKeyMap() const { return m_keyMap; }

 protected:
  CDeviceLink m_commandLink;
  CDeviceLink m_inputLink;
  BYTE m_deviceInfo[kDeviceInfoBytes] = {};
  CLightControlUI* m_lightControlPage = nullptr;  // "LightControlItem", found by the device class
  CDeviceProfileUI* m_profileBar = nullptr;       // "DeviceProfileItem", found by the device class
  DuiLib::CControlUI* m_picturePanel = nullptr;
  std::atomic<CDeviceOptionUI*> m_optionTab{nullptr};
  CMpDevicePowerUI* m_powerControl = nullptr;
  DuiLib::CTabLayoutUI* m_functionSwitch = nullptr;     // "device_function_switch"
  DuiLib::CTabLayoutUI* m_keyFunctionSwitch = nullptr;  // "device_key_function_switch"
  DuiLib::CDuiString m_pageXmlPath;
  HWND m_ownerWindow = nullptr;
  DuiLib::CDuiString m_profileId;
  DuiLib::CDuiString m_lightConfigName;
  DuiLib::CDuiString m_deviceName;
  int m_kind = 0;
  int m_subKind = 0;
  int m_keyCount = 0;
  int m_ledCount = 0;
  int m_templateIndex = -1;
  int m_selectedKeyIndex = -1;
  int m_functionPage = 1;
  std::vector<CDeviceKeyButtonUI*> m_keyButtons;  // by key index; null where the page has none
  std::vector<CDeviceKeyButtonUI*> m_ledButtons;  // by LED index; null where the page has none
  std::map<int, int> m_keyIndexMap;  // UI key position to device key index (keyboard) or button
  std::map<int, int> m_ledIndexMap;  // UI key position to LED index (keyboard)
  std::map<int, int> m_keyMap;
  // The LED frame, the light setting, the effect state, the light list with the frame lock and
  // the light sequence with the sequence lock.
  lighting::LightEngineState m_light;
  std::atomic<int> m_lightControl{1};
  std::atomic<int> m_windowActive{1};
  std::atomic<bool> m_previewChanged{true};
  std::atomic<bool> m_previewTickChange{true};  // a button changed since the last preview mark
  std::atomic<bool> m_previewAsleep{false};
  bool m_windowHidden = false;          // user-interface thread
  bool m_previewAsleepUnseen = false;   // user-interface thread
  bool m_previewSendsFrame = false;
  lighting::PacedLoop* m_frameLoop = nullptr;
  std::vector<DuiLib::CDuiString> m_areaLightNames;
  std::vector<DuiLib::CDuiString> m_lightModeNames;
  std::vector<int> m_lightModeVisible;
  std::vector<DuiLib::CDuiString> m_customLightNames;
  std::vector<DuiLib::CDuiString> m_macroNames;
  std::vector<int> m_lightModeCodes;
  std::atomic<int> m_hasBattery{0};
  std::atomic<int> m_minimized{0};
  HidInterfaceRecord m_interfaceRecord;
  int m_deviceIndex = 0;
  AudioLightInfo m_audioLightInfo;
  // The keyboard's spectrum levels and the three working buffers of its music effects.
  std::array<std::array<int, kMusicBufferLevels>, 4> m_musicBuffers{};
  std::array<int, kOutsideLightValues> m_outsideLightData{};
};

// The control factory registered under "COstrelUSBDevice": a plain device object, null when it
// cannot be allocated.
DuiLib::CControlUI* CreateOstrelUSBDevice();
