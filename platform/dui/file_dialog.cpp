/*
 * Runs the open and save file dialogs behind the Windows-style calls. RunFileDialog checks the
 * caller's structure, turns it into a FileDialogRequest, hands that to the current backend and
 * writes the chosen path back. The backend is either the built-in modal window or a replacement
 * such as the scripted one; both pass an answer through CompleteFileDialogAnswer, which adds an
 * extension and may refuse it. CFileDialog wraps the same calls. Each run resets a per-thread
 * error code, which tells a cancelled dialog from a failed one.
 */
#include "platform/dui/file_dialog.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "platform/dui/list.h"
#include "platform/dui/window.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace fs = std::filesystem;

namespace {

// RunFileDialog sets this to 0 on entry and CommDlgExtendedError reads it. Both a cancel and a
// failure return FALSE; a cancel leaves 0 here.
thread_local DWORD g_lastDialogError = 0;
// Null selects the built-in chooser. The pointer is not owned, so an installed backend must
// outlive its use here.
DuiLib::IFileDialogBackend* g_backend = nullptr;

std::wstring Trim(std::wstring_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::iswspace(text[b])) ++b;
  while (e > b && std::iswspace(text[e - 1])) --e;
  return std::wstring(text.substr(b, e - b));
}

fs::path ToPath(const std::wstring& p) { return fs::path(platform::ToUtf8(p)); }
std::wstring FromPath(const fs::path& p) { return platform::FromUtf8(p.string()); }

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool IsFolder(const std::wstring& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(ToPath(p), ec);
}
// Anything that exists and is not a directory counts, not just regular files.
bool IsFile(const std::wstring& p) {
  std::error_code ec;
  return !p.empty() && fs::exists(ToPath(p), ec) && !fs::is_directory(ToPath(p), ec);
}

// An empty folder becomes "/", the root.
std::wstring WithSlash(std::wstring folder) {
  if (folder.empty() || folder.back() != L'/') folder += L'/';
  return folder;
}

// The name part of a path (after the last '/').
size_t NameOffset(const std::wstring& path) {
  size_t slash = path.find_last_of(L'/');
  // Without a slash the whole text is the name. In "/a/b.txt" the last slash is at 2, so the name
  // starts at 3.
  return slash == std::wstring::npos ? 0 : slash + 1;
}

// The offset of the extension (after its dot), npos when the name has none. A leading dot
// (a hidden name) is no extension.
size_t ExtensionOffset(const std::wstring& path) {
  size_t name = NameOffset(path);
  size_t dot = path.find_last_of(L'.');
  // A dot at or before the name start belongs to a hidden name or to a folder, as in "/a.d/file",
  // and a dot at the very end has nothing after it. For "/a/b.txt" the dot is at 4 and the result
  // is 5.
  if (dot == std::wstring::npos || dot <= name || dot + 1 >= path.size()) return std::wstring::npos;
  return dot + 1;
}

bool HasWildcard(std::wstring_view s) { return s.find_first_of(L"*?") != std::wstring_view::npos; }

// The extension a filter gives a bare name: its first "*.ext" pattern with a plain ext.
std::wstring FilterExtension(const DuiLib::FileDialogFilter& filter) {
  for (const std::wstring& p : filter.patterns) {
    // "*.*" is passed over because its extension part is itself a wildcard, while "*.tar.gz" gives
    // "tar.gz".
    if (p.size() > 2 && p.compare(0, 2, L"*.") == 0 && !HasWildcard(p.substr(2))) return p.substr(2);
  }
  return {};
}

// Accepts "*.txt", ".txt" and "txt" alike and gives "txt". Text with a wildcard, a slash or a
// further dot gives an empty result, so "tar.gz" is refused here.
std::wstring PlainExtension(std::wstring ext) {
  if (ext.compare(0, 2, L"*.") == 0) ext.erase(0, 2);
  if (!ext.empty() && ext[0] == L'.') ext.erase(0, 1);
  if (ext.empty() || HasWildcard(ext) || ext.find(L'/') != std::wstring::npos || ext.find(L'.') != std::wstring::npos)
    return {};
  return ext;
}

std::wstring LowerPath(std::wstring_view s) {
  std::wstring out(s);
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

bool Match(std::wstring_view n, std::wstring_view p) {
  // Iterative wildcard match with backtracking on the last '*'.
  size_t i = 0, j = 0, star = std::wstring_view::npos, mark = 0;
  while (i < n.size()) {
    if (j < p.size() && (p[j] == L'?' || p[j] == n[i])) {
      ++i;
      ++j;
    } else if (j < p.size() && p[j] == L'*') {
      // Remembers the star and first lets it match nothing; mark is the name position where its
      // match began.
      star = j++;
      mark = i;
    } else if (star != std::wstring_view::npos) {
      j = star + 1;
      // On a mismatch the last star takes one more character and matching resumes after it. For
      // "ab.txt" against "*.txt" the star grows over 'a' and then 'b', after which ".txt" matches.
      i = ++mark;
    } else {
      return false;
    }
  }
  while (j < p.size() && p[j] == L'*') ++j;
  // The name is used up; the pattern matches only if nothing but stars was left of it.
  return j == p.size();
}

// Splits at semicolons and drops blank pieces, so "*.jpg; *.png;" gives two patterns.
std::vector<std::wstring> SplitPatterns(std::wstring_view text) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L';', start);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring p = Trim(text.substr(start, end - start));
    if (!p.empty()) out.push_back(p);
    // When no semicolon is left, end is the text size, so start passes it and the loop stops.
    start = end + 1;
  }
  return out;
}

}  // namespace

namespace DuiLib {

bool MatchFilePattern(std::wstring_view name, std::wstring_view pattern) {
  if (pattern == L"*.*") return true;  // every name, also one without a dot
  // Both sides are lowered, so "A.TXT" matches "*.txt".
  return Match(LowerPath(name), LowerPath(pattern));
}

// Reads description and pattern texts that each end in a null character, with an empty description
// ending the list. In "Text\0*.txt\0\0" p moves from 0 to 5 to 11, where it meets the final null.
// The caller must supply that last terminator. Pairs without patterns are left out.
std::vector<FileDialogFilter> ParseFilterPairs(LPCWSTR filter) {
  std::vector<FileDialogFilter> out;
  if (!filter) return out;
  const wchar_t* p = filter;
  while (*p) {
    std::wstring description = p;
    p += description.size() + 1;
    std::wstring patterns = p;
    p += patterns.size() + 1;
    FileDialogFilter f{Trim(description), SplitPatterns(patterns)};
    if (!f.patterns.empty()) out.push_back(std::move(f));
    // An empty pattern text means p has just stepped over the list's closing null, so reading on
    // would leave the list.
    if (patterns.empty()) break;
  }
  return out;
}

// The same list with bars as separators: "Text|*.txt|All|*.*||" splits into five parts, the last
// one empty, and gives two filters. A description left over without patterns is ignored.
std::vector<FileDialogFilter> ParseBarFilter(LPCWSTR filter) {
  std::vector<FileDialogFilter> out;
  if (!filter) return out;
  std::wstring_view text(filter);
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'|', start);
    if (end == std::wstring_view::npos) end = text.size();
    parts.push_back(std::wstring(text.substr(start, end - start)));
    start = end + 1;
  }
  // "||" ends the list: an empty description stops.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (Trim(parts[i]).empty() && Trim(parts[i + 1]).empty()) break;
    FileDialogFilter f{Trim(parts[i]), SplitPatterns(parts[i + 1])};
    if (!f.patterns.empty()) out.push_back(std::move(f));
  }
  return out;
}

// Turns an answer into a full path, or returns an empty string with the reason's key in *error.
// With the folder "/home/u", the filter "*.txt" and a save request, "note" becomes
// "/home/u/note.txt". The existence checks come after the extension is added, so they test the
// path that is returned.
std::wstring CompleteFileDialogAnswer(const FileDialogRequest& request, const FileDialogAnswer& answer,
                                      std::wstring* error) {
  auto refuse = [&](const wchar_t* key) {
    if (error) *error = key;
    return std::wstring();
  };
  if (error) error->clear();
  std::wstring typed = Trim(answer.path);
  // A wildcard or a trailing slash does not name a single file.
  if (typed.empty() || HasWildcard(typed) || typed.back() == L'/') return refuse(L"filedlg_error_name");
  std::wstring path = typed[0] == L'/' ? typed : WithSlash(request.folder) + typed;
  if (IsFolder(path)) return refuse(L"filedlg_error_name");
  // When opening, an existing file without an extension keeps its name, so "Makefile" can be
  // picked under a "*.txt" filter. A save has no such exception.
  if (ExtensionOffset(path) == std::wstring::npos && !(!request.save && IsFile(path))) {
    // Filter numbers start at 1, so zero or less means the answer named none and the request's own
    // applies.
    int index = answer.filterIndex > 0 ? answer.filterIndex : request.filterIndex;
    std::wstring ext;
    if (index >= 1 && index <= static_cast<int>(request.filters.size()))
      ext = FilterExtension(request.filters[static_cast<size_t>(index - 1)]);
    // The caller's default extension is used only when the filter offers none, as with "*.*".
    if (ext.empty()) ext = PlainExtension(request.defExt);
    if (!ext.empty()) path += L"." + ext;
  }
  std::wstring folder = path.substr(0, NameOffset(path));
  if ((request.flags & OFN_PATHMUSTEXIST) && !IsFolder(folder)) return refuse(L"filedlg_error_folder");
  if (!request.save && (request.flags & OFN_FILEMUSTEXIST) && !IsFile(path)) return refuse(L"filedlg_error_exists");
  // Checked again because the added extension may have turned the path into the name of an
  // existing folder.
  if (IsFolder(path)) return refuse(L"filedlg_error_name");
  return path;
}

// The chooser window ------------------------------------------------------------------------

namespace {

struct Entry {
  std::wstring name;
  bool folder = false;
};

// The built-in chooser window. After Create, m_built tells whether the skin gave it any controls;
// after ShowModal returns IDOK, m_result and m_resultFilter hold the answer. Typed names, double
// roles of the OK button and row activation all meet in Accept, and every change of folder or
// filter ends in Fill.
class CFileChooserWnd : public WindowImplBase {
 public:
  CFileChooserWnd(const FileDialogRequest& request,
                  const std::function<std::wstring(const FileDialogAnswer&, std::wstring*)>& complete)
      : m_request(request), m_complete(complete), m_folder(WithSlash(request.folder)), m_filter(request.filterIndex) {}

  // Stays empty unless Accept got a completed path.
  std::wstring m_result;
  int m_resultFilter = 0;
  bool m_built = false;

 protected:
  LPCTSTR GetWindowClassName() const override { return _T("FileChooserWnd"); }
  CDuiString GetSkinFile() override { return _T("FileDialog.xml"); }
  void OnFinalMessage(HWND hWnd) override { WindowImplBase::OnFinalMessage(hWnd); }

  void InitWindow() override {
    m_built = m_pm.GetRoot() != nullptr;
    // Without a root there are no controls to fill; the backend sees m_built false and gives up.
    if (!m_built) return;
    if (auto* title = m_pm.FindControl(_T("filedlg_title"))) {
      if (!m_request.title.empty()) {
        title->SetResourceText(false);
        title->SetText(m_request.title.c_str());
      } else {
        title->SetText(m_request.save ? _T("filedlg_save_title") : _T("filedlg_open_title"));
      }
    }
    if (auto* combo = dynamic_cast<CComboUI*>(m_pm.FindControl(_T("filedlg_filter")))) {
      for (const FileDialogFilter& f : m_request.filters) {
        auto* item = new CListLabelElementUI;
        item->SetResourceText(false);
        item->SetText(f.description.c_str());
        combo->Add(item);
      }
      // Filter numbers start at 1 and combo items at 0, hence the subtraction.
      if (!m_request.filters.empty()) combo->SelectItem(std::max(0, m_filter - 1), false, false);
    }
    if (auto* edit = m_pm.FindControl(_T("filedlg_name"))) edit->SetText(m_request.initialName.c_str());
    Fill();
  }

  void Notify(TNotifyUI& msg) override {
    CDuiString name = msg.pSender ? msg.pSender->GetName() : CDuiString();
    if (msg.sType == _T("click")) {
      if (name == _T("filedlg_ok")) {
        Accept();
      } else if (name == _T("filedlg_cancel") || name == _T("closebtn")) {
        Close(IDCANCEL);
      } else if (name == _T("filedlg_up")) {
        // Drops the closing slash, then cuts after the one before it: "/a/b/" becomes "/a/b" and
        // then "/a/". From "/a/" or "/" the result is "/".
        std::wstring f = m_folder.substr(0, m_folder.size() - 1);
        size_t slash = f.find_last_of(L'/');
        Enter(slash == std::wstring::npos || slash == 0 ? L"/" : f.substr(0, slash + 1));
      }
    } else if (msg.sType == _T("itemselect")) {
      if (name == _T("filedlg_filter")) {
        // The item index starts at 0, the filter number at 1. The list is refilled because other
        // files may match now.
        m_filter = static_cast<int>(msg.wParam) + 1;
        Fill();
      } else if (name == _T("filedlg_list")) {
        int i = static_cast<int>(msg.wParam);
        // Selecting a folder leaves the name field alone; Accept can then enter that folder if the
        // field is empty.
        if (i >= 0 && i < static_cast<int>(m_entries.size()) && !m_entries[static_cast<size_t>(i)].folder) {
          if (auto* edit = m_pm.FindControl(_T("filedlg_name")))
            edit->SetText(m_entries[static_cast<size_t>(i)].name.c_str());
        }
      }
    } else if (msg.sType == _T("itemactivate")) {
      // The tag is the row's index in m_entries, set by Fill; -1 fails the range check below.
      int i = msg.pSender ? static_cast<int>(msg.pSender->GetTag()) : -1;
      if (i >= 0 && i < static_cast<int>(m_entries.size())) {
        const Entry& e = m_entries[static_cast<size_t>(i)];
        if (e.folder) {
          // The new path is a separate string, since Enter refills m_entries and leaves e
          // dangling. Do not use e after this call.
          Enter(m_folder + e.name + L"/");
        } else {
          if (auto* edit = m_pm.FindControl(_T("filedlg_name"))) edit->SetText(e.name.c_str());
          Accept();
        }
      }
    } else if (msg.sType == _T("return") && name == _T("filedlg_name")) {
      Accept();
    }
  }

 private:
  void Enter(const std::wstring& folder) {
    // A folder that is gone or cannot be examined is ignored, and the present view stays.
    if (!IsFolder(folder)) return;
    m_folder = WithSlash(folder);
    ShowError(nullptr);
    Fill();
  }

  // A null key clears and hides the message.
  void ShowError(LPCTSTR key) {
    if (auto* label = m_pm.FindControl(_T("filedlg_error"))) {
      label->SetText(key ? key : _T(""));
      label->SetVisible(key != nullptr);
    }
  }

  // Handles OK, Enter in the name field and an activated file. An empty name enters the selected
  // folder, a name that is a folder is entered, and anything else goes to m_complete, which may
  // close the dialog.
  void Accept() {
    CControlUI* edit = m_pm.FindControl(_T("filedlg_name"));
    std::wstring typed = edit ? Trim(edit->GetText().str()) : std::wstring();
    if (typed.empty()) {
      auto* list = dynamic_cast<CListUI*>(m_pm.FindControl(_T("filedlg_list")));
      int i = list ? list->GetCurSel() : -1;
      if (i >= 0 && i < static_cast<int>(m_entries.size()) && m_entries[static_cast<size_t>(i)].folder)
        Enter(m_folder + m_entries[static_cast<size_t>(i)].name + L"/");
      return;
    }
    std::wstring full = typed[0] == L'/' ? typed : m_folder + typed;
    if (IsFolder(full)) {
      if (edit) edit->SetText(_T(""));
      Enter(full);
      return;
    }
    std::wstring error;
    // The path passed on is absolute, so completion does not join it to request.folder, which is
    // still the folder the dialog opened in.
    std::wstring path = m_complete(FileDialogAnswer{full, m_filter}, &error);
    if (path.empty()) {
      // A refused name keeps the window open so the user can correct it.
      ShowError(error.c_str());
      return;
    }
    // Stored before closing, because the backend reads both fields once ShowModal returns.
    m_result = path;
    m_resultFilter = m_filter;
    Close(IDOK);
  }

  // Reads the current folder again and rebuilds both m_entries and the visible rows. The two must
  // keep the same order, since notifications identify an entry by its row index.
  void Fill() {
    if (auto* label = m_pm.FindControl(_T("filedlg_folder"))) {
      label->SetResourceText(false);
      label->SetText(m_folder.c_str());
    }
    m_entries.clear();
    std::error_code ec;
    std::vector<Entry> folders, files;
    for (fs::directory_iterator it(ToPath(m_folder), fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      std::wstring n = FromPath(it->path().filename());
      // Names with a leading dot are left out of the list.
      if (n.empty() || n[0] == L'.') continue;
      // A separate error code keeps one unreadable entry from ending the loop, which tests ec.
      std::error_code e2;
      if (it->is_directory(e2)) {
        // Folders skip the filter, so the user can still move through them.
        folders.push_back({n, true});
      } else if (Matches(n)) {
        files.push_back({n, false});
      }
    }
    auto byName = [](const Entry& a, const Entry& b) {
      std::wstring la = LowerPath(a.name), lb = LowerPath(b.name);
      // Names that differ only in case are ordered by their exact text, so "A.txt" comes before
      // "a.txt" on each fill.
      return la != lb ? la < lb : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    m_entries = folders;
    m_entries.insert(m_entries.end(), files.begin(), files.end());
    auto* list = dynamic_cast<CListUI*>(m_pm.FindControl(_T("filedlg_list")));
    if (!list) return;
    list->RemoveAll();
    for (size_t i = 0; i < m_entries.size(); ++i) {
      auto* row = new CListLabelElementUI;
      row->SetResourceText(false);
      row->SetName((L"filedlg_item_" + std::to_wstring(i)).c_str());
      row->SetText((m_entries[i].folder ? m_entries[i].name + L"/" : m_entries[i].name).c_str());
      // Notify uses this tag to find the entry of an activated row.
      row->SetTag(i);
      list->Add(row);
    }
  }

  bool Matches(const std::wstring& name) const {
    if (m_request.filters.empty()) return true;
    // Turns the filter number into a valid index: with two filters, 0 gives index 0 and 5 gives
    // index 1. The empty case must return earlier, as clamp needs an upper bound of at least 1.
    size_t index = static_cast<size_t>(std::clamp(m_filter, 1, static_cast<int>(m_request.filters.size())) - 1);
    for (const std::wstring& p : m_request.filters[index].patterns) {
      if (MatchFilePattern(name, p)) return true;
    }
    return false;
  }

  FileDialogRequest m_request;
  std::function<std::wstring(const FileDialogAnswer&, std::wstring*)> m_complete;
  // Ends in a slash at all times, because both the constructor and Enter go through WithSlash;
  // names are appended to it directly.
  std::wstring m_folder;
  // Number of the current filter, counted from 1.
  int m_filter = 1;
  std::vector<Entry> m_entries;
};

// Shows the chooser window and waits for it. The outputs are written only when it closes with IDOK
// and a result.
class CChooserBackend : public IFileDialogBackend {
 public:
  bool Run(const FileDialogRequest& request,
           const std::function<std::wstring(const FileDialogAnswer&, std::wstring*)>& complete, std::wstring* path,
           int* filterIndex) override {
    CFileChooserWnd wnd(request, complete);
    if (!wnd.Create(request.owner, request.title.empty() ? _T("FileDialog") : request.title.c_str(),
                    WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, 0, 0)) {
      g_lastDialogError = CDERR_DIALOGFAILURE;
      return false;
    }
    if (!wnd.m_built) {
      OutputDebugStringW(L"file dialog: the skin \"FileDialog.xml\" cannot be built\n");
      ::DestroyWindow(wnd.GetHWND());
      g_lastDialogError = CDERR_DIALOGFAILURE;
      return false;
    }
    wnd.CenterWindow();
    if (wnd.ShowModal() != IDOK || wnd.m_result.empty()) return false;
    *path = wnd.m_result;
    *filterIndex = wnd.m_resultFilter;
    return true;
  }
};

CChooserBackend& Chooser() {
  static CChooserBackend chooser;
  return chooser;
}

// The folder a dialog opens in: the initial folder, else the initial name's folder, else the
// working folder.
std::wstring StartFolder(const OPENFILENAMEW& ofn, std::wstring* initialName) {
  // The length is limited by nMaxFile, so a buffer without a terminator is not read past its end.
  std::wstring name = ofn.lpstrFile && ofn.nMaxFile > 0 ? std::wstring(ofn.lpstrFile, wcsnlen(ofn.lpstrFile, ofn.nMaxFile))
                                                       : std::wstring();
  std::wstring folder;
  // An absolute name is split: "/a/b.txt" gives the folder "/a/" and the name "b.txt". A relative
  // name keeps any folder part and leaves folder empty.
  if (!name.empty() && name[0] == L'/') {
    size_t off = NameOffset(name);
    folder = name.substr(0, off);
    name = name.substr(off);
  }
  // A pattern such as "*.txt" is not offered as a file name.
  if (HasWildcard(name)) name.clear();
  *initialName = name;
  if (ofn.lpstrInitialDir && IsFolder(ofn.lpstrInitialDir)) return WithSlash(ofn.lpstrInitialDir);
  if (IsFolder(folder)) return WithSlash(folder);
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  // Falls back to the root when the working folder cannot be read.
  return ec ? std::wstring(L"/") : WithSlash(FromPath(cwd));
}

// Shared body of the open and save calls. It returns FALSE for a bad structure, a cancel, a failed
// dialog or a path too long for the buffer, and the last error tells them apart.
BOOL RunFileDialog(LPOPENFILENAMEW ofn, bool save) {
  g_lastDialogError = 0;
  if (!ofn) {
    g_lastDialogError = CDERR_INITIALIZATION;
    return FALSE;
  }
  // Checked before the other fields are read, since a different size means a different layout.
  if (ofn->lStructSize != sizeof(OPENFILENAMEW)) {
    g_lastDialogError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    g_lastDialogError = CDERR_INITIALIZATION;
    return FALSE;
  }
  FileDialogRequest request;
  request.save = save;
  request.owner = ofn->hwndOwner;
  request.title = ofn->lpstrTitle ? ofn->lpstrTitle : L"";
  request.folder = StartFolder(*ofn, &request.initialName);
  request.filters = ParseFilterPairs(ofn->lpstrFilter);
  int count = static_cast<int>(request.filters.size());
  // Brings the number into 1 to count, so 0 becomes 1. With no filters it is 1 and selects
  // nothing.
  request.filterIndex = count == 0 ? 1 : std::clamp(static_cast<int>(ofn->nFilterIndex), 1, count);
  request.flags = ofn->Flags;
  request.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : L"";
  request.maxFile = ofn->nMaxFile;
  // Captures request by reference, so a backend must not keep this function after Run returns.
  auto complete = [&request](const FileDialogAnswer& a, std::wstring* error) {
    return CompleteFileDialogAnswer(request, a, error);
  };
  std::wstring path;
  int filter = 0;
  IFileDialogBackend* backend = g_backend ? g_backend : &Chooser();
  if (!backend->Run(request, complete, &path, &filter)) return FALSE;
  // The terminator needs a place too: a path of 10 characters needs nMaxFile of at least 11. When
  // it does not fit, the first character receives the needed size instead of a path.
  if (path.size() + 1 > ofn->nMaxFile) {
    g_lastDialogError = FNERR_BUFFERTOOSMALL;
    ofn->lpstrFile[0] = static_cast<wchar_t>(path.size() + 1);
    return FALSE;
  }
  std::copy(path.begin(), path.end(), ofn->lpstrFile);
  ofn->lpstrFile[path.size()] = 0;
  size_t nameOff = NameOffset(path);
  size_t extOff = ExtensionOffset(path);
  ofn->nFileOffset = static_cast<WORD>(std::min<size_t>(nameOff, 0xFFFF));
  // Without an extension the offset is the path length, where the terminator stands. For
  // "/a/b.txt" the two offsets are 3 and 5. Both are capped to fit a WORD.
  ofn->nFileExtension = static_cast<WORD>(std::min<size_t>(extOff == std::wstring::npos ? path.size() : extOff, 0xFFFF));
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::wstring title = path.substr(nameOff);
    // A title that does not fit is left out without failing the call, and its buffer stays as it
    // was.
    if (title.size() + 1 <= ofn->nMaxFileTitle) {
      std::copy(title.begin(), title.end(), ofn->lpstrFileTitle);
      ofn->lpstrFileTitle[title.size()] = 0;
    }
  }
  ofn->nFilterIndex = static_cast<DWORD>(filter > 0 ? filter : request.filterIndex);
  return TRUE;
}

}  // namespace

// Returns the backend that was set before, so the caller can put it back; null stands for the
// built-in chooser.
IFileDialogBackend* SetFileDialogBackend(IFileDialogBackend* backend) {
  IFileDialogBackend* previous = g_backend;
  g_backend = backend;
  return previous;
}

// CScriptedFileDialogs -----------------------------------------------------------------------

CScriptedFileDialogs::CScriptedFileDialogs() { m_previous = SetFileDialogBackend(this); }
// Puts the earlier backend back, so nested instances must be destroyed in reverse order of
// creation.
CScriptedFileDialogs::~CScriptedFileDialogs() { SetFileDialogBackend(m_previous); }

// Queues an answer for a later dialog; answers are used up in the order they were added.
void CScriptedFileDialogs::Choose(std::wstring path, int filterIndex) {
  m_script.emplace_back(true, FileDialogAnswer{std::move(path), filterIndex});
}
void CScriptedFileDialogs::Cancel() { m_script.emplace_back(false, FileDialogAnswer{}); }

bool CScriptedFileDialogs::Run(const FileDialogRequest& request,
                               const std::function<std::wstring(const FileDialogAnswer&, std::wstring*)>& complete,
                               std::wstring* path, int* filterIndex) {
  // Recorded before the script is consulted, so a dialog without a prepared answer shows up too.
  m_records.push_back(Record{request, {}});
  // An exhausted script acts like a cancel.
  if (m_script.empty()) return false;
  // Copies the entry, which must happen before pop_front destroys it.
  auto [choose, answer] = m_script.front();
  m_script.pop_front();
  if (!choose) return false;
  std::wstring error;
  std::wstring full = complete(answer, &error);
  if (full.empty()) {
    // Keeps the reason with this dialog's record; the caller just sees FALSE.
    m_records.back().refusal = error;
    return false;
  }
  *path = full;
  *filterIndex = answer.filterIndex > 0 ? answer.filterIndex : request.filterIndex;
  return true;
}

// CFileDialog --------------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, HWND hParent)
    : m_open(bOpenFileDialog != FALSE), m_buffer(4096, 0) {
  // Rewrites the bar form into the null-separated form that ParseFilterPairs reads: "Text|*.txt||"
  // becomes "Text\0*.txt\0\0".
  for (const FileDialogFilter& f : ParseBarFilter(lpszFilter)) {
    m_filter += f.description;
    m_filter += L'\0';
    for (size_t i = 0; i < f.patterns.size(); ++i) {
      if (i) m_filter += L';';
      m_filter += f.patterns[i];
    }
    m_filter += L'\0';
  }
  m_filter += L'\0';
  m_defExt = lpszDefExt ? lpszDefExt : L"";
  if (lpszFileName) {
    std::wstring name = lpszFileName;
    // Leaves at least one of the buffer's zeros in place as the terminator, so a name is cut at
    // 4095 characters.
    name.resize(std::min(name.size(), m_buffer.size() - 1));
    std::copy(name.begin(), name.end(), m_buffer.begin());
  }
  m_ofn.hwndOwner = hParent;
  // Points into m_filter, which must not change from here on; the same holds for m_defExt below.
  m_ofn.lpstrFilter = m_filter.c_str();
  m_ofn.nFilterIndex = 1;
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
  m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.lpstrFile = m_buffer.data();
  m_ofn.nMaxFile = static_cast<DWORD>(m_buffer.size());
  BOOL ok = m_open ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
  if (!ok) return IDCANCEL;
  // Updated only on success, so a cancelled dialog keeps the path of an earlier one.
  m_path = CDuiString(m_buffer.data());
  return IDOK;
}

CDuiString CFileDialog::GetFileName() const {
  const std::wstring& p = m_path.str();
  return CDuiString(p.substr(NameOffset(p)));
}

CDuiString CFileDialog::GetFileExt() const {
  const std::wstring& p = m_path.str();
  size_t ext = ExtensionOffset(p);
  return ext == std::wstring::npos ? CDuiString() : CDuiString(p.substr(ext));
}

}  // namespace DuiLib

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return DuiLib::RunFileDialog(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return DuiLib::RunFileDialog(ofn, true); }
DWORD CommDlgExtendedError() { return g_lastDialogError; }

DWORD GetLongPathNameW(LPCWSTR path, LPWSTR out, DWORD size) {
  if (!path) return 0;
  size_t n = std::wcslen(path);
  // When the buffer is missing or too small the result counts the terminator, otherwise it does
  // not: "/ab" gives 4 here and 3 after copying.
  if (!out || size < n + 1) return static_cast<DWORD>(n + 1);
  // The path is copied unchanged. wmemmove allows the two buffers to overlap.
  if (out != path) std::wmemmove(out, path, n + 1);
  return static_cast<DWORD>(n);
}
