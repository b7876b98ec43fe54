#include "pages/mp_device_power_ui.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pages/control_lookup.h"
#include "platform/dui/manager.h"

using namespace DuiLib;

LPCTSTR CMpDevicePowerUI::GetClass() const { return L"MpDevicePower"; }

LPVOID CMpDevicePowerUI::GetInterface(LPCTSTR pstrName) { return CHorizontalLayoutUI::GetInterface(pstrName); }

bool CMpDevicePowerUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
  return true;
}

void CMpDevicePowerUI::DoEvent(TEventUI& event) { CHorizontalLayoutUI::DoEvent(event); }

void CMpDevicePowerUI::SetDeviceInfo(int kind, int value) {
  m_kind = kind;
  m_value = value;
}

void CMpDevicePowerUI::HidePowerLayout(int) {
  if (CControlUI* layout = pages::CachedPageControl(this, m_powerLayout, L"device_power_Layout"))
    layout->SetVisible(false);
}

void CMpDevicePowerUI::ShowPowerStatus(const BYTE* data, int length) {
  BYTE status[kDevicePowerStatusBytes] = {};
  if (data != nullptr && length > 0)
    std::memcpy(status, data, static_cast<std::size_t>(std::min(length, kDevicePowerStatusBytes)));

  CControlUI* value = pages::CachedPageControl(this, m_powerValue, L"device_power_value");
  CControlUI* logo = pages::CachedPageControl(this, m_wirelessLogo, L"device_wuxian_logo");
  CProgressUI* progress = pages::CachedPageControl(this, m_powerProgress, L"device_Power_progress");
  CControlUI* state = pages::CachedPageControl(this, m_powerStatus, L"device_power_status");
  CControlUI* phone = pages::CachedPageControl(this, m_phoneType, L"device_phone_type");
  if (value == nullptr || logo == nullptr || progress == nullptr || state == nullptr || phone == nullptr) return;

  const int percent = status[0];
  if (percent >= 1 && percent <= 100) {
    progress->SetValue(100 - percent);
    CDuiString text;
    text.Format(L"%d%s", percent, L"%");
    value->SetText(text);
  }
  if (m_kind == 1 || m_kind == 2) logo->SetVisible(status[3] != 0);

  static constexpr LPCTSTR kChargeImages[] = {L"file='power/powered.png'", L"file='power/powering.png'",
                                              L"file='power/power.png'"};
  if (status[1] <= 2) {
    progress->SetVisible(true);
    state->SetBkImage(kChargeImages[status[1]]);
  }

  if (m_kind == 3) {
    struct Phone {
      LPCTSTR tooltip;
      LPCTSTR image;
    };
    static constexpr Phone kPhones[] = {
        {L"Phone_type_no_device", L"file='power/Phone_type_no_device.png'"},
        {L"Phone_type_iphone", L"file='power/Phone_type_iphone.png'"},
        {L"Phone_type_samsung", L"file='power/Phone_type_samsung.png'"},
        {L"Phone_type_other", L"file='power/Phone_type_other.png'"},
    };
    const Phone& shown = kPhones[status[5] <= 3 ? status[5] : 0];
    phone->SetToolTip(shown.tooltip);
    phone->SetBkImage(shown.image);
  }
}

CControlUI* CreateMpDevicePowerUI() { return new (std::nothrow) CMpDevicePowerUI; }
