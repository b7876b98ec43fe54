/*
 * Rectangle intersection and union, in which an empty rectangle counts as no area, and lenient
 * parsers for attribute text. The parsers accept null and report no error: what they cannot read
 * comes out as 0 or false.
 */
#include "platform/dui/uibase.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace DuiLib {

bool RectIntersect(RECT* out, const RECT& a, const RECT& b) {
  RECT r = MakeRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
  // Rectangles that merely touch share no area: 0 to 10 and 10 to 20 give left 10 and right 10,
  // which is empty.
  if (RectEmpty(r)) {
    *out = RECT{};
    return false;
  }
  *out = r;
  return true;
}

RECT RectUnion(const RECT& a, const RECT& b) {
  if (RectEmpty(a)) return b;
  if (RectEmpty(b)) return a;
  return MakeRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom));
}

DWORD ParseColor(LPCTSTR value) {
  if (!value) return 0;
  while (*value == L' ' || *value == L'#') ++value;
  if (value[0] == L'0' && (value[1] == L'x' || value[1] == L'X')) value += 2;
  wchar_t* end = nullptr;
  unsigned long v = std::wcstoul(value, &end, 16);
  return static_cast<DWORD>(v);
}

// Reads up to n comma-separated integers.
static void ParseInts(LPCTSTR value, long* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = 0;
  if (!value) return;
  const wchar_t* p = value;
  for (int i = 0; i < n && *p; ++i) {
    wchar_t* end = nullptr;
    out[i] = std::wcstol(p, &end, 10);
    // No digits here, so this part and the rest stay 0: "5,,7" gives 5, 0, 0, 0.
    if (end == p) break;
    p = end;
    while (*p == L' ') ++p;
    if (*p != L',') break;
    ++p;
  }
}

RECT ParseRect(LPCTSTR value) {
  long v[4];
  ParseInts(value, v, 4);
  return MakeRect(v[0], v[1], v[2], v[3]);
}

SIZE ParseSize(LPCTSTR value) {
  long v[2];
  ParseInts(value, v, 2);
  SIZE s;
  s.cx = v[0];
  s.cy = v[1];
  return s;
}

bool ParseBool(LPCTSTR value) {
  if (!value) return false;
  const wchar_t* t = L"true";
  for (int i = 0; i < 4; ++i) {
    // A shorter text fails here at its terminator, so nothing past its end is read.
    if (std::towlower(static_cast<wint_t>(value[i])) != static_cast<wint_t>(t[i])) return false;
  }
  return value[4] == 0;
}

int ParseInt(LPCTSTR value) {
  if (!value) return 0;
  wchar_t* end = nullptr;
  long v = std::wcstol(value, &end, 10);
  return static_cast<int>(v);
}

}  // namespace DuiLib
