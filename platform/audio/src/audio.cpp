/*
 * Chooses between the Pulse and the scripted backend and supplies the pieces both build on.
 * CoCreateInstance asks CurrentBackend for each enumerator; the first such question reads the
 * environment unless SelectBackend has already decided. A later SelectBackend therefore affects
 * new enumerators only. Mix formats and property strings come from CoTaskMemAlloc and belong to
 * the caller.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "platform/audio/audio_fake.h"
#include "platform/audio/src/backend.h"

namespace platform::audio {
namespace {

// 0 is Pulse and 1 is Fake; nothing sets it back to -1.
std::atomic<int> g_backend{-1};  // -1: not chosen yet

}  // namespace

Backend CurrentBackend() {
  if (g_backend.load() < 0) {
    static std::once_flag chosen;
    std::call_once(chosen, [] {
      // Looks again because SelectBackend may have stored a choice since the test above, and the
      // environment must not override it.
      if (g_backend.load() < 0) SelectBackendFromEnvironment();
    });
  }
  return g_backend.load() == 1 ? Backend::Fake : Backend::Pulse;
}

void SelectBackend(Backend backend) { g_backend = backend == Backend::Fake ? 1 : 0; }

void SelectBackendFromEnvironment() {
  const char* env = std::getenv("PELLIX_AUDIO");
  const bool fake = env && std::strcmp(env, "fake") == 0;
  if (fake) fake::AddStandIn();
  SelectBackend(fake ? Backend::Fake : Backend::Pulse);
}

namespace detail {

// At 48000 Hz stereo this gives 8 bytes a frame and 384000 bytes a second. The mask sets one bit
// per channel, 0x3 for two; 32 channels are a case of their own, since shifting a 32-bit value by
// 32 is undefined.
WAVEFORMATEX* MakeFloatMixFormat(DWORD sampleRate, WORD channels) {
  auto* f = static_cast<WAVEFORMATEXTENSIBLE*>(CoTaskMemAlloc(sizeof(WAVEFORMATEXTENSIBLE)));
  if (!f) return nullptr;
  std::memset(static_cast<void*>(f), 0, sizeof *f);
  f->Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  f->Format.nChannels = channels;
  f->Format.nSamplesPerSec = sampleRate;
  f->Format.wBitsPerSample = 32;
  f->Format.nBlockAlign = static_cast<WORD>(channels * 4);
  f->Format.nAvgBytesPerSec = sampleRate * channels * 4;
  f->Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
  f->Samples.wValidBitsPerSample = 32;
  // Front left, front right, then the usual order of the further speakers.
  f->dwChannelMask = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1;
  f->SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  return &f->Format;
}

HRESULT CheckCaptureFormat(const WAVEFORMATEX* format) {
  if (!format) return E_POINTER;
  const WAVEFORMATEX& f = *format;
  bool pcm16 = f.wFormatTag == WAVE_FORMAT_PCM;
  if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    // Has to come before the cast: a shorter block may end before the sub-format that is read
    // next.
    if (f.cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) return AUDCLNT_E_UNSUPPORTED_FORMAT;
    const auto* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
    pcm16 = x->SubFormat == KSDATAFORMAT_SUBTYPE_PCM && x->Samples.wValidBitsPerSample == 16;
  }
  if (!pcm16 || f.wBitsPerSample != 16) return AUDCLNT_E_UNSUPPORTED_FORMAT;
  if (f.nChannels < 1 || f.nChannels > 32 || f.nSamplesPerSec < 8000 || f.nSamplesPerSec > 384000)
    return AUDCLNT_E_UNSUPPORTED_FORMAT;
  // For 48000 Hz stereo that means 4 and 192000. The limits above keep the product at 384000 * 64
  // or less, which fits in 32 bits.
  if (f.nBlockAlign != f.nChannels * 2 || f.nAvgBytesPerSec != f.nSamplesPerSec * f.nBlockAlign)
    return AUDCLNT_E_UNSUPPORTED_FORMAT;
  return S_OK;
}

namespace {

class PropertyStore final : public RefCounted<IPropertyStore> {
 public:
  explicit PropertyStore(std::function<HRESULT(std::wstring*)> read) : m_read(std::move(read)) {}
  HRESULT GetValue(const PROPERTYKEY& key, PROPVARIANT* value) override {
    if (!value) return E_POINTER;
    // Emptied before the read can fail, so the caller may clear the value after an error too.
    PropVariantInit(value);
    if (!(key == PKEY_Device_FriendlyName)) return S_OK;  // unknown keys read as empty
    std::wstring name;
    const HRESULT hr = m_read(&name);
    if (FAILED(hr)) return hr;
    // PropVariantClear frees the string with CoTaskMemFree, so it must come from the matching
    // allocator.
    auto* text = static_cast<wchar_t*>(CoTaskMemAlloc((name.size() + 1) * sizeof(wchar_t)));
    if (!text) return E_OUTOFMEMORY;
    std::wmemcpy(text, name.c_str(), name.size() + 1);
    value->vt = VT_LPWSTR;
    value->pwszVal = text;
    return S_OK;
  }

 private:
  std::function<HRESULT(std::wstring*)> m_read;
};

}  // namespace

IPropertyStore* MakePropertyStore(std::function<HRESULT(std::wstring*)> readFriendlyName) {
  return new PropertyStore(std::move(readFriendlyName));
}

}  // namespace detail
}  // namespace platform::audio

using namespace platform::audio;

// CoInitialize and CoUninitialize: the window layer's (nothing to set up here either).

void* CoTaskMemAlloc(std::size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void CoTaskMemFree(void* block) { std::free(block); }

void PropVariantInit(PROPVARIANT* value) {
  if (!value) return;
  value->vt = VT_EMPTY;
  value->pwszVal = nullptr;
}

HRESULT PropVariantClear(PROPVARIANT* value) {
  if (!value) return E_POINTER;
  if (value->vt == VT_LPWSTR) CoTaskMemFree(value->pwszVal);
  // Back to empty, so that a second clear does not free the string twice.
  PropVariantInit(value);
  return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return E_INVALIDARG;
  // Tested before CurrentBackend is asked, so a refused request does not settle the choice of
  // backend.
  if (!(clsid == CLSID_MMDeviceEnumerator) || !(iid == IID_IMMDeviceEnumerator)) return E_NOINTERFACE;
  IMMDeviceEnumerator* enumerator = nullptr;
  const HRESULT hr = CurrentBackend() == Backend::Fake ? detail::CreateFakeEnumerator(&enumerator)
                                                       : detail::CreatePulseEnumerator(&enumerator);
  if (SUCCEEDED(hr)) *object = enumerator;
  return hr;
}

HANDLE AvSetMmThreadCharacteristicsW(LPCWSTR, DWORD* taskIndex) {
  if (taskIndex) *taskIndex = 1;
  // Its address serves as a non-null token, the same for every thread; scheduling is left as it
  // is.
  static int token;
  return &token;
}

BOOL AvRevertMmThreadCharacteristics(HANDLE token) { return token ? TRUE : FALSE; }
