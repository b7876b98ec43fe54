// The open and save file dialogs: GetOpenFileNameW and GetSaveFileNameW over OPENFILENAMEW, and
// the CFileDialog form ("desc|pattern|...||" filters, DoModal, GetPathName).
//
// Both ask a backend for the user's answer. The real backend is a modal chooser window built from
// the skin "FileDialog.xml" of the resource path: the folder, its sub-folders and the files that
// match the chosen filter (without regard to case; hidden names left out), a filter combo and a
// name edit. Tests install CScriptedFileDialogs instead, which answers from a script and records
// every request.
//
// Whatever the backend, an answer is checked and completed the same way, as on Windows:
// - a relative name lies in the dialog's folder;
// - a name without extension gets the chosen filter's extension (its first "*.ext" pattern),
//   else the default extension when that is a plain one; on open only when the name as typed is
//   no existing file;
// - OFN_PATHMUSTEXIST: the folder must exist; OFN_FILEMUSTEXIST binds the open dialog only: the
//   file must exist there (a save dialog accepts a new name whatever its flags);
// - a folder is never an answer;
// - a path that does not fit nMaxFile (with its terminator) fails the call:
//   CommDlgExtendedError() = FNERR_BUFFERTOOSMALL and lpstrFile[0] holds the size needed.
// On success lpstrFile holds the full path, nFileOffset and nFileExtension index the name and the
// extension (the terminator when there is none), lpstrFileTitle (when given and large enough)
// the name, nFilterIndex the filter chosen (1-based).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/dui/duistring.h"
#include "platform/win/wintypes.h"

using INT_PTR = std::intptr_t;

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_LONGNAMES = 0x00200000;

// CommDlgExtendedError codes.
inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAMEW {
  DWORD lStructSize = sizeof(OPENFILENAMEW);
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  // Pairs of zero-terminated texts (description, patterns separated by ';'), ended by an empty
  // text.
  LPCWSTR lpstrFilter = nullptr;
  LPWSTR lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;  // 1-based; 0 takes the first
  // In: an initial name (or path); a name with wildcards is no initial name. Out: the path.
  LPWSTR lpstrFile = nullptr;
  DWORD nMaxFile = 0;  // characters, terminator included
  LPWSTR lpstrFileTitle = nullptr;
  DWORD nMaxFileTitle = 0;
  LPCWSTR lpstrInitialDir = nullptr;
  LPCWSTR lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;
  WORD nFileExtension = 0;
  LPCWSTR lpstrDefExt = nullptr;
  LPARAM lCustData = 0;
  void* lpfnHook = nullptr;
  LPCWSTR lpTemplateName = nullptr;
  void* pvReserved = nullptr;
  DWORD dwReserved = 0;
  DWORD FlagsEx = 0;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

// TRUE with the answer filled in; FALSE when cancelled or failed (see CommDlgExtendedError).
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
// The reason of the last failed call on this thread; 0 after a cancel or a success.
DWORD CommDlgExtendedError();
// The long form of a path: here the path itself (no short names). Returns the length copied
// (without terminator), or the size needed when out is too small; 0 for a null source.
DWORD GetLongPathNameW(LPCWSTR path, LPWSTR out, DWORD size);

namespace DuiLib {

struct FileDialogFilter {
  std::wstring description;
  std::vector<std::wstring> patterns;  // trimmed, none empty
};

// What a dialog asks.
struct FileDialogRequest {
  bool save = false;
  HWND owner = nullptr;
  std::wstring title;
  std::wstring folder;       // where the dialog opens, ending in "/"
  std::wstring initialName;  // the name edit's text at opening
  std::vector<FileDialogFilter> filters;
  int filterIndex = 1;  // 1-based, within filters (1 also without filters)
  DWORD flags = 0;
  std::wstring defExt;  // as given
  DWORD maxFile = 0;
};

// The user's answer: a name (relative to the request's folder) or a full path, and the filter
// chosen (0: the one asked).
struct FileDialogAnswer {
  std::wstring path;
  int filterIndex = 0;
};

// Checks and completes an answer for a request: the full path, or an empty text with *error set
// to the language key of the refusal ("filedlg_error_folder", "filedlg_error_exists",
// "filedlg_error_name").
std::wstring CompleteFileDialogAnswer(const FileDialogRequest& request, const FileDialogAnswer& answer,
                                      std::wstring* error);

// Whether a file name matches a pattern ('*', '?'), without regard to case.
bool MatchFilePattern(std::wstring_view name, std::wstring_view pattern);

// Filters of OPENFILENAMEW ("a\0*.x;*.y\0b\0*.*\0\0") and of CFileDialog ("a|*.x|b|*.*||").
std::vector<FileDialogFilter> ParseFilterPairs(LPCWSTR filter);
std::vector<FileDialogFilter> ParseBarFilter(LPCWSTR filter);

class IFileDialogBackend {
 public:
  virtual ~IFileDialogBackend() = default;
  // Asks the user. complete: CompleteFileDialogAnswer bound to the request; a backend accepts an
  // answer only when it gives a path. True with *path set when the user chose; false on cancel.
  virtual bool Run(const FileDialogRequest& request,
                   const std::function<std::wstring(const FileDialogAnswer&, std::wstring*)>& complete,
                   std::wstring* path, int* filterIndex) = 0;
};

// The backend in use (null: the chooser window); returns the previous one.
IFileDialogBackend* SetFileDialogBackend(IFileDialogBackend* backend);

// The test backend: installs itself for its lifetime. Each dialog takes the next scripted step;
// with none left it is cancelled. An answer that the checks refuse cancels the dialog (the
// request records the refusal's key).
class CScriptedFileDialogs : public IFileDialogBackend {
 public:
  struct Record {
    FileDialogRequest request;
    std::wstring refusal;  // the refusal's language key, empty when accepted or cancelled
  };
  CScriptedFileDialogs();
  ~CScriptedFileDialogs() override;
  CScriptedFileDialogs(const CScriptedFileDialogs&) = delete;
  CScriptedFileDialogs& operator=(const CScriptedFileDialogs&) = delete;

  // The next dialog answers path (a name in the dialog's folder or a full path) with the filter
  // chosen (0: as asked).
  void Choose(std::wstring path, int filterIndex = 0);
  void Cancel();
  const std::vector<Record>& Requests() const { return m_records; }
  size_t Pending() const { return m_script.size(); }

  bool Run(const FileDialogRequest& request,
           const std::function<std::wstring(const FileDialogAnswer&, std::wstring*)>& complete, std::wstring* path,
           int* filterIndex) override;

 private:
  std::deque<std::pair<bool, FileDialogAnswer>> m_script;
  std::vector<Record> m_records;
  IFileDialogBackend* m_previous = nullptr;
};

// The MFC form. The filter is "description|patterns|...||" (spaces around the parts trimmed);
// the default extension without dot; a file name with wildcards is no initial name.
class CFileDialog {
 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       HWND hParent = nullptr);
  // IDOK or IDCANCEL.
  INT_PTR DoModal();
  CDuiString GetPathName() const { return m_path; }
  CDuiString GetFileName() const;
  CDuiString GetFileExt() const;

  OPENFILENAMEW m_ofn;

 private:
  bool m_open;
  std::wstring m_filter;  // in the pairs form
  std::wstring m_defExt;
  std::vector<wchar_t> m_buffer;
  CDuiString m_path;
};

}  // namespace DuiLib
