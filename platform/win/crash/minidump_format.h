// The records of the minidump file format, as written by the crash layer. All numbers are
// little-endian; an RVA is an offset from the start of the file. Records are packed: the file
// aligns them on 4 bytes only.
#pragma once

#include <cstdint>

namespace platform::minidump {

inline constexpr std::uint32_t kSignature = 0x504D444D;  // "MDMP"
inline constexpr std::uint32_t kVersion = 0x0000A793;

// Stream types.
inline constexpr std::uint32_t kThreadListStream = 3;
inline constexpr std::uint32_t kModuleListStream = 4;
inline constexpr std::uint32_t kMemoryListStream = 5;
inline constexpr std::uint32_t kExceptionStream = 6;
inline constexpr std::uint32_t kSystemInfoStream = 7;
inline constexpr std::uint32_t kMiscInfoStream = 15;

// System information values.
inline constexpr std::uint16_t kArchitectureAmd64 = 9;
inline constexpr std::uint16_t kArchitectureUnknown = 0xFFFF;
inline constexpr std::uint32_t kPlatformLinux = 0x8201;  // the platform id debuggers read as Linux

// Context flags of the x86-64 register record.
inline constexpr std::uint32_t kContextAmd64 = 0x00100000;
inline constexpr std::uint32_t kContextControl = kContextAmd64 | 0x1;   // cs ss eflags rsp rip
inline constexpr std::uint32_t kContextInteger = kContextAmd64 | 0x2;   // rax .. r15
inline constexpr std::uint32_t kContextSegments = kContextAmd64 | 0x4;  // ds es fs gs
inline constexpr std::uint32_t kContextFloatingPoint = kContextAmd64 | 0x8;  // fxsave area

// Code-view record of a module: this signature, then the module's ELF build id.
inline constexpr std::uint32_t kCvSignatureElfBuildId = 0x4270454C;  // "LEpB"

inline constexpr std::uint32_t kMiscInfoProcessId = 0x1;

#pragma pack(push, 1)

struct LocationDescriptor {
  std::uint32_t dataSize;
  std::uint32_t rva;
};
static_assert(sizeof(LocationDescriptor) == 8);

struct MemoryDescriptor {
  std::uint64_t startOfMemoryRange;
  LocationDescriptor memory;
};
static_assert(sizeof(MemoryDescriptor) == 16);

struct Header {
  std::uint32_t signature;
  std::uint32_t version;
  std::uint32_t numberOfStreams;
  std::uint32_t streamDirectoryRva;
  std::uint32_t checkSum;
  std::uint32_t timeDateStamp;
  std::uint64_t flags;  // the dump type
};
static_assert(sizeof(Header) == 32);

struct Directory {
  std::uint32_t streamType;
  LocationDescriptor location;
};
static_assert(sizeof(Directory) == 12);

// A text: its length in bytes without the terminator, then UTF-16 units and a zero unit.
struct StringHeader {
  std::uint32_t length;
};

struct SystemInfo {
  std::uint16_t processorArchitecture;
  std::uint16_t processorLevel;
  std::uint16_t processorRevision;
  std::uint8_t numberOfProcessors;
  std::uint8_t productType;
  std::uint32_t majorVersion;
  std::uint32_t minorVersion;
  std::uint32_t buildNumber;
  std::uint32_t platformId;
  std::uint32_t csdVersionRva;  // a text: the system's name, release, version and machine
  std::uint16_t suiteMask;
  std::uint16_t reserved2;
  std::uint64_t processorFeatures[3];
};
static_assert(sizeof(SystemInfo) == 56);

struct MiscInfo {
  std::uint32_t sizeOfInfo;
  std::uint32_t flags1;
  std::uint32_t processId;
  std::uint32_t processCreateTime;
  std::uint32_t processUserTime;
  std::uint32_t processKernelTime;
};
static_assert(sizeof(MiscInfo) == 24);

struct Thread {
  std::uint32_t threadId;
  std::uint32_t suspendCount;
  std::uint32_t priorityClass;
  std::uint32_t priority;
  std::uint64_t teb;
  MemoryDescriptor stack;
  LocationDescriptor threadContext;
};
static_assert(sizeof(Thread) == 48);

struct FixedFileInfo {
  std::uint32_t fields[13];
};

struct Module {
  std::uint64_t baseOfImage;
  std::uint32_t sizeOfImage;
  std::uint32_t checkSum;
  std::uint32_t timeDateStamp;
  std::uint32_t moduleNameRva;
  FixedFileInfo versionInfo;
  LocationDescriptor cvRecord;
  LocationDescriptor miscRecord;
  std::uint64_t reserved0;
  std::uint64_t reserved1;
};
static_assert(sizeof(Module) == 108);

struct ExceptionRecord {
  std::uint32_t exceptionCode;   // the signal number
  std::uint32_t exceptionFlags;  // the signal's si_code
  std::uint64_t exceptionRecord;
  std::uint64_t exceptionAddress;
  std::uint32_t numberParameters;
  std::uint32_t unusedAlignment;
  std::uint64_t exceptionInformation[15];
};
static_assert(sizeof(ExceptionRecord) == 152);

struct ExceptionStream {
  std::uint32_t threadId;
  std::uint32_t alignment;
  ExceptionRecord exceptionRecord;
  LocationDescriptor threadContext;
};
static_assert(sizeof(ExceptionStream) == 168);

// The x86-64 register record.
struct ContextAmd64 {
  std::uint64_t paramHome[6];
  std::uint32_t contextFlags;
  std::uint32_t mxCsr;
  std::uint16_t cs, ds, es, fs, gs, ss;
  std::uint32_t eflags;
  std::uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
  std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
  std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
  std::uint64_t rip;
  std::uint8_t floatSave[512];  // the fxsave layout
  std::uint8_t vectorRegister[26 * 16];
  std::uint64_t vectorControl;
  std::uint64_t debugControl;
  std::uint64_t lastBranchToRip;
  std::uint64_t lastBranchFromRip;
  std::uint64_t lastExceptionToRip;
  std::uint64_t lastExceptionFromRip;
};
static_assert(sizeof(ContextAmd64) == 1232);

#pragma pack(pop)

}  // namespace platform::minidump
