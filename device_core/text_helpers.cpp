/*
 * Builds time-based identifiers, converts and parses text, and moves macro events and LED settings
 * between JSON and small structs. A new-file identifier starts as the local time in milliseconds,
 * is pushed forward until it is later than the last one and unused on disk, and is then formatted
 * as text. One decimal parser serves both control names, where the result is clamped to int, and
 * macro delays, where it wraps to 16 bits.
 */
#include "device_core/text_helpers.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>

#include "device_core/json_access.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"

namespace {

// Seven values of at most five digits, six underscores and the zero need 42 characters, so 64
// suffice. The zero padding makes names of four-digit years sort in time order.
std::string FormatTimeStampId(const SYSTEMTIME& st) {
  char text[64];
  std::snprintf(text, sizeof text, "%d_%02d_%02d_%02d_%02d_%02d_%03d", st.wYear, st.wMonth, st.wDay,
                st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
  return text;
}

using Milliseconds = std::chrono::duration<long long, std::milli>;

// Calendar arithmetic on local times: milliseconds since 1970-01-01 00:00 of the same clock.
Milliseconds ToMilliseconds(const SYSTEMTIME& st) {
  using namespace std::chrono;
  const sys_days day{year{st.wYear} / month{st.wMonth} / st.wDay};
  return duration_cast<Milliseconds>(day.time_since_epoch()) + hours{st.wHour} +
         minutes{st.wMinute} + seconds{st.wSecond} + Milliseconds{st.wMilliseconds};
}

SYSTEMTIME FromMilliseconds(Milliseconds ms) {
  using namespace std::chrono;
  // floor rounds towards the earlier day, so the rest of the day below is never negative: -1 ms
  // gives 1969-12-31 and 86399999 ms.
  const sys_days day = floor<days>(sys_time<Milliseconds>{ms});
  const year_month_day date{day};
  const hh_mm_ss<Milliseconds> time{ms - duration_cast<Milliseconds>(day.time_since_epoch())};
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(static_cast<int>(date.year()));
  st.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
  st.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
  st.wDayOfWeek = static_cast<WORD>(weekday{day}.c_encoding());
  st.wHour = static_cast<WORD>(time.hours().count());
  st.wMinute = static_cast<WORD>(time.minutes().count());
  st.wSecond = static_cast<WORD>(time.seconds().count());
  st.wMilliseconds = static_cast<WORD>(time.subseconds().count());
  return st;
}

// White space by its Unicode property, whatever the process locale says.
bool IsWhiteSpace(unsigned c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The decimal rule of the program's number texts: leading white space, one optional sign, then
// digits up to the first other character. The value is accumulated modulo 2^64, so its low bits
// are exact however long the digits run; overflow tells whether it left the 64-bit range.
template <typename Char>
unsigned long long ParseDecimal(const Char* p, const Char* end, bool& negative, bool& overflow) {
  negative = false;
  overflow = false;
  while (p != end && IsWhiteSpace(static_cast<unsigned>(*p))) {
    ++p;
  }
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  unsigned long long value = 0;
  for (; p != end && *p >= '0' && *p <= '9'; ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    // Tested before the multiplication, which would already have wrapped. After
    // 1844674407370955161 a digit 5 still fits 64 bits, a digit 6 does not. The loop goes on after
    // an overflow to keep the low bits right.
    if (value > (ULLONG_MAX - digit) / 10) {
      overflow = true;
    }
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::string MakeTimeStampId() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return FormatTimeStampId(st);
}

std::string MakeNewFileTimeStampId(const std::wstring& folder, const std::wstring& extension) {
  static std::mutex lock;
  static Milliseconds lastIssued{LLONG_MIN};
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::wstring base = folder;
  if (!base.empty() && base.back() != L'/' && base.back() != L'\\') {
    base += L'/';
  }
  // Held from the comparison to the update of lastIssued, so that two threads cannot pick the same
  // candidate. The clock was read before, so a thread that waited may bring an older time; the
  // comparison moves it past the last identifier.
  std::lock_guard<std::mutex> guard(lock);
  Milliseconds candidate = ToMilliseconds(now);
  // Also covers a clock that was set back: identifiers then rise by at least 1 ms per call until
  // the clock catches up.
  if (candidate <= lastIssued) {
    candidate = lastIssued + Milliseconds{1};
  }
  std::string id;
  // Steps the count rather than the date fields, so that .999 carries into seconds, days and years
  // by itself. When exists reports an error it returns false, which ends the search with the
  // current candidate.
  for (;; candidate += Milliseconds{1}) {
    id = FormatTimeStampId(FromMilliseconds(candidate));
    std::error_code error;
    const std::filesystem::path file(WideToUtf8(base + Utf8ToWide(id.c_str()) + extension));
    if (!std::filesystem::exists(file, error)) {
      break;
    }
  }
  lastIssued = candidate;
  return id;
}

bool IsPlainFileName(const std::wstring& name) {
  // The length 3 puts the zero into the search set; built from the pointer alone, the set would
  // end after the backslash.
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(std::wstring(L"/\\\0", 3)) == std::wstring::npos;
}

bool IsPlainFileName(const std::string& utf8Name) {
  // Searching bytes is enough: in UTF-8 every byte of a non-ASCII character is 0x80 or above, so
  // none can look like a slash, a backslash or a zero.
  return !utf8Name.empty() && utf8Name != "." && utf8Name != ".." &&
         utf8Name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool SplitNameIndex(const std::wstring& name, std::wstring& prefix, int& number) {
  const std::size_t underscore = name.rfind(L'_');
  if (underscore == std::wstring::npos) {
    return false;
  }
  prefix = name.substr(0, underscore + 1);
  bool negative = false;
  bool overflow = false;
  const wchar_t* rest = name.c_str() + underscore + 1;
  const unsigned long long magnitude = ParseDecimal(rest, name.c_str() + name.size(), negative, overflow);
  // The negative side reaches one further: a magnitude of 2147483648 becomes the lowest int, while
  // a positive number stops at 2147483647. Negating as long long below avoids an int overflow at
  // that end.
  const unsigned long long limit = negative ? static_cast<unsigned long long>(INT_MAX) + 1 : INT_MAX;
  const unsigned long long clamped = (overflow || magnitude > limit) ? limit : magnitude;
  number = negative ? static_cast<int>(-static_cast<long long>(clamped)) : static_cast<int>(clamped);
  return true;
}

std::wstring Utf8ToWide(const char* utf8) {
  if (utf8 == nullptr) {
    return std::wstring();
  }
  // The first call only measures. With -1 as the length the terminator is counted too, so an empty
  // text gives 1, and 0 means failure.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (length <= 0) {
    return std::wstring();
  }
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), length);
  text.resize(static_cast<std::size_t>(length) - 1);  // the converted terminator
  return text;
}

std::wstring Utf8ToDuiString(const std::string& utf8) {
  return Utf8ToWide(utf8.c_str());
}

std::string WideToUtf8(const wchar_t* text) {
  if (text == nullptr) {
    return std::string();
  }
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return std::string();
  }
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(length) - 1);
  return utf8;
}

std::string WideToUtf8(const std::wstring& text) {
  return WideToUtf8(text.c_str());
}

char* WideToAnsi(const wchar_t* text) {
  if (text == nullptr) {
    return nullptr;
  }
  const int length = static_cast<int>(std::wcslen(text));
  // An explicit length leaves the terminator out of the conversion. The function treats a length
  // of 0 as an error, so an empty text skips the call.
  const int converted = length == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  const std::size_t size = static_cast<std::size_t>(converted > 0 ? converted : 0) + 2;
  // The parentheses zero the whole buffer, which supplies both closing zeros and leaves an empty
  // text when the conversion fails. When memory runs out the result is null, even for a text that
  // is not null.
  char* ansi = new (std::nothrow) char[size]();
  if (ansi != nullptr && converted > 0) {
    WideCharToMultiByte(CP_ACP, 0, text, length, ansi, converted, nullptr, nullptr);
  }
  return ansi;
}

void RemoveChar(char* text, char c) {
  if (text == nullptr) {
    return;
  }
  char* out = text;
  // out never runs ahead of in, so each write lands on a character already read.
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in != c) {
      *out++ = *in;
    }
  }
  *out = '\0';
}

bool IsBlankText(const std::wstring& text) {
  for (const wchar_t c : text) {
    if (!IsWhiteSpace(static_cast<unsigned>(c))) {
      return false;
    }
  }
  return true;
}

std::wstring ToHex8(DWORD value) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring text;
  for (int shift = 28; shift >= 0; shift -= 4) {
    text += kDigits[(value >> shift) & 0xF];
  }
  return text;
}

std::wstring GetFileBaseName(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"/\\");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot != 0) {
    name.resize(dot);
  }
  return name;
}

BYTE StepColorValue(bool up, BYTE limit, BYTE value, BYTE step) {
  if (up) {
    const BYTE v = static_cast<BYTE>(value + step);
    return v >= limit ? 0 : v;
  }
  // A difference below zero wraps to a high byte, which is then compared like any other: 0 - 16 is
  // 240, so limit 192 gives 176, while limit 250 keeps 240.
  const BYTE v = static_cast<BYTE>(value - step);
  return v >= limit ? static_cast<BYTE>(limit - step) : v;
}

void ZeroBytes(void* buffer, std::size_t count) {
  // volatile makes each write observable, so the compiler may not drop the clearing of a buffer
  // that is not read afterwards.
  auto* bytes = static_cast<volatile BYTE*>(buffer);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = 0;
  }
}

bool ReadMacroEvent(const Json::Value& item, MacroEvent& event) {
  const Json::Value& action = JsonMember(item, "Action");
  const bool down = action.isString() && JsonText(action) == "down";
  event.button = static_cast<BYTE>(JsonInt64(JsonMember(item, "Button")));
  const std::string delay = JsonText(JsonMember(item, "Delay"));
  bool negative = false;
  bool overflow = false;
  const unsigned long long magnitude = ParseDecimal(delay.data(), delay.data() + delay.size(), negative, overflow);
  // The overflow flag is not needed, because the parser's low bits are exact. Subtracting from 0
  // in unsigned arithmetic wraps, so -1 ends as 65535.
  event.delay = static_cast<WORD>(negative ? 0 - magnitude : magnitude);
  event.type = static_cast<BYTE>(JsonInt64(JsonMember(item, "Type")));
  if (down) {
    event.type |= kMacroEventDown;
  }
  return true;
}

void WriteMacroEvent(const MacroEvent& event, Json::Value& item) {
  // Numbers as the reader gives them back (signed integers), so that a written item compares
  // equal to the same item read from a file.
  JsonObjectMember(item, "Button") = static_cast<int>(event.button);
  JsonObjectMember(item, "Delay") = static_cast<int>(event.delay);
  JsonObjectMember(item, "Action") = (event.type & kMacroEventDown) != 0 ? "down" : "up";
  // The flag bit is masked out because Action already carries it: 0x83 is stored as down and 3.
  JsonObjectMember(item, "Type") = static_cast<int>(event.type & ~kMacroEventDown);
}

bool ReadLightListItems(const Json::Value& array, LightInfo* entries, std::size_t count) {
  // Runs over count, not over the array's size, so entries past the end of a short array are
  // overwritten too.
  for (std::size_t i = 0; i < count; ++i) {
    const Json::Value& item = JsonItem(array, static_cast<std::int64_t>(i));
    LightInfo entry;
    // A null item is an LED without an entry; an item of another type than an object is read as
    // one (a hand-edited file).
    if (item.isObject()) {
      entry.Present = 1;
      entry.SelectItem = static_cast<BYTE>(JsonInt64(JsonMember(item, "LEDREGMode")));
      entry.Light = static_cast<BYTE>(JsonInt64(JsonMember(item, "LEDBrightness")));
      entry.Speed = static_cast<BYTE>(JsonInt64(JsonMember(item, "LEDSpeed")));
      entry.Fx = JsonBool(JsonMember(item, "LEDDirection")) ? 1 : 0;
      entry.MultiColor = JsonBool(JsonMember(item, "LEDMultiColor")) ? 1 : 0;
      entry.Red = static_cast<BYTE>(JsonInt64(JsonMember(item, "red")));
      entry.Green = static_cast<BYTE>(JsonInt64(JsonMember(item, "green")));
      entry.Blue = static_cast<BYTE>(JsonInt64(JsonMember(item, "blue")));
    }
    entries[i] = entry;
  }
  return true;
}

LedEffectStep ReadLedEffectStep(const Json::Value& item) {
  LedEffectStep step;
  step.LEDREGMode = static_cast<BYTE>(JsonInt64(JsonMember(item, "LEDREGMode")));
  // Kept as a number here, so a direction of 3 stays 3, where ReadLightListItems would store 1.
  step.LEDDirection = static_cast<BYTE>(JsonInt64(JsonMember(item, "LEDDirection")));
  step.LEDBrightness = static_cast<BYTE>(JsonInt64(JsonMember(item, "LEDBrightness")));
  step.LEDSpeed = static_cast<BYTE>(JsonInt64(JsonMember(item, "LEDSpeed")));
  step.LEDMultiColor = static_cast<BYTE>(JsonInt64(JsonMember(item, "LEDMultiColor")));
  step.red = static_cast<BYTE>(JsonInt64(JsonMember(item, "red")));
  step.green = static_cast<BYTE>(JsonInt64(JsonMember(item, "green")));
  step.blue = static_cast<BYTE>(JsonInt64(JsonMember(item, "blue")));
  step.Time = JsonInt(JsonMember(item, "Time"));
  step.Cyle = JsonInt(JsonMember(item, "Cyle"));
  return step;
}
