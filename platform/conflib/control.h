// The stand-in library's exports and control calls, looked up in the library as the program loads
// it (for tests, and for the emulated set, which keeps the store's values between runs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/conflib/osconflib.h"
#include "platform/win/wintypes.h"

namespace conflib {

// The library's path beside the executable (the real one, whatever folder tests give the program).
std::wstring LibraryPath();

struct Control {
  // Loads the library (it stays loaded) and looks every call up; Loaded() tells whether all
  // were found.
  Control();
  bool Loaded() const { return m_loaded; }

  // The library's calls.
  decltype(&::ConfLibInit) Init = nullptr;
  decltype(&::GetDeviceCount) DeviceCount = nullptr;
  decltype(&::GetDeviceById) DeviceById = nullptr;
  decltype(&::PropertyControl) Property = nullptr;

  // Control calls.
  void Reset(bool emulatedHeadset = false) const { m_reset(emulatedHeadset ? 1 : 0); }
  int AddDevice(int flow, int type, int available, const char* features = "") const {
    return m_addDevice(flow, type, available, features);
  }
  void SetAnswer(int id, const char* name, const char* text) const { m_setAnswer(id, name, text); }
  // The stored text; "-" when the property has no value.
  std::string Value(int id, const char* name) const;
  void FailProperty(const char* name, bool get, bool set) const { m_fail(name, get ? 1 : 0, set ? 1 : 0); }
  void SetInitResult(int result) const { m_setInitResult(result); }
  std::vector<std::string> Calls() const;
  // The recorded lines that start with prefix ("set ", "get 2 ").
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  void ClearCalls() const { m_clearCalls(); }

  // The store's values between runs (osconflib.h, ConfLibState_*).
  std::string StateText() const;
  bool SetStateText(const std::string& text) const { return m_setState(text.c_str()) == OSCONFLIB_OK; }
  std::uint32_t Changes() const { return m_changes(); }
  void AddListener(void (*callback)(void*), void* context) const { m_addListener(callback, context); }
  void RemoveListener(void (*callback)(void*), void* context) const { m_removeListener(callback, context); }

 private:
  bool m_loaded = false;
  decltype(&::ConfLibTest_Reset) m_reset = nullptr;
  decltype(&::ConfLibTest_AddDevice) m_addDevice = nullptr;
  decltype(&::ConfLibTest_SetAnswer) m_setAnswer = nullptr;
  decltype(&::ConfLibTest_GetValue) m_getValue = nullptr;
  decltype(&::ConfLibTest_FailProperty) m_fail = nullptr;
  decltype(&::ConfLibTest_SetInitResult) m_setInitResult = nullptr;
  decltype(&::ConfLibTest_CallCount) m_callCount = nullptr;
  decltype(&::ConfLibTest_GetCall) m_getCall = nullptr;
  decltype(&::ConfLibTest_ClearCalls) m_clearCalls = nullptr;
  decltype(&::ConfLibState_Get) m_getState = nullptr;
  decltype(&::ConfLibState_Set) m_setState = nullptr;
  decltype(&::ConfLibState_Changes) m_changes = nullptr;
  decltype(&::ConfLibState_AddListener) m_addListener = nullptr;
  decltype(&::ConfLibState_RemoveListener) m_removeListener = nullptr;
};

}  // namespace conflib
