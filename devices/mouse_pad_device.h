// COstrelMousePadDevice: the device object of the brand's RGB mouse pads (DeviceKind 3), at once
// the pad's page inside the main window (built from "XML/DeviceXml/mousepaddevice.xml") and the
// pad's driver. The pad has lighting only: it runs its light modes itself from its settings block
// (LightSettingsBlock); the program keeps a mirror of the block in step with the profile, renders
// the same mode on the PC side for the preview on the page's pad picture, and re-reads the block
// when the pad asks for it on its second interface.
//
// Threads: everything here runs on the user-interface thread except the lighting thread (the
// light side's, see light_side.h) and the input thread, which reads the pad's consumer-control
// interface and only arms the device tab's sync timer.
#pragma once

#include "device_core/ostrel_usb_device.h"
#include "device_core/profile_data.h"
#include "devices/device_worker.h"
#include "devices/light_side.h"

// The values the attach code gives the pad.
inline constexpr int kMousePadDeviceIndex = 2;
inline constexpr int kMousePadLedCount = 15;
// How long after the pad's request the device tab's sync timer reads it back.
inline constexpr UINT kMousePadSyncDelayMs = 500;

class COstrelMousePadDevice : public COstrelUSBDevice {
 public:
  COstrelMousePadDevice();
  // Stops the lighting thread, then the input thread.
  ~COstrelMousePadDevice() override;

  // --- DuiLib.
  LPCTSTR GetClass() const override;  // "OstrelMousePadDevice"
  LPVOID GetInterface(LPCTSTR pstrName) override;

  // --- Operations of the device base.
  void InitPage() override;  // BuildPage
  // The profile's light settings into the light setting and the mirror, the light list and the
  // custom sequence. 1.
  int ApplyProfile() override;
  // Device information, the settings block read back (so that the mirror holds the pad's own
  // bytes before any write), the profile loaded and applied, the page refreshed, the lighting
  // thread started.
  void OnConnected() override;
  // ReadSettings; after a good read UWM_DEVICE_PROFILE_READ with the on-device profile goes to
  // the owner window (when there is one). A failed read sends nothing.
  void SyncFromDevice() override;
  // The status block read (ReadLightDeviceStatus). The pad has no battery display, so the device
  // tab never polls it.
  void PollPowerStatus() override;
  int LoadProfile(int flag) override;  // 1
  // LoadLists, then the lighting page shows the light setting.
  void RefreshPage(int flag) override;
  // The default profile's section replaces the working state, is saved and shown.
  void RestoreDefaults() override;
  // Writes the mirror to the block of on-device profile `profile` (only the first argument is
  // used). 1 when the pad took it, 0 when it did not (see CLightSide::WriteBlock).
  int WriteSettings(int profile, int arg1, int arg2, int arg3, int arg4) override;
  // The light-mode names, visible flags and codes of "default_light.json" at the pad's device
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

  // --- The pad's own operations.
  // Begin, the 37-byte information block, end, while the command link is open. The link's
  // result of the read (0 when the link is closed).
  int ReadDeviceInfo();
  // Clears the link's hold flag, then reads the settings block into the mirror. 1 with the
  // on-device profile in profileIndex (may be null); 0 when the link is closed or a read failed:
  // the mirror and profileIndex stay as they were.
  int ReadSettings(int* profileIndex);
  bool StartLightThread() { return m_lightSide.Start(); }
  void StopLightThread() { m_lightSide.Stop(); }
  // Opens the pad's second interface (the consumer-control collection) when it is not open, and
  // starts the input thread whether the open succeeded or not (it idles until the interface is
  // open). Nothing while the interface is open.
  void OpenInputInterface(LPCTSTR path);
  // Stops the input thread (whatever the open state), then closes the interface.
  void CloseInputInterface();
  bool StartInputThread();
  void StopInputThread();
  bool IsInputThreadRunning() const { return m_inputWorker.IsStarted() && !m_inputWorker.HasEnded(); }

  // --- State for the page, the main window and tests.
  CLightSide& GetLightSide() { return m_lightSide; }
  CBasicProfiledata& GetProfile() { return m_profile; }
  const std::vector<int>& GetLightModeCodes() const { return m_lightModeCodes; }
  const std::vector<DuiLib::CDuiString>& GetLightModeNames() const { return m_lightModeNames; }
  const std::vector<int>& GetLightModeVisible() const { return m_lightModeVisible; }
  const BYTE* GetDeviceInfo() const { return m_deviceInfo; }

 private:
  void InputThreadBody(const CDeviceWorker::StopToken& stop);
  // The usage of the first item of the report just read: the pad's request code.
  int DecodeRequest(CHidDevice& input, DWORD length);

  CBasicProfiledata m_profile;
  CLightSide m_lightSide;
  CDeviceWorker m_inputWorker;
};

// The control factory of the pad's page ("COstrelMousePadDevice"): null when it cannot be
// allocated.
DuiLib::CControlUI* CreateOstrelMousePadDevice();
