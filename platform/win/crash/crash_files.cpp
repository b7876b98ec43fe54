// Signal-safe helpers of the crash layer: text conversion, reading memory without faulting,
// creating the dump folder and file. Only system calls; nothing here allocates.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/win/crash/crash_internal.h"

namespace platform::crash {

namespace {

// Room for a converted path: 260 wide characters of up to 4 UTF-8 bytes each fit.
constexpr std::size_t kPathBytes = 1024;

std::size_t EncodeUtf8(char32_t cp, char* out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Copies through a pipe: the kernel reports unreadable memory as EFAULT instead of a fault.
// Raw system calls, so that no sanitizer looks at the source range.
bool ReadThroughPipe(std::uintptr_t address, void* out, std::size_t size) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  bool ok = true;
  auto* dst = static_cast<char*>(out);
  std::size_t done = 0;
  while (ok && done < size) {
    std::size_t chunk = size - done < 4096 ? size - done : 4096;
    long written = syscall(SYS_write, fds[1], reinterpret_cast<const void*>(address + done), chunk);
    ok = written == static_cast<long>(chunk) &&
         syscall(SYS_read, fds[0], dst + done, chunk) == static_cast<long>(chunk);
    done += chunk;
  }
  close(fds[0]);
  close(fds[1]);
  return ok;
}

}  // namespace

bool WideToUtf8(const wchar_t* text, char* out, std::size_t capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  if (!text) return false;
  std::size_t used = 0;
  for (const wchar_t* p = text; *p; ++p) {
    char bytes[4];
    std::size_t n = EncodeUtf8(static_cast<char32_t>(*p), bytes);
    if (used + n + 1 > capacity) {
      out[0] = '\0';
      return false;
    }
    std::memcpy(out + used, bytes, n);
    used += n;
  }
  out[used] = '\0';
  return true;
}

bool SafeRead(std::uintptr_t address, void* out, std::size_t size) {
  if (size == 0) return true;
  iovec local{out, size};
  iovec remote{reinterpret_cast<void*>(address), size};
  ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (n == static_cast<ssize_t>(size)) return true;
  // Some sandboxes forbid process_vm_readv even on the process itself.
  if (n < 0 && (errno == EPERM || errno == ENOSYS)) return ReadThroughPipe(address, out, size);
  return false;
}

DWORD CurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

int DumpFileDescriptor(HANDLE file) {
  auto value = reinterpret_cast<std::intptr_t>(file);
  if (file == INVALID_HANDLE_VALUE || value <= 0 || value > 0x7FFFFFFF) return -1;
  return static_cast<int>(value - 1);
}

}  // namespace platform::crash

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

namespace platform {

bool CreateFoldersSignalSafe(const wchar_t* path) {
  char utf8[crash::kPathBytes];
  if (!crash::WideToUtf8(path, utf8, sizeof utf8) || utf8[0] == '\0') return false;
  // Each prefix ending before a "/" is a parent; then the whole path.
  std::size_t length = std::strlen(utf8);
  for (std::size_t i = 1; i <= length; ++i) {
    if (i < length && utf8[i] != '/') continue;
    char saved = utf8[i];
    utf8[i] = '\0';
    if (mkdir(utf8, 0777) != 0 && errno != EEXIST) {
      utf8[i] = saved;
      return false;
    }
    utf8[i] = saved;
  }
  struct stat st;
  return stat(utf8, &st) == 0 && S_ISDIR(st.st_mode);
}

HANDLE CreateDumpFile(const wchar_t* path) {
  char utf8[crash::kPathBytes];
  if (!crash::WideToUtf8(path, utf8, sizeof utf8) || utf8[0] == '\0') return INVALID_HANDLE_VALUE;
  // O_NONBLOCK: a FIFO planted at the name must not hold the crash up; it is refused below.
  int fd = open(utf8, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  struct stat st;
  // A file that was there keeps its mode through open: it is made owner-only like a new one.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ((st.st_mode & 07777) != 0600 && fchmod(fd, 0600) != 0) ||
      ftruncate(fd, 0) != 0) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  // The handle is the descriptor plus one, so that descriptor 0 is no null handle.
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1);
}

void CloseDumpFile(HANDLE file) {
  int fd = crash::DumpFileDescriptor(file);
  if (fd >= 0) close(fd);
}

}  // namespace platform
