// Builds the smallest PE file with a version resource, for tests of the version reader.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace pe_fixture {

// Where the builder puts things, so that a test can damage one of them.
inline constexpr std::size_t kPeHeader = 0x40;       // "PE\0\0"
inline constexpr std::size_t kOptionalHeader = 0x58;
inline constexpr std::size_t kResourceRaw = 0x200;   // the resource section in the file
inline constexpr std::uint32_t kResourceRva = 0x1000;
inline constexpr std::size_t kVersionBlock = kResourceRaw + 0x58;
inline constexpr std::size_t kFixedInfo = kVersionBlock + 40;

struct Options {
  std::uint32_t productVersionMS = 0x00010002;  // 1.2
  std::uint32_t productVersionLS = 0x00030007;  // .3.7
  // A file version unlike the product version, so that reading the wrong one shows.
  std::uint32_t fileVersionMS = 0x00040005;  // 4.5
  std::uint32_t fileVersionLS = 0x00060009;  // .6.9
  bool pe32Plus = true;
  std::uint32_t resourceType = 16;  // version
};

inline std::vector<std::uint8_t> Build(const Options& o = {}) {
  std::vector<std::uint8_t> f(kResourceRaw + 0x200, 0);
  auto put16 = [&f](std::size_t at, std::uint16_t v) { std::memcpy(&f[at], &v, 2); };
  auto put32 = [&f](std::size_t at, std::uint32_t v) { std::memcpy(&f[at], &v, 4); };
  f[0] = 'M';
  f[1] = 'Z';
  put32(0x3C, kPeHeader);
  std::memcpy(&f[kPeHeader], "PE\0\0", 4);
  const std::uint16_t optionalSize = o.pe32Plus ? 240 : 224;
  put16(kPeHeader + 4, o.pe32Plus ? 0x8664 : 0x14C);  // machine
  put16(kPeHeader + 6, 1);                              // sections
  put16(kPeHeader + 20, optionalSize);
  put16(kOptionalHeader, o.pe32Plus ? 0x20B : 0x10B);
  const std::size_t directories = kOptionalHeader + (o.pe32Plus ? 112 : 96);
  put32(directories - 4, 16);
  put32(directories + 16, kResourceRva);
  put32(directories + 20, 0x100);
  const std::size_t section = kOptionalHeader + optionalSize;
  std::memcpy(&f[section], ".rsrc", 5);
  put32(section + 8, 0x100);           // virtual size
  put32(section + 12, kResourceRva);   // virtual address
  put32(section + 16, 0x200);          // raw size
  put32(section + 20, kResourceRaw);   // raw offset
  // Resource tree: type -> name 1 -> language 0x409 -> data entry -> version block.
  const std::size_t r = kResourceRaw;
  put16(r + 14, 1);
  put32(r + 16, o.resourceType);
  put32(r + 20, 0x80000000u | 0x18);
  put16(r + 0x18 + 14, 1);
  put32(r + 0x18 + 16, 1);
  put32(r + 0x18 + 20, 0x80000000u | 0x30);
  put16(r + 0x30 + 14, 1);
  put32(r + 0x30 + 16, 0x409);
  put32(r + 0x30 + 20, 0x48);
  put32(r + 0x48, kResourceRva + 0x58);
  put32(r + 0x48 + 4, 92);
  const std::size_t v = kVersionBlock;
  put16(v, 92);  // length
  put16(v + 2, 52);  // value length
  const char16_t key[] = u"VS_VERSION_INFO";
  std::memcpy(&f[v + 6], key, sizeof key);
  put32(kFixedInfo, 0xFEEF04BD);
  put32(kFixedInfo + 4, 0x00010000);
  put32(kFixedInfo + 8, o.fileVersionMS);
  put32(kFixedInfo + 12, o.fileVersionLS);
  put32(kFixedInfo + 16, o.productVersionMS);
  put32(kFixedInfo + 20, o.productVersionLS);
  return f;
}

inline void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pe_fixture
