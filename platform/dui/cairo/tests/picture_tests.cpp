// Picture decoding and the per-window cache.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "platform/dui/cairo/cairo_images.h"
#include "platform/dui/render.h"
#include "platform/dui/cairo/tests/little_endian.h"
#include "platform/media/media.h"
#include "platform/win/winshell.h"
#include "tests/support/peak_memory.h"

using platform::dui::CPictureCache;
using platform::dui::DecodePicture;
using cairo_test::Bytes;

namespace {

using cairo_test::Put16;
using cairo_test::Put32;

// A BMP file as Windows writes it: 14-byte file header, 40-byte info header, palette, rows.
// pixel(x, y) gives the bytes of one pixel (palette index, or B G R [A]) in top-to-bottom order.
Bytes MakeBmp(int width, int height, int bpp, bool topDown, const std::vector<std::uint32_t>& palette,
              const std::function<std::uint32_t(int, int)>& pixel) {
  // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, rounded up to 96, so 9 bytes of
  // colour and 3 of padding.
  const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  const std::size_t offset = 54 + palette.size() * 4;
  // The zero fill matters: it leaves the compression field at 0 (uncompressed), and the 4-bit
  // branch ORs its halves into bytes that must start empty.
  Bytes b(offset + rowBytes * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, static_cast<std::uint32_t>(offset));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  // A negative height is how a BMP says its rows run top-down: -2 is stored as 0xFFFFFFFE.
  Put32(b, 22, static_cast<std::uint32_t>(topDown ? -height : height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint32_t>(bpp));
  Put32(b, 46, static_cast<std::uint32_t>(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) Put32(b, 54 + i * 4, palette[i]);
  for (int y = 0; y < height; ++y) {
    // Callers think in top-to-bottom rows, so only the storage place changes: in a bottom-up
    // picture of height 2, row 0 goes to file row 1.
    std::uint8_t* row = &b[offset + rowBytes * (topDown ? y : height - 1 - y)];
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = pixel(x, y);
      // At 4 bits two pixels share a byte, the even x in the high half: indexes 1, 0, 2 become
      // 0x10, 0x20. Other depths write the low byte first, so 0xRRGGBB lands as B, G, R.
      if (bpp == 8) row[x] = static_cast<std::uint8_t>(v);
      else if (bpp == 4) row[x / 2] |= static_cast<std::uint8_t>(v << (x % 2 ? 0 : 4));
      else for (int i = 0; i < bpp / 8; ++i) row[x * (bpp / 8) + i] = (v >> (8 * i)) & 0xFF;
    }
  }
  return b;
}

}  // namespace

TEST(PictureDecode, BitmapsOfEveryDepthReadTheirPixels) {
  // 3 x 2 pictures: left column red, the rest blue; row 1 col 2 green. Rows of odd width test padding.
  auto colour = [](int x, int y) -> std::uint32_t {
    if (x == 0) return 0xFF0000;
    if (x == 2 && y == 1) return 0x00FF00;
    return 0x0000FF;
  };
  // Follows `colour` through the palette (0 blue, 1 red, 2 green), so one set of expected pixels
  // serves every case.
  auto index = [](int x, int y) -> std::uint32_t { return x == 0 ? 1 : (x == 2 && y == 1 ? 2 : 0); };
  const std::vector<std::uint32_t> palette = {0x0000FF, 0xFF0000, 0x00FF00};
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"24-bit bottom-up", MakeBmp(3, 2, 24, false, {}, colour)},
      {"24-bit top-down", MakeBmp(3, 2, 24, true, {}, colour)},
      {"32-bit, alpha all zero: opaque", MakeBmp(3, 2, 32, true, {}, colour)},
      {"8-bit palette", MakeBmp(3, 2, 8, false, palette, index)},
      {"4-bit palette", MakeBmp(3, 2, 4, false, palette, index)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = DecodePicture(c.bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 3);
    EXPECT_EQ(picture->Height(), 2);
    // Opaque alpha is expected everywhere, including the 32-bit case, whose fourth bytes are all
    // zero.
    EXPECT_EQ(picture->PixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(picture->PixelAt(1, 0), 0xFF0000FFu);
    // The only green pixel is in the lower row, so a picture read upside down fails here.
    EXPECT_EQ(picture->PixelAt(2, 1), 0xFF00FF00u);
    EXPECT_EQ(picture->PixelAt(0, 1), 0xFFFF0000u);
  }
}

TEST(PictureDecode, ThirtyTwoBitAlphaAndMaskColourMakeTransparency) {
  // Alpha present in a 32-bit bitmap: kept (half-transparent white at (1, 0)).
  auto alpha = DecodePicture(MakeBmp(2, 1, 32, true, {}, [](int x, int) { return x ? 0x80FFFFFFu : 0xFF000000u; }));
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->PixelAt(0, 0), 0xFF000000u);
  // Half-transparent white must come back as full white with alpha 0x80, not as colour already
  // scaled by its alpha.
  EXPECT_EQ(alpha->PixelAt(1, 0) >> 24, 0x80u);
  EXPECT_EQ(alpha->PixelAt(1, 0) & 0xFFFFFF, 0xFFFFFFu);

  // DuiLib's mask colour: magenta pixels vanish, others stay.
  auto masked = DecodePicture(MakeBmp(2, 1, 24, true, {}, [](int x, int) { return x ? 0xFF00FFu : 0x123456u; }),
                              0xFFFF00FF);
  ASSERT_TRUE(masked);
  EXPECT_EQ(masked->PixelAt(0, 0), 0xFF123456u);
  // A masked pixel becomes zero in all four channels, not magenta with zero alpha.
  EXPECT_EQ(masked->PixelAt(1, 0), 0u);
}

TEST(PictureDecode, PngAndJpegDecode) {
  // A PNG and a JPEG as other programs write them (OpenCV's encoders).
  cv::Mat img(4, 6, CV_8UC3, cv::Scalar(255, 0, 0));  // blue, in OpenCV's BGR order
  std::vector<std::uint8_t> png, jpg;
  ASSERT_TRUE(cv::imencode(".png", img, png));
  ASSERT_TRUE(cv::imencode(".jpg", img, jpg));
  auto p = DecodePicture(png);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Width(), 6);
  EXPECT_EQ(p->Height(), 4);
  // The far corner of the 6 x 4 picture; it also shows that OpenCV's B, G, R order ended up as
  // 0xAARRGGBB.
  EXPECT_EQ(p->PixelAt(5, 3), 0xFF0000FFu);
  auto j = DecodePicture(jpg);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->Width(), 6);
  const DWORD c = j->PixelAt(2, 2);
  EXPECT_GT(c & 0xFF, 0xF0u);           // blue, within JPEG's loss
  EXPECT_LT((c >> 16) & 0xFF, 0x10u);   // no red
}

TEST(PictureDecode, WithoutTheMediaModuleAJpegIsRefusedAndPngAndBmpStillDecode) {
  cv::Mat img(4, 6, CV_8UC3, cv::Scalar(255, 0, 0));
  std::vector<std::uint8_t> png, jpg;
  ASSERT_TRUE(cv::imencode(".png", img, png));
  ASSERT_TRUE(cv::imencode(".jpg", img, jpg));
  {
    // Holds the missing module path for this block only. The destructor sets the path again before
    // the final JPEG check and before later tests in the same process.
    struct NoModule {
      NoModule() { platform::media::SetModuleFileForTesting(L"/nonexistent/libpellix_media.so"); }
      ~NoModule() { platform::media::SetModuleFileForTesting(L""); }
    } noModule;
    EXPECT_FALSE(DecodePicture(jpg));
    EXPECT_TRUE(DecodePicture(png));
    EXPECT_TRUE(DecodePicture(MakeBmp(2, 2, 24, false, {}, [](int, int) { return 0x123456u; })));
  }
  EXPECT_TRUE(DecodePicture(jpg)) << "the module beside the program serves again";
}

TEST(PictureDecode, DamagedFilesGiveNullNeverACrash) {
  // 54 header bytes and four 12-byte rows, 102 bytes in all. The damaged BMP cases change a copy
  // of it, one field at a time, or cut it short.
  Bytes good = MakeBmp(4, 4, 24, false, {}, [](int, int) { return 0u; });
  auto with = [&](std::function<void(Bytes&)> change) {
    Bytes b = good;
    change(b);
    return b;
  };
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(cv::imencode(".png", cv::Mat(2, 2, CV_8UC3, cv::Scalar(0, 0, 0)), png));
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"not a picture", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"truncated rows", Bytes(good.begin(), good.end() - 10)},
      {"truncated header", Bytes(good.begin(), good.begin() + 20)},
      {"pixel offset past the end", with([](Bytes& b) { Put32(b, 10, 0xFFFFFFF0); })},
      {"huge width", with([](Bytes& b) { Put32(b, 18, 0x7FFFFFFF); })},
      {"zero height", with([](Bytes& b) { Put32(b, 22, 0); })},
      {"RLE compression", with([](Bytes& b) { Put32(b, 30, 1); })},
      {"3-bit depth", with([](Bytes& b) { Put16(b, 28, 3); })},
      {"palette larger than 256", MakeBmp(2, 2, 8, false, std::vector<std::uint32_t>(300, 0), [](int, int) { return 0u; })},
      {"truncated PNG", Bytes(png.begin(), png.begin() + png.size() / 2)},
      {"PNG of 100000 x 100000", with([&](Bytes& b) {
         // Replaces the copied BMP with the PNG, then overwrites the big-endian width and height
         // at bytes 16 to 23: 00 01 86 A0 is 100000.
         b = png;
         b[16] = 0, b[17] = 1, b[18] = 0x86, b[19] = 0xA0;
         b[20] = 0, b[21] = 1, b[22] = 0x86, b[23] = 0xA0;
       })},
      {"truncated JPEG", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodePicture(c.bytes), nullptr);
  }
}

namespace {

// A red picture of width x height as other programs write it (OpenCV's encoders): JPEG,
// progressive JPEG, PNG.
struct EncodedPictures {
  Bytes jpg, progressive, png;
};
// OpenCV takes rows before columns, hence height first, and colours as B, G, R, hence red last.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
EncodedPictures Encoded(int width, int height) {
  const cv::Mat img(height, width, CV_8UC3, cv::Scalar(0, 0, 255));
  EncodedPictures e;
  EXPECT_TRUE(cv::imencode(".jpg", img, e.jpg));
  // The progressive file carries an SOF2 frame header where the plain one has SOF0, so both
  // markers are covered below.
  EXPECT_TRUE(cv::imencode(".jpg", img, e.progressive, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
  EXPECT_TRUE(cv::imencode(".png", img, e.png));
  return e;
}

}  // namespace

// Small files whose header claims a huge picture are refused from the header, before a decoder
// spends the memory and the time the claimed pixels would cost.
TEST(PictureDecode, AClaimedSizeIsRefusedBeforeDecoding) {
  const auto [jpg, progressive, png] = Encoded(8, 8);
  // The file with its frame header (SOF0 or SOF2) claiming width x height.
  auto jpegClaiming = [](Bytes b, int width, int height) {
    // Starts after the two-byte start marker and stops while eight more bytes remain, so the size
    // fields written below stay inside the file.
    for (std::size_t i = 2; i + 8 < b.size(); ++i) {
      if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
        // Past the marker come two length bytes and one precision byte, then height and width,
        // high byte first: 30000 is 75 30. The first match is changed and returned.
        b[i + 5] = static_cast<std::uint8_t>(height >> 8), b[i + 6] = static_cast<std::uint8_t>(height);
        b[i + 7] = static_cast<std::uint8_t>(width >> 8), b[i + 8] = static_cast<std::uint8_t>(width);
        return b;
      }
    }
    ADD_FAILURE() << "no frame header";
    return b;
  };
  Bytes bigPng = png;
  // Only the low two bytes of each side need changing, since the high ones are already zero for 8;
  // 0x2710 is 10000.
  bigPng[18] = 0x27, bigPng[19] = 0x10, bigPng[22] = 0x27, bigPng[23] = 0x10;  // 10000 x 10000
  // Most cases claim sides that multiply to a huge picture: 16000 x 8000 is 128 megapixels. A JPEG
  // height of 0 means that the height follows after the scan data, so the header alone cannot
  // bound the picture.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"JPEG of 30000 x 30000", jpegClaiming(jpg, 30000, 30000)},
      {"progressive JPEG of 30000 x 30000", jpegClaiming(progressive, 30000, 30000)},
      {"JPEG of 10000 x 10000: sides allowed, 100 megapixels not", jpegClaiming(jpg, 10000, 10000)},
      {"progressive JPEG of 16000 x 8000", jpegClaiming(progressive, 16000, 8000)},
      {"JPEG whose height comes later", jpegClaiming(jpg, 8, 0)},
      {"PNG of 10000 x 10000", bigPng},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened after the case's bytes exist and just before decoding, so the peak is read around
    // this one call.
    test_support::PeakMemoryScope memory;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DecodePicture(c.bytes), nullptr);
    // Generous for loaded sanitizer runs; the memory bound is what shows no decoding happened.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The bound is 128 MiB. 10000 x 10000 pixels at 4 bytes each would take 400 MB, so decoding
    // even the smallest claimed square would break it.
    EXPECT_LT(memory.PeakBytes(), 128u << 20);
  }
  // The files as written still decode.
  for (const Bytes* b : {&jpg, &progressive, &png}) {
    auto p = DecodePicture(*b);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), 8);
  }
}

// The size from the header alone, from the bytes and from the file (the headless renderer and a
// window without a renderer ask the file).
TEST(PictureSize, HeadersGiveTheSizeWithoutDecoding) {
  const auto [jpg, progressive, png] = Encoded(6, 4);
  // Two 60000-byte metadata segments before the frame header, as cameras write them.
  Bytes metadata = jpg;
  for (int i = 0; i < 2; ++i) {
    // The length counts its own two bytes but not the marker: 0xEA62 is 60002, so the vector holds
    // 4 + 60000 bytes. One segment can be at most 65535 long, hence two of them.
    Bytes segment = {0xFF, 0xE1, 0xEA, 0x62};  // length 60002
    segment.resize(4 + 60000, 0x00);
    // Inserted right after the start marker, which pushes the frame header about 120 KB into the
    // file, so reading only a short beginning would not find it.
    metadata.insert(metadata.begin() + 2, segment.begin(), segment.end());
  }
  Bytes core = MakeBmp(6, 4, 24, false, {}, [](int, int) { return 0u; });  // as a 12-byte core header
  // A core header has 16-bit width and height at 18 and 20, then planes and depth. The bytes after
  // it are left from the longer header, which is enough when only the size is asked for.
  Put32(core, 14, 12);
  Put16(core, 18, 6);
  Put16(core, 20, 4);
  Put16(core, 22, 1);
  Put16(core, 24, 24);
  // Just the signature and screen descriptor, with 6 and 4 as little-endian 16-bit values and no
  // image data.
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 6, 0, 4, 0, 0, 0, 0};
  // A scan marker comes first, then a frame header that does say 6 x 4. Finding that size by
  // searching for the marker would be wrong: the frame header must precede the scan.
  Bytes scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x04, 0x00, 0x06};
  struct Case {
    const char* name;
    Bytes bytes;
    bool known;
  } cases[] = {
      {"PNG", png, true},
      {"JPEG", jpg, true},
      {"progressive JPEG", progressive, true},
      {"JPEG with 120 KB of metadata first", metadata, true},
      {"BMP, bottom-up", MakeBmp(6, 4, 24, false, {}, [](int, int) { return 0u; }), true},
      {"BMP, top-down", MakeBmp(6, 4, 24, true, {}, [](int, int) { return 0u; }), true},
      {"BMP with a core header", core, true},
      {"GIF", gif, true},
      {"JPEG whose scan comes before its frame header", scanFirst, false},
      {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o'}, false},
  };
  // The name has no extension, so the format can only be told from the contents.
  const std::string path = testing::TempDir() + "size_picture";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SIZE size{};
    EXPECT_EQ(DuiLib::ReadImageSize(c.bytes.data(), c.bytes.size(), &size), c.known);
    if (c.known) {
      EXPECT_EQ(std::make_pair(size.cx, size.cy), std::make_pair(LONG{6}, LONG{4}));
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                static_cast<std::streamsize>(c.bytes.size()));
    // Cleared so that the size read from memory cannot pass for the one read from the file.
    size = SIZE{};
    EXPECT_EQ(DuiLib::ReadImageFileSize(platform::FromUtf8(path), &size), c.known);
    if (c.known) {
      EXPECT_EQ(std::make_pair(size.cx, size.cy), std::make_pair(LONG{6}, LONG{4}));
    }
  }
  std::remove(path.c_str());
}

// Loads() is checked after each group of calls, so a repeated Get that read the file again would
// raise the count.
TEST(PictureCache, EachPictureIsReadOnceAndFailuresAreRemembered) {
  const std::string path = testing::TempDir() + "cache_picture.bmp";
  {
    Bytes b = MakeBmp(2, 2, 24, false, {}, [](int, int) { return 0x00FF00u; });
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  CPictureCache cache;
  auto first = cache.Get(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(cache.Get(path), first);
  EXPECT_EQ(cache.Loads(), 1);
  // The same file with a mask is another picture.
  EXPECT_NE(cache.Get(path, 0xFF00FF00), first);
  // The whole picture is green, the mask colour, so its pixels are zero. This second masked Get
  // adds no load: the count goes from 1 to 2.
  EXPECT_EQ(cache.Get(path, 0xFF00FF00)->PixelAt(0, 0), 0u);
  EXPECT_EQ(cache.Loads(), 2);
  EXPECT_EQ(cache.Get("/nonexistent/picture.png"), nullptr);
  EXPECT_EQ(cache.Get("/nonexistent/picture.png"), nullptr);
  // Plain, masked and missing make three loads. The second request for the missing file is
  // answered from the remembered failure.
  EXPECT_EQ(cache.Loads(), 3);
  std::remove(path.c_str());
}
