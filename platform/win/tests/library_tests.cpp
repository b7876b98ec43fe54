#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/win/winlib.h"
#include "platform/win/winshell.h"

namespace fs = std::filesystem;

namespace {

const std::wstring kModuleName = L"winlib_test_module.so";

std::wstring ModulePath() { return platform::ProgramFolder() + kModuleName; }

// Runs with the program folder as the current folder, so that a relative name of the test module
// would reach the file if it were looked up.
class InProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::current_path(fs::path(platform::ToUtf8(platform::ProgramFolder())));
    ASSERT_TRUE(fs::exists(platform::ToUtf8(kModuleName)));
  }
  void TearDown() override { fs::current_path(previous); }
  fs::path previous;
};

TEST_F(InProgramFolder, AnAbsolutePathLoadsTheLibraryAndItsExportsAreCallable) {
  HMODULE module = LoadLibraryExW(ModulePath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "WinlibTestAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // Loaded again: the same library, not a second copy.
  EXPECT_EQ(LoadLibraryExW(ModulePath().c_str(), nullptr, 0), module);

  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(nullptr, "WinlibTestAnswer"), nullptr);
}

TEST_F(InProgramFolder, NamesThatASearchWouldResolveAreRefused) {
  // Each of these would load something through dlopen's own search (the C library, or the test
  // module through the current folder).
  const wchar_t* names[] = {L"winlib_test_module.so", L"./winlib_test_module.so", L"libc.so.6", L"", nullptr};
  for (const wchar_t* name : names) {
    SCOPED_TRACE(name ? platform::ToUtf8(name) : std::string("(null)"));
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(LoadLibrary, AnAbsolutePathToAMissingFileOrANonLibraryFails) {
  const fs::path dir = fs::temp_directory_path() / ("pellix-winlib-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "text.so") << "not a library\n";
  for (const fs::path& file : {dir / "missing.so", dir / "text.so"}) {
    SCOPED_TRACE(file.string());
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(platform::FromUtf8(file.string()).c_str(), nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  fs::remove_all(dir);
}

TEST(GetVersionEx, AnswersAVistaOrLaterVersionAndChecksTheRecordSize) {
  OSVERSIONINFOW info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 6u);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);

  OSVERSIONINFOW wrongSize;
  wrongSize.dwOSVersionInfoSize = 20;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&wrongSize));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(wrongSize.dwMajorVersion, 0u);
  EXPECT_FALSE(GetVersionExW(nullptr));
}

}  // namespace
