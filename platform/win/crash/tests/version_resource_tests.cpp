/*
 * Runs the version-resource functions on real files: a small PE image is built in memory, written
 * to a temporary folder and opened by its path. The first test takes a caller's steps in order:
 * ask for the size, allocate a block, fill it, query the root. The second damages a valid image in
 * one place per case and expects size 0 and a refused copy.
 */
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/crash/tests/pe_fixture.h"
#include "platform/win/crash/tests/temp_folder.h"
#include "platform/win/crash/wincrash.h"

namespace {

using crash_test::Wide;

// Neither helper checks bounds, so at and the bytes after it must lie inside the vector's current
// size.
void Put16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) { std::memcpy(&f[at], &v, 2); }
void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) { std::memcpy(&f[at], &v, 4); }

TEST(VersionResource, ReadsTheFixedInfoOfPe32AndPe32Plus) {
  crash_test::TempFolder dir;
  // The two formats put the data directories 112 (PE32+) or 96 (PE32) bytes into the optional
  // header, so the reader takes a different offset in each round.
  for (bool pe32Plus : {true, false}) {
    SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
    const std::wstring path = Wide(dir / "api.dll");
    pe_fixture::Options options;
    options.productVersionMS = 0x00050006;
    options.productVersionLS = 0x00070008;
    options.pe32Plus = pe32Plus;
    pe_fixture::Write(dir / "api.dll", pe_fixture::Build(options));

    // Starts at 99 so that the check below shows that the call wrote 0.
    DWORD handle = 99;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    ASSERT_GT(size, sizeof(VS_FIXEDFILEINFO));
    std::vector<std::uint8_t> block(size);
    // The fixture's block is 92 bytes, so a size of 91 must be refused.
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), handle, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), handle, size, block.data()));

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info->dwProductVersionMS, 0x00050006u);
    EXPECT_EQ(info->dwProductVersionLS, 0x00070008u);
    EXPECT_EQ(info->dwFileVersionMS, options.fileVersionMS);
    EXPECT_EQ(info->dwFileVersionLS, options.fileVersionLS);
    EXPECT_FALSE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\ProductVersion", &value, &length));
  }
}

TEST(VersionResource, MissingOrDamagedFilesHaveNone) {
  using Bytes = std::vector<std::uint8_t>;
  // The third 8-byte directory: 0x58 + 112 + 16 = 0xD8. The 112 fits because Build() makes PE32+
  // by default.
  const std::size_t resourceDirectory = pe_fixture::kOptionalHeader + 112 + 16;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // The damage reaches successive stages of the reader. With a block length of 60, the fixed info
  // at 40 would end at 92, past the block; 0xFFFF instead exceeds the 92 bytes of data.
  const Case cases[] = {
      {"not a PE file", [](Bytes& f) { f.assign({'h', 'e', 'l', 'l', 'o'}); }},
      {"cut after the headers", [](Bytes& f) { f.resize(pe_fixture::kResourceRaw + 0x20); }},
      {"no PE signature", [](Bytes& f) { f[pe_fixture::kPeHeader] = 'X'; }},
      {"PE header offset past the end", [](Bytes& f) { Put32(f, 0x3C, 0xFFFFFF00u); }},
      {"unknown optional header", [](Bytes& f) { Put16(f, pe_fixture::kOptionalHeader, 0x999); }},
      {"resource table outside every section", [&](Bytes& f) { Put32(f, resourceDirectory, 0x9000); }},
      {"no version type", [](Bytes& f) { Put32(f, pe_fixture::kResourceRaw + 16, 3); }},
      {"subdirectory past the table", [](Bytes& f) { Put32(f, pe_fixture::kResourceRaw + 20, 0xFFFFFFF0u); }},
      {"language entry is a directory", [](Bytes& f) { Put32(f, pe_fixture::kResourceRaw + 0x30 + 20, 0x80000000u); }},
      {"data outside every section", [](Bytes& f) { Put32(f, pe_fixture::kResourceRaw + 0x48, 0x8000); }},
      {"block longer than its data", [](Bytes& f) { Put16(f, pe_fixture::kVersionBlock, 0xFFFF); }},
      {"block too short for its value", [](Bytes& f) { Put16(f, pe_fixture::kVersionBlock, 60); }},
      {"wrong block key", [](Bytes& f) { f[pe_fixture::kVersionBlock + 6] = 'X'; }},
      {"wrong fixed-info signature", [](Bytes& f) { Put32(f, pe_fixture::kFixedInfo, 0); }},
  };
  crash_test::TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh image each time, so damage does not add up across cases.
    Bytes file = pe_fixture::Build();
    c.damage(file);
    pe_fixture::Write(dir / "api.dll", file);
    const std::wstring path = Wide(dir / "api.dll");
    EXPECT_EQ(GetFileVersionInfoSizeW(path.c_str(), nullptr), 0u);
    // Far larger than the 92-byte block, so a FALSE cannot come from a short buffer.
    std::vector<std::uint8_t> block(4096);
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
  }
  // A folder can be opened for reading, so this case relies on the reader's regular-file check.
  ASSERT_EQ(mkdir((dir / "folder.dll").c_str(), 0700), 0);
  for (const std::string name : {"missing.dll", "folder.dll"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GetFileVersionInfoSizeW(Wide(dir / name).c_str(), nullptr), 0u);
  }
}

}  // namespace
