// Folders, the file-backed registry, process start and text code pages.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

namespace platform {
// The folder of the executable, with a trailing "/".
std::wstring ProgramFolder();
// Tests point the program folder somewhere else (empty restores the real one).
void SetProgramFolderForTesting(const std::wstring& folder);
// $XDG_DATA_HOME when absolute, else ~/.local/share; no trailing "/". Empty when neither is
// known (no absolute $HOME).
std::wstring LocalAppDataFolder();
// $XDG_CONFIG_HOME when absolute, else ~/.config; no trailing "/". Empty when neither is known.
std::wstring ConfigFolder();
// $XDG_STATE_HOME when absolute, else ~/.local/state; no trailing "/". Empty when neither is
// known.
std::wstring StateFolder();
// Creates a folder and its parents; true when it exists afterwards.
bool CreateFolders(const std::wstring& path);
}  // namespace platform

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
// buffer: at least MAX_PATH characters.
BOOL SHGetSpecialFolderPathW(HWND hwnd, LPWSTR buffer, int csidl, BOOL create);
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPWSTR buffer);
BOOL CreateDirectoryW(LPCWSTR path, void* security);
int SHCreateDirectoryExW(HWND hwnd, LPCWSTR path, void* security);
BOOL PathFileExistsW(LPCWSTR path);
BOOL DeleteFileW(LPCWSTR path);

// Registry: HKEY_CURRENT_USER only, kept as JSON in $XDG_CONFIG_HOME/<product>/registry.json,
// where <product> is the component after "SOFTWARE\" of the key path.
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002));
using LSTATUS = LONG;
using REGSAM = DWORD;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD RRF_RT_REG_SZ = 0x00000002;
inline constexpr DWORD RRF_RT_REG_DWORD = 0x00000010;
inline constexpr DWORD RRF_RT_ANY = 0x0000FFFF;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM sam, HKEY* result);
LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR cls, DWORD options,
                        REGSAM sam, void* security, HKEY* result, DWORD* disposition);
// REG_SZ data is a wide string; sizes in bytes including the terminating zero, as on Windows.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegGetValueW(HKEY root, LPCWSTR subKey, LPCWSTR name, DWORD flags, DWORD* type, void* data, DWORD* size);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
LSTATUS RegCloseKey(HKEY key);

namespace platform {
// Forgets the cached registry so that the next call reads the file again (tests: a restart).
void ReloadRegistry();
}  // namespace platform

// Starts a program without a shell: file is executed with parameters split like a command line
// ("..." groups words). directory (null or empty: this process's) is the program's working folder
// and the folder a relative file is found in. Verbs other than "open"/null, and targets that are
// not executables, do nothing and trace a line. Returns a value above 32 on success, as on Windows.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_MAXIMIZE = 3;

// Code pages: CP_UTF8, and CP_ACP which is UTF-8 here too.
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;
// As on Windows: a length of -1 means zero-terminated (the terminator is converted and counted);
// an output size of 0 asks for the needed size. Invalid UTF-8 becomes U+FFFD.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, wchar_t* out, int outSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* text, int length, char* out, int outSize,
                        const char* defaultChar, BOOL* usedDefault);

namespace platform {
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);
}  // namespace platform
