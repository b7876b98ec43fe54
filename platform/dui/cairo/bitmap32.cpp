/*
 * Keeps 32-bit bitmaps in memory behind Windows-style handles. CreateDIBSection puts a Bitmap into
 * one process-wide table, GetObjectW and DrawBitmap look it up there, and DeleteObject removes and
 * frees it. One mutex guards the table, but not the pixels that callers write through the bits
 * pointer.
 */
#include "platform/dui/cairo/bitmap32.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Bitmap {
  LONG width = 0;
  LONG height = 0;  // rows
  bool topDown = false;
  std::vector<std::uint32_t> pixels;  // B G R A bytes in memory: 0xAARRGGBB words
};

struct Table {
  std::mutex mutex;
  std::map<HBITMAP, std::unique_ptr<Bitmap>> live;
};

Table& TheTable() {
  static Table table;
  return table;
}

constexpr LONG kMaxSide = 16384;

}  // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A negative height means top-down rows: -480 gives 480 rows with topDown set.
  const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 ||
      rows <= 0 || h.biWidth > kMaxSide || rows > kMaxSide) {
    return nullptr;
  }
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = h.biWidth;
  bitmap->height = rows;
  bitmap->topDown = h.biHeight < 0;
  // The width is widened before multiplying. At the largest size, 16384 by 16384, the pixels take
  // 1 GiB.
  bitmap->pixels.assign(static_cast<std::size_t>(h.biWidth) * rows, 0);
  // The handle is the Bitmap's own address. Moving the unique_ptr into the map does not move the
  // object or its pixels, so handle and bits stay valid until DeleteObject.
  auto handle = reinterpret_cast<HBITMAP>(bitmap.get());
  if (bits) *bits = bitmap->pixels.data();
  std::lock_guard lock(TheTable().mutex);
  TheTable().live.emplace(handle, std::move(bitmap));
  return handle;
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
  if (!out || size < static_cast<int>(sizeof(BITMAP))) return 0;
  std::lock_guard lock(TheTable().mutex);
  // The handle serves only as a search key and is not followed, so an unknown one simply is not
  // found.
  auto it = TheTable().live.find(static_cast<HBITMAP>(object));
  if (it == TheTable().live.end()) return 0;
  const Bitmap& b = *it->second;
  BITMAP info;
  info.bmWidth = b.width;
  info.bmHeight = b.height;
  info.bmWidthBytes = b.width * 4;
  info.bmPlanes = 1;
  info.bmBitsPixel = 32;
  info.bmBits = it->second->pixels.data();
  std::memcpy(out, &info, sizeof(info));
  return static_cast<int>(sizeof(BITMAP));
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard lock(TheTable().mutex);
  return TheTable().live.erase(static_cast<HBITMAP>(object)) ? TRUE : FALSE;
}

namespace platform::dui {

bool DrawBitmap(HDC hdc, const RECT& dest, HBITMAP bitmap) {
  if (!hdc) return false;
  std::vector<std::uint32_t> rows;
  LONG width = 0, height = 0;
  {
    std::lock_guard lock(TheTable().mutex);
    auto it = TheTable().live.find(bitmap);
    if (it == TheTable().live.end()) return false;
    const Bitmap& b = *it->second;
    width = b.width;
    height = b.height;
    // Copied so that the flip leaves the caller's pixels alone and drawing can run after the lock
    // is released.
    rows = b.pixels;
    // Rows are swapped from both ends inwards: with three rows, 0 and 2 change places and 1 stays.
    if (!b.topDown) {
      // Bottom-up rows: the first row in memory is the picture's last.
      for (LONG y = 0; y < height / 2; ++y)
        std::swap_ranges(rows.begin() + y * width, rows.begin() + (y + 1) * width, rows.begin() + (height - 1 - y) * width);
    }
  }
  hdc->DrawPixels(dest, rows.data(), width, height, width);
  return true;
}

}  // namespace platform::dui
