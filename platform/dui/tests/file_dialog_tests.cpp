// File dialogs: answers checked and completed as on Windows (scripted backend), the CFileDialog
// filter form, and the chooser window driven headless by clicks.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/dui/file_dialog.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::InNextModalLoop;
using pellix::test::ManagerOf;
using pellix::test::PostClick;
using pellix::test::TempFolder;

namespace {

// Pairs of description and patterns, each ended by a null. The literal's own terminator after the
// last written one gives the double null that closes the list.
const wchar_t kJsonFilter[] = L"Profile Files(*.json)\0*.json;\0All(*.*)\0*.*\0";

// Fills the request structure as a caller would, with a buffer that stays alive alongside it.
// Tests change single fields of ofn before the call.
struct Dialog {
  std::vector<wchar_t> buffer = std::vector<wchar_t>(1024, 0);
  OPENFILENAMEW ofn;
  Dialog(const std::wstring& folder, LPCWSTR filter, DWORD flags) {
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrFilter = filter;
    // Filter indexes count from 1, so this selects the JSON patterns and 2 selects all files.
    ofn.nFilterIndex = 1;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.Flags = flags;
    ofn.lpstrDefExt = L"*.*";
  }
  std::wstring Path() const { return buffer.data(); }
};

// Includes must-exist although save tests use it too: they show that the flag does not stop a new
// name from being saved.
constexpr DWORD kOpenFlags = OFN_READONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES;

}  // namespace

// Each case scripts one answer and checks the completed path, or the reason it was refused,
// together with the offsets and filter index written back.
TEST(FileDialogs, AnswersAreCompletedAndCheckedAsOnWindows) {
  DuiEnvironment env;
  TempFolder dir;
  const std::wstring f = dir.Path();
  dir.Write(L"x.Json", "{}");
  dir.Write(L"notes", "n");
  // Gives the case that answers with a folder's name something real to find.
  std::filesystem::create_directories(platform::ToUtf8(f + L"sub"));

  struct Case {
    const char* what;
    bool save;
    std::wstring answer;
    int filter;         // 0: as asked
    LPCWSTR defExt;
    std::wstring path;  // expected; empty: refused
    std::wstring refusal;
  };
  const Case cases[] = {
      {"an upper-case extension matches *.json", false, L"x.Json", 0, L"*.*", f + L"x.Json", L""},
      {"an existing name without extension is taken as is", false, L"notes", 0, L"*.*", f + L"notes", L""},
      {"open: the file must exist", false, L"missing", 0, L"*.*", L"", L"filedlg_error_exists"},
      {"save: a new name gets the filter's extension, must-exist does not bind", true, L"new", 0, L"*.*",
       f + L"new.json", L""},
      {"save: a name with its own extension keeps it", true, L"new.txt", 0, L"*.*", f + L"new.txt", L""},
      {"save under *.*: the default extension", true, L"pic", 2, L"png", f + L"pic.png", L""},
      {"save under *.*: a wildcard default extension adds nothing", true, L"pic", 2, L"*.*", f + L"pic", L""},
      {"a full path is taken as it stands", true, f + L"sub/a.json", 0, L"*.*", f + L"sub/a.json", L""},
      {"the folder must exist", true, f + L"nope/a.json", 0, L"*.*", L"", L"filedlg_error_folder"},
      {"a folder is no answer", false, L"sub", 0, L"*.*", L"", L"filedlg_error_name"},
  };
  for (const Case& c : cases) {
    // A new script for each case keeps its request list separate, so exactly one entry is expected
    // below.
    CScriptedFileDialogs script;
    script.Choose(c.answer, c.filter);
    Dialog d(f, kJsonFilter, kOpenFlags);
    d.ofn.lpstrDefExt = c.defExt;
    BOOL ok = c.save ? GetSaveFileNameW(&d.ofn) : GetOpenFileNameW(&d.ofn);
    EXPECT_EQ(ok != FALSE, !c.path.empty()) << c.what;
    // A refused answer looks like a cancel to the caller: the call returns FALSE with no extended
    // error. The reason is visible only in the script's record.
    EXPECT_EQ(CommDlgExtendedError(), 0u) << c.what;
    ASSERT_EQ(script.Requests().size(), 1u) << c.what;
    EXPECT_EQ(script.Requests()[0].refusal, c.refusal) << c.what;
    if (!ok) continue;
    EXPECT_EQ(d.Path(), c.path) << c.what;
    const std::wstring p = d.Path();
    // The offset is the index of the first character after the last slash: for /tmp/t/x.Json it is
    // 7.
    EXPECT_EQ(p.substr(d.ofn.nFileOffset), p.substr(p.find_last_of(L'/') + 1)) << c.what;
    const size_t dot = p.find_last_of(L'.');
    // A dot counts only after the last slash, so one in a folder name is no extension. For
    // /tmp/t/x.Json the result is 9; for /tmp/t/notes it is the path's length, 12.
    const size_t ext = dot != std::wstring::npos && dot > p.find_last_of(L'/') ? dot + 1 : p.size();
    EXPECT_EQ(d.ofn.nFileExtension, ext) << c.what;
    // The index comes back as the filter chosen in the dialog, or as the 1 set beforehand when the
    // case leaves it alone.
    EXPECT_EQ(d.ofn.nFilterIndex, static_cast<DWORD>(c.filter ? c.filter : 1)) << c.what;
  }
}

TEST(FileDialogs, TheRequestIsRecordedAndCancelFailsWithoutError) {
  DuiEnvironment env;
  TempFolder dir;
  CScriptedFileDialogs script;
  script.Cancel();
  Dialog d(dir.Path(), kJsonFilter, kOpenFlags);
  // Puts a wildcard where an initial file name would stand, to show below that it is not offered
  // as a name.
  wcscpy(d.buffer.data(), L"*.json");
  EXPECT_FALSE(GetSaveFileNameW(&d.ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // No script left: cancelled as well.
  EXPECT_FALSE(GetOpenFileNameW(&d.ofn));
  ASSERT_EQ(script.Requests().size(), 2u);
  const FileDialogRequest& r = script.Requests()[0].request;
  EXPECT_TRUE(r.save);
  EXPECT_FALSE(script.Requests()[1].request.save);
  EXPECT_EQ(r.folder, dir.Path());
  EXPECT_EQ(r.initialName, L"");  // a wildcard name is no initial name
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].description, L"Profile Files(*.json)");
  EXPECT_EQ(r.filters[0].patterns, std::vector<std::wstring>{L"*.json"});  // the trailing ';' gives nothing
  EXPECT_EQ(r.filters[1].patterns, std::vector<std::wstring>{L"*.*"});
  EXPECT_EQ(r.flags, kOpenFlags);
  EXPECT_EQ(r.maxFile, 1024u);
}

TEST(FileDialogs, APathPastTheBufferFailsTheCall) {
  DuiEnvironment env;
  TempFolder dir;
  const std::wstring path = dir.Path() + L"name.json";
  // The terminator needs room too: a path of 20 characters fails with a size of 20 and fits with
  // 21.
  for (DWORD size : {static_cast<DWORD>(path.size()), static_cast<DWORD>(path.size() + 1)}) {
    CScriptedFileDialogs script;
    // The answer lacks its extension, so the size check has to apply to the completed path and not
    // to what was typed.
    script.Choose(L"name");
    Dialog d(dir.Path(), kJsonFilter, OFN_PATHMUSTEXIST);
    d.ofn.nMaxFile = size;
    const bool fits = size > path.size();
    EXPECT_EQ(GetSaveFileNameW(&d.ofn) != FALSE, fits) << size;
    if (fits) {
      EXPECT_EQ(d.Path(), path);
      EXPECT_EQ(CommDlgExtendedError(), 0u);
    } else {
      EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
      // On this failure the first buffer element holds a number instead of text, the size needed
      // including the terminator: 21 for a path of 20.
      EXPECT_EQ(static_cast<size_t>(d.buffer[0]), path.size() + 1);  // the size needed
    }
  }
  // No buffer at all is a failure of the call, not a cancel.
  OPENFILENAMEW none;
  EXPECT_FALSE(GetOpenFileNameW(&none));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

// The table fixes the less obvious rules: *.* also matches a name without a dot, *.json needs the
// dot, ? stands for exactly one character, and * matches an empty name.
TEST(FileDialogs, PatternsMatchWithoutRegardToCase) {
  struct Case {
    const wchar_t* name;
    const wchar_t* pattern;
    bool match;
  };
  const Case cases[] = {
      {L"x.Json", L"*.json", true},   {L"A.PNG", L"*.png", true},     {L"a.jsonx", L"*.json", false},
      {L"json", L"*.json", false},    {L"README", L"*.*", true},      {L"ab.mac", L"?b.MAC", true},
      {L"abc.mac", L"?b.mac", false}, {L"a.b.c", L"*.c", true},       {L"", L"*", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchFilePattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(FileDialogs, CFileDialogTakesTheBarFilterTrimmed) {
  DuiEnvironment env;
  TempFolder dir;
  dir.Write(L"sky.png", "p");
  CScriptedFileDialogs script;
  // No file is called sky, but sky.png exists, so opening succeeds only once the extension has
  // been added.
  script.Choose(dir.Path() + L"sky");
  // The filter alternates descriptions and patterns between bars and ends with two. The blanks
  // around the first pair must be gone from the parsed request.
  CFileDialog dlg(TRUE, L"png", L"*.png", OFN_HIDEREADONLY, L"(*.png) | *.png |(*.*)|*.*||");
  ASSERT_EQ(dlg.DoModal(), static_cast<INT_PTR>(IDOK));
  EXPECT_EQ(dlg.GetPathName(), dir.Path() + L"sky.png");
  EXPECT_EQ(dlg.GetFileName(), L"sky.png");
  EXPECT_EQ(dlg.GetFileExt(), L"png");
  const FileDialogRequest& r = script.Requests().at(0).request;
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].description, L"(*.png)");
  EXPECT_EQ(r.filters[0].patterns, std::vector<std::wstring>{L"*.png"});
  EXPECT_EQ(r.filters[1].description, L"(*.*)");
  EXPECT_EQ(r.initialName, L"");
  // The same dialog object is run again, showing that its earlier success does not leak into a
  // cancelled run.
  script.Cancel();
  EXPECT_EQ(dlg.DoModal(), static_cast<INT_PTR>(IDCANCEL));
}

namespace {

// Returns the list's texts in display order, or nothing when the window has no such list, so a
// missing control shows up as a failed comparison.
std::vector<std::wstring> Rows(HWND wnd) {
  std::vector<std::wstring> rows;
  auto* list = dynamic_cast<CListUI*>(ManagerOf(wnd)->FindControl(L"filedlg_list"));
  if (!list) return rows;
  for (int i = 0; i < list->GetCount(); ++i) rows.push_back(list->GetItemAt(i)->GetText().str());
  return rows;
}

// Recognises the chooser by its list control among the live paint managers. Null means none is
// open, which the click test also uses to check that it closed.
HWND ChooserWindow() {
  for (CPaintManagerUI* pm : CPaintManagerUI::GetPaintManagers()) {
    if (pm->FindControl(L"filedlg_list")) return pm->GetPaintWindow();
  }
  return nullptr;
}

// Points the resource path at the real skin for one test and clears it on scope exit, even after a
// failed assertion. It is declared before the dialog opens.
class ShippedSkin {
 public:
  ShippedSkin() { CPaintManagerUI::SetResourcePath(PELLIX_SKIN_DIR); }
  ~ShippedSkin() { CPaintManagerUI::SetResourcePath(L""); }
};

}  // namespace

TEST(FileDialogs, TheChooserIsDrivenByClicks) {
  DuiEnvironment env;
  ShippedSkin skin;
  TempFolder dir;
  dir.Write(L"a.json", "{}");
  dir.Write(L"B.JSON", "{}");
  dir.Write(L"c.txt", "t");
  dir.Write(L".hidden.json", "{}");
  dir.Write(L"sub/d.json", "{}");

  std::vector<std::wstring> firstRows, subRows, folderShown;
  // Lives outside the first callback, which creates it, because it has to survive until the later
  // step runs.
  std::unique_ptr<InNextModalLoop> second;
  InNextModalLoop first([&] {
    HWND wnd = ChooserWindow();
    ASSERT_NE(wnd, nullptr);
    firstRows = Rows(wnd);
    // Select the folder row and press OK: the chooser enters it.
    ASSERT_TRUE(PostClick(wnd, L"filedlg_item_0"));
    ASSERT_TRUE(PostClick(wnd, L"filedlg_ok"));
    // The window is captured by value, since the local handle is gone when this second step runs;
    // the result vectors are captured by reference.
    second = std::make_unique<InNextModalLoop>([&, wnd] {
      subRows = Rows(wnd);
      folderShown.push_back(ManagerOf(wnd)->FindControl(L"filedlg_folder")->GetText().str());
      // A click on the file puts its name in the edit; OK takes it.
      ASSERT_TRUE(PostClick(wnd, L"filedlg_item_0"));
      ASSERT_TRUE(PostClick(wnd, L"filedlg_ok"));
    });
  });
  Dialog d(dir.Path(), kJsonFilter, kOpenFlags);
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  EXPECT_TRUE(first.Ran());
  ASSERT_TRUE(second && second->Ran());
  // Folders come first, with a slash. The hidden file and c.txt are left out, while B.JSON matches
  // *.json and sorts after a.json without regard to case.
  EXPECT_EQ(firstRows, (std::vector<std::wstring>{L"sub/", L"a.json", L"B.JSON"}));
  EXPECT_EQ(subRows, std::vector<std::wstring>{L"d.json"});
  EXPECT_EQ(folderShown, std::vector<std::wstring>{dir.Path() + L"sub/"});
  EXPECT_EQ(d.Path(), dir.Path() + L"sub/d.json");
  EXPECT_EQ(ChooserWindow(), nullptr);
}

// The first step types a missing name and presses OK; the second looks at the window after the
// refusal, then cancels it.
TEST(FileDialogs, TheChooserRefusesAMissingFileAndStaysOpen) {
  DuiEnvironment env;
  ShippedSkin skin;
  TempFolder dir;
  bool errorShown = false, stillOpen = false;
  std::unique_ptr<InNextModalLoop> second;
  InNextModalLoop first([&] {
    HWND wnd = ChooserWindow();
    ASSERT_NE(wnd, nullptr);
    ManagerOf(wnd)->FindControl(L"filedlg_name")->SetText(L"missing");
    ASSERT_TRUE(PostClick(wnd, L"filedlg_ok"));
    second = std::make_unique<InNextModalLoop>([&, wnd] {
      CControlUI* error = ManagerOf(wnd)->FindControl(L"filedlg_error");
      // The shown text is compared with the message's identifier, the same one the scripted
      // refusals record.
      errorShown = error->IsVisible() && error->GetText() == L"filedlg_error_exists";
      stillOpen = IsWindow(wnd) != FALSE;
      // Without this the modal call would not return, as the refused answer leaves the chooser
      // open.
      ASSERT_TRUE(PostClick(wnd, L"filedlg_cancel"));
    });
  });
  Dialog d(dir.Path(), kJsonFilter, kOpenFlags);
  EXPECT_FALSE(GetOpenFileNameW(&d.ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_TRUE(errorShown);
  EXPECT_TRUE(stillOpen);
}

TEST(FileDialogs, TheChooserSavesANewNameWithTheFilterExtension) {
  DuiEnvironment env;
  ShippedSkin skin;
  TempFolder dir;
  InNextModalLoop first([&] {
    HWND wnd = ChooserWindow();
    ASSERT_NE(wnd, nullptr);
    ManagerOf(wnd)->FindControl(L"filedlg_name")->SetText(L"fresh");
    ASSERT_TRUE(PostClick(wnd, L"filedlg_ok"));
  });
  // Must-exist is set here as well, yet the new name is accepted because this is a save. The
  // selected JSON filter supplies the extension.
  Dialog d(dir.Path(), kJsonFilter, kOpenFlags);
  ASSERT_TRUE(GetSaveFileNameW(&d.ofn));
  EXPECT_EQ(d.Path(), dir.Path() + L"fresh.json");
}
