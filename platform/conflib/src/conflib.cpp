// The emulated property store behind the library's exports (see osconflib.h).
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/conflib/osconflib.h"

#define OSCONFLIB_EXPORT extern "C" OSCONFLIB_API

namespace {

// The record keeps the newest calls; a long run under the emulated bus stays small.
constexpr std::size_t kMaxRecordedCalls = 10000;

// Properties whose set value is a 32-bit float; every other set value is a 32-bit integer.
bool IsFloatProperty(std::string_view name) {
  // Decides how a set reads its four value bytes. With a name missing here, 0.29f would be stored
  // as the integer that has the same bits.
  return name == "VolumeControl" || name == "VolumeScalarControl" || name == "AAVolumeControl" ||
         name == "AAVolumeScalarControl";
}

// Integers the parameter buffer carries for the property.
int ParameterCount(std::string_view name) { return name == "VirtualSurroundEffectControl" ? 3 : 1; }

// One listed device. An entry in values wins over features, so an answer set for
// "GetSupportFeature" hides the text given when the device was added.
struct Device {
  OsConfLibDevice info{};
  std::string features;
  std::map<std::string, std::string> values;
};

// All the state the exports work on. It takes no lock itself: g_mutex must be held around every
// use, and around every use of a pointer that Find or At returned.
struct Store {
  std::vector<Device> devices;
  std::deque<std::string> calls;
  std::set<std::string> failingGets;
  std::set<std::string> failingSets;
  int32_t initResult = 0;

  void Record(std::string line) {
    // Once the record is full each new call drops the oldest, so the index of a given line moves
    // down by one.
    if (calls.size() >= kMaxRecordedCalls) calls.pop_front();
    calls.push_back(std::move(line));
  }
  // The pointer leads into the devices vector and is good only until the next Add or Reset. Id 0
  // finds nothing, since ids start at 1.
  Device* Find(int32_t id) {
    for (Device& d : devices)
      if (d.info.id == id) return &d;
    return nullptr;
  }
  Device* At(int32_t flow, int32_t index) {
    int32_t n = 0;
    // The index counts only devices of the flow, because n++ runs only when the flow matches. With
    // flows 0, 1, 1, At(1, 1) passes the first, counts the second as 0 and returns the third. A
    // negative index matches none.
    for (Device& d : devices)
      if (d.info.flow == flow && n++ == index) return &d;
    return nullptr;
  }
  int32_t Add(int32_t flow, int32_t type, int32_t available, std::string features) {
    Device d;
    // The id is the position plus one, taken before the push: the first device gets 1. Devices are
    // never removed singly, so ids stay unique until a Reset.
    d.info = {static_cast<int32_t>(devices.size()) + 1, type, flow, available};
    d.features = std::move(features);
    devices.push_back(std::move(d));
    return devices.back().info.id;
  }
  // Replaces everything at once: devices, record, failures and init result. Numbering starts
  // again, so the emulated headset has id 1 for playback and 2 for recording every time, and a
  // saved state text still names the right devices.
  void Reset(bool emulatedHeadset) {
    *this = Store{};
    if (!emulatedHeadset) return;
    // The emulated headset: its playback device and its recording device, whose first feature
    // value carries the voice changer's bit (0x20000).
    Add(0, 1, 1, "1,0,0,0,0,0,0");
    Add(1, 2, 1, "131072,0,0,0,0,0,0");
  }
};

std::mutex g_mutex;

// The changes of the values (ConfLibState_Changes) and their listeners, which run under a lock of
// their own so that removing one waits for a call in progress.
using Listener = std::pair<void (*)(void*), void*>;
// Atomic, so ConfLibState_Changes can read it without taking either lock.
std::atomic<uint32_t> g_changes{0};
std::mutex g_listenerMutex;
std::vector<Listener> g_listeners;

// Counts a change of the values and tells the listeners. g_mutex is not held.
void Changed() {
  // Counted before the listeners run, so a callback that asks for the number sees its own change
  // included. A callback may read the store, but must not add or remove listeners or make a
  // counted change: g_listenerMutex is held here and is not recursive.
  g_changes.fetch_add(1);
  std::lock_guard lock(g_listenerMutex);
  for (const Listener& l : g_listeners) l.first(l.second);
}

// Whether the text can stand as a name or value in a line of the state text.
bool FitsInLine(std::string_view text) { return text.find_first_of(" \r\n") == std::string_view::npos; }

// The store, set up on first use from the process's environment. Callers hold g_mutex.
Store& TheStore() {
  static Store store;
  static bool ready = false;
  // The environment is read once. A later change of PELLIX_HID has no effect, and a Reset through
  // the control calls is not overridden by it.
  if (!ready) {
    const char* hid = std::getenv("PELLIX_HID");
    store.Reset(hid != nullptr && std::string_view(hid) == "emulated");
    ready = true;
  }
  return store;
}

// The ASCII name of a UTF-16 property name; units above 0x7F become '?', so such a name matches
// no property.
std::string NarrowName(const char16_t* name) {
  std::string out;
  for (; *name != 0; ++name) out += *name < 0x80 ? static_cast<char>(*name) : '?';
  return out;
}

std::string IntText(int32_t v) { return std::to_string(v); }

std::string FloatText(float v) {
  char buffer[64];
  // Without a precision to_chars gives the shortest text that reads back as the same float,
  // whatever the locale: 0.29f becomes "0.29" and 1.0f becomes "1".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string ParameterText(std::string_view name, void** param) {
  if (param == nullptr || *param == nullptr) return std::string();
  int32_t values[3] = {};
  const int count = ParameterCount(name);
  // Reads 12 bytes for the three-integer property and 4 for the others, so the caller's buffer
  // must hold at least that. An absent parameter has already returned an empty text.
  std::memcpy(values, *param, sizeof(int32_t) * count);
  std::string out = " (";
  // The integers 4, -1, 0 give " (4,-1,0)"; the leading space lets the caller append the result
  // directly to its line.
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + IntText(values[i]);
  return out + ")";
}

// Writes the answer as UTF-16 into buffer: with its zero when it is shorter than the limit, else
// exactly kOsConfLibAnswerUnits units without one.
void WriteAnswer(const std::string& text, void* buffer) {
  auto* out = static_cast<char16_t*>(buffer);
  const std::size_t n = std::min<std::size_t>(text.size(), kOsConfLibAnswerUnits);
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a unit such
  // as 0xFFE9.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
  // A text of 511 gets its zero in the last unit, index 511. At 512 there is no room left, and
  // writing one would pass the end of a 1024-byte buffer.
  if (n < static_cast<std::size_t>(kOsConfLibAnswerUnits)) out[n] = 0;
}

// Returns the full length even when the copy was cut, so callers can tell and ask again: "12345"
// with capacity 4 writes "123" and a zero and returns 5. A null out or a capacity of 0 only
// measures.
int32_t CopyOut(const std::string& text, char* out, int32_t capacity) {
  if (out != nullptr && capacity > 0) {
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
  }
  return static_cast<int32_t>(text.size());
}

}  // namespace

OSCONFLIB_EXPORT int32_t ConfLibInit(void) {
  std::lock_guard lock(g_mutex);
  TheStore().Record("ConfLibInit");
  return TheStore().initResult;
}

OSCONFLIB_EXPORT int32_t ConfLibUnInit(void) { return OSCONFLIB_OK; }

OSCONFLIB_EXPORT int32_t CreateDeviceList(void) {
  std::lock_guard lock(g_mutex);
  TheStore().Record("CreateDeviceList");
  return OSCONFLIB_OK;
}

OSCONFLIB_EXPORT int32_t GetDeviceCount(int32_t flow, int32_t* count) {
  std::lock_guard lock(g_mutex);
  Store& store = TheStore();
  // Recorded before the argument is checked, so a call with a null count still appears in the
  // record.
  store.Record("GetDeviceCount " + IntText(flow));
  if (count == nullptr) return OSCONFLIB_BAD_ARGUMENT;
  int32_t n = 0;
  for (const Device& d : store.devices) n += d.info.flow == flow;
  *count = n;
  return OSCONFLIB_OK;
}

OSCONFLIB_EXPORT int32_t GetDeviceById(int32_t flow, int32_t index, OsConfLibDevice* info) {
  std::lock_guard lock(g_mutex);
  Store& store = TheStore();
  store.Record("GetDeviceById " + IntText(flow) + " " + IntText(index));
  if (info == nullptr) return OSCONFLIB_BAD_ARGUMENT;
  const Device* d = store.At(flow, index);
  if (d == nullptr) return OSCONFLIB_NO_DEVICE;
  *info = d->info;
  return OSCONFLIB_OK;
}

namespace {

// A set or get of PropertyControl. Callers hold g_mutex.
int32_t PropertyControlLocked(OsConfLibDevice info, const char16_t* name, void* value, void** param, int32_t set) {
  Store& store = TheStore();
  const std::string property = NarrowName(name);
  Device* device = store.Find(info.id);
  if (set != 0) {
    int32_t asInt = 0;
    float asFloat = 0;
    // The same four bytes are read both ways and the property's name picks one below. memcpy makes
    // no assumption about the buffer's type or alignment; a set needs at least four bytes there.
    std::memcpy(&asInt, value, sizeof asInt);
    std::memcpy(&asFloat, value, sizeof asFloat);
    const std::string text = IsFloatProperty(property) ? FloatText(asFloat) : IntText(asInt);
    // Recorded ahead of the checks, so a set that is refused, or that names an unknown device, can
    // still be seen by a test.
    store.Record("set " + IntText(info.id) + " " + property + " " + text + ParameterText(property, param));
    if (device == nullptr) return OSCONFLIB_NO_DEVICE;
    if (store.failingSets.count(property)) return OSCONFLIB_FAILED;
    device->values[property] = text;
    return OSCONFLIB_OK;
  }
  store.Record("get " + IntText(info.id) + " " + property + ParameterText(property, param));
  if (device == nullptr) return OSCONFLIB_NO_DEVICE;
  // Tested before the stored value is looked up: a failing get hides the value without removing
  // it, and it answers again once the failure is lifted.
  if (store.failingGets.count(property)) return OSCONFLIB_FAILED;
  // Stored values come first, so a test can replace the built-in answers below with
  // ConfLibTest_SetAnswer.
  auto it = device->values.find(property);
  if (it != device->values.end()) {
    WriteAnswer(it->second, value);
    return OSCONFLIB_OK;
  }
  if (property == "GetSupportFeature" && !device->features.empty()) {
    WriteAnswer(device->features, value);
    return OSCONFLIB_OK;
  }
  if (property == "GetAAMaxVol" && device->info.flow == 1) {
    WriteAnswer("100", value);
    return OSCONFLIB_OK;
  }
  return OSCONFLIB_NO_VALUE;
}

// The values of a state text by device id; false when a line does not parse.
bool ParseStateText(std::string_view text, std::map<int32_t, std::map<std::string, std::string>>* out) {
  // Takes one line per round; the last may lack its line break. For "1 EQ_Slider3 -7" the id is 1,
  // rest is "EQ_Slider3 -7", the space is at 10 and the value is "-7". A name repeated for the
  // same id keeps its last value.
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    int32_t id = 0;
    const auto [idEnd, ec] = std::from_chars(line.data(), line.data() + line.size(), id);
    // The end is tested before idEnd is read, because a line holding only a number leaves nothing
    // there to look at. An empty line fails too, as it has no number.
    if (ec != std::errc() || idEnd == line.data() + line.size() || *idEnd != ' ') return false;
    const std::string_view rest = line.substr(static_cast<std::size_t>(idEnd - line.data()) + 1);
    const std::size_t space = rest.find(' ');
    // Position 0 means an empty name, as in "1  2"; no space at all means the value is missing, as
    // in "1 EQ_Slider1".
    if (space == 0 || space == std::string_view::npos) return false;
    const std::string_view value = rest.substr(space + 1);
    // A second space in the value refuses the line. An empty value passes, which matches the line
    // ConfLibState_Get writes for one.
    if (!FitsInLine(value)) return false;
    (*out)[id][std::string(rest.substr(0, space))] = std::string(value);
  }
  return true;
}

}  // namespace

OSCONFLIB_EXPORT int32_t PropertyControl(OsConfLibDevice info, const char16_t* name, void** value, void** param,
                                         int32_t set) {
  // Checked before the lock and the record, so unlike a null count in GetDeviceCount, such a call
  // leaves no line.
  if (name == nullptr || value == nullptr || *value == nullptr) return OSCONFLIB_BAD_ARGUMENT;
  int32_t result;
  {
    // The scope ends before Changed, so listeners can call back into the store; with g_mutex still
    // held they would deadlock.
    std::lock_guard lock(g_mutex);
    result = PropertyControlLocked(info, name, *value, param, set);
  }
  // Gets and refused sets are not counted. A set that stores the value already there is.
  if (set != 0 && result == OSCONFLIB_OK) Changed();
  return result;
}

OSCONFLIB_EXPORT int32_t RegisterCallbackFunction(void*, void*) { return OSCONFLIB_OK; }
OSCONFLIB_EXPORT int32_t ShowAsioPanel(void) { return OSCONFLIB_OK; }
OSCONFLIB_EXPORT int32_t PlayTestSound(int32_t) { return OSCONFLIB_OK; }
OSCONFLIB_EXPORT int32_t StopTestSound(void) { return OSCONFLIB_OK; }
OSCONFLIB_EXPORT int32_t CloseTestSound(void) { return OSCONFLIB_OK; }

// --- Control calls.

OSCONFLIB_EXPORT void ConfLibTest_Reset(int32_t emulatedHeadset) {
  {
    std::lock_guard lock(g_mutex);
    TheStore().Reset(emulatedHeadset != 0);
  }
  Changed();
}

OSCONFLIB_EXPORT int32_t ConfLibTest_AddDevice(int32_t flow, int32_t type, int32_t available, const char* features) {
  std::lock_guard lock(g_mutex);
  // A null text becomes an empty one, for which "GetSupportFeature" has no answer. No change is
  // counted, as a new device brings no values.
  return TheStore().Add(flow, type, available, features ? features : "");
}

OSCONFLIB_EXPORT int32_t ConfLibTest_SetAnswer(int32_t id, const char* name, const char* text) {
  {
    std::lock_guard lock(g_mutex);
    Device* device = TheStore().Find(id);
    // Returns without reaching Changed. A null name gives the same result as an unknown device.
    if (device == nullptr || name == nullptr) return OSCONFLIB_NO_DEVICE;
    if (text == nullptr)
      device->values.erase(name);
    else
      device->values[name] = text;
  }
  Changed();
  return OSCONFLIB_OK;
}

OSCONFLIB_EXPORT int32_t ConfLibTest_GetValue(int32_t id, const char* name, char* out, int32_t capacity) {
  std::lock_guard lock(g_mutex);
  Device* device = TheStore().Find(id);
  if (device == nullptr || name == nullptr) return -1;
  // Looks only at stored values: the feature text and the built-in 100 of "GetAAMaxVol" give -1
  // here although a get answers them.
  auto it = device->values.find(name);
  return it == device->values.end() ? -1 : CopyOut(it->second, out, capacity);
}

OSCONFLIB_EXPORT void ConfLibTest_FailProperty(const char* name, int32_t failGet, int32_t failSet) {
  if (name == nullptr) return;
  std::lock_guard lock(g_mutex);
  Store& store = TheStore();
  // Both directions are set outright, so failing only gets also lifts an earlier failure of sets.
  if (failGet) store.failingGets.insert(name); else store.failingGets.erase(name);
  if (failSet) store.failingSets.insert(name); else store.failingSets.erase(name);
}

OSCONFLIB_EXPORT void ConfLibTest_SetInitResult(int32_t result) {
  std::lock_guard lock(g_mutex);
  TheStore().initResult = result;
}

OSCONFLIB_EXPORT int32_t ConfLibTest_CallCount(void) {
  std::lock_guard lock(g_mutex);
  return static_cast<int32_t>(TheStore().calls.size());
}

OSCONFLIB_EXPORT int32_t ConfLibTest_GetCall(int32_t index, char* out, int32_t capacity) {
  std::lock_guard lock(g_mutex);
  const Store& store = TheStore();
  // The sign is tested first, since the cast would turn a negative index into a huge one.
  if (index < 0 || static_cast<std::size_t>(index) >= store.calls.size()) return -1;
  return CopyOut(store.calls[static_cast<std::size_t>(index)], out, capacity);
}

OSCONFLIB_EXPORT void ConfLibTest_ClearCalls(void) {
  std::lock_guard lock(g_mutex);
  TheStore().calls.clear();
}

// --- The values between runs.

OSCONFLIB_EXPORT int32_t ConfLibState_Get(char* out, int32_t capacity) {
  std::string text;
  {
    std::lock_guard lock(g_mutex);
    for (const Device& d : TheStore().devices)
      for (const auto& [name, value] : d.values)
        if (!name.empty() && FitsInLine(name) && FitsInLine(value))
          text += IntText(d.info.id) + " " + name + " " + value + "\n";
  }
  return CopyOut(text, out, capacity);
}

OSCONFLIB_EXPORT int32_t ConfLibState_Set(const char* text) {
  if (text == nullptr) return OSCONFLIB_BAD_ARGUMENT;
  std::map<int32_t, std::map<std::string, std::string>> values;
  // Parsed into a map of its own before the lock is taken, so a bad line late in the text cannot
  // leave half of it applied.
  if (!ParseStateText(text, &values)) return OSCONFLIB_BAD_ARGUMENT;
  std::lock_guard lock(g_mutex);
  Store& store = TheStore();
  // All ids are checked before the first device is written, which keeps the restore all or
  // nothing.
  for (const auto& [id, named] : values)
    if (store.Find(id) == nullptr) return OSCONFLIB_BAD_ARGUMENT;
  for (Device& d : store.devices) {
    auto it = values.find(d.info.id);
    // A device the text does not mention loses its values, so the store ends up equal to the text
    // and not merged with it.
    d.values = it == values.end() ? std::map<std::string, std::string>() : std::move(it->second);
  }
  return OSCONFLIB_OK;
}

OSCONFLIB_EXPORT uint32_t ConfLibState_Changes(void) { return g_changes.load(); }

OSCONFLIB_EXPORT void ConfLibState_AddListener(void (*callback)(void*), void* context) {
  // Changed calls through the pointer without a check, so a null one must not enter the list.
  if (callback == nullptr) return;
  std::lock_guard lock(g_listenerMutex);
  g_listeners.emplace_back(callback, context);
}

OSCONFLIB_EXPORT void ConfLibState_RemoveListener(void (*callback)(void*), void* context) {
  std::lock_guard lock(g_listenerMutex);
  // Removes one matching entry: a pair added twice needs two removals. An unknown pair is ignored.
  auto it = std::find(g_listeners.begin(), g_listeners.end(), Listener(callback, context));
  if (it != g_listeners.end()) g_listeners.erase(it);
}
