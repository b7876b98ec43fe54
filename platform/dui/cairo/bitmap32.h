// The 32-bit device-independent bitmap of the keyboard-screen views: CreateDIBSection,
// GetObject and DeleteObject as the program calls them, for 32-bit uncompressed bitmaps.
//
// A bitmap is a block of rows of blue, green, red, alpha bytes (top-down when the height was
// given negative, bottom-up otherwise), owned by its handle until DeleteObject. Handles are
// checked against the live ones: a stale or foreign handle is refused, never dereferenced.
#pragma once

#include <cstdint>

#include "platform/dui/renderer.h"
#include "platform/win/wintypes.h"

struct HBITMAP__;
using HBITMAP = HBITMAP__*;
using HGDIOBJ = void*;

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPINFOHEADER {
  DWORD biSize = 0;
  LONG biWidth = 0;
  LONG biHeight = 0;
  WORD biPlanes = 0;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the file layout of the info header");

struct RGBQUAD {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType = 0;
  DWORD bfSize = 0;
  WORD bfReserved1 = 0;
  WORD bfReserved2 = 0;
  DWORD bfOffBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "the file layout of the file header");

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 0;
  WORD bmBitsPixel = 0;
  LPVOID bmBits = nullptr;
};

// A 32-bit BI_RGB bitmap of info's size (at most 16384 on each side); *bits receives its
// zero-filled pixels. Null (and *bits null) for any other format or size. hdc, section and
// offset are accepted for the callers' sake and not used.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Fills a BITMAP for a live bitmap; returns the bytes written, 0 for an unknown handle or a
// buffer smaller than BITMAP. bmHeight is positive, as Windows reports it.
int GetObjectW(HGDIOBJ object, int size, void* out);
inline int GetObject(HGDIOBJ object, int size, void* out) { return GetObjectW(object, size, out); }
// Frees a bitmap; FALSE for an unknown handle.
BOOL DeleteObject(HGDIOBJ object);

namespace platform::dui {
// Draws a live bitmap scaled into dest through the renderer (the pixels' alpha is kept).
// False for an unknown handle or no renderer.
bool DrawBitmap(HDC hdc, const RECT& dest, HBITMAP bitmap);
}  // namespace platform::dui
