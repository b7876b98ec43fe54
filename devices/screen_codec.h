// The keyboard screen's payloads and files as bytes: the RGB565 block of a frame (the data of
// command 0x21), the hex text of blocks, the 32-bit BMP file of a frame bitmap, the geometry
// rules of a screen. Plain functions over plain data: the keyboard object (keyboard_screen.cpp)
// moves the bytes over the link and into files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pages/screen_types.h"
#include "platform/win/wintypes.h"

namespace screen {

// Blocks are padded with 0xFF to a multiple of this many bytes.
inline constexpr std::size_t kBlockUnit = 32768;
inline constexpr BYTE kPadByte = 0xFF;

// A screen the frame grid can hold: 1..240 columns and 1..135 rows.
constexpr bool IsUsableScreen(int width, int height) {
  return width >= 1 && width <= kScreenMaxColumns && height >= 1 && height <= kScreenMaxRows;
}

// One pixel as the keyboard takes it: (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3.
constexpr std::uint16_t ToRgb565(BYTE red, BYTE green, BYTE blue) {
  return static_cast<std::uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

// Bytes of one frame's block: 2 per pixel, rounded up to a multiple of kBlockUnit (0 for a
// screen that is not usable).
std::size_t BlockSize(int width, int height);

// Appends the block of one frame: pixel (r, c) from cells[r * kScreenMaxColumns + c] at byte
// 2 (r * width + c), high byte first, then the 0xFF padding. Nothing for an unusable screen.
void AppendFrameBlock(const ScreenCell* cells, int width, int height, std::vector<BYTE>& out);

// Two lower-case hexadecimal digits per byte, no separators.
std::string HexText(const std::vector<BYTE>& bytes);

// The cell size of the editor window: the largest even s (at least 2) with width * s <= 480 and
// height * s <= 270.
int EditorCellSize(int width, int height);

// The file of a 32-bit top-down bitmap: the 14-byte file header (B M, file size = row bytes x
// height + 54, pixel offset 54), the 40-byte info header (width, minus height, 1 plane,
// bitsPerPixel, no compression, image size = row bytes x height), then the rows as given.
// Row bytes = ((width * bitsPerPixel + 31) / 32) * 4; pixels holds height rows of that size.
// Empty for a width or height below 1.
std::vector<BYTE> BmpFileBytes(const BYTE* pixels, int width, int height, int bitsPerPixel);

// A whole number from text as the edit holds it: optional blanks and sign, then digits up to
// the first other character; empty or no digits gives 0; the value saturates at the int range.
int ParseLeadingInt(std::wstring_view text);

}  // namespace screen
