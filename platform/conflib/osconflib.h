// The stand-in for the headset chip's configuration library: the shared library
// "SDK/x64/vista/osConfLib.so" beside the program. Its exports are C functions with the call
// forms the program's binding uses; behind them lies an emulated property store.
//
// Store: a list of devices, each with a flow (0 playback, 1 recording), a device type, an
// availability flag and the text of its "GetSupportFeature" property, and per device the values of
// its properties. A get answers a value as UTF-16 decimal text; a set stores the 32-bit integer,
// or for the volume properties the 32-bit float, given in the value buffer. A property that has
// never been set does not answer (its get fails), except "GetSupportFeature" (the device's
// feature text) and "GetAAMaxVol" of a recording device (100). Every call is recorded.
//
// Unconfigured the store lists no device. When the process runs with PELLIX_HID=emulated, the
// store starts with the emulated headset's playback device (type 1) and recording device (type 2).
// Tests reach the store through the control calls below (ConfLibTest_*), looked up in the loaded
// library like the other exports.
//
// Results: 0 success; the failures below. Calls may come from any thread (one lock).
#pragma once

#include <cstdint>

// The library is built with hidden symbols; these are its exports.
#define OSCONFLIB_API __attribute__((visibility("default")))

extern "C" {

// The 16-byte device descriptor. id and flow are the store's own; the program passes them back.
struct OsConfLibDevice {
  int32_t id;         // 1, 2, ... in the order the devices were added; 0 is no device
  int32_t type;       // 1, 12, 7, 4 playback kinds, 2 recording
  int32_t flow;       // 0 playback, 1 recording
  int32_t available;  // 1 usable
};

enum OsConfLibResult : int32_t {
  OSCONFLIB_OK = 0,
  OSCONFLIB_NO_DEVICE = 1,      // unknown flow, index or device id
  OSCONFLIB_NO_VALUE = 2,       // a get of a property without a value
  OSCONFLIB_FAILED = 3,         // the store was told to fail this call
  OSCONFLIB_BAD_ARGUMENT = 4,   // a null name, value pointer or buffer
};

// The largest answer a get writes, in UTF-16 units. A shorter text is written with its
// terminating zero; a text of this length or longer fills exactly this many units and has no
// terminator. The program's value buffers hold at least this much (1024 bytes).
inline constexpr int kOsConfLibAnswerUnits = 512;

// --- The library's calls.
OSCONFLIB_API int32_t ConfLibInit(void);  // the result set by ConfLibTest_SetInitResult (0 at start)
OSCONFLIB_API int32_t ConfLibUnInit(void);
OSCONFLIB_API int32_t CreateDeviceList(void);
// The number of devices of the flow (0 playback, 1 recording); other flows have none.
OSCONFLIB_API int32_t GetDeviceCount(int32_t flow, int32_t* count);
// The index-th device of the flow, in the order added.
OSCONFLIB_API int32_t GetDeviceById(int32_t flow, int32_t index, OsConfLibDevice* info);
// name: UTF-16, zero-terminated. *value: the value buffer (get: the answer text is written there;
// set: a 32-bit integer, or float for the volume properties, is read from it). param: null, or a
// pointer to the parameter buffer: a 32-bit channel number, or three 32-bit integers for
// "VirtualSurroundEffectControl"; it is recorded, not stored. set: 0 get, otherwise set.
OSCONFLIB_API int32_t PropertyControl(OsConfLibDevice info, const char16_t* name, void** value, void** param, int32_t set);
// Present because the library has them; they do nothing and return 0.
OSCONFLIB_API int32_t RegisterCallbackFunction(void* callback, void* context);
OSCONFLIB_API int32_t ShowAsioPanel(void);
OSCONFLIB_API int32_t PlayTestSound(int32_t channel);
OSCONFLIB_API int32_t StopTestSound(void);
OSCONFLIB_API int32_t CloseTestSound(void);

// --- Control calls for tests. Names and texts are ASCII.
// Empties the store and the record; with emulatedHeadset non-zero adds the emulated headset's two
// devices as at start under PELLIX_HID=emulated. Failures and the init result are cleared.
OSCONFLIB_API void ConfLibTest_Reset(int32_t emulatedHeadset);
// Adds a device and returns its id.
OSCONFLIB_API int32_t ConfLibTest_AddDevice(int32_t flow, int32_t type, int32_t available, const char* features);
// Sets the text a get of the property answers (null: the property has no value).
OSCONFLIB_API int32_t ConfLibTest_SetAnswer(int32_t id, const char* name, const char* text);
// The stored text of a property into out (at most capacity bytes with the zero); its length, or -1
// when the property has no value.
OSCONFLIB_API int32_t ConfLibTest_GetValue(int32_t id, const char* name, char* out, int32_t capacity);
// From now on gets and/or sets of the property fail with OSCONFLIB_FAILED (0 lets them pass again).
OSCONFLIB_API void ConfLibTest_FailProperty(const char* name, int32_t failGet, int32_t failSet);
OSCONFLIB_API void ConfLibTest_SetInitResult(int32_t result);
// The recorded calls, one line each:
//   "ConfLibInit", "CreateDeviceList", "GetDeviceCount <flow>", "GetDeviceById <flow> <index>",
//   "get <id> <name>", "set <id> <name> <value>", each property line followed by " (<param>)"
//   when a parameter was passed ("(-1)", "(4,-1,0)").
OSCONFLIB_API int32_t ConfLibTest_CallCount(void);
// Line i into out; its length, or -1 when there is no such line.
OSCONFLIB_API int32_t ConfLibTest_GetCall(int32_t index, char* out, int32_t capacity);
OSCONFLIB_API void ConfLibTest_ClearCalls(void);

// --- The store's values between runs: the program's emulated set keeps the emulated headset's
// values in the headset's state file (emulator/emulated_set.h). Texts are ASCII; these calls are
// not recorded.
// Every device's property values as text, one line "<id> <name> <value>" each, device by device
// and names in order; a value whose name or text holds a space or a line break cannot stand in a
// line and is left out. Its length; out (capacity bytes, the zero included) gets what fits.
OSCONFLIB_API int32_t ConfLibState_Get(char* out, int32_t capacity);
// Every device's values become those of the text (the form above; empty: none). A text that does
// not parse, or that names a device the store does not list, changes nothing:
// OSCONFLIB_BAD_ARGUMENT (null: OSCONFLIB_BAD_ARGUMENT too).
OSCONFLIB_API int32_t ConfLibState_Set(const char* text);
// The changes of the values since the library was loaded, counted up: every set that stored a
// value, every ConfLibTest_SetAnswer and ConfLibTest_Reset (ConfLibState_Set is not counted).
OSCONFLIB_API uint32_t ConfLibState_Changes(void);
// Listeners: callback(context) runs after every counted change, on the changing thread with no
// lock of the store held. A listener is added and removed by its pair; once RemoveListener has
// returned, that listener runs no more.
OSCONFLIB_API void ConfLibState_AddListener(void (*callback)(void*), void* context);
OSCONFLIB_API void ConfLibState_RemoveListener(void (*callback)(void*), void* context);

}  // extern "C"
