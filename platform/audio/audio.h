// Desktop-audio capture: the Core Audio calls the program makes, under their names.
//
// The render endpoint here is an output of the sound server, captured through its monitor:
// - PulseAudio backend (a PipeWire desktop serves it too): the default render endpoint (eRender,
//   eConsole) is the server's default sink; its friendly name is the sink's description; the mix
//   format is the sink's rate and channel count as 32-bit IEEE float (WAVE_FORMAT_EXTENSIBLE);
//   Initialize in loopback opens a record stream of the sink's monitor source in the format
//   given (16-bit PCM only) with about one device period per fragment; GetNextPacketSize
//   reports the frames readable now, GetBuffer/ReleaseBuffer peek and drop one fragment. As a
//   loopback capture has no packet while nothing plays, fragments of digital silence that a
//   monitor delivers meanwhile are dropped unread (the next packet size is then 0). No
//   server is ever started as a side effect (no autospawn) and no call waits longer than the
//   bound of one server round trip (connecting included); GetNextPacketSize and GetBuffer never
//   wait for the server at all.
// - fake backend (platform/audio/audio_fake.h): scripted endpoints, packets and failures, for tests;
//   selected by PELLIX_AUDIO=fake, it plays a scripted stand-in as the default endpoint.
// PELLIX_AUDIO=fake selects the fake at start; tests use platform::audio::SelectBackend.
//
// Objects are reference counted: a caller that receives an interface pointer owns one reference
// and gives it back with Release. Memory returned by GetMixFormat and strings in a PROPVARIANT
// are freed with CoTaskMemFree / PropVariantClear. All calls may be made from any thread; one
// object is used by one thread at a time.
#pragma once

#include <cstdint>

#include "platform/win/wintypes.h"

// ---------------------------------------------------------------------------------------------
// Results.

// S_OK and E_FAIL: platform/win/wintypes.h.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
// HRESULT_FROM_WIN32(ERROR_NOT_FOUND): no default endpoint of that data flow and role.
inline constexpr HRESULT E_NOTFOUND = static_cast<HRESULT>(0x80070490);
inline constexpr HRESULT AUDCLNT_E_NOT_INITIALIZED = static_cast<HRESULT>(0x88890001);
inline constexpr HRESULT AUDCLNT_E_ALREADY_INITIALIZED = static_cast<HRESULT>(0x88890002);
inline constexpr HRESULT AUDCLNT_E_DEVICE_INVALIDATED = static_cast<HRESULT>(0x88890004);
inline constexpr HRESULT AUDCLNT_E_NOT_STOPPED = static_cast<HRESULT>(0x88890005);
inline constexpr HRESULT AUDCLNT_E_OUT_OF_ORDER = static_cast<HRESULT>(0x88890007);
inline constexpr HRESULT AUDCLNT_E_UNSUPPORTED_FORMAT = static_cast<HRESULT>(0x88890008);
inline constexpr HRESULT AUDCLNT_E_SERVICE_NOT_RUNNING = static_cast<HRESULT>(0x88890010);
inline constexpr HRESULT AUDCLNT_S_BUFFER_EMPTY = 0x08890001;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// ---------------------------------------------------------------------------------------------
// Identifiers and formats.

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};
  friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

inline constexpr WORD WAVE_FORMAT_PCM = 0x0001;
inline constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 0x0003;
inline constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// The sub-formats of WAVE_FORMAT_EXTENSIBLE (the wave format tag in the first field).
inline constexpr GUID KSDATAFORMAT_SUBTYPE_PCM = {0x00000001, 0x0000, 0x0010,
                                                  {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
inline constexpr GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT = {0x00000003, 0x0000, 0x0010,
                                                         {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

#pragma pack(push, 1)
// 18 bytes; cbSize extra bytes follow (22 for WAVEFORMATEXTENSIBLE).
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
struct WAVEFORMATEXTENSIBLE {
  WAVEFORMATEX Format;
  union {
    WORD wValidBitsPerSample;
    WORD wSamplesPerBlock;
    WORD wReserved;
  } Samples;
  DWORD dwChannelMask;
  GUID SubFormat;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);
using PWAVEFORMATEX = WAVEFORMATEX*;

// 100-nanosecond units.
using REFERENCE_TIME = LONGLONG;

// ---------------------------------------------------------------------------------------------
// COM basics.

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_ALL = 0x17;
inline constexpr DWORD STGM_READ = 0x0;

// Per-thread initialisation has nothing to set up here; the calls exist for the callers' sake.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* block);

struct IUnknown {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

// Properties (only the friendly name is offered).
struct PROPERTYKEY {
  GUID fmtid;
  DWORD pid;
  friend bool operator==(const PROPERTYKEY&, const PROPERTYKEY&) = default;
};
inline constexpr PROPERTYKEY PKEY_Device_FriendlyName = {
    {0x7e1a0c42, 0x5c6b, 0x4d21, {0x9a, 0x70, 0x21, 0x50, 0x45, 0x58, 0x49, 0x10}}, 14};

using VARTYPE = USHORT;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_LPWSTR = 31;
struct PROPVARIANT {
  VARTYPE vt = VT_EMPTY;
  LPWSTR pwszVal = nullptr;  // VT_LPWSTR: owned, freed by PropVariantClear
};
void PropVariantInit(PROPVARIANT* value);
HRESULT PropVariantClear(PROPVARIANT* value);

struct IPropertyStore : IUnknown {
  virtual HRESULT GetValue(const PROPERTYKEY& key, PROPVARIANT* value) = 0;
};

// ---------------------------------------------------------------------------------------------
// Endpoints and clients.

enum EDataFlow { eRender = 0, eCapture = 1, eAll = 2 };
enum ERole { eConsole = 0, eMultimedia = 1, eCommunications = 2 };

enum AUDCLNT_SHAREMODE { AUDCLNT_SHAREMODE_SHARED = 0, AUDCLNT_SHAREMODE_EXCLUSIVE = 1 };
inline constexpr DWORD AUDCLNT_STREAMFLAGS_LOOPBACK = 0x00020000;
inline constexpr DWORD AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY = 0x1;
// The packet is silence (its data pointer may be null and is not to be read).
inline constexpr DWORD AUDCLNT_BUFFERFLAGS_SILENT = 0x2;

struct IAudioCaptureClient : IUnknown {
  // The packet stays valid until ReleaseBuffer. A packet with AUDCLNT_BUFFERFLAGS_SILENT set is
  // silence and its data pointer may be null. No packet: AUDCLNT_S_BUFFER_EMPTY with 0 frames.
  virtual HRESULT GetBuffer(BYTE** data, UINT* frames, DWORD* flags, ULONGLONG* devicePosition,
                            ULONGLONG* qpcPosition) = 0;
  virtual HRESULT ReleaseBuffer(UINT framesRead) = 0;
  // Frames in the next packet, 0 when none waits.
  virtual HRESULT GetNextPacketSize(UINT* frames) = 0;
};

struct IAudioClient : IUnknown {
  virtual HRESULT Initialize(AUDCLNT_SHAREMODE shareMode, DWORD streamFlags, REFERENCE_TIME bufferDuration,
                             REFERENCE_TIME periodicity, const WAVEFORMATEX* format, const GUID* sessionGuid) = 0;
  virtual HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod, REFERENCE_TIME* minimumPeriod) = 0;
  // *format is allocated with CoTaskMemAlloc (18 + cbSize bytes).
  virtual HRESULT GetMixFormat(WAVEFORMATEX** format) = 0;
  // IID_IAudioCaptureClient after Initialize.
  virtual HRESULT GetService(REFIID iid, void** service) = 0;
  virtual HRESULT Start() = 0;
  virtual HRESULT Stop() = 0;
};

struct IMMDevice : IUnknown {
  // IID_IAudioClient.
  virtual HRESULT Activate(REFIID iid, DWORD clsCtx, void* activationParams, void** object) = 0;
  virtual HRESULT OpenPropertyStore(DWORD access, IPropertyStore** store) = 0;
};

struct IMMDeviceEnumerator : IUnknown {
  // E_NOTFOUND when the server has no such endpoint; AUDCLNT_E_SERVICE_NOT_RUNNING when no sound
  // server answers.
  virtual HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** endpoint) = 0;
};

inline constexpr CLSID CLSID_MMDeviceEnumerator = {0x7e1a0c42, 0x5c6b, 0x4d21, {0x9a, 0x70, 0x21, 0x50, 0x45, 0x58, 0x49, 0x01}};
inline constexpr IID IID_IMMDeviceEnumerator = {0x7e1a0c42, 0x5c6b, 0x4d21, {0x9a, 0x70, 0x21, 0x50, 0x45, 0x58, 0x49, 0x02}};
inline constexpr IID IID_IAudioClient = {0x7e1a0c42, 0x5c6b, 0x4d21, {0x9a, 0x70, 0x21, 0x50, 0x45, 0x58, 0x49, 0x03}};
inline constexpr IID IID_IAudioCaptureClient = {0x7e1a0c42, 0x5c6b, 0x4d21, {0x9a, 0x70, 0x21, 0x50, 0x45, 0x58, 0x49, 0x04}};

// CLSID_MMDeviceEnumerator / IID_IMMDeviceEnumerator: an enumerator of the selected backend.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsCtx, REFIID iid, void** object);

// The multimedia class scheduler: nothing to register here. Returns a non-null token.
HANDLE AvSetMmThreadCharacteristicsW(LPCWSTR taskName, DWORD* taskIndex);
BOOL AvRevertMmThreadCharacteristics(HANDLE token);

namespace platform::audio {

enum class Backend { Pulse, Fake };
// The selected backend; the first call selects it from the environment unless SelectBackend did.
Backend CurrentBackend();
void SelectBackend(Backend backend);
// Selects the backend that PELLIX_AUDIO names, as at start: "fake" the fake backend with its
// stand-in (fake::AddStandIn) added to its script, anything else the sound server.
void SelectBackendFromEnvironment();

}  // namespace platform::audio
