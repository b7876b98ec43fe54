// The library in this process: tag, dump name and path, DoCashDump. The program folder is a
// temporary one and the clock stands still, so that every name is known.
#include <signal.h>
#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crashdump/mini_dump.h"
#include "platform/win/crash/tests/minidump_reader.h"
#include "platform/win/crash/tests/temp_folder.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"

namespace {

namespace fs = std::filesystem;
using crash_test::Wide;

// The test program's file name, the fixture's clock as year to second, and an empty version,
// because no OstrelKeyboardAPI.dll lies in the temporary program folder.
const wchar_t* const kExpectedName = L"[crashdump_tests][20240309070504][].dmp";

struct Written {
  int calls = 0;
  const EXCEPTION_POINTERS* exception = nullptr;
  std::wstring path;
};
// Global because the callback is a plain function pointer and has no argument through which a test
// could pass its own record.
Written g_written;
void RecordDump(const EXCEPTION_POINTERS* exception, const wchar_t* path) {
  ++g_written.calls;
  g_written.exception = exception;
  // Copies the text: the filter's path is an array on its stack and is gone once the filter
  // returns.
  g_written.path = path;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  // With an error code a missing folder gives an empty list instead of an exception.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  return names;
}

// A program folder of its own, a clock standing at 2024-03-09 07:05:04.321, and a fresh object
// with the recording callback.
class CrashDumpInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME at{};
    at.wYear = 2024;
    at.wMonth = 3;
    at.wDay = 9;
    at.wHour = 7;
    at.wMinute = 5;
    at.wSecond = 4;
    at.wMilliseconds = 321;
    platform::Clock::UseManual(1000, at);
    // Has to precede CreateCrashDump, which looks for the version library in the program folder. A
    // version found there would stay for the whole process and change the names in later tests.
    UseProgramFolder(m_folder.Path() + "/");
    g_written = Written{};
    m_dump = ostrel::CreateCrashDump();
    ASSERT_NE(m_dump, nullptr);
    m_dump->SetCallback(RecordDump);
  }
  void TearDown() override {
    // Freeing the object does not take the filter out, so it is removed first, or it would reach
    // into the next test.
    if (m_dump) m_dump->Install(false);
    ostrel::FreeCrashDump(m_dump);
    platform::SetProgramFolderForTesting(L"");
    platform::Clock::UseReal();
  }
  void UseProgramFolder(const std::string& folder) {
    m_programFolder = folder;
    platform::SetProgramFolderForTesting(Wide(folder));
  }
  std::string ErrorFolder() const { return m_programFolder + "Error"; }

  crash_test::TempFolder m_folder;
  std::string m_programFolder;
  ostrel::ICrashDump* m_dump = nullptr;
};

TEST_F(CrashDumpInProcess, TagIsKeptCutAt259Characters) {
  const std::wstring long300(300, L'x');
  struct Case {
    const wchar_t* text;
    std::wstring stored;
  };
  // The cases run in order on one object, and the null case relies on the one before it: the 259
  // characters kept from the 300 must still be there.
  const Case cases[] = {
      {L"0104", L"0104"},
      {long300.c_str(), std::wstring(259, L'x')},
      {nullptr, std::wstring(259, L'x')},  // ignored: the tag before stays
      {L"", L""},
  };
  for (const Case& c : cases) {
    m_dump->SetTag(c.text);
    EXPECT_EQ(ostrel::CurrentTagForTesting(), c.stored);
  }
  // A tag that is not empty, so that the empty one found afterwards can come only from creating
  // the second object. The tag belongs to the process, so m_dump loses it too.
  m_dump->SetTag(L"kept");
  ostrel::FreeCrashDump(ostrel::CreateCrashDump());
  EXPECT_STREQ(ostrel::CurrentTagForTesting(), L"") << "a new object starts with no tag";
}

TEST_F(CrashDumpInProcess, FreeingLeavesTheFilterAndInstallFalseRestoresTheHandlersBefore) {
  // Reads the SIGSEGV action and the terminate handler without changing either: sigaction with a
  // null new action is a pure query. The two stand for the fatal-signal and the uncaught-exception
  // route into the filter.
  auto handlers = [] {
    struct sigaction segv{};
    sigaction(SIGSEGV, nullptr, &segv);
    return std::make_pair(reinterpret_cast<void*>(segv.sa_sigaction), std::get_terminate());
  };
  const auto before = handlers();
  m_dump->Install(true);
  const auto installed = handlers();
  EXPECT_NE(installed.first, before.first);
  EXPECT_NE(installed.second, before.second);

  ostrel::FreeCrashDump(m_dump);
  // Keeps TearDown from using or freeing the object a second time.
  m_dump = nullptr;
  ostrel::FreeCrashDump(nullptr);
  EXPECT_EQ(handlers(), installed) << "freeing the object leaves the filter installed";

  ostrel::ICrashDump* other = ostrel::CreateCrashDump();
  ASSERT_NE(other, nullptr);
  // An object that did not install the filter can still remove it, as the filter is held by the
  // process and not by the object.
  other->Install(false);
  ostrel::FreeCrashDump(other);
  EXPECT_EQ(handlers(), before) << "the handlers from before the filter are back";
}

TEST_F(CrashDumpInProcess, DoCashDumpWritesNamedDumpAndLeavesNoFilter) {
  m_dump->Install(true);
  ostrel::DoCashDump();

  ASSERT_EQ(Entries(ErrorFolder()), std::vector<std::string>{platform::ToUtf8(kExpectedName)});
  const std::string path = ErrorFolder() + "/" + platform::ToUtf8(kExpectedName);
  EXPECT_EQ(g_written.calls, 1);
  EXPECT_EQ(g_written.exception, nullptr);
  EXPECT_EQ(platform::ToUtf8(g_written.path), path);
  minidump_test::Reader dump;
  ASSERT_TRUE(dump.Load(path)) << dump.Error();
  EXPECT_FALSE(dump.Has(6)) << "no exception information";
  // 0x10 for MiniDumpScanMemory plus 0x40 for MiniDumpWithIndirectlyReferencedMemory, the two
  // flags the filter passes.
  EXPECT_EQ(dump.Flags(), 0x50u);
  EXPECT_EQ(dump.Threads().size(), 1u);
  // SetUnhandledExceptionFilter returns the filter it replaces, so null here shows that none was
  // left, although Install(true) had set one.
  EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), nullptr) << "the filter removed itself";
}

TEST_F(CrashDumpInProcess, WhatIsAtTheDumpNameDecides) {
  struct Case {
    const char* name;
    // Puts something in the dump's way before it is written; written tells whether a dump is still
    // expected.
    std::function<void(const std::string& errorFolder, const std::string& dumpPath)> plant;
    bool written;
  };
  const Case cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}, true},
      {"an older dump of the same second",
       [](const std::string& folder, const std::string& path) {
         fs::create_directories(folder);
         std::ofstream(path) << "an older dump";
       },
       true},
      {"a link", [](const std::string& folder, const std::string& path) {
         fs::create_directories(folder);
         // The link's target does not exist, so a writer that followed the link would create
         // "elsewhere" in the program folder, which the check after the dump would find.
         fs::create_symlink(folder + "/../elsewhere", path);
       },
       false},
      {"a folder", [](const std::string&, const std::string& path) { fs::create_directories(path); }, false},
      {"a file where the Error folder goes",
       [](const std::string& folder, const std::string&) { std::ofstream(folder) << "not a folder"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so nothing planted earlier is left. The path below is worked out
    // after the switch because ErrorFolder() follows m_programFolder.
    crash_test::TempFolder program;
    UseProgramFolder(program.Path() + "/");
    g_written = Written{};
    const std::string path = ErrorFolder() + "/" + platform::ToUtf8(kExpectedName);
    c.plant(ErrorFolder(), path);

    ostrel::DoCashDump();
    EXPECT_EQ(g_written.calls, c.written ? 1 : 0);
    EXPECT_FALSE(fs::exists(program / "elsewhere")) << "written through the link";
    if (c.written) {
      minidump_test::Reader dump;
      EXPECT_TRUE(dump.Load(path)) << dump.Error();
      // An older dump must have been replaced, with no second file next to it.
      EXPECT_EQ(Entries(ErrorFolder()).size(), 1u);
    }
  }
}

TEST_F(CrashDumpInProcess, LongProgramPathCutsTheNameAt259Characters) {
  // A program folder of 230 characters: the cut falls inside the time stamp.
  const std::string base = m_folder.Path() + "/";
  // The 1 is the closing "/". For too long a base this unsigned subtraction would wrap round, but
  // the assertion after it ends the test before fill is used.
  const std::size_t fill = 230 - 1 - base.size();
  ASSERT_LT(base.size() + 1, 230u) << "temporary folder path too long for this test";
  const std::string folder = base + std::string(fill, 'd') + "/";
  ASSERT_EQ(folder.size(), 230u);
  fs::create_directories(folder);
  UseProgramFolder(folder);

  ostrel::DoCashDump();
  const std::wstring full = Wide(folder) + L"Error/" + kExpectedName;
  // 230 characters of folder and 6 of "Error/" leave 23 for the name: 17 for "[crashdump_tests]",
  // one for "[" and five digits, so it ends in "[20240" and has no extension.
  const std::wstring expected = full.substr(0, 259);
  ASSERT_EQ(g_written.calls, 1);
  EXPECT_EQ(g_written.path, expected);
  // Skips the folder and the 6 characters of "Error/", leaving the bare file name.
  EXPECT_EQ(Entries(ErrorFolder()), std::vector<std::string>{platform::ToUtf8(expected.substr(folder.size() + 6))});
}

}  // namespace
