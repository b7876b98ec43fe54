// The headset's binding to the audio chip's configuration library ("osConfLib", a shared library
// in the folder "SDK/<x86|x64>/<vista|xp>/" beside the program, not part of this program): where it
// is loaded from, the entry points looked up, the library's start, the choice of the headset's
// playback and recording devices from the library's device list, and the one call form through
// which every audio property is read or written. The property names and values are the headset
// device's (headset_audio.cpp).
//
// Threads: the UI thread only (page build, connection, page events).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

// The library's 16-byte device descriptor, passed by value to every property call. id and detail
// are the library's own and go back to it unchanged.
struct ConfLibDeviceInfo {
  INT id = 0;
  INT type = 0;       // playback kinds 1, 12, 7, 4 are looked for; recording kind 2
  INT detail = 0;
  INT available = 0;  // 1: usable
};
static_assert(sizeof(ConfLibDeviceInfo) == 16);

// A selected device and three values of its "GetSupportFeature" text (items 0, 4 and 6). All zero
// until a device is selected; a type of 0 or less means none was.
struct ConfLibDeviceRecord {
  ConfLibDeviceInfo info;
  INT features[3] = {};
  bool IsSelected() const { return info.type > 0; }
};

// The headset's playback device (flow 0: equaliser, reverb, surround) and its recording device
// (flow 1: microphone, monitor, noise reduction, voice changer). Zero at start; filled by every
// selection that finds a match.
extern ConfLibDeviceRecord g_OutputAudioDevice;
extern ConfLibDeviceRecord g_InputAudioDevice;
// Bit of the recording device's first feature value: the voice changer's state can be read.
inline constexpr INT kConfLibFeatureMagicVoice = 0x20000;

// The surround property's 12-byte parameter; its values are the library's.
struct ConfLibEffectSelector {
  INT first = -1;
  INT second = -1;
  INT third = 0;
};
static_assert(sizeof(ConfLibEffectSelector) == 12);

// The library's call forms (0 = success where a result is used).
struct ConfLibEntryPoints {
  using InitFn = INT (*)();
  using DeviceCountFn = INT (*)(INT flow, INT* count);
  using DeviceByIdFn = INT (*)(INT flow, INT index, ConfLibDeviceInfo* info);
  // (device, UTF-16 name, pointer to the value buffer's pointer, pointer to the parameter buffer's
  // pointer or null, 0 get / 1 set)
  using PropertyFn = INT (*)(ConfLibDeviceInfo device, const char16_t* name, void** value, void** param, INT set);
  using UnusedFn = void (*)();

  InitFn ConfLibInit = nullptr;
  DeviceByIdFn GetDeviceById = nullptr;
  PropertyFn PropertyControl = nullptr;
  UnusedFn RegisterCallbackFunction = nullptr;
  DeviceCountFn GetDeviceCount = nullptr;
  InitFn CreateDeviceList = nullptr;
  UnusedFn ConfLibUnInit = nullptr;
  UnusedFn ShowAsioPanel = nullptr;
  UnusedFn PlayTestSound = nullptr;
  UnusedFn StopTestSound = nullptr;
  UnusedFn CloseTestSound = nullptr;
};
// Filled by LoadConfLib; null entries until then.
const ConfLibEntryPoints& ConfLibEntries();

// The system is Vista or later (major version above 5, or 5 with a minor above 2).
bool IsVistaOrLater();
// A 64-bit build: the library is taken from the "x64" folders.
bool IsWin64Build();

// Loads the library from the program folder ("SDK/x64/vista/osConfLib.so" in this build) and looks
// every entry point up. 1 when the library loaded and its entries were found, else 0 (the table
// then stays as it was). The library is never unloaded; loading it again finds the same copy.
// The property calls below go to the library only while the last load succeeded.
int LoadConfLib();
bool IsConfLibLoaded();

// The binding's part of the headset's audio start: LoadConfLib; ConfLibInit (a failure shows the box
// "ConfLibInit called failed!" and the start goes on); CreateDeviceList; the number of playback
// devices; with at least one, SelectConfLibDevices. True when devices were selected, so that the
// defaults and the state read may follow; false when the library did not load or lists no playback
// device (then no property is touched).
bool StartConfLib();

// Fills g_OutputAudioDevice with the first usable playback device of type 1, else 12, else 7, else 4,
// and g_InputAudioDevice with the first recording device of type 2 (usable or not); a record without
// a match keeps what it held. Then the feature values of the recording and the playback device.
void SelectConfLibDevices();
// Nothing for a record without a device. Otherwise the device's "GetSupportFeature" text, split at
// ","; items 0, 4 and 6 become the feature values. With fewer than seven items the box
// "UpdateAPOAvailable failed!" is shown and the values stay.
void ReadSupportedFeatures(ConfLibDeviceRecord& record);
// The non-empty pieces of text between separator characters, in order.
std::vector<std::wstring> SplitString(std::wstring_view text, std::wstring_view separators);

// The size of every buffer of the property calls but the feature text's (the headset keeps five:
// set value, set parameter, get text, get parameter, the playback device's defaults).
inline constexpr std::size_t kConfLibBufferSize = 1024;

// The one call form. value and param point into the caller's buffers (param may be null). The
// library's result (0 = success); -1 without calling anything when the library is not loaded, the
// name is null or the value buffer is missing.
int ConfLibPropertyControl(const ConfLibDeviceInfo& device, const wchar_t* name, void* value, void* param, int set);

// A parameter buffer (kConfLibBufferSize bytes) cleared and holding a channel number, or a selector.
void* ConfLibParam(BYTE* buffer, INT channel);
void* ConfLibParam(BYTE* buffer, const ConfLibEffectSelector& selector);

// A get into buffer (size bytes): the buffer is cleared first and its last UTF-16 unit set to zero
// after the answer, so an answer that fills it is never read past. The answer as text, as an
// integer (the leading decimal number; 0 when there is none) or as a float; nothing when the call
// failed.
std::optional<std::wstring> ConfLibGetText(const ConfLibDeviceInfo& device, const wchar_t* name, BYTE* buffer,
                                           std::size_t size, void* param);
std::optional<INT> ConfLibGetInt(const ConfLibDeviceInfo& device, const wchar_t* name, BYTE* buffer,
                                 std::size_t size, void* param);
std::optional<float> ConfLibGetFloat(const ConfLibDeviceInfo& device, const wchar_t* name, BYTE* buffer,
                                     std::size_t size, void* param);
// A set of a 32-bit integer or float through buffer (kConfLibBufferSize bytes, cleared first). True
// when the library took it.
bool ConfLibSetInt(const ConfLibDeviceInfo& device, const wchar_t* name, INT value, BYTE* buffer, void* param);
bool ConfLibSetFloat(const ConfLibDeviceInfo& device, const wchar_t* name, float value, BYTE* buffer, void* param);

// The leading decimal number of a text as the wide conversions read it (0 when there is none; out
// of range clamps).
INT ConfLibTextToInt(const std::wstring& text);
