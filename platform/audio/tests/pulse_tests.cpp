// The PulseAudio backend: without a server it fails at once and starts none; with a private
// daemon it finds the default sink, captures what plays into it, and notices when it goes.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/audio_support.h"

namespace {

// Puts the PulseAudio backend through the Core Audio calls, once with no server to be found and
// once against a private daemon. Both tests select the backend before creating an enumerator. The
// daemon test is one long sequence in which each stage uses the objects of the one before: name,
// format, silence, tone, then removal of the sink. It is skipped when the daemon cannot start.
// Waits run on real time, so the polling loops carry a limit.
HRESULT PulseDefaultEndpoint(IMMDevice** device) {
  IMMDeviceEnumerator* enumerator = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(&enumerator));
  if (FAILED(hr)) return hr;
  hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device);
  enumerator->Release();
  return hr;
}

// Sets an environment variable for the test's scope.
class ScopedEnv {
 public:
  // A null value removes the variable. The old value is copied before the change, as setenv may
  // invalidate what getenv returned.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old, m_had = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Tells a variable that was empty from one that was not set, and restores each as it was.
  ~ScopedEnv() {
    if (m_had)
      setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }

 private:
  std::string m_name, m_old;
  bool m_had = false;
};

TEST(PulseAudio, NoServerFailsAtOnceAndStartsNone) {
  platform::audio::SelectBackend(platform::audio::Backend::Pulse);
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char folder[] = "/tmp/pellix-nopulse.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string run = std::string(folder);
  // The places a client looks for a server and from where one would be spawned: all empty.
  ScopedEnv server("PULSE_SERVER", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", run.c_str());
  // The temporary string lives until the constructor returns, and setenv has copied it by then.
  ScopedEnv pulseRuntime("PULSE_RUNTIME_PATH", (run + "/pulse").c_str());
  ScopedEnv home("HOME", run.c_str());
  ScopedEnv config("XDG_CONFIG_HOME", run.c_str());
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);

  const auto start = std::chrono::steady_clock::now();
  IMMDevice* device = nullptr;
  EXPECT_EQ(PulseDefaultEndpoint(&device), AUDCLNT_E_SERVICE_NOT_RUNNING);
  EXPECT_EQ(device, nullptr);
  // The backend allows 1000 ms for connecting; the wider limit leaves room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "connecting is bounded";
  // A spawned server would need a moment to create its socket, so the check does not look at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(run + "/pulse/native")) << "no server was spawned";
  std::error_code ec;
  // With the error code, a failed cleanup does not throw out of the test.
  std::filesystem::remove_all(run, ec);
}

TEST(PulseAudio, CapturesTheDefaultSinksMonitorUntilTheSinkGoes) {
  test_support::ScopedPulseDaemon daemon("pellix_one", "Pellix-One", 48000, 2);
  if (!daemon.Started()) GTEST_SKIP() << daemon.Why();
  platform::audio::SelectBackend(platform::audio::Backend::Pulse);
  IMMDevice* device = nullptr;
  ASSERT_EQ(PulseDefaultEndpoint(&device), S_OK);
  IPropertyStore* store = nullptr;
  ASSERT_EQ(device->OpenPropertyStore(STGM_READ, &store), S_OK);
  PROPVARIANT name;
  ASSERT_EQ(store->GetValue(PKEY_Device_FriendlyName, &name), S_OK);
  EXPECT_STREQ(name.pwszVal, L"Pellix-One");
  PropVariantClear(&name);
  store->Release();

  IAudioClient* client = nullptr;
  ASSERT_EQ(device->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client)), S_OK);
  WAVEFORMATEX* mix = nullptr;
  ASSERT_EQ(client->GetMixFormat(&mix), S_OK);
  EXPECT_EQ(mix->wFormatTag, WAVE_FORMAT_EXTENSIBLE);
  EXPECT_EQ(mix->nSamplesPerSec, 48000u);
  EXPECT_EQ(mix->nChannels, 2);
  // The capture format: the mix format as 16-bit PCM.
  auto* x = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(mix);
  // The format is checked before a stream is made, so this refusal leaves the client uninitialized
  // and the second Initialize can succeed.
  EXPECT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 0, 0, mix, nullptr),
            AUDCLNT_E_UNSUPPORTED_FORMAT)
      << "float is not taken";
  x->SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  x->Samples.wValidBitsPerSample = 16;
  mix->wBitsPerSample = 16;
  // Two channels of 2 bytes. Block align and byte rate must be changed along with the sample size,
  // or the format contradicts itself.
  mix->nBlockAlign = 4;
  mix->nAvgBytesPerSec = 4 * 48000;
  ASSERT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 0, 0, mix, nullptr), S_OK);
  // Initialize has copied the rate, channels and block align, so the format is no longer needed.
  CoTaskMemFree(mix);
  IAudioCaptureClient* capture = nullptr;
  ASSERT_EQ(client->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&capture)), S_OK);
  ASSERT_EQ(client->Start(), S_OK);
  // Nothing plays: the monitor's digital silence is no packet.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  UINT waiting = 99;
  // This call drops silent fragments until none is left, then reports zero.
  ASSERT_EQ(capture->GetNextPacketSize(&waiting), S_OK);
  EXPECT_EQ(waiting, 0u);
  ASSERT_TRUE(daemon.PlayTone("pellix_one", 1000, 0.5));

  // Packets arrive in about 10 ms fragments; some of them carry the tone.
  bool heard = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!heard && std::chrono::steady_clock::now() < deadline) {
    UINT frames = 0;
    ASSERT_EQ(capture->GetNextPacketSize(&frames), S_OK);
    // Zero means nothing but silence has come so far; the short sleep gives the daemon time to
    // deliver more.
    if (frames == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    BYTE* data = nullptr;
    DWORD flags = 0;
    ASSERT_EQ(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr), S_OK);
    EXPECT_GT(frames, 0u);
    // 4800 frames are 100 ms, ten times the fragment length the backend asks for.
    EXPECT_LE(frames, 48000u / 10) << "fragments of about one period, not whole seconds";
    if (data) {
      const auto* samples = reinterpret_cast<const std::int16_t*>(data);
      // Looking at positive peaks is enough: a 1000 Hz tone has about ten of them in 10 ms.
      for (UINT i = 0; i < frames * 2; ++i) heard = heard || samples[i] > 8000;
    }
    ASSERT_EQ(capture->ReleaseBuffer(frames), S_OK);
  }
  EXPECT_TRUE(heard);
  daemon.StopTone();
  EXPECT_EQ(client->Stop(), S_OK);

  // The output goes: the stream ends, the name cannot be read, and there is no default output.
  ASSERT_TRUE(daemon.RemoveNullSinks());
  HRESULT hr = S_OK;
  // The removal arrives as an event that is handled only when a call runs the loop, so the capture
  // client is asked again for about 2 s.
  for (int i = 0; i < 400 && hr == S_OK; ++i) {
    UINT frames = 0;
    hr = capture->GetNextPacketSize(&frames);
    if (hr == S_OK) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(hr, AUDCLNT_E_DEVICE_INVALIDATED);
  ASSERT_EQ(device->OpenPropertyStore(STGM_READ, &store), S_OK);
  // The store opens without asking the server; GetValue looks the sink up by name and turns not
  // found into an invalidated device.
  EXPECT_EQ(store->GetValue(PKEY_Device_FriendlyName, &name), AUDCLNT_E_DEVICE_INVALIDATED);
  store->Release();
  IMMDevice* none = nullptr;
  // The daemon still answers, so the result is a missing endpoint and not a missing service.
  EXPECT_EQ(PulseDefaultEndpoint(&none), E_NOTFOUND);
  // Client and capture client share the stream, which is disconnected when the last of them lets
  // go.
  capture->Release();
  client->Release();
  device->Release();
}

}  // namespace
