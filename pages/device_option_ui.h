// CDeviceOptionUI: one entry of the main window's device list: the device's icon option
// "device_select", its name "device_select_name" and the light-synchronisation option
// "synchro_device_select". It is also the clock of its device: its control timers (run on the
// user-interface thread) connect the device when it arrives, watch a wireless device come and go,
// re-read the device when it asks, poll its battery, refresh the light preview on the device
// picture and send the keep-alive commands. Each handler kills its own timer first, so every
// timer is one-shot and re-armed explicitly.
#pragma once

#include <string>
#include <vector>

#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "platform/win/wintypes.h"

class COstrelUSBDevice;

// The device tab's control timers.
inline constexpr UINT TIMER_LIGHT_PREVIEW = 1000;   // preview of the frame on the device picture
inline constexpr UINT TIMER_LINK_CHECK = 1001;      // connects the device once it is usable
inline constexpr UINT TIMER_DEVICE_SYNC = 1002;     // read-back asked for by the device
inline constexpr UINT TIMER_DEVICE_1003 = 1003;
inline constexpr UINT TIMER_DEVICE_1004 = 1004;
inline constexpr UINT TIMER_POWER_POLL = 1005;      // battery state
inline constexpr UINT TIMER_ONLINE_CHECK = 1007;    // a wireless device coming and going
inline constexpr UINT TIMER_LINK_KEEPALIVE = 1008;  // begin and end commands every 150 s

// Intervals in milliseconds.
inline constexpr UINT kPreviewFirstMs = 5;
inline constexpr UINT kPreviewWiredMs = 34;
inline constexpr UINT kPreviewWirelessMs = 50;
inline constexpr UINT kLinkCheckStartMs = 500;
inline constexpr UINT kLinkCheckOfflineMs = 3000;
inline constexpr UINT kPowerPollFirstMs = 50;
inline constexpr UINT kPowerPollMs = 5000;
inline constexpr UINT kOnlineCheckFirstMs = 2000;
inline constexpr UINT kOnlineCheckMs = 3000;
inline constexpr UINT kKeepAliveFirstMs = 50;
inline constexpr UINT kKeepAliveMs = 150000;

// Sent (SendMessageW) to the device's owner window: wParam the device's template index, lParam 1
// when the wireless device answers and 0 when it does not.
inline constexpr UINT UWM_WIRELESS_MODE_RESULT = 0x0D03;

class CDeviceOptionUI : public DuiLib::CHorizontalLayoutUI {
 public:
  CDeviceOptionUI();
  ~CDeviceOptionUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // The control's activation; when it succeeds and the control has a paint manager, sends
  // "selectchanged" from this control.
  bool Activate() override;
  // Remembers the flag as shown, then shows or hides the tab.
  void SetVisible(bool bVisible = true) override;
  bool IsShown() const { return m_shown != 0; }
  // A timer event goes to the timer handler first; every event then goes to the layout.
  void DoEvent(DuiLib::TEventUI& event) override;

  void ShowSynchroOption(bool show);
  void SetSynchroSelected(bool selected);
  bool IsSynchroSelected();
  void SelectDevice(bool selected);
  bool IsDeviceSelected();
  // Stores kind and sub-kind and gives "device_select" the icons and tooltip of the kind; a
  // mouse pad (kind 3) of a sub-kind other than 0 (hard) and 1 (soft) keeps the icons it had.
  void SetDeviceKind(int kind, int subKind);
  int GetDeviceKind() const { return m_kind; }
  int GetDeviceSubKind() const { return m_subKind; }
  // Selecting "device_select" switches the named tab layout to the page.
  void BindTab(LPCTSTR tabLayoutName, int pageIndex);
  int GetBindTabIndex();  // -1 without "device_select"
  DuiLib::CDuiString GetBindTabLayoutName();
  // A null name changes nothing; an index below 0 leaves the device index.
  void SetDeviceName(LPCTSTR name, int index);
  DuiLib::CDuiString GetDeviceName() const { return m_deviceName; }
  int GetDeviceIndex() const { return m_deviceIndex; }
  void SetOptionGroup(LPCTSTR group);
  void SetNameText(LPCTSTR text);
  // The layout of the tab's battery control and its page: a null name and an index below 0 are
  // not stored.
  void SetPowerSwitch(LPCTSTR layoutName, int pageIndex);
  int GetPowerSwitchIndex() const { return m_powerSwitchIndex; }
  DuiLib::CDuiString GetPowerSwitchName() const { return m_powerSwitchName; }

  // The device of this tab (not owned); a device is told its tab.
  void AttachDevice(COstrelUSBDevice* device);
  COstrelUSBDevice* GetDevice() const { return m_device; }
  // The device picture that the preview timer repaints.
  void SetPreviewControl(DuiLib::CControlUI* control) { m_previewControl = control; }

  // Arms the link check after 500 ms (the main window after an attach).
  void StartLinkCheck();
  // Restarts the keep-alive chain after 50 ms.
  void RestartKeepAlive();
  // Arms the online watch after delayMs, only while the device's command link is open.
  void StartOnlineCheck(UINT delayMs);
  // Arms the preview after its interval: the device wakes its sleeping preview (any thread; the
  // paint manager's timers take their own lock).
  void WakePreview();
  // One preview tick now, as the timer runs it (user-interface thread).
  void TickPreview() { OnDeviceTimer(TIMER_LIGHT_PREVIEW); }

 private:
  void OnDeviceTimer(UINT id);
  UINT PreviewInterval() const;
  void ArmTimer(UINT id, UINT elapseMs);
  void SendWirelessResult(LPARAM online);
  void ApplyImagePair(bool synchro);
  DuiLib::COptionUI* SynchroOption();
  DuiLib::COptionUI* DeviceOption();
  DuiLib::CControlUI* NameLabel();

  DuiLib::CControlUI* m_previewControl = nullptr;
  COstrelUSBDevice* m_device = nullptr;
  DuiLib::COptionUI* m_synchroOption = nullptr;
  DuiLib::COptionUI* m_deviceOption = nullptr;
  DuiLib::CControlUI* m_nameLabel = nullptr;
  int m_kind = 0;
  int m_subKind = 0;
  DuiLib::CDuiString m_synchroSelectedImage;
  DuiLib::CDuiString m_synchroNormalImage;
  DuiLib::CDuiString m_selectedImage;
  DuiLib::CDuiString m_normalImage;
  DuiLib::CDuiString m_deviceName;
  int m_shown = 1;
  int m_deviceIndex = -1;
  DuiLib::CDuiString m_powerSwitchName;
  int m_powerSwitchIndex = -1;
};

// Every picture a device tab may show, relative to the skin folder: the normal, selected and
// synchro-look icons of each device kind (the resource lint checks that the skins hold them).
std::vector<std::wstring> DeviceTabPictures();
// Every tool tip a device tab may show: the language key of each device kind's name.
std::vector<std::wstring> DeviceTabToolTipKeys();

// The control factory registered under "CDeviceOptionUI".
DuiLib::CControlUI* CreateDeviceOptionUI();
