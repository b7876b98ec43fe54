/*
 * Turns a KeptState into one byte string and back. Encoding appends the header, the sections and
 * then a checksum over all of them. Decoding works from the outside in: it settles magic, version,
 * minimum size, checksum and device before it walks the sections. It gathers these in a local
 * state and moves that to the caller only after the last check. Integers are built and read byte
 * by byte, so the host's byte order does not matter.
 */
#include "emulator/state_file.h"

#include <array>
#include <cstring>

namespace emulator {

namespace {

constexpr char kMagic[8] = {'P', 'L', 'X', 'S', 'T', 'A', 'T', 'E'};
constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kCrcSize = 4;
constexpr std::uint32_t kLastAreaTag = 0xFFFF;

// Entry n is n after eight steps of the bit-reflected polynomial. For n = 128, seven shifts leave
// 1 and the eighth step gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void PutU16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The caller must ensure that four bytes exist at the offset. The unsigned cast keeps bytes from
// 0x80 up from sign-extending into the higher bits.
std::uint32_t U32At(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

std::uint16_t U16At(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

void PutSection(std::string& out, std::uint32_t tag, std::string_view bytes) {
  PutU32(out, tag);
  PutU32(out, static_cast<std::uint32_t>(bytes.size()));
  out.append(bytes);
}

}  // namespace

// Inverting on entry and exit lets a result be passed back in as crc to continue over further
// bytes.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  crc = ~crc;
  for (char b : bytes) crc = kCrcTable[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::string EncodeStateFile(const KeptState& state, std::uint16_t vendorId, std::uint16_t productId) {
  std::size_t size = kHeaderSize + kCrcSize;
  for (const auto& [area, bytes] : state.memory) size += 8 + bytes.size();
  if (state.libraryValues) size += 8 + state.libraryValues->size();
  std::string out;
  out.reserve(size);
  out.append(kMagic, sizeof kMagic);
  PutU32(out, kStateFileVersion);
  PutU16(out, vendorId);
  PutU16(out, productId);
  PutU32(out, static_cast<std::uint32_t>(state.memory.size() + (state.libraryValues ? 1 : 0)));
  for (const auto& [area, bytes] : state.memory)
    PutSection(out, static_cast<std::uint32_t>(area),
               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (state.libraryValues) PutSection(out, kLibraryValuesTag, *state.libraryValues);
  // The argument is computed before PutU32 appends, so the checksum does not cover itself.
  PutU32(out, Crc32(out));
  return out;
}

const char* DecodeStateFile(std::string_view bytes, std::uint16_t vendorId, std::uint16_t productId,
                            KeptState* state) {
  // Twelve bytes hold magic and version, so another version is reported before this version's size
  // and checksum rules apply.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return "not a state file";
  if (U32At(bytes, 8) != kStateFileVersion) return "of another version";
  if (bytes.size() < kHeaderSize + kCrcSize) return "of the wrong size";
  const std::size_t end = bytes.size() - kCrcSize;
  if (Crc32(bytes.substr(0, end)) != U32At(bytes, end)) return "damaged";
  if (U16At(bytes, 12) != vendorId || U16At(bytes, 14) != productId) return "of another device";
  KeptState read;
  const std::uint32_t count = U32At(bytes, 16);
  std::size_t at = kHeaderSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    // at never passes end, so the subtraction cannot wrap, whereas at + length might. With end 40
    // and at 20, the tag and length move at to 28, and a length of 13 is refused.
    if (end - at < 8) return "of the wrong size";
    const std::uint32_t tag = U32At(bytes, at);
    const std::uint32_t length = U32At(bytes, at + 4);
    at += 8;
    if (end - at < length) return "of the wrong size";
    const std::string_view content = bytes.substr(at, length);
    at += length;
    if (tag == kLibraryValuesTag) {
      if (read.libraryValues) return "damaged";
      read.libraryValues = std::string(content);
    } else if (tag <= kLastAreaTag) {
      // emplace leaves an existing area alone and reports false, which exposes a repeated tag.
      if (!read.memory.emplace(static_cast<int>(tag), Report(content.begin(), content.end())).second) return "damaged";
    } else {
      return "damaged";
    }
  }
  if (at != end) return "of the wrong size";
  *state = std::move(read);
  return nullptr;
}

}  // namespace emulator
