// The headset's audio operations over the audio configuration library. Not built yet: every
// operation does nothing.
#include "devices/headset_device.h"

void COstrelHS6533Device::InitAudio() {}
void COstrelHS6533Device::ReadAudioState() {}
void COstrelHS6533Device::InitAudioDefaults() {}
void COstrelHS6533Device::InitSurroundDefault() {}
void COstrelHS6533Device::InitMicPropertyDefault() {}
void COstrelHS6533Device::SelectEqPreset(int) {}
void COstrelHS6533Device::SetEqBand(int) {}
void COstrelHS6533Device::ApplySelectedEqPreset() {}
int COstrelHS6533Device::SaveEqPreset() { return -1; }
void COstrelHS6533Device::DeleteEqPreset() {}
void COstrelHS6533Device::SetMicVolume() {}
void COstrelHS6533Device::ToggleMicMute() {}
void COstrelHS6533Device::SetMonitorVolume() {}
void COstrelHS6533Device::ToggleMonitorMute() {}
void COstrelHS6533Device::ToggleMagicVoice() {}
void COstrelHS6533Device::SelectMagicVoice(int) {}
void COstrelHS6533Device::OpenSyncChannel(LPCTSTR) {}
void COstrelHS6533Device::CloseSyncChannel() { StopSyncThread(); }
bool COstrelHS6533Device::StartSyncThread() { return false; }
void COstrelHS6533Device::StopSyncThread() { m_syncWorker.Stop(); }
void COstrelHS6533Device::SyncThreadProc(const CDeviceWorker::StopToken&) {}
bool COstrelHS6533Device::RegisterAudioDeviceNotification() { return false; }
