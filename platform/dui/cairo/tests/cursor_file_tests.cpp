// Cursors from ".ico" files: which entry is taken, its pixels and hot spot, and the files that
// give no cursor.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

#include "platform/dui/cairo/cursor_file.h"
#include "platform/dui/cairo/tests/little_endian.h"
#include "platform/win/winshell.h"

using cairo_test::Bytes;

namespace {

using cairo_test::Put16;
using cairo_test::Put32;

// A square picture whose top-left pixel is `corner` and the rest `fill` (0xAARRGGBB).
cv::Mat Square(int side, std::uint32_t corner, std::uint32_t fill) {
  cv::Mat m(side, side, CV_8UC4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const std::uint32_t c = x == 0 && y == 0 ? corner : fill;
      // OpenCV keeps four-channel pixels as B, G, R, A, so the low byte of 0xAARRGGBB goes first:
      // 0x800000FF becomes FF 00 00 80.
      m.at<cv::Vec4b>(y, x) = cv::Vec4b(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
    }
  }
  return m;
}

Bytes PngEntry(int side, std::uint32_t corner, std::uint32_t fill) {
  Bytes png;
  cv::imencode(".png", Square(side, corner, fill), png);
  return png;
}

// An icon's BMP entry: info header with the doubled height, bottom-up colour rows, AND mask.
Bytes BmpEntry(int side, std::uint32_t corner, std::uint32_t fill, int bpp = 32) {
  const std::size_t rowBytes = static_cast<std::size_t>(side) * bpp / 8;
  // One mask bit per pixel, each row rounded up to 32 bits: 4 bytes for side 16 or 24, 8 for side
  // 48. The mask stays zero, which masks nothing out.
  const std::size_t maskRow = ((side + 31) / 32) * 4;
  Bytes b(40 + rowBytes * side + maskRow * side, 0);
  Put32(b, 0, 40);
  Put32(b, 4, side);
  Put32(b, 8, side * 2);
  Put16(b, 12, 1);
  Put16(b, 14, bpp);
  // Only 32-bit entries get pixels. The 8-bit case keeps zeroed rows, enough for a file that must
  // give no cursor.
  if (bpp != 32) return b;
  const cv::Mat m = Square(side, corner, fill);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const cv::Vec4b p = m.at<cv::Vec4b>(y, x);
      // Picture row 0 is stored last: for side 16 it starts at 40 + 64 * 15 = 1000.
      for (int i = 0; i < 4; ++i) b[40 + rowBytes * (side - 1 - y) + x * 4 + i] = p[i];
    }
  }
  return b;
}

// `side` is what the directory will claim, kept apart from the picture in `data` so that a case
// can make the two disagree.
struct Entry {
  Bytes data;
  int side;
};

// An icon file (type 1) or a cursor file (type 2) of the entries, in order.
Bytes Icon(const std::vector<Entry>& entries, int type = 1) {
  Bytes b(6 + 16 * entries.size(), 0);
  Put16(b, 2, type);
  Put16(b, 4, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t e = 6 + 16 * i;
    // Width and height have one byte each, and the format writes 256 as 0. The 300-pixel case
    // passes 0 here, so only its PNG data tells the real size.
    b[e] = b[e + 1] = static_cast<std::uint8_t>(entries[i].side & 0xFF);
    // In a cursor file these two fields hold the hot spot instead, so a type 2 file built here
    // says (1, 32), while the test below still expects the centre.
    Put16(b, e + 4, 1);
    Put16(b, e + 6, 32);
    Put32(b, e + 8, static_cast<std::uint32_t>(entries[i].data.size()));
    // Taken before the insert, when the size so far is where this entry's data will begin: 22 for
    // a lone entry, 38 for the first of two.
    Put32(b, e + 12, static_cast<std::uint32_t>(b.size()));
    b.insert(b.end(), entries[i].data.begin(), entries[i].data.end());
  }
  return b;
}

class CursorFile : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of its statement, so the bytes are written out before a
  // caller opens the returned path. Each call replaces the previous case's file.
  std::wstring Write(const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return platform::FromUtf8(path);
  }
  void TearDown() override { std::remove(path.c_str()); }
  // ctest runs each case as its own process, several at once: one file per process.
  std::string path = ::testing::TempDir() + "cursor_file_test_" + std::to_string(getpid()) + ".ico";
};

constexpr std::uint32_t kIconRed = 0xFFFF0000, kIconHalfBlue = 0x800000FF, kIconGreen = 0xFF00FF00;

}  // namespace

TEST_F(CursorFile, TheLargestReadableEntryBecomesTheCursorWithItsHotSpotAtTheCentre) {
  struct Case {
    const char* what;
    Bytes file;
    int side;
    std::uint32_t corner, fill;
  };
  // In the last case the damaged entry claims the larger side, 64, but its data ends within the
  // PNG signature, so the 24-pixel entry has to be taken.
  const Case cases[] = {
      {"a PNG entry", Icon({{PngEntry(32, kIconRed, kIconHalfBlue), 32}}), 32, kIconRed, kIconHalfBlue},
      {"a 32-bit BMP entry, rows bottom-up", Icon({{BmpEntry(16, kIconRed, kIconGreen), 16}}), 16, kIconRed, kIconGreen},
      {"a cursor file", Icon({{BmpEntry(16, kIconRed, kIconGreen), 16}}, 2), 16, kIconRed, kIconGreen},
      {"the larger of two entries", Icon({{BmpEntry(16, kIconGreen, kIconGreen), 16}, {PngEntry(48, kIconRed, kIconGreen), 48}}), 48,
       kIconRed, kIconGreen},
      {"a damaged entry beside a good one",
       Icon({{Bytes{0x89, 'P', 'N', 'G', 1, 2, 3}, 64}, {BmpEntry(24, kIconRed, kIconGreen), 24}}), 24, kIconRed, kIconGreen},
  };
  for (const Case& c : cases) {
    HCURSOR cursor = LoadCursorFromFileW(Write(c.file).c_str());
    DuiLib::CursorImage image;
    ASSERT_TRUE(DuiLib::GetImageCursor(cursor, &image)) << c.what;
    EXPECT_EQ(image.width, c.side) << c.what;
    EXPECT_EQ(image.height, c.side) << c.what;
    EXPECT_EQ(image.hotX, c.side / 2) << c.what;
    EXPECT_EQ(image.hotY, c.side / 2) << c.what;
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(c.side * c.side)) << c.what;
    // The corner is opaque in every case, so it must match exactly. Finding it at index 0 also
    // shows that bottom-up rows were turned over.
    EXPECT_EQ(image.pixels[0], c.corner) << c.what;
    // The last pixel has the fill colour; the tolerances leave room for rounding in the
    // half-transparent blue.
    EXPECT_NEAR(static_cast<double>(image.pixels.back() >> 24), c.fill >> 24, 1) << c.what;
    EXPECT_NEAR(static_cast<double>(image.pixels.back() & 0xFF), c.fill & 0xFF, 2) << c.what;
    EXPECT_TRUE(DestroyCursor(cursor)) << c.what;
  }
}

TEST_F(CursorFile, MissingOrDamagedFilesGiveNoCursor) {
  Bytes pastEnd = Icon({{BmpEntry(16, kIconRed, kIconGreen), 16}});
  // The entry still claims its 1128 bytes, but its offset now leaves only 8 of them before the end
  // of the file.
  Put32(pastEnd, 6 + 12, static_cast<std::uint32_t>(pastEnd.size() - 8));
  Bytes truncatedRows = Icon({{BmpEntry(16, kIconRed, kIconGreen), 16}});
  // Keeps the whole info header but only 100 of the 1024 colour bytes.
  truncatedRows.resize(6 + 16 + 40 + 100);
  // The directory length is cut to match, 40 + 100, so the entry lies inside the file and only its
  // own header asks for more rows than it has.
  Put32(truncatedRows, 6 + 8, 140);
  Bytes notAnIcon = PngEntry(16, kIconRed, kIconGreen);
  Bytes noEntries = Icon({});
  Bytes badType = Icon({{BmpEntry(16, kIconRed, kIconGreen), 16}}, 3);
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"an entry reaching past the end", pastEnd},
      {"colour rows cut short", truncatedRows},
      {"a PNG file, not an icon", notAnIcon},
      {"no entries", noEntries},
      {"an unknown type", badType},
      {"an 8-bit BMP entry", Icon({{BmpEntry(16, 0, 0, 8), 16}})},
      {"a picture larger than a cursor", Icon({{PngEntry(300, kIconRed, kIconGreen), 0}})},
      {"two bytes", Bytes{0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadCursorFromFileW(Write(c.file).c_str()), nullptr) << c.what;
  // Removes the last case's file so that the same path now names nothing. TearDown's second
  // removal merely fails.
  std::remove(path.c_str());
  EXPECT_EQ(LoadCursorFromFileW(platform::FromUtf8(path).c_str()), nullptr) << "a missing file";
  EXPECT_EQ(LoadCursorFromFileW(nullptr), nullptr);
}
