/*
 * Converts screen cells, bitmap rows and typed numbers between their in-memory and outside forms.
 * Each function works only on its arguments and keeps no state, so calls need no order.
 * AppendFrameBlock relies on BlockSize for both the size check and the padded length, and
 * BmpFileBytes writes its header through the little-endian helpers.
 */
#include "devices/screen_codec.h"

#include <climits>
#include <cstring>

namespace screen {

namespace {

constexpr int kEditorWidth = 480;
constexpr int kEditorHeight = 270;
constexpr std::size_t kBmpHeaderBytes = 54;

void PutLe16(std::vector<BYTE>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<BYTE>(v);
  out[at + 1] = static_cast<BYTE>(v >> 8);
}

void PutLe32(std::vector<BYTE>& out, std::size_t at, std::uint32_t v) {
  PutLe16(out, at, v);
  PutLe16(out, at + 2, v >> 16);
}

}  // namespace

std::size_t BlockSize(int width, int height) {
  if (!IsUsableScreen(width, height)) return 0;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2;
  // Rounds up to whole units: 240 x 135 pixels need 64800 bytes and get 65536, two units.
  return (pixels + kBlockUnit - 1) / kBlockUnit * kBlockUnit;
}

void AppendFrameBlock(const ScreenCell* cells, int width, int height, std::vector<BYTE>& out) {
  const std::size_t size = BlockSize(width, height);
  if (size == 0 || cells == nullptr) return;
  const std::size_t base = out.size();
  // The whole block is filled with the pad byte first, so whatever the pixels do not overwrite is
  // already padding. The write pointer is taken afterwards, since resizing can move the buffer.
  out.resize(base + size, kPadByte);
  BYTE* p = out.data() + base;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const ScreenCell& cell = cells[static_cast<std::size_t>(r) * kScreenMaxColumns + c];
      const std::uint16_t v = ToRgb565(cell.red, cell.green, cell.blue);
      *p++ = static_cast<BYTE>(v >> 8);
      *p++ = static_cast<BYTE>(v);
    }
  }
}

std::string HexText(const std::vector<BYTE>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(bytes.size() * 2, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return text;
}

int EditorCellSize(int width, int height) {
  // The loop tests the next even size before taking it: 100 x 50 accepts 4 (400 x 200) and refuses
  // 6 (600 wide).
  int size = 2;
  if (width < 1 || height < 1) return size;
  while ((width * (size + 2) <= kEditorWidth) && (height * (size + 2) <= kEditorHeight)) size += 2;
  return size;
}

std::vector<BYTE> BmpFileBytes(const BYTE* pixels, int width, int height, int bitsPerPixel) {
  if (width < 1 || height < 1 || bitsPerPixel < 1 || pixels == nullptr) return {};
  // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, which become 12 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32 * 4;
  const std::size_t image = rowBytes * static_cast<std::size_t>(height);
  std::vector<BYTE> file(kBmpHeaderBytes + image, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutLe32(file, 2, static_cast<std::uint32_t>(image + kBmpHeaderBytes));
  PutLe32(file, 10, kBmpHeaderBytes);
  PutLe32(file, 14, 40);
  PutLe32(file, 18, static_cast<std::uint32_t>(width));
  PutLe32(file, 22, static_cast<std::uint32_t>(-height));  // top-down
  PutLe16(file, 26, 1);
  PutLe16(file, 28, static_cast<std::uint32_t>(bitsPerPixel));
  PutLe32(file, 34, static_cast<std::uint32_t>(image));
  std::memcpy(file.data() + kBmpHeaderBytes, pixels, image);
  return file;
}

int ParseLeadingInt(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    // Stops before long digit runs can overflow. The limit is one above INT_MAX so that
    // -2147483648 still parses exactly.
    if (value > static_cast<long long>(INT_MAX) + 1) break;  // saturates below
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace screen
