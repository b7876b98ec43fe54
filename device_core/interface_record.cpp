/*
 * Pulls the identifying numbers out of a device interface path and compares interface records. A
 * path reader finds its marker, steps past it by the marker's length and converts the hexadecimal
 * digits that follow. ReadHex and ReadHexLow16 share the prefix handling but treat a number that
 * is too wide differently: the first saturates, the second wraps. A missing marker and a number
 * that is zero both come back as 0, so a caller cannot tell them apart.
 */
#include "device_core/interface_record.h"

#include <cwctype>

namespace {

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// First occurrence of marker in path, ignoring the case of ASCII letters; null when absent.
const wchar_t* FindIgnoringCase(const wchar_t* path, const wchar_t* marker) {
  // When the path ends in the middle of a marker, the inner loop stops with *m still set, so a
  // partial match at the end does not count.
  for (const wchar_t* start = path; *start; ++start) {
    const wchar_t* p = start;
    const wchar_t* m = marker;
    while (*m && *p && FoldAscii(*p) == FoldAscii(*m)) {
      ++p;
      ++m;
    }
    if (!*m) return start;
  }
  return nullptr;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// What wcstoul skips before the digits: white space, a sign (negative set for '-') and a "0x"
// followed by a hexadecimal digit.
const wchar_t* SkipHexPrefix(const wchar_t* text, bool& negative) {
  while (*text && std::iswspace(static_cast<wint_t>(*text))) ++text;
  if (*text == L'+' || *text == L'-') {
    negative = *text == L'-';
    ++text;
  }
  // "0x1f" continues at "1f", but "0xg" keeps its zero and reads as 0. The tests run left to
  // right, so text[2] is read only when two characters stand before it.
  if (text[0] == L'0' && (text[1] == L'x' || text[1] == L'X') && HexDigit(text[2]) >= 0) text += 2;
  return text;
}

std::uint32_t ReadHex(const wchar_t* text) {
  bool negative = false;
  text = SkipHexPrefix(text, negative);
  std::uint64_t value = 0;
  bool overflow = false;
  for (int digit; (digit = HexDigit(*text)) >= 0; ++text) {
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFull) {
      overflow = true;
      // Holding the value at the maximum keeps the next multiplication within 64 bits, however
      // many digits follow.
      value = 0xFFFFFFFFull;
    }
  }
  // Overflow is decided before the sign, so a negative number that is too wide also gives
  // 0xFFFFFFFF.
  if (overflow) return 0xFFFFFFFFu;
  const auto result = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

// The low 16 bits of the hexadecimal number read as ReadHex reads it, however many digits it
// has: a wide number is not cut to 0xFFFF.
WORD ReadHexLow16(const wchar_t* text) {
  bool negative = false;
  text = SkipHexPrefix(text, negative);
  unsigned value = 0;
  // Higher digits cannot affect the low 16 bits, so masking at each step loses nothing: "12345"
  // passes through 0x1234 and ends as 0x2345.
  for (int digit; (digit = HexDigit(*text)) >= 0; ++text) value = (value * 16 + static_cast<unsigned>(digit)) & 0xFFFFu;
  return static_cast<WORD>(negative ? (0u - value) & 0xFFFFu : value);
}

WORD ParseDevicePathWord(const wchar_t* path, const wchar_t* marker) {
  if (!path) return 0;
  const wchar_t* found = FindIgnoringCase(path, marker);
  return found ? ReadHexLow16(found + std::char_traits<wchar_t>::length(marker)) : 0;
}

}  // namespace

bool HidInterfaceRecord::IsSame(const HidInterfaceRecord& other) const {
  return m_vendorId == other.m_vendorId && m_productId == other.m_productId &&
         m_interfaceNumber == other.m_interfaceNumber && m_collectionNumber == other.m_collectionNumber &&
         m_kind == other.m_kind && m_linkRole == other.m_linkRole && m_usagePage == other.m_usagePage &&
         m_usage == other.m_usage;
}

std::uint32_t ParseDevicePathNumber(const wchar_t* path, const wchar_t* marker) {
  // An empty marker would match at the start of any path, so it is turned away here.
  if (!path || !marker || !*marker) return 0;
  const wchar_t* found = FindIgnoringCase(path, marker);
  if (!found) return 0;
  return ReadHex(found + std::char_traits<wchar_t>::length(marker));
}

WORD ParseDevicePathVid(const wchar_t* path) { return ParseDevicePathWord(path, L"vid_"); }
WORD ParseDevicePathPid(const wchar_t* path) { return ParseDevicePathWord(path, L"pid_"); }
WORD ParseDevicePathInterface(const wchar_t* path) { return ParseDevicePathWord(path, L"&mi_"); }
// The digits are hexadecimal here too: "&col10" gives 16.
WORD ParseDevicePathCollection(const wchar_t* path) { return ParseDevicePathWord(path, L"&col"); }
