// MiniDumpWriteDump: a minidump of the calling thread, written with system calls from buffers
// reserved beforehand, so that it runs inside a signal handler.
//
// File layout, in this order: header, directory, system information and its text, misc
// information, the register record, the thread list, the exception, the module list, module
// names, code-view records, the memory list, then the memory itself (the stack first).
#include <elf.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/win/crash/crash_internal.h"
#include "platform/win/crash/minidump_format.h"

namespace md = platform::minidump;

namespace platform::crash {

namespace {

// The maps text keeps one byte of this for its terminator. Longer text is cut, so the mappings at
// the highest addresses are then missing from the dump.
constexpr std::size_t kMapsTextBytes = 1 << 20;
constexpr std::size_t kMaxMappings = 16384;
constexpr std::size_t kMaxModules = 2048;
// Counts references before they are merged, so many stack words pointing at one object use up many
// slots. References that come after the table is full are dropped.
constexpr std::size_t kMaxRegions = 2048;
constexpr std::size_t kMaxStackBytes = 1 << 20;
constexpr std::size_t kCopyBytes = 64 * 1024;
constexpr std::size_t kWriteBytes = 64 * 1024;
constexpr std::size_t kMaxBuildId = 64;
// Below the stack pointer: the x86-64 red zone, which leaf functions use without moving it.
constexpr std::uint64_t kRedZone = 128;
// A stack pointer just below its stack (an overflow into the guard gap) still finds the stack.
constexpr std::uint64_t kStackSearchGap = 64 * 1024;
// Memory that the stack points to: this much before and after each such address.
constexpr std::uint64_t kReferencedBefore = 256;
constexpr std::uint64_t kReferencedAfter = 768;
// Step for the fallback reads: one unreadable step costs at most this many bytes of real data,
// which appear as zeros.
constexpr std::uint64_t kPageSize = 4096;

// One line of the maps text as a half-open range [start, end). The name is not copied: nameOffset
// and nameLength point into Workspace::mapsText and hold only until ReadMaps runs again.
struct Mapping {
  std::uint64_t start;
  std::uint64_t end;
  std::uint64_t offset;
  std::uint64_t inode;
  std::uint32_t device;
  std::uint32_t nameOffset;  // into the maps text
  std::uint32_t nameLength;
  bool readable;
  bool writable;
};

// A module spans from its first mapping to the end of its last, so gaps between its segments count
// as part of it. The name refers to the maps text, as in Mapping.
struct ModuleEntry {
  std::uint64_t base;
  std::uint64_t end;
  std::uint32_t nameOffset;
  std::uint32_t nameLength;
  // Counted once while collecting; WriteDump uses the same number to lay out the name and to write
  // its length, so the two cannot disagree.
  std::uint32_t nameUnits;  // UTF-16 units of the name
  std::uint32_t buildIdLength;
  std::uint8_t buildId[kMaxBuildId];
};

struct Region {
  std::uint64_t start;
  std::uint64_t end;
};

// Everything the writer needs, mapped once and reused; pages are touched only when written.
struct Workspace {
  char mapsText[kMapsTextBytes];
  std::size_t mapsLength;
  Mapping mappings[kMaxMappings];
  std::size_t mappingCount;
  ModuleEntry modules[kMaxModules];
  std::size_t moduleCount;
  Region regions[kMaxRegions];
  std::size_t regionCount;
  // A copy taken before any output, so the words searched for references are the very bytes that
  // later go into the file.
  std::uint8_t stack[kMaxStackBytes];
  std::uint64_t stackStart;
  std::uint64_t stackSize;
  std::uint8_t copy[kCopyBytes];
  std::uint8_t out[kWriteBytes];
  std::size_t outUsed;
  // Bytes accepted by Put, whether flushed or not. As writing starts at file offset 0 and never
  // seeks back, this is also the file offset of the next byte, which PadTo relies on.
  std::uint64_t written;
  int fd;
  // Stays set for the rest of the dump once a write fails; later output is discarded and WriteDump
  // reports the failure at its end.
  bool failed;
};

// Set once by PrepareDumpWriter and never cleared or unmapped, so a pointer loaded from it stays
// valid for the life of the process.
std::atomic<Workspace*> g_workspace{nullptr};
// Thread id of the holder, with 0 meaning free. Keeping the id rather than a flag lets
// AcquireWriter tell a nested call on the same thread from a competing thread.
std::atomic<DWORD> g_writerOwner{0};

// ---- output -------------------------------------------------------------------------------

void Flush(Workspace& ws) {
  std::size_t done = 0;
  while (!ws.failed && done < ws.outUsed) {
    ssize_t n = write(ws.fd, ws.out + done, ws.outUsed - done);
    // A signal may interrupt the write before any byte went out; the same range is tried again. A
    // short write is handled by the loop, which goes on from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ws.failed = true;
    else done += static_cast<std::size_t>(n);
  }
  // The buffer is emptied even after a failure. Put depends on this: with a buffer that stayed
  // full, its chunk would be 0 and its loop would never end.
  ws.outUsed = 0;
}

// Data larger than the buffer passes through in pieces. A full buffer is flushed only when more
// bytes arrive, so the tail of the dump stays in memory until WriteDump calls Flush itself.
void Put(Workspace& ws, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    if (ws.outUsed == kWriteBytes) Flush(ws);
    std::size_t chunk = std::min(size, kWriteBytes - ws.outUsed);
    std::memcpy(ws.out + ws.outUsed, bytes, chunk);
    ws.outUsed += chunk;
    ws.written += chunk;
    bytes += chunk;
    size -= chunk;
  }
}

void PutZeros(Workspace& ws, std::uint64_t count) {
  static const std::uint8_t zeros[256] = {};
  while (count > 0) {
    std::size_t chunk = count < sizeof zeros ? static_cast<std::size_t>(count) : sizeof zeros;
    Put(ws, zeros, chunk);
    count -= chunk;
  }
}

// Fills with zeros up to an offset fixed by the layout. It can only move forward: if output has
// already passed the offset, nothing happens, and the size check at the end of WriteDump catches a
// surplus.
void PadTo(Workspace& ws, std::uint64_t offset) {
  if (ws.written < offset) PutZeros(ws, offset - ws.written);
}

template <typename T>
void PutRecord(Workspace& ws, const T& record) {
  Put(ws, &record, sizeof record);
}

// Process memory into the file; what cannot be read is written as zeros.
void PutMemory(Workspace& ws, std::uint64_t start, std::uint64_t size) {
  while (size > 0) {
    std::size_t chunk = size < kCopyBytes ? static_cast<std::size_t>(size) : kCopyBytes;
    // Regions are read only now, while other threads keep running, so memory listed earlier may be
    // gone. The large read is tried first because it needs a single call for up to 64 KiB.
    if (SafeRead(start, ws.copy, chunk)) {
      Put(ws, ws.copy, chunk);
    } else {
      // Some part of the chunk is unreadable, so each 4096-byte step is tried alone. Exactly chunk
      // bytes go out either way; the file offsets in the memory list were computed from the sizes
      // and would be wrong otherwise.
      for (std::size_t page = 0; page < chunk; page += kPageSize) {
        std::size_t part = std::min<std::size_t>(kPageSize, chunk - page);
        if (SafeRead(start + page, ws.copy, part)) Put(ws, ws.copy, part);
        else PutZeros(ws, part);
      }
    }
    start += chunk;
    size -= chunk;
  }
}

// ---- UTF-8 names to UTF-16 ----------------------------------------------------------------

// Decodes one code point of text[0..length); invalid bytes give U+FFFD and advance by one.
char32_t DecodeUtf8(const char* text, std::size_t length, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // The lead byte gives the number of continuation bytes. The value 4 marks a byte that cannot
  // start a sequence, such as a stray continuation byte 0x80 or 0xFF.
  const std::size_t extra = lead < 0x80            ? 0
                            : (lead & 0xE0) == 0xC0 ? 1
                            : (lead & 0xF0) == 0xE0 ? 2
                            : (lead & 0xF8) == 0xF0 ? 3
                                                    : 4;
  if (extra == 0) {
    ++i;
    return lead;
  }
  // A sequence that would run past the text counts as invalid, so no byte beyond length is read.
  // Advancing by one still guarantees progress for the callers' loops.
  if (extra > 3 || i + extra >= length) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 extra bytes. For E2
  // 82 AC the lead leaves 2, then 0x82 after the second byte and 0x20AC after the third.
  char32_t cp = lead & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Smallest code point allowed for each length, which rejects overlong forms: C0 80 decodes to 0,
  // below 0x80. Surrogate values and those above 0x10FFFF are refused in the same test.
  static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += extra + 1;
  return cp;
}

// Walks the text with the same decoder as PutString, so both agree on the count even for invalid
// bytes, each of which becomes one unit.
std::uint32_t Utf16Units(const char* text, std::size_t length) {
  std::uint32_t units = 0;
  for (std::size_t i = 0; i < length;) units += DecodeUtf8(text, length, i) > 0xFFFF ? 2 : 1;
  return units;
}

// A text record: byte length, UTF-16 units, a zero unit.
void PutString(Workspace& ws, const char* text, std::size_t length, std::uint32_t units) {
  // The stored length is in bytes and leaves out the terminator: 5 units give 10, though the whole
  // record takes 4 + 10 + 2 = 16 bytes.
  md::StringHeader header{units * 2};
  PutRecord(ws, header);
  for (std::size_t i = 0; i < length;) {
    char32_t cp = DecodeUtf8(text, length, i);
    if (cp > 0xFFFF) {
      // Code points above 0xFFFF need a surrogate pair. U+1F600 becomes 0xF600 here; its upper ten
      // bits 0x3D and lower ten bits 0x200 give D83D DE00.
      cp -= 0x10000;
      std::uint16_t pair[2] = {static_cast<std::uint16_t>(0xD800 + (cp >> 10)),
                               static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF))};
      Put(ws, pair, sizeof pair);
    } else {
      auto unit = static_cast<std::uint16_t>(cp);
      Put(ws, &unit, sizeof unit);
    }
  }
  PutZeros(ws, 2);
}

// Size of what PutString writes, without padding. The two must change together, since the layout
// reserves space by this formula before the text is written.
std::uint64_t StringRecordSize(std::uint32_t units) { return 4 + units * 2ull + 2; }

// ---- /proc/self/maps ----------------------------------------------------------------------

bool ReadMaps(Workspace& ws) {
  ws.mapsLength = 0;
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  for (;;) {
    ssize_t n = read(fd, ws.mapsText + ws.mapsLength, kMapsTextBytes - 1 - ws.mapsLength);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ws.mapsLength += static_cast<std::size_t>(n);
    if (ws.mapsLength == kMapsTextBytes - 1) break;
  }
  close(fd);
  // The number parsers take no length and stop at the first unsuitable character, so this
  // terminator is what bounds them at the end of the text.
  ws.mapsText[ws.mapsLength] = '\0';
  return ws.mapsLength > 0;
}

// Accepts lower-case digits only, the form used in the maps file. It leaves p on the first other
// character and fails when there was no digit at all.
bool ParseHex(const char*& p, std::uint64_t& value) {
  const char* begin = p;
  value = 0;
  for (;; ++p) {
    char c = *p;
    unsigned digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 16;
    if (digit == 16) break;
    value = value * 16 + digit;
  }
  return p != begin;
}

bool ParseDecimal(const char*& p, std::uint64_t& value) {
  const char* begin = p;
  value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
  return p != begin;
}

bool Expect(const char*& p, char c) {
  if (*p != c) return false;
  ++p;
  return true;
}

// "start-end perms offset major:minor inode   name"; an incomplete last line is dropped.
void ParseMaps(Workspace& ws) {
  ws.mappingCount = 0;
  const char* p = ws.mapsText;
  const char* textEnd = ws.mapsText + ws.mapsLength;
  while (p < textEnd && ws.mappingCount < kMaxMappings) {
    // Only lines ending in a newline are parsed, so a line cut off by a full buffer cannot yield a
    // mapping with a shortened address or name.
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', textEnd - p));
    if (!lineEnd) break;
    Mapping m{};
    std::uint64_t major = 0, minor = 0;
    const char* q = p;
    // Five characters must remain on the line: four permission letters, read by index below, and
    // the space after them.
    bool ok = ParseHex(q, m.start) && Expect(q, '-') && ParseHex(q, m.end) && Expect(q, ' ') &&
              lineEnd - q >= 5;
    if (ok) {
      m.readable = q[0] == 'r';
      m.writable = q[1] == 'w';
      q += 4;
      ok = Expect(q, ' ') && ParseHex(q, m.offset) && Expect(q, ' ') && ParseHex(q, major) &&
           Expect(q, ':') && ParseHex(q, minor) && Expect(q, ' ') && ParseDecimal(q, m.inode);
    }
    // A malformed line or an empty range is skipped and parsing goes on with the next line. The
    // name runs to the end of the line, so a path with spaces stays whole; an anonymous mapping
    // gets length 0.
    if (ok && m.end > m.start) {
      while (q < lineEnd && *q == ' ') ++q;
      // Packs the device into one number for comparing: 08:02 becomes 0x00080002. An inode alone
      // does not identify a file, as different devices reuse the same numbers.
      m.device = static_cast<std::uint32_t>((major << 16) | (minor & 0xFFFF));
      m.nameOffset = static_cast<std::uint32_t>(q - ws.mapsText);
      m.nameLength = static_cast<std::uint32_t>(lineEnd - q);
      ws.mappings[ws.mappingCount++] = m;
    }
    p = lineEnd + 1;
  }
}

// The mapping that holds address, or null. Mappings come sorted by address.
const Mapping* FindMapping(const Workspace& ws, std::uint64_t address) {
  const Mapping* first = ws.mappings;
  const Mapping* last = ws.mappings + ws.mappingCount;
  // Finds the first mapping that starts after address; the one before it is the only candidate, as
  // mappings do not overlap. With [0x1000, 0x2000) and [0x5000, 0x6000), 0x1800 finds the first,
  // while 0x3000 also picks the first but fails the end test and gives null.
  const Mapping* it = std::upper_bound(first, last, address,
                                       [](std::uint64_t a, const Mapping& m) { return a < m.start; });
  if (it == first) return nullptr;
  --it;
  return address < it->end ? it : nullptr;
}

// ---- modules ------------------------------------------------------------------------------

// The GNU build id from the ELF image whose first mapping is first; 0 when it has none.
std::uint32_t ReadBuildId(const Mapping& first, std::uint8_t* out) {
  const std::uint64_t base = first.start;
  const std::uint64_t mapped = first.end - first.start;
  Elf64_Ehdr eh;
  // The header comes from mapped memory that may be damaged in a crash, so it is read through
  // SafeRead and its table must lie inside the first mapping. File offsets can be added to base
  // only there, because that mapping starts at file offset 0.
  if (!SafeRead(base, &eh, sizeof eh) || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum > 64 ||
      eh.e_phoff + static_cast<std::uint64_t>(eh.e_phnum) * sizeof(Elf64_Phdr) > mapped) {
    return 0;
  }
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    if (!SafeRead(base + eh.e_phoff + i * sizeof ph, &ph, sizeof ph) || ph.p_type != PT_NOTE) continue;
    // The segment must fit both the local buffer and the first mapping. One that does not is
    // passed over, and the remaining program headers are still searched.
    if (ph.p_filesz > 4096 || ph.p_offset + ph.p_filesz > mapped) continue;
    std::uint8_t notes[4096];
    if (!SafeRead(base + ph.p_offset, notes, ph.p_filesz)) continue;
    const std::uint64_t align = ph.p_align == 8 ? 8 : 4;
    auto up = [align](std::uint64_t v) { return (v + align - 1) & ~(align - 1); };
    for (std::uint64_t at = 0; at + sizeof(Elf64_Nhdr) <= ph.p_filesz;) {
      Elf64_Nhdr nh;
      std::memcpy(&nh, notes + at, sizeof nh);
      std::uint64_t name = at + sizeof nh;
      std::uint64_t desc = name + up(nh.n_namesz);
      // Checked before the name is compared or the descriptor copied, since both lengths come from
      // the image itself. A note that runs past the segment ends the search of that segment.
      if (desc + nh.n_descsz > ph.p_filesz) break;
      // The name length 4 includes the terminating zero of "GNU", so the comparison covers all
      // four bytes. An id longer than kMaxBuildId is ignored instead of being cut, as a partial id
      // would match no file.
      if (nh.n_type == NT_GNU_BUILD_ID && nh.n_namesz == 4 && std::memcmp(notes + name, "GNU", 4) == 0 &&
          nh.n_descsz > 0 && nh.n_descsz <= kMaxBuildId) {
        std::memcpy(out, notes + desc, nh.n_descsz);
        return nh.n_descsz;
      }
      at = desc + up(nh.n_descsz);
    }
  }
  return 0;
}

bool IsElfImage(const Mapping& m) {
  char magic[4];
  // The cheap tests come first, so memory is read only for readable mappings that show the start
  // of a file. The read can still fail, for example when the file has been shortened since it was
  // mapped.
  return m.readable && m.offset == 0 && SafeRead(m.start, magic, sizeof magic) &&
         std::memcmp(magic, ELFMAG, SELFMAG) == 0;
}

// Each mapped ELF file: from its mapping at offset 0 to the last mapping of the same file.
void CollectModules(Workspace& ws) {
  ws.moduleCount = 0;
  ModuleEntry* current = nullptr;
  std::uint64_t currentInode = 0;
  std::uint32_t currentDevice = 0;
  for (std::size_t i = 0; i < ws.mappingCount; ++i) {
    const Mapping& m = ws.mappings[i];
    // Anonymous memory and names in brackets are skipped without ending the current module, so
    // zero-initialised data lying between two segments does not split it.
    bool fileBacked = m.inode != 0 && m.nameLength > 0 && ws.mapsText[m.nameOffset] == '/';
    if (!fileBacked) continue;
    // A further mapping of the same file extends the module: [0x1000, 0x2000) at offset 0 followed
    // by [0x2000, 0x5000) at offset 0x1000 gives base 0x1000 and end 0x5000. Offset 0 instead
    // starts a new entry, as the file may be mapped twice.
    if (current && m.inode == currentInode && m.device == currentDevice && m.offset != 0) {
      current->end = m.end;
      continue;
    }
    // Cleared before the tests below, so that later mappings of a file that is not ELF, or that
    // found the table full, are not added to the module before it.
    current = nullptr;
    if (ws.moduleCount == kMaxModules || !IsElfImage(m)) continue;
    current = &ws.modules[ws.moduleCount++];
    current->base = m.start;
    current->end = m.end;
    current->nameOffset = m.nameOffset;
    current->nameLength = m.nameLength;
    current->nameUnits = Utf16Units(ws.mapsText + m.nameOffset, m.nameLength);
    current->buildIdLength = ReadBuildId(m, current->buildId);
    currentInode = m.inode;
    currentDevice = m.device;
  }
}

// ---- registers ----------------------------------------------------------------------------

// Fills the register record from native; false on machines without one. sp receives the stack
// pointer, and words the general registers (for references to memory), count in wordCount.
bool FillContext(const ucontext_t* native, md::ContextAmd64& ctx, std::uint64_t& sp,
                 std::uint64_t* words, std::size_t& wordCount) {
  std::memset(&ctx, 0, sizeof ctx);
  wordCount = 0;
#if defined(__x86_64__)
  const greg_t* g = native->uc_mcontext.gregs;
  // These flags tell a reader which groups of the record are valid. The floating-point flag is
  // added below only if that area could be read.
  ctx.contextFlags = md::kContextControl | md::kContextInteger | md::kContextSegments;
  ctx.rax = g[REG_RAX];
  ctx.rcx = g[REG_RCX];
  ctx.rdx = g[REG_RDX];
  ctx.rbx = g[REG_RBX];
  ctx.rsp = g[REG_RSP];
  ctx.rbp = g[REG_RBP];
  ctx.rsi = g[REG_RSI];
  ctx.rdi = g[REG_RDI];
  ctx.r8 = g[REG_R8];
  ctx.r9 = g[REG_R9];
  ctx.r10 = g[REG_R10];
  ctx.r11 = g[REG_R11];
  ctx.r12 = g[REG_R12];
  ctx.r13 = g[REG_R13];
  ctx.r14 = g[REG_R14];
  ctx.r15 = g[REG_R15];
  ctx.rip = g[REG_RIP];
  ctx.eflags = static_cast<std::uint32_t>(g[REG_EFL]);
  // cs, gs, fs and ss in 16-bit parts, as the kernel lays them out.
  auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
  ctx.cs = static_cast<std::uint16_t>(segments);
  ctx.gs = static_cast<std::uint16_t>(segments >> 16);
  ctx.fs = static_cast<std::uint16_t>(segments >> 32);
  ctx.ss = static_cast<std::uint16_t>(segments >> 48);
  if (native->uc_mcontext.fpregs &&
      SafeRead(reinterpret_cast<std::uintptr_t>(native->uc_mcontext.fpregs), ctx.floatSave, sizeof ctx.floatSave)) {
    ctx.contextFlags |= md::kContextFloatingPoint;
    // In the fxsave layout MXCSR lies at byte 24; the record also has a field of its own for it,
    // so both places are filled.
    std::memcpy(&ctx.mxCsr, ctx.floatSave + 24, sizeof ctx.mxCsr);
  }
  sp = ctx.rsp;
  // Candidates for referenced memory. rsp is left out because the stack is captured separately,
  // and rip because it points to code. The caller's array must hold at least these 15 words.
  const std::uint64_t all[] = {ctx.rax, ctx.rcx, ctx.rdx, ctx.rbx, ctx.rbp, ctx.rsi, ctx.rdi, ctx.r8,
                               ctx.r9,  ctx.r10, ctx.r11, ctx.r12, ctx.r13, ctx.r14, ctx.r15};
  for (std::uint64_t w : all) words[wordCount++] = w;
  return true;
#else
  (void)native;
  (void)words;
  // Without registers, the address of the caller's record serves as a stack pointer: it lies in a
  // live frame of this thread, so CaptureStack can still find the stack.
  sp = reinterpret_cast<std::uintptr_t>(&ctx);
  return false;
#endif
}

// ---- memory -------------------------------------------------------------------------------

void CaptureStack(Workspace& ws, std::uint64_t sp) {
  ws.stackStart = 0;
  ws.stackSize = 0;
  // With sp at 0x7FFE1000 the copy starts at 0x7FFE0F80. The test keeps a tiny, corrupt sp from
  // wrapping around to a huge address.
  std::uint64_t low = sp > kRedZone ? sp - kRedZone : 0;
  const Mapping* m = FindMapping(ws, sp);
  if (!m) {
    // An overflow leaves the stack pointer in the gap below the stack.
    const Mapping* above = std::upper_bound(ws.mappings, ws.mappings + ws.mappingCount, sp,
                                            [](std::uint64_t a, const Mapping& x) { return a < x.start; });
    // For sp 0x18000 in unmapped space and a mapping starting at 0x20000, the distance is 0x8000,
    // or 32 KiB, and that mapping is taken. The subtraction cannot wrap, because upper_bound
    // returns only starts above sp.
    if (above == ws.mappings + ws.mappingCount || above->start - sp > kStackSearchGap) return;
    m = above;
  }
  if (!m->readable) return;
  // Keeps the range inside the mapping. After an overflow this moves low up to the start of the
  // stack, as sp itself lies below it.
  low = std::max(low, m->start);
  // A deep stack is cut at its far end, so the frames nearest the failure are the ones kept.
  std::uint64_t high = std::min(m->end, low + kMaxStackBytes);
  for (std::uint64_t at = low; at < high; at += kPageSize) {
    std::uint64_t part = std::min(kPageSize, high - at);
    // An unreadable part becomes zeros rather than ending the copy, so every later word keeps its
    // place relative to stackStart.
    if (!SafeRead(at, ws.stack + (at - low), part)) std::memset(ws.stack + (at - low), 0, part);
  }
  ws.stackStart = low;
  ws.stackSize = high - low;
}

// Treats value as a possible pointer and records the memory around it. CaptureStack must have run
// first, since addresses inside the copied stack are skipped here.
void AddReference(Workspace& ws, std::uint64_t value) {
  if (ws.regionCount == kMaxRegions) return;
  if (value >= ws.stackStart && value < ws.stackStart + ws.stackSize) return;
  const Mapping* m = FindMapping(ws, value);
  // Only writable memory is kept: code and constants can be had from the module files, while data
  // exists only in the process. Plain numbers usually point into no mapping and drop out here too.
  if (!m || !m->readable || !m->writable) return;
  // Leaves out the mappings the kernel names with a bracket and a v, such as [vdso] and [vvar].
  if (m->nameLength > 0 && ws.mapsText[m->nameOffset] == '[' && ws.mapsText[m->nameOffset + 1] == 'v') return;
  std::uint64_t start = value > kReferencedBefore ? value - kReferencedBefore : 0;
  // The start is rounded down to 16 bytes and both ends are clipped to the mapping. In a large
  // mapping, value 0x1234 gives 0x1134, rounded to 0x1130, up to 0x1534.
  start = std::max(start & ~std::uint64_t{15}, m->start);
  std::uint64_t end = std::min(value + kReferencedAfter, m->end);
  ws.regions[ws.regionCount++] = Region{start, end};
}

// Sorts the references, merges overlaps and cuts away what the stack holds already.
void MergeRegions(Workspace& ws) {
  // Sorting by start lets a single pass merge everything, as a region can then only touch the last
  // one kept. It works in place and needs no heap memory.
  std::sort(ws.regions, ws.regions + ws.regionCount,
            [](const Region& a, const Region& b) { return a.start < b.start; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ws.regionCount; ++i) {
    Region r = ws.regions[i];
    // Touching regions are joined as well: [0x100, 0x500), [0x400, 0x800) and [0x800, 0x900)
    // become [0x100, 0x900). The larger end is kept because a region may lie wholly inside the one
    // before it.
    if (kept > 0 && r.start <= ws.regions[kept - 1].end) {
      ws.regions[kept - 1].end = std::max(ws.regions[kept - 1].end, r.end);
    } else {
      ws.regions[kept++] = r;
    }
  }
  ws.regionCount = kept;
}

void CollectReferences(Workspace& ws, const std::uint64_t* words, std::size_t wordCount) {
  ws.regionCount = 0;
  // Registers go first, so that they get their slots even when a large stack fills the table.
  for (std::size_t i = 0; i < wordCount; ++i) AddReference(ws, words[i]);
  for (std::uint64_t at = 0; at + 8 <= ws.stackSize; at += 8) {
    std::uint64_t value;
    std::memcpy(&value, ws.stack + at, sizeof value);
    AddReference(ws, value);
  }
  MergeRegions(ws);
}

// ---- system information -------------------------------------------------------------------

std::uint32_t ParseVersionPart(const char*& p) {
  std::uint64_t value = 0;
  ParseDecimal(p, value);
  if (*p == '.') ++p;
  return static_cast<std::uint32_t>(value);
}

// Counts the processors this thread may run on, which can be fewer than the machine has. The
// result is held within 1 to 255 to fit the 8-bit field of the record.
std::uint8_t ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int count = CPU_COUNT(&set);
  return static_cast<std::uint8_t>(count > 255 ? 255 : count < 1 ? 1 : count);
}

// ---- the dump -----------------------------------------------------------------------------

struct SystemText {
  // Four parts of at most 64 characters and three spaces need 259 bytes. The text is not
  // zero-terminated; its users go by length.
  char text[4 * 65 + 4];
  std::size_t length;
};

void DescribeSystem(const utsname& un, SystemText& out) {
  out.length = 0;
  const char* parts[] = {un.sysname, un.release, un.version, un.machine};
  for (const char* part : parts) {
    if (out.length > 0) out.text[out.length++] = ' ';
    for (std::size_t i = 0; part[i] && i < 64; ++i) out.text[out.length++] = part[i];
  }
}

std::uint32_t Rva(std::uint64_t offset) { return static_cast<std::uint32_t>(offset); }
std::uint64_t Align4(std::uint64_t v) { return (v + 3) & ~std::uint64_t{3}; }
std::uint64_t Align16(std::uint64_t v) { return (v + 15) & ~std::uint64_t{15}; }

// Collects everything first, then computes every offset, then writes front to back without
// seeking. A record added or resized must therefore change in both the layout and the writing
// part, in the same order.
bool WriteDump(Workspace& ws, MINIDUMP_TYPE dumpType, const EXCEPTION_RECORD* record, const ucontext_t* native) {
  md::ContextAmd64 context;
  std::uint64_t sp = 0;
  std::uint64_t words[32];
  std::size_t wordCount = 0;
  const bool haveContext = FillContext(native, context, sp, words, wordCount);

  ws.mappingCount = 0;
  ws.moduleCount = 0;
  // Modules, stack and references all depend on the mappings. If the maps cannot be read, the
  // counts stay 0 and the dump still carries the registers, the exception and the system
  // information.
  if (ReadMaps(ws)) ParseMaps(ws);
  CollectModules(ws);
  CaptureStack(ws, sp);
  ws.regionCount = 0;
  // The one place where the dump type changes the content; the other parts are written for any
  // type, and the header stores the value as given.
  if (dumpType & MiniDumpWithIndirectlyReferencedMemory) CollectReferences(ws, words, wordCount);

  utsname un{};
  uname(&un);
  SystemText system;
  DescribeSystem(un, system);
  const std::uint32_t systemUnits = Utf16Units(system.text, system.length);

  // Layout.
  const std::uint32_t streamCount = record ? 6 : 5;
  // With an exception there are 6 streams, so the system information starts at 32 + 6 * 12 = 104
  // and its text at 160; with 5 streams these are 92 and 148.
  std::uint64_t at = sizeof(md::Header) + streamCount * sizeof(md::Directory);
  const std::uint64_t systemInfoRva = at;
  at += sizeof(md::SystemInfo);
  const std::uint64_t systemTextRva = at;
  at = Align4(at + StringRecordSize(systemUnits));
  const std::uint64_t miscRva = at;
  at += sizeof(md::MiscInfo);
  const std::uint64_t contextRva = Align16(at);
  const std::uint64_t contextSize = haveContext ? sizeof context : 0;
  at = contextRva + contextSize;
  const std::uint64_t threadListRva = at;
  const std::uint64_t threadListSize = 4 + sizeof(md::Thread);
  at += threadListSize;
  const std::uint64_t exceptionRva = at;
  if (record) at += sizeof(md::ExceptionStream);
  const std::uint64_t moduleListRva = at;
  const std::uint64_t moduleListSize = 4 + ws.moduleCount * sizeof(md::Module);
  at += moduleListSize;
  const std::uint64_t namesRva = at;
  // Each name is padded to 4 bytes; the loops that fill in the module records and write the names
  // repeat this same rounding and must stay in step with it.
  for (std::size_t i = 0; i < ws.moduleCount; ++i) at = Align4(at + StringRecordSize(ws.modules[i].nameUnits));
  const std::uint64_t cvRva = at;
  for (std::size_t i = 0; i < ws.moduleCount; ++i)
    if (ws.modules[i].buildIdLength) at = Align4(at + 4 + ws.modules[i].buildIdLength);
  const std::uint64_t memoryListRva = at;
  const std::uint64_t memoryCount = (ws.stackSize ? 1 : 0) + ws.regionCount;
  const std::uint64_t memoryListSize = 4 + memoryCount * sizeof(md::MemoryDescriptor);
  at = Align16(at + memoryListSize);
  const std::uint64_t memoryRva = at;
  std::uint64_t total = memoryRva + ws.stackSize;
  for (std::size_t i = 0; i < ws.regionCount; ++i) total += ws.regions[i].end - ws.regions[i].start;
  // Offsets and sizes in the format have 32 bits. Every one of them is at most total, so this
  // single test makes the narrowing casts below lossless, and it comes before anything is written.
  if (total > 0xFFFFFFFFull) return false;

  // Header and directory.
  md::Header header{};
  header.signature = md::kSignature;
  header.version = md::kVersion;
  header.numberOfStreams = streamCount;
  header.streamDirectoryRva = sizeof(md::Header);
  header.timeDateStamp = static_cast<std::uint32_t>(time(nullptr));
  header.flags = dumpType;
  PutRecord(ws, header);
  auto directory = [&ws](std::uint32_t type, std::uint64_t rva, std::uint64_t size) {
    PutRecord(ws, md::Directory{type, {static_cast<std::uint32_t>(size), Rva(rva)}});
  };
  directory(md::kSystemInfoStream, systemInfoRva, sizeof(md::SystemInfo));
  directory(md::kMiscInfoStream, miscRva, sizeof(md::MiscInfo));
  directory(md::kThreadListStream, threadListRva, threadListSize);
  if (record) directory(md::kExceptionStream, exceptionRva, sizeof(md::ExceptionStream));
  directory(md::kModuleListStream, moduleListRva, moduleListSize);
  directory(md::kMemoryListStream, memoryListRva, memoryListSize);

  // System information.
  md::SystemInfo info{};
  info.processorArchitecture = haveContext ? md::kArchitectureAmd64 : md::kArchitectureUnknown;
  info.numberOfProcessors = ProcessorCount();
  const char* release = un.release;
  info.majorVersion = ParseVersionPart(release);
  info.minorVersion = ParseVersionPart(release);
  info.buildNumber = ParseVersionPart(release);
  info.platformId = md::kPlatformLinux;
  info.csdVersionRva = Rva(systemTextRva);
  PutRecord(ws, info);
  PutString(ws, system.text, system.length, systemUnits);
  PadTo(ws, miscRva);
  md::MiscInfo misc{};
  misc.sizeOfInfo = sizeof misc;
  misc.flags1 = md::kMiscInfoProcessId;
  misc.processId = static_cast<std::uint32_t>(getpid());
  PutRecord(ws, misc);

  // The thread.
  PadTo(ws, contextRva);
  if (haveContext) PutRecord(ws, context);
  const std::uint32_t threadId = CurrentThreadId();
  const std::uint32_t threadCount = 1;
  PutRecord(ws, threadCount);
  md::Thread thread{};
  thread.threadId = threadId;
  thread.stack.startOfMemoryRange = ws.stackStart;
  // Points at the same file bytes as the first entry of the memory list, so the stack is stored
  // once and found through either stream.
  thread.stack.memory = {static_cast<std::uint32_t>(ws.stackSize), Rva(ws.stackSize ? memoryRva : 0)};
  thread.threadContext = {static_cast<std::uint32_t>(contextSize), Rva(contextRva)};
  PutRecord(ws, thread);
  if (record) {
    md::ExceptionStream exception{};
    exception.threadId = threadId;
    exception.exceptionRecord.exceptionCode = record->ExceptionCode;
    exception.exceptionRecord.exceptionFlags = record->ExceptionFlags;
    exception.exceptionRecord.exceptionAddress = reinterpret_cast<std::uintptr_t>(record->ExceptionAddress);
    // The exception refers to the register record already written for the thread, as the dumped
    // thread is the one that failed.
    exception.threadContext = thread.threadContext;
    PutRecord(ws, exception);
  }

  // Modules.
  PutRecord(ws, static_cast<std::uint32_t>(ws.moduleCount));
  std::uint64_t nameAt = namesRva;
  std::uint64_t cvAt = cvRva;
  for (std::size_t i = 0; i < ws.moduleCount; ++i) {
    const ModuleEntry& e = ws.modules[i];
    md::Module module{};
    module.baseOfImage = e.base;
    module.sizeOfImage = static_cast<std::uint32_t>(std::min<std::uint64_t>(e.end - e.base, 0xFFFFFFFFu));
    module.moduleNameRva = Rva(nameAt);
    nameAt = Align4(nameAt + StringRecordSize(e.nameUnits));
    // A module without a build id keeps an empty code-view location and takes no space, which is
    // why cvAt moves only here. The writing loop below skips the same modules.
    if (e.buildIdLength) {
      module.cvRecord = {4 + e.buildIdLength, Rva(cvAt)};
      cvAt = Align4(cvAt + 4 + e.buildIdLength);
    }
    PutRecord(ws, module);
  }
  for (std::size_t i = 0; i < ws.moduleCount; ++i) {
    const ModuleEntry& e = ws.modules[i];
    PutString(ws, ws.mapsText + e.nameOffset, e.nameLength, e.nameUnits);
    PadTo(ws, Align4(ws.written));
  }
  for (std::size_t i = 0; i < ws.moduleCount; ++i) {
    const ModuleEntry& e = ws.modules[i];
    if (!e.buildIdLength) continue;
    PutRecord(ws, md::kCvSignatureElfBuildId);
    Put(ws, e.buildId, e.buildIdLength);
    PadTo(ws, Align4(ws.written));
  }

  // Memory: the list, then the bytes.
  PadTo(ws, memoryListRva);
  PutRecord(ws, static_cast<std::uint32_t>(memoryCount));
  std::uint64_t dataAt = memoryRva;
  if (ws.stackSize) {
    PutRecord(ws, md::MemoryDescriptor{ws.stackStart, {static_cast<std::uint32_t>(ws.stackSize), Rva(dataAt)}});
    // The list order must match the order of the bytes written below: stack first, then the
    // regions by address.
    dataAt += ws.stackSize;
  }
  for (std::size_t i = 0; i < ws.regionCount; ++i) {
    std::uint64_t size = ws.regions[i].end - ws.regions[i].start;
    PutRecord(ws, md::MemoryDescriptor{ws.regions[i].start, {static_cast<std::uint32_t>(size), Rva(dataAt)}});
    dataAt += size;
  }
  PadTo(ws, memoryRva);
  Put(ws, ws.stack, ws.stackSize);
  for (std::size_t i = 0; i < ws.regionCount; ++i)
    PutMemory(ws, ws.regions[i].start, ws.regions[i].end - ws.regions[i].start);
  Flush(ws);
  // Comparing with the computed total catches any part whose written size differs from its layout,
  // which would have shifted everything after it.
  return !ws.failed && ws.written == total;
}

}  // namespace

bool PrepareDumpWriter() {
  if (g_workspace.load()) return true;
  // Anonymous pages start out as zeros and take up memory only once touched, so reserving the
  // whole workspace early costs little if no dump is ever written.
  void* memory = mmap(nullptr, sizeof(Workspace), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return false;
  Workspace* expected = nullptr;
  // Two threads may get here together. One mapping is published and the loser frees its own, so
  // both return with the same workspace in use.
  if (!g_workspace.compare_exchange_strong(expected, static_cast<Workspace*>(memory)))
    munmap(memory, sizeof(Workspace));
  return true;
}

bool AcquireWriter() {
  const DWORD self = CurrentThreadId();
  for (;;) {
    DWORD expected = 0;
    if (g_writerOwner.compare_exchange_strong(expected, self)) return true;
    // The failed exchange has stored the current owner in expected. If that is this thread,
    // waiting would never end, because the holder is the code that was interrupted.
    if (expected == self) return false;
    timespec ts{0, 1000000};
    nanosleep(&ts, nullptr);
  }
}

// Does not check the owner, so it may be called only after AcquireWriter has returned true.
void ReleaseWriter() { g_writerOwner.store(0); }

}  // namespace platform::crash

// getcontext "returns twice" only for a setcontext to it, which never happens here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wclobbered"
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE dumpType,
                       const MINIDUMP_EXCEPTION_INFORMATION* exception,
                       const MINIDUMP_USER_STREAM_INFORMATION* userStreams,
                       const MINIDUMP_CALLBACK_INFORMATION* callback) {
  using namespace platform::crash;
  const int fd = DumpFileDescriptor(file);
  // Only the calling process can be dumped, as memory and mappings are read from the process
  // itself.
  if (process != GetCurrentProcess() || processId != GetCurrentProcessId() || fd < 0) return FALSE;
  // Extra streams and callbacks are refused rather than silently ignored, so a caller never gets a
  // dump lacking what it asked for. An empty stream list or a structure without a routine is
  // accepted.
  if ((userStreams && userStreams->UserStreamCount > 0) || (callback && callback->CallbackRoutine)) return FALSE;
  // The registers of this call, for a dump without exception information; taken here, so that
  // the stack they describe is still there while it is written.
  ucontext_t own;
  const ucontext_t* native = &own;
  const EXCEPTION_RECORD* record = nullptr;
  const EXCEPTION_POINTERS* pointers = exception ? exception->ExceptionPointers : nullptr;
  // The failing thread's registers are preferred when the caller supplies them. Otherwise the dump
  // describes this call, and an exception record given without a context is still written.
  if (pointers && pointers->ContextRecord && pointers->ContextRecord->native) native = pointers->ContextRecord->native;
  else getcontext(&own);
  if (pointers) record = pointers->ExceptionRecord;
  // The workspace must exist before the guard is taken. From here on there is no early return, so
  // each successful acquire reaches ReleaseWriter.
  if (!PrepareDumpWriter() || !AcquireWriter()) return FALSE;
  Workspace& ws = *g_workspace.load();
  ws.fd = fd;
  ws.outUsed = 0;
  ws.written = 0;
  // The layout counts from the start of the file, so the descriptor must be at offset 0. One that
  // cannot seek, such as a pipe, makes the call fail before anything is written.
  ws.failed = lseek(fd, 0, SEEK_SET) != 0;
  bool ok = !ws.failed && WriteDump(ws, dumpType, record, native);
  ReleaseWriter();
  return ok ? TRUE : FALSE;
}
#pragma GCC diagnostic pop
