// Pictures for the Cairo renderer: decoding (PNG, BMP; JPEG through OpenCV) and a cache.
//
// A decoded picture is a Cairo ARGB32 (premultiplied) image surface. Damaged, truncated or
// oversized files decode to null, never to a crash; the cache remembers failures too, so a
// broken picture is read once, not on every paint.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/wintypes.h"

namespace platform::dui {

// One decoded picture; owns its surface.
class CPicture {
 public:
  explicit CPicture(cairo_surface_t* surface);
  ~CPicture();
  CPicture(const CPicture&) = delete;
  CPicture& operator=(const CPicture&) = delete;

  cairo_surface_t* Surface() const { return m_surface; }
  int Width() const;
  int Height() const;
  // Colour of one pixel as 0xAARRGGBB (not premultiplied); 0 outside the picture (tests).
  DWORD PixelAt(int x, int y) const;

 private:
  cairo_surface_t* m_surface;
};

// The pixel (x, y) of an ARGB32 surface as straight 0xAARRGGBB; 0 outside it.
DWORD SurfacePixel(cairo_surface_t* surface, int x, int y);

// Largest side, and most pixels, accepted from a file; anything larger is treated as damaged.
// The size is read from the file's header and checked before anything is decoded, so a small
// file that claims a huge picture costs neither the memory nor the time of decoding it.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = 64ll << 20;

// Decodes a picture from the bytes of a file. mask: a 0xAARRGGBB colour whose pixels become
// transparent (DuiLib's "mask"), 0 for none. Null when the bytes are no picture we read.
std::shared_ptr<CPicture> DecodePicture(const std::vector<std::uint8_t>& bytes, DWORD mask = 0);
// Reads and decodes a file (UTF-8 path). Null when it is missing or not a picture.
std::shared_ptr<CPicture> LoadPictureFile(const std::string& path, DWORD mask = 0);

// The pictures of one paint manager (one window), each loaded once.
class CPictureCache {
 public:
  // The picture of path with mask applied; null when it cannot be loaded (remembered).
  std::shared_ptr<CPicture> Get(const std::string& path, DWORD mask = 0);
  // Forgets every picture (a skin change reloads them).
  void Clear() { m_pictures.clear(); }
  std::size_t Size() const { return m_pictures.size(); }
  // Number of file reads so far (tests: a picture is read once).
  int Loads() const { return m_loads; }

 private:
  std::map<std::pair<std::string, DWORD>, std::shared_ptr<CPicture>> m_pictures;
  int m_loads = 0;
};

}  // namespace platform::dui
