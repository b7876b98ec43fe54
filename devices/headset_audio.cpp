// The headset's audio operations: the state read from the audio configuration library, the
// defaults given to unset properties at start, the equaliser presets (built-in and custom), the
// microphone and monitor levels and mutes, the voice changer, and the sync channel (the headset's
// second HID interface, through which it asks to be read back).
//
// Every property operation does nothing while the library is not loaded or the property buffers
// are missing (no page was built). All of it runs on the UI thread, except the sync thread, which
// only arms the device tab's timer.
#include <cmath>

#include "device_core/trace_log.h"
#include "devices/headset_conflib.h"
#include "devices/headset_device.h"
#include "pages/control_lookup.h"
#include "pages/device_option_ui.h"
#include "pages/magic_control_ui.h"
#include "pages/voice6533_control_ui.h"

using namespace DuiLib;

namespace {

// The headset's request to be read back.
constexpr int kUsageReadMeBack = 0x401;
// Channel parameters of the volume properties.
constexpr INT kMicChannel = -1;
constexpr INT kMonitorChannel = 0;
constexpr int kLevelMax = 100;

enum class Flow { Output, Input };
enum class Value { Int, Float };
// The parameter a property call passes.
enum class Param { None, MicChannel, MonitorChannel, Surround, ClearedForGet };

const ConfLibDeviceInfo& DeviceOf(Flow flow) {
  return flow == Flow::Output ? g_OutputAudioDevice.info : g_InputAudioDevice.info;
}

// "EQ_Slider1" for band 0 up to "EQ_Slider10" for band 9.
std::wstring SliderProperty(int band) { return L"EQ_Slider" + std::to_wstring(band + 1); }

// A library level (0.0..1.0) in slider units, rounded to nearest and kept within 0..100; nothing
// for an answer that is not a number.
std::optional<INT> LevelFromScalar(std::optional<float> scalar) {
  if (!scalar || std::isnan(*scalar)) return std::nullopt;
  const float units = *scalar * 100.0f;
  if (units <= 0.0f) return 0;
  if (units >= static_cast<float>(kLevelMax)) return kLevelMax;
  return static_cast<INT>(std::lround(units));
}

// One property with its default: set when its get fails.
struct PropertyDefault {
  Flow flow;
  const wchar_t* name;
  Value value;
  Param param;
};

// Surround, noise reduction, the recording volume, then the equaliser and reverb of the playback
// device (those through the playback device's own buffer).
constexpr PropertyDefault kSurroundDefaults[] = {
    {Flow::Output, L"VirtualSurroundEffectControl", Value::Int, Param::Surround},
    {Flow::Input, L"Enable_ENC_LFX", Value::Int, Param::ClearedForGet},
    {Flow::Input, L"VolumeControl", Value::Float, Param::MicChannel},
};
constexpr const wchar_t* kOutputDefaults[] = {
    L"Enable_EQ_GFX", L"EQ_Slider1", L"EQ_Slider2", L"EQ_Slider3", L"EQ_Slider4", L"EQ_Slider5", L"EQ_Slider6",
    L"EQ_Slider7", L"EQ_Slider8", L"EQ_Slider9", L"EQ_Slider10", L"Enable_RFX_GFX", L"RFX_ENVIRONMENT",
    L"RFX_ROOMSIZE",
};
// The microphone, the monitor and the voice changer.
constexpr PropertyDefault kMicDefaults[] = {
    {Flow::Input, L"MuteControl", Value::Int, Param::None},
    {Flow::Input, L"VolumeScalarControl", Value::Float, Param::MicChannel},
    {Flow::Input, L"AAVolumeControl", Value::Float, Param::MonitorChannel},
    {Flow::Input, L"AAMuteControl", Value::Int, Param::None},
    {Flow::Input, L"AAVolumeScalarControl", Value::Float, Param::MonitorChannel},
    {Flow::Input, L"Enable_MAGICVOICE", Value::Int, Param::None},
    {Flow::Input, L"MagicVoice_Selection", Value::Int, Param::None},
};

// The property calls of the device through its buffers.
struct PropertyCalls {
  HeadsetPropertyBuffers& b;

  // The parameter buffer of a get (forGet) or a set, filled for param; null for none.
  void* ParamFor(Param param, bool forGet) {
    BYTE* buffer = forGet ? b.getParameter.data() : b.setParameter.data();
    switch (param) {
      case Param::MicChannel:
        return ConfLibParam(buffer, kMicChannel);
      case Param::MonitorChannel:
        return ConfLibParam(buffer, kMonitorChannel);
      case Param::Surround:
        return ConfLibParam(buffer, ConfLibEffectSelector{4, -1, 0});
      case Param::ClearedForGet:
        if (!forGet) return nullptr;
        b.getParameter.fill(0);
        return buffer;
      case Param::None:
        break;
    }
    return nullptr;
  }
  std::optional<INT> GetInt(Flow flow, const wchar_t* name, Param param = Param::None) {
    return ConfLibGetInt(DeviceOf(flow), name, b.getText.data(), b.getText.size(), ParamFor(param, true));
  }
  std::optional<float> GetFloat(Flow flow, const wchar_t* name, Param param) {
    return ConfLibGetFloat(DeviceOf(flow), name, b.getText.data(), b.getText.size(), ParamFor(param, true));
  }
  bool Answers(Flow flow, const wchar_t* name, Param param = Param::None) {
    return ConfLibGetText(DeviceOf(flow), name, b.getText.data(), b.getText.size(), ParamFor(param, true))
        .has_value();
  }
  bool SetInt(Flow flow, const wchar_t* name, INT value, Param param = Param::None) {
    return ConfLibSetInt(DeviceOf(flow), name, value, b.setValue.data(), ParamFor(param, false));
  }
  bool SetFloat(Flow flow, const wchar_t* name, float value, Param param) {
    return ConfLibSetFloat(DeviceOf(flow), name, value, b.setValue.data(), ParamFor(param, false));
  }
  // A get; only when it fails, the default 0 (0.0) is set.
  void Default(const PropertyDefault& p) {
    if (Answers(p.flow, p.name, p.param)) return;
    if (p.value == Value::Float)
      SetFloat(p.flow, p.name, 0.0f, p.param);
    else
      SetInt(p.flow, p.name, 0, p.param);
  }
  // The playback device's defaults go through its own buffer, for the get and the set.
  void OutputDefault(const wchar_t* name) {
    const ConfLibDeviceInfo& device = g_OutputAudioDevice.info;
    if (ConfLibGetText(device, name, b.outputDefault.data(), b.outputDefault.size(), nullptr)) return;
    ConfLibSetInt(device, name, 0, b.outputDefault.data(), nullptr);
  }
};

// The device's property calls; nothing while the library is not loaded or no buffers exist.
std::optional<PropertyCalls> Audio(HeadsetPropertyBuffers* buffers) {
  if (buffers == nullptr || !IsConfLibLoaded()) return std::nullopt;
  return PropertyCalls{*buffers};
}

}  // namespace

// --- Start.

void COstrelHS6533Device::InitAudio() {
  if (!IsVistaOrLater()) RegisterAudioDeviceNotification();
  if (!StartConfLib()) return;
  InitAudioDefaults();
  ReadAudioState();
}

bool COstrelHS6533Device::RegisterAudioDeviceNotification() {
  // Only systems before Vista need it, and this one answers 6.x: the audio devices come and go
  // with the headset's HID interfaces.
  m_audioNotification = nullptr;
  DebugTrace(L"headset: no audio-device notification on this system");
  return false;
}

void COstrelHS6533Device::InitAudioDefaults() {
  auto audio = Audio(GetPropertyBuffers());
  if (!audio) return;
  InitSurroundDefault();
  for (const wchar_t* name : kOutputDefaults) audio->OutputDefault(name);
  InitMicPropertyDefault();
}

void COstrelHS6533Device::InitSurroundDefault() {
  auto audio = Audio(GetPropertyBuffers());
  if (!audio) return;
  for (const PropertyDefault& p : kSurroundDefaults) audio->Default(p);
}

void COstrelHS6533Device::InitMicPropertyDefault() {
  auto audio = Audio(GetPropertyBuffers());
  if (!audio) return;
  for (const PropertyDefault& p : kMicDefaults) audio->Default(p);
}

void COstrelHS6533Device::ReadAudioState() {
  auto audio = Audio(GetPropertyBuffers());
  if (!audio) return;
  HeadsetSystemSetStages& s = m_systemSetStages;
  if (auto mute = audio->GetInt(Flow::Input, L"MuteControl")) {
    m_micMuteRaw = *mute;
    s.MicInSelect = *mute == 0 ? 1 : 0;
  }
  if (auto level = LevelFromScalar(audio->GetFloat(Flow::Input, L"VolumeScalarControl", Param::MicChannel)))
    s.MicInValue = *level;
  if (audio->Answers(Flow::Input, L"GetAAMaxVol")) {
    if (auto mute = audio->GetInt(Flow::Input, L"AAMuteControl")) {
      m_monitorMuteRaw = *mute;
      s.MicMoniterSelect = *mute == 0 ? 1 : 0;
    }
    if (auto level = LevelFromScalar(audio->GetFloat(Flow::Input, L"AAVolumeScalarControl", Param::MonitorChannel)))
      s.MicMoniterValue = *level;
  }
  if (auto enabled = audio->GetInt(Flow::Input, L"Enable_MAGICVOICE");
      enabled && (g_InputAudioDevice.features[0] & kConfLibFeatureMagicVoice) != 0)
    s.MagicEnable = *enabled;
  if (auto selection = audio->GetInt(Flow::Input, L"MagicVoice_Selection"); selection && *selection >= 0 && *selection <= 3)
    s.MagicType = *selection + 1;
}

// --- Equaliser.

void COstrelHS6533Device::SelectEqPreset(int eqType) {
  auto audio = Audio(GetPropertyBuffers());
  if (!audio || eqType <= 0 || eqType > CHs6533Profiledata::kCustomEqType) return;
  if (eqType == CHs6533Profiledata::kCustomEqType) {
    m_systemSetStages.EqType = eqType;
    if (m_voiceControl != nullptr) {
      m_voiceControl->SelectEqPreset(eqType);
      m_voiceControl->EnableCustomEqLayout(1);
    }
    ApplySelectedEqPreset();
    // EqType 13 reaches the file only through the save of a selected custom preset.
    SaveProfile();
    return;
  }
  audio->SetInt(Flow::Output, L"Enable_EQ_GFX", 1);
  m_eqBands.assign(CHs6533Profiledata::kEqBandCount, 0);
  for (int band = 0; band < CHs6533Profiledata::kEqBandCount; ++band) {
    const int value = BuiltInEqPresets[static_cast<std::size_t>(eqType)][static_cast<std::size_t>(band)];
    if (m_voiceControl != nullptr) m_voiceControl->SetEqBandValue(band, value);
    m_eqBands[static_cast<std::size_t>(band)] = value;
    audio->SetInt(Flow::Output, SliderProperty(band).c_str(), value);
  }
  m_systemSetStages.EqType = eqType;
  if (m_voiceControl != nullptr) {
    m_voiceControl->SelectEqPreset(eqType);
    m_voiceControl->EnableCustomEqLayout(0);
  }
  m_profile.WriteSystemSetStages(m_systemSetStages);
  m_profile.WriteEqBands(eqType, m_eqBands);
  SaveProfile();
}

void COstrelHS6533Device::SetEqBand(int band) {
  auto audio = Audio(GetPropertyBuffers());
  if (!audio || m_voiceControl == nullptr || band < 0 || band >= CHs6533Profiledata::kEqBandCount) return;
  if (m_systemSetStages.EqType != CHs6533Profiledata::kCustomEqType) {
    m_systemSetStages.EqType = CHs6533Profiledata::kCustomEqType;
    m_voiceControl->SelectEqPreset(CHs6533Profiledata::kCustomEqType);
    m_voiceControl->SelectCustomEq(-1);
    m_voiceControl->EnableCustomEqLayout(1);
  }
  // A band value may be -1, the control's answer for a missing slider: ask for the slider itself.
  const std::wstring slider = L"6533_eq_hz_slider_" + std::to_wstring(band);
  if (pages::FindPageControl(m_voiceControl, slider.c_str()) == nullptr) return;
  audio->SetInt(Flow::Output, SliderProperty(band).c_str(), m_voiceControl->GetEqBandValue(band));
}

namespace {

// The ten values the band sliders show now.
std::vector<int> SliderValues(CVoice6533ControlUI& voice) {
  std::vector<int> bands(CHs6533Profiledata::kEqBandCount);
  for (int band = 0; band < CHs6533Profiledata::kEqBandCount; ++band)
    bands[static_cast<std::size_t>(band)] = voice.GetEqBandValue(band);
  return bands;
}

void ShowBands(CVoice6533ControlUI& voice, const std::vector<int>& bands) {
  for (std::size_t band = 0; band < bands.size(); ++band) voice.SetEqBandValue(static_cast<int>(band), bands[band]);
}

}  // namespace

void COstrelHS6533Device::ApplySelectedEqPreset() {
  auto audio = Audio(GetPropertyBuffers());
  if (!audio || m_voiceControl == nullptr) return;
  const int index = m_voiceControl->GetSelectedCustomEqIndex();
  if (index < 0) return;
  m_eqBands = m_profile.ReadCustomEqBands(index);
  audio->SetInt(Flow::Output, L"Enable_EQ_GFX", 1);
  ShowBands(*m_voiceControl, m_eqBands);
  for (std::size_t band = 0; band < m_eqBands.size(); ++band)
    audio->SetInt(Flow::Output, SliderProperty(static_cast<int>(band)).c_str(), m_eqBands[band]);
  m_systemSetStages.CustomEqSeletIndex = index;
  m_profile.WriteSystemSetStages(m_systemSetStages);
  SaveProfile();
}

int COstrelHS6533Device::SaveEqPreset() {
  if (!Audio(GetPropertyBuffers()) || m_voiceControl == nullptr) return -1;
  const CDuiString name = m_voiceControl->GetCustomEqNameEdit();
  int index = -1;
  if (name.IsEmpty()) {
    // Overwrites the selected preset.
    index = m_voiceControl->GetSelectedCustomEqIndex();
    if (index < 0) return -1;
  } else {
    if (static_cast<int>(m_customEqNames.size()) >= CHs6533Profiledata::kCustomEqPresetLimit) return -1;
    for (const CDuiString& existing : m_customEqNames)
      if (existing.CompareNoCase(name) == 0) return 0;
    m_voiceControl->AddCustomEqName(name);
    m_customEqNames.push_back(name);
    index = static_cast<int>(m_customEqNames.size()) - 1;
  }
  m_eqBands = SliderValues(*m_voiceControl);
  m_systemSetStages.CustomEqSeletIndex = index;
  if (!name.IsEmpty()) m_voiceControl->SelectCustomEq(index);
  m_profile.WriteSystemSetStages(m_systemSetStages);
  m_profile.WriteCustomEqBands(index, m_eqBands);
  if (!name.IsEmpty()) {
    std::vector<std::wstring> names;
    for (const CDuiString& n : m_customEqNames) names.push_back(n.str());
    m_profile.WriteCustomEqNames(names);
  }
  SaveProfile();
  return 1;
}

void COstrelHS6533Device::DeleteEqPreset() {
  if (!Audio(GetPropertyBuffers()) || m_voiceControl == nullptr) return;
  const int index = m_voiceControl->GetSelectedCustomEqIndex();
  if (index < 0) return;
  m_voiceControl->RemoveCustomEqName(index);
  const int remaining = m_voiceControl->GetCustomEqCount();
  std::vector<std::wstring> names;
  if (remaining > 0) {
    m_customEqNames.clear();
    for (int i = 0; i < remaining; ++i) {
      m_customEqNames.push_back(m_voiceControl->GetCustomEqName(i));
      names.push_back(m_customEqNames.back().str());
    }
    // Every remaining name keeps its band set: the sets after the deleted one move down by one.
    for (int j = index; j < remaining; ++j) m_profile.WriteCustomEqBands(j, m_profile.ReadCustomEqBands(j + 1));
    m_systemSetStages.CustomEqSeletIndex = 0;
    m_voiceControl->SelectCustomEq(0);
    m_profile.WriteSystemSetStages(m_systemSetStages);
    m_eqBands = m_profile.ReadCustomEqBands(0);
    ShowBands(*m_voiceControl, m_eqBands);
  } else {
    m_customEqNames.clear();
    m_voiceControl->SelectEqPreset(1);
    m_systemSetStages.EqType = 1;
    m_profile.WriteSystemSetStages(m_systemSetStages);
    m_eqBands = m_profile.ReadEqBands(1);
    ShowBands(*m_voiceControl, m_eqBands);
    m_voiceControl->EnableCustomEqLayout(0);
  }
  // Also when none remains: the deleted name must not come back with the next load.
  m_profile.WriteCustomEqNames(names);
  SaveProfile();
}

// --- Microphone and monitor.

// The level and mute steps shared by the microphone and the monitor (a friend of the device: the
// raw mute values are its own).
struct HeadsetAudioAccess {
  // value: the level slider's value; -1 (the slider is missing) sends nothing. Stored and saved
  // only when the library took it.
  static void SetLevel(COstrelHS6533Device& d, const wchar_t* property, Param channel, int value,
                       INT HeadsetSystemSetStages::*stage) {
    auto audio = Audio(d.GetPropertyBuffers());
    if (!audio || value < 0) return;
    if (!audio->SetFloat(Flow::Input, property, static_cast<float>(value) / 100.0f, channel)) return;
    d.m_systemSetStages.*stage = value;
    d.m_profile.WriteSystemSetStages(d.m_systemSetStages);
    d.SaveProfile();
  }
  // The raw mute flips and the switch shows it; when the library refuses the set, both go back
  // (the headset did not change) and nothing is saved.
  static void ToggleMute(COstrelHS6533Device& d, const wchar_t* property, int COstrelHS6533Device::*raw,
                         void (CVoice6533ControlUI::*showSwitch)(int), INT HeadsetSystemSetStages::*stage) {
    auto audio = Audio(d.GetPropertyBuffers());
    if (!audio) return;
    const int before = d.*raw;
    d.*raw = before != 0 ? 0 : 1;
    if (d.m_voiceControl != nullptr) (d.m_voiceControl->*showSwitch)(d.*raw == 0);
    if (!audio->SetInt(Flow::Input, property, d.*raw)) {
      d.*raw = before;
      if (d.m_voiceControl != nullptr) (d.m_voiceControl->*showSwitch)(before == 0);
      return;
    }
    d.m_systemSetStages.*stage = d.*raw == 0 ? 1 : 0;
    d.m_profile.WriteSystemSetStages(d.m_systemSetStages);
    d.SaveProfile();
  }
};

void COstrelHS6533Device::SetMicVolume() {
  if (m_voiceControl == nullptr) return;
  HeadsetAudioAccess::SetLevel(*this, L"VolumeScalarControl", Param::MicChannel, m_voiceControl->GetMicInValue(),
                              &HeadsetSystemSetStages::MicInValue);
}

void COstrelHS6533Device::SetMonitorVolume() {
  if (m_voiceControl == nullptr) return;
  HeadsetAudioAccess::SetLevel(*this, L"AAVolumeScalarControl", Param::MonitorChannel,
                              m_voiceControl->GetMicMonitorValue(), &HeadsetSystemSetStages::MicMoniterValue);
}

void COstrelHS6533Device::ToggleMicMute() {
  HeadsetAudioAccess::ToggleMute(*this, L"MuteControl", &COstrelHS6533Device::m_micMuteRaw,
                                &CVoice6533ControlUI::SetMicInSelected, &HeadsetSystemSetStages::MicInSelect);
}

void COstrelHS6533Device::ToggleMonitorMute() {
  HeadsetAudioAccess::ToggleMute(*this, L"AAMuteControl", &COstrelHS6533Device::m_monitorMuteRaw,
                                &CVoice6533ControlUI::SetMicMonitorSelected, &HeadsetSystemSetStages::MicMoniterSelect);
}

// --- Voice changer.

void COstrelHS6533Device::ToggleMagicVoice() {
  auto audio = Audio(GetPropertyBuffers());
  if (!audio || m_magicControl == nullptr) return;
  const bool on = m_magicControl->IsMagicEnabled();
  m_magicControl->EnableMagicOptions(on);
  audio->SetInt(Flow::Input, L"Enable_MAGICVOICE", on ? 1 : 0);
  if (on) audio->SetInt(Flow::Input, L"Enable_MICECHO", 0);
  // Saved whatever the library answered.
  m_systemSetStages.MagicEnable = on ? 1 : 0;
  m_profile.WriteSystemSetStages(m_systemSetStages);
  SaveProfile();
}

void COstrelHS6533Device::SelectMagicVoice(int option) {
  auto audio = Audio(GetPropertyBuffers());
  if (!audio || option < 1 || option > 4) return;
  audio->SetInt(Flow::Input, L"MagicVoice_Selection", option - 1);
  m_systemSetStages.MagicType = option;
  if (m_magicControl != nullptr) m_magicControl->SelectMagicType(option);
  m_profile.WriteSystemSetStages(m_systemSetStages);
  SaveProfile();
}

// --- Sync channel.

void COstrelHS6533Device::OpenSyncChannel(LPCTSTR path) {
  OpenInputChannel(m_inputLink, m_syncWorker, path, [this] { return StartSyncThread(); });
}

void COstrelHS6533Device::CloseSyncChannel() { CloseInputChannel(m_inputLink, m_syncWorker); }

bool COstrelHS6533Device::StartSyncThread() {
  return m_syncWorker.Start([this](const CDeviceWorker::StopToken& stop) { SyncThreadProc(stop); },
                            &m_inputLink.GetWiredInterface());
}

void COstrelHS6533Device::StopSyncThread() { m_syncWorker.Stop(); }

void COstrelHS6533Device::SyncThreadProc(const CDeviceWorker::StopToken& stop) {
  CHidDevice& input = m_inputLink.GetWiredInterface();
  for (;;) {
    if (stop.Wait(1)) break;
    if (!m_inputLink.IsOpen()) continue;
    BYTE* buffer = input.GetInputReportBuffer();
    DWORD read = 0;
    // No time-out: a stop aborts the read.
    if (buffer == nullptr || !input.ReadReport(buffer, input.GetCaps().InputReportByteLength, &read, INFINITE)) continue;
    if (!input.UnpackReport(buffer, static_cast<USHORT>(read), HidP_Input)) continue;
    // The interface also carries the command link's replies: only the report's own item counts.
    const int request = static_cast<int>(FirstUsageOfReport(buffer, input.GetInputItems(), input.GetInputItemCount()));
    DebugTrace(L"headset sync report: " + std::to_wstring(request));
    if (request != kUsageReadMeBack) continue;
    DebugTrace(L"headset asks to be read back");
    if (CDeviceOptionUI* tab = GetOptionTab(); tab != nullptr && tab->GetManager() != nullptr)
      tab->GetManager()->SetTimer(tab, TIMER_DEVICE_SYNC, kHeadsetSyncDelayMs);
  }
  DebugTrace(L"headset sync thread ended");
}
