// The Core Audio calls over the fake backend: what the script makes them answer, and the
// format rules both backends share.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/win/tests/clock_guard.h"
#include "tests/support/audio_support.h"

namespace {

namespace fake = platform::audio::fake;

IMMDevice* DefaultEndpoint(HRESULT* hr) {
  IMMDeviceEnumerator* enumerator = nullptr;
  *hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                         reinterpret_cast<void**>(&enumerator));
  if (FAILED(*hr)) return nullptr;
  IMMDevice* device = nullptr;
  *hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
  enumerator->Release();
  return device;
}

IAudioClient* Activate(IMMDevice* device) {
  IAudioClient* client = nullptr;
  EXPECT_EQ(device->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client)), S_OK);
  return client;
}

WAVEFORMATEXTENSIBLE Pcm16(WORD channels, DWORD rate, bool extensible) {
  WAVEFORMATEXTENSIBLE f{};
  f.Format.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
  f.Format.nChannels = channels;
  f.Format.nSamplesPerSec = rate;
  f.Format.wBitsPerSample = 16;
  f.Format.nBlockAlign = static_cast<WORD>(channels * 2);
  f.Format.nAvgBytesPerSec = rate * channels * 2;
  f.Format.cbSize = extensible ? 22 : 0;
  f.Samples.wValidBitsPerSample = 16;
  f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  return f;
}

std::wstring FriendlyName(IMMDevice* device, HRESULT* hr) {
  IPropertyStore* store = nullptr;
  *hr = device->OpenPropertyStore(STGM_READ, &store);
  if (FAILED(*hr)) return {};
  PROPVARIANT value;
  PropVariantInit(&value);
  *hr = store->GetValue(PKEY_Device_FriendlyName, &value);
  std::wstring name = value.vt == VT_LPWSTR ? value.pwszVal : L"";
  PropVariantClear(&value);
  store->Release();
  return name;
}

TEST(FakeAudio, DefaultEndpointServerAndInjectedFailures) {
  test_support::ScopedFakeAudio audio;
  HRESULT hr = S_OK;
  EXPECT_EQ(DefaultEndpoint(&hr), nullptr);
  EXPECT_EQ(hr, E_NOTFOUND) << "a server without a default output";
  audio.AddDefault(L"a", L"Speakers");
  fake::SetServerRunning(false);
  EXPECT_EQ(DefaultEndpoint(&hr), nullptr);
  EXPECT_EQ(hr, AUDCLNT_E_SERVICE_NOT_RUNNING);
  fake::SetServerRunning(true);
  fake::Fail(fake::Step::DefaultEndpoint, E_OUTOFMEMORY);
  EXPECT_EQ(DefaultEndpoint(&hr), nullptr);
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  IMMDevice* device = DefaultEndpoint(&hr);
  ASSERT_NE(device, nullptr) << "an injected failure lasts for the calls it was set for";
  EXPECT_EQ(FriendlyName(device, &hr), L"Speakers");
  fake::RemoveEndpoint(L"a");
  FriendlyName(device, &hr);
  EXPECT_EQ(hr, AUDCLNT_E_DEVICE_INVALIDATED) << "the name of an endpoint that went cannot be read";
  device->Release();
  EXPECT_EQ(fake::LiveObjects(), 0);
  EXPECT_EQ(fake::Calls(fake::Step::DefaultEndpoint), 4);
}

TEST(FakeAudio, MixFormatIsTheEndpointsAsFloat) {
  test_support::ScopedFakeAudio audio;
  fake::Endpoint e = audio.AddDefault(L"a", L"Speakers");
  e.channels = 6;
  e.sampleRate = 44100;
  fake::AddEndpoint(e);
  HRESULT hr;
  IMMDevice* device = DefaultEndpoint(&hr);
  IAudioClient* client = Activate(device);
  WAVEFORMATEX* mix = nullptr;
  ASSERT_EQ(client->GetMixFormat(&mix), S_OK);
  EXPECT_EQ(mix->wFormatTag, WAVE_FORMAT_EXTENSIBLE);
  EXPECT_EQ(mix->nChannels, 6);
  EXPECT_EQ(mix->nSamplesPerSec, 44100u);
  EXPECT_EQ(mix->wBitsPerSample, 32);
  EXPECT_EQ(mix->nBlockAlign, 24);
  EXPECT_EQ(mix->cbSize, 22);
  EXPECT_TRUE(reinterpret_cast<WAVEFORMATEXTENSIBLE*>(mix)->SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
  CoTaskMemFree(mix);
  REFERENCE_TIME period = 0;
  EXPECT_EQ(client->GetDevicePeriod(&period, nullptr), S_OK);
  EXPECT_EQ(period, 100000);
  client->Release();
  device->Release();
}

TEST(FakeAudio, LoopbackStreamsTakeSixteenBitPcmOnly) {
  const auto pcm = Pcm16(2, 48000, false);
  const auto extensible = Pcm16(2, 48000, true);
  auto floatTag = pcm;
  floatTag.Format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  auto floatSub = extensible;
  floatSub.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  auto valid24 = extensible;
  valid24.Samples.wValidBitsPerSample = 24;
  auto shortExtension = extensible;
  shortExtension.Format.cbSize = 10;
  auto badAlign = pcm;
  badAlign.Format.nBlockAlign = 3;
  auto badRate = pcm;
  badRate.Format.nAvgBytesPerSec = 1;
  auto otherRate = Pcm16(2, 44100, false);
  const struct {
    const char* name;
    const WAVEFORMATEXTENSIBLE* format;
    HRESULT expected;
  } cases[] = {
      {"PCM", &pcm, S_OK},
      {"extensible PCM", &extensible, S_OK},
      {"float tag", &floatTag, AUDCLNT_E_UNSUPPORTED_FORMAT},
      {"float sub-format", &floatSub, AUDCLNT_E_UNSUPPORTED_FORMAT},
      {"24 valid bits", &valid24, AUDCLNT_E_UNSUPPORTED_FORMAT},
      {"extension cut short", &shortExtension, AUDCLNT_E_UNSUPPORTED_FORMAT},
      {"block align", &badAlign, AUDCLNT_E_UNSUPPORTED_FORMAT},
      {"byte rate", &badRate, AUDCLNT_E_UNSUPPORTED_FORMAT},
      {"not the mix rate", &otherRate, AUDCLNT_E_UNSUPPORTED_FORMAT},
  };
  test_support::ScopedFakeAudio audio;
  audio.AddDefault(L"a", L"Speakers");
  HRESULT hr;
  IMMDevice* device = DefaultEndpoint(&hr);
  for (const auto& c : cases) {
    IAudioClient* client = Activate(device);
    EXPECT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 0, 0, &c.format->Format,
                                 nullptr),
              c.expected)
        << c.name;
    client->Release();
  }
  IAudioClient* client = Activate(device);
  EXPECT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 0, 0, &pcm.Format, nullptr), E_INVALIDARG)
      << "only loopback capture is offered";
  client->Release();
  device->Release();
  EXPECT_EQ(fake::LiveObjects(), 0);
}

TEST(FakeAudio, PacketsFlowOnlyWhileStartedAndInOrder) {
  test_support::ScopedFakeAudio audio;
  audio.AddDefault(L"a", L"Speakers");
  fake::QueuePacket(L"a", {1, 2, 3, 4});
  fake::QueueSilentHole(L"a", 480);
  HRESULT hr;
  IMMDevice* device = DefaultEndpoint(&hr);
  IAudioClient* client = Activate(device);
  const auto format = Pcm16(2, 48000, true);
  ASSERT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 0, 0, &format.Format, nullptr),
            S_OK);
  IAudioCaptureClient* capture = nullptr;
  ASSERT_EQ(client->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&capture)), S_OK);
  UINT frames = 99;
  EXPECT_EQ(capture->GetNextPacketSize(&frames), S_OK);
  EXPECT_EQ(frames, 0u) << "nothing before Start";
  ASSERT_EQ(client->Start(), S_OK);
  EXPECT_EQ(fake::RunningStreams(), 1);
  EXPECT_EQ(capture->GetNextPacketSize(&frames), S_OK);
  EXPECT_EQ(frames, 2u);
  BYTE* data = nullptr;
  DWORD flags = 0;
  ASSERT_EQ(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr), S_OK);
  ASSERT_NE(data, nullptr);
  std::int16_t first[4];
  std::memcpy(first, data, sizeof first);
  EXPECT_EQ(first[3], 4);
  EXPECT_EQ(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr), AUDCLNT_E_OUT_OF_ORDER);
  EXPECT_EQ(capture->ReleaseBuffer(2), S_OK);
  EXPECT_EQ(capture->ReleaseBuffer(2), AUDCLNT_E_OUT_OF_ORDER);
  ASSERT_EQ(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr), S_OK);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(frames, 480u);
  EXPECT_EQ(flags, AUDCLNT_BUFFERFLAGS_SILENT);
  EXPECT_EQ(capture->ReleaseBuffer(480), S_OK);
  EXPECT_EQ(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr), AUDCLNT_S_BUFFER_EMPTY);
  EXPECT_EQ(frames, 0u);

  fake::Fail(fake::Step::GetNextPacketSize, AUDCLNT_E_DEVICE_INVALIDATED);
  EXPECT_EQ(capture->GetNextPacketSize(&frames), AUDCLNT_E_DEVICE_INVALIDATED);
  EXPECT_EQ(capture->GetNextPacketSize(&frames), S_OK);
  fake::RemoveEndpoint(L"a");
  EXPECT_EQ(capture->GetNextPacketSize(&frames), AUDCLNT_E_DEVICE_INVALIDATED) << "the endpoint went";
  EXPECT_EQ(client->Stop(), S_OK);
  EXPECT_EQ(fake::RunningStreams(), 0);
  capture->Release();
  client->Release();
  device->Release();
  EXPECT_EQ(fake::LiveObjects(), 0);
}

TEST(FakeAudio, PacedSourceFollowsTheSteppedClock) {
  ManualClock clock;
  test_support::ScopedFakeAudio audio;
  audio.AddDefault(L"a", L"Speakers");
  fake::SetSource(L"a", [](std::uint64_t position, std::int16_t* samples, UINT frames, WORD channels) {
    for (UINT i = 0; i < frames * channels; ++i) samples[i] = static_cast<std::int16_t>((position + i / channels) % 1000);
  });
  HRESULT hr;
  IMMDevice* device = DefaultEndpoint(&hr);
  IAudioClient* client = Activate(device);
  const auto format = Pcm16(2, 48000, false);
  ASSERT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 0, 0, &format.Format, nullptr),
            S_OK);
  IAudioCaptureClient* capture = nullptr;
  ASSERT_EQ(client->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&capture)), S_OK);
  ASSERT_EQ(client->Start(), S_OK);
  UINT frames = 0;
  clock.Advance(9);
  EXPECT_EQ(capture->GetNextPacketSize(&frames), S_OK);
  EXPECT_EQ(frames, 0u) << "9 of 10 ms";
  clock.Advance(1);
  EXPECT_EQ(capture->GetNextPacketSize(&frames), S_OK);
  EXPECT_EQ(frames, 480u);
  BYTE* data = nullptr;
  DWORD flags = 0;
  ASSERT_EQ(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr), S_OK);
  ASSERT_EQ(capture->ReleaseBuffer(frames), S_OK);
  clock.Advance(10);
  ASSERT_EQ(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr), S_OK);
  std::int16_t sample = 0;
  std::memcpy(&sample, data, sizeof sample);
  EXPECT_EQ(sample, 480) << "the second packet continues where the first ended";
  capture->ReleaseBuffer(frames);
  capture->Release();
  client->Release();
  device->Release();
}

}  // namespace
