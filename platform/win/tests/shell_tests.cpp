/*
 * Tests the Windows-style calls for the registry, special folders, text conversion, program launch
 * and debug output as they behave on a Linux system. Tests that touch the registry or data folder
 * use a fixture that points the XDG variables at a temporary directory and then reloads the
 * registry. Environment variables belong to the whole process, so the state folder test saves and
 * restores those it changes. The launch tests check the files that the started program leaves
 * behind.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win/win.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty configuration and data folder, so registry keys and files found in a
// test were made by that test.
class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pellix-shell-XXXXXX";
    root = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    // Must follow the setenv calls: the registry is then read from and written to this test's
    // config folder.
    platform::ReloadRegistry();
  }
  void TearDown() override {
    platform::ReloadRegistry();
    fs::remove_all(root);
  }
  std::string root;
};

TEST_F(TempHome, RegistryValuesSurviveARestartOfTheStore) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Brevik R210-NX", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD dpi = 144;
  const std::wstring lang = L"简体中文";
  ASSERT_EQ(RegSetValueExW(key, L"USERDEF_DPI", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi),
            ERROR_SUCCESS);
  // The size is in bytes and counts the terminator: four characters plus one, at 4 bytes each,
  // make 20.
  ASSERT_EQ(RegSetValueExW(key, L"LANGUAGE", 0, REG_SZ, reinterpret_cast<const BYTE*>(lang.c_str()),
                           static_cast<DWORD>((lang.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);

  // Stands in for a program restart: the values read below have to come back from the store's
  // file. The path shows that the key's name under SOFTWARE becomes the folder name.
  platform::ReloadRegistry();
  EXPECT_TRUE(fs::exists(root + "/config/Brevik R210-NX/registry.json"));

  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Brevik R210-NX", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, value = 0, size = sizeof value;
  ASSERT_EQ(RegQueryValueExW(key, L"USERDEF_DPI", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 144u);
  // Room for the four characters but not the terminator: 16 bytes against the 20 needed.
  wchar_t text[4] = {};
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(key, L"LANGUAGE", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_MORE_DATA)
      << "a short buffer is refused with the needed size";
  EXPECT_EQ(size, (lang.size() + 1) * sizeof(wchar_t));
  wchar_t big[32] = {};
  // The size is both input and output, so it must be set to the buffer's capacity again before
  // each query; the refused call left the needed size in it.
  size = sizeof big;
  ASSERT_EQ(RegQueryValueExW(key, L"LANGUAGE", nullptr, &type, reinterpret_cast<BYTE*>(big), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(big), lang);
  EXPECT_EQ(RegQueryValueExW(key, L"MISSING", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  // Opening a key does not create it, unlike RegCreateKeyExW above.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(TempHome, ADamagedRegistryFileReadsAsEmpty) {
  // Writes the file where the store looks for key P, before the first open, so the open has to
  // cope with text that does not parse.
  fs::create_directories(root + "/config/P");
  std::ofstream(root + "/config/P/registry.json") << "{ not json";
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\P", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\..", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
      << "a key name never leaves the configuration folder";
}

TEST_F(TempHome, FoldersComeFromTheEnvironmentAndAreCreated) {
  wchar_t buf[MAX_PATH] = {};
  // The last argument asks for the folder to be created; root starts empty, so the directory found
  // below comes from this call.
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, buf, CSIDL_LOCAL_APPDATA, TRUE));
  EXPECT_EQ(platform::ToUtf8(buf), root + "/data");
  EXPECT_TRUE(fs::is_directory(root + "/data"));
  EXPECT_EQ(platform::ProgramFolder().back(), L'/');
  // Given without a closing slash; the folder read back has one, so callers can append a file name
  // directly.
  platform::SetProgramFolderForTesting(L"/opt/x");
  EXPECT_EQ(platform::ProgramFolder(), L"/opt/x/");
  platform::SetProgramFolderForTesting(L"");
}

// The state folder: $XDG_STATE_HOME only when absolute, else under the home, else none.
TEST(StateFolder, ComesFromTheEnvironmentOrTheHome) {
  struct Case {
    const char* state;  // null: unset
    const char* home;
    std::wstring expected;
  };
  // A relative path is refused in either variable: a relative state folder falls back to the home,
  // and a relative home leaves no folder.
  const Case cases[] = {
      {"/s/state", "/h", L"/s/state"},
      {"relative", "/h", L"/h/.local/state"},
      {nullptr, "/h", L"/h/.local/state"},
      {nullptr, nullptr, L""},
      {"", "relative", L""},
  };
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copies the text, because later setenv calls may invalidate what getenv returned. The pointers
  // are used afterwards only to tell an unset variable from an empty one.
  const std::string stateValue = savedState ? savedState : "", homeValue = savedHome ? savedHome : "";
  auto put = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    put("XDG_STATE_HOME", c.state);
    put("HOME", c.home);
    EXPECT_EQ(platform::StateFolder(), c.expected) << (c.state ? c.state : "(unset)") << ", " << (c.home ? c.home : "(unset)");
  }
  put("XDG_STATE_HOME", savedState ? stateValue.c_str() : nullptr);
  put("HOME", savedHome ? homeValue.c_str() : nullptr);
}

TEST(CodePages, Utf8RoundTripAndBadBytes) {
  // The last row lies beyond 16 bits and still fills one wchar_t, so the conversion must not split
  // it into a surrogate pair.
  struct Case {
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"abc", L"abc"},
      {"命令", L"命令"},
      {"\xF0\x9F\x8E\xAE", std::wstring(1, static_cast<wchar_t>(0x1F3AE))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FromUtf8(c.utf8), c.wide);
    EXPECT_EQ(platform::ToUtf8(c.wide), c.utf8);
  }
  // The literal is split before b because b is a hex digit and would otherwise be read as part of
  // the \xFF escape.
  EXPECT_EQ(platform::FromUtf8("a\xFF" "b"), L"a\uFFFD" L"b");
  // E5 announces three bytes but only two are present; each of them becomes its own replacement
  // character.
  EXPECT_EQ(platform::FromUtf8("a\xE5\x91"), L"a\uFFFD\uFFFD") << "a cut sequence does not read past the end";
  EXPECT_EQ(platform::FromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD") << "overlong forms are refused";

  // The Windows calling convention: -1 counts the terminator, size 0 asks for the length.
  const int need = MultiByteToWideChar(CP_UTF8, 0, "命令", -1, nullptr, 0);
  // Two characters and the terminator.
  EXPECT_EQ(need, 3);
  wchar_t out[3];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "命令", -1, out, 3), 3);
  EXPECT_EQ(std::wstring(out), L"命令");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "命令", -1, out, 2), 0) << "too small a buffer fails";
  char narrow[8];
  // With an explicit length of 1 no terminator is counted, leaving just the character's three
  // UTF-8 bytes.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"命", 1, narrow, 8, nullptr, nullptr), 3);
}

TEST(ShellExecute, StartsAProgramWithoutAShellAndRefusesTheRest) {
  char tmpl[] = "/tmp/pellix-exec-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  // A shell would split this at the semicolon and run a second command, making a file named
  // injected in the current folder; the test checks that none appears.
  const std::string marker = dir + "/ran; touch injected";
  // /usr/bin/touch gets the whole quoted text as one file name: nothing is interpreted by a shell.
  const std::wstring params = L"\"" + platform::FromUtf8(marker) + L"\"";
  HINSTANCE r = ShellExecuteW(nullptr, L"open", L"/usr/bin/touch", params.c_str(), nullptr, SW_SHOW);
  // ShellExecuteW reports success by a value above 32; smaller ones are error codes.
  EXPECT_GT(reinterpret_cast<std::uintptr_t>(r), 32u);
  // The call may return before the program has done its work, so the file is polled for, up to 200
  // times 10 ms, about two seconds.
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_FALSE(fs::exists("injected"));
  EXPECT_LE(reinterpret_cast<std::uintptr_t>(ShellExecuteW(nullptr, L"open", L"main.cpl", nullptr, nullptr, SW_SHOW)),
            32u);
  // The same program starts with the verb open, so it is the verb runas that is refused here.
  EXPECT_LE(reinterpret_cast<std::uintptr_t>(ShellExecuteW(nullptr, L"runas", L"/usr/bin/touch", nullptr, nullptr, SW_SHOW)),
            32u);
  fs::remove_all(dir);
}

TEST(ShellExecute, TheDirectoryIsTheProgramsWorkingFolder) {
  char tmpl[] = "/tmp/pellix-exec-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  // A relative name: made in the working folder the call gives, not in this process's.
  HINSTANCE r = ShellExecuteW(nullptr, L"open", L"/usr/bin/touch", L"made_here", platform::FromUtf8(dir).c_str(), SW_SHOW);
  EXPECT_GT(reinterpret_cast<std::uintptr_t>(r), 32u);
  for (int i = 0; i < 200 && !fs::exists(dir + "/made_here"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(dir + "/made_here"));
  // Looks in this process's own folder, where the file would land if the directory argument were
  // ignored.
  EXPECT_FALSE(fs::exists("made_here"));
  fs::remove_all(dir);
}

TEST(Trace, CaptureSeesDebugOutput) {
  // Has to exist before the output calls. It keeps one entry for each call, in order, with narrow
  // text widened.
  platform::TraceCapture capture;
  OutputDebugStringW(L"命令 04 00");
  OutputDebugStringA("plain");
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"命令 04 00");
  EXPECT_EQ(lines[1], L"plain");
}

}  // namespace
