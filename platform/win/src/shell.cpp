/*
 * Implements a set of Win32 path, file, process-launch and text-conversion calls on top of POSIX,
 * along with the folder helpers they share. Wide strings from callers go through ToUtf8 before
 * they reach a system call or std::filesystem, and paths read from the system come back through
 * FromUtf8. Folder lookups start from environment variables; an empty result means there is no
 * such folder, and the shell entry points turn that into a failure. The state kept between calls
 * is the program folder, an override and a value computed once, both used under one mutex.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win/wincache.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

extern char** environ;

namespace fs = std::filesystem;

namespace platform {
namespace {

std::mutex g_folderMutex;
std::wstring g_programFolderOverride;

// A relative value in the variable counts as unset. With HOME=/home/me and ".cache" the fallback
// is "/home/me/.cache"; unlike ProgramFolder, no trailing slash is added.
std::wstring EnvFolder(const char* var, const char* fallbackUnderHome) {
  const char* v = std::getenv(var);
  if (v && *v == '/') return FromUtf8(v);
  // Without a home there is no folder of the user's: no shared fallback.
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return std::wstring();
  return FromUtf8(std::string(home) + "/" + fallbackUnderHome);
}

bool CopyOut(const std::wstring& s, LPWSTR buffer, std::size_t capacity) {
  // The terminator counts towards the capacity, so a three-character string needs room for four.
  // On failure the buffer is left untouched rather than filled with a shortened path.
  if (!buffer || s.size() + 1 > capacity) return false;
  std::wmemcpy(buffer, s.c_str(), s.size() + 1);
  return true;
}

// Appends one UTF-8 encoded code point.
void PutUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three-byte form: U+20AC gives E2, then 82, then AC, taking the top 4 bits, the middle 6 and
    // the low 6.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    char32_t c = static_cast<char32_t>(wc);
    // Surrogates and values past U+10FFFF have no valid UTF-8 form. Replacing them here keeps
    // PutUtf8, which does no checks, within its four branches.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    PutUtf8(out, c);
  }
  return out;
}

// Decodes one sequence at a time: the lead byte gives the length and the first bits, and each
// continuation byte adds six more. Malformed input never fails the call; it shows up as U+FFFD in
// the result.
std::wstring FromUtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    char32_t c;
    int extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out += L'\uFFFD';
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      // The bounds test comes first, so a sequence cut off by the end of the text is rejected
      // without reading past it.
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    // Smallest code point allowed for each number of extra bytes. It rejects overlong forms: C0 80
    // decodes to 0, which is below 0x80, so it does not become a NUL.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += L'\uFFFD';
      // Skips just the lead byte, so decoding picks up again at the very next one. E2 82 41 yields
      // U+FFFD for E2, U+FFFD for the stray 82, and then a normal "A".
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += extra + 1;
  }
  return out;
}

std::wstring ProgramFolder() {
  std::lock_guard lock(g_folderMutex);
  if (!g_programFolderOverride.empty()) return g_programFolderOverride;
  // Computed on the first call that finds no override, then reused. An executable at /opt/x/app
  // gives "/opt/x/"; if the link can't be read the result is "./".
  static const std::wstring folder = [] {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::string dir = ec ? std::string(".") : exe.parent_path().string();
    return FromUtf8(dir + "/");
  }();
  return folder;
}

void SetProgramFolderForTesting(const std::wstring& folder) {
  std::lock_guard lock(g_folderMutex);
  g_programFolderOverride = folder;
  // Keeps the promise that ProgramFolder ends in a slash, so callers can append a file name
  // directly. An empty folder removes the override.
  if (!g_programFolderOverride.empty() && g_programFolderOverride.back() != L'/') g_programFolderOverride += L'/';
}

std::wstring LocalAppDataFolder() { return EnvFolder("XDG_DATA_HOME", ".local/share"); }
std::wstring ConfigFolder() { return EnvFolder("XDG_CONFIG_HOME", ".config"); }
std::wstring CacheFolder() { return EnvFolder("XDG_CACHE_HOME", ".cache"); }
std::wstring StateFolder() { return EnvFolder("XDG_STATE_HOME", ".local/state"); }

bool CreatePrivateFolder(const std::wstring& path) {
  if (!CreateFolders(path)) return false;
  std::error_code ec;
  const fs::path p(ToUtf8(path));
  // Replaces the mode even when the folder was there before, so an older, wider mode is narrowed
  // to owner-only.
  fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace, ec);
  // Reads the mode back, because a file system may accept the change without storing it; success
  // means the owner-only bits are really in place.
  return !ec && (fs::status(p, ec).permissions() & fs::perms::all) == fs::perms::owner_all;
}

bool CreateFolders(const std::wstring& path) {
  std::error_code ec;
  const fs::path p(ToUtf8(path));
  fs::create_directories(p, ec);
  // The answer rests on what exists now, not on the error from create_directories, so a folder
  // that was already there counts as success and a plain file at that path does not.
  return fs::is_directory(p, ec);
}

}  // namespace platform

DWORD GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !buffer || size == 0) return 0;
  const std::wstring s = platform::FromUtf8(exe.string());
  // On truncation the buffer still ends in a zero and the return value equals size. A 12-character
  // path with size 8 stores 7 characters and returns 8, while a full copy returns the length
  // without the terminator, which is less than size.
  if (s.size() + 1 > size) {
    std::wmemcpy(buffer, s.c_str(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::wmemcpy(buffer, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}

static std::wstring FolderFor(int csidl) {
  // The mask drops flag bits such as CSIDL_FLAG_CREATE, which SHGetFolderPathW tests separately on
  // the unmasked value.
  switch (csidl & 0xFF) {
    case CSIDL_LOCAL_APPDATA:
      return platform::LocalAppDataFolder();
    case CSIDL_APPDATA:
      return platform::ConfigFolder();
    default:
      return L"";
  }
}

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR buffer, int csidl, BOOL create) {
  const std::wstring folder = FolderFor(csidl);
  if (folder.empty()) return FALSE;
  if (create && !platform::CreateFolders(folder)) return FALSE;
  return platform::CopyOut(folder, buffer, MAX_PATH) ? TRUE : FALSE;
}

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR buffer) {
  const std::wstring folder = FolderFor(csidl);
  if (folder.empty()) return E_FAIL;
  if ((csidl & CSIDL_FLAG_CREATE) && !platform::CreateFolders(folder)) return E_FAIL;
  return platform::CopyOut(folder, buffer, MAX_PATH) ? S_OK : E_FAIL;
}

BOOL CreateDirectoryW(LPCWSTR path, void*) {
  if (!path) return FALSE;
  const std::string p = platform::ToUtf8(path);
  if (::mkdir(p.c_str(), 0755) == 0) return TRUE;
  // EEXIST is also reported when the existing entry is a file. Every other errno, a missing parent
  // or a denied permission alike, maps to the same code.
  SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_FILE_NOT_FOUND);
  return FALSE;
}

int SHCreateDirectoryExW(HWND, LPCWSTR path, void*) {
  if (!path) return static_cast<int>(ERROR_INVALID_PARAMETER);
  std::error_code ec;
  const fs::path p(platform::ToUtf8(path));
  // Has to be asked before CreateFolders, which reports success for an existing folder and so
  // can't tell the two cases apart. The code is returned, not stored as the last error.
  if (fs::is_directory(p, ec)) return static_cast<int>(ERROR_ALREADY_EXISTS);
  return platform::CreateFolders(path) ? 0 : static_cast<int>(ERROR_FILE_NOT_FOUND);
}

BOOL PathFileExistsW(LPCWSTR path) {
  if (!path) return FALSE;
  std::error_code ec;
  return fs::exists(fs::path(platform::ToUtf8(path)), ec) ? TRUE : FALSE;
}

BOOL DeleteFileW(LPCWSTR path) {
  if (!path) return FALSE;
  return ::unlink(platform::ToUtf8(path).c_str()) == 0 ? TRUE : FALSE;
}

// Splits a command line the way a Windows program's runtime does for the common cases:
// whitespace separates words, double quotes group them.
static std::vector<std::string> SplitParameters(const std::wstring& params) {
  std::vector<std::string> words;
  std::wstring cur;
  bool inQuotes = false, have = false;
  for (wchar_t c : params) {
    if (c == L'"') {
      inQuotes = !inQuotes;
      // Marks that a word has begun even if nothing is inside the quotes, so "" yields an empty
      // argument. For example, -a "b c" "" gives three words: -a, b c and an empty one.
      have = true;
    } else if ((c == L' ' || c == L'\t') && !inQuotes) {
      if (have) words.push_back(platform::ToUtf8(cur));
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) words.push_back(platform::ToUtf8(cur));
  return words;
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int) {
  // Failures return a value of 32 or less, since callers of this API test for a result above 32 to
  // detect success; hence the 42 at the end.
  auto fail = [](const std::wstring& why, std::uintptr_t code) {
    OutputDebugStringW((L"ShellExecuteW: " + why).c_str());
    return reinterpret_cast<HINSTANCE>(code);
  };
  if (!file || !*file) return fail(L"no file", 2);
  if (verb && *verb && std::wstring(verb) != L"open") return fail(L"verb not supported: " + std::wstring(verb), 31);
  std::wstring path(file);
  for (auto& c : path)
    if (c == L'\\') c = L'/';
  std::string workingFolder;  // the child's, as on Windows; empty: this process's
  if (directory && *directory) {
    std::wstring dir(directory);
    for (auto& c : dir)
      if (c == L'\\') c = L'/';
    if (dir.back() != L'/') dir += L'/';
    // Only a relative file is joined to the folder: "bin\run" in "/opt/app" becomes
    // "/opt/app/bin/run", and an absolute file keeps its own path.
    if (path.front() != L'/') path = dir + path;
    workingFolder = platform::ToUtf8(dir);
  }
  const std::string exe = platform::ToUtf8(path);
  struct stat st{};
  if (::stat(exe.c_str(), &st) != 0) return fail(L"not found: " + path, 2);
  if (!S_ISREG(st.st_mode) || ::access(exe.c_str(), X_OK) != 0)
    return fail(L"nothing to run it with here: " + path, 31);
  std::vector<std::string> words = SplitParameters(parameters ? parameters : L"");
  // Holds bare pointers into arg0 and words, so neither may change or go out of scope before
  // posix_spawn returns. No shell is involved; each word reaches the child as it is.
  std::vector<char*> argv;
  std::string arg0 = exe;
  argv.push_back(arg0.data());
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly instead of setting errno.
  if (spawned != 0) return fail(L"could not start: " + path, 31);
  // The child is not waited for; reap it when it ends so that no zombie stays behind.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(42));
}

int MultiByteToWideChar(UINT, DWORD, const char* text, int length, wchar_t* out, int outSize) {
  if (!text || length < -1 || outSize < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With length -1 the terminator is converted and counted too, so "abc" gives 4. With an explicit
  // length the output gets no terminator unless the input contains one.
  const std::size_t n = length == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(length);
  const std::wstring w = platform::FromUtf8(std::string_view(text, n));
  // An output size of 0 is a query: it returns the needed size and writes nothing, so a caller can
  // allocate and call again.
  if (outSize == 0) return static_cast<int>(w.size());
  if (!out || w.size() > static_cast<std::size_t>(outSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::wmemcpy(out, w.data(), w.size());
  return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT, DWORD, const wchar_t* text, int length, char* out, int outSize, const char*,
                        BOOL* usedDefault) {
  if (usedDefault) *usedDefault = FALSE;
  if (!text || length < -1 || outSize < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::size_t n = length == -1 ? std::wcslen(text) + 1 : static_cast<std::size_t>(length);
  const std::string s = platform::ToUtf8(std::wstring_view(text, n));
  if (outSize == 0) return static_cast<int>(s.size());
  if (!out || s.size() > static_cast<std::size_t>(outSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, s.data(), s.size());
  return static_cast<int>(s.size());
}
