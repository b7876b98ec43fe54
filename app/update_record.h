// UpdateRecord: one updatable item that the main window hands to the settings window, and the
// built-in table of the items the program knows.
#pragma once

#include <array>

#include "platform/dui/duistring.h"
#include "platform/win/wintypes.h"

struct UpdateRecord {
  // Not 0: the version is shown as "V%04x" of the version number; 0: the version text is shown.
  int versionStyle = 0;
  // 0: no version known; such a record is not offered.
  DWORD version = 0;
  DuiLib::CDuiString modelCode;  // "ALL" stands for the program itself
  DuiLib::CDuiString displayName;
  DuiLib::CDuiString versionText;
};

// The known items, one per device-tab position and the program last; their versions are 0.
inline constexpr int kModelTableRows = 4;
extern const std::array<UpdateRecord, kModelTableRows> ModelTable;
