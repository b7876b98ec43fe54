/*
 * Builds the program's folder paths, each ending in a slash so that a file name can be appended
 * directly, and opens or creates its registry key.
 */
#include "app/data_folders.h"

#include "app/registered_messages.h"
#include "platform/dui/manager.h"
#include "platform/win/winshell.h"

std::wstring GetDefaultDataFolder() {
  return DuiLib::CPaintManagerUI::GetInstancePath().str() + L"DefaultData/";
}

std::wstring GetUserDataFolder() {
  wchar_t base[MAX_PATH] = {};
  // TRUE asks for the folder to be created when missing. A path that is not absolute is refused,
  // since it would depend on the current directory.
  if (!::SHGetSpecialFolderPathW(nullptr, base, CSIDL_LOCAL_APPDATA, TRUE) || base[0] != L'/') return L"";
  std::wstring folder = std::wstring(base) + L"/" + kProductName;
  if (!::PathFileExistsW(folder.c_str()) && !::CreateDirectoryW(folder.c_str(), nullptr)) return L"";
  return folder + L"/";
}

std::wstring GetEmulatedDevicesFolder() {
  const std::wstring state = platform::StateFolder();
  return state.empty() ? std::wstring() : state + L"/" + kProductName + L"/emulated/";
}

std::wstring ProductRegistryKey() { return std::wstring(L"SOFTWARE\\") + kProductName; }

bool EnsureProductRegistryKey() {
  HKEY key = nullptr;
  const std::wstring path = ProductRegistryKey();
  // Opening for reading comes first, so an existing key succeeds without asking for write access.
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    ::RegCloseKey(key);
    return true;
  }
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(key);
  return true;
}
