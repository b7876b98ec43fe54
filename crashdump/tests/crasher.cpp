// The program the crash-dump tests run: it sets the library up the way the program does, then
// fails as told.
//   crashdump_crasher <how> <marker file>
// how: "null" (a null write), "abort", "throw" (an exception nothing catches), "docashdump"
// (DoCashDump; then "<marker>.returned" is written and a null write follows, with no filter
// left). The post-dump callback writes "<signal or none> <dump path>" into the marker file, and
// into "<marker>.heap" the number of heap calls made from the null write or abort on
// ("uncounted" in sanitizer builds, whose allocator cannot be replaced).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>

#include "crashdump/crash_dump.h"

#if defined(__SANITIZE_ADDRESS__)
#define CRASHER_COUNTS_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRASHER_COUNTS_HEAP 0
#endif
#endif
#ifndef CRASHER_COUNTS_HEAP
#define CRASHER_COUNTS_HEAP 1
#endif

namespace {

char g_marker[4096];
char g_heapMarker[4096 + 8];
std::atomic<bool> g_countHeap{false};
std::atomic<int> g_heapCalls{0};

// Runs inside the signal handler: system calls and fixed buffers only.
void OnDumpWritten(const EXCEPTION_POINTERS* exception, const wchar_t* dumpPath) {
  char line[8192];
  std::size_t at = 0;
  if (exception && exception->ExceptionRecord) {
    char digits[12];
    int count = 0;
    for (DWORD code = exception->ExceptionRecord->ExceptionCode; count == 0 || code > 0; code /= 10)
      digits[count++] = static_cast<char>('0' + code % 10);
    while (count > 0) line[at++] = digits[--count];
  } else {
    std::memcpy(line, "none", 4);
    at = 4;
  }
  line[at++] = ' ';
  for (const wchar_t* p = dumpPath; *p && at < sizeof line; ++p) line[at++] = *p < 0x80 ? static_cast<char>(*p) : '?';
  int fd = open(g_marker, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, line, at) < 0) _exit(5);
  close(fd);

  at = 0;
  if (!CRASHER_COUNTS_HEAP) {
    std::memcpy(line, "uncounted", 9);
    at = 9;
  } else {
    char digits[12];
    int count = 0;
    for (int calls = g_heapCalls.load(); count == 0 || calls > 0; calls /= 10)
      digits[count++] = static_cast<char>('0' + calls % 10);
    while (count > 0) line[at++] = digits[--count];
  }
  fd = open(g_heapMarker, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, line, at) < 0) _exit(5);
  close(fd);
}

int* volatile g_null = nullptr;

__attribute__((noinline, no_sanitize("address", "undefined"))) void CrasherNullWrite() { *g_null = 1; }
__attribute__((noinline)) void CrasherAbort() { std::abort(); }
__attribute__((noinline)) void CrasherThrow() { throw std::runtime_error("nobody catches this"); }

}  // namespace

#if CRASHER_COUNTS_HEAP
namespace {
void CountHeapCall() {
  if (g_countHeap.load(std::memory_order_relaxed)) g_heapCalls.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// The C library's allocator, counted.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* malloc(std::size_t size) {
  CountHeapCall();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  CountHeapCall();
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  CountHeapCall();
  return __libc_realloc(block, size);
}
void free(void* block) {
  if (block) CountHeapCall();
  __libc_free(block);
}
}
#endif

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::snprintf(g_marker, sizeof g_marker, "%s", argv[2]);
  std::snprintf(g_heapMarker, sizeof g_heapMarker, "%s.heap", argv[2]);
  const std::string how = argv[1];
  // No core file for a failure the filter no longer sees, and the system's default actions
  // before the filter, whatever a sanitizer installed.
  prctl(PR_SET_DUMPABLE, 0);
  signal(SIGSEGV, SIG_DFL);
  signal(SIGABRT, SIG_DFL);

  ostrel::ICrashDump* crashDump = ostrel::CreateCrashDump();
  if (!crashDump) return 3;
  crashDump->Install(true);
  crashDump->SetTag(L"0104");
  crashDump->SetCallback(OnDumpWritten);
  g_countHeap.store(how == "null" || how == "abort");
  if (how == "null") CrasherNullWrite();
  if (how == "abort") CrasherAbort();
  if (how == "throw") CrasherThrow();
  if (how == "docashdump") {
    ostrel::DoCashDump();
    std::FILE* returned = std::fopen((std::string(g_marker) + ".returned").c_str(), "w");
    if (returned) std::fclose(returned);
    CrasherNullWrite();
  }
  crashDump->Install(false);
  ostrel::FreeCrashDump(crashDump);
  return 0;
}
