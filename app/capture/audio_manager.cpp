#include "app/capture/audio_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

HWND g_spectrumTarget = nullptr;

constexpr UINT_PTR kRestartTimerId = 1;
// The capture format is ours; its extra bytes are the extensible record at most.
constexpr WORD kLongestFormatExtra = 64;

void Trace(const wchar_t* text) { OutputDebugStringW(text); }

}  // namespace

void SetSpectrumTarget(HWND target) { g_spectrumTarget = target; }
HWND SpectrumTarget() { return g_spectrumTarget; }

bool SendToSpectrumTarget(ULONG_PTR kind, const void* data) {
  const HWND target = g_spectrumTarget;
  if (!target) return false;
  COPYDATASTRUCT cds;
  cds.dwData = kind;
  cds.cbData = kSpectrumBytes;
  cds.lpData = const_cast<void*>(data);
  SendMessageW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(target), reinterpret_cast<LPARAM>(&cds));
  return true;
}

CAudioManager::CAudioManager() : m_fftInput(kFftSize), m_fftOutput(kFftSize) {}

CAudioManager::~CAudioManager() {
  StopCapture();
  if (m_restartWindow) DestroyWindow(m_restartWindow);
}

int CAudioManager::StartCapture() {
  if (m_capture.IsRunning()) return 1;
  if (!m_capture.Create(this)) {
    NoteStartFailure();
    return 0;
  }
  const int running = m_capture.Start();
  if (running && m_reportedFailure != CaptureEngine::CreateFailure::None) {
    Trace(L"Audio capture: a sound output answers again; the capture runs");
    m_reportedFailure = CaptureEngine::CreateFailure::None;
  }
  return running;
}

// No sound server or no default output: tried again on the restart schedule, since a server
// may start after the program. One trace line per change of the reason, not per try.
void CAudioManager::NoteStartFailure() {
  const auto failure = m_capture.Engine().LastCreateFailure();
  if (failure != m_reportedFailure) {
    switch (failure) {
      case CaptureEngine::CreateFailure::NoServer:
        Trace(L"Audio capture: no sound server answers; music light modes get no spectrum until one does");
        break;
      case CaptureEngine::CreateFailure::NoDefaultDevice:
        Trace(L"Audio capture: the sound server has no default output; music light modes get no spectrum until it has");
        break;
      default:
        Trace(L"Audio capture: the default output cannot be opened for capture");
        break;
    }
    m_reportedFailure = failure;
  }
  if (failure == CaptureEngine::CreateFailure::NoServer || failure == CaptureEngine::CreateFailure::NoDefaultDevice)
    ScheduleRestart();
}

void CAudioManager::StopCapture() {
  if (m_restartWindow) KillTimer(m_restartWindow, kRestartTimerId);
  m_restartPending = false;
  m_restartMs = kFirstRestartMs;
  if (m_capture.IsRunning()) {
    m_capture.Stop();
    m_capture.Destroy();
  }
  // The hidden window is gone, so the thread's last messages return at once.
  m_capture.Destroy();
  m_capture.Engine().JoinStoppedThreads();
}

void CAudioManager::OnCaptureFormat(const WAVEFORMATEX* format) {
  if (!format) return;
  const std::size_t size = sizeof(WAVEFORMATEX) + std::min(format->cbSize, kLongestFormatExtra);
  const auto* bytes = reinterpret_cast<const BYTE*>(format);
  m_format.assign(bytes, bytes + size);
}

// An error from inside a running capture changes nothing; the last one of an ended capture
// (after its stopped notice) starts it again after the restart delay.
void CAudioManager::OnCaptureError() {
  if (m_capture.IsRunning()) return;
  ScheduleRestart();
}

void CAudioManager::ScheduleRestart() {
  if (!m_restartWindow) {
    m_restartWindow = platform::CreateWindowHandle(
        [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
          if (message == WM_TIMER && wParam == kRestartTimerId) OnRestartTimer();
          return 0;
        },
        L"audio_capture_restart");
  }
  SetTimer(m_restartWindow, kRestartTimerId, m_restartMs, nullptr);
  m_restartPending = true;
  m_restartMs = std::min(m_restartMs * 2, kLongestRestartMs);
}

void CAudioManager::OnRestartTimer() {
  KillTimer(m_restartWindow, kRestartTimerId);  // one-shot
  m_restartPending = false;
  StartCapture();
}

void CAudioManager::OnCaptureData(const std::int16_t* samples, UINT byteCount) {
  // A capture that delivers data has recovered: the next restart waits the shortest delay.
  m_restartMs = kFirstRestartMs;
  // Never past the packet: at most byteCount / 2 values; the rest of the input is silence.
  const std::size_t count = samples ? std::min<std::size_t>(byteCount / 2, kFftSize) : 0;
  if (count) std::memcpy(m_samples, samples, count * sizeof(std::int16_t));
  for (std::size_t i = 0; i < kFftSize; ++i)
    m_fftInput[i] = Complex(i < count ? static_cast<double>(m_samples[i]) : 0.0, 0.0);
  Fft(m_fftInput.data(), m_fftOutput.data(), kFftSize, kFftAngle);
  for (int k = 1; k < kSpectrumValues; ++k) {
    const double m = std::trunc(std::sqrt(std::norm(m_fftOutput[k]) / kFftSize));
    m_frame[k] = m < 8192.0 ? static_cast<std::int32_t>(m) : 8192;
  }
  if (SendToSpectrumTarget(kCopyDataSpectrum, m_frame)) std::fill(std::begin(m_frame), std::end(m_frame), 0);
}

int CAudioManager::FftOrder(unsigned n) {
  if (n == 0) return 0;
  int bits = 0;
  while (!(n & 1u)) {
    n >>= 1;
    ++bits;
  }
  return bits;
}

unsigned CAudioManager::ReverseBits(unsigned i, int bits) {
  unsigned r = 0;
  for (int b = 0; b < bits; ++b) {
    r = (r << 1) | (i & 1u);
    i >>= 1;
  }
  return r;
}

void CAudioManager::Fft(const Complex* input, Complex* output, unsigned n, double angle) {
  const int bits = FftOrder(n);
  for (unsigned i = 0; i < n; ++i) output[ReverseBits(i, bits)] = input[i];
  for (unsigned span = 2; span <= n; span <<= 1) {
    const unsigned half = span / 2;
    const double theta = angle / span;
    const double s = std::sin(theta / 2);
    const double alpha = 2 * s * s;
    const double beta = std::sin(theta);
    for (unsigned start = 0; start < n; start += span) {
      double wr = 1.0, wi = 0.0;
      for (unsigned j = 0; j < half; ++j) {
        const Complex a = output[start + j];
        const Complex b = output[start + j + half];
        const Complex t(wr * b.real() - wi * b.imag(), wr * b.imag() + wi * b.real());
        output[start + j + half] = a - t;
        output[start + j] = a + t;
        const double nextWr = wr - (alpha * wr + beta * wi);
        const double nextWi = wi - (alpha * wi - beta * wr);
        wr = nextWr;
        wi = nextWi;
      }
    }
  }
}

CAudioManager& AudioManager() {
  static CAudioManager manager;
  return manager;
}
