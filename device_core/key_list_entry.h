// One key's assignment as the key lists of profiles, pages and devices carry it.
#pragma once

#include "platform/win/wintypes.h"

// One item of a section's "KeyList": the key at this position with its assignment and default
// assignment, each in the packed form type << 16 | code1 << 8 | code2. Both key indexes hold the
// item's position in the list.
struct KeyListEntry {
  WORD keyIndex = 0;
  BYTE type = 0;
  BYTE code1 = 0;
  BYTE code2 = 0;
  WORD defaultKeyIndex = 0;
  BYTE defaultType = 0;
  BYTE defaultCode1 = 0;
  BYTE defaultCode2 = 0;

  constexpr DWORD Assignment() const {
    return static_cast<DWORD>(type) << 16 | static_cast<DWORD>(code1) << 8 | code2;
  }
  constexpr DWORD DefaultAssignment() const {
    return static_cast<DWORD>(defaultType) << 16 | static_cast<DWORD>(defaultCode1) << 8 | defaultCode2;
  }

  friend constexpr bool operator==(const KeyListEntry&, const KeyListEntry&) = default;
};
