/*
 * Sets or deletes one entry of an INI file by reading the whole file into lines, editing those
 * lines and handing the joined text to ReplaceFileContents. A null key deletes the section and a
 * null value deletes the key. Lines the edit does not touch keep their text, comments and blanks
 * included. Names are compared without regard to case and with outer blanks removed.
 */
#include <cwctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/winfile.h"
#include "platform/win/winprofile.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace {

std::wstring Trim(const std::wstring& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::iswspace(text[b])) ++b;
  while (e > b && std::iswspace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

bool HasLineBreak(const std::wstring& s) { return s.find_first_of(L"\r\n") != std::wstring::npos; }

// "[name]" (blanks around allowed): the name; false for any other line.
bool SectionName(const std::wstring& line, std::wstring* name) {
  std::wstring t = Trim(line);
  if (t.size() < 2 || t.front() != L'[') return false;
  size_t close = t.find(L']');
  // Text after the bracket is ignored, so "[a] x" still names section "a".
  if (close == std::wstring::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

// "key=value": the key; false for comments, blanks and lines without '='.
bool KeyName(const std::wstring& line, std::wstring* key) {
  std::wstring t = Trim(line);
  if (t.empty() || t[0] == L';' || t[0] == L'#') return false;
  size_t eq = t.find(L'=');
  if (eq == std::wstring::npos) return false;
  *key = Trim(t.substr(0, eq));
  return true;
}

}  // namespace

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  if (!section || !file || !*file) return FALSE;
  const std::wstring sec = Trim(section);
  // A ']' would end the name early when SectionName reads it back, and a line break would split
  // the header in two.
  if (sec.empty() || HasLineBreak(sec) || sec.find(L']') != std::wstring::npos) return FALSE;
  std::wstring k;
  if (key) {
    k = Trim(key);
    // Such a key could not be found again: KeyName cuts at the first '=' and skips lines starting
    // with ';' or '#', and a leading '[' could read as a header.
    if (k.empty() || HasLineBreak(k) || k.find(L'=') != std::wstring::npos || k[0] == L'[' || k[0] == L';' ||
        k[0] == L'#')
      return FALSE;
  }
  if (value && HasLineBreak(value)) return FALSE;

  const std::string path = platform::ToUtf8(file);
  std::vector<std::wstring> lines;
  bool endsWithBreak = true;
  {
    // A file that cannot be opened leaves no lines, so a write with a value starts a new file.
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::stringstream bytes;
      bytes << in.rdbuf();
      if (in.bad()) return FALSE;
      std::string text = bytes.str();
      // A byte order mark would stick to the first line and keep its header from matching. It is
      // not written back.
      if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
      endsWithBreak = text.empty() || text.back() == '\n';
      size_t start = 0;
      // A final '\n' adds no empty line: "a\nb" and "a\nb\n" both give two lines, and
      // endsWithBreak keeps the difference.
      while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(platform::FromUtf8(std::string_view(text).substr(start, end - start)));
        start = end + 1;
      }
    }
  }
  // A line keeps its own carriage return; new lines follow the file's first line.
  const bool crlf = !lines.empty() && !lines[0].empty() && lines[0].back() == L'\r';
  const std::wstring eol = crlf ? L"\r" : L"";

  // The section's header line and the end of its lines (the next header or the end).
  size_t header = lines.size(), end = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::wstring name;
    if (!SectionName(lines[i], &name)) continue;
    if (header == lines.size()) {
      if (SameNoCase(name, sec)) header = i;
    } else {
      end = i;
      break;
    }
  }
  const bool found = header < lines.size();

  if (!key) {
    if (!found) return TRUE;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header), lines.begin() + static_cast<std::ptrdiff_t>(end));
  } else if (!value) {
    if (!found) return TRUE;
    // Runs backwards because an erase shifts the lines behind it. Repeated entries of the key all
    // go.
    for (size_t i = end; i-- > header + 1;) {
      std::wstring name;
      if (KeyName(lines[i], &name) && SameNoCase(name, k)) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    }
  } else {
    const std::wstring entry = k + L"=" + value + eol;
    if (!found) {
      // The old last line had no line break; joining will add '\n', so it needs the carriage
      // return first.
      if (!endsWithBreak && crlf && !lines.empty()) lines.back() += eol;
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back(eol);
      lines.push_back(L"[" + sec + L"]" + eol);
      lines.push_back(entry);
    } else {
      size_t at = lines.size(), last = header;
      for (size_t i = header + 1; i < end; ++i) {
        std::wstring name;
        if (KeyName(lines[i], &name)) {
          last = i;
          if (at == lines.size() && SameNoCase(name, k)) at = i;
        }
      }
      if (at < lines.size()) {
        lines[at] = entry;
      } else {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), entry);
      }
    }
  }

  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out += platform::ToUtf8(lines[i]);
    if (i + 1 < lines.size() || endsWithBreak || !found) out += '\n';
  }
  if (!platform::ReplaceFileContents(file, out)) {
    OutputDebugStringW((L"WritePrivateProfileStringW: cannot write " + std::wstring(file) + L"\n").c_str());
    return FALSE;
  }
  return TRUE;
}
