// The Core Audio calls over the fake backend: what the script makes them answer, and the
// format rules both backends share.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/tests/clock_guard.h"
#include "tests/support/audio_support.h"

namespace {

namespace fake = platform::audio::fake;

// Walks the Core Audio calls over a scripted backend and checks their results, formats, packet
// order and object counts. Each test holds a ScopedFakeAudio and scripts endpoints, packets or
// failures through it or the fake namespace. The objects come in a fixed chain: enumerator,
// device, client, then a capture client that needs an initialized client. The helpers hand back
// raw interface pointers, which the test must release; several tests end by checking that
// LiveObjects is zero. Where packets depend on time, a ManualClock is stepped by hand, so no test
// sleeps.
IMMDevice* DefaultEndpoint(HRESULT* hr) {
  IMMDeviceEnumerator* enumerator = nullptr;
  *hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                         reinterpret_cast<void**>(&enumerator));
  if (FAILED(*hr)) return nullptr;
  IMMDevice* device = nullptr;
  *hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
  // Released whether or not the call gave a device. The device holds its own reference and
  // outlives the enumerator.
  enumerator->Release();
  return device;
}

IAudioClient* Activate(IMMDevice* device) {
  IAudioClient* client = nullptr;
  // ASSERT_EQ returns void and cannot stand in a function with a result, so a failure is only
  // recorded here and client is returned as it is.
  EXPECT_EQ(device->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client)), S_OK);
  return client;
}

// Fills the derived fields so that they agree: two channels at 48000 give a block align of 4 and
// 192000 bytes a second. The tests then break one field at a time. The wide struct is returned for
// the plain tag too, and callers pass its Format member.
WAVEFORMATEXTENSIBLE Pcm16(WORD channels, DWORD rate, bool extensible) {
  WAVEFORMATEXTENSIBLE f{};
  f.Format.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
  f.Format.nChannels = channels;
  f.Format.nSamplesPerSec = rate;
  f.Format.wBitsPerSample = 16;
  f.Format.nBlockAlign = static_cast<WORD>(channels * 2);
  f.Format.nAvgBytesPerSec = rate * channels * 2;
  // The extension behind WAVEFORMATEX takes 22 bytes: 2 for the valid bits, 4 for the channel mask
  // and 16 for the sub-format GUID.
  f.Format.cbSize = extensible ? 22 : 0;
  f.Samples.wValidBitsPerSample = 16;
  f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  return f;
}

// Initialises the client for a 48 kHz stereo 16-bit loopback stream and starts it: its capture
// client, or null (with a failure).
IAudioCaptureClient* StartLoopback(IAudioClient* client) {
  const auto format = Pcm16(2, 48000, false);
  IAudioCaptureClient* capture = nullptr;
  EXPECT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 0, 0, &format.Format, nullptr),
            S_OK);
  // GetService has to follow Initialize, because the capture client belongs to an initialized
  // stream.
  EXPECT_EQ(client->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&capture)), S_OK);
  // A null capture has already been recorded as a failure above. When only Start fails, the
  // reference is given back here, so a caller that gets null has just the client left to release.
  if (capture != nullptr && client->Start() != S_OK) {
    ADD_FAILURE() << "the stream does not start";
    capture->Release();
    capture = nullptr;
  }
  return capture;
}

// Reports through hr the result of the last call made: opening the store, or reading the value
// from it. The name is empty if the store does not open or the value is not a string.
std::wstring FriendlyName(IMMDevice* device, HRESULT* hr) {
  IPropertyStore* store = nullptr;
  *hr = device->OpenPropertyStore(STGM_READ, &store);
  if (FAILED(*hr)) return {};
  PROPVARIANT value;
  PropVariantInit(&value);
  *hr = store->GetValue(PKEY_Device_FriendlyName, &value);
  // The type is checked before the pointer is used, since PropVariantInit leaves VT_EMPTY and a
  // failed read may not change that. The text is copied before PropVariantClear frees it.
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
  // Set without a count, the failure covers one call: the next DefaultEndpoint succeeds with
  // nothing reset in between.
  fake::Fail(fake::Step::DefaultEndpoint, E_OUTOFMEMORY);
  EXPECT_EQ(DefaultEndpoint(&hr), nullptr);
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  IMMDevice* device = DefaultEndpoint(&hr);
  ASSERT_NE(device, nullptr) << "an injected failure lasts for the calls it was set for";
  EXPECT_EQ(FriendlyName(device, &hr), L"Speakers");
  // The device pointer stays usable after its endpoint is removed; only the read of the name
  // fails.
  fake::RemoveEndpoint(L"a");
  FriendlyName(device, &hr);
  EXPECT_EQ(hr, AUDCLNT_E_DEVICE_INVALIDATED) << "the name of an endpoint that went cannot be read";
  device->Release();
  EXPECT_EQ(fake::LiveObjects(), 0);
  // The four are no endpoint, server stopped, injected error and success, so failed calls count as
  // well.
  EXPECT_EQ(fake::Calls(fake::Step::DefaultEndpoint), 4);
}

TEST(FakeAudio, MixFormatIsTheEndpointsAsFloat) {
  test_support::ScopedFakeAudio audio;
  fake::Endpoint e = audio.AddDefault(L"a", L"Speakers");
  e.channels = 6;
  e.sampleRate = 44100;
  // Adding the same id again replaces the entry: the checks below see six channels at 44100, not
  // the values AddDefault gave.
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
  // Six channels of 4-byte floats make a frame of 24 bytes.
  EXPECT_EQ(mix->nBlockAlign, 24);
  EXPECT_EQ(mix->cbSize, 22);
  EXPECT_TRUE(reinterpret_cast<WAVEFORMATEXTENSIBLE*>(mix)->SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
  // GetMixFormat allocates the format for the caller, who must free it with CoTaskMemFree.
  CoTaskMemFree(mix);
  REFERENCE_TIME period = 0;
  EXPECT_EQ(client->GetDevicePeriod(&period, nullptr), S_OK);
  // REFERENCE_TIME counts units of 100 ns, so 100000 is 10 ms.
  EXPECT_EQ(period, 100000);
  client->Release();
  device->Release();
}

TEST(FakeAudio, LoopbackStreamsTakeSixteenBitPcmOnly) {
  const auto pcm = Pcm16(2, 48000, false);
  const auto extensible = Pcm16(2, 48000, true);
  // Each refused format starts as a copy of an accepted one with a single field changed, so a
  // refusal points at that field.
  auto floatTag = pcm;
  floatTag.Format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  auto floatSub = extensible;
  floatSub.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  auto valid24 = extensible;
  valid24.Samples.wValidBitsPerSample = 24;
  auto shortExtension = extensible;
  shortExtension.Format.cbSize = 10;
  auto badAlign = pcm;
  // Two channels of 16 bits need 4 bytes a frame, so 3 contradicts the other fields.
  badAlign.Format.nBlockAlign = 3;
  auto badRate = pcm;
  badRate.Format.nAvgBytesPerSec = 1;
  // Consistent in itself, with 176400 bytes a second; it is refused for its rate alone.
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
    // Core Audio lets a client be initialized only once, so each case needs its own client.
    IAudioClient* client = Activate(device);
    EXPECT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 0, 0, &c.format->Format,
                                 nullptr),
              c.expected)
        << c.name;
    client->Release();
  }
  IAudioClient* client = Activate(device);
  // The format is one accepted above, so the missing loopback flag is the sole reason for
  // E_INVALIDARG.
  EXPECT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 0, 0, &pcm.Format, nullptr), E_INVALIDARG)
      << "only loopback capture is offered";
  client->Release();
  device->Release();
  EXPECT_EQ(fake::LiveObjects(), 0);
}

TEST(FakeAudio, PacketsFlowOnlyWhileStartedAndInOrder) {
  test_support::ScopedFakeAudio audio;
  audio.AddDefault(L"a", L"Speakers");
  // Four samples in stereo are two frames. Both packets are queued before the stream exists and
  // must still wait for Start.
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
  // Starts at a value the call must overwrite, so the zero below was really written.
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
  // The samples are copied out while the buffer is held; the pointer is good only until
  // ReleaseBuffer.
  std::memcpy(first, data, sizeof first);
  EXPECT_EQ(first[3], 4);
  // A second GetBuffer without a release is refused and takes nothing from the queue: the release
  // after it still succeeds, and the next packet is the hole.
  EXPECT_EQ(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr), AUDCLNT_E_OUT_OF_ORDER);
  EXPECT_EQ(capture->ReleaseBuffer(2), S_OK);
  EXPECT_EQ(capture->ReleaseBuffer(2), AUDCLNT_E_OUT_OF_ORDER);
  ASSERT_EQ(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr), S_OK);
  // A hole has a length but no bytes. A reader must look at the flag or the null pointer before
  // touching data and count 480 frames of silence.
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(frames, 480u);
  EXPECT_EQ(flags, AUDCLNT_BUFFERFLAGS_SILENT);
  EXPECT_EQ(capture->ReleaseBuffer(480), S_OK);
  // This is a success code, so FAILED() does not catch an empty queue; the frame count does.
  EXPECT_EQ(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr), AUDCLNT_S_BUFFER_EMPTY);
  EXPECT_EQ(frames, 0u);

  fake::Fail(fake::Step::GetNextPacketSize, AUDCLNT_E_DEVICE_INVALIDATED);
  EXPECT_EQ(capture->GetNextPacketSize(&frames), AUDCLNT_E_DEVICE_INVALIDATED);
  // An injected error does not end the stream, unlike the removal of the endpoint below.
  EXPECT_EQ(capture->GetNextPacketSize(&frames), S_OK);
  fake::RemoveEndpoint(L"a");
  EXPECT_EQ(capture->GetNextPacketSize(&frames), AUDCLNT_E_DEVICE_INVALIDATED) << "the endpoint went";
  // Stop still succeeds when the endpoint has gone, and the running count returns to zero.
  EXPECT_EQ(client->Stop(), S_OK);
  EXPECT_EQ(fake::RunningStreams(), 0);
  capture->Release();
  client->Release();
  device->Release();
  EXPECT_EQ(fake::LiveObjects(), 0);
}

TEST(FakeAudio, PacedSourceFollowsTheSteppedClock) {
  // Declared before the audio scope, so it is in place before the stream starts and is destroyed
  // after that scope.
  ManualClock clock;
  test_support::ScopedFakeAudio audio;
  audio.AddDefault(L"a", L"Speakers");
  fake::SetSource(L"a", [](std::uint64_t position, std::int16_t* samples, UINT frames, WORD channels) {
    // Both channels of a frame get the frame's position modulo 1000. The first packet covers
    // positions 0 to 479, so the second begins with 480.
    for (UINT i = 0; i < frames * channels; ++i) samples[i] = static_cast<std::int16_t>((position + i / channels) % 1000);
  });
  HRESULT hr;
  IMMDevice* device = DefaultEndpoint(&hr);
  IAudioClient* client = Activate(device);
  IAudioCaptureClient* capture = StartLoopback(client);
  ASSERT_NE(capture, nullptr);
  UINT frames = 0;
  clock.Advance(9);
  EXPECT_EQ(capture->GetNextPacketSize(&frames), S_OK);
  EXPECT_EQ(frames, 0u) << "9 of 10 ms";
  clock.Advance(1);
  EXPECT_EQ(capture->GetNextPacketSize(&frames), S_OK);
  // 48000 frames a second for 10 ms make 480.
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

// What the program gets with PELLIX_AUDIO=fake: the stand-in as the default endpoint, whose packets
// carry a beat (loud hits twice a second, quieter between) over a sweep that climbs.
TEST(FakeAudio, TheEnvironmentsFakePlaysAStandInThatMoves) {
  ManualClock clock;
  test_support::ScopedFakeAudio audio;
  const char* saved = std::getenv("PELLIX_AUDIO");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string savedValue = saved ? saved : "";
  ::setenv("PELLIX_AUDIO", "fake", 1);
  // The variable is read in this call, so it can be put back straight afterwards, before any check
  // can leave the test early.
  platform::audio::SelectBackendFromEnvironment();
  if (saved) ::setenv("PELLIX_AUDIO", savedValue.c_str(), 1); else ::unsetenv("PELLIX_AUDIO");
  EXPECT_EQ(platform::audio::CurrentBackend(), platform::audio::Backend::Fake);

  HRESULT hr;
  IMMDevice* device = DefaultEndpoint(&hr);
  ASSERT_NE(device, nullptr) << "a default endpoint: " << std::hex << hr;
  EXPECT_EQ(FriendlyName(device, &hr), L"Scripted stand-in");
  IAudioClient* client = Activate(device);
  IAudioCaptureClient* capture = StartLoopback(client);
  ASSERT_NE(capture, nullptr);
  // 4 s of 10 ms packets: each one's loudness and the sign changes of its left channel.
  std::vector<double> loudness;
  // A tone changes sign twice a cycle: in 10 ms, 200 Hz gives about 4 changes and 3 kHz about 60,
  // which the limits of 8 and 40 tell apart.
  std::vector<int> crossings;
  for (int packet = 0; packet < 400; ++packet) {
    // The clock moves first, since a packet is there only once its 10 ms have passed.
    clock.Advance(10);
    BYTE* data = nullptr;
    UINT frames = 0;
    DWORD flags = 0;
    ASSERT_EQ(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr), S_OK);
    ASSERT_EQ(frames, 480u);
    std::vector<std::int16_t> samples(frames * 2);
    std::memcpy(samples.data(), data, samples.size() * sizeof(std::int16_t));
    ASSERT_EQ(capture->ReleaseBuffer(frames), S_OK);
    double sum = 0;
    int changes = 0;
    for (UINT f = 0; f < frames; ++f) {
      // Samples are interleaved, so the even indices are the left channel.
      sum += double(samples[2 * f]) * samples[2 * f];
      if (f > 0 && (samples[2 * f] < 0) != (samples[2 * (f - 1)] < 0)) ++changes;
    }
    // The root mean square of the packet. Entry n starts at n * 10 ms, so 50 entries span a
    // half-second beat and beat * 50 + 40 lies 400 ms into it; the last one read is 390 of 400.
    loudness.push_back(std::sqrt(sum / frames));
    crossings.push_back(changes);
  }
  // A hit at the start of every half second, louder than the sweep alone just before the next.
  for (int beat = 0; beat < 8; ++beat)
    EXPECT_GT(loudness[beat * 50], 1.5 * loudness[beat * 50 + 40]) << "beat " << beat;
  // Between the hits the sweep climbs: about 200 Hz at 0.3 s, about 3 kHz at 3.3 s.
  EXPECT_LT(crossings[30], 8);
  EXPECT_GT(crossings[330], 40);
  capture->Release();
  client->Release();
  device->Release();
}

}  // namespace
