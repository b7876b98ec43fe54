/*
 * Turns PNG, BMP and JPEG bytes into premultiplied ARGB32 Cairo surfaces and reads single pixels
 * back as straight colour. DecodePicture checks the claimed size, picks a decoder by the leading
 * bytes, applies the optional mask and hands the surface to a CPicture, which owns it from then
 * on. BMP and JPEG pixels are written through SurfaceWriter, while PNG is decoded by Cairo itself.
 * CPictureCache::Get sits on top and keys its entries by path and mask together, so one file used
 * with two masks is read and stored twice.
 */
#include "platform/dui/cairo/cairo_images.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/dui/render.h"
#include "platform/media/media.h"

namespace platform::dui {

// Takes over the caller's reference without adding one, so the caller must not destroy the surface
// afterwards.
CPicture::CPicture(cairo_surface_t* surface) : m_surface(surface) {}

CPicture::~CPicture() {
  if (m_surface) cairo_surface_destroy(m_surface);
}

int CPicture::Width() const { return cairo_image_surface_get_width(m_surface); }
int CPicture::Height() const { return cairo_image_surface_get_height(m_surface); }

DWORD CPicture::PixelAt(int x, int y) const { return SurfacePixel(m_surface, x, y); }

DWORD SurfacePixel(cairo_surface_t* surface, int x, int y) {
  if (!surface || x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
      y >= cairo_image_surface_get_height(surface)) {
    return 0;
  }
  // Pending drawing has to reach the memory before it is read directly.
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  std::uint32_t p;
  std::memcpy(&p, row + x * 4, 4);
  const std::uint32_t a = p >> 24;
  // A fully transparent pixel has no colour to recover, and the division below would be by zero.
  if (a == 0) return 0;
  // Undoes the premultiplication with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) /
  // 128 = 128.
  auto un = [a](std::uint32_t c) { return (c * 255 + a / 2) / a; };
  return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

namespace {

// Builds a premultiplied surface from straight 0xAARRGGBB pixels produced row by row.
class SurfaceWriter {
 public:
  SurfaceWriter(int width, int height)
      : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
    // Cairo reports failure through an error surface, not null; it is destroyed here so that Ok()
    // can be a plain null test. Set and Release need Ok() to be true.
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(m_surface);
      m_surface = nullptr;
      return;
    }
    cairo_surface_flush(m_surface);
    m_data = cairo_image_surface_get_data(m_surface);
    m_stride = cairo_image_surface_get_stride(m_surface);
  }
  ~SurfaceWriter() {
    if (m_surface) cairo_surface_destroy(m_surface);
  }
  bool Ok() const { return m_surface != nullptr; }
  // Neither position nor channels are checked: callers keep x and y inside the surface and each
  // channel in 0..255. At alpha 128 a channel of 128 is stored as (128 * 128 + 127) / 255 = 64.
  void Set(int x, int y, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const std::uint32_t p = (a << 24) | ((r * a + 127) / 255 << 16) | ((g * a + 127) / 255 << 8) | ((b * a + 127) / 255);
    std::memcpy(m_data + y * m_stride + x * 4, &p, 4);
  }
  cairo_surface_t* Release() {
    // The pixels were written behind Cairo's back, so it must be told before it uses the surface
    // again.
    cairo_surface_mark_dirty(m_surface);
    cairo_surface_t* s = m_surface;
    // Ownership passes to the caller; without this the destructor would free the surface just
    // returned.
    m_surface = nullptr;
    return s;
  }

 private:
  cairo_surface_t* m_surface;
  unsigned char* m_data = nullptr;
  int m_stride = 0;
};

// The size a file's header claims, checked against the limits before any decoding.
bool SizeAccepted(std::int64_t width, std::int64_t height) {
  // The product is taken in 64 bits. The pixel limit is tighter than the two sides together: 16384
  // x 4096 is exactly at it, 16384 x 4097 is refused.
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters.
std::uint32_t Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Extracts a channel under a bit mask and scales it to 0..255.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask) {
  // Must come first: the loop below looks for a set bit and would find none.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // For mask 0x7C00 the shift is 10 and max is 31, so the value 0x4000 holds 16 and becomes 16 *
  // 255 / 31 = 131.
  const std::uint32_t max = mask >> shift;
  return max ? ((value & mask) >> shift) * 255 / max : 0;
}

// Uncompressed BMP (BI_RGB, BI_BITFIELDS) of 1, 4, 8, 16, 24 or 32 bits; bottom-up or top-down.
cairo_surface_t* DecodeBmp(const std::vector<std::uint8_t>& b) {
  const std::size_t n = b.size();
  // 14 bytes of file header and the 12 of the smallest info header; all reads up to the size
  // fields depend on this.
  if (n < 26) return nullptr;
  const std::uint32_t dataOffset = Le32(&b[10]);
  const std::uint32_t headerSize = Le32(&b[14]);
  if (headerSize < 12 || 14 + static_cast<std::size_t>(headerSize) > n) return nullptr;
  long width = 0, height = 0;
  std::uint32_t bpp = 0, compression = 0, colorsUsed = 0;
  // The 12-byte header has 16-bit sizes and no compression or palette count, so those two stay 0.
  // Lengths from 13 to 39 are refused in the other branch, which makes its reads up to byte 49
  // fall inside the file.
  if (headerSize == 12) {
    width = Le16(&b[18]);
    height = static_cast<std::int16_t>(Le16(&b[20]));
    bpp = Le16(&b[24]);
  } else {
    if (headerSize < 40) return nullptr;
    width = static_cast<std::int32_t>(Le32(&b[18]));
    height = static_cast<std::int32_t>(Le32(&b[22]));
    bpp = Le16(&b[28]);
    compression = Le32(&b[30]);
    colorsUsed = Le32(&b[46]);
  }
  // A negative height says that the top row is stored first; from here on height is positive.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (!SizeAccepted(width, height)) return nullptr;
  if (compression != 0 && compression != 3) return nullptr;  // RLE and embedded JPEG/PNG: not read
  std::uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
  // Layouts used when the file gives no masks: five bits per colour, or eight bits per channel
  // with alpha on top.
  if (bpp == 16) {
    rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
  } else if (bpp == 32) {
    rMask = 0x00FF0000, gMask = 0x0000FF00, bMask = 0x000000FF, aMask = 0xFF000000;
  }
  if (compression == 3) {
    if (bpp != 16 && bpp != 32) return nullptr;
    // The masks follow a 40-byte header, or lie inside a larger one.
    if (14 + 40 + 12 > n) return nullptr;
    rMask = Le32(&b[54]);
    gMask = Le32(&b[58]);
    bMask = Le32(&b[62]);
    // Only a header of 56 bytes or more has a fourth mask; otherwise the bytes here belong to
    // something else and the picture is opaque.
    aMask = headerSize >= 56 && 14 + 56 <= n ? Le32(&b[66]) : 0;
  }
  std::vector<std::uint32_t> palette;
  if (bpp <= 8) {
    if (bpp != 1 && bpp != 4 && bpp != 8) return nullptr;
    // A count of 0 stands for the full table, so 16 entries at 4 bits.
    const std::size_t entries = colorsUsed ? colorsUsed : (1u << bpp);
    if (entries > 256) return nullptr;
    const std::size_t entrySize = headerSize == 12 ? 3 : 4;
    const std::size_t start = 14 + headerSize;
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t at = start + i * entrySize;
      // Just the three colour bytes are needed; the fourth byte of the last entry may be cut off.
      if (at + 3 > n) return nullptr;
      palette.push_back((b[at + 2] << 16) | (b[at + 1] << 8) | b[at]);
    }
  } else if (bpp != 16 && bpp != 24 && bpp != 32) {
    return nullptr;
  }
  // Rows are padded to four bytes: 5 pixels of 24 bits need 15 bytes and take 16.
  const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  // Testing the offset first keeps n - dataOffset from wrapping. Once this passes, every row read
  // below lies inside the file.
  if (dataOffset > n || rowBytes * static_cast<std::size_t>(height) > n - dataOffset) return nullptr;

  // 32-bit BI_RGB pictures carry alpha only by convention: when every alpha byte is 0 the
  // picture is opaque.
  bool useAlpha = aMask != 0;
  // Files with explicit masks are not scanned: a declared alpha mask is applied even if all pixels
  // then come out transparent.
  if (bpp == 32 && compression == 0) {
    useAlpha = false;
    for (long y = 0; y < height && !useAlpha; ++y) {
      const std::uint8_t* row = &b[dataOffset + rowBytes * y];
      for (long x = 0; x < width; ++x) {
        if (row[x * 4 + 3]) {
          useAlpha = true;
          break;
        }
      }
    }
  }

  SurfaceWriter out(static_cast<int>(width), static_cast<int>(height));
  if (!out.Ok()) return nullptr;
  for (long y = 0; y < height; ++y) {
    // Bottom-up files store the last row first: with height 3, y = 0 reads stored row 2.
    const std::uint8_t* row = &b[dataOffset + rowBytes * (topDown ? y : height - 1 - y)];
    for (long x = 0; x < width; ++x) {
      std::uint32_t r = 0, g = 0, bl = 0, a = 255;
      if (bpp <= 8) {
        const std::size_t bit = static_cast<std::size_t>(x) * bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and takes the
        // upper half of the byte, x = 1 shifts by 0 and takes the lower.
        const std::uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past a shortened palette is drawn black instead of reading outside it.
        const std::uint32_t c = index < palette.size() ? palette[index] : 0;
        r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
      } else if (bpp == 24) {
        bl = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
      } else {
        const std::uint32_t v = bpp == 16 ? Le16(row + x * 2) : Le32(row + x * 4);
        r = Channel(v, rMask), g = Channel(v, gMask), bl = Channel(v, bMask);
        if (useAlpha) a = Channel(v, aMask);
      }
      out.Set(static_cast<int>(x), static_cast<int>(y), a, r, g, bl);
    }
  }
  return out.Release();
}

// Read position in borrowed bytes, which must outlive the decoding call.
struct PngStream {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* s = static_cast<PngStream*>(closure);
  // A request is met in full or refused, so a truncated file ends as an error status on the
  // surface that DecodePng tests.
  if (s->at + length > s->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, s->bytes->data() + s->at, length);
  s->at += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* DecodePng(const std::vector<std::uint8_t>& bytes) {
  // The header's size fields are checked before Cairo allocates anything.
  if (bytes.size() < 24) return nullptr;
  // PNG stores its sizes with the highest byte first, unlike BMP.
  const std::uint32_t w = (bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19];
  const std::uint32_t h = (bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23];
  if (!SizeAccepted(w, h)) return nullptr;
  PngStream stream{&bytes, 0};
  cairo_surface_t* png = cairo_image_surface_create_from_png_stream(ReadPng, &stream);
  // Even a failed read returns a surface object, which has to be destroyed.
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return nullptr;
  }
  if (cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32) return png;
  // Grey or opaque pictures come back in other formats: convert to ARGB32.
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  cairo_t* cr = cairo_create(argb);
  cairo_set_source_surface(cr, png, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(png);
  return argb;
}

// JPEG through the media module; without it a JPEG is refused as a damaged file is.
cairo_surface_t* DecodeJpeg(const std::vector<std::uint8_t>& bytes) {
  const PellixMediaApi* media = platform::media::Module();
  if (media == nullptr) return nullptr;
  cairo_surface_t* surface = nullptr;
  // Captures nothing and delivers the surface through context. It returns 0 to refuse the picture
  // and 1 once the surface is handed over.
  auto take = [](void* context, int width, int height, const unsigned char* bgr) -> int {
    if (!SizeAccepted(width, height)) return 0;
    SurfaceWriter out(width, height);
    if (!out.Ok()) return 0;
    for (int y = 0; y < height; ++y) {
      // Rows come without padding, three bytes per pixel in the order blue, green, red.
      const unsigned char* row = bgr + static_cast<std::size_t>(y) * width * 3;
      for (int x = 0; x < width; ++x) out.Set(x, y, 255, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    *static_cast<cairo_surface_t**>(context) = out.Release();
    return 1;
  };
  // The call's own result is not needed: surface stays null unless take ran to its end.
  media->decode_picture(bytes.data(), bytes.size(), take, &surface);
  return surface;
}

void ApplyMask(cairo_surface_t* surface, DWORD mask) {
  // The mask's alpha byte is ignored here. Because a mask of 0 means none, black has to be given
  // as 0xFF000000.
  const std::uint32_t rgb = mask & 0x00FFFFFF;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t p;
      std::memcpy(&p, data + y * stride + x * 4, 4);
      // Only opaque pixels can match: premultiplied colour equals straight colour there.
      if ((p >> 24) == 0xFF && (p & 0x00FFFFFF) == rgb) {
        p = 0;
        std::memcpy(data + y * stride + x * 4, &p, 4);
      }
    }
  }
  cairo_surface_mark_dirty(surface);
}

}  // namespace

std::shared_ptr<CPicture> DecodePicture(const std::vector<std::uint8_t>& bytes, DWORD mask) {
  // The size the header claims decides before any decoder allocates or works: a small file that
  // claims a huge picture is refused at once. (A JPEG whose height only comes later is refused.)
  SIZE claimed{};
  if (!DuiLib::ReadImageSize(bytes.data(), bytes.size(), &claimed) || !SizeAccepted(claimed.cx, claimed.cy))
    return nullptr;
  cairo_surface_t* surface = nullptr;
  static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) {
    surface = DecodePng(bytes);
  } else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    surface = DecodeBmp(bytes);
  } else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    surface = DecodeJpeg(bytes);
  }
  // Reached with null both for unknown leading bytes and for a decoder that gave up.
  if (!surface) return nullptr;
  if (mask) ApplyMask(surface, mask);
  return std::make_shared<CPicture>(surface);
}

std::shared_ptr<CPicture> LoadPictureFile(const std::string& path, DWORD mask) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  // An empty file gives 0 and a failed seek gives -1; the test below refuses both.
  const std::streamoff size = in.tellg();
  // A skin picture of more than 256 MiB is no skin picture.
  if (size <= 0 || size > (std::streamoff{256} << 20)) return nullptr;
  in.seekg(0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
  return DecodePicture(bytes, mask);
}

// The map and the caller share ownership, so a picture still in use survives Clear. A failed load
// stays null until Clear, even if the file appears later.
std::shared_ptr<CPicture> CPictureCache::Get(const std::string& path, DWORD mask) {
  auto key = std::make_pair(path, mask);
  auto it = m_pictures.find(key);
  if (it != m_pictures.end()) return it->second;
  ++m_loads;
  auto picture = LoadPictureFile(path, mask);
  m_pictures.emplace(std::move(key), picture);
  return picture;
}

}  // namespace platform::dui
