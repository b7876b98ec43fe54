// A tray backend for tests: it records what the icon asks for, says whether a tray host is
// present as the test sets it, and sends the icon's mouse actions the way a real host's
// activation and context-menu requests arrive (posted to the icon's window).
#pragma once

#include <string>
#include <vector>

#include "platform/dui/tray.h"

namespace DuiLib {

class CRecordingTrayBackend : public ITrayBackend {
 public:
  bool AddIcon(HWND hwnd, UINT iconId, const std::wstring& toolTip, UINT message) override;
  bool ModifyIcon(HWND hwnd, UINT iconId, const std::wstring& toolTip) override;
  void RemoveIcon(HWND hwnd) override;
  bool HostPresent() override { return m_hostPresent; }

  void SetHostPresent(bool present) { m_hostPresent = present; }
  // The host's activation (a left click): button down, then up. False without an icon.
  bool Activate();
  // The host's context-menu request (a right click).
  bool ContextMenu();

  // "add <icon> <tooltip>", "modify ...", "remove".
  const std::vector<std::wstring>& Calls() const { return m_calls; }
  bool HasIcon() const { return m_hwnd != nullptr; }

 private:
  bool Post(LPARAM mouseMessage);
  std::vector<std::wstring> m_calls;
  HWND m_hwnd = nullptr;
  UINT m_message = 0;
  bool m_hostPresent = true;
};

}  // namespace DuiLib
