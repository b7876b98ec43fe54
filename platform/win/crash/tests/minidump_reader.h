// A small minidump reader for tests. It reads fields at their documented byte offsets, apart
// from the writer's own record definitions, so that a wrong record layout shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace minidump_test {

// The member order matches the size and offset order in the file, so callers can fill it by
// position. The rva counts bytes from the start of the file; thread and exception contexts use the
// same pair.
struct Stream {
  std::uint32_t size = 0;
  std::uint32_t rva = 0;
};
// start is an address in the dumped process, while rva is where its bytes lie in the file.
struct MemoryRange {
  std::uint64_t start = 0;
  std::uint32_t size = 0;
  std::uint32_t rva = 0;
};
struct Thread {
  std::uint32_t id = 0;
  MemoryRange stack;
  Stream context;
};
struct Module {
  std::uint64_t base = 0;
  std::uint32_t size = 0;
  std::string name;
  std::vector<std::uint8_t> buildId;  // from an "LEpB" code-view record
};
struct Exception {
  std::uint32_t threadId = 0;
  std::uint32_t code = 0;
  std::uint32_t flags = 0;
  std::uint64_t address = 0;
  Stream context;
};
struct SystemInfo {
  std::uint16_t architecture = 0;
  std::uint32_t platformId = 0;
  std::string description;
};

// Holds the whole file in m_bytes and copies the known streams into plain fields. Use one object
// per file: Load appends to the lists, and a stream type already in m_streams counts as a
// duplicate. After a failed Load the fields keep whatever was parsed before the failure.
class Reader {
 public:
  // Parses the header, the directory and every stream this reader knows; Error() says why not.
  bool Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot open " + path);
    m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return Parse();
  }
  const std::string& Error() const { return m_error; }

  std::uint32_t StreamCount() const { return static_cast<std::uint32_t>(m_streams.size()); }
  bool Has(std::uint32_t type) const { return m_streams.count(type) != 0; }
  std::uint64_t Flags() const { return m_flags; }
  const SystemInfo& System() const { return m_system; }
  std::optional<std::uint32_t> ProcessId() const { return m_pid; }
  const std::vector<Thread>& Threads() const { return m_threads; }
  const std::vector<Module>& Modules() const { return m_modules; }
  const std::vector<MemoryRange>& Memory() const { return m_memory; }
  const std::optional<Exception>& ExceptionInfo() const { return m_exception; }

  // x86-64 register record fields.
  std::uint32_t ContextFlags(const Stream& c) const { return U32(c.rva + 0x30); }
  // Offsets count from the start of the register record; a field beyond the end of the file reads
  // as 0.
  std::uint64_t Rsp(const Stream& c) const { return U64(c.rva + 0x98); }
  std::uint64_t Rip(const Stream& c) const { return U64(c.rva + 0xF8); }

  // size bytes of process memory at address, when the memory list holds them.
  std::optional<std::vector<std::uint8_t>> ReadMemory(std::uint64_t address, std::size_t size) const {
    for (const MemoryRange& r : m_memory) {
      // One range must hold the whole request; a read across two adjacent ranges gives nullopt.
      // With start 0x1000 and size 0x100, 16 bytes at 0x10F0 end at 0x1100 and fit, but 17 do not.
      if (address >= r.start && address + size <= r.start + r.size) {
        auto at = m_bytes.begin() + r.rva + (address - r.start);
        return std::vector<std::uint8_t>(at, at + size);
      }
    }
    return std::nullopt;
  }
  // The end address is exclusive. The pointer refers into m_modules and is valid only as long as
  // this reader.
  const Module* ModuleAt(std::uint64_t address) const {
    for (const Module& m : m_modules)
      if (address >= m.base && address < m.base + m.size) return &m;
    return nullptr;
  }

 private:
  // Returning false lets a parser record the reason and leave in one statement, or use this as the
  // last operand of a condition.
  bool Fail(const std::string& why) {
    m_error = why;
    return false;
  }
  // The 64-bit parameters keep a sum of two 32-bit fields from wrapping: 0xFFFFFFF0 + 0x20 gives
  // 0x100000010, which is rejected in a small file, and not 0x10.
  bool InFile(std::uint64_t rva, std::uint64_t size) const { return rva + size <= m_bytes.size(); }
  std::uint16_t U16(std::uint64_t at) const { return Get<std::uint16_t>(at); }
  std::uint32_t U32(std::uint64_t at) const { return Get<std::uint32_t>(at); }
  std::uint64_t U64(std::uint64_t at) const { return Get<std::uint64_t>(at); }
  template <typename T>
  T Get(std::uint64_t at) const {
    // A read outside the file yields zero. memcpy is used because a field may lie at an unaligned
    // offset.
    T v{};
    if (InFile(at, sizeof v)) std::memcpy(&v, m_bytes.data() + at, sizeof v);
    return v;
  }
  // A text record as UTF-8 (the tests' names are ASCII; others become '?').
  bool String(std::uint32_t rva, std::string& out) {
    if (!InFile(rva, 4)) return false;
    std::uint32_t length = U32(rva);
    // The length counts bytes without the closing zero unit, so it must be even. A five-letter
    // text has length 10 and takes 4 + 10 + 2 = 16 bytes.
    if (length % 2 || !InFile(rva + 4ull, length + 2ull) || U16(rva + 4ull + length) != 0) return false;
    out.clear();
    for (std::uint32_t i = 0; i < length; i += 2) {
      std::uint16_t unit = U16(rva + 4ull + i);
      out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return true;
  }
  bool List(std::uint32_t type, std::size_t entrySize, std::uint32_t& count, std::uint32_t& first) {
    // Callers test Has first, since operator[] would add an empty entry for a missing type.
    const Stream& s = m_streams[type];
    if (s.size < 4) return Fail("short list stream " + std::to_string(type));
    count = U32(s.rva);
    first = s.rva + 4;
    // The entries must fill the stream exactly, so a wrong entry size in the writer shows here:
    // two threads need 4 + 2 * 48 = 100 bytes.
    if (4ull + count * entrySize != s.size) return Fail("list size mismatch in stream " + std::to_string(type));
    return true;
  }

  // Collects the directory first, because the stream parsers find their data through m_streams,
  // whose ranges are then known to lie inside the file.
  bool Parse() {
    if (m_bytes.size() < 32) return Fail("shorter than a header");
    if (U32(0) != 0x504D444D) return Fail("no MDMP signature");
    // Only the low 16 bits are compared; the upper half may hold any value.
    if ((U32(4) & 0xFFFF) != 0xA793) return Fail("wrong version");
    const std::uint32_t count = U32(8), directory = U32(12);
    m_flags = U64(24);
    if (!InFile(directory, count * 12ull)) return Fail("directory outside the file");
    for (std::uint32_t i = 0; i < count; ++i) {
      // Each entry is 12 bytes: type, size, offset. With the directory at 32, entry 2 starts at
      // 56.
      std::uint64_t at = directory + i * 12ull;
      std::uint32_t type = U32(at);
      Stream s{U32(at + 4), U32(at + 8)};
      if (!InFile(s.rva, s.size)) return Fail("stream " + std::to_string(type) + " outside the file");
      if (m_streams.count(type)) return Fail("stream " + std::to_string(type) + " twice");
      m_streams[type] = s;
    }
    // The chain stops at the first failure, so m_error keeps that reason.
    return ParseSystem() && ParseMisc() && ParseThreads() && ParseModules() && ParseMemory() && ParseException();
  }
  bool ParseSystem() {
    // An absent stream is no error here or in the other parsers; its fields keep their defaults,
    // and a test that needs it asks Has.
    if (!Has(7)) return true;
    const Stream s = m_streams[7];
    if (s.size < 56) return Fail("short system information");
    m_system.architecture = U16(s.rva);
    m_system.platformId = U32(s.rva + 20);
    if (!String(U32(s.rva + 24), m_system.description)) return Fail("bad system text");
    return true;
  }
  bool ParseMisc() {
    if (!Has(15)) return true;
    const Stream s = m_streams[15];
    // The record's first field repeats its own size and must agree with the directory.
    if (s.size < 24 || U32(s.rva) != s.size) return Fail("bad misc information");
    // The process id counts only when bit 0 of the flags is set; otherwise m_pid stays empty.
    if (U32(s.rva + 4) & 1) m_pid = U32(s.rva + 8);
    return true;
  }
  bool ParseRange(std::uint64_t at, MemoryRange& r) {
    r = MemoryRange{U64(at), U32(at + 8), U32(at + 12)};
    // An empty range passes whatever its offset, as no bytes will be read from it.
    return r.size == 0 || InFile(r.rva, r.size) || Fail("memory outside the file");
  }
  bool ParseThreads() {
    if (!Has(3)) return true;
    std::uint32_t count, at;
    if (!List(3, 48, count, at)) return false;
    for (std::uint32_t i = 0; i < count; ++i, at += 48) {
      Thread t;
      t.id = U32(at);
      // The stack range fills bytes 24 to 39 of the 48-byte entry, and the context's size and
      // offset follow at 40 and 44.
      if (!ParseRange(at + 24, t.stack)) return false;
      t.context = Stream{U32(at + 40), U32(at + 44)};
      if (!InFile(t.context.rva, t.context.size)) return Fail("context outside the file");
      m_threads.push_back(t);
    }
    return true;
  }
  bool ParseModules() {
    if (!Has(4)) return true;
    std::uint32_t count, at;
    if (!List(4, 108, count, at)) return false;
    for (std::uint32_t i = 0; i < count; ++i, at += 108) {
      Module m;
      m.base = U64(at);
      m.size = U32(at + 8);
      if (!String(U32(at + 20), m.name)) return Fail("bad module name");
      const std::uint32_t cvSize = U32(at + 76), cvRva = U32(at + 80);
      // A module without a code-view record is accepted and keeps an empty buildId. Otherwise the
      // id is what follows the 4-byte signature, so a 24-byte record gives 20 bytes.
      if (cvSize >= 4) {
        if (!InFile(cvRva, cvSize) || U32(cvRva) != 0x4270454C) return Fail("bad code-view record");
        m.buildId.assign(m_bytes.begin() + cvRva + 4, m_bytes.begin() + cvRva + cvSize);
      }
      m_modules.push_back(m);
    }
    return true;
  }
  bool ParseMemory() {
    if (!Has(5)) return true;
    std::uint32_t count, at;
    if (!List(5, 16, count, at)) return false;
    for (std::uint32_t i = 0; i < count; ++i, at += 16) {
      MemoryRange r;
      if (!ParseRange(at, r)) return false;
      m_memory.push_back(r);
    }
    return true;
  }
  bool ParseException() {
    if (!Has(6)) return true;
    const Stream s = m_streams[6];
    // The last field read is the context offset at 164, which ends at byte 168.
    if (s.size < 168) return Fail("short exception stream");
    Exception e;
    e.threadId = U32(s.rva);
    e.code = U32(s.rva + 8);
    e.flags = U32(s.rva + 12);
    e.address = U64(s.rva + 24);
    e.context = Stream{U32(s.rva + 160), U32(s.rva + 164)};
    if (!InFile(e.context.rva, e.context.size)) return Fail("exception context outside the file");
    m_exception = e;
    return true;
  }

  std::vector<std::uint8_t> m_bytes;
  std::string m_error;
  std::map<std::uint32_t, Stream> m_streams;
  std::uint64_t m_flags = 0;
  SystemInfo m_system;
  std::optional<std::uint32_t> m_pid;
  std::vector<Thread> m_threads;
  std::vector<Module> m_modules;
  std::vector<MemoryRange> m_memory;
  std::optional<Exception> m_exception;
};

}  // namespace minidump_test
