/*
 * Finds the codec module, loads it at the first request and hands out its function table. Module()
 * takes the path from ModuleFile() and lets Load() open the library and check its table. A failure
 * is remembered like a success, so neither the load nor its trace line is repeated until
 * SetModuleFileForTesting() clears the answer. One mutex guards the path and the answer, and it is
 * held during the load, so threads asking at the same time wait for a single result.
 */
#include "platform/media/media.h"

#include <mutex>
#include <vector>

#include "platform/win/winlib.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace platform::media {

namespace {

std::mutex g_mutex;
bool g_tried = false;
const PellixMediaApi* g_module = nullptr;
std::wstring g_fileForTesting;

// Beside the executable itself: not ProgramFolder(), which tests move to their own data folders.
std::wstring ModuleFile() {
  if (!g_fileForTesting.empty()) return g_fileForTesting;
  std::vector<WCHAR> exe(4096);
  const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
  // A result as large as the buffer means the path was cut short. The empty name makes Load() give
  // up without calling the loader.
  if (n == 0 || n >= exe.size()) return L"";
  std::wstring path(exe.data(), n);
  return path.substr(0, path.rfind(L'/') + 1) + kPellixMediaFileName;
}

const PellixMediaApi* Load(const std::wstring& file) {
  const std::wstring failed = L"media module " + file + L" not used: ";
  // LoadLibraryExW traces the loader's own reason.
  HMODULE module = file.empty() ? nullptr : LoadLibraryExW(file.c_str(), nullptr, 0);
  if (module == nullptr) {
    OutputDebugStringW((failed + L"not loaded").c_str());
    return nullptr;
  }
  auto entry = reinterpret_cast<PellixMediaEntry>(GetProcAddress(module, kPellixMediaEntryName));
  const PellixMediaApi* table = entry ? entry() : nullptr;
  if (table == nullptr) {
    OutputDebugStringW((failed + L"no table").c_str());
    return nullptr;
  }
  // A larger table of the same version passes; a smaller one would have callers read function
  // pointers past its end.
  if (table->version != kPellixMediaVersion || table->size < sizeof(PellixMediaApi)) {
    OutputDebugStringW((failed + L"version " + std::to_wstring(table->version) + L", size " +
                        std::to_wstring(table->size) + L", expected version " + std::to_wstring(kPellixMediaVersion))
                           .c_str());
    return nullptr;
  }
  return table;
}

}  // namespace

const PellixMediaApi* Module() {
  std::lock_guard lock(g_mutex);
  if (!g_tried) {
    g_module = Load(ModuleFile());
    g_tried = true;
  }
  return g_module;
}

void SetModuleFileForTesting(const std::wstring& path) {
  std::lock_guard lock(g_mutex);
  g_fileForTesting = path;
  g_tried = false;
  g_module = nullptr;
}

}  // namespace platform::media
