#include "device_core/ostrel_usb_device.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>

#include "device_core/light_effects.h"
#include "device_core/light_sequence.h"
#include "device_core/profile_data.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "pages/control_lookup.h"
#include "pages/device_key_button_ui.h"
#include "pages/device_option_ui.h"
#include "pages/light_control_ui.h"
#include "pages/mp_device_power_ui.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

using namespace DuiLib;

namespace {

int ClampCount(int count, int max) { return std::clamp(count, 0, max); }

bool IsClass(CControlUI* control, LPCTSTR cls) {
  return control != nullptr && std::wcscmp(control->GetClass(), cls) == 0;
}

// The number of a control name or user data "<prefix>N" when its prefix is the expected one
// (compared without regard to case) and N is a position of a list of size entries; -1 otherwise.
int IndexOfName(const CDuiString& text, LPCTSTR expectedPrefix, std::size_t size) {
  std::wstring prefix;
  int number = 0;
  if (!SplitNameIndex(text.str(), prefix, number)) return -1;
  if (CDuiString(prefix).CompareNoCase(expectedPrefix) != 0) return -1;
  // A negative number or one past the list names no button.
  if (number < 0 || static_cast<std::size_t>(number) >= size) return -1;
  return number;
}

// Creates a folder when it does not exist; a failure shows later as failing file access.
// True when the folder exists afterwards.
bool EnsureFolder(const std::wstring& path) {
  if (!PathFileExistsW(path.c_str())) CreateDirectoryW(path.c_str(), nullptr);
  return PathFileExistsW(path.c_str()) != FALSE;
}

// Tabs of "device_function_switch" (F) and "device_key_function_switch" (K) for a function page;
// -1 leaves K as it is.
struct FunctionTabs {
  int f;
  int k;
};

FunctionTabs TabsOfFunctionPage(int page, int kind) {
  switch (page) {
    case 1: return {0, 0};
    case 2: return {0, 1};
    case 3: return {1, -1};
    case 4:
      if (kind == kDeviceKindKeyboard || kind == kDeviceKindMouse) return {3, -1};
      return {0, 2};
    case 5: return {2, -1};
    case 6: return {0, 1};
    case 7: return {0, 2};
    case 8: return {1, -1};
    case 9: return {4, -1};
    default: return {0, 0};
  }
}

}  // namespace

COstrelUSBDevice::COstrelUSBDevice() = default;

COstrelUSBDevice::~COstrelUSBDevice() {
  // The tab outlives no device in the program, but a timer of a tab that did must not reach a
  // destroyed device: detach from it.
  if (CDeviceOptionUI* tab = m_optionTab.exchange(nullptr); tab != nullptr && tab->GetDevice() == this)
    tab->AttachDevice(nullptr);
  m_picturePanel = nullptr;
  m_powerControl = nullptr;
  m_keyButtons.clear();
  m_ledButtons.clear();
}

LPCTSTR COstrelUSBDevice::GetClass() const { return L"OstrelUSBDevice"; }

LPVOID COstrelUSBDevice::GetInterface(LPCTSTR pstrName) { return CHorizontalLayoutUI::GetInterface(pstrName); }

void COstrelUSBDevice::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr || m_pManager == nullptr) return;
  // The search below finds only controls whose parents lead here: a sender outside this page (a
  // tab, another page, the window's bars) is turned away without walking the page.
  const CControlUI* up = msg.pSender;
  while (up != nullptr && up != this) up = up->GetParent();
  if (up == nullptr) return;
  const CDuiString name = msg.pSender->GetName();
  if (m_pManager->FindSubControlByName(this, name) != msg.pSender) return;
  NotifyPump(msg);
  OutputDebugStringW(L"测试成功   、n");
}

// --- Page set-up.

void COstrelUSBDevice::InitPage() {
  if (m_pageXmlPath.IsEmpty()) {
    m_keyCount = 0;
    m_ledCount = 0;
    lighting::SetLedCount(m_light, 0);
    m_ledButtons.clear();
    m_keyButtons.clear();
    return;
  }
  m_picturePanel = nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    if (CControlUI* child = GetItemAt(i); IsClass(child, L"SelectPanel")) {
      m_picturePanel = child;
      break;
    }
  }
  CollectPictureButtons(dynamic_cast<CContainerUI*>(m_picturePanel));
}

void COstrelUSBDevice::CollectPictureButtons(CContainerUI* panel) {
  if (panel == nullptr) return;
  for (int i = 0; i < panel->GetCount(); ++i) {
    CControlUI* child = panel->GetItemAt(i);
    if (!IsClass(child, L"DeviceKeyButton")) continue;
    auto* button = dynamic_cast<CDeviceKeyButtonUI*>(child);
    if (button == nullptr) continue;
    auto lightUp = [&](int led) {
      m_ledButtons[led] = button;
      NotePreviewChange(button->SetLightColor(0xFFFFFF, 255, 1));
    };
    // A button may be both a key button (by its name) and an LED button (by its user data).
    const CDuiString name = button->GetName();
    if (int key = IndexOfName(name, L"key_", m_keyButtons.size()); key >= 0) m_keyButtons[key] = button;
    if (int led = IndexOfName(name, L"light_", m_ledButtons.size()); led >= 0) lightUp(led);
    if (int led = IndexOfName(button->GetUserData(), L"light_", m_ledButtons.size()); led >= 0) lightUp(led);
  }
}

void COstrelUSBDevice::SetKeyCount(int count) {
  count = ClampCount(count, kMaxDeviceKeys);
  if (count == m_keyCount) return;
  m_keyCount = count;
  m_keyButtons.resize(count, nullptr);
}

void COstrelUSBDevice::SetLedCount(int count) {
  count = ClampCount(count, kMaxDeviceLeds);
  if (count != m_ledCount) {
    m_ledCount = count;
    m_ledButtons.resize(count, nullptr);
  }
  // Sizes the frame and the light list and clears both, also when the count is unchanged.
  lighting::SetLedCount(m_light, count);
}

// --- State.

void COstrelUSBDevice::SetLightControl(int flag) {
  m_lightControl = flag;
  if (flag != 0 && m_kind == kDeviceKindKeyboard) m_commandLink.StartLightControl();
  WakePreview();
}

void COstrelUSBDevice::SetFrameLoop(lighting::PacedLoop& loop) {
  m_frameLoop = &loop;
  loop.OnAdvance([this] { WakePreview(); });
}

unsigned COstrelUSBDevice::PreviewMark() {
  m_previewAsleep = false;
  m_previewTickChange = false;
  return m_frameLoop != nullptr ? m_frameLoop->Stats().waits.load() : 0;
}

bool COstrelUSBDevice::SleepPreview(unsigned mark) {
  if (m_frameLoop == nullptr || m_previewTickChange.exchange(false)) return false;
  // The loop has begun no wait since the mark (so it wrote nothing the tick did not read) and
  // sleeps in that wait on its events alone. Looked at once more after the flag is set: a wake
  // in between either shows here or finds the flag and re-arms the preview.
  auto frameStill = [this, mark] {
    const lighting::LoopStats& s = m_frameLoop->Stats();
    const unsigned waits = s.waits.load();
    return !m_commandLink.GetSyncFlag() && waits == mark && waits != s.wakes.load() && !s.timed.load();
  };
  if (!frameStill()) return false;
  m_previewAsleep = true;
  if (frameStill()) return true;
  m_previewAsleep = false;
  return false;
}

void COstrelUSBDevice::WakePreview() {
  if (!m_previewAsleep.exchange(false)) return;
  if (CDeviceOptionUI* tab = m_optionTab.load()) tab->WakePreview();
}

void COstrelUSBDevice::SetWindowActive(int flag) {
  m_windowActive = flag;
  if (flag != 0) TickUnseenPreview();
}

void COstrelUSBDevice::SetWindowShown(bool shown) {
  m_windowHidden = !shown;
  if (shown) TickUnseenPreview();
}

bool COstrelUSBDevice::SleepPreviewWhileUnseen() {
  if (m_frameLoop == nullptr || (!m_windowHidden && m_windowActive.load() != 0 && IsVisible())) return false;
  m_previewAsleepUnseen = true;
  return true;
}

void COstrelUSBDevice::TickUnseenPreview() {
  if (!m_previewAsleepUnseen) return;
  m_previewAsleepUnseen = false;
  if (CDeviceOptionUI* tab = m_optionTab.load()) tab->TickPreview();
}

void COstrelUSBDevice::SetPowerControl(CMpDevicePowerUI* control) {
  m_powerControl = control;
  if (m_powerControl != nullptr) m_powerControl->HidePowerLayout(m_hasBattery.load());
}

void COstrelUSBDevice::SetHasBattery(int flag) {
  m_hasBattery = flag;
  if (m_powerControl != nullptr) m_powerControl->HidePowerLayout(flag);
}

void COstrelUSBDevice::SetMinimized(int flag) {
  if (m_hasBattery.load() != 0) m_minimized = flag;
}

void COstrelUSBDevice::SetInterfaceRecord(HidInterfaceRecord record) {
  m_interfaceRecord = std::move(record);
  SetKind(m_interfaceRecord.m_kind, 0);
  SetSubKind(m_interfaceRecord.m_linkRole);
}

// --- Folders.

CDuiString COstrelUSBDevice::GetUserDataFolder() const {
  wchar_t base[MAX_PATH] = {};
  // Without a data folder of the user's the device has none: its callers then write nothing.
  if (!SHGetSpecialFolderPathW(nullptr, base, CSIDL_LOCAL_APPDATA, TRUE) || base[0] != L'/') return CDuiString();
  std::wstring path = base;
  path += L"/";
  path += kProductDataFolderName;
  if (!EnsureFolder(path)) return CDuiString();
  path += L"/";
  path += m_deviceName.str();
  if (!EnsureFolder(path)) return CDuiString();
  path += L"/";
  return CDuiString(path);
}

CDuiString COstrelUSBDevice::GetDefaultDataFolder() const {
  CDuiString folder = CPaintManagerUI::GetInstancePath();
  folder += kDefaultDataFolderName;
  folder += L"/";
  return folder;
}

CDuiString COstrelUSBDevice::GetDefaultProfilePath() const {
  return GetDefaultDataFolder() + m_deviceName + L".Json";
}

void COstrelUSBDevice::SetProfileObjectPaths(CBasicProfiledata& profile) const {
  const CDuiString userFolder = GetUserDataFolder();
  profile.SetDefaultProfilePath(GetDefaultProfilePath().str());
  // The id comes from the profile list file: only a plain file name names a profile file.
  if (IsPlainFileName(m_profileId.str())) profile.SetProfilePath((userFolder + m_profileId + L".Json").str());
  profile.SetLightConfigPath((userFolder + m_lightConfigName + L".config").str());
}

// --- Virtual operations: base behaviour.

int COstrelUSBDevice::ApplyProfile() { return 0; }

void COstrelUSBDevice::EffectBreathing() { lighting::EffectBreathing(m_light); }
void COstrelUSBDevice::EffectBreathingFourColors() { lighting::EffectBreathingFourColors(m_light); }
void COstrelUSBDevice::EffectStatic() { lighting::EffectStatic(m_light); }
void COstrelUSBDevice::EffectSpectrumCycle() { lighting::EffectSpectrumCycle(m_light); }
void COstrelUSBDevice::EffectBlink() { lighting::EffectBlink(m_light, GetTickCount()); }
void COstrelUSBDevice::EffectBlinkFourColors() { lighting::EffectBlinkFourColors(m_light, GetTickCount()); }
void COstrelUSBDevice::EffectOff() { lighting::EffectOff(m_light); }

void COstrelUSBDevice::ShowLightFrame() {
  NotePreviewChange(lighting::ShowLightFrame(m_light.m_frame, HasLightControl() != 0, m_ledButtons));
}

void COstrelUSBDevice::SendLightFrame() {}

void COstrelUSBDevice::SetLedColor(int led, LedColor colour) { m_light.m_frame.SetLedColor(led, colour); }

LedColor COstrelUSBDevice::GetLedColor(int led) { return m_light.m_frame.GetLedColor(led); }

void COstrelUSBDevice::OnConnected() {}
void COstrelUSBDevice::SyncFromDevice() {}
void COstrelUSBDevice::OnTimer1003() {}
void COstrelUSBDevice::OnTimer1004() {}
void COstrelUSBDevice::PollPowerStatus() {}
int COstrelUSBDevice::IsOnline() { return 1; }
int COstrelUSBDevice::LoadProfile(int) { return 0; }
void COstrelUSBDevice::RefreshPage(int) {}
void COstrelUSBDevice::RefreshKeyList() {}
void COstrelUSBDevice::RestoreDefaults() {}
std::vector<int> COstrelUSBDevice::GetMacroList() { return {}; }
int COstrelUSBDevice::WriteMacros(int, std::vector<KeyListEntry>) { return 0; }
int COstrelUSBDevice::SyncMacros(int) { return 0; }
int COstrelUSBDevice::WriteMacro(const std::vector<int>&) { return 0; }
int COstrelUSBDevice::WriteSettings(int, int, int, int, int) { return 0; }
void COstrelUSBDevice::LoadLists() {}

void COstrelUSBDevice::SetKeyMap(std::map<int, int> keyMap) { m_keyMap = std::move(keyMap); }

void COstrelUSBDevice::DecayGlow(int led, int mode) {
  // The engine takes bytes: an LED outside the buffer must not wrap onto another one, and a
  // mode must keep its curve (0, 20, or the curve of every other mode).
  if (led < 0 || led >= lighting::kMaxLeds) return;
  const BYTE curve = (mode == 0 || mode == 20) ? static_cast<BYTE>(mode) : BYTE{1};
  lighting::DecayGlow(m_light.m_effect, static_cast<BYTE>(led), curve);
}

void COstrelUSBDevice::TriggerRingGlow() { lighting::TriggerRingGlow(m_light.m_effect); }
void COstrelUSBDevice::RotateRing(int right) { lighting::RotateRing(m_light.m_effect, right != 0); }
void COstrelUSBDevice::ClearEffectBuffers() { lighting::ClearEffectBuffers(m_light.m_effect); }

void COstrelUSBDevice::RotateRingPart(int n, bool right) { lighting::RotateRingPart(m_light.m_effect, n, right); }
void COstrelUSBDevice::SequenceStepStatic(const LightInfo& step) { lighting::SequenceStepStatic(m_light, step); }
void COstrelUSBDevice::SequenceStepWave(const LightInfo& step, BYTE counter) {
  lighting::SequenceStepWave(m_light, step, counter);
}
void COstrelUSBDevice::SequenceStepSpectrum(const LightInfo& step, BYTE counter) {
  lighting::SequenceStepSpectrum(m_light, step, counter);
}
void COstrelUSBDevice::ApplyLayerStatic(const std::vector<LightInfo>& items) {
  lighting::ApplyLayerStatic(m_light, items);
}
void COstrelUSBDevice::ApplyLayerOff(const std::vector<LightInfo>& items) { lighting::ApplyLayerOff(m_light, items); }

void COstrelUSBDevice::ShowFunctionPage(int page) {
  m_functionPage = page;
  // The preview's tick on another page did not re-arm it; one that runs on every page need not
  // be disturbed.
  if (page == 1 && !m_previewSendsFrame)
    if (CDeviceOptionUI* tab = m_optionTab.load()) tab->WakePreview();
  pages::CachedPageControl(this, m_functionSwitch, L"device_function_switch");
  pages::CachedPageControl(this, m_keyFunctionSwitch, L"device_key_function_switch");
  if (m_functionSwitch == nullptr || m_keyFunctionSwitch == nullptr) return;
  const FunctionTabs tabs = TabsOfFunctionPage(page, m_kind);
  m_functionSwitch->SelectItem(tabs.f);
  if (tabs.k >= 0) m_keyFunctionSwitch->SelectItem(tabs.k);
}

int COstrelUSBDevice::GetFunctionPage() { return m_functionPage; }
void COstrelUSBDevice::SetProfilePaths() {}
CDuiString COstrelUSBDevice::GetProfilePath() { return CDuiString(); }
void COstrelUSBDevice::SaveProfile() {}
void COstrelUSBDevice::SetDeviceIndex(int index) { m_deviceIndex = index; }
int COstrelUSBDevice::GetDeviceIndex() { return m_deviceIndex; }
void COstrelUSBDevice::SetLightInfo(LightInfo info) { m_light.m_lightInfo.Store(info); }

void COstrelUSBDevice::SetAudioLightInfo(AudioLightInfo info) {
  m_audioLightInfo = info;
  if (m_lightControlPage == nullptr) return;
  try {
    m_lightControlPage->SetAudioLightInfo(info);
  } catch (const CLightControlError& error) {
    // A lighting page without its music controls is a fault of the skin: the setting stays
    // stored, the page shows what it could.
    DebugTrace(Utf8ToWide(error.what()));
  }
}

AudioLightInfo COstrelUSBDevice::GetAudioLightInfo(int readColour) {
  if (m_lightControlPage == nullptr) return m_audioLightInfo;
  try {
    m_audioLightInfo = m_lightControlPage->GetAudioLightInfo(readColour);
  } catch (const CLightControlError& error) {
    // Keep the stored setting rather than one half read from a page that lacks a control.
    DebugTrace(Utf8ToWide(error.what()));
  }
  return m_audioLightInfo;
}

void COstrelUSBDevice::SelectKey(int keyIndex) { m_selectedKeyIndex = keyIndex; }
void COstrelUSBDevice::SetMusicSpectrum(const int*, int) {}
void COstrelUSBDevice::SetExternalLightData(const int*, int) {}
void COstrelUSBDevice::ReservedOperation() {}

CControlUI* CreateOstrelUSBDevice() { return new (std::nothrow) COstrelUSBDevice; }
