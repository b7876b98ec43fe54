// Audio test fixtures: the fake backend for one test, a target window that records every
// WM_COPYDATA block it is sent, and a private PulseAudio daemon for the tests of the real backend.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_fake.h"
#include "platform/win/win.h"

namespace test_support {

// Selects the fake backend with a fresh script (platform::audio::fake), and on destruction
// resets the script and puts the previous backend back.
class ScopedFakeAudio {
 public:
  ScopedFakeAudio();
  ~ScopedFakeAudio();
  ScopedFakeAudio(const ScopedFakeAudio&) = delete;
  ScopedFakeAudio& operator=(const ScopedFakeAudio&) = delete;

  // Adds an endpoint (48 kHz stereo float, 10 ms period unless changed) and makes it the default.
  platform::audio::fake::Endpoint AddDefault(const std::wstring& id, const std::wstring& friendlyName);

 private:
  platform::audio::Backend m_previous;
};

// A window of the calling thread that keeps what WM_COPYDATA brings.
struct CopyDataRecord {
  HWND sender = nullptr;  // the wParam
  ULONG_PTR kind = 0;     // dwData
  DWORD bytes = 0;        // cbData
  bool hasData = false;   // lpData was not null
  std::vector<std::int32_t> values;  // the block as 32-bit values (when it had data)
};

class RecordingTarget {
 public:
  RecordingTarget();
  ~RecordingTarget();
  RecordingTarget(const RecordingTarget&) = delete;
  RecordingTarget& operator=(const RecordingTarget&) = delete;
  HWND Handle() const { return m_hwnd; }
  // Only the UI thread (the creator) reads and clears.
  const std::vector<CopyDataRecord>& Records() const { return m_records; }
  std::size_t Count(ULONG_PTR kind) const;
  void Clear() { m_records.clear(); }

 private:
  HWND m_hwnd = nullptr;
  std::vector<CopyDataRecord> m_records;
};

// Dispatches the calling thread's messages (sent ones included) until cond holds or a generous
// real-time bound passes. Returns cond().
template <class Cond>
bool PumpUntil(Cond cond) {
  for (int i = 0; i < 50000; ++i) {
    platform::PumpMessages();
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  platform::PumpMessages();
  return cond();
}

// A PulseAudio daemon of this test alone: own runtime and home folders, one null sink to start
// with, the test process pointed at it (PULSE_SERVER) while it lives. Started() is false where
// the daemon (pulseaudio with pactl and pacat) is not installed or does not come up; the caller
// then skips. Descriptions must not hold spaces.
class ScopedPulseDaemon {
 public:
  // The first null sink: sink name, description, rate, channels.
  ScopedPulseDaemon(const std::string& sinkName, const std::string& description, std::uint32_t rate = 48000,
                    std::uint8_t channels = 2);
  ~ScopedPulseDaemon();
  ScopedPulseDaemon(const ScopedPulseDaemon&) = delete;
  ScopedPulseDaemon& operator=(const ScopedPulseDaemon&) = delete;

  bool Started() const { return m_pid > 0; }
  const std::string& Why() const { return m_why; }
  // Loads another null sink; makes a sink the server's default. False on failure.
  bool AddNullSink(const std::string& sinkName, const std::string& description, std::uint32_t rate = 48000,
                   std::uint8_t channels = 2);
  bool SetDefaultSink(const std::string& sinkName);
  // Unloads every null sink: the server is left without outputs.
  bool RemoveNullSinks();
  // Plays a sine tone (amplitude of full scale 0..1) into the sink until StopTone (a player
  // process fed from a thread).
  bool PlayTone(const std::string& sinkName, double frequency, double amplitude, std::uint32_t rate = 48000,
                std::uint8_t channels = 2);
  void StopTone();

 private:
  std::vector<std::string> Environment() const;
  bool Control(std::vector<std::string> args);  // pactl with the arguments; true on exit code 0

  int m_pid = -1;
  int m_tonePid = -1;
  int m_toneFd = -1;
  std::string m_pactl;
  std::string m_pacat;
  std::string m_folder;
  std::string m_server;
  std::string m_why;
  std::string m_oldServer;
  bool m_hadServer = false;
  std::atomic<bool> m_toneStop{false};
  std::thread m_tone;
};

}  // namespace test_support
