/*
 * Puts clamping and null checks in front of one std::wstring, with int positions and -1 for no
 * match. Formatting takes a longer path: Format and SmallFormat pass their arguments to
 * InnerFormat, which calls FormatWideV. That rewrites the format with WindowsToStdFormat, prints
 * into a buffer that grows until the text fits, and returns a new string that replaces the old
 * text.
 */
#include "platform/dui/duistring.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace DuiLib {

CDuiString::CDuiString(LPCTSTR text, int length) { Assign(text, length); }

TCHAR CDuiString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) return 0;
  return m_str[static_cast<size_t>(index)];
}

void CDuiString::SetAt(int index, TCHAR ch) {
  // An index outside the text is ignored, so this can change a character but never lengthen the
  // string.
  if (index >= 0 && index < GetLength()) m_str[static_cast<size_t>(index)] = ch;
}

void CDuiString::Append(LPCTSTR text) {
  if (text) m_str += text;
}

void CDuiString::Assign(LPCTSTR text, int length) {
  if (!text) {
    m_str.clear();
    return;
  }
  if (length < 0) {
    m_str = text;
  } else {
    // Never read past the terminator even when length says more.
    size_t n = 0;
    while (n < static_cast<size_t>(length) && text[n] != 0) ++n;
    m_str.assign(text, n);
  }
}

CDuiString& CDuiString::operator=(LPCTSTR text) {
  Assign(text);
  return *this;
}
CDuiString& CDuiString::operator=(TCHAR ch) {
  m_str.assign(1, ch);
  return *this;
}
CDuiString& CDuiString::operator=(const std::wstring& text) {
  m_str = text;
  return *this;
}
CDuiString CDuiString::operator+(const CDuiString& other) const { return CDuiString(m_str + other.m_str); }
CDuiString CDuiString::operator+(LPCTSTR text) const {
  CDuiString r(*this);
  r.Append(text);
  return r;
}
CDuiString CDuiString::operator+(TCHAR ch) const { return CDuiString(m_str + ch); }
CDuiString& CDuiString::operator+=(const CDuiString& other) {
  m_str += other.m_str;
  return *this;
}
CDuiString& CDuiString::operator+=(LPCTSTR text) {
  Append(text);
  return *this;
}
CDuiString& CDuiString::operator+=(TCHAR ch) {
  m_str += ch;
  return *this;
}
CDuiString operator+(LPCTSTR text, const CDuiString& s) {
  CDuiString r(text);
  r += s;
  return r;
}

int CDuiString::Compare(LPCTSTR text) const { return std::wcscmp(m_str.c_str(), text ? text : L""); }

// Walks both texts in step, folding one character at a time, so no lowered copy is made. The
// terminator takes part in the comparison, which puts a prefix first: "ab" against "ABC" meets 0
// and 'c' and gives -1. A null text counts as empty.
int CDuiString::CompareNoCase(LPCTSTR text) const {
  const wchar_t* a = m_str.c_str();
  const wchar_t* b = text ? text : L"";
  for (;; ++a, ++b) {
    wint_t ca = std::towlower(static_cast<wint_t>(*a));
    wint_t cb = std::towlower(static_cast<wint_t>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

void CDuiString::MakeUpper() {
  for (auto& c : m_str) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}
void CDuiString::MakeLower() {
  for (auto& c : m_str) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

CDuiString CDuiString::Left(int length) const {
  if (length < 0) length = 0;
  if (length > GetLength()) length = GetLength();
  return CDuiString(m_str.substr(0, static_cast<size_t>(length)));
}

CDuiString CDuiString::Mid(int pos, int length) const {
  if (pos < 0) pos = 0;
  if (pos > GetLength()) pos = GetLength();
  // pos is already clamped, so the remainder cannot be negative. For "abcdef", Mid(4, 5) would end
  // at 9, past 6, so length becomes 2 and the result is "ef".
  if (length < 0 || pos + length > GetLength()) length = GetLength() - pos;
  return CDuiString(m_str.substr(static_cast<size_t>(pos), static_cast<size_t>(length)));
}

CDuiString CDuiString::Right(int length) const {
  if (length < 0) length = 0;
  if (length > GetLength()) length = GetLength();
  return CDuiString(m_str.substr(static_cast<size_t>(GetLength() - length)));
}

int CDuiString::Find(TCHAR ch, int start) const {
  // A start equal to the length is allowed and simply finds no character there.
  if (start < 0 || start > GetLength()) return -1;
  size_t p = m_str.find(ch, static_cast<size_t>(start));
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CDuiString::Find(LPCTSTR text, int start) const {
  if (!text || start < 0 || start > GetLength()) return -1;
  size_t p = m_str.find(text, static_cast<size_t>(start));
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CDuiString::ReverseFind(TCHAR ch) const {
  size_t p = m_str.rfind(ch);
  return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CDuiString::Replace(LPCTSTR from, LPCTSTR to) {
  if (!from || !*from) return 0;
  // Both texts are copied first, because from or to may point into m_str, which the loop rewrites.
  std::wstring f(from), t(to ? to : L"");
  int count = 0;
  size_t pos = 0;
  while ((pos = m_str.find(f, pos)) != std::wstring::npos) {
    m_str.replace(pos, f.size(), t);
    // Continuing after the inserted text keeps a replacement that contains the searched text from
    // being replaced again. With "a" to "aa", "aba" becomes "aabaa", the count is 2 and the loop
    // ends.
    pos += t.size();
    ++count;
  }
  return count;
}

// Copies the format and changes only string and character conversions: "%-10s" becomes "%-10ls",
// "%hs" becomes "%s", and "%ls" and "%d" stay as they are.
std::wstring WindowsToStdFormat(std::wstring_view format) {
  std::wstring out;
  out.reserve(format.size() + 8);
  for (size_t i = 0; i < format.size(); ++i) {
    wchar_t c = format[i];
    out += c;
    if (c != L'%') continue;
    // Copy flags, width, precision and length; fix up the conversion.
    size_t j = i + 1;
    // "%%" is copied as a pair here, so its second sign is not taken for the start of a
    // conversion.
    if (j < format.size() && format[j] == L'%') {
      out += L'%';
      i = j;
      continue;
    }
    bool hasLength = false;
    bool narrow = false;
    while (j < format.size()) {
      wchar_t d = format[j];
      if (d == L'h' && j + 1 < format.size() && (format[j + 1] == L's' || format[j + 1] == L'c')) {
        narrow = true;  // "%hs": a narrow string; the C library spells it "%s"
        ++j;
        continue;
      }
      if (d == L'l' || d == L'h' || d == L'L' || d == L'z' || d == L'j' || d == L't' || d == L'q' ||
          d == L'I') {
        hasLength = true;
      }
      if (std::wcschr(L"diouxXeEfFgGaAcspn", d)) break;
      out += d;
      ++j;
    }
    // The format ended inside a conversion; what was copied so far is kept and nothing is added.
    if (j >= format.size()) {
      i = j;
      break;
    }
    wchar_t conv = format[j];
    // Only a conversion with no length of its own gets the 'l'; "%ls" already carries one.
    if ((conv == L's' || conv == L'c') && !hasLength && !narrow) out += L'l';
    out += conv;
    i = j;
  }
  return out;
}

std::wstring FormatWideV(LPCTSTR format, va_list args) {
  if (!format) return {};
  std::wstring fmt = WindowsToStdFormat(format);
  std::vector<wchar_t> buf(256);
  for (;;) {
    // Each attempt uses up its argument list, so every retry needs a fresh copy of args.
    va_list copy;
    va_copy(copy, args);
    int n = std::vswprintf(buf.data(), buf.size(), fmt.c_str(), copy);
    va_end(copy);
    if (n >= 0 && static_cast<size_t>(n) < buf.size()) return std::wstring(buf.data(), static_cast<size_t>(n));
    // vswprintf reports neither the needed size nor a distinct error: grow up to a sane bound.
    if (buf.size() >= (1u << 20)) return std::wstring();
    // The sizes run 256, 1024, 4096 and so on up to 1048576. A format that fails for another
    // reason goes through the same sizes and ends as an empty string.
    buf.resize(buf.size() * 4);
  }
}

std::wstring FormatWide(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring r = FormatWideV(format, args);
  va_end(args);
  return r;
}

int CDuiString::InnerFormat(LPCTSTR format, va_list args) {
  // The new text is complete before m_str is replaced, so an argument may point into this very
  // string, as in s.Format(L"%s!", s.GetData()). A null format empties the string and returns 0.
  m_str = FormatWideV(format, args);
  return GetLength();
}

int CDuiString::Format(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = InnerFormat(format, args);
  va_end(args);
  return n;
}

int CDuiString::SmallFormat(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = InnerFormat(format, args);
  va_end(args);
  return n;
}

}  // namespace DuiLib
