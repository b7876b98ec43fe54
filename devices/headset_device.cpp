/*
 * Joins the headset's page controls, its profile and its lighting state in one device object.
 * BuildPage finds the controls and creates the audio buffers, and it has to run before the audio
 * start. On connection the device's block is read, the profile is loaded into the members, the
 * audio state is read over it, and RefreshPage copies the result to the controls. The light side
 * does the effect and settings work; ShowLightFrame takes the rendered frame, colours the preview
 * buttons and sends the same colours to the headset.
 */
#include "devices/headset_device.h"

#include <new>

#include "devices/profile_bar_setup.h"
#include "pages/control_lookup.h"
#include "pages/device_key_button_ui.h"
#include "pages/light_control_ui.h"
#include "pages/magic_control_ui.h"
#include "pages/voice6533_control_ui.h"

using namespace DuiLib;

namespace {

constexpr int kProfileDeviceIndex = 0;
constexpr LPCTSTR kPictureContainer = L"hs6533_device_key_light";

}  // namespace

COstrelHS6533Device::COstrelHS6533Device()
    : m_lightSide(m_light, m_commandLink, light_side::kHeadsetWave, L"headset light thread"),
      m_syncWorker(L"headset sync thread") {
  // m_kind and m_light belong to the base class, so they are set in the body. The base is complete
  // before m_lightSide receives m_light and m_commandLink in the initialiser list.
  m_kind = kDeviceKindHeadset;
  m_light.m_stepCount = 0;
  m_profile.SetDeviceIndex(kProfileDeviceIndex);
  // The LED reports go out with the preview's tick alone, whatever page shows.
  SetPreviewSendsFrame(true);
}

COstrelHS6533Device::~COstrelHS6533Device() {
  // The threads end here in the body, while the members and the base object they work with still
  // exist.
  StopLightThread();
  StopSyncThread();
  // A sync thread is never left running, whatever StopSyncThread does.
  m_syncWorker.Stop();
}

LPCTSTR COstrelHS6533Device::GetClass() const { return L"OstrelHS6533Device"; }

LPVOID COstrelHS6533Device::GetInterface(LPCTSTR pstrName) {
  // The result is an untyped pointer to this class, so a caller must cast it back to exactly
  // COstrelHS6533Device. Other names go up to the base.
  if (CDuiString(pstrName) == L"OstrelHS6533Device") return this;
  return COstrelUSBDevice::GetInterface(pstrName);
}

// --- Page.

void COstrelHS6533Device::InitPage() {
  // Has to come first: it creates the property buffers, without which the audio operations do
  // nothing.
  BuildPage();
  InitAudio();
}

void COstrelHS6533Device::BuildPage() {
  // A device without a page description drops its buttons and counts and leaves before the
  // property buffers are created.
  if (m_pageXmlPath.IsEmpty()) {
    SetKeyCount(0);
    SetLedCount(0);
    m_keyButtons.clear();
    m_ledButtons.clear();
    return;
  }
  auto* container = pages::FindPageControl<CContainerUI>(this, kPictureContainer);
  if (container == nullptr) return;
  CollectPictureButtons(container);
  // Controls are looked up once and then kept, but their set-up below runs on each build.
  if (m_picturePanel == nullptr) m_picturePanel = container;

  if (m_profileBar == nullptr) m_profileBar = pages::FindPageControl<CDeviceProfileUI>(this, L"DeviceProfileItem");
  if (m_profileBar != nullptr)
    SetProfileId(SetUpProfileBar(*m_profileBar, kDeviceKindHeadset, GetUserDataFolder(), GetDefaultProfilePath()));

  if (m_lightControlPage == nullptr) m_lightControlPage = pages::FindPageControl<CLightControlUI>(this, L"LightControlItem");
  if (m_lightControlPage != nullptr) {
    m_lightControlPage->SetDeviceKind(kDeviceKindHeadset);
    // Fills the three vectors that the mode list on the next line is made from.
    LoadLists();
    m_lightControlPage->FillModeCombo(
        LightModeList{m_lightModeNames, m_lightModeVisible, m_lightModeCodes, 4, 4});
  }

  if (m_magicControl == nullptr) m_magicControl = pages::FindPageControl<CMagicControlUI>(this, L"MagicControlItem");
  if (m_magicControl != nullptr) m_magicControl->SetDeviceKind(kDeviceKindHeadset);
  if (m_voiceControl == nullptr) m_voiceControl = pages::FindPageControl<CVoice6533ControlUI>(this, L"Voice6533ControlItem");
  if (m_voiceControl != nullptr) m_voiceControl->SetDeviceKind(kDeviceKindHeadset);
  // Once: a second page build keeps the buffers and what they hold.
  if (m_propertyBuffers == nullptr) m_propertyBuffers.reset(new (std::nothrow) HeadsetPropertyBuffers);
}

// --- Lists.

void COstrelHS6533Device::LoadLists() {
  // Uses the device's own index, unlike the profile object, which is held at kProfileDeviceIndex.
  LoadLightModeLists(GetDefaultDataFolder(), m_deviceIndex, m_lightModeNames, m_lightModeVisible, m_lightModeCodes);
}

// --- Connect and settings block.

void COstrelHS6533Device::OnConnected() {
  // A new connection: the headset's own bytes are read before anything is written.
  m_lightSide.ForgetDeviceBytes();
  m_lightSide.ReadBlock(m_lightModeCodes, nullptr);
  // The order matters from here on. LoadProfile replaces the system stages as a whole, so the
  // library's live microphone, monitor and voice state has to be read after it or would be lost.
  // The refresh then shows both, and the lighting thread starts last, with the profile's light
  // settings already applied.
  LoadProfile(1);
  ReadAudioState();
  RefreshPage(1);
  StartLightThread();
}

int COstrelHS6533Device::ReadSettings(int* profileIndex) {
  return m_lightSide.ReadSettings(m_lightModeCodes, profileIndex);
}

void COstrelHS6533Device::SyncFromDevice() { m_lightSide.SyncFromDevice(m_lightModeCodes, m_ownerWindow); }

int COstrelHS6533Device::WriteSettings(int profile, int, int, int, int) {
  return m_lightSide.WriteBlock(m_lightModeCodes, profile);
}

int COstrelHS6533Device::ReadPowerStatus() { return ReadLightDeviceStatus(*this); }

void COstrelHS6533Device::PollPowerStatus() { ReadPowerStatus(); }

// --- LED preview and reports.

void COstrelHS6533Device::ShowLightFrame() {
  if (!HasLightControl()) return;
  const lighting::LedFrame& frame = m_light.m_frame;
  const int count = frame.GetLedCount();
  const int buttons = static_cast<int>(m_ledButtons.size());
  // Starts at zero, so when the frame has fewer than 13 LEDs the missing ones are sent as dark.
  std::array<std::array<BYTE, headset_led::kSentLeds>, 3> channels{};
  bool changed = false;
  // Three limits apply: the frame's LED count and kMaxDeviceKeys end the loop, the button list
  // bounds the preview, and kSentLeds bounds the report. An LED with index 13 or above can appear
  // in the preview but is not sent.
  for (int led = 0; led < count && led < kMaxDeviceKeys; ++led) {
    // One read of the LED's word: the preview and the report show the same colour.
    const LedColor colour = frame.GetLedColor(led);
    if (led < buttons) {
      CDeviceKeyButtonUI* button = m_ledButtons[led];
      // SetLightColor stands before "|| changed" so that it runs for every visible button; the
      // other way round, the first change would keep the later buttons from being coloured.
      if (button != nullptr && button->IsVisible())
        changed = button->SetLightColor(PreviewColorWord(colour), colour.alpha, 1) || changed;
    }
    if (led >= headset_led::kSentLeds) continue;
    // Brightness is worked into the channel value here, and a result above 247 goes out as 247.
    channels[0][led] = headset_led::ChannelValue(colour.red, colour.alpha);
    channels[1][led] = headset_led::ChannelValue(colour.green, colour.alpha);
    channels[2][led] = headset_led::ChannelValue(colour.blue, colour.alpha);
  }
  // Noted before the sending, so the preview does not depend on the headset taking its reports.
  NotePreviewChange(changed);
  SendLedReports(channels);
}

void COstrelHS6533Device::SendLedReports(const std::array<std::array<BYTE, headset_led::kSentLeds>, 3>& channels) {
  using namespace headset_led;
  // Chosen once, so all reports of a tick go to the same interface.
  CHidDevice& target = m_commandLink.IsWireless() ? m_commandLink.GetReceiverInterface() : m_commandLink.GetWiredInterface();
  // One buffer for the twelve reports: a high-LED report leaves byte 10 as the report before it
  // set it (the headset ignores it).
  BYTE report[kReportBytes] = {};
  report[0] = kReportId;
  // Three channels, two groups and two LED blocks give the twelve reports. Both groups carry the
  // same colours.
  for (int channel = 0; channel < 3; ++channel) {
    for (const BYTE group : {kGroupA, kGroupB}) {
      for (const bool high : {false, true}) {
        report[1] = group;
        // The channel number is added to the block's red code: green of the low LEDs is 0xAA + 1 =
        // 0xAB, blue of the high LEDs 0xAD + 2 = 0xAF.
        report[2] = static_cast<BYTE>((high ? kBlockHighRed : kBlockLowRed) + channel);
        report[3] = 0;
        const int first = high ? kLowLeds : 0;
        const int n = high ? kHighLeds : kLowLeds;
        // Each block starts again at byte 4: LED 7 is byte 4 of a high report and LED 12 is byte
        // 9. Bytes 11 to 16 are not written and keep their initial zero.
        for (int i = 0; i < n; ++i) report[4 + i] = channels[channel][first + i];
        // A headset that does not take a report would hold the user-interface thread for each
        // of the others too: the rest of this tick is dropped.
        if (!target.SetOutputReport(report, kReportBytes)) return;
      }
    }
  }
}

// --- Profile.

void COstrelHS6533Device::SetProfilePaths() { SetProfileObjectPaths(m_profile); }

CDuiString COstrelHS6533Device::GetProfilePath() { return CDuiString(m_profile.GetProfilePath()); }

void COstrelHS6533Device::SaveProfile() { m_profile.Save(); }

void COstrelHS6533Device::SetDeviceIndex(int index) {
  COstrelUSBDevice::SetDeviceIndex(index);
  // The profile object stays at index 0 whatever index the device is given, as in the constructor.
  m_profile.SetDeviceIndex(kProfileDeviceIndex);
}

void COstrelHS6533Device::SetLightInfo(LightInfo info) {
  COstrelUSBDevice::SetLightInfo(info);
  // SaveProfile is a separate step; without it the change stays in memory.
  m_profile.WriteLightInfo(info);
}

int COstrelHS6533Device::LoadProfile(int) {
  // Sets the paths first because the next line asks the profile object for its path. The result is
  // 1 in every case and does not tell whether the section could be loaded.
  SetProfilePaths();
  m_profile.LoadDeviceSection(m_profile.GetProfilePath());
  ApplyProfile();
  ReadProfileAudioSettings();
  return 1;
}

void COstrelHS6533Device::ReadProfileAudioSettings() {
  m_systemSetStages = m_profile.ReadSystemSetStages();
  // The stages are read first because they decide which bands to load: the custom type takes the
  // saved preset at CustomEqSeletIndex, any other type the bands stored for that type.
  m_eqBands = m_systemSetStages.EqType == CHs6533Profiledata::kCustomEqType
                  ? m_profile.ReadCustomEqBands(m_systemSetStages.CustomEqSeletIndex)
                  : m_profile.ReadEqBands(m_systemSetStages.EqType);
  // Without the clearing, each further load would append the names again.
  m_customEqNames.clear();
  for (const std::wstring& name : m_profile.ReadCustomEqNames()) m_customEqNames.emplace_back(name.c_str());
}

int COstrelHS6533Device::ApplyProfile() {
  m_lightSide.ApplyProfile(m_profile);
  return 1;
}

// Copies from the members to the controls only, so callers must have loaded the new state before.
// Each control may be missing and is then passed over.
void COstrelHS6533Device::RefreshPage(int) {
  LoadLists();
  if (m_lightControlPage != nullptr) m_lightControlPage->SetLightInfo(GetLightInfo());
  const HeadsetSystemSetStages& s = m_systemSetStages;
  if (m_magicControl != nullptr) {
    m_magicControl->SetMagicEnabled(s.MagicEnable);
    m_magicControl->SelectMagicType(s.MagicType);
  }
  if (m_voiceControl == nullptr) return;
  m_voiceControl->SetMicInSelected(s.MicInSelect);
  m_voiceControl->SetMicInValue(s.MicInValue);
  m_voiceControl->SetMicMonitorSelected(s.MicMoniterSelect);
  m_voiceControl->SetMicMonitorValue(s.MicMoniterValue);
  m_voiceControl->SelectEqPreset(s.EqType);
  // The old names go first so that a repeated refresh does not list them twice. The selection
  // follows the filling because its index refers to the new list.
  m_voiceControl->RemoveAllCustomEqNames();
  for (const CDuiString& name : m_customEqNames) m_voiceControl->AddCustomEqName(name);
  m_voiceControl->SelectCustomEq(s.CustomEqSeletIndex);
  m_voiceControl->EnableCustomEqLayout(s.EqType == CHs6533Profiledata::kCustomEqType);
  // Sets as many sliders as there are band values; with an empty vector the sliders keep their
  // positions.
  for (int band = 0; band < static_cast<int>(m_eqBands.size()); ++band) m_voiceControl->SetEqBandValue(band, m_eqBands[band]);
}

void COstrelHS6533Device::RestoreDefaults() {
  SetProfilePaths();
  // The steps of LoadProfile, but with the section read from the default profile's path. Saving
  // and refreshing follow here, while LoadProfile leaves the refresh to its caller, as OnConnected
  // shows.
  m_profile.LoadDeviceSection(GetDefaultProfilePath().str());
  ApplyProfile();
  // The page shows what the file now holds: the audio settings too.
  ReadProfileAudioSettings();
  SaveProfile();
  RefreshPage(1);
}

// --- Effects.

void COstrelHS6533Device::EffectWave() { m_lightSide.EffectWave(); }
void COstrelHS6533Device::EffectRunningLight() { m_lightSide.EffectRunningLight(); }
// The reactive effect of this device is the light side's ring glow; TriggerRingGlow is a separate
// call into the same light side.
void COstrelHS6533Device::EffectReactive() { m_lightSide.EffectRingGlow(); }
void COstrelHS6533Device::TriggerRingGlow() { m_lightSide.TriggerRingGlow(); }

// nothrow covers the allocation alone: an exception from the constructor would still reach the
// caller.
CControlUI* CreateOstrelHS6533Device() { return new (std::nothrow) COstrelHS6533Device; }
