// Windows profile (INI) files: the writer the program calls. UTF-8 text, "[section]" headers and
// "key=value" lines; sections and keys are found without regard to case.
#pragma once

#include "platform/win/wintypes.h"

// Sets key in section of the file to value: an existing key line is replaced (the first one), a
// new key goes after the section's last entry, a new section at the end of the file (the file and
// nothing else is created when missing: its folder must exist). value null removes the key; key
// null removes the section. Every other line (other keys and sections, comments, blank lines)
// stays as it was. The file is replaced whole through a temporary file and a rename, so it never
// holds half a change. FALSE when the file cannot be read or written, or when a section, key or
// value would break the line form (a line break; ']' in a section, '=' in a key, an empty or
// blank section or key): then the file is untouched.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
