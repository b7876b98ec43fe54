/*
 * Binds the library's exports at run time and turns its C calls into C++ strings and vectors. The
 * constructor fills the function pointers; the methods call through them without a check, so
 * Loaded() must be true before any of them is used. Texts come back through buffers owned here: a
 * fixed one for a single value or recorded line, and a measure-then-copy loop for the whole state.
 */
#include "platform/conflib/control.h"

#include <algorithm>

#include "platform/win/winlib.h"
#include "platform/win/winshell.h"

namespace conflib {

std::wstring LibraryPath() {
  wchar_t exe[4096] = {};
  // The call fills exe before the string is constructed, so the returned count covers characters
  // already written.
  std::wstring path(exe, GetModuleFileNameW(nullptr, exe, 4096));
  // Keeps the slash: "/opt/app/run" has its last one at 8 and is cut to 9 characters, "/opt/app/".
  // Without a slash npos + 1 is 0 and the result is relative.
  path.resize(path.rfind(L'/') + 1);
  return path + L"SDK/x64/vista/osConfLib.so";
}

namespace {
template <typename F>
bool Find(HMODULE module, const char* name, F& out) {
  out = reinterpret_cast<F>(GetProcAddress(module, name));
  return out != nullptr;
}
}  // namespace

Control::Control() {
  HMODULE module = LoadLibraryExW(LibraryPath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return;
  // The chain stops at the first missing export, leaving the later pointers null and m_loaded
  // false.
  m_loaded = Find(module, "ConfLibInit", Init) && Find(module, "GetDeviceCount", DeviceCount) &&
             Find(module, "GetDeviceById", DeviceById) && Find(module, "PropertyControl", Property) &&
             Find(module, "ConfLibTest_Reset", m_reset) && Find(module, "ConfLibTest_AddDevice", m_addDevice) &&
             Find(module, "ConfLibTest_SetAnswer", m_setAnswer) && Find(module, "ConfLibTest_GetValue", m_getValue) &&
             Find(module, "ConfLibTest_FailProperty", m_fail) &&
             Find(module, "ConfLibTest_SetInitResult", m_setInitResult) &&
             Find(module, "ConfLibTest_CallCount", m_callCount) && Find(module, "ConfLibTest_GetCall", m_getCall) &&
             Find(module, "ConfLibTest_ClearCalls", m_clearCalls) && Find(module, "ConfLibState_Get", m_getState) &&
             Find(module, "ConfLibState_Set", m_setState) && Find(module, "ConfLibState_Changes", m_changes) &&
             Find(module, "ConfLibState_AddListener", m_addListener) &&
             Find(module, "ConfLibState_RemoveListener", m_removeListener);
}

std::string Control::Value(int id, const char* name) const {
  char buffer[1100];
  return m_getValue(id, name, buffer, sizeof buffer) < 0 ? std::string("-") : std::string(buffer);
}

std::string Control::StateText() const {
  // The text may grow between asking its length and copying it: then it is asked again.
  for (;;) {
    const int32_t length = std::max(m_getState(nullptr, 0), 0);
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    const int32_t copied = m_getState(buffer.data(), length + 1);
    // Measured 10 but grown to 14, the copy is cut and the loop repeats; shrunk to 6, it is
    // complete.
    if (copied <= length) return std::string(buffer.data(), static_cast<std::size_t>(std::max(copied, 0)));
  }
}

std::vector<std::string> Control::Calls() const {
  std::vector<std::string> out;
  char buffer[1100];
  // The count is read once; a line cleared meanwhile answers -1 and is skipped.
  for (int i = 0, n = m_callCount(); i < n; ++i)
    if (m_getCall(i, buffer, sizeof buffer) >= 0) out.emplace_back(buffer);
  return out;
}

std::vector<std::string> Control::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (std::string& line : Calls())
    if (line.rfind(prefix, 0) == 0) out.push_back(std::move(line));
  return out;
}

}  // namespace conflib
