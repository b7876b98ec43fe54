// The screen's bytes against golden values: RGB565 pixels, block sizes and padding, animations
// back to back, the hex text, the BMP file of a 2 x 2 bitmap, the editor's cell size, the number
// read from the interval edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "devices/screen_codec.h"

namespace {

using Grid = std::vector<ScreenCell>;

Grid FilledGrid(BYTE r, BYTE g, BYTE b) {
  // The whole grid is filled even for a tiny frame, because rows are read at the grid's full
  // width.
  Grid grid(kScreenCellCount);
  for (ScreenCell& c : grid) c = ScreenCell{r, g, b, 0, 1};
  return grid;
}

TEST(ScreenCodec, PixelsBecomeRgb565HighByteFirst) {
  struct Case {
    BYTE r, g, b;
    BYTE hi, lo;
  };
  // The last case has the lowest bit that survives in each channel: 8 >> 3 = 1, 4 >> 2 = 1 and 8
  // >> 3 = 1 give 0x0800 + 0x0020 + 0x0001 = 0x0821.
  const Case cases[] = {
      {255, 255, 255, 0xFF, 0xFF}, {255, 0, 0, 0xF8, 0x00}, {0, 255, 0, 0x07, 0xE0},
      {0, 0, 255, 0x00, 0x1F},     {0, 0, 0, 0x00, 0x00},   {0x08, 0x04, 0x08, 0x08, 0x21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
    const Grid grid = FilledGrid(c.r, c.g, c.b);
    std::vector<BYTE> block;
    screen::AppendFrameBlock(grid.data(), 1, 1, block);
    ASSERT_EQ(block.size(), screen::kBlockUnit);
    EXPECT_EQ(block[0], c.hi);
    EXPECT_EQ(block[1], c.lo);
    EXPECT_EQ(block[2], 0xFF) << "padding follows the pixel";
  }
}

TEST(ScreenCodec, BlocksArePaddedToWholeUnitsAndAnimationsJoined) {
  // 240 x 135: 64800 bytes of pixels in 65536; 128 x 128 fills 32768 exactly.
  const Grid black = FilledGrid(0, 0, 0);
  std::vector<BYTE> big;
  screen::AppendFrameBlock(black.data(), 240, 135, big);
  ASSERT_EQ(big.size(), 65536u);
  EXPECT_TRUE(std::all_of(big.begin(), big.begin() + 64800, [](BYTE b) { return b == 0; }));
  // 65536 - 64800 = 736, so the whole tail is padding.
  EXPECT_EQ(std::count(big.begin() + 64800, big.end(), 0xFF), 736);

  std::vector<BYTE> square;
  screen::AppendFrameBlock(black.data(), 128, 128, square);
  EXPECT_EQ(square.size(), 32768u);
  // Black pixels hold no 0xFF byte, so a single one would be padding.
  EXPECT_EQ(std::count(square.begin(), square.end(), 0xFF), 0) << "no padding";

  // Cells are read with the grid's row stride of 240, not the frame's width.
  Grid marked = FilledGrid(0, 0, 0);
  marked[kScreenMaxColumns] = ScreenCell{255, 0, 0, 0, 1};  // row 1, column 0
  std::vector<BYTE> two;
  // Both calls add to the same vector: the second block must follow the first and leave it
  // unchanged.
  screen::AppendFrameBlock(black.data(), 3, 2, two);
  screen::AppendFrameBlock(marked.data(), 3, 2, two);
  ASSERT_EQ(two.size(), 2 * screen::kBlockUnit);
  EXPECT_EQ(two[screen::kBlockUnit + 6], 0xF8) << "second frame, pixel (1, 0) at byte 2 x 3";
  EXPECT_EQ(two[6], 0x00);

  // An empty frame, one column too many and one row too many: each adds nothing, not even padding.
  for (auto [w, h] : {std::pair{0, 0}, {241, 135}, {240, 136}}) {
    std::vector<BYTE> none;
    screen::AppendFrameBlock(black.data(), w, h, none);
    EXPECT_TRUE(none.empty()) << w << "x" << h;
  }
}

TEST(ScreenCodec, HexTextIsLowerCaseWithoutSeparators) {
  // Two digits for each byte, so 0x00 keeps its leading zero.
  EXPECT_EQ(screen::HexText({0x00, 0x1F, 0xAB, 0xFF}), "001fabff");
  EXPECT_EQ(screen::HexText({}), "");
}

TEST(ScreenCodec, BmpFileOfATwoByTwoBitmap) {
  const BYTE pixels[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
  const std::vector<BYTE> file = screen::BmpFileBytes(pixels, 2, 2, 32);
  // The height is stored as -2, which marks the rows as running from top to bottom; the pixels can
  // then follow in their given order.
  const std::vector<BYTE> header = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                    // file header
      40, 0, 0, 0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 32, 0,      // size, width, -2, planes, bits
      0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // BI_RGB, image 16
  };
  ASSERT_EQ(file.size(), 70u);
  EXPECT_EQ(std::vector<BYTE>(file.begin(), file.begin() + 54), header);
  EXPECT_EQ(std::vector<BYTE>(file.begin() + 54, file.end()), std::vector<BYTE>(pixels, pixels + 16));
  // 24 bits on 3 columns: rows padded to 12 bytes.
  const std::vector<BYTE> wide(24, 0);
  EXPECT_EQ(screen::BmpFileBytes(wide.data(), 3, 2, 24).size(), 54u + 24u);
  // A width of zero gives no file at all rather than a bare header.
  EXPECT_TRUE(screen::BmpFileBytes(pixels, 0, 2, 32).empty());
}

TEST(ScreenCodec, EditorCellSizeIsTheLargestEvenFit) {
  struct Case {
    int w, h, size;
  };
  // The results fit an area of 480 x 270: 60 x 30 allows 8 across and 9 down, so 8; 128 x 64
  // allows 3 across, lowered to the even 2; 1 x 1 is held by the height at 270.
  for (const Case& c : {Case{240, 135, 2}, Case{128, 64, 2}, Case{60, 30, 8}, Case{1, 1, 270}, Case{100, 100, 2}}) {
    EXPECT_EQ(screen::EditorCellSize(c.w, c.h), c.size) << c.w << "x" << c.h;
  }
}

TEST(ScreenCodec, LeadingNumberOfAnEditText) {
  struct Case {
    const wchar_t* text;
    int value;
  };
  // Leading blanks are skipped and reading stops at the first character that is no digit. Text
  // without a number gives 0, and a value out of range stops at the nearest int limit instead of
  // wrapping.
  const Case cases[] = {{L"", 0},          {L"20", 20},         {L" 70000", 70000}, {L"-5", -5}, {L"12ab", 12},
                        {L"abc", 0},       {L"99999999999", INT_MAX}, {L"-99999999999", INT_MIN}};
  for (const Case& c : cases) EXPECT_EQ(screen::ParseLeadingInt(c.text), c.value) << "'" << c.text << "'";
}

}  // namespace
