// Libraries loaded at run time and the system version.
#pragma once

#include "platform/win/wintypes.h"

// The address of an export. `void (*)()` converts to any function type without a warning.
using FARPROC = void (*)();

// The flag the program passes so that the library's own dependencies are found in its folder;
// here that is the library's own run path, so the flag changes nothing.
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// Loads a shared library from an absolute path (dlopen, symbols resolved now and kept local to
// the library). A bare or relative name is refused with ERROR_INVALID_PARAMETER, so no search
// path decides which file is loaded; a file that cannot be loaded gives ERROR_MOD_NOT_FOUND and a
// trace line with the loader's reason. Loading the same file again gives the same module. There
// is no FreeLibrary: a loaded library stays for the life of the process.
HMODULE LoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags);

// The export of that name; null for a null module or a name the library does not export.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  WCHAR szCSDVersion[128] = {};
};

// Answers 6.2 (build 9200, NT platform), what the system tells a program that names no later
// version: the program takes its "Vista and later" paths. FALSE (ERROR_INVALID_PARAMETER) for a
// null record or one whose size field is not sizeof(OSVERSIONINFOW).
BOOL GetVersionExW(OSVERSIONINFOW* info);
