// CMpDevicePowerUI: the battery and charging status in a device's tab: percentage, a bar, a
// charge-state picture, a wireless logo and, for a mouse pad, the phone type the pad reports.
#pragma once

#include <string>
#include <vector>

#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "platform/win/wintypes.h"

// The status block the devices report (6 bytes of the status reply; the control reads up to 64):
// byte 0 battery percentage (shown only for 1 to 100), byte 1 charge state 0, 1 or 2, byte 3 the
// wireless flag, byte 5 a mouse pad's phone type (1 iPhone, 2 Samsung, 3 other, else none).
inline constexpr int kDevicePowerStatusBytes = 64;

// Every picture the status may show, relative to the skin folder (the resource lint checks that
// the skins hold them).
std::vector<std::wstring> PowerStatusPictures();

class CMpDevicePowerUI : public DuiLib::CHorizontalLayoutUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // The base activation; when it succeeds, sends "selectchanged" for the control.
  bool Activate() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // The device kind (kind 3 shows the pad's phone type, kinds 1 and 2 the wireless logo) and a
  // second value the control keeps without using it.
  void SetDeviceInfo(int kind, int value);
  // Hides "device_power_Layout" when the flag (the device's has-battery flag) is 0; a device
  // with a battery keeps the layout as it is until its charge is reported.
  void HidePowerLayout(int flag);
  // Shows a status block of length bytes; missing bytes read as 0. When any of the status
  // controls is missing nothing is shown. A charge of 1 to 100 also shows "device_power_Layout".
  void ShowPowerStatus(const BYTE* data, int length);

 private:
  DuiLib::CControlUI* m_powerLayout = nullptr;      // "device_power_Layout"
  DuiLib::CControlUI* m_powerValue = nullptr;       // "device_power_value"
  DuiLib::CControlUI* m_wirelessLogo = nullptr;     // "device_wuxian_logo"
  DuiLib::CControlUI* m_powerStatus = nullptr;      // "device_power_status"
  DuiLib::CProgressUI* m_powerProgress = nullptr;   // "device_Power_progress"
  DuiLib::CControlUI* m_phoneType = nullptr;        // "device_phone_type"
  int m_kind = 0;
  int m_value = 0;
};

// The control factory registered under "CMpDevicePowerUI".
DuiLib::CControlUI* CreateMpDevicePowerUI();
