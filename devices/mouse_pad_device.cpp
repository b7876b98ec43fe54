/*
 * Ties the shared light side, the profile object and one input worker into a working pad page. On
 * connect the pad is read first, then the profile is loaded and applied, the page shown and the
 * lighting thread started, so later steps build on the pad's own bytes. Lighting calls are
 * forwarded to the light side, and block transfers also get the mode-code list that LoadLists
 * fills. The input worker touches no page state: a recognised request only arms a timer on the
 * device tab.
 */
#include "devices/mouse_pad_device.h"

#include <new>

#include "device_core/trace_log.h"
#include "devices/profile_bar_setup.h"
#include "pages/control_lookup.h"
#include "pages/device_option_ui.h"
#include "pages/light_control_ui.h"
#include "platform/win/winmsg.h"

using namespace DuiLib;

namespace {

// Goes to the profile object here and again in SetDeviceIndex, so the base's device index picks
// the light-mode lists but never the profile section.
constexpr int kProfileDeviceIndex = 0;
constexpr LPCTSTR kPictureContainer = L"mousepad_device_key_light";
// The pad's request to be read back.
constexpr int kUsageReadMeBack = 0x401;

}  // namespace

COstrelMousePadDevice::COstrelMousePadDevice()
    : m_lightSide(m_light, m_commandLink, light_side::kPadWave, L"mouse pad light thread"),
      m_inputWorker(L"mouse pad input thread") {
  m_kind = kDeviceKindMousePad;
  SetFrameLoop(m_lightSide.GetLightLoop());
  m_light.m_stepCount = 0;
  m_profile.SetDeviceIndex(kProfileDeviceIndex);
}

// Both thread bodies use members of this object, so they have to end here, before any member is
// destroyed.
COstrelMousePadDevice::~COstrelMousePadDevice() {
  StopLightThread();
  StopInputThread();
}

LPCTSTR COstrelMousePadDevice::GetClass() const { return L"OstrelMousePadDevice"; }

LPVOID COstrelMousePadDevice::GetInterface(LPCTSTR pstrName) {
  if (CDuiString(pstrName) == L"OstrelMousePadDevice") return this;
  return COstrelUSBDevice::GetInterface(pstrName);
}

// --- Page.

void COstrelMousePadDevice::InitPage() { BuildPage(); }

void COstrelMousePadDevice::BuildPage() {
  // Without a page layout the counts go to 0 and both button lists are emptied, so nothing can
  // index buttons that do not exist.
  if (m_pageXmlPath.IsEmpty()) {
    SetKeyCount(0);
    SetLedCount(0);
    m_keyButtons.clear();
    m_ledButtons.clear();
    return;
  }
  auto* container = pages::FindPageControl<CContainerUI>(this, kPictureContainer);
  // Without the picture container the build ends here; the profile bar and the lighting page are
  // then not set up either.
  if (container == nullptr) return;
  CollectPictureButtons(container);
  if (m_picturePanel == nullptr) m_picturePanel = container;

  if (m_profileBar == nullptr) m_profileBar = pages::FindPageControl<CDeviceProfileUI>(this, L"DeviceProfileItem");
  if (m_profileBar != nullptr)
    SetProfileId(SetUpProfileBar(*m_profileBar, kDeviceKindMousePad, GetUserDataFolder(), GetDefaultProfilePath()));

  if (m_lightControlPage == nullptr) m_lightControlPage = pages::FindPageControl<CLightControlUI>(this, L"LightControlItem");
  if (m_lightControlPage != nullptr) {
    m_lightControlPage->SetDeviceKind(kDeviceKindMousePad);
    // The lists must be loaded before the combo is filled, because FillModeCombo is given their
    // contents on the next line.
    LoadLists();
    m_lightControlPage->FillModeCombo(
        LightModeList{m_lightModeNames, m_lightModeVisible, m_lightModeCodes, 4, 4});
  }
}

// --- Lists.

void COstrelMousePadDevice::LoadLists() {
  LoadLightModeLists(GetDefaultDataFolder(), m_deviceIndex, m_lightModeNames, m_lightModeVisible, m_lightModeCodes);
}

// --- Connect and settings block.

void COstrelMousePadDevice::OnConnected() {
  ReadDeviceInfo();
  // A new connection: the pad's own bytes are read before anything is written.
  m_lightSide.ForgetDeviceBytes();
  // The result is not checked: after a failed read the connect still goes on with the profile, the
  // page and the preview thread.
  m_lightSide.ReadBlock(m_lightModeCodes, nullptr);
  LoadProfile(1);
  RefreshPage(1);
  StartLightThread();
}

int COstrelMousePadDevice::ReadDeviceInfo() {
  if (!m_commandLink.IsOpen()) return 0;
  m_commandLink.BeginCommand();
  const LinkResult r = m_commandLink.ReadDeviceInfo(m_deviceInfo);
  // Ends the command after a failed read too, so that each BeginCommand has its EndCommand.
  m_commandLink.EndCommand();
  return r;
}

int COstrelMousePadDevice::ReadSettings(int* profileIndex) {
  return m_lightSide.ReadSettings(m_lightModeCodes, profileIndex);
}

void COstrelMousePadDevice::SyncFromDevice() { m_lightSide.SyncFromDevice(m_lightModeCodes, m_ownerWindow); }

int COstrelMousePadDevice::WriteSettings(int profile, int, int, int, int) {
  return m_lightSide.WriteBlock(m_lightModeCodes, profile);
}

void COstrelMousePadDevice::PollPowerStatus() { ReadLightDeviceStatus(*this); }

// --- Profile.

void COstrelMousePadDevice::SetProfilePaths() { SetProfileObjectPaths(m_profile); }

CDuiString COstrelMousePadDevice::GetProfilePath() { return CDuiString(m_profile.GetProfilePath()); }

void COstrelMousePadDevice::SaveProfile() { m_profile.Save(); }

void COstrelMousePadDevice::SetDeviceIndex(int index) {
  COstrelUSBDevice::SetDeviceIndex(index);
  m_profile.SetDeviceIndex(kProfileDeviceIndex);
}

void COstrelMousePadDevice::SetLightInfo(LightInfo info) {
  COstrelUSBDevice::SetLightInfo(info);
  m_profile.WriteLightInfo(info);
}

int COstrelMousePadDevice::LoadProfile(int) {
  // The paths are set first because the next line asks the profile object for its current path.
  SetProfilePaths();
  m_profile.LoadDeviceSection(m_profile.GetProfilePath());
  ApplyProfile();
  return 1;
}

int COstrelMousePadDevice::ApplyProfile() {
  m_lightSide.ApplyProfile(m_profile);
  return 1;
}

void COstrelMousePadDevice::RefreshPage(int) {
  LoadLists();
  if (m_lightControlPage != nullptr) m_lightControlPage->SetLightInfo(GetLightInfo());
}

void COstrelMousePadDevice::RestoreDefaults() {
  SetProfilePaths();
  m_profile.LoadDeviceSection(GetDefaultProfilePath().str());
  // Fills the light state from the loaded section; RefreshPage reads that state, so it has to come
  // later.
  ApplyProfile();
  SaveProfile();
  RefreshPage(1);
}

// --- Effects.

void COstrelMousePadDevice::EffectWave() { m_lightSide.EffectWave(); }
void COstrelMousePadDevice::EffectRunningLight() { m_lightSide.EffectRunningLight(); }
void COstrelMousePadDevice::EffectReactive() { m_lightSide.EffectRingGlow(); }
void COstrelMousePadDevice::TriggerRingGlow() { m_lightSide.TriggerRingGlow(); }

// --- Input interface and thread.

void COstrelMousePadDevice::OpenInputInterface(LPCTSTR path) {
  OpenInputChannel(m_inputLink, m_inputWorker, path, [this] { return StartInputThread(); });
}

void COstrelMousePadDevice::CloseInputInterface() { CloseInputChannel(m_inputLink, m_inputWorker); }

bool COstrelMousePadDevice::StartInputThread() {
  // The worker is handed the interface as well as the body, so that a stop can abort a read that
  // would otherwise wait for ever.
  return m_inputWorker.Start([this](const CDeviceWorker::StopToken& stop) { InputThreadBody(stop); },
                             &m_inputLink.GetWiredInterface());
}

void COstrelMousePadDevice::StopInputThread() { m_inputWorker.Stop(); }

int COstrelMousePadDevice::DecodeRequest(CHidDevice& input, DWORD length) {
  // A report that cannot be unpacked counts as 0, which differs from the read-back request and is
  // therefore ignored by the loop.
  if (!input.UnpackReport(input.GetInputReportBuffer(), static_cast<USHORT>(length), HidP_Input)) return 0;
  return static_cast<int>(FirstUsageOfReport(input.GetInputReportBuffer(), input.GetInputItems(), input.GetInputItemCount()));
}

void COstrelMousePadDevice::InputThreadBody(const CDeviceWorker::StopToken& stop) {
  CHidDevice& input = m_inputLink.GetWiredInterface();
  for (;;) {
    // Every pass starts with this wait, including those after a continue, so a closed interface or
    // a failing read cannot make the loop spin without pause or miss a stop.
    if (stop.Wait(1)) break;
    // The thread is started even when the open failed, so it idles here until the interface is
    // open.
    if (!m_inputLink.IsOpen()) continue;
    BYTE* buffer = input.GetInputReportBuffer();
    DWORD read = 0;
    // No time-out: a stop aborts the read.
    if (buffer == nullptr || !input.ReadReport(buffer, input.GetCaps().InputReportByteLength, &read, INFINITE)) continue;
    const int request = DecodeRequest(input, read);
    DebugTrace(L"mouse pad input report: " + std::to_wstring(request));
    if (request != kUsageReadMeBack) continue;
    DebugTrace(L"mouse pad asks to be read back");
    // When the tab does not exist or has no paint manager yet, there is nothing to carry the timer
    // and the request is dropped.
    if (CDeviceOptionUI* tab = GetOptionTab(); tab != nullptr && tab->GetManager() != nullptr)
      tab->GetManager()->SetTimer(tab, TIMER_DEVICE_SYNC, kMousePadSyncDelayMs);
  }
  DebugTrace(L"mouse pad input thread ended");
}

CControlUI* CreateOstrelMousePadDevice() { return new (std::nothrow) COstrelMousePadDevice; }
