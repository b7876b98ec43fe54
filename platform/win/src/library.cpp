/*
 * Serves the Windows library calls through dlopen and dlsym, and answers version queries with
 * fixed numbers. A module handle is the dlopen handle merely cast, so GetProcAddress can cast it
 * back; failures set the last error.
 */
#include <dlfcn.h>

#include <string>

#include "platform/win/winlib.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

HMODULE LoadLibraryExW(LPCWSTR path, HANDLE, DWORD) {
  // Requiring the leading slash keeps dlopen from searching the library path, as it does for a
  // bare name.
  if (path == nullptr || path[0] != L'/') {
    OutputDebugStringW((std::wstring(L"LoadLibraryExW: not an absolute path: ") + (path ? path : L"(null)")).c_str());
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string file = platform::ToUtf8(path);
  // RTLD_NOW makes unresolved functions fail here instead of at their first call.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // Reading dlerror clears it, so it is called once and kept.
    const char* reason = dlerror();
    OutputDebugStringW((L"LoadLibraryExW: " + platform::FromUtf8(reason ? reason : file)).c_str());
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (module == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* symbol = dlsym(reinterpret_cast<void*>(module), name);
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  // The caller must fill in the size first; a larger structure's size is refused too.
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->dwMajorVersion = 6;
  info->dwMinorVersion = 2;
  info->dwBuildNumber = 9200;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  info->szCSDVersion[0] = 0;
  return TRUE;
}
