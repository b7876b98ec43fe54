/*
 * Writes minidumps of live processes and reads them back with the separate Reader, checking
 * streams, registers, stack, modules and referenced memory. One test dumps its own calling thread,
 * and another passes arguments that must be refused. The last lets forked children fail in
 * different ways: a filter in the child writes the dump to a path set before the fork, and the
 * parent then checks the exit status and loads the file. ExpectWellFormed holds the checks that
 * both kinds of dump share.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win/crash/tests/child_process.h"
#include "platform/win/crash/tests/minidump_reader.h"
#include "platform/win/crash/tests/temp_folder.h"
#include "platform/win/crash/wincrash.h"

namespace {

using crash_test::Wide;

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

bool Contains(const std::vector<std::uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

BOOL WriteDump(const std::string& path, const MINIDUMP_EXCEPTION_INFORMATION* exception) {
  HANDLE file = platform::CreateDumpFile(Wide(path).c_str());
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  BOOL ok = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                              MiniDumpScanMemory | MiniDumpWithIndirectlyReferencedMemory, exception, nullptr, nullptr);
  platform::CloseDumpFile(file);
  return ok;
}

// Checks what every dump of this writer holds.
void ExpectWellFormed(const minidump_test::Reader& dump) {
  // Stream 6, the exception, is left to the callers, because only a dump of a failure has it.
  for (std::uint32_t type : {3u, 4u, 5u, 7u, 15u}) EXPECT_TRUE(dump.Has(type)) << "stream " << type;
  // The two flags WriteDump passes are 0x10 and 0x40; the literal 0x50 in the other calls is the
  // same pair.
  EXPECT_EQ(dump.Flags(), 0x50u);
  EXPECT_EQ(dump.System().architecture, 9) << "x86-64";
  EXPECT_EQ(dump.System().platformId, 0x8201u) << "Linux";
  EXPECT_EQ(dump.System().description.rfind("Linux ", 0), 0u) << dump.System().description;
  ASSERT_EQ(dump.Threads().size(), 1u);
  const minidump_test::Thread& thread = dump.Threads()[0];
  EXPECT_EQ(dump.ContextFlags(thread.context) & 0x00100003u, 0x00100003u) << "control and integer registers";
  // The stack runs from just below the stack pointer (an overflow leaves it in the gap below the
  // stack) to the stack's end.
  const std::uint64_t rsp = dump.Rsp(thread.context);
  // Allows for the overflow case: a stack pointer 4096 bytes below the saved start still passes,
  // one more than 64 KiB below does not.
  EXPECT_LE(thread.stack.start, rsp + 64 * 1024);
  EXPECT_LT(rsp, thread.stack.start + thread.stack.size);
  EXPECT_TRUE(dump.ReadMemory(thread.stack.start, thread.stack.size)) << "the stack is in the memory list";
  const minidump_test::Module* self = nullptr;
  bool libc = false;
  for (const auto& m : dump.Modules()) {
    if (m.name == SelfPath()) self = &m;
    libc = libc || m.name.find("/libc.so") != std::string::npos;
  }
  ASSERT_NE(self, nullptr) << "the executable is in the module list";
  EXPECT_EQ(self->buildId.size(), 20u) << "GNU build id";
  EXPECT_TRUE(libc);
}

TEST(MiniDumpWriteDump, DescribesTheCallingThreadWithoutException) {
  crash_test::TempFolder dir;
  // Something on this stack, and something on the heap that only this stack points to.
  volatile char onStack[24];
  // The text has 23 characters and a closing zero, exactly the 24 bytes copied.
  std::memcpy(const_cast<char*>(onStack), "stack-marker-4711-abcde", sizeof onStack);
  auto heap = std::make_unique<std::array<char, 48>>();
  std::strcpy(heap->data(), "heap-marker-0815-referenced-only");
  // Volatile forces the pointer into a stack slot, where a scan of the stack can find it;
  // otherwise it might live only in a register.
  void* volatile held = heap.get();

  ASSERT_TRUE(WriteDump(dir / "d.dmp", nullptr));
  minidump_test::Reader dump;
  ASSERT_TRUE(dump.Load(dir / "d.dmp")) << dump.Error();
  ExpectWellFormed(dump);
  EXPECT_FALSE(dump.Has(6)) << "no exception stream";
  // An empty optional equals no number, so a dump without a process id fails here too.
  EXPECT_EQ(dump.ProcessId(), static_cast<std::uint32_t>(getpid()));
  const minidump_test::Thread& thread = dump.Threads()[0];
  EXPECT_EQ(thread.id, static_cast<std::uint32_t>(syscall(SYS_gettid)));
  // Stricter than the shared check: without an overflow the stack pointer must lie inside the
  // saved range.
  EXPECT_GE(dump.Rsp(thread.context), thread.stack.start);
  const minidump_test::Module* at = dump.ModuleAt(dump.Rip(thread.context));
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->name, SelfPath()) << "the registers are taken inside the writer";
  EXPECT_TRUE(Contains(*dump.ReadMemory(thread.stack.start, thread.stack.size), "stack-marker-4711"));
  // The heap text is exactly 32 characters long, so this reads all of it without its closing zero.
  auto referenced = dump.ReadMemory(reinterpret_cast<std::uintptr_t>(static_cast<void*>(held)), 32);
  ASSERT_TRUE(referenced) << "memory the stack points to is in the dump";
  EXPECT_TRUE(Contains(*referenced, "heap-marker-0815"));
}

TEST(MiniDumpWriteDump, RefusesWhatItCannotWrite) {
  crash_test::TempFolder dir;
  HANDLE file = platform::CreateDumpFile(Wide(dir / "d.dmp").c_str());
  MINIDUMP_USER_STREAM_INFORMATION streams{1, nullptr};
  // Only a non-null routine is needed, as the call is expected to fail; WriteDump's address merely
  // serves as one.
  MINIDUMP_CALLBACK_INFORMATION callback{reinterpret_cast<void*>(&WriteDump), nullptr};
  const DWORD pid = GetCurrentProcessId();
  // Each of these four calls changes one argument and keeps the others usual, so a wrongly
  // accepted call points to its cause.
  EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), pid + 1, file, 0x50, nullptr, nullptr, nullptr));
  EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), pid, INVALID_HANDLE_VALUE, 0x50, nullptr, nullptr, nullptr));
  EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), pid, file, 0x50, nullptr, &streams, nullptr));
  EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), pid, file, 0x50, nullptr, nullptr, &callback));
  platform::CloseDumpFile(file);
  // A full disk is a failure too.
  if (access("/dev/full", W_OK) == 0) {
    // Opening /dev/full succeeds, but each write to it fails with ENOSPC.
    int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    // The handle value is the descriptor plus one, so descriptor 5 is passed as 6 and descriptor 0
    // would not become a null handle.
    HANDLE full = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1);
    EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), pid, full, 0x50, nullptr, nullptr, nullptr));
    close(fd);
  }
}

// ---- failures in a child ------------------------------------------------------------------

char g_dumpPath[PATH_MAX];

// Runs in the failing child. The path comes from a global because a filter receives nothing but
// the exception pointers, and the results go unchecked because a missing or broken dump fails the
// parent's Load.
LONG DumpingFilter(EXCEPTION_POINTERS* exception) {
  // Takes 4 * 4096 = 16384 bytes of the stack the filter runs on, and avoids the heap, which may
  // be unusable after a failure.
  wchar_t path[PATH_MAX];
  std::size_t i = 0;
  // The cast to unsigned char keeps bytes from 0x80 up from turning into negative wide characters.
  for (; g_dumpPath[i]; ++i) path[i] = static_cast<unsigned char>(g_dumpPath[i]);
  path[i] = 0;
  // The thread id is passed as 0, yet the test expects the exception stream to name the dumped
  // thread.
  MINIDUMP_EXCEPTION_INFORMATION info{0, exception, FALSE};
  HANDLE file = platform::CreateDumpFile(path);
  MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, 0x50, &info, nullptr, nullptr);
  platform::CloseDumpFile(file);
  return EXCEPTION_EXECUTE_HANDLER;
}

// These three are volatile so that the compiler cannot work out their values and drop the
// division, the recursion's exit or the null write.
volatile int g_zero = 0;
volatile bool g_deeper = true;
int* volatile g_null = nullptr;

// Not inlined, so the fault has a function of its own; the sanitizers are off so that the hardware
// fault comes before any report of theirs.
__attribute__((noinline, no_sanitize("address", "undefined"))) void FailNullWrite() { *g_null = 1; }
__attribute__((noinline, no_sanitize("undefined"))) void FailDivide() { g_zero = 10 / g_zero; }
__attribute__((noinline)) void FailIllegal() { __builtin_trap(); }
__attribute__((noinline)) void FailAbort() { std::abort(); }
__attribute__((noinline)) void Throw() { throw std::runtime_error("nobody catches this"); }
// On a thread of its own: the test body would catch it.
void FailThrow() { std::thread(Throw).join(); }
__attribute__((noinline)) void FailBus() {
  // A page of an empty file: reading it is a bus error.
  std::string path = std::string(g_dumpPath) + ".empty";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  // Mapping a page beyond the end of the file succeeds; only the read below fails.
  auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
  g_zero = page[0];
}
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  // Using frame after the call keeps this from becoming a loop that needs no stack. Each level
  // takes at least 512 bytes, so an 8 MiB stack lasts at most 16384 levels.
  return g_deeper ? Recurse(depth + 1) + frame[0] : depth;
}
void FailStackOverflow() { g_zero = Recurse(0); }

TEST(FatalFailure, EndsWithAnExitStatusAndADumpOfTheFailure) {
  struct Case {
    const char* name;
    void (*fail)();
    int signal;
    bool inExecutable;  // the failing instruction lies in this executable
  };
  const Case cases[] = {
      {"null write", FailNullWrite, SIGSEGV, true},
      {"division by zero", FailDivide, SIGFPE, true},
      {"illegal instruction", FailIllegal, SIGILL, true},
      {"bus error", FailBus, SIGBUS, true},
      {"abort", FailAbort, SIGABRT, false},
      {"uncaught exception", FailThrow, SIGABRT, true},
      {"stack overflow", FailStackOverflow, SIGSEGV, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crash_test::TempFolder dir;
    // Set before the fork, so the child inherits the path and the parent can load the same file
    // afterwards.
    std::snprintf(g_dumpPath, sizeof g_dumpPath, "%s", (dir / "d.dmp").c_str());
    crash_test::ChildEnd end = crash_test::RunInChild([&] {
      SetUnhandledExceptionFilter(DumpingFilter);
      c.fail();
    });
    // Division by zero, for example, gives 128 + 8 = 136. A status of 99 would mean that the
    // failing function returned.
    EXPECT_TRUE(end.exited && end.code == 128 + c.signal) << end.Describe();

    minidump_test::Reader dump;
    ASSERT_TRUE(dump.Load(g_dumpPath)) << dump.Error();
    ExpectWellFormed(dump);
    ASSERT_TRUE(dump.ExceptionInfo());
    const minidump_test::Exception& e = *dump.ExceptionInfo();
    EXPECT_EQ(e.code, static_cast<std::uint32_t>(c.signal));
    EXPECT_EQ(e.threadId, dump.Threads()[0].id);
    // Equal offsets mean that the thread and the exception share one register record, not two
    // equal copies.
    EXPECT_EQ(e.context.rva, dump.Threads()[0].context.rva);
    if (c.fail != FailStackOverflow) {
      EXPECT_GE(dump.Rsp(e.context), dump.Threads()[0].stack.start);
    }
    if (c.fail == FailNullWrite) {
      EXPECT_EQ(e.address, 0u) << "the faulting address";
    }
    const minidump_test::Module* at = dump.ModuleAt(dump.Rip(e.context));
    ASSERT_NE(at, nullptr);
    // For abort the registers may point into the C library, so that case only needs some module at
    // the address.
    if (c.inExecutable) {
      EXPECT_EQ(at->name, SelfPath());
    }
  }
}

}  // namespace
