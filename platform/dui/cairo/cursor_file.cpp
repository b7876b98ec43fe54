/*
 * Turns an icon file into an image cursor by decoding the stored pictures and keeping the one with
 * the largest area. The whole file is read into memory first, and every entry's offset and size
 * are checked against that buffer before its bytes are touched. PNG entries go to the picture
 * decoder as they are, while BMP entries first get a file header and a corrected height. An entry
 * that fails a check or does not decode is skipped, so one bad entry does not spoil the rest.
 */
#include "platform/dui/cairo/cursor_file.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/dui/cairo/cairo_images.h"
#include "platform/win/winshell.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Icon files are a few kilobytes; anything past this is no cursor of ours.
constexpr std::streamoff kMaxFileSize = 1 << 20;
constexpr int kMaxCursorSide = 256;

std::uint32_t CursorLe16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
// The top byte is widened to unsigned before its shift, since a value of 0x80 or more would
// otherwise land in the sign bit of an int.
std::uint32_t CursorLe32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An entry's BMP picture: a BITMAPINFOHEADER whose height counts the colour rows and the AND mask
// rows, then the colour rows. Rewritten as a BMP file of the colour rows alone, for the decoder.
// Empty for anything but 32 bits per pixel, uncompressed.
Bytes BmpFileOfEntry(const std::uint8_t* entry, std::size_t size) {
  constexpr std::size_t kInfo = 40;
  if (size < kInfo || CursorLe32(entry) != kInfo) return {};
  const auto width = static_cast<std::int32_t>(CursorLe32(entry + 4));
  const auto doubled = static_cast<std::int32_t>(CursorLe32(entry + 8));
  if (CursorLe16(entry + 14) != 32 || CursorLe32(entry + 16) != 0) return {};
  // The limits also keep the size arithmetic below small: at most 256 * 256 * 4 bytes of pixels.
  if (width <= 0 || width > kMaxCursorSide || doubled <= 0 || doubled % 2 != 0 || doubled / 2 > kMaxCursorSide) return {};
  const std::size_t height = static_cast<std::size_t>(doubled / 2);
  const std::size_t pixels = static_cast<std::size_t>(width) * height * 4;
  // Only the colour rows have to be present; the mask rows after them are neither required nor
  // copied. A 32 x 32 entry stores height 64 and needs 32 * 32 * 4 = 4096 bytes after the header.
  if (size - kInfo < pixels) return {};
  Bytes file(14 + kInfo + pixels, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutLe32(file, 2, static_cast<std::uint32_t>(file.size()));
  // Pixels start at byte 54, right after the 14-byte file header and the 40-byte info header.
  PutLe32(file, 10, 14 + kInfo);
  std::memcpy(&file[14], entry, kInfo);
  // These two writes must follow the memcpy, which brings in the entry's doubled height.
  PutLe32(file, 14 + 8, static_cast<std::uint32_t>(height));
  PutLe32(file, 14 + 20, static_cast<std::uint32_t>(pixels));
  std::memcpy(&file[14 + kInfo], entry + kInfo, pixels);
  return file;
}

// The caller must have checked that offset and size lie within file. Null when the entry is in
// neither format or the decoder rejects it.
std::shared_ptr<platform::dui::CPicture> DecodeEntry(const Bytes& file, std::size_t offset, std::size_t size) {
  static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
  const std::uint8_t* entry = file.data() + offset;
  if (size >= 4 && std::memcmp(entry, kPng, 4) == 0) return platform::dui::DecodePicture(Bytes(entry, entry + size));
  const Bytes bmp = BmpFileOfEntry(entry, size);
  return bmp.empty() ? nullptr : platform::dui::DecodePicture(bmp);
}

}  // namespace

HCURSOR LoadCursorFromFileW(LPCWSTR path) {
  if (!path) return nullptr;
  std::ifstream in(platform::ToUtf8(path), std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  // A failed tellg gives -1, so this check catches it along with files too short for the 6-byte
  // header.
  if (length < 6 || length > kMaxFileSize) return nullptr;
  in.seekg(0);
  Bytes file(static_cast<std::size_t>(length));
  if (!in.read(reinterpret_cast<char*>(file.data()), length)) return nullptr;

  // ICONDIR: reserved 0, type 1 (icon) or 2 (cursor), entry count; 16-byte entries follow.
  const std::uint32_t type = CursorLe16(&file[2]);
  const std::size_t count = CursorLe16(&file[4]);
  if (CursorLe16(&file[0]) != 0 || (type != 1 && type != 2) || count == 0 || 6 + count * 16 > file.size()) return nullptr;
  std::shared_ptr<platform::dui::CPicture> best;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = &file[6 + i * 16];
    const std::size_t size = CursorLe32(e + 8), offset = CursorLe32(e + 12);
    // Subtracting from the file size, rather than adding offset and size, avoids any wraparound
    // with large values.
    if (offset >= file.size() || size > file.size() - offset) continue;
    auto picture = DecodeEntry(file, offset, size);
    if (!picture || picture->Width() > kMaxCursorSide || picture->Height() > kMaxCursorSide) continue;
    // Area is taken from the decoded picture, not from the directory entry. On a tie the earlier
    // entry stays.
    if (!best || picture->Width() * picture->Height() > best->Width() * best->Height()) best = picture;
  }
  if (!best) return nullptr;
  const int w = best->Width(), h = best->Height();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = best->PixelAt(x, y);
  return DuiLib::CreateImageCursor(w, h, w / 2, h / 2, std::move(pixels));
}
