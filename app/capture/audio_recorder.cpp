#include "app/capture/audio_recorder.h"

#include "app/capture/audio_manager.h"

void CAudioRecorImpl::AudioCommand(std::int32_t guard, std::uint16_t command, std::int32_t value) {
  if (guard != AUDIO_COMMAND_MAGIC) return;
  switch (command) {
    case 0:
      // Window handles fit in 32 bits.
      SetSpectrumTarget(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(value))));
      break;
    case 1:
      StartSpectrumCapture();
      break;
    case 2:
      StopSpectrumCapture();
      break;
    default:
      break;
  }
}

void CAudioRecorImpl::StartSpectrumCapture() {
  // A notice without data: the receiver takes the null pointer as "no data".
  SendToSpectrumTarget(kCopyDataCaptureStarting, nullptr);
  if (AudioManager().StartCapture()) OutputDebugStringW(L"Audio capture: loopback capture of the default output runs");
}

void CAudioRecorImpl::StopSpectrumCapture() {
  SendToSpectrumTarget(kCopyDataCaptureStopping, nullptr);
  AudioManager().StopCapture();
}
