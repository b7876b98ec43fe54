// The command entry of the audio capture: the main window starts and stops the capture and
// names the window that receives the spectrum through CAudioRecorImpl::AudioCommand.
//
//   auto* recorder = CSingleton<CAudioRecorImpl>::GetInstance();
//   recorder->AudioCommand(AUDIO_COMMAND_MAGIC, 0, static_cast<LONG>(reinterpret_cast<std::uintptr_t>(hwnd)));
//   recorder->AudioCommand(AUDIO_COMMAND_MAGIC, 1, 0);  // start
//   recorder->AudioCommand(AUDIO_COMMAND_MAGIC, 2, 0);  // stop
//
// Called on the UI thread only: the capture's events and the spectrum run there.
#pragma once

#include <cstdint>

#include "platform/win/wintypes.h"

// The guard every caller passes first; a call with another value does nothing.
inline constexpr std::int32_t AUDIO_COMMAND_MAGIC = 0x50415544;

// The one instance of T, made on first use (thread-safe) and destroyed at process exit.
template <class T>
class CSingleton {
 public:
  static T* GetInstance() {
    static T instance;
    return &instance;
  }
};

class CAudioRecorImpl {
 public:
  // Commands: 0 the spectrum's target window becomes value (a window handle); 1 start the
  // capture; 2 stop it; any other: nothing.
  void AudioCommand(std::int32_t guard, std::uint16_t command, std::int32_t value);

 private:
  void StartSpectrumCapture();
  void StopSpectrumCapture();
};
