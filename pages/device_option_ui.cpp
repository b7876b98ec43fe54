/*
 * Runs one device's entry in a device list: it picks the entry's icons by device kind and synchro
 * state, and drives the device through control timers. AttachDevice links tab and device to each
 * other, and the timer work needs that link. Timer events enter through DoEvent and reach
 * OnDeviceTimer, where the link check is the step that starts the preview, battery, online and
 * keep-alive chains. A chain goes on only while its case arms the timer again.
 */
#include "pages/device_option_ui.h"

#include <new>
#include <set>

#include "device_core/ostrel_usb_device.h"
#include "pages/control_lookup.h"
#include "platform/dui/manager.h"
#include "platform/win/winmsg.h"
#include "platform/win/wintrace.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kIconFolder[] = L"common/device_ico/";

// The icon key of a device kind; null for a mouse pad of an unknown sub-kind, which keeps its
// icons.
LPCTSTR IconKey(int kind, int subKind) {
  // Both headset kinds share one key, and a kind without a case gets "unknow", the key the
  // constructor's images also use.
  switch (kind) {
    case kDeviceKindKeyboard: return L"kb";
    case kDeviceKindMouse: return L"ms";
    case kDeviceKindMousePad:
      if (subKind == 0) return L"hard_mp";
      if (subKind == 1) return L"soft_mp";
      return nullptr;
    case kDeviceKindHeadsetIcon:
    case kDeviceKindHeadset: return L"hd";
    case kDeviceKindHubIcon: return L"hub";
    default: return L"unknow";
  }
}

CDuiString IconPath(LPCTSTR key, LPCTSTR suffix) { return CDuiString(kIconFolder) + key + suffix; }

// A device tab's tool tip: the language key of the kind's name, its icon key with this suffix.
constexpr wchar_t kToolTipSuffix[] = L"_device_name_text";

// SetDeviceKind picks these by position (0 normal, 1 selected, 2 synchro normal, 3 synchro
// selected), so a change of order swaps the pictures.
constexpr LPCTSTR kIconSuffixes[] = {L"_device_normal.png", L"_device_selected.png", L"_device_synchro_normal.png",
                                     L"_device_synchro_selected.png"};

}  // namespace

CDeviceOptionUI::CDeviceOptionUI()
    : m_synchroSelectedImage(L"common/device_ico/unknow_device_synchro_selected.png"),
      m_synchroNormalImage(L"common/device_ico/unknow_device_synchro_normal.png"),
      m_selectedImage(L"common/device_ico/unknow_device_selected.png"),
      m_normalImage(L"common/device_ico/unknow_device_normal.png") {}

namespace {

// Every icon key some kind and sub-kind gives.
std::set<std::wstring> IconKeys() {
  // Several kinds give the same key; the set keeps one of each, so the lists built from it hold no
  // duplicates.
  std::set<std::wstring> keys;
  for (int kind = 0; kind <= kDeviceKindKeyboardReceiver + 1; ++kind) {
    // Sub-kind 2 covers the mouse pad of unknown sub-kind, whose null key is skipped below.
    for (int subKind = 0; subKind <= 2; ++subKind) {
      if (LPCTSTR key = IconKey(kind, subKind)) keys.insert(key);
    }
  }
  return keys;
}

}  // namespace

std::vector<std::wstring> DeviceTabPictures() {
  std::vector<std::wstring> pictures;
  for (const std::wstring& key : IconKeys()) {
    // The key "kb" with the first suffix gives "common/device_ico/kb_device_normal.png".
    for (LPCTSTR suffix : kIconSuffixes) pictures.push_back(IconPath(key.c_str(), suffix).str());
  }
  return pictures;
}

std::vector<std::wstring> DeviceTabToolTipKeys() {
  std::vector<std::wstring> tips;
  for (const std::wstring& key : IconKeys()) tips.push_back(key + kToolTipSuffix);
  return tips;
}

CDeviceOptionUI::~CDeviceOptionUI() {
  // A device that outlives its tab must not arm the timers of a destroyed control.
  if (m_device != nullptr && m_device->GetOptionTab() == this) m_device->SetOptionTab(nullptr);
  m_device = nullptr;
}

LPCTSTR CDeviceOptionUI::GetClass() const { return L"DeviceOption"; }

LPVOID CDeviceOptionUI::GetInterface(LPCTSTR pstrName) { return CHorizontalLayoutUI::GetInterface(pstrName); }

bool CDeviceOptionUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED, 0, 0, false);
  return true;
}

void CDeviceOptionUI::SetVisible(bool bVisible) {
  // The timers compare this flag with the device's online state to tell a change from a state
  // already reported, so every show or hide has to pass through here.
  m_shown = bVisible ? 1 : 0;
  CContainerUI::SetVisible(bVisible);
}

void CDeviceOptionUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER) OnDeviceTimer(static_cast<UINT>(event.wParam));
  CHorizontalLayoutUI::DoEvent(event);
}

// --- Children.

COptionUI* CDeviceOptionUI::SynchroOption() {
  // A failed lookup leaves the slot null and is tried again on the next call. Once found, the
  // pointer is kept for good, so the child must not be replaced while the tab lives.
  return pages::CachedPageControl(this, m_synchroOption, L"synchro_device_select");
}

COptionUI* CDeviceOptionUI::DeviceOption() {
  return pages::CachedPageControl(this, m_deviceOption, L"device_select");
}

CControlUI* CDeviceOptionUI::NameLabel() { return pages::CachedPageControl(this, m_nameLabel, L"device_select_name"); }

void CDeviceOptionUI::ApplyImagePair(bool synchro) {
  COptionUI* option = DeviceOption();
  if (option == nullptr) return;
  option->SetNormalImage(synchro ? m_synchroNormalImage : m_normalImage);
  option->SetSelectedImage(synchro ? m_synchroSelectedImage : m_selectedImage);
}

void CDeviceOptionUI::ShowSynchroOption(bool show) {
  if (COptionUI* synchro = SynchroOption()) synchro->SetVisible(show);
  // The icon pair follows the synchro option's selection, not the show argument: hiding a selected
  // option leaves the synchro pictures in place.
  ApplyImagePair(IsSynchroSelected());
}

void CDeviceOptionUI::SetSynchroSelected(bool selected) {
  COptionUI* synchro = SynchroOption();
  if (synchro == nullptr) return;
  synchro->Selected(selected, true);
  ApplyImagePair(selected);
}

bool CDeviceOptionUI::IsSynchroSelected() {
  COptionUI* synchro = SynchroOption();
  return synchro != nullptr && synchro->IsSelected();
}

void CDeviceOptionUI::SelectDevice(bool selected) {
  if (COptionUI* option = DeviceOption()) option->Selected(selected, true);
}

bool CDeviceOptionUI::IsDeviceSelected() {
  COptionUI* option = DeviceOption();
  return option != nullptr && option->IsSelected();
}

void CDeviceOptionUI::SetDeviceKind(int kind, int subKind) {
  // Stored before the early returns, so the getters report the new kind even when the icons stay
  // as they were.
  m_kind = kind;
  m_subKind = subKind;
  COptionUI* option = DeviceOption();
  if (option == nullptr) return;
  LPCTSTR key = IconKey(kind, subKind);
  if (key == nullptr) return;
  // All paths are rebuilt together, so that ApplyImagePair can later switch between the plain and
  // synchro pairs of the same kind. A mouse pad of sub-kind 1 gets "soft_mp" in each path and the
  // tool tip "soft_mp_device_name_text".
  m_normalImage = IconPath(key, kIconSuffixes[0]);
  m_selectedImage = IconPath(key, kIconSuffixes[1]);
  m_synchroNormalImage = IconPath(key, kIconSuffixes[2]);
  m_synchroSelectedImage = IconPath(key, kIconSuffixes[3]);
  // The plain pair is applied whatever the synchro selection is; the synchro pair waits for the
  // next ApplyImagePair.
  option->SetNormalImage(m_normalImage);
  option->SetSelectedImage(m_selectedImage);
  // The icon set has no disabled picture, so the normal one serves for that state too.
  option->SetDisabledImage(m_normalImage);
  option->SetToolTip(CDuiString(key) + kToolTipSuffix);
}

void CDeviceOptionUI::BindTab(LPCTSTR tabLayoutName, int pageIndex) {
  COptionUI* option = DeviceOption();
  if (option == nullptr) return;
  option->BindTabLayoutName(tabLayoutName);
  option->BindTabIndex(pageIndex);
}

int CDeviceOptionUI::GetBindTabIndex() {
  COptionUI* option = DeviceOption();
  return option != nullptr ? option->GetBindTabLayoutIndex() : -1;
}

CDuiString CDeviceOptionUI::GetBindTabLayoutName() {
  COptionUI* option = DeviceOption();
  return option != nullptr ? option->GetBindTabLayoutName() : CDuiString();
}

void CDeviceOptionUI::SetDeviceName(LPCTSTR name, int index) {
  if (name == nullptr) return;
  m_deviceName = name;
  if (index >= 0) m_deviceIndex = index;
}

void CDeviceOptionUI::SetOptionGroup(LPCTSTR group) {
  if (COptionUI* option = DeviceOption()) option->SetGroup(group);
}

void CDeviceOptionUI::SetNameText(LPCTSTR text) {
  if (CControlUI* label = NameLabel()) label->SetText(text);
}

void CDeviceOptionUI::SetPowerSwitch(LPCTSTR layoutName, int pageIndex) {
  if (layoutName != nullptr) m_powerSwitchName = layoutName;
  if (pageIndex >= 0) m_powerSwitchIndex = pageIndex;
}

void CDeviceOptionUI::AttachDevice(COstrelUSBDevice* device) {
  // A device given up keeps no pointer to this tab.
  if (m_device != nullptr && m_device != device && m_device->GetOptionTab() == this) m_device->SetOptionTab(nullptr);
  // The former device has let go of this tab by now, so at most the new one is told of it below. A
  // null device just detaches.
  m_device = device;
  if (m_device != nullptr) m_device->SetOptionTab(this);
}

// --- Timers.

void CDeviceOptionUI::ArmTimer(UINT id, UINT elapseMs) {
  // Without a paint manager nothing is armed and the chain does not start.
  if (m_pManager != nullptr) m_pManager->SetTimer(this, id, elapseMs);
}

UINT CDeviceOptionUI::PreviewInterval() const {
  // Read each time the preview is armed: about 29 ticks a second at 34 ms, 20 at 50 ms over
  // wireless. Without a device the wired interval applies.
  return m_device != nullptr && m_device->GetCommandLink().IsWireless() ? kPreviewWirelessMs : kPreviewWiredMs;
}

void CDeviceOptionUI::WakePreview() { ArmTimer(TIMER_LIGHT_PREVIEW, PreviewInterval()); }

void CDeviceOptionUI::StartLinkCheck() { ArmTimer(TIMER_LINK_CHECK, kLinkCheckStartMs); }

void CDeviceOptionUI::RestartKeepAlive() {
  // Drops a wait of up to 150 seconds that may be pending, so the next command pair goes out after
  // 50 ms.
  if (m_pManager != nullptr) m_pManager->KillTimer(this, TIMER_LINK_KEEPALIVE);
  ArmTimer(TIMER_LINK_KEEPALIVE, kKeepAliveFirstMs);
}

void CDeviceOptionUI::StartOnlineCheck(UINT delayMs) {
  if (m_device != nullptr && m_device->GetCommandLink().IsOpen()) ArmTimer(TIMER_ONLINE_CHECK, delayMs);
}

void CDeviceOptionUI::SendWirelessResult(LPARAM online) {
  // Needs an attached device, which OnDeviceTimer checks before its cases run. SendMessageW
  // returns only after the owner window has handled the message, so the steps after a call run
  // with its effects in place.
  SendMessageW(m_device->GetOwnerWindow(), UWM_WIRELESS_MODE_RESULT, static_cast<WPARAM>(m_device->GetTemplateIndex()),
               online);
}

void CDeviceOptionUI::OnDeviceTimer(UINT id) {
  // A control timer repeats until it is killed. Killing it before the device test also stops the
  // ticks of a tab without a device, and a direct TickPreview replaces the pending tick instead of
  // adding a second one.
  if (m_pManager != nullptr) m_pManager->KillTimer(this, id);
  if (m_device == nullptr) return;
  // Wireless and open are read on every run: a device that moves between cable and receiver
  // changes the intervals at the next run.
  CDeviceLink& link = m_device->GetCommandLink();
  switch (id) {
    case TIMER_LIGHT_PREVIEW: {
      // Taken before the frame is shown and handed to SleepPreview at the end of the tick, so it
      // stands for the state before this frame.
      const unsigned mark = m_device->PreviewMark();
      m_device->ShowLightFrame();
      // TakePreviewChange comes last in the condition: it is called only when the picture can be
      // repainted at once, not while the tab is unselected or the window inactive.
      if (m_previewControl != nullptr && IsDeviceSelected() && m_device->IsWindowActive() != 0 &&
          m_device->TakePreviewChange())
        m_previewControl->Invalidate();
      // A tick that showed nothing new of a frame that cannot change sleeps until the device
      // wakes it (WakePreview): the next tick would show the same. A picture no one sees (its page
      // hidden, the window inactive or hidden) sleeps until the window is painted, made active or
      // shown. Another function page stops the chain until the lighting page shows again, except
      // where the tick also sends the frame to the device: that device's lights depend on it.
      const bool onItsPage = m_device->GetFunctionPage() == 1 || m_device->PreviewSendsFrame();
      // The tests run from left to right, so SleepPreview is asked only when nothing else ends the
      // chain. When any of them fails no timer is armed, and the preview rests until it is woken
      // or ticked directly.
      if (link.IsOpen() && onItsPage && !m_device->SleepPreviewWhileUnseen() && !m_device->SleepPreview(mark))
        ArmTimer(TIMER_LIGHT_PREVIEW, PreviewInterval());
      break;
    }

    case TIMER_LINK_CHECK:
      // An open wireless link does not yet mean that the device answers, so it has to be online
      // first; a wired device goes straight on to OnConnected.
      if (link.IsWireless() && link.IsOpen()) {
        if (m_device->IsOnline() == 0) {
          // SetVisible clears the shown flag, so the offline result goes out once, while the check
          // itself repeats every 3 seconds.
          if (IsShown()) {
            SetVisible(false);
            SendWirelessResult(0);
          }
          ArmTimer(TIMER_LINK_CHECK, kLinkCheckOfflineMs);
          break;
        }
        ArmTimer(TIMER_LINK_KEEPALIVE, kKeepAliveFirstMs);
        SendWirelessResult(1);
      }
      // Connecting comes before the chains that use the device: preview after 5 ms, battery after
      // 50 ms, online watch after 2 seconds.
      m_device->OnConnected();
      ArmTimer(TIMER_LIGHT_PREVIEW, kPreviewFirstMs);
      if (m_device->HasBattery() != 0 && link.IsOpen()) ArmTimer(TIMER_POWER_POLL, kPowerPollFirstMs);
      if (link.IsWireless()) StartOnlineCheck(kOnlineCheckFirstMs);
      break;

    case TIMER_DEVICE_SYNC:
      m_device->SyncFromDevice();
      break;

    case TIMER_DEVICE_1003:
      m_device->OnTimer1003();
      break;

    case TIMER_DEVICE_1004:
      m_device->OnTimer1004();
      break;

    case TIMER_POWER_POLL:
      m_device->PollPowerStatus();
      // Asked again after each poll, so the chain ends once the device reports no battery.
      if (m_device->HasBattery() != 0) ArmTimer(TIMER_POWER_POLL, kPowerPollMs);
      break;

    case TIMER_ONLINE_CHECK:
      if (link.IsWireless()) {
        const bool online = m_device->IsOnline() != 0;
        // Only a mismatch between the online state and the shown flag is reported. This case does
        // not set the flag itself, so the result is sent again on each run until SetVisible
        // changes it.
        if (online && !IsShown()) {
          SendWirelessResult(1);
          m_device->OnConnected();
          // A direct call, so the battery is polled without waiting for the 5-second timer, whose
          // own schedule stays as it was.
          if (m_device->HasBattery() != 0) m_device->PollPowerStatus();
          OutputDebugStringW(L"2.4gcesvdfherhue  12312423 123342341");
        } else if (!online && IsShown()) {
          SendWirelessResult(0);
          OutputDebugStringW(L"2.4gcesvdfherhue");
        }
      } else if (link.IsOpen()) {
        OutputDebugStringW(L"2.4gcesvdfherhue  12312423");
      }
      // The link is tested again here, and StartOnlineCheck also requires it to be open: a device
      // now on its cable, or a closed link, ends the watch.
      if (link.IsWireless()) StartOnlineCheck(kOnlineCheckMs);
      break;

    case TIMER_LINK_KEEPALIVE:
      // Results are not examined: commands on a closed link return 0.
      link.BeginCommand();
      link.EndCommand();
      // Armed again whatever the state of the link, so the chain outlasts a closed link and ends
      // only when the tab has no device or paint manager.
      ArmTimer(TIMER_LINK_KEEPALIVE, kKeepAliveMs);
      break;

    default:
      break;
  }
}

// Gives null instead of throwing when memory runs out.
CControlUI* CreateDeviceOptionUI() { return new (std::nothrow) CDeviceOptionUI; }
