// The 32-bit bitmap of the screen views: creation, what GetObject reports, drawing, release.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dui/cairo/bitmap32.h"
#include "platform/dui/cairo/cairo_renderer.h"

namespace {

// The defaults describe an uncompressed 32-bit bitmap, so a test names only the field it wants to
// vary. A negative height means top-down rows.
BITMAPINFO Info(LONG width, LONG height, WORD bits = 32, DWORD compression = BI_RGB) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = bits;
  bmi.bmiHeader.biCompression = compression;
  return bmi;
}

}  // namespace

TEST(Bitmap32, AScreenFrameBitmapHoldsItsRowsAndDrawsThemInOrder) {
  // As the screen view builds it: 240 x 135, top-down, bytes blue, green, red, 255.
  for (bool topDown : {true, false}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    const BITMAPINFO bmi = Info(240, topDown ? -135 : 135);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* bytes = static_cast<BYTE*>(bits);
    for (int row = 0; row < 135; ++row)
      for (int col = 0; col < 240; ++col) {
        // Rows are 240 * 4 bytes with no padding. Column and row both stay below 256, so each
        // pixel carries its own position in its blue and green bytes.
        BYTE* p = bytes + (row * 240 + col) * 4;
        p[0] = static_cast<BYTE>(col), p[1] = static_cast<BYTE>(row), p[2] = 0x40, p[3] = 255;
      }
    BITMAP info;
    ASSERT_EQ(GetObject(bitmap, sizeof(info), &info), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(info.bmWidth, 240);
    // The height is reported as positive for both row orders, although the top-down header holds
    // -135.
    EXPECT_EQ(info.bmHeight, 135);
    EXPECT_EQ(info.bmWidthBytes, 960);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(info.bmBits, bits);

    platform::dui::CCairoRenderer r;
    r.Resize(240, 135);
    ASSERT_TRUE(platform::dui::DrawBitmap(&r, RECT{0, 0, 240, 135}, bitmap));
    // Memory row 10 is picture row 10 top-down, picture row 124 bottom-up.
    const int shownRow = topDown ? 10 : 124;
    // Column 7 of memory row 10 holds the bytes 07, 0A, 40, FF, which read as 0xAARRGGBB give
    // 0xFF400A07. A bottom-up memory row r appears at 134 - r, so mixing up the orders would show
    // a different green value.
    EXPECT_EQ(r.PixelAt(7, shownRow), 0xFF400A07u);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    EXPECT_EQ(DeleteObject(bitmap), FALSE);  // stale: refused
    EXPECT_EQ(GetObject(bitmap, sizeof(info), &info), 0);
    EXPECT_FALSE(platform::dui::DrawBitmap(&r, RECT{0, 0, 240, 135}, bitmap));
  }
}

// Each case departs from a plain 10 x 10, 32-bit header in what its name says, so a refusal points
// at that property. The 16385 x 1 case needs only about 64 KB, so memory is not what stops it.
TEST(Bitmap32, OtherFormatsAndSizesAreRefused) {
  struct Case {
    const char* name;
    BITMAPINFO info;
  } cases[] = {
      {"24 bits", Info(10, 10, 24)},
      {"bit fields", Info(10, 10, 32, 3)},
      {"no width", Info(0, 10)},
      {"no height", Info(10, 0)},
      {"wider than 16384", Info(16385, 1)},
      {"short header", [] {
         BITMAPINFO b = Info(10, 10);
         b.bmiHeader.biSize = 12;
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a non-null value so that the check below proves a refused call clears the pointer,
    // rather than leaving it untouched.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &c.info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
  }
  // A null header and a null bitmap handle are refused through the return value too.
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  BITMAP small[1];
  EXPECT_EQ(GetObject(nullptr, sizeof(small), small), 0);
}
