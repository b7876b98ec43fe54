// The media module as the program finds it (beside the test program in bin/): a picture written,
// read back and decoded from its bytes through the table; and the modules the loader must refuse.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/media/media.h"
#include "platform/win/winshell.h"

namespace fs = std::filesystem;

namespace {

class MediaFolder : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override {
    platform::media::SetModuleFileForTesting(L"");
    fs::remove_all(dir);
  }
  const fs::path dir = fs::temp_directory_path() / ("pellix-media-" + std::to_string(::getpid()));
};

struct Decoded {
  int calls = 0, width = 0, height = 0;
  std::vector<unsigned char> bgr;
};

int Take(void* context, int width, int height, const unsigned char* bgr) {
  auto* d = static_cast<Decoded*>(context);
  ++d->calls;
  d->width = width;
  d->height = height;
  d->bgr.assign(bgr, bgr + static_cast<std::size_t>(width) * height * 3);
  return 7;  // handed back by decode_picture
}

TEST_F(MediaFolder, TheModuleBesideTheProgramWritesReadsAndDecodesAPicture) {
  const PellixMediaApi* media = platform::media::Module();
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->version, kPellixMediaVersion);

  // 3 x 2, every byte different, so that a swapped channel, row or column shows.
  std::vector<unsigned char> pattern(3 * 2 * 3);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<unsigned char>(10 + 13 * i);
  const std::string png = (dir / "p.png").string();
  ASSERT_EQ(media->write_picture(png.c_str(), 3, 2, pattern.data()), 1);

  std::vector<unsigned char> read(pattern.size());
  ASSERT_EQ(media->read_picture(png.c_str(), 3, 2, 0, read.data()), 1);
  EXPECT_EQ(read, pattern);

  std::ifstream in(png, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  Decoded d;
  EXPECT_EQ(media->decode_picture(bytes.data(), bytes.size(), Take, &d), 7);
  EXPECT_EQ(d.calls, 1);
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.height, 2);
  EXPECT_EQ(d.bgr, pattern);

  // Bytes that are no picture, and a file that is not there: refused, nothing handed over.
  const unsigned char text[] = "not a picture at all";
  Decoded none;
  EXPECT_EQ(media->decode_picture(text, sizeof text, Take, &none), 0);
  EXPECT_EQ(media->decode_picture(bytes.data(), 8, Take, &none), 0) << "a cut PNG";
  EXPECT_EQ(none.calls, 0);
  EXPECT_EQ(media->read_picture((dir / "missing.png").string().c_str(), 3, 2, 0, read.data()), 0);
}

struct Frames {
  int width = 0, height = 0;
  std::vector<std::vector<unsigned char>> bgr;
};

void TakeVideoFrame(void* context, const unsigned char* bgr) {
  auto* f = static_cast<Frames*>(context);
  f->bgr.emplace_back(bgr, bgr + static_cast<std::size_t>(f->width) * f->height * 3);
}

// A video of pictures of odd sides (the keyboard's screen is 240 x 135) keeps every row and
// column: read back at its size, the last row and the last column hold what was written there.
TEST_F(MediaFolder, AVideoOfOddSidesKeepsItsLastRowAndColumn) {
  const PellixMediaApi* media = platform::media::Module();
  ASSERT_NE(media, nullptr);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{240, 135}, Size{97, 48}, Size{96, 49}}) {
    SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
    // Black with a white last row and a grey last column.
    std::vector<unsigned char> picture(static_cast<std::size_t>(size.width) * size.height * 3, 0);
    auto px = [&](std::vector<unsigned char>& p, int r, int c) {
      return &p[(static_cast<std::size_t>(r) * size.width + c) * 3];
    };
    for (int c = 0; c < size.width; ++c) std::fill_n(px(picture, size.height - 1, c), 3, 255);
    for (int r = 0; r < size.height - 1; ++r) std::fill_n(px(picture, r, size.width - 1), 3, 128);
    const std::vector<const unsigned char*> frames(3, picture.data());
    const std::string avi = (dir / "clip.avi").string();
    ASSERT_EQ(media->write_video(avi.c_str(), 10.0, size.width, size.height, frames.size(), frames.data()), 1);

    Frames read{size.width, size.height, {}};
    ASSERT_EQ(media->read_video(avi.c_str(), size.width, size.height, 0, 10, TakeVideoFrame, &read),
              kPellixMediaVideoRead);
    ASSERT_EQ(read.bgr.size(), 3u);
    for (auto& f : read.bgr) {
      // The codec is lossy: near, not equal.
      EXPECT_GE(px(f, size.height - 1, size.width / 2)[1], 200) << "the last row";
      EXPECT_LE(px(f, size.height - 2, size.width / 2)[1], 60) << "the row above it";
      EXPECT_NEAR(px(f, size.height / 2, size.width - 1)[1], 128, 40) << "the last column";
      EXPECT_LE(px(f, size.height / 2, size.width / 2)[1], 60) << "the middle";
    }
    fs::remove(avi);
  }
}

TEST_F(MediaFolder, AModuleThatCannotServeIsRefusedAndTheRealOneServesAgain) {
  std::ofstream(dir / "text.so") << "not a library\n";
  const std::wstring files[] = {
      platform::FromUtf8((dir / "missing.so").string()),
      platform::FromUtf8((dir / "text.so").string()),
      platform::ProgramFolder() + L"media_test_module_old.so",  // a table of another version
  };
  ASSERT_TRUE(fs::exists(platform::ToUtf8(files[2])));
  for (const std::wstring& file : files) {
    SCOPED_TRACE(platform::ToUtf8(file));
    platform::media::SetModuleFileForTesting(file);
    EXPECT_EQ(platform::media::Module(), nullptr);
    EXPECT_EQ(platform::media::Module(), nullptr) << "asked again";
  }
  platform::media::SetModuleFileForTesting(L"");
  EXPECT_NE(platform::media::Module(), nullptr);
}

}  // namespace
