/*
 * Turns a raw status block into the state of named controls in the tab. SetDeviceInfo has to come
 * before ShowPowerStatus, because the stored kind decides whether the wireless logo or the phone
 * picture is touched; at the initial kind 0 neither is. Each control is looked up by name together
 * with the pointer member that belongs to it. HidePowerLayout and ShowPowerStatus act on the same
 * layout: one hides it, the other brings it back once a usable charge arrives.
 */
#include "pages/mp_device_power_ui.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <cstring>
#include <new>

#include "pages/control_lookup.h"
#include "platform/dui/manager.h"

using namespace DuiLib;

namespace {

// The charge-state pictures by charge state 0, 1, 2, and the phone a pad reports (none, iPhone,
// Samsung, other) as tool tip (a language key) and picture; paths relative to the skin folder.
constexpr LPCTSTR kChargePictures[] = {L"power/powered.png", L"power/powering.png", L"power/power.png"};
constexpr LPCTSTR kPhoneToolTips[] = {L"Phone_type_no_device", L"Phone_type_iphone", L"Phone_type_samsung",
                                      L"Phone_type_other"};
constexpr LPCTSTR kPhonePictures[] = {L"power/Phone_type_no_device.png", L"power/Phone_type_iphone.png",
                                      L"power/Phone_type_samsung.png", L"power/Phone_type_other.png"};

// Wraps a path as an image attribute: power/power.png becomes file='power/power.png'.
std::wstring ImageString(LPCTSTR picture) { return std::wstring(L"file='") + picture + L"'"; }

}  // namespace

LPCTSTR CMpDevicePowerUI::GetClass() const { return L"MpDevicePower"; }

LPVOID CMpDevicePowerUI::GetInterface(LPCTSTR pstrName) { return CHorizontalLayoutUI::GetInterface(pstrName); }

bool CMpDevicePowerUI::Activate() {
  // Calls CControlUI directly, past the layout base, and a refused activation sends no
  // notification.
  if (!CControlUI::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
  return true;
}

void CMpDevicePowerUI::DoEvent(TEventUI& event) { CHorizontalLayoutUI::DoEvent(event); }

void CMpDevicePowerUI::SetDeviceInfo(int kind, int value) {
  m_kind = kind;
  m_value = value;
}

void CMpDevicePowerUI::HidePowerLayout(int flag) {
  if (flag != 0) return;
  if (CControlUI* layout = pages::CachedPageControl(this, m_powerLayout, L"device_power_Layout"))
    layout->SetVisible(false);
}

void CMpDevicePowerUI::ShowPowerStatus(const BYTE* data, int length) {
  // Zeroed first, so a short block needs no special case: a single byte 50 reads as 50 percent,
  // charge state 0, no wireless flag and phone type 0. The minimum below keeps a longer block from
  // overrunning the array.
  BYTE status[kDevicePowerStatusBytes] = {};
  if (data != nullptr && length > 0)
    std::memcpy(status, data, static_cast<std::size_t>(std::min(length, kDevicePowerStatusBytes)));

  CControlUI* value = pages::CachedPageControl(this, m_powerValue, L"device_power_value");
  CControlUI* logo = pages::CachedPageControl(this, m_wirelessLogo, L"device_wuxian_logo");
  CProgressUI* progress = pages::CachedPageControl(this, m_powerProgress, L"device_Power_progress");
  CControlUI* state = pages::CachedPageControl(this, m_powerStatus, L"device_power_status");
  CControlUI* phone = pages::CachedPageControl(this, m_phoneType, L"device_phone_type");
  // All five are checked before the first change, so the display is never half updated. The layout
  // is not among them and may be missing.
  if (value == nullptr || logo == nullptr || progress == nullptr || state == nullptr || phone == nullptr) return;

  const int percent = status[0];
  if (percent >= 1 && percent <= 100) {
    // The bar takes the uncharged part: at 30 percent it is set to 70 while the label reads 30%.
    progress->SetValue(100 - percent);
    CDuiString text;
    text.Format(L"%d%s", percent, L"%");
    value->SetText(text);
    if (CControlUI* layout = pages::CachedPageControl(this, m_powerLayout, L"device_power_Layout"))
      layout->SetVisible(true);
  }
  if (m_kind == 1 || m_kind == 2) logo->SetVisible(status[3] != 0);

  // The bound also guards the picture index; a higher state leaves bar and picture as they were.
  if (status[1] <= 2) {
    progress->SetVisible(true);
    state->SetBkImage(ImageString(kChargePictures[status[1]]).c_str());
  }

  if (m_kind == 3) {
    // One index serves both phone tables, so their entries must stay in the same order. A type
    // above 3, such as 7, falls back to 0, the "no device" entry.
    const std::size_t shown = status[5] <= 3 ? status[5] : 0;
    phone->SetToolTip(kPhoneToolTips[shown]);
    phone->SetBkImage(ImageString(kPhonePictures[shown]).c_str());
  }
}

std::vector<std::wstring> PowerStatusPictures() {
  // Built from the tables the display itself uses, so a picture added there is listed here too.
  std::vector<std::wstring> pictures(std::begin(kChargePictures), std::end(kChargePictures));
  pictures.insert(pictures.end(), std::begin(kPhonePictures), std::end(kPhonePictures));
  return pictures;
}

CControlUI* CreateMpDevicePowerUI() { return new (std::nothrow) CMpDevicePowerUI; }
