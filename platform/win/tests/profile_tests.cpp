// The INI writer: keys set, replaced and removed without regard to case, every other line kept,
// refusals that leave the file untouched.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/win/winprofile.h"
#include "platform/win/winshell.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own new directory, removed with its contents afterwards. Put and Get go
// round the writer with binary streams, so line ends and encoding are compared byte for byte.
class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pellix-ini-XXXXXX";
    // mkdtemp fills in the X's in place, which is why the template is a writable array and not a
    // string literal.
    root = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(root); }
  std::wstring Path() const { return platform::FromUtf8(root + "/main.ini"); }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next call reads it. Opening it drops any earlier content.
  void Put(const std::string& bytes) { std::ofstream(root + "/main.ini", std::ios::binary) << bytes; }
  // A file that cannot be opened reads as empty text, the same as an empty file.
  std::string Get() const {
    std::ifstream file(root + "/main.ini", std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
  }
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(root), {})); }
  std::string root;
};

}  // namespace

TEST_F(ProfileFile, ANewFileHoldsTheSectionAndItsKeys) {
  ASSERT_TRUE(WritePrivateProfileStringW(L"SKINIMAGE", L"FLAGS", L"1", Path().c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"SKINIMAGE", L"IMAGE", L"skin/图片 1.png", Path().c_str()));
  // Writes FLAGS a second time: the value changes in place, so FLAGS still comes before IMAGE and
  // appears once.
  ASSERT_TRUE(WritePrivateProfileStringW(L"SKINIMAGE", L"FLAGS", L"0", Path().c_str()));
  EXPECT_EQ(Get(), "[SKINIMAGE]\nFLAGS=0\nIMAGE=skin/\xE5\x9B\xBE\xE7\x89\x87 1.png\n");
  EXPECT_EQ(Entries(), 1u);  // no temporary file left behind
}

TEST_F(ProfileFile, OtherLinesStayAsTheyWere) {
  // Built to catch careless edits: [Other] has a flags key of its own, line ends are CR LF, and
  // the last line has no line break.
  const std::string before =
      "; written by hand\r\n[Other]\r\nflags=7\r\n\r\n[skinimage]\r\nImage = old.png\r\n# note\r\nextra=1\r\n[Last]\r\nk=v";
  struct Case {
    const char* what;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
    std::string after;
  };
  // A replaced line takes the caller's spelling and loses the spaces round '=', while the section
  // header keeps its own case. Added lines use the file's CR LF. For the new section, the
  // unfinished k=v line is ended first, then a blank line separates the two.
  const Case cases[] = {
      {"a key replaced without regard to case", L"SKINIMAGE", L"IMAGE", L"new.png",
       "; written by hand\r\n[Other]\r\nflags=7\r\n\r\n[skinimage]\r\nIMAGE=new.png\r\n# note\r\nextra=1\r\n[Last]\r\nk=v"},
      {"a new key after the section's last entry", L"SKINIMAGE", L"FLAGS", L"1",
       "; written by hand\r\n[Other]\r\nflags=7\r\n\r\n[skinimage]\r\nImage = old.png\r\n# note\r\nextra=1\r\n"
       "FLAGS=1\r\n[Last]\r\nk=v"},
      {"a new section at the end", L"New", L"a", L"b",
       "; written by hand\r\n[Other]\r\nflags=7\r\n\r\n[skinimage]\r\nImage = old.png\r\n# note\r\nextra=1\r\n[Last]\r\n"
       "k=v\r\n\r\n[New]\r\na=b\r\n"},
      {"a null value removes the key", L"SkinImage", L"image", nullptr,
       "; written by hand\r\n[Other]\r\nflags=7\r\n\r\n[skinimage]\r\n# note\r\nextra=1\r\n[Last]\r\nk=v"},
      {"a null key removes the section", L"SKINIMAGE", nullptr, nullptr,
       "; written by hand\r\n[Other]\r\nflags=7\r\n\r\n[Last]\r\nk=v"},
      {"removing what is not there changes nothing", L"Nowhere", L"x", nullptr, before},
  };
  for (const Case& c : cases) {
    // Restores the starting text, so no case builds on the result of another.
    Put(before);
    EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, Path().c_str())) << c.what;
    EXPECT_EQ(Get(), c.after) << c.what;
  }
}

TEST_F(ProfileFile, RefusalsLeaveTheFileUntouched) {
  const std::string before = "[A]\nk=v\n";
  struct Case {
    const char* what;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
  };
  // Each of these would change the file's structure or leave the key without a usable section. The
  // first value would add a section named Injected; the key k=z would give the line k=z=1, which
  // reads back as key k.
  const Case cases[] = {
      {"a line break in the value", L"A", L"k", L"x\n[Injected]\ny=1"},
      {"a line break in the key", L"A", L"k\nz", L"1"},
      {"'=' in the key", L"A", L"k=z", L"1"},
      {"']' in the section", L"A]x", L"k", L"1"},
      {"a blank section", L"  ", L"k", L"1"},
      {"no section", nullptr, L"k", L"1"},
  };
  for (const Case& c : cases) {
    Put(before);
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, Path().c_str())) << c.what;
    EXPECT_EQ(Get(), before) << c.what;
  }
  const std::wstring inMissingFolder = platform::FromUtf8(root + "/missing/main.ini");
  EXPECT_FALSE(WritePrivateProfileStringW(L"A", L"k", L"v", inMissingFolder.c_str()));
  // The writer creates a missing file but not a missing folder.
  EXPECT_FALSE(fs::exists(root + "/missing"));
}
