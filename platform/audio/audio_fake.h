// The fake audio backend: scripted endpoints, packets and failures behind the Core Audio calls
// of platform/audio/audio.h, and the stand-in that the program plays with PELLIX_AUDIO=fake. Tests
// (through tests/support/audio_support.h) and benchmarks script it. The script is process-wide;
// every call is thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace platform::audio::fake {

// One render endpoint and the mix format it offers.
struct Endpoint {
  std::wstring id;
  std::wstring friendlyName;
  WORD formatTag = WAVE_FORMAT_EXTENSIBLE;
  GUID subFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;  // with WAVE_FORMAT_EXTENSIBLE
  WORD bitsPerSample = 32;
  WORD channels = 2;
  DWORD sampleRate = 48000;
  REFERENCE_TIME defaultPeriod = 100000;  // 10 ms
};

// The calls a failure can be injected into.
enum class Step {
  DefaultEndpoint,    // IMMDeviceEnumerator::GetDefaultAudioEndpoint
  Activate,           // IMMDevice::Activate
  OpenPropertyStore,  // IMMDevice::OpenPropertyStore
  GetValue,           // IPropertyStore::GetValue
  GetDevicePeriod,
  GetMixFormat,
  Initialize,
  GetService,
  Start,
  Stop,
  GetNextPacketSize,
  GetBuffer,
  ReleaseBuffer,
  kCount
};

// Fills frames × channels interleaved samples of the packet that begins at frame position.
using Source = std::function<void(std::uint64_t position, std::int16_t* samples, UINT frames, WORD channels)>;

// Back to the start state: a server runs, no endpoint, no default, no failure, counters 0.
void Reset();
// false: every GetDefaultAudioEndpoint fails with AUDCLNT_E_SERVICE_NOT_RUNNING.
void SetServerRunning(bool running);
// Adds an endpoint, or replaces the one with the same id (its packets are kept).
void AddEndpoint(const Endpoint& endpoint);
// The endpoint goes: its streams fail with AUDCLNT_E_DEVICE_INVALIDATED, its name cannot be read.
void RemoveEndpoint(const std::wstring& id);
// The default render endpoint ("" or an unknown id: none, E_NOTFOUND).
void SetDefault(const std::wstring& id);
// The next `times` calls of the step fail with hr (times < 0: every call from now on).
void Fail(Step step, HRESULT hr = E_FAIL, int times = 1);

// Packets for the endpoint's streams, read in order once a stream has started (16-bit
// interleaved samples of the endpoint's channel count; frames = samples / channels).
void QueuePacket(const std::wstring& id, std::vector<std::int16_t> samples, DWORD flags = 0);
// A packet of `frames` frames marked AUDCLNT_BUFFERFLAGS_SILENT whose data pointer is null.
void QueueSilentHole(const std::wstring& id, UINT frames);
// A paced source: while a stream of the endpoint runs, one packet of one device period becomes
// readable per device period of the program clock (after the queued packets).
void SetSource(const std::wstring& id, Source source);

// The stand-in that PELLIX_AUDIO=fake plays (platform::audio::SelectBackendFromEnvironment): the
// endpoint kStandInId, "Scripted stand-in" (48 kHz stereo, 10 ms period), made the default, with
// a paced source of StandInSamples, so that the music light modes have something that moves.
inline constexpr wchar_t kStandInId[] = L"fake-stand-in";
void AddStandIn();
// The stand-in's signal, the same on every channel: a beat (a hit of an 80 Hz tone and noise that
// dies away within 150 ms, twice a second) over a sweep (a tone gliding from 150 Hz up to 6 kHz in
// 4 s, again and again). Fills frames x channels interleaved samples from frame position at rate.
void StandInSamples(std::uint64_t position, std::int16_t* samples, UINT frames, WORD channels, DWORD rate);

// Observations.
int Calls(Step step);
// Objects of the backend (enumerators, devices, clients, capture clients) not yet released.
int LiveObjects();
// Streams started and not stopped.
int RunningStreams();
// The format and endpoint of the last successful Initialize (empty before).
std::vector<BYTE> LastFormat();
std::wstring LastEndpoint();
// Packets still queued for the endpoint.
std::size_t QueuedPackets(const std::wstring& id);

}  // namespace platform::audio::fake
