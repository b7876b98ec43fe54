// COstrelHS6533Device: the device object of the brand's USB headsets (DeviceKind 7), at once the
// headset's page inside the main window and its driver. Its light side is the mouse pad's (the
// shared CLightSide: the settings mirror with commands 0x05 and 0x06, the lighting thread that
// renders the mode on the PC side, the status block read); unlike the pad, every preview tick also
// sends the rendered LED colours to the headset as twelve HID output reports (ShowLightFrame).
// Its audio side (equaliser, microphone and monitor levels, voice changer, the sync channel on the
// second HID interface) runs through the audio configuration library (headset_audio.cpp).
//
// Threads: everything here runs on the user-interface thread except the lighting thread (the
// light side's) and the sync thread, which reads the headset's second interface and only arms
// the device tab's sync timer.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "device_core/headset_profile.h"
#include "device_core/ostrel_usb_device.h"
#include "devices/device_worker.h"
#include "devices/light_side.h"

class CMagicControlUI;
class CVoice6533ControlUI;

// The values the attach code gives the headset.
inline constexpr int kHeadsetDeviceIndex = 3;
inline constexpr int kHeadsetLedCount = 13;
// How long after the headset's request the device tab's sync timer reads it back.
inline constexpr UINT kHeadsetSyncDelayMs = 500;

// One LED output report: 17 bytes, report id 0xFF.
namespace headset_led {
inline constexpr int kReportBytes = 17;
inline constexpr BYTE kReportId = 0xFF;
inline constexpr BYTE kGroupA = 0x22;
inline constexpr BYTE kGroupB = 0x44;
// Blocks: red, green and blue of LEDs 0..6, then of LEDs 7..12.
inline constexpr BYTE kBlockLowRed = 0xAA;
inline constexpr BYTE kBlockHighRed = 0xAD;
inline constexpr int kLowLeds = 7;    // LEDs 0..6, bytes 4..10
inline constexpr int kHighLeds = 6;   // LEDs 7..12, bytes 4..9
inline constexpr int kSentLeds = 13;  // LEDs 0..12 are sent
inline constexpr int kReportsPerFrame = 12;
// Channel values above this are sent as it.
inline constexpr BYTE kChannelLimit = 247;
// (colour x brightness) >> 8, limited to kChannelLimit.
constexpr BYTE ChannelValue(BYTE colour, BYTE brightness) {
  const BYTE v = SentChannel(colour, brightness);
  return v > kChannelLimit ? kChannelLimit : v;
}
}  // namespace headset_led

// The equaliser's built-in presets 1..12 by EqType (row 0 unused), band 1 to band 10 in the
// library's slider units.
inline constexpr int kBuiltInEqPresetCount = 12;
inline constexpr std::array<std::array<int, CHs6533Profiledata::kEqBandCount>, kBuiltInEqPresetCount + 1>
    BuiltInEqPresets = {{
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},
        {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
        {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},
        {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
        {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},
        {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
        {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},
        {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
        {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},
        {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
    }};

// The five buffers every audio-library property call goes through, created by the first page
// build. They are shared by all audio operations, which run on the user-interface thread only.
struct HeadsetPropertyBuffers {
  static constexpr int kBytes = 1024;
  alignas(8) std::array<BYTE, kBytes> setValue{};
  alignas(8) std::array<BYTE, kBytes> setParameter{};
  alignas(8) std::array<BYTE, kBytes> getText{};
  alignas(8) std::array<BYTE, kBytes> getParameter{};
  alignas(8) std::array<BYTE, kBytes> outputDefault{};  // get and set of the output-device defaults
};

class COstrelHS6533Device : public COstrelUSBDevice {
 public:
  COstrelHS6533Device();
  // Stops the lighting thread, then the sync thread.
  ~COstrelHS6533Device() override;

  // --- DuiLib.
  LPCTSTR GetClass() const override;  // "OstrelHS6533Device"
  LPVOID GetInterface(LPCTSTR pstrName) override;

  // --- Operations of the device base.
  void InitPage() override;  // BuildPage, then InitAudio
  // The profile's light settings into the light setting and the mirror, the light list and the
  // custom sequence. 1.
  int ApplyProfile() override;
  // While the headset holds light control: the LED buttons show the frame and the frame goes to
  // the headset as twelve LED output reports (results ignored; after a failed report the rest
  // of the tick is skipped).
  void ShowLightFrame() override;
  // The settings block read back, the profile loaded and applied, the audio state read, the page
  // refreshed, the lighting thread started.
  void OnConnected() override;
  // ReadSettings; after a good read UWM_DEVICE_PROFILE_READ with the on-device profile goes to
  // the owner window (when there is one). A failed read sends nothing.
  void SyncFromDevice() override;
  void PollPowerStatus() override;  // ReadPowerStatus
  // Profile paths, the device section loaded and applied, the system stages, the band values of
  // the current EQ setting and the custom preset names. 1.
  int LoadProfile(int flag) override;
  // Light lists and light setting, voice changer, microphone, monitor and equaliser controls.
  void RefreshPage(int flag) override;
  // The default profile's section replaces the working state (light and audio settings), is
  // saved and shown.
  void RestoreDefaults() override;
  // Writes the mirror to the block of on-device profile `profile` (only the first argument is
  // used). 1 when the headset took it, 0 when it did not (see CLightSide::WriteBlock).
  int WriteSettings(int profile, int arg1, int arg2, int arg3, int arg4) override;
  // The light-mode names, visible flags and codes of "default_light.json" at the headset's device
  // index; a missing or damaged entry leaves them as they were.
  void LoadLists() override;
  void TriggerRingGlow() override;
  void SetProfilePaths() override;
  DuiLib::CDuiString GetProfilePath() override;
  void SaveProfile() override;
  void SetDeviceIndex(int index) override;
  // Also updates the profile section in memory.
  void SetLightInfo(LightInfo info) override;

  // --- Added by the device classes.
  virtual void BuildPage();
  LightInfo GetLightInfo() const { return m_light.m_lightInfo.Load(); }
  virtual void EffectWave();
  virtual void EffectRunningLight();
  virtual void EffectReactive();  // the ring glow of mode 6

  // --- The headset's light operations.
  // Clears the link's hold flag, then reads the settings block into the mirror. 1 with the
  // on-device profile in profileIndex (may be null); 0 when the link is closed or a read failed:
  // the mirror and profileIndex stay as they were.
  int ReadSettings(int* profileIndex);
  // The status block read (ReadLightDeviceStatus): shown and UWM_DEVICE_STATUS_BYTE with byte 4.
  int ReadPowerStatus();
  bool StartLightThread() { return m_lightSide.Start(); }
  void StopLightThread() { m_lightSide.Stop(); }

  // --- Audio (headset_audio.cpp). Every property operation does nothing while the audio
  // library is not loaded or the property buffers are not created.
  // Notification registration (before Vista only), library initialisation, defaults, first
  // state read.
  void InitAudio();
  // Microphone, monitor and voice-changer state from the library into the system stages.
  void ReadAudioState();
  void InitAudioDefaults();
  void InitSurroundDefault();
  void InitMicPropertyDefault();
  void SelectEqPreset(int eqType);
  void SetEqBand(int band);
  void ApplySelectedEqPreset();
  // -1, 0 (a preset of that name exists) or 1 (saved).
  int SaveEqPreset();
  void DeleteEqPreset();
  void SetMicVolume();
  void ToggleMicMute();
  void SetMonitorVolume();
  void ToggleMonitorMute();
  void ToggleMagicVoice();
  void SelectMagicVoice(int option);
  // The sync channel: the headset's second interface and the thread that reads it.
  void OpenSyncChannel(LPCTSTR path);
  void CloseSyncChannel();
  bool StartSyncThread();
  void StopSyncThread();
  bool IsSyncThreadRunning() const { return m_syncWorker.IsStarted() && !m_syncWorker.HasEnded(); }
  bool RegisterAudioDeviceNotification();

  // --- State for the page, the main window and tests.
  CLightSide& GetLightSide() { return m_lightSide; }
  CHs6533Profiledata& GetProfile() { return m_profile; }
  const std::vector<int>& GetLightModeCodes() const { return m_lightModeCodes; }
  const std::vector<DuiLib::CDuiString>& GetLightModeNames() const { return m_lightModeNames; }
  const std::vector<int>& GetLightModeVisible() const { return m_lightModeVisible; }
  CVoice6533ControlUI* GetVoiceControl() const { return m_voiceControl; }
  CMagicControlUI* GetMagicControl() const { return m_magicControl; }
  const HeadsetSystemSetStages& GetSystemSetStages() const { return m_systemSetStages; }
  void SetSystemSetStages(const HeadsetSystemSetStages& stages) { m_systemSetStages = stages; }
  const std::vector<int>& GetEqBands() const { return m_eqBands; }
  const std::vector<DuiLib::CDuiString>& GetCustomEqNames() const { return m_customEqNames; }
  int GetMicMuteRaw() const { return m_micMuteRaw; }
  int GetMonitorMuteRaw() const { return m_monitorMuteRaw; }
  HeadsetPropertyBuffers* GetPropertyBuffers() const { return m_propertyBuffers.get(); }

 private:
  // The sync thread's body.
  void SyncThreadProc(const CDeviceWorker::StopToken& stop);
  // The system stages, the band values of the current EQ setting and the custom preset names
  // from the loaded profile section.
  void ReadProfileAudioSettings();
  // The twelve LED reports of the frame's channel values (13 LEDs x red, green, blue).
  void SendLedReports(const std::array<std::array<BYTE, headset_led::kSentLeds>, 3>& channels);

  // The audio operations' helpers in headset_audio.cpp reach the members through this.
  friend struct HeadsetAudioAccess;

  CHs6533Profiledata m_profile;
  CVoice6533ControlUI* m_voiceControl = nullptr;  // "Voice6533ControlItem", found by BuildPage
  CMagicControlUI* m_magicControl = nullptr;      // "MagicControlItem", found by BuildPage
  HeadsetSystemSetStages m_systemSetStages;
  // The lighting thread, the settings mirror and the ring-effect step state.
  CLightSide m_lightSide;
  CDeviceWorker m_syncWorker;
  // The audio-device notification registered before Vista (never on this platform).
  HANDLE m_audioNotification = nullptr;
  // The raw mute values last read from or written to the library.
  int m_monitorMuteRaw = 0;
  int m_micMuteRaw = 0;
  std::unique_ptr<HeadsetPropertyBuffers> m_propertyBuffers;
  // The ten band values of the current EQ setting.
  std::vector<int> m_eqBands;
  std::vector<DuiLib::CDuiString> m_customEqNames;
};

// The control factory of the headset's page ("COstrelHS6533Device"): null when it cannot be
// allocated.
DuiLib::CControlUI* CreateOstrelHS6533Device();
