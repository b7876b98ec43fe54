// The spectrum maker: turns each captured packet into a SpectrumFrame (1024-point FFT) on the UI
// thread and sends it to the target window with WM_COPYDATA (dwData 1). Also owns the loopback
// capture and starts it again after it ended by itself.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "app/capture/capture_engine.h"

// The payload of WM_COPYDATA dwData 1: element 0 always 0, elements 1..499 the magnitudes of
// FFT bins 1..499, 0 to 8192.
inline constexpr int kSpectrumValues = 500;
inline constexpr DWORD kSpectrumBytes = kSpectrumValues * 4;
using SpectrumFrame = std::int32_t[kSpectrumValues];
// dwData of the blocks sent to the target window: the spectrum, and the capture's notices
// (stopping, starting) that carry kSpectrumBytes as their size and no data.
inline constexpr ULONG_PTR kCopyDataSpectrum = 1;
inline constexpr ULONG_PTR kCopyDataCaptureStopping = 3;
inline constexpr ULONG_PTR kCopyDataCaptureStarting = 4;

// The window that receives the spectrum: process-wide, null until command 0 sets it. UI thread.
void SetSpectrumTarget(HWND target);
HWND SpectrumTarget();
// Sends the target WM_COPYDATA {kind, kSpectrumBytes, data} with wParam = the target's own
// handle (data null: a notice). False without a target.
bool SendToSpectrumTarget(ULONG_PTR kind, const void* data);

class CAudioManager : public IPlaybackCaptureEvent {
 public:
  using Complex = std::complex<double>;
  static constexpr int kFftSize = 1024;
  static constexpr double kFftAngle = 6.2831852;
  // Restarts after a capture ended by itself or found no sound server: 1 s, doubling up to
  // 16 s while they keep failing, 1 s again once a capture delivered data.
  static constexpr UINT kFirstRestartMs = 1000;
  static constexpr UINT kLongestRestartMs = 16000;

  CAudioManager();
  // Stops the capture and joins its thread.
  ~CAudioManager() override;
  CAudioManager(const CAudioManager&) = delete;
  CAudioManager& operator=(const CAudioManager&) = delete;

  // 1 when a capture runs (at once when one already did), 0 when none could be started.
  int StartCapture();
  // Ends a running capture, waits for its thread, and cancels a pending restart.
  void StopCapture();

  void OnCaptureStarted(UINT) override {}
  void OnCaptureStopped() override {}
  void OnCaptureFormat(const WAVEFORMATEX* format) override;
  void OnCaptureData(const std::int16_t* samples, UINT byteCount) override;
  void OnCaptureError() override;

  // log2 n for a power of two: the index of n's lowest set bit.
  static int FftOrder(unsigned n);
  // The lowest `bits` bits of i in mirrored order.
  static unsigned ReverseBits(unsigned i, int bits);
  // Iterative radix-2 transform of n (a power of two) values; the twiddle turns by +angle/span.
  static void Fft(const Complex* input, Complex* output, unsigned n, double angle);

  LoopbackCapture& Capture() { return m_capture; }
  // The last capture format (18 + cbSize bytes; empty before the first).
  const std::vector<BYTE>& Format() const { return m_format; }
  const SpectrumFrame& Frame() const { return m_frame; }
  // The delay of the next restart, and whether one is pending.
  UINT NextRestartMs() const { return m_restartMs; }
  bool RestartPending() const { return m_restartPending; }

 private:
  void ScheduleRestart();
  void OnRestartTimer();
  void NoteStartFailure();

  LoopbackCapture m_capture;
  std::vector<BYTE> m_format;
  std::vector<Complex> m_fftInput;
  std::vector<Complex> m_fftOutput;
  SpectrumFrame m_frame = {};
  std::int16_t m_samples[kFftSize] = {};
  HWND m_restartWindow = nullptr;
  UINT m_restartMs = kFirstRestartMs;
  bool m_restartPending = false;
  CaptureEngine::CreateFailure m_reportedFailure = CaptureEngine::CreateFailure::None;
};

// The process-wide manager that the command entry drives.
CAudioManager& AudioManager();
