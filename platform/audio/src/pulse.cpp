// The PulseAudio backend. Every libpulse call of the process runs under one mutex on a mainloop
// of ours that is only iterated inside these calls: there is no thread of libpulse's, nothing
// waits past the round-trip bound, and data reaches a stream when its reader looks for it.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/src/backend.h"
#include "platform/win/winshell.h"

namespace platform::audio::detail {
namespace {

// Bound of connecting and of one request to the server.
constexpr std::chrono::milliseconds kRoundTrip{1000};
// A capture fragment: about one device period.
constexpr REFERENCE_TIME kDevicePeriod = 100000;  // 10 ms
constexpr pa_usec_t kFragmentUs = 10000;

std::mutex& PulseMutex() {
  static auto* m = new std::mutex;
  return *m;
}

struct Connection {
  pa_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {  // pulse mutex held by whoever lets the last reference go
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop) pa_mainloop_free(loop);
  }
  bool Ready() const { return context && pa_context_get_state(context) == PA_CONTEXT_READY; }
};

std::shared_ptr<Connection>& Current() {  // pulse mutex held
  static auto* c = new std::shared_ptr<Connection>;
  return *c;
}

// Dispatches what is ready now, without waiting.
void Pump(Connection& c) {
  for (int i = 0; i < 64 && pa_mainloop_iterate(c.loop, 0, nullptr) > 0; ++i) {
  }
}

// Runs the loop until done() holds; false when the bound passes or the context fails first.
template <class Done>
bool RunUntil(Connection& c, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kRoundTrip;
  while (!done()) {
    const pa_context_state_t state = pa_context_get_state(c.context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) return false;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pa_mainloop_prepare(c.loop, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(c.loop) < 0 ||
        pa_mainloop_dispatch(c.loop) < 0)
      return false;
  }
  return true;
}

// The connection to the server, made anew when there is none or it has failed. Never starts a
// server. Pulse mutex held.
std::shared_ptr<Connection> ConnectLocked() {
  auto& current = Current();
  if (current) {
    Pump(*current);
    if (current->Ready()) return current;
    current.reset();
  }
  auto c = std::make_shared<Connection>();
  c->loop = pa_mainloop_new();
  if (!c->loop) return nullptr;
  c->context = pa_context_new(pa_mainloop_get_api(c->loop), "Pellix");
  if (!c->context) return nullptr;
  if (pa_context_connect(c->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
  if (!RunUntil(*c, [&] { return c->Ready(); })) return nullptr;
  current = c;
  return c;
}

struct SinkInfo {
  std::string name;
  std::string monitor;
  std::wstring description;
  std::uint32_t rate = 0;
  std::uint8_t channels = 0;
};

// One request with its completion flag; the callbacks see only this block.
struct SinkQuery {
  bool done = false;
  bool found = false;
  SinkInfo info;
};

void OnSinkInfo(pa_context*, const pa_sink_info* i, int eol, void* user) {
  auto* q = static_cast<SinkQuery*>(user);
  if (eol != 0) {
    q->done = true;
    return;
  }
  if (!i || q->found) return;
  q->found = true;
  q->info.name = i->name ? i->name : "";
  q->info.monitor = i->monitor_source_name ? i->monitor_source_name : "";
  q->info.description = platform::FromUtf8(i->description ? i->description : (i->name ? i->name : ""));
  q->info.rate = i->sample_spec.rate;
  q->info.channels = i->sample_spec.channels;
}

// S_OK, E_NOTFOUND (no such sink), or AUDCLNT_E_SERVICE_NOT_RUNNING. Pulse mutex held.
HRESULT QuerySinkLocked(Connection& c, const std::string& name, SinkInfo* out) {
  SinkQuery q;
  pa_operation* op = pa_context_get_sink_info_by_name(c.context, name.c_str(), OnSinkInfo, &q);
  if (!op) return E_NOTFOUND;
  const bool answered = RunUntil(c, [&] { return q.done; });
  if (!answered) pa_operation_cancel(op);  // the callbacks must not reach q after this
  pa_operation_unref(op);
  if (!answered) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  if (!q.found || q.info.monitor.empty()) return E_NOTFOUND;
  *out = q.info;
  return S_OK;
}

struct ServerQuery {
  bool done = false;
  std::string defaultSink;
};

void OnServerInfo(pa_context*, const pa_server_info* i, void* user) {
  auto* q = static_cast<ServerQuery*>(user);
  if (i && i->default_sink_name) q->defaultSink = i->default_sink_name;
  q->done = true;
}

HRESULT QueryDefaultSinkLocked(SinkInfo* out) {
  auto c = ConnectLocked();
  if (!c) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  ServerQuery q;
  pa_operation* op = pa_context_get_server_info(c->context, OnServerInfo, &q);
  if (!op) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  const bool answered = RunUntil(*c, [&] { return q.done; });
  if (!answered) pa_operation_cancel(op);
  pa_operation_unref(op);
  if (!answered) return AUDCLNT_E_SERVICE_NOT_RUNNING;
  if (q.defaultSink.empty()) return E_NOTFOUND;
  return QuerySinkLocked(*c, q.defaultSink, out);
}

// A record stream of a sink's monitor. Lives while a client or a capture client holds it.
bool IsSilence(const std::uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (bytes[i]) return false;
  return true;
}

struct PulseStream {
  std::shared_ptr<Connection> connection;
  pa_stream* stream = nullptr;
  WORD blockAlign = 0;
  bool holding = false;  // a fragment is peeked and not yet dropped
  PulseStream() = default;
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;
  ~PulseStream() {
    std::lock_guard lock(PulseMutex());
    if (stream) {
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    connection.reset();
  }
  // Pulse mutex held.
  bool Healthy() const {
    return connection->Ready() && stream && pa_stream_get_state(stream) == PA_STREAM_READY;
  }
};

class PulseCaptureClient final : public RefCounted<IAudioCaptureClient> {
 public:
  explicit PulseCaptureClient(std::shared_ptr<PulseStream> stream) : m_stream(std::move(stream)) {}

  HRESULT GetNextPacketSize(UINT* frames) override {
    if (!frames) return E_POINTER;
    *frames = 0;
    std::lock_guard lock(PulseMutex());
    PulseStream& s = *m_stream;
    Pump(*s.connection);
    if (!s.Healthy()) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (!s.holding) {
      // A monitor delivers digital silence while nothing plays, where a loopback capture has
      // no packet: fragments of silence (and holes) are dropped here unread.
      for (;;) {
        const void* bytes = nullptr;
        size_t length = 0;
        if (pa_stream_peek(s.stream, &bytes, &length) < 0) return AUDCLNT_E_DEVICE_INVALIDATED;
        if (length == 0) return S_OK;
        if (bytes && !IsSilence(static_cast<const std::uint8_t*>(bytes), length)) break;
        if (pa_stream_drop(s.stream) < 0) return AUDCLNT_E_DEVICE_INVALIDATED;
      }
    }
    const size_t readable = pa_stream_readable_size(s.stream);
    if (readable == static_cast<size_t>(-1)) return AUDCLNT_E_DEVICE_INVALIDATED;
    *frames = static_cast<UINT>(readable / s.blockAlign);
    return S_OK;
  }

  HRESULT GetBuffer(BYTE** data, UINT* frames, DWORD* flags, ULONGLONG* devicePosition, ULONGLONG* qpc) override {
    if (!data || !frames || !flags) return E_POINTER;
    *data = nullptr;
    *frames = 0;
    *flags = 0;
    if (devicePosition) *devicePosition = 0;
    if (qpc) *qpc = 0;
    std::lock_guard lock(PulseMutex());
    PulseStream& s = *m_stream;
    if (s.holding) return AUDCLNT_E_OUT_OF_ORDER;
    if (!s.Healthy()) return AUDCLNT_E_DEVICE_INVALIDATED;
    const void* bytes = nullptr;
    size_t length = 0;
    if (pa_stream_peek(s.stream, &bytes, &length) < 0) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (length == 0) return AUDCLNT_S_BUFFER_EMPTY;
    s.holding = true;
    *frames = static_cast<UINT>(length / s.blockAlign);
    if (bytes) {
      // Valid until pa_stream_drop, which only ReleaseBuffer calls.
      *data = static_cast<BYTE*>(const_cast<void*>(bytes));
    } else {
      *flags = AUDCLNT_BUFFERFLAGS_SILENT;  // a hole in the stream
    }
    return S_OK;
  }

  HRESULT ReleaseBuffer(UINT) override {
    std::lock_guard lock(PulseMutex());
    PulseStream& s = *m_stream;
    if (!s.holding) return AUDCLNT_E_OUT_OF_ORDER;
    s.holding = false;
    // The whole fragment goes, also when the caller read less of it.
    if (pa_stream_drop(s.stream) < 0) return AUDCLNT_E_DEVICE_INVALIDATED;
    return S_OK;
  }

 private:
  std::shared_ptr<PulseStream> m_stream;
};

class PulseClient final : public RefCounted<IAudioClient> {
 public:
  explicit PulseClient(SinkInfo sink) : m_sink(std::move(sink)) {}

  HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME, REFERENCE_TIME, const WAVEFORMATEX* format,
                     const GUID*) override {
    if (m_stream) return AUDCLNT_E_ALREADY_INITIALIZED;
    if (mode != AUDCLNT_SHAREMODE_SHARED || !(flags & AUDCLNT_STREAMFLAGS_LOOPBACK)) return E_INVALIDARG;
    if (const HRESULT hr = CheckCaptureFormat(format); FAILED(hr)) return hr;
    auto stream = std::make_shared<PulseStream>();
    std::lock_guard lock(PulseMutex());
    stream->connection = ConnectLocked();
    if (!stream->connection) return AUDCLNT_E_SERVICE_NOT_RUNNING;
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = format->nSamplesPerSec;
    spec.channels = static_cast<std::uint8_t>(format->nChannels);
    stream->blockAlign = format->nBlockAlign;
    stream->stream = pa_stream_new(stream->connection->context, "Pellix loopback", &spec, nullptr);
    if (!stream->stream) return AUDCLNT_E_UNSUPPORTED_FORMAT;
    pa_buffer_attr attr;
    std::memset(&attr, 0xFF, sizeof attr);  // every field the server's choice ...
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentUs, &spec));  // ... but the fragment
    // Corked until Start; never moved to another source: a sink that goes ends the stream.
    const auto streamFlags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream->stream, m_sink.monitor.c_str(), &attr, streamFlags) < 0)
      return AUDCLNT_E_DEVICE_INVALIDATED;
    pa_stream* s = stream->stream;
    const bool ready = RunUntil(*stream->connection, [s] {
      const pa_stream_state_t st = pa_stream_get_state(s);
      return st == PA_STREAM_READY || st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED;
    });
    if (!ready || pa_stream_get_state(s) != PA_STREAM_READY) return AUDCLNT_E_DEVICE_INVALIDATED;
    m_stream = std::move(stream);
    return S_OK;
  }

  HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod, REFERENCE_TIME* minimumPeriod) override {
    if (defaultPeriod) *defaultPeriod = kDevicePeriod;
    if (minimumPeriod) *minimumPeriod = kDevicePeriod / 3;
    return S_OK;
  }

  HRESULT GetMixFormat(WAVEFORMATEX** format) override {
    if (!format) return E_POINTER;
    *format = MakeFloatMixFormat(m_sink.rate, m_sink.channels);
    return *format ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT GetService(REFIID iid, void** service) override {
    if (!service) return E_POINTER;
    *service = nullptr;
    if (!m_stream) return AUDCLNT_E_NOT_INITIALIZED;
    if (!(iid == IID_IAudioCaptureClient)) return E_NOINTERFACE;
    *service = static_cast<IAudioCaptureClient*>(new PulseCaptureClient(m_stream));
    return S_OK;
  }

  HRESULT Start() override { return Cork(false); }
  HRESULT Stop() override { return Cork(true); }

 private:
  // Asks the server to start or pause the stream; does not wait for its answer.
  HRESULT Cork(bool pause) {
    if (!m_stream) return AUDCLNT_E_NOT_INITIALIZED;
    std::lock_guard lock(PulseMutex());
    if (!m_stream->Healthy()) return AUDCLNT_E_DEVICE_INVALIDATED;
    pa_operation* op = pa_stream_cork(m_stream->stream, pause ? 1 : 0, nullptr, nullptr);
    if (!op) return AUDCLNT_E_DEVICE_INVALIDATED;
    pa_operation_unref(op);
    Pump(*m_stream->connection);
    return S_OK;
  }

  SinkInfo m_sink;
  std::shared_ptr<PulseStream> m_stream;
};

class PulseDevice final : public RefCounted<IMMDevice> {
 public:
  explicit PulseDevice(SinkInfo sink) : m_sink(std::move(sink)) {}

  HRESULT Activate(REFIID iid, DWORD, void*, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IAudioClient)) return E_NOINTERFACE;
    *object = static_cast<IAudioClient*>(new PulseClient(m_sink));
    return S_OK;
  }

  // The name is read from the server on every GetValue: a sink that has gone fails the read.
  HRESULT OpenPropertyStore(DWORD, IPropertyStore** store) override {
    if (!store) return E_POINTER;
    const std::string name = m_sink.name;
    *store = MakePropertyStore([name](std::wstring* out) {
      std::lock_guard lock(PulseMutex());
      auto c = ConnectLocked();
      if (!c) return AUDCLNT_E_SERVICE_NOT_RUNNING;
      SinkInfo info;
      const HRESULT hr = QuerySinkLocked(*c, name, &info);
      if (hr == E_NOTFOUND) return AUDCLNT_E_DEVICE_INVALIDATED;
      if (FAILED(hr)) return hr;
      *out = info.description;
      return S_OK;
    });
    return S_OK;
  }

 private:
  SinkInfo m_sink;
};

class PulseEnumerator final : public RefCounted<IMMDeviceEnumerator> {
 public:
  HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole, IMMDevice** endpoint) override {
    if (!endpoint) return E_POINTER;
    *endpoint = nullptr;
    SinkInfo sink;
    {
      std::lock_guard lock(PulseMutex());
      const HRESULT hr = QueryDefaultSinkLocked(&sink);
      if (FAILED(hr)) return hr;
    }
    if (flow != eRender) return E_NOTFOUND;
    if (sink.rate == 0 || sink.channels == 0) return E_NOTFOUND;
    *endpoint = new PulseDevice(std::move(sink));
    return S_OK;
  }
};

}  // namespace

HRESULT CreatePulseEnumerator(IMMDeviceEnumerator** out) {
  *out = new PulseEnumerator;
  return S_OK;
}

}  // namespace platform::audio::detail
