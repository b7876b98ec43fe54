// The process's unhandled-exception filter, the minidump writer and the version resource of a
// PE file, as the crash-dump library calls them.
//
// An "unhandled exception" here is a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// or a C++ exception that nothing caught (std::terminate). The filter runs on the failing
// thread: for a signal on an alternate stack, inside the signal handler. Everything a filter may
// call from this header is marked "signal-safe": it allocates nothing and takes no lock.
#pragma once

#include "platform/win/wintypes.h"

// What a filter is told of the failure. ExceptionCode is the signal number (SIGABRT for a C++
// exception that nothing caught); ExceptionFlags the signal's si_code (0 for an exception);
// ExceptionAddress the faulting address the signal reports (null where it reports none).
struct EXCEPTION_RECORD {
  DWORD ExceptionCode = 0;
  DWORD ExceptionFlags = 0;
  void* ExceptionAddress = nullptr;
};
// The failing thread's registers, in the crash layer's own form; callers only pass it on.
struct CONTEXT;
struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord = nullptr;
  CONTEXT* ContextRecord = nullptr;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;

// Filter results.
inline constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;     // end the process quietly
inline constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;     // hand the failure on (see below)
inline constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;  // return to the failing code
using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* exception);

// Makes filter the process's unhandled-exception filter and returns the previous one (null
// when there was none). Setting a filter installs the fatal-signal handlers on an alternate stack
// of the calling thread and a std::terminate handler, and prepares every buffer the minidump
// writer needs; null restores the handlers that were there before. Signal-safe when called with
// null, so a filter can remove itself. Called by one thread at a time.
//
// After the filter: EXCEPTION_EXECUTE_HANDLER ends the process with _exit(128 + the signal
// number): no core file, no message. EXCEPTION_CONTINUE_SEARCH hands the signal to the handler
// that was installed before (the system's default action when there was none).
// EXCEPTION_CONTINUE_EXECUTION returns to the failing code; for an uncaught C++ exception, which
// cannot go on, it acts like EXCEPTION_CONTINUE_SEARCH.
// A second thread that fails while the filter runs waits until the first one has finished.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// The current process. Only the pseudo handle and the process's own id are understood by
// MiniDumpWriteDump.
inline HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }
DWORD GetCurrentProcessId();

// Minidump types (bit flags). MiniDumpWithIndirectlyReferencedMemory adds the memory that the
// dumped stack and registers point to. MiniDumpScanMemory only matters with a callback routine,
// which this writer does not take. The other flags are accepted and change nothing.
using MINIDUMP_TYPE = DWORD;
inline constexpr MINIDUMP_TYPE MiniDumpNormal = 0x00000000;
inline constexpr MINIDUMP_TYPE MiniDumpWithDataSegs = 0x00000001;
inline constexpr MINIDUMP_TYPE MiniDumpWithFullMemory = 0x00000002;
inline constexpr MINIDUMP_TYPE MiniDumpScanMemory = 0x00000010;
inline constexpr MINIDUMP_TYPE MiniDumpWithIndirectlyReferencedMemory = 0x00000040;

struct MINIDUMP_EXCEPTION_INFORMATION {
  DWORD ThreadId = 0;
  EXCEPTION_POINTERS* ExceptionPointers = nullptr;
  BOOL ClientPointers = FALSE;
};
struct MINIDUMP_USER_STREAM_INFORMATION {
  ULONG UserStreamCount = 0;
  void* UserStreamArray = nullptr;
};
struct MINIDUMP_CALLBACK_INFORMATION {
  void* CallbackRoutine = nullptr;
  void* CallbackParam = nullptr;
};

// Writes a minidump of the calling thread into file (a handle of platform::CreateDumpFile):
// the "MDMP" header and directory; system information; misc information (the process id); the
// thread list with the thread's registers and stack memory; the module list of the mapped ELF
// files with their build ids; the exception (when exception is given); the memory list.
// With exception, the registers are those of exception->ExceptionPointers->ContextRecord (the
// failing thread is the calling thread, as in a filter; ThreadId is taken from the system);
// without it, the calling thread's registers at this call.
// Returns FALSE, with the file's content undefined, for another process, a bad file handle,
// user streams, a callback routine, or a write that fails. Signal-safe.
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE dumpType,
                       const MINIDUMP_EXCEPTION_INFORMATION* exception,
                       const MINIDUMP_USER_STREAM_INFORMATION* userStreams,
                       const MINIDUMP_CALLBACK_INFORMATION* callback);

namespace platform {
// Creates the folder path and its missing parents ("/" separated, a trailing "/" is fine);
// true when it exists as a folder afterwards. Signal-safe; paths up to 1023 UTF-8 bytes.
bool CreateFoldersSignalSafe(const wchar_t* path);
// Creates the dump file path for reading and writing, empty. A symbolic link at path is not
// followed, and an existing file there is replaced only when it is a regular file; the file
// is readable by its owner only (a dump holds process memory). INVALID_HANDLE_VALUE on failure.
// Signal-safe.
HANDLE CreateDumpFile(const wchar_t* path);
// Closes a handle of CreateDumpFile. Signal-safe.
void CloseDumpFile(HANDLE file);
}  // namespace platform

// The fixed part of a version resource.
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

// Version resources of PE files (a Windows executable or DLL). GetFileVersionInfoSizeW returns
// the size of file's version block, 0 when the file is missing, is no PE file, or has no sound
// version resource (*handle, when given, is set to 0). GetFileVersionInfoW copies the block into
// data; FALSE when size is too small for it or the file has none. VerQueryValueW answers the
// root "\" of a block of GetFileVersionInfoW with its VS_FIXEDFILEINFO; other sub-blocks give
// FALSE.
DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle);
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, void* data);
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length);
