// The per-user data folder of a device test: XDG_DATA_HOME points into a temporary folder for the
// test's life, so profiles and lists a device writes never reach the user's own folder.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"

namespace devices_test {

class ScopedUserData {
 public:
  ScopedUserData() {
    if (const char* old = std::getenv("XDG_DATA_HOME")) m_old = old, m_hadOld = true;
    setenv("XDG_DATA_HOME", platform::ToUtf8(m_folder.Path()).c_str(), 1);
  }
  ~ScopedUserData() {
    if (m_hadOld)
      setenv("XDG_DATA_HOME", m_old.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  ScopedUserData(const ScopedUserData&) = delete;
  ScopedUserData& operator=(const ScopedUserData&) = delete;
  const pellix::test::TempFolder& Folder() const { return m_folder; }

 private:
  pellix::test::TempFolder m_folder;
  std::string m_old;
  bool m_hadOld = false;
};

}  // namespace devices_test
