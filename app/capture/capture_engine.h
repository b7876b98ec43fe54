// Loopback capture of the default render endpoint: the capture engine with its thread and the
// hidden message-only window through which the thread hands its events to the UI thread.
//
// Every call of CaptureEngine and LoopbackCapture is made on the UI thread (the thread that
// pumps the hidden window). The capture thread only moves packets: it sends each event to the
// hidden window and waits until the UI thread has handled it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/win/win.h"

// Messages of the capture thread to the hidden window (all sent, never posted).
// wParam: kCaptureStarted (lParam: the capture timer period in ms), kCaptureStopped, kCaptureError.
inline constexpr UINT UWM_CAPTURE_STATE = WM_USER + 100;
// lParam: the capture WAVEFORMATEX (valid while the message is handled).
inline constexpr UINT UWM_CAPTURE_FORMAT = WM_USER + 101;
// wParam: byte count of the packet (frames × block align); lParam: its first byte, or 0 for a
// packet of silence.
inline constexpr UINT UWM_CAPTURE_DATA = WM_USER + 102;
inline constexpr WPARAM kCaptureStarted = 0;
inline constexpr WPARAM kCaptureStopped = 1;
inline constexpr WPARAM kCaptureError = 2;

// The capture event sink. Called on the UI thread by the hidden window's procedure.
class IPlaybackCaptureEvent {
 public:
  virtual ~IPlaybackCaptureEvent() = default;
  virtual void OnCaptureStarted(UINT timerPeriodMs) = 0;
  virtual void OnCaptureStopped() = 0;
  virtual void OnCaptureFormat(const WAVEFORMATEX* format) = 0;
  // samples: signed 16-bit, channels interleaved; null for silence. byteCount may be odd.
  virtual void OnCaptureData(const std::int16_t* samples, UINT byteCount) = 0;
  virtual void OnCaptureError() = 0;
};

// Turns a float mix format into 16-bit PCM of the same channels and rate: WAVE_FORMAT_IEEE_FLOAT
// becomes WAVE_FORMAT_PCM; WAVE_FORMAT_EXTENSIBLE with the float sub-format gets the PCM
// sub-format and 16 valid bits. Any other format is refused (false, left as it was).
bool ForcePcm16(WAVEFORMATEX* format);

using MessageWindowProc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// A window class: its name (at most 127 characters are kept) and procedure.
struct MessageWindowClass {
  MessageWindowClass(LPCWSTR name, MessageWindowProc procedure);
  wchar_t className[128] = {};
  MessageWindowProc proc = nullptr;
  bool registered = false;
  void Register() { registered = true; }
  // A message-only window of the class on the calling thread; its window data is param.
  HWND Create(void* param) const;
};

// The capture window class "audio_cpature_message_class" with CaptureWndProc.
MessageWindowClass& CaptureWindowClass();
LRESULT CaptureWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The capture thread's body: see the .cpp. Runs on the thread that Start made.
unsigned LoopbackCaptureThread(HWND window, IMMDevice* device, HANDLE startedEvent, HANDLE stopEvent);

class CaptureEngine {
 public:
  // Why the last Create failed.
  enum class CreateFailure { None, NoServer, NoDefaultDevice, Other };

  CaptureEngine() = default;
  // Stops a running thread, releases everything and joins the thread.
  ~CaptureEngine();
  CaptureEngine(const CaptureEngine&) = delete;
  CaptureEngine& operator=(const CaptureEngine&) = delete;

  // 1 when created (at once when it already was), 0 on a failure (everything made is released).
  int Create(IPlaybackCaptureEvent* sink);
  void Destroy();
  // 1: the thread runs (or already ran); 0: not created, or the thread ended before it started.
  int Start();
  // Asks the thread to end and lets it go (JoinStoppedThreads waits for it).
  void Stop();
  int IsRunning() const { return m_thread ? 1 : 0; }
  // On the stopped notice: the thread is let go and the engine no longer counts as created.
  void CloseThreadHandle();
  // Waits for the threads let go (1000 ms, then a trace line and an unbounded join). Only call
  // once the hidden window they send to is gone or no message of theirs can be pending.
  void JoinStoppedThreads();

  IMMDevice* OpenDefaultRenderDevice();
  CreateFailure LastCreateFailure() const { return m_lastFailure; }
  IPlaybackCaptureEvent* Sink() const { return m_sink; }
  HWND Window() const { return m_hwnd; }

 private:
  HWND m_hwnd = nullptr;
  std::shared_ptr<void> m_startedEvent;  // shared with the thread
  std::shared_ptr<void> m_stopEvent;     // shared with the thread
  IMMDevice* m_device = nullptr;
  HANDLE m_thread = nullptr;
  std::shared_ptr<void> m_threadStopEvent;  // the stop event of the thread held
  int m_created = 0;
  IPlaybackCaptureEvent* m_sink = nullptr;
  std::vector<HANDLE> m_stoppedThreads;
  CreateFailure m_lastFailure = CreateFailure::None;
};

// Owns one CaptureEngine and forwards to it.
class LoopbackCapture {
 public:
  LoopbackCapture() : m_engine(std::make_unique<CaptureEngine>()) {}
  int Create(IPlaybackCaptureEvent* sink) { return m_engine->Create(sink); }
  void Destroy() { m_engine->Destroy(); }
  int Start() { return m_engine->Start(); }
  void Stop() { m_engine->Stop(); }
  int IsRunning() const { return m_engine->IsRunning(); }
  CaptureEngine& Engine() { return *m_engine; }

 private:
  std::unique_ptr<CaptureEngine> m_engine;
};
