#include "app/capture/capture_engine.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cwctype>

namespace {

// Ticks without a waiting packet since the last default-device check. Process-wide: a new
// capture thread goes on counting where the last one stopped.
std::atomic<int> g_emptyTicks{0};

// Sub-formats are compared whole; the extensible record is read only when its size says so.
WAVEFORMATEXTENSIBLE* AsExtensible(WAVEFORMATEX* f) {
  if (f->wFormatTag != WAVE_FORMAT_EXTENSIBLE) return nullptr;
  if (f->cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) return nullptr;
  return reinterpret_cast<WAVEFORMATEXTENSIBLE*>(f);
}

bool SameNameIgnoringCase(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
  return *a == *b;
}

HRESULT ReadFriendlyName(IMMDevice* device, PROPVARIANT* name) {
  IPropertyStore* store = nullptr;
  HRESULT hr = device->OpenPropertyStore(STGM_READ, &store);
  if (FAILED(hr)) return hr;
  hr = store->GetValue(PKEY_Device_FriendlyName, name);
  store->Release();
  if (SUCCEEDED(hr) && name->vt != VT_LPWSTR) hr = E_FAIL;
  return hr;
}

// True when the default render endpoint now has another friendly name than the captured one,
// or when the check fails.
bool DefaultDeviceChanged(IMMDevice* captured) {
  IMMDeviceEnumerator* enumerator = nullptr;
  if (FAILED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                              reinterpret_cast<void**>(&enumerator))))
    return true;
  IMMDevice* current = nullptr;
  const HRESULT hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &current);
  enumerator->Release();
  if (FAILED(hr)) return true;
  PROPVARIANT now, ours;
  PropVariantInit(&now);
  PropVariantInit(&ours);
  const bool read = SUCCEEDED(ReadFriendlyName(current, &now)) && SUCCEEDED(ReadFriendlyName(captured, &ours));
  const bool changed = !read || !SameNameIgnoringCase(now.pwszVal, ours.pwszVal);
  PropVariantClear(&now);
  PropVariantClear(&ours);
  current->Release();
  return changed;
}

struct ThreadParams {
  std::shared_ptr<void> startedEvent;
  std::shared_ptr<void> stopEvent;
  HWND window = nullptr;
  IMMDevice* device = nullptr;  // one reference, the thread's
};

unsigned LoopbackCaptureThreadProc(ThreadParams* params) {
  CoInitialize(nullptr);
  const unsigned code =
      LoopbackCaptureThread(params->window, params->device, params->startedEvent.get(), params->stopEvent.get());
  CoUninitialize();
  params->device->Release();
  delete params;
  return code;
}

std::shared_ptr<void> NewManualResetEvent() {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!h) return nullptr;
  return std::shared_ptr<void>(h, [](void* e) { CloseHandle(e); });
}

}  // namespace

bool ForcePcm16(WAVEFORMATEX* format) {
  if (!format) return false;
  if (format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
    format->wFormatTag = WAVE_FORMAT_PCM;
  } else if (WAVEFORMATEXTENSIBLE* x = AsExtensible(format); x && x->SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) {
    x->SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    x->Samples.wValidBitsPerSample = 16;
  } else {
    return false;
  }
  format->wBitsPerSample = 16;
  format->nBlockAlign = static_cast<WORD>(format->nChannels * 2);
  format->nAvgBytesPerSec = format->nBlockAlign * format->nSamplesPerSec;
  return true;
}

MessageWindowClass::MessageWindowClass(LPCWSTR name, MessageWindowProc procedure) : proc(procedure) {
  std::wcsncpy(className, name ? name : L"", 127);
  className[127] = L'\0';
}

HWND MessageWindowClass::Create(void* param) const {
  const MessageWindowProc procedure = proc;
  HWND hwnd = platform::CreateWindowHandle(
      [procedure](HWND h, UINT m, WPARAM w, LPARAM l) { return procedure(h, m, w, l); }, className);
  // What the creation parameter is on WM_NCCREATE: the procedure finds it as the window's data.
  if (hwnd) platform::SetWindowData(hwnd, param);
  return hwnd;
}

MessageWindowClass& CaptureWindowClass() {
  static MessageWindowClass c(L"audio_cpature_message_class", CaptureWndProc);
  return c;
}

LRESULT CaptureWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* engine = static_cast<CaptureEngine*>(platform::GetWindowData(hwnd));
  IPlaybackCaptureEvent* sink = engine ? engine->Sink() : nullptr;
  if (!sink) return 0;
  switch (message) {
    case UWM_CAPTURE_STATE:
      if (wParam == kCaptureStarted) {
        sink->OnCaptureStarted(static_cast<UINT>(lParam));
      } else if (wParam == kCaptureStopped) {
        sink->OnCaptureStopped();
        engine->CloseThreadHandle();
      } else if (wParam == kCaptureError && lParam == 0) {
        sink->OnCaptureError();
      }
      return 0;
    case UWM_CAPTURE_FORMAT:
      sink->OnCaptureFormat(reinterpret_cast<const WAVEFORMATEX*>(lParam));
      return 0;
    case UWM_CAPTURE_DATA:
      sink->OnCaptureData(reinterpret_cast<const std::int16_t*>(lParam), static_cast<UINT>(wParam));
      return 0;
    default:
      return 0;
  }
}

// 1. Activate a client, read the device period and the mix format, make the format 16-bit PCM,
//    make the tick timer. A failure here ends the thread without a message: Start sees it end.
// 2. Set the started event, send the format, initialise the loopback stream, take the capture
//    client, register with the scheduler, arm the timer (half the period, then every half
//    period), start the client, send "started" with the tick in ms.
// 3. On each tick read at most one packet and send it; every 32nd tick without a waiting packet
//    compares the default endpoint's friendly name with the captured one instead of reading.
// 4. Clean up. A thread that set the started event sends "stopped"; then, unless the stop event
//    ended it, "error" last, which makes the UI thread start the capture anew.
unsigned LoopbackCaptureThread(HWND window, IMMDevice* device, HANDLE startedEvent, HANDLE stopEvent) {
  IAudioClient* client = nullptr;
  IAudioCaptureClient* capture = nullptr;
  WAVEFORMATEX* format = nullptr;
  HANDLE timer = nullptr;
  HANDLE task = nullptr;
  bool signalled = false;
  bool clientStarted = false;
  bool stoppedByEvent = false;
  REFERENCE_TIME period = 0;

  if (SUCCEEDED(device->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client))) &&
      SUCCEEDED(client->GetDevicePeriod(&period, nullptr)) && period > 0 && SUCCEEDED(client->GetMixFormat(&format)) &&
      ForcePcm16(format) && (timer = CreateWaitableTimerW(nullptr, FALSE, nullptr)) != nullptr) {
    SetEvent(startedEvent);
    signalled = true;
    SendMessageW(window, UWM_CAPTURE_FORMAT, 0, reinterpret_cast<LPARAM>(format));
    const WORD blockAlign = format->nBlockAlign;
    DWORD taskIndex = 0;
    LARGE_INTEGER due{};
    due.QuadPart = -(period / 2);
    // A device period below 2 ms still ticks every millisecond.
    const LONG tickMs = std::max<LONG>(1, static_cast<LONG>((period / 2) / 10000));
    if (SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 0, 0, format, nullptr)) &&
        SUCCEEDED(client->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&capture))) &&
        (task = AvSetMmThreadCharacteristicsW(L"Capture", &taskIndex)) != nullptr &&
        SetWaitableTimer(timer, &due, tickMs, nullptr, nullptr, FALSE) && SUCCEEDED(client->Start())) {
      clientStarted = true;
      SendMessageW(window, UWM_CAPTURE_STATE, kCaptureStarted, tickMs);
      const HANDLE waits[2] = {stopEvent, timer};
      for (;;) {
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0) {
          stoppedByEvent = true;
          break;
        }
        if (woke != WAIT_OBJECT_0 + 1) {
          SendMessageW(window, UWM_CAPTURE_STATE, kCaptureError, 0);
          break;
        }
        UINT next = 0;
        if (FAILED(capture->GetNextPacketSize(&next))) {
          SendMessageW(window, UWM_CAPTURE_STATE, kCaptureError, 0);
          break;
        }
        if (next == 0) {
          if (g_emptyTicks.load() > 30) {
            g_emptyTicks = 0;
            if (DefaultDeviceChanged(device)) break;
            continue;
          }
          ++g_emptyTicks;
        }
        BYTE* data = nullptr;
        UINT frames = 0;
        DWORD flags = 0;
        if (FAILED(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr))) {
          SendMessageW(window, UWM_CAPTURE_STATE, kCaptureError, 0);
          break;
        }
        if (frames != 0) {
          // A packet marked silent is passed without its data, which may not be there.
          const BYTE* packet = (flags & AUDCLNT_BUFFERFLAGS_SILENT) ? nullptr : data;
          SendMessageW(window, UWM_CAPTURE_DATA, static_cast<WPARAM>(frames) * blockAlign,
                       reinterpret_cast<LPARAM>(packet));
        }
        capture->ReleaseBuffer(frames);
      }
    }
  }

  if (task) AvRevertMmThreadCharacteristics(task);
  if (capture) capture->Release();
  if (format) CoTaskMemFree(format);
  if (timer) {
    CancelWaitableTimer(timer);
    CloseHandle(timer);
  }
  if (clientStarted) client->Stop();
  if (signalled) SendMessageW(window, UWM_CAPTURE_STATE, kCaptureStopped, 0);
  if (client) client->Release();
  if (signalled && !stoppedByEvent) SendMessageW(window, UWM_CAPTURE_STATE, kCaptureError, 0);
  return stoppedByEvent ? 0 : 1;
}

CaptureEngine::~CaptureEngine() {
  if (m_thread) {  // also when Destroy came without Stop
    SetEvent(m_threadStopEvent.get());
    m_stoppedThreads.push_back(m_thread);
    m_thread = nullptr;
  }
  Destroy();
  JoinStoppedThreads();
}

int CaptureEngine::Create(IPlaybackCaptureEvent* sink) {
  if (m_created) return 1;
  Destroy();  // the window, device and events of an earlier run
  m_sink = sink;
  MessageWindowClass& windowClass = CaptureWindowClass();
  if (!windowClass.registered) windowClass.Register();
  m_hwnd = windowClass.Create(this);
  m_device = OpenDefaultRenderDevice();
  m_stopEvent = NewManualResetEvent();
  m_startedEvent = NewManualResetEvent();
  if (!m_hwnd || !m_device || !m_stopEvent || !m_startedEvent) {
    if (m_device || m_lastFailure == CreateFailure::None) m_lastFailure = CreateFailure::Other;
    Destroy();
    return 0;
  }
  m_lastFailure = CreateFailure::None;
  m_created = 1;
  return 1;
}

IMMDevice* CaptureEngine::OpenDefaultRenderDevice() {
  IMMDeviceEnumerator* enumerator = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(&enumerator));
  IMMDevice* device = nullptr;
  if (SUCCEEDED(hr)) {
    hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    enumerator->Release();
  }
  if (hr == AUDCLNT_E_SERVICE_NOT_RUNNING)
    m_lastFailure = CreateFailure::NoServer;
  else if (hr == E_NOTFOUND)
    m_lastFailure = CreateFailure::NoDefaultDevice;
  else if (FAILED(hr))
    m_lastFailure = CreateFailure::Other;
  else
    m_lastFailure = CreateFailure::None;
  return SUCCEEDED(hr) ? device : nullptr;
}

void CaptureEngine::Destroy() {
  if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
  if (m_device) m_device->Release();
  m_device = nullptr;
  m_stopEvent.reset();
  m_startedEvent.reset();
  m_created = 0;
}

int CaptureEngine::Start() {
  if (!m_created) return 0;
  if (m_thread) return 1;
  JoinStoppedThreads();  // past their last message: the earlier window is gone
  auto* params = new ThreadParams{m_startedEvent, m_stopEvent, m_hwnd, m_device};
  m_device->AddRef();
  m_thread = StartThread([params] { return LoopbackCaptureThreadProc(params); });
  m_threadStopEvent = m_stopEvent;
  if (!m_thread) {
    m_device->Release();
    delete params;
    return 0;
  }
  const HANDLE waits[2] = {m_startedEvent.get(), m_thread};
  if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) return 1;
  Stop();
  return 0;
}

void CaptureEngine::Stop() {
  if (m_created && m_stopEvent && m_thread) {
    SetEvent(m_stopEvent.get());
    m_stoppedThreads.push_back(m_thread);
    m_thread = nullptr;
  }
  m_created = 0;
}

void CaptureEngine::CloseThreadHandle() {
  if (m_thread) {
    m_stoppedThreads.push_back(m_thread);
    m_thread = nullptr;
  }
  m_created = 0;
}

void CaptureEngine::JoinStoppedThreads() {
  for (HANDLE thread : m_stoppedThreads) {
    if (WaitForSingleObject(thread, 1000) != WAIT_OBJECT_0) {
      OutputDebugStringW(L"Audio capture: the capture thread has not ended within 1000 ms; waiting for it");
      JoinThread(thread);
    }
    CloseHandle(thread);
  }
  m_stoppedThreads.clear();
}
