// The headset's forwarders: each hands the page action to the current device when it is a
// headset (kind 7); nothing for any other device or without one.
#include "app/main_wnd.h"
#include "devices/headset_device.h"

namespace {

// Resolves the current device to a headset object and passes page actions on to it. Each forwarder
// looks the device up anew and keeps no pointer between calls, so an action reaches whichever
// device is current at that moment. A null result from the lookup ends the action silently.
COstrelHS6533Device* AsHeadset(COstrelUSBDevice* device) {
  // The null test must come first because GetKind() is called through the pointer. A matching kind
  // alone is not enough: the dynamic_cast also yields null if the object is of another class.
  return device != nullptr && device->GetKind() == kDeviceKindHeadset ? dynamic_cast<COstrelHS6533Device*>(device)
                                                                      : nullptr;
}

}  // namespace

void CMainWnd::ToggleMagicVoice() {
  if (COstrelHS6533Device* headset = AsHeadset(GetCurrentDevice())) headset->ToggleMagicVoice();
}

void CMainWnd::SelectMagicVoice(int index) {
  if (COstrelHS6533Device* headset = AsHeadset(GetCurrentDevice())) headset->SelectMagicVoice(index);
}

void CMainWnd::ToggleMicMute() {
  if (COstrelHS6533Device* headset = AsHeadset(GetCurrentDevice())) headset->ToggleMicMute();
}

void CMainWnd::SetMicVolume() {
  if (COstrelHS6533Device* headset = AsHeadset(GetCurrentDevice())) headset->SetMicVolume();
}

void CMainWnd::ToggleMonitorMute() {
  if (COstrelHS6533Device* headset = AsHeadset(GetCurrentDevice())) headset->ToggleMonitorMute();
}

void CMainWnd::SetMonitorVolume() {
  if (COstrelHS6533Device* headset = AsHeadset(GetCurrentDevice())) headset->SetMonitorVolume();
}

void CMainWnd::SetEqBand(int band) {
  if (COstrelHS6533Device* headset = AsHeadset(GetCurrentDevice())) headset->SetEqBand(band);
}

void CMainWnd::SelectEqPreset(int index) {
  if (COstrelHS6533Device* headset = AsHeadset(GetCurrentDevice())) headset->SelectEqPreset(index);
}

void CMainWnd::ApplySelectedEqPreset() {
  if (COstrelHS6533Device* headset = AsHeadset(GetCurrentDevice())) headset->ApplySelectedEqPreset();
}

void CMainWnd::SaveEqPreset() {
  COstrelHS6533Device* headset = AsHeadset(GetCurrentDevice());
  // The order matters: without a headset the save is skipped and no message appears. With one,
  // only a result of 0 brings up the message; any other value ends quietly.
  if (headset && headset->SaveEqPreset() == 0) AskUser(_T("message_text_5"), 1, 0);
}

void CMainWnd::DeleteEqPreset() {
  if (COstrelHS6533Device* headset = AsHeadset(GetCurrentDevice())) headset->DeleteEqPreset();
}
