// CDuiString: the string of all user-interface text and paths, a thin class over std::wstring
// with the operations the program's code calls on it. Wide characters are UTF-32 here.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

using TCHAR = wchar_t;
using LPCTSTR = const wchar_t*;
using LPTSTR = wchar_t*;
#ifndef _T
#define _T(x) L##x
#endif

namespace DuiLib {

class CDuiString {
 public:
  CDuiString() = default;
  CDuiString(LPCTSTR text, int length = -1);
  CDuiString(TCHAR ch) : m_str(1, ch) {}
  CDuiString(const std::wstring& text) : m_str(text) {}
  CDuiString(std::wstring&& text) : m_str(std::move(text)) {}
  CDuiString(std::wstring_view text) : m_str(text) {}

  void Empty() { m_str.clear(); }
  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  // Character at index; 0 outside the string.
  TCHAR GetAt(int index) const;
  void SetAt(int index, TCHAR ch);
  void Append(LPCTSTR text);
  void Assign(LPCTSTR text, int length = -1);
  LPCTSTR GetData() const { return m_str.c_str(); }
  operator LPCTSTR() const { return m_str.c_str(); }
  const std::wstring& str() const { return m_str; }
  std::wstring& str() { return m_str; }

  TCHAR operator[](int index) const { return GetAt(index); }
  CDuiString& operator=(LPCTSTR text);
  CDuiString& operator=(TCHAR ch);
  CDuiString& operator=(const std::wstring& text);
  CDuiString operator+(const CDuiString& other) const;
  CDuiString operator+(LPCTSTR text) const;
  CDuiString operator+(TCHAR ch) const;
  CDuiString& operator+=(const CDuiString& other);
  CDuiString& operator+=(LPCTSTR text);
  CDuiString& operator+=(TCHAR ch);
  friend CDuiString operator+(LPCTSTR text, const CDuiString& s);

  bool operator==(const CDuiString& other) const { return m_str == other.m_str; }
  // Compared as the text runs: a mismatch ends it without measuring the other text first (the
  // notification handlers compare a type against a dozen names).
  bool operator==(LPCTSTR text) const {
    if (!text) return m_str.empty();
    const std::size_t n = m_str.size();
    for (std::size_t i = 0; i < n; ++i)
      if (text[i] != m_str[i] || text[i] == 0) return false;
    return text[n] == 0;
  }
  bool operator!=(const CDuiString& other) const { return !(*this == other); }
  bool operator!=(LPCTSTR text) const { return !(*this == text); }
  bool operator<(const CDuiString& other) const { return m_str < other.m_str; }
  friend bool operator==(LPCTSTR text, const CDuiString& s) { return s == text; }
  friend bool operator!=(LPCTSTR text, const CDuiString& s) { return s != text; }

  // <0, 0, >0 as wcscmp; CompareNoCase folds case (towlower) first.
  int Compare(LPCTSTR text) const;
  int CompareNoCase(LPCTSTR text) const;
  void MakeUpper();
  void MakeLower();
  CDuiString Left(int length) const;
  CDuiString Mid(int pos, int length = -1) const;
  CDuiString Right(int length) const;
  // Index of the first match at or after start, -1 when none.
  int Find(TCHAR ch, int start = 0) const;
  int Find(LPCTSTR text, int start = 0) const;
  int ReverseFind(TCHAR ch) const;
  // Replaces every occurrence; returns the number replaced.
  int Replace(LPCTSTR from, LPCTSTR to);

  // printf-style formatting with the Windows meaning of the conversions: in a wide format "%s"
  // and "%c" take wide arguments (they are passed on as "%ls" and "%lc"), "%hs" a narrow one.
  int Format(LPCTSTR format, ...);
  int SmallFormat(LPCTSTR format, ...);
  int InnerFormat(LPCTSTR format, va_list args);

 private:
  std::wstring m_str;
};

// The Windows reading of a wide format string turned into the C library's (see Format).
std::wstring WindowsToStdFormat(std::wstring_view format);
// Formats like CDuiString::Format into a std::wstring.
std::wstring FormatWide(LPCTSTR format, ...);
std::wstring FormatWideV(LPCTSTR format, va_list args);

// Attribute, class and tag names compare without case.
inline bool SameName(LPCTSTR a, LPCTSTR b) { return CDuiString(a).CompareNoCase(b) == 0; }

}  // namespace DuiLib
