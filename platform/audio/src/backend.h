// Internal: what the two backends share. Each backend makes its own enumerator; the objects
// below it are built from the pieces here, so the reference counting, the format checks and
// the property store are written once.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "platform/audio/audio.h"

namespace platform::audio::detail {

// IUnknown's counting for a concrete class T : Interface.
template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> m_refs{1};
};

// One counted reference, given back when the holder goes.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller owns.
  static ComRef Adopt(T* p) {
    ComRef r;
    r.m_p = p;
    return r;
  }
  ComRef(const ComRef& o) : m_p(o.m_p) {
    if (m_p) m_p->AddRef();
  }
  ComRef(ComRef&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  ComRef& operator=(ComRef o) noexcept {
    std::swap(m_p, o.m_p);
    return *this;
  }
  ~ComRef() {
    if (m_p) m_p->Release();
  }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

// The mix format a sink offers: its rate and channels as 32-bit IEEE float, extensible form.
// Allocated with CoTaskMemAlloc; null when out of memory.
WAVEFORMATEX* MakeFloatMixFormat(DWORD sampleRate, WORD channels);

// The one format a loopback stream takes: 16-bit PCM (WAVE_FORMAT_PCM, or extensible with the PCM
// sub-format and 16 valid bits), 1 to 32 channels, a rate of 8 to 384 kHz, block align and byte
// rate consistent. S_OK or AUDCLNT_E_UNSUPPORTED_FORMAT (E_POINTER for null).
HRESULT CheckCaptureFormat(const WAVEFORMATEX* format);

// A property store whose friendly name is read when it is asked (readFriendlyName fails when
// the endpoint has gone). The function keeps alive what it needs.
IPropertyStore* MakePropertyStore(std::function<HRESULT(std::wstring*)> readFriendlyName);

// The backends' enumerators.
HRESULT CreatePulseEnumerator(IMMDeviceEnumerator** out);
HRESULT CreateFakeEnumerator(IMMDeviceEnumerator** out);

}  // namespace platform::audio::detail
