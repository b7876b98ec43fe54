/*
 * Resolves the audio library's functions by name into one table for the process and sends every
 * property access through a single guarded call. StartConfLib fixes the order: load, initialise,
 * build the device list, count the playback devices, then select. Selection copies whole
 * descriptors into the two global records, and their feature values are read with these
 * descriptors. Reads go from a cleared byte buffer through UTF-16 to a wide string and then, if
 * wanted, to a number; writes place raw 32-bit values in the buffer. The table, the loaded flag
 * and the records are plain globals used without a lock.
 */
#include "devices/headset_conflib.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <memory>

#include "device_core/trace_log.h"
#include "pages/msg_wnd.h"
#include "pages/screen_types.h"
#include "platform/win/winlib.h"
#include "platform/win/winshell.h"

ConfLibDeviceRecord g_OutputAudioDevice;
ConfLibDeviceRecord g_InputAudioDevice;

namespace {

// A non-null pointer here does not mean that the library is usable: a failed load can leave the
// table partly filled or holding older pointers. g_loaded is the test to make before a call.
ConfLibEntryPoints g_entries;
bool g_loaded = false;

constexpr INT kFlowPlayback = 0;
constexpr INT kFlowRecording = 1;
// Playback device types in the order they are looked for.
constexpr INT kPlaybackTypes[] = {1, 12, 7, 4};
constexpr INT kRecordingType = 2;
// The feature text's buffer and the items taken from it.
constexpr std::size_t kFeatureBufferSize = 2048;
// The largest index, 6, is the reason ReadSupportedFeatures demands at least seven items before it
// indexes. Change the two together.
constexpr std::size_t kFeatureItems[3] = {0, 4, 6};

// The library's two messages: literal texts, confirm only, also traced.
void ShowLibraryMessage(LPCTSTR text) {
  DebugTrace(std::wstring(L"audio library: ") + text);
  ShowMessageBox(g_hMainWnd, nullptr, text, 96, 0, 0);
}

// F is deduced from the table member, so each entry gets its own signature without a cast at the
// call. A name the library does not export stores null over whatever the entry held.
template <typename F>
void Find(HMODULE module, const char* name, F& out) {
  out = reinterpret_cast<F>(GetProcAddress(module, name));
}

// Code points from 0x10000 up become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
// bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00. Where wchar_t has 16 bits that
// branch is not reached and units pass unchanged.
std::u16string ToUtf16(const wchar_t* text) {
  std::u16string out;
  for (; *text != 0; ++text) {
    const char32_t c = static_cast<char32_t>(*text);
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// The zero-terminated UTF-16 text at the start of units (a lone surrogate is kept as it is).
std::wstring FromUtf16(const char16_t* units) {
  std::wstring out;
  for (; *units != 0; ++units) {
    const char16_t u = *units;
    // units[1] can be read because the current unit is not the terminator; at the end of the text
    // it is the zero, which fails the range test. 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    if (u >= 0xD800 && u < 0xDC00 && units[1] >= 0xDC00 && units[1] < 0xE000) {
      out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[1] - 0xDC00));
      ++units;
    } else {
      out += static_cast<wchar_t>(u);
    }
  }
  return out;
}

// The first device of the flow that the test accepts, in index order.
bool FindDevice(INT flow, ConfLibDeviceInfo& found, bool (*accept)(const ConfLibDeviceInfo&, INT), INT type) {
  // Starts at zero because the call's result is not checked: if it leaves count alone, the loop
  // runs no round and the search reports no match.
  INT count = 0;
  g_entries.GetDeviceCount(flow, &count);
  for (INT i = 0; i < count; ++i) {
    ConfLibDeviceInfo info;
    // A device that cannot be read is skipped and the search goes on. found is written only on a
    // match, so callers may pass a descriptor they want kept otherwise.
    if (g_entries.GetDeviceById(flow, i, &info) != 0) continue;
    if (accept(info, type)) {
      found = info;
      return true;
    }
  }
  return false;
}

}  // namespace

const ConfLibEntryPoints& ConfLibEntries() { return g_entries; }

bool IsVistaOrLater() {
  OSVERSIONINFOW version;
  // A failed query counts as an older system, which makes LoadConfLib choose an "xp" folder.
  // Versions 5.1 and 5.2 give false, 6.0 gives true.
  if (!GetVersionExW(&version)) return false;
  return version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion > 2);
}

bool IsWin64Build() { return sizeof(void*) == 8; }

int LoadConfLib() {
  const std::wstring folder = IsWin64Build() ? (IsVistaOrLater() ? L"SDK/x64/vista/" : L"SDK/x64/xp/")
                                             : (IsVistaOrLater() ? L"SDK/x86/vista/" : L"SDK/x86/xp/");
  const std::wstring path = platform::ProgramFolder() + folder + L"osConfLib.so";
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    DebugTrace(L"audio library not loaded: " + path);
    // Needed when an earlier load succeeded: g_entries still holds its pointers, and this flag
    // alone stops further property calls.
    g_loaded = false;
    return 0;
  }
  // Kept loaded for the life of the process: the handle is not stored.
  Find(module, "ConfLibInit", g_entries.ConfLibInit);
  Find(module, "GetDeviceById", g_entries.GetDeviceById);
  Find(module, "PropertyControl", g_entries.PropertyControl);
  Find(module, "RegisterCallbackFunction", g_entries.RegisterCallbackFunction);
  Find(module, "GetDeviceCount", g_entries.GetDeviceCount);
  Find(module, "CreateDeviceList", g_entries.CreateDeviceList);
  Find(module, "ConfLibUnInit", g_entries.ConfLibUnInit);
  Find(module, "ShowAsioPanel", g_entries.ShowAsioPanel);
  Find(module, "PlayTestSound", g_entries.PlayTestSound);
  Find(module, "StopTestSound", g_entries.StopTestSound);
  Find(module, "CloseTestSound", g_entries.CloseTestSound);
  // A library without the five calls the binding makes is not usable (a call through a null entry
  // would crash).
  g_loaded = g_entries.ConfLibInit && g_entries.GetDeviceById && g_entries.PropertyControl &&
             g_entries.GetDeviceCount && g_entries.CreateDeviceList;
  if (!g_loaded) DebugTrace(L"audio library lacks an entry point: " + path);
  return g_loaded ? 1 : 0;
}

bool IsConfLibLoaded() { return g_loaded; }

bool StartConfLib() {
  if (!LoadConfLib()) return false;
  if (g_entries.ConfLibInit() != 0) ShowLibraryMessage(L"ConfLibInit called failed!");
  // Comes before the count and the selection, which both ask for devices. Its result is not
  // checked; the count decides whether the start goes on.
  g_entries.CreateDeviceList();
  INT count = 0;
  g_entries.GetDeviceCount(kFlowPlayback, &count);
  if (count <= 0) {
    DebugTrace(L"audio library lists no playback device");
    return false;
  }
  SelectConfLibDevices();
  return true;
}

void SelectConfLibDevices() {
  if (!g_loaded) return;
  ConfLibDeviceInfo found;
  // The type outranks the index: a usable type 1 device at index 3 wins over a type 12 device at
  // index 0.
  for (INT type : kPlaybackTypes) {
    // The wanted type travels as an argument because FindDevice takes a plain function pointer, to
    // which only a lambda without captures converts.
    if (FindDevice(kFlowPlayback, found, [](const ConfLibDeviceInfo& d, INT t) { return d.type == t && d.available == 1; },
                   type)) {
      g_OutputAudioDevice.info = found;
      break;
    }
  }
  if (FindDevice(kFlowRecording, found, [](const ConfLibDeviceInfo& d, INT t) { return d.type == t; }, kRecordingType))
    g_InputAudioDevice.info = found;
  // Runs whether or not this call found a match: an empty record is skipped inside, and a record
  // that kept its earlier device has its features read again.
  ReadSupportedFeatures(g_InputAudioDevice);
  ReadSupportedFeatures(g_OutputAudioDevice);
}

void ReadSupportedFeatures(ConfLibDeviceRecord& record) {
  if (record.info.type <= 0) return;
  auto buffer = std::make_unique<BYTE[]>(kFeatureBufferSize);
  const auto text = ConfLibGetText(record.info, L"GetSupportFeature", buffer.get(), kFeatureBufferSize, nullptr);
  if (!text) return;
  const std::vector<std::wstring> items = SplitString(*text, L",");
  if (items.size() < 7) {
    ShowLibraryMessage(L"UpdateAPOAvailable failed!");
    return;
  }
  for (int i = 0; i < 3; ++i) record.features[i] = ConfLibTextToInt(items[kFeatureItems[i]]);
}

std::vector<std::wstring> SplitString(std::wstring_view text, std::wstring_view separators) {
  std::vector<std::wstring> pieces;
  std::size_t start = 0;
  // The test includes text.size() so that the last piece is handled like the others; start then
  // becomes size + 1 and ends the loop. "a,b" gives "a" with start 2, then "b" with start 4. Empty
  // pieces are dropped, so in "a,,b" the item "b" has index 1.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::wstring_view::npos) end = text.size();
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

int ConfLibPropertyControl(const ConfLibDeviceInfo& device, const wchar_t* name, void* value, void* param, int set) {
  if (!g_loaded || name == nullptr || value == nullptr) return -1;
  const std::u16string name16 = ToUtf16(name);
  // The library takes the address of each buffer pointer. These are the function's own copies, so
  // a pointer changed by the library does not reach the caller. A missing param is passed as null,
  // not as the address of a null pointer. name16 ends with this call, so its text is valid only
  // during it.
  return g_entries.PropertyControl(device, name16.c_str(), &value, param ? &param : nullptr, set);
}

void* ConfLibParam(BYTE* buffer, INT channel) {
  // The whole buffer is cleared so that nothing of a longer earlier parameter stays behind the
  // four bytes. buffer must not be null; it is returned so that the call can stand directly in an
  // argument list.
  std::memset(buffer, 0, kConfLibBufferSize);
  std::memcpy(buffer, &channel, sizeof channel);
  return buffer;
}

void* ConfLibParam(BYTE* buffer, const ConfLibEffectSelector& selector) {
  std::memset(buffer, 0, kConfLibBufferSize);
  std::memcpy(buffer, &selector, sizeof selector);
  return buffer;
}

std::optional<std::wstring> ConfLibGetText(const ConfLibDeviceInfo& device, const wchar_t* name, BYTE* buffer,
                                           std::size_t size, void* param) {
  // Room for one unit is the least that can hold the terminator.
  if (buffer == nullptr || size < sizeof(char16_t)) return std::nullopt;
  std::memset(buffer, 0, size);
  if (ConfLibPropertyControl(device, name, buffer, param, 0) != 0) return std::nullopt;
  // An answer that filled the buffer has no terminator of its own: the last unit becomes one.
  std::u16string units(size / sizeof(char16_t), u'\0');
  // Copied rather than read in place, so the byte buffer needs no char16_t alignment and keeps the
  // library's answer unchanged. With 1024 bytes there are 512 units, at most 511 of them text.
  std::memcpy(units.data(), buffer, units.size() * sizeof(char16_t));
  units.back() = 0;
  return FromUtf16(units.c_str());
}

INT ConfLibTextToInt(const std::wstring& text) {
  // Parsed in 64 bits so that the range can be tested before narrowing: "3000000000" becomes
  // 2147483647, and "12abc" becomes 12.
  const long long v = std::wcstoll(text.c_str(), nullptr, 10);
  return static_cast<INT>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
}

std::optional<INT> ConfLibGetInt(const ConfLibDeviceInfo& device, const wchar_t* name, BYTE* buffer, std::size_t size,
                                 void* param) {
  const auto text = ConfLibGetText(device, name, buffer, size, param);
  if (!text) return std::nullopt;
  return ConfLibTextToInt(*text);
}

std::optional<float> ConfLibGetFloat(const ConfLibDeviceInfo& device, const wchar_t* name, BYTE* buffer,
                                     std::size_t size, void* param) {
  const auto text = ConfLibGetText(device, name, buffer, size, param);
  if (!text) return std::nullopt;
  // wcstod takes its decimal separator from the current C locale.
  return static_cast<float>(std::wcstod(text->c_str(), nullptr));
}

// A set passes the value in binary, while a get answers in text, so what is written here cannot be
// read back from the same buffer with ConfLibTextToInt.
bool ConfLibSetInt(const ConfLibDeviceInfo& device, const wchar_t* name, INT value, BYTE* buffer, void* param) {
  if (buffer == nullptr) return false;
  std::memset(buffer, 0, kConfLibBufferSize);
  std::memcpy(buffer, &value, sizeof value);
  return ConfLibPropertyControl(device, name, buffer, param, 1) == 0;
}

bool ConfLibSetFloat(const ConfLibDeviceInfo& device, const wchar_t* name, float value, BYTE* buffer, void* param) {
  if (buffer == nullptr) return false;
  std::memset(buffer, 0, kConfLibBufferSize);
  // The float's bit pattern is stored, not a converted integer: 1.0f goes out as 0x3F800000. The
  // property must therefore be one that expects a float.
  std::memcpy(buffer, &value, sizeof value);
  return ConfLibPropertyControl(device, name, buffer, param, 1) == 0;
}
