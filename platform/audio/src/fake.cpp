/*
 * Plays scripted endpoints through the audio interfaces. An enumerator hands out a device for the
 * default endpoint, the device a client, and the client, once initialized, a capture client that
 * shares its Stream and takes packets from the endpoint's queue. One mutex guards script,
 * endpoints and streams; functions with Locked in their name expect it to be held. It is not
 * recursive, and FakeObject takes it on construction and destruction, so no such object may be
 * created or destroyed under it. A removed endpoint's state lives on, marked as not present, for
 * the objects that still hold it.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/audio/audio_fake.h"
#include "platform/audio/src/backend.h"
#include "platform/win/winclock.h"

namespace platform::audio::fake {
namespace {

struct Packet {
  std::vector<std::int16_t> samples;  // empty for a hole
  UINT frames = 0;
  DWORD flags = 0;
};

// Packets and source position belong to the endpoint and not to a stream, so several streams of
// one endpoint draw from the same queue.
struct EndpointState {
  Endpoint spec;
  // Cleared on removal and by Reset. Adding the id again then builds a new state, so streams of
  // the old one stay invalidated.
  bool present = true;
  std::deque<Packet> packets;
  Source source;
  std::uint64_t sourcePosition = 0;  // frames made by the source so far
};

struct Failure {
  HRESULT hr = S_OK;
  int remaining = 0;  // < 0: always
};

struct Script {
  std::mutex mutex;
  bool serverRunning = true;
  std::map<std::wstring, std::shared_ptr<EndpointState>> endpoints;
  // Looked up at each request, so it may name an endpoint that is added later.
  std::wstring defaultId;
  Failure failures[static_cast<int>(Step::kCount)];
  int calls[static_cast<int>(Step::kCount)] = {};
  int liveObjects = 0;
  int runningStreams = 0;
  std::vector<BYTE> lastFormat;
  std::wstring lastEndpoint;
};

Script& S() {
  static auto* s = new Script;  // never destroyed: objects may be released during static teardown
  return *s;
}

// Counts the call and answers an injected failure. Script mutex held.
HRESULT StepLocked(Step step) {
  const int i = static_cast<int>(step);
  // Counted before the failure is looked up, so failed calls show in Calls too. After Fail(step,
  // hr, 2) two calls return hr and the third passes; a negative count is never lowered.
  ++S().calls[i];
  Failure& f = S().failures[i];
  if (f.remaining == 0) return S_OK;
  if (f.remaining > 0) --f.remaining;
  return f.hr;
}

// For callers that go on to create an object and so must not keep the mutex.
HRESULT CountStep(Step step) {
  std::lock_guard lock(S().mutex);
  return StepLocked(step);
}

std::shared_ptr<EndpointState> FindLocked(const std::wstring& id) {
  auto it = S().endpoints.find(id);
  return it == S().endpoints.end() ? nullptr : it->second;
}

// Keeps the count behind LiveObjects. Property stores are not built on this class and so are not
// counted.
template <class Interface>
class FakeObject : public detail::RefCounted<Interface> {
 public:
  FakeObject() {
    std::lock_guard lock(S().mutex);
    ++S().liveObjects;
  }
  // A derived destructor's lock ends with its body, before this one takes the mutex.
  ~FakeObject() override {
    std::lock_guard lock(S().mutex);
    --S().liveObjects;
  }
};

// What a client and its capture client share.
struct Stream {
  std::shared_ptr<EndpointState> endpoint;
  WORD blockAlign = 0;
  bool started = false;
  bool holding = false;  // a packet is out between GetBuffer and ReleaseBuffer
  // Clock reading at the latest Start; the frames due from a paced source are counted from it.
  std::uint64_t startMs = 0;
};

class FakeCaptureClient final : public FakeObject<IAudioCaptureClient> {
 public:
  explicit FakeCaptureClient(std::shared_ptr<Stream> stream) : m_stream(std::move(stream)) {}

  // May itself add the packet it reports; the GetBuffer that follows then finds the queue filled
  // and hands out that same packet.
  HRESULT GetNextPacketSize(UINT* frames) override {
    if (!frames) return E_POINTER;
    *frames = 0;
    std::lock_guard lock(S().mutex);
    if (const HRESULT hr = StepLocked(Step::GetNextPacketSize); FAILED(hr)) return hr;
    if (!m_stream->endpoint->present) return AUDCLNT_E_DEVICE_INVALIDATED;
    // A stopped stream reports 0 even when packets are queued; they wait for the next start.
    if (!m_stream->started) return S_OK;
    MakeDuePacketLocked();
    if (!m_stream->endpoint->packets.empty()) *frames = m_stream->endpoint->packets.front().frames;
    return S_OK;
  }

  // Lends the front packet without removing it. AUDCLNT_S_BUFFER_EMPTY is a success code, so a
  // caller that tests only FAILED would take an empty queue for a packet.
  HRESULT GetBuffer(BYTE** data, UINT* frames, DWORD* flags, ULONGLONG* devicePosition, ULONGLONG* qpc) override {
    if (!data || !frames || !flags) return E_POINTER;
    *data = nullptr;
    *frames = 0;
    *flags = 0;
    if (devicePosition) *devicePosition = 0;
    if (qpc) *qpc = 0;
    std::lock_guard lock(S().mutex);
    if (const HRESULT hr = StepLocked(Step::GetBuffer); FAILED(hr)) return hr;
    auto& ep = *m_stream->endpoint;
    if (!ep.present) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (m_stream->holding) return AUDCLNT_E_OUT_OF_ORDER;
    if (!m_stream->started) return AUDCLNT_S_BUFFER_EMPTY;
    MakeDuePacketLocked();
    if (ep.packets.empty()) return AUDCLNT_S_BUFFER_EMPTY;
    Packet& p = ep.packets.front();
    // The samples' storage does not move while the packet stays at the front of the queue.
    *data = p.samples.empty() ? nullptr : reinterpret_cast<BYTE*>(p.samples.data());
    *frames = p.frames;
    *flags = p.flags;
    m_stream->holding = true;
    return S_OK;
  }

  HRESULT ReleaseBuffer(UINT framesRead) override {
    std::lock_guard lock(S().mutex);
    // An injected failure leaves the packet out, and GetBuffer answers AUDCLNT_E_OUT_OF_ORDER
    // until a release succeeds.
    if (const HRESULT hr = StepLocked(Step::ReleaseBuffer); FAILED(hr)) return hr;
    if (!m_stream->holding) return AUDCLNT_E_OUT_OF_ORDER;
    m_stream->holding = false;
    auto& packets = m_stream->endpoint->packets;
    // A non-zero count consumes the whole packet, however small it is; 0 keeps the packet at the
    // front to be read again.
    if (framesRead != 0 && !packets.empty()) packets.pop_front();
    return S_OK;
  }

 private:
  // A paced source adds one period's packet per period of the clock since the start.
  void MakeDuePacketLocked() {
    auto& ep = *m_stream->endpoint;
    // Waits for an empty queue, so packets already queued go first and the source never builds up
    // a backlog of its own.
    if (!ep.source || !ep.packets.empty()) return;
    // The period is in units of 100 ns: 48000 * 100000 / 10000000 = 480 frames for 10 ms.
    const UINT periodFrames = static_cast<UINT>(ep.spec.sampleRate * ep.spec.defaultPeriod / 10000000);
    if (periodFrames == 0) return;
    const std::uint64_t elapsedMs = platform::Clock::NowMs() - m_stream->startMs;
    // At 9 ms 432 frames are due, too few for a first packet of 480; at 10 ms it is ready. A
    // reader that comes at 25 ms finds 1200 due and can take two packets in a row, while the third
    // needs 1440.
    const std::uint64_t due = elapsedMs * ep.spec.sampleRate / 1000;
    if (due < ep.sourcePosition + periodFrames) return;
    Packet p;
    p.frames = periodFrames;
    p.samples.assign(static_cast<std::size_t>(periodFrames) * ep.spec.channels, 0);
    // Runs with the mutex held, so a source must not call functions that lock the script. The
    // buffer starts zeroed, so samples the source leaves alone are silence.
    ep.source(ep.sourcePosition, p.samples.data(), periodFrames, ep.spec.channels);
    ep.sourcePosition += periodFrames;
    ep.packets.push_back(std::move(p));
  }

  std::shared_ptr<Stream> m_stream;
};

class FakeClient final : public FakeObject<IAudioClient> {
 public:
  explicit FakeClient(std::shared_ptr<EndpointState> endpoint) : m_endpoint(std::move(endpoint)) {}
  ~FakeClient() override {
    std::lock_guard lock(S().mutex);
    // Covers a client released without Stop; after a Stop the count has already been lowered.
    if (m_stream && m_stream->started) --S().runningStreams;
  }

  HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME, REFERENCE_TIME, const WAVEFORMATEX* format,
                     const GUID*) override {
    std::lock_guard lock(S().mutex);
    if (const HRESULT hr = StepLocked(Step::Initialize); FAILED(hr)) return hr;
    // m_stream is set only after the checks have passed, so a refused Initialize may be tried
    // again.
    if (m_stream) return AUDCLNT_E_ALREADY_INITIALIZED;
    if (!m_endpoint->present) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (mode != AUDCLNT_SHAREMODE_SHARED || !(flags & AUDCLNT_STREAMFLAGS_LOOPBACK)) return E_INVALIDARG;
    if (const HRESULT hr = detail::CheckCaptureFormat(format); FAILED(hr)) return hr;
    // No conversion takes place: packets are handed out as queued, so the caller must ask for the
    // endpoint's own rate and channel count.
    if (format->nChannels != m_endpoint->spec.channels || format->nSamplesPerSec != m_endpoint->spec.sampleRate)
      return AUDCLNT_E_UNSUPPORTED_FORMAT;
    m_stream = std::make_shared<Stream>();
    m_stream->endpoint = m_endpoint;
    m_stream->blockAlign = format->nBlockAlign;
    const auto* bytes = reinterpret_cast<const BYTE*>(format);
    // Takes the cbSize bytes behind the header too, so LastFormat also shows an extensible
    // sub-format.
    S().lastFormat.assign(bytes, bytes + sizeof(WAVEFORMATEX) + format->cbSize);
    S().lastEndpoint = m_endpoint->spec.id;
    return S_OK;
  }

  HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod, REFERENCE_TIME* minimumPeriod) override {
    std::lock_guard lock(S().mutex);
    if (const HRESULT hr = StepLocked(Step::GetDevicePeriod); FAILED(hr)) return hr;
    if (defaultPeriod) *defaultPeriod = m_endpoint->spec.defaultPeriod;
    if (minimumPeriod) *minimumPeriod = m_endpoint->spec.defaultPeriod / 3;
    return S_OK;
  }

  HRESULT GetMixFormat(WAVEFORMATEX** format) override {
    if (!format) return E_POINTER;
    *format = nullptr;
    std::lock_guard lock(S().mutex);
    if (const HRESULT hr = StepLocked(Step::GetMixFormat); FAILED(hr)) return hr;
    const Endpoint& e = m_endpoint->spec;
    WAVEFORMATEX* f = detail::MakeFloatMixFormat(e.sampleRate, e.channels);
    if (!f) return E_OUTOFMEMORY;
    // The script may offer any other tag, sub-format or sample width.
    f->wFormatTag = e.formatTag;
    f->wBitsPerSample = e.bitsPerSample;
    // Recomputed for the scripted width: 16-bit stereo at 48000 Hz gives 4 bytes a frame and
    // 192000 a second.
    f->nBlockAlign = static_cast<WORD>(e.channels * e.bitsPerSample / 8);
    f->nAvgBytesPerSec = e.sampleRate * f->nBlockAlign;
    // In bounds for every tag, since MakeFloatMixFormat allocates the extensible size.
    auto* x = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(f);
    x->Samples.wValidBitsPerSample = e.bitsPerSample;
    x->SubFormat = e.subFormat;
    if (e.formatTag != WAVE_FORMAT_EXTENSIBLE) f->cbSize = 0;
    *format = f;
    return S_OK;
  }

  // The capture client gets the Stream itself, so Start and Stop on this client take effect there
  // at once, and the Stream lasts until both have let go of it.
  HRESULT GetService(REFIID iid, void** service) override {
    if (!service) return E_POINTER;
    *service = nullptr;
    {
      std::lock_guard lock(S().mutex);
      if (const HRESULT hr = StepLocked(Step::GetService); FAILED(hr)) return hr;
      if (!m_stream) return AUDCLNT_E_NOT_INITIALIZED;
    }
    if (!(iid == IID_IAudioCaptureClient)) return E_NOINTERFACE;
    *service = static_cast<IAudioCaptureClient*>(new FakeCaptureClient(m_stream));
    return S_OK;
  }

  HRESULT Start() override {
    std::lock_guard lock(S().mutex);
    if (const HRESULT hr = StepLocked(Step::Start); FAILED(hr)) return hr;
    if (!m_stream) return AUDCLNT_E_NOT_INITIALIZED;
    if (m_stream->started) return AUDCLNT_E_NOT_STOPPED;
    if (!m_endpoint->present) return AUDCLNT_E_DEVICE_INVALIDATED;
    m_stream->started = true;
    m_stream->startMs = platform::Clock::NowMs();
    // Goes back together with the clock. If only startMs were renewed after one second of play,
    // the position would still be 48000 and the source would stay silent for another second.
    m_endpoint->sourcePosition = 0;
    ++S().runningStreams;
    return S_OK;
  }

  HRESULT Stop() override {
    std::lock_guard lock(S().mutex);
    if (const HRESULT hr = StepLocked(Step::Stop); FAILED(hr)) return hr;
    if (!m_stream) return AUDCLNT_E_NOT_INITIALIZED;
    // Returns before the running count, which a second Stop would otherwise lower twice.
    if (!m_stream->started) return S_FALSE;
    m_stream->started = false;
    --S().runningStreams;
    return S_OK;
  }

 private:
  std::shared_ptr<EndpointState> m_endpoint;
  std::shared_ptr<Stream> m_stream;
};

class FakeDevice final : public FakeObject<IMMDevice> {
 public:
  explicit FakeDevice(std::shared_ptr<EndpointState> endpoint) : m_endpoint(std::move(endpoint)) {}

  HRESULT Activate(REFIID iid, DWORD, void*, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (const HRESULT hr = CountStep(Step::Activate); FAILED(hr)) return hr;
    if (!(iid == IID_IAudioClient)) return E_NOINTERFACE;
    {
      std::lock_guard lock(S().mutex);
      if (!m_endpoint->present) return AUDCLNT_E_DEVICE_INVALIDATED;
    }
    *object = static_cast<IAudioClient*>(new FakeClient(m_endpoint));
    return S_OK;
  }

  HRESULT OpenPropertyStore(DWORD, IPropertyStore** store) override {
    if (!store) return E_POINTER;
    *store = nullptr;
    if (const HRESULT hr = CountStep(Step::OpenPropertyStore); FAILED(hr)) return hr;
    // Held by the lambda, so the store still works after the device is released. Name and presence
    // are looked up at each read.
    std::shared_ptr<EndpointState> endpoint = m_endpoint;
    *store = detail::MakePropertyStore([endpoint](std::wstring* name) {
      std::lock_guard lock(S().mutex);
      // Reached for the friendly name only; the store answers other keys itself, so they are
      // neither counted nor failed.
      if (const HRESULT hr = StepLocked(Step::GetValue); FAILED(hr)) return hr;
      if (!endpoint->present) return AUDCLNT_E_DEVICE_INVALIDATED;
      *name = endpoint->spec.friendlyName;
      return S_OK;
    });
    return S_OK;
  }

 private:
  std::shared_ptr<EndpointState> m_endpoint;
};

class FakeEnumerator final : public FakeObject<IMMDeviceEnumerator> {
 public:
  HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole, IMMDevice** endpoint) override {
    if (!endpoint) return E_POINTER;
    *endpoint = nullptr;
    std::shared_ptr<EndpointState> found;
    {
      std::lock_guard lock(S().mutex);
      // An injected failure wins over a stopped server, and that over a missing endpoint. The role
      // plays no part.
      if (const HRESULT hr = StepLocked(Step::DefaultEndpoint); FAILED(hr)) return hr;
      if (!S().serverRunning) return AUDCLNT_E_SERVICE_NOT_RUNNING;
      if (flow != eRender) return E_NOTFOUND;
      found = FindLocked(S().defaultId);
      if (!found || !found->present) return E_NOTFOUND;
    }
    *endpoint = new FakeDevice(found);
    return S_OK;
  }
};

}  // namespace

void Reset() {
  std::lock_guard lock(S().mutex);
  auto& s = S();
  s.serverRunning = true;
  for (auto& [id, ep] : s.endpoints) ep->present = false;  // streams still open see it gone
  s.endpoints.clear();
  s.defaultId.clear();
  for (auto& f : s.failures) f = Failure{};
  // liveObjects and runningStreams are left as they are, because objects that outlive the reset
  // still lower them later.
  std::fill(std::begin(s.calls), std::end(s.calls), 0);
  s.lastFormat.clear();
  s.lastEndpoint.clear();
}

// Affects requests for the default endpoint only; open streams run on.
void SetServerRunning(bool running) {
  std::lock_guard lock(S().mutex);
  S().serverRunning = running;
}

void AddEndpoint(const Endpoint& endpoint) {
  std::lock_guard lock(S().mutex);
  auto& slot = S().endpoints[endpoint.id];
  // An existing state is updated in place, so devices and clients already open see the new spec.
  if (!slot) slot = std::make_shared<EndpointState>();
  slot->spec = endpoint;
  slot->present = true;
}

void RemoveEndpoint(const std::wstring& id) {
  std::lock_guard lock(S().mutex);
  auto it = S().endpoints.find(id);
  if (it == S().endpoints.end()) return;
  it->second->present = false;
  S().endpoints.erase(it);
}

void SetDefault(const std::wstring& id) {
  std::lock_guard lock(S().mutex);
  S().defaultId = id;
}

void Fail(Step step, HRESULT hr, int times) {
  std::lock_guard lock(S().mutex);
  // Replaces what was set for the step, so times = 0 cancels an earlier failure.
  S().failures[static_cast<int>(step)] = Failure{hr, times};
}

void QueuePacket(const std::wstring& id, std::vector<std::int16_t> samples, DWORD flags) {
  std::lock_guard lock(S().mutex);
  auto ep = FindLocked(id);
  // Packets for an unknown id are dropped, so the endpoint must be added first.
  if (!ep) return;
  Packet p;
  // 960 samples on a stereo endpoint make 480 frames. The maximum keeps a channel count of 0 from
  // dividing by zero.
  p.frames = static_cast<UINT>(samples.size() / std::max<WORD>(ep->spec.channels, 1));
  p.samples = std::move(samples);
  p.flags = flags;
  ep->packets.push_back(std::move(p));
}

void QueueSilentHole(const std::wstring& id, UINT frames) {
  std::lock_guard lock(S().mutex);
  if (auto ep = FindLocked(id)) ep->packets.push_back(Packet{{}, frames, AUDCLNT_BUFFERFLAGS_SILENT});
}

void SetSource(const std::wstring& id, Source source) {
  std::lock_guard lock(S().mutex);
  if (auto ep = FindLocked(id)) {
    ep->source = std::move(source);
    // The new source begins at frame 0. On a stream already running, it is then asked for the
    // frames since that stream's start.
    ep->sourcePosition = 0;
  }
}

// Each sample follows from its absolute frame number, so cutting the signal into packets of
// another size changes nothing. The rate must not be 0.
void StandInSamples(std::uint64_t position, std::int16_t* samples, UINT frames, WORD channels, DWORD rate) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kBeatSeconds = 0.5, kHitSeconds = 0.15, kDecaySeconds = 0.04, kKickHz = 80;
  constexpr double kSweepSeconds = 4, kSweepFromHz = 150, kSweepToHz = 6000;
  // ln(6000 / 150) is about 3.69. The sweep's frequency grows 40-fold in 4 s and passes about 949
  // Hz halfway.
  const double glide = std::log(kSweepToHz / kSweepFromHz);
  for (UINT f = 0; f < frames; ++f) {
    const std::uint64_t n = position + f;
    const double t = static_cast<double>(n) / rate;
    // At 48000 Hz, frame 24000 gives t = 0.5 and so 0 here: the next hit begins.
    const double intoBeat = std::fmod(t, kBeatSeconds);
    double beat = 0;
    if (intoBeat < kHitSeconds) {
      // Noise from the frame number alone, so that the signal is the same in every run.
      std::uint64_t x = n * 0x9E3779B97F4A7C15ull;
      x ^= x >> 29;
      x *= 0xBF58476D1CE4E5B9ull;
      x ^= x >> 32;
      // Maps the low 16 bits, 0 to 65535, onto -1 to 1.
      const double noise = static_cast<double>(x & 0xFFFF) / 32767.5 - 1;
      // When the hit is cut off at 150 ms the envelope is down to exp(-3.75), about 0.02, so the
      // step is small.
      beat = std::exp(-intoBeat / kDecaySeconds) * (0.6 * std::sin(2 * kPi * kKickHz * intoBeat) + 0.4 * noise);
    }
    // An exponential glide: the phase is the integral of its frequency.
    const double intoSweep = std::fmod(t, kSweepSeconds);
    const double phase =
        2 * kPi * kSweepFromHz * kSweepSeconds / glide * (std::exp(glide * intoSweep / kSweepSeconds) - 1);
    const double value = 0.7 * beat + 0.25 * std::sin(phase);
    // Beat and sweep together reach at most 0.7 + 0.25 = 0.95, about 31129, which leaves room
    // below full scale.
    const auto sample = static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767));
    std::fill_n(samples + static_cast<std::size_t>(f) * channels, channels, sample);
  }
}

void AddStandIn() {
  Endpoint standIn;
  standIn.id = kStandInId;
  standIn.friendlyName = L"Scripted stand-in";
  // Comes before SetSource, which ignores an unknown id.
  AddEndpoint(standIn);
  SetDefault(standIn.id);
  const DWORD rate = standIn.sampleRate;
  // The rate is captured by copy, since the source outlives this call.
  SetSource(standIn.id, [rate](std::uint64_t position, std::int16_t* samples, UINT frames, WORD channels) {
    StandInSamples(position, samples, frames, channels, rate);
  });
}

int Calls(Step step) {
  std::lock_guard lock(S().mutex);
  return S().calls[static_cast<int>(step)];
}

int LiveObjects() {
  std::lock_guard lock(S().mutex);
  return S().liveObjects;
}

int RunningStreams() {
  std::lock_guard lock(S().mutex);
  return S().runningStreams;
}

std::vector<BYTE> LastFormat() {
  std::lock_guard lock(S().mutex);
  return S().lastFormat;
}

std::wstring LastEndpoint() {
  std::lock_guard lock(S().mutex);
  return S().lastEndpoint;
}

// Includes a packet that is out between GetBuffer and ReleaseBuffer. A paced source's packet
// appears only once a reader has asked for it.
std::size_t QueuedPackets(const std::wstring& id) {
  std::lock_guard lock(S().mutex);
  auto ep = FindLocked(id);
  return ep ? ep->packets.size() : 0;
}

}  // namespace platform::audio::fake

namespace platform::audio::detail {

// The caller owns the one reference the object starts with.
HRESULT CreateFakeEnumerator(IMMDeviceEnumerator** out) {
  *out = new fake::FakeEnumerator;
  return S_OK;
}

}  // namespace platform::audio::detail
