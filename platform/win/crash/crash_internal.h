// Internals shared by the crash layer's sources. Everything here is signal-safe.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <cstdint>

#include "platform/win/crash/wincrash.h"

// The failing thread's registers: the signal's ucontext, or one taken with getcontext.
struct CONTEXT {
  const ucontext_t* native = nullptr;
};

namespace platform::crash {

// Converts a zero-terminated wide text to zero-terminated UTF-8 in out; false (out empty) when
// it does not fit or holds no valid code point.
bool WideToUtf8(const wchar_t* text, char* out, std::size_t capacity);

// Copies size bytes of this process's memory at address into out without faulting; false when
// any of it is unreadable.
bool SafeRead(std::uintptr_t address, void* out, std::size_t size);

// Reserves the minidump writer's buffers once for the life of the process; false when the
// memory cannot be had. Called when a filter is installed; the writer calls it too, so a dump
// without an installed filter works outside signal handlers.
bool PrepareDumpWriter();

// Process-wide guard of the writer's buffers. Acquire returns false at once when the calling
// thread already holds it (a fault inside the writer), else waits for another holder.
bool AcquireWriter();
void ReleaseWriter();

// The system id of the calling thread.
DWORD CurrentThreadId();

// The descriptor behind a handle of platform::CreateDumpFile; -1 for any other value.
int DumpFileDescriptor(HANDLE file);

}  // namespace platform::crash
