// Cursors from ".ico" files, as the program loads its drawing tools' cursors.
#pragma once

#include "platform/dui/winuser.h"

// A picture cursor from an icon file (UTF-32 path): the largest entry the file holds, a PNG
// picture or a 32-bit BMP one, with its hot spot at the picture's centre. Null when the file is
// missing, damaged, or holds no such entry. Freed with DestroyCursor.
HCURSOR LoadCursorFromFileW(LPCWSTR path);
