// Version resources of PE files: the resource tree of type 16 (version), its first entry and
// first language, whose data is the version block (VS_VERSIONINFO). The file is outside input:
// every offset and size is checked against the file and the block, and a bad one means "no
// version resource".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/win/crash/crash_internal.h"

namespace {

constexpr std::uint32_t kResourceTypeVersion = 16;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kMaxBlockBytes = 1 << 20;
constexpr unsigned kMaxSections = 96;

class PeFile {
 public:
  explicit PeFile(const wchar_t* path) {
    char utf8[4096];
    if (!platform::crash::WideToUtf8(path, utf8, sizeof utf8)) return;
    m_fd = open(utf8, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (m_fd >= 0 && fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode)) m_size = static_cast<std::uint64_t>(st.st_size);
  }
  ~PeFile() {
    if (m_fd >= 0) close(m_fd);
  }
  PeFile(const PeFile&) = delete;
  PeFile& operator=(const PeFile&) = delete;

  bool Read(std::uint64_t offset, void* out, std::size_t size) const {
    if (m_fd < 0 || offset > m_size || size > m_size - offset) return false;
    auto* dst = static_cast<char*>(out);
    while (size > 0) {
      ssize_t n = pread(m_fd, dst, size, static_cast<off_t>(offset));
      if (n <= 0) return false;
      dst += n;
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  template <typename T>
  bool Get(std::uint64_t offset, T& value) const {
    return Read(offset, &value, sizeof value);
  }

 private:
  int m_fd = -1;
  std::uint64_t m_size = 0;
};

struct Section {
  std::uint32_t virtualAddress;
  std::uint32_t virtualSize;
  std::uint32_t rawSize;
  std::uint32_t rawOffset;
};

// Maps an RVA range to its file offset through the section table.
bool RvaToOffset(const std::vector<Section>& sections, std::uint32_t rva, std::uint32_t size, std::uint64_t& offset) {
  for (const Section& s : sections) {
    if (rva < s.virtualAddress) continue;
    std::uint64_t within = rva - s.virtualAddress;
    if (within + size <= s.rawSize) {
      offset = s.rawOffset + within;
      return true;
    }
  }
  return false;
}

// One entry of a resource directory: its name or id, and where it points (relative to the
// start of the resource data).
struct DirectoryEntry {
  std::uint32_t name;
  std::uint32_t target;
  bool IsDirectory() const { return target & 0x80000000u; }
  std::uint32_t Offset() const { return target & 0x7FFFFFFFu; }
};

// The entry of the directory at dirOffset whose id is id, or its first entry when id is null.
bool FindEntry(const PeFile& file, std::uint64_t resourceStart, std::uint32_t resourceSize, std::uint32_t dirOffset,
               const std::uint32_t* id, DirectoryEntry& found) {
  std::uint16_t counts[2];  // named entries, id entries
  if (dirOffset + 16ull > resourceSize || !file.Get(resourceStart + dirOffset + 12, counts)) return false;
  const std::uint32_t total = counts[0] + counts[1];
  for (std::uint32_t i = 0; i < total; ++i) {
    std::uint64_t at = dirOffset + 16ull + i * 8ull;
    if (at + 8 > resourceSize) return false;
    std::uint32_t raw[2];
    if (!file.Get(resourceStart + at, raw)) return false;
    DirectoryEntry entry{raw[0], raw[1]};
    if (!id || (!(entry.name & 0x80000000u) && entry.name == *id)) {
      found = entry;
      return true;
    }
  }
  return false;
}

// The version block's fixed information inside block[0..size), or null.
const VS_FIXEDFILEINFO* FixedInfo(const std::uint8_t* block, std::size_t size) {
  static const char16_t kKey[] = u"VS_VERSION_INFO";
  constexpr std::size_t kKeyBytes = sizeof kKey;  // with the terminator
  std::uint16_t length, valueLength;
  if (size < 6 + kKeyBytes) return nullptr;
  std::memcpy(&length, block, 2);
  std::memcpy(&valueLength, block + 2, 2);
  if (length > size || std::memcmp(block + 6, kKey, kKeyBytes) != 0) return nullptr;
  const std::size_t value = (6 + kKeyBytes + 3) & ~std::size_t{3};
  if (valueLength < sizeof(VS_FIXEDFILEINFO) || value + sizeof(VS_FIXEDFILEINFO) > length) return nullptr;
  auto* info = reinterpret_cast<const VS_FIXEDFILEINFO*>(block + value);
  return info->dwSignature == kFixedInfoSignature ? info : nullptr;
}

// Reads the version block of path; empty when there is none.
std::vector<std::uint8_t> ReadVersionBlock(const wchar_t* path) {
  PeFile file(path);
  std::uint16_t mz;
  std::uint32_t peOffset, peSignature;
  if (!file.Get(0, mz) || mz != 0x5A4D || !file.Get(0x3C, peOffset) || !file.Get(peOffset, peSignature) ||
      peSignature != 0x00004550) {
    return {};
  }
  const std::uint64_t coff = peOffset + 4ull;
  std::uint16_t sectionCount, optionalSize, magic;
  if (!file.Get(coff + 2, sectionCount) || !file.Get(coff + 16, optionalSize) || sectionCount > kMaxSections) return {};
  const std::uint64_t optional = coff + 20;
  if (!file.Get(optional, magic) || (magic != 0x10B && magic != 0x20B)) return {};
  // The data directories follow the optional header's fixed part; the resource table is third.
  const std::uint64_t directories = optional + (magic == 0x10B ? 96 : 112);
  std::uint32_t directoryCount;
  std::uint32_t resource[2];  // RVA, size
  if (!file.Get(directories - 4, directoryCount) || directoryCount < 3 || directories + 24 > optional + optionalSize ||
      !file.Get(directories + 16, resource) || resource[0] == 0 || resource[1] < 16) {
    return {};
  }
  std::vector<Section> sections(sectionCount);
  for (unsigned i = 0; i < sectionCount; ++i) {
    std::uint32_t raw[4];  // virtual size, virtual address, raw size, raw offset
    if (!file.Get(optional + optionalSize + i * 40ull + 8, raw)) return {};
    sections[i] = Section{raw[1], raw[0], raw[2], raw[3]};
  }
  std::uint64_t resourceStart;
  if (!RvaToOffset(sections, resource[0], resource[1], resourceStart)) return {};

  // type -> first name -> first language -> data entry.
  DirectoryEntry type, name, language;
  if (!FindEntry(file, resourceStart, resource[1], 0, &kResourceTypeVersion, type) || !type.IsDirectory() ||
      !FindEntry(file, resourceStart, resource[1], type.Offset(), nullptr, name) || !name.IsDirectory() ||
      !FindEntry(file, resourceStart, resource[1], name.Offset(), nullptr, language) || language.IsDirectory() ||
      language.Offset() + 16ull > resource[1]) {
    return {};
  }
  std::uint32_t data[2];  // RVA, size
  std::uint64_t blockOffset;
  if (!file.Get(resourceStart + language.Offset(), data) || data[1] == 0 || data[1] > kMaxBlockBytes ||
      !RvaToOffset(sections, data[0], data[1], blockOffset)) {
    return {};
  }
  std::vector<std::uint8_t> block(data[1]);
  if (!file.Read(blockOffset, block.data(), block.size()) || !FixedInfo(block.data(), block.size())) return {};
  std::uint16_t length;
  std::memcpy(&length, block.data(), 2);
  block.resize(length);
  return block;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle) {
  if (handle) *handle = 0;
  if (!file) return 0;
  return static_cast<DWORD>(ReadVersionBlock(file).size());
}

BOOL GetFileVersionInfoW(LPCWSTR file, DWORD /*handle*/, DWORD size, void* data) {
  if (!file || !data) return FALSE;
  std::vector<std::uint8_t> block = ReadVersionBlock(file);
  if (block.empty() || block.size() > size) return FALSE;
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length) {
  if (!block || !subBlock || !buffer || std::wcscmp(subBlock, L"\\") != 0) return FALSE;
  // A block of GetFileVersionInfoW was checked when it was read; its own length bounds it.
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  std::uint16_t blockLength;
  std::memcpy(&blockLength, bytes, 2);
  const VS_FIXEDFILEINFO* info = FixedInfo(bytes, blockLength);
  if (!info) return FALSE;
  *buffer = const_cast<VS_FIXEDFILEINFO*>(info);
  if (length) *length = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}
