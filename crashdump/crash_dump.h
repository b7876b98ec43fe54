// The crash-dump library (shared library ostrel_CrashDump): when the process fails with
// nothing to handle the failure, a minidump goes into the "Error" folder beside the program and
// the process ends quietly.
//
// Usual order: CreateCrashDump, Install(true), SetTag, ... at exit Install(false),
// FreeCrashDump. The library keeps its whole state in process-wide variables; the object only
// carries the interface.
#pragma once

#include "platform/win/crash/wincrash.h"

#define OSTREL_CRASHDUMP_API __attribute__((visibility("default")))

namespace ostrel {

// Called after a dump has been written, on the failing thread (inside a signal handler for a
// fatal signal): the failure (null for DoCashDump) and the path of the dump.
using CrashCallback = void (*)(const EXCEPTION_POINTERS* exception, const wchar_t* dumpPath);

class ICrashDump {
 public:
  // true makes the library's filter the process's unhandled-exception filter; false leaves the
  // process without one (the handlers from before the filter are back).
  virtual void Install(bool install) = 0;
  // Stores the post-dump callback; null clears it.
  virtual void SetCallback(CrashCallback callback) = 0;
  // Keeps text, cut to 259 characters, for the life of the process; null is ignored.
  virtual void SetTag(const wchar_t* text) = 0;

 protected:
  // Objects are freed only through FreeCrashDump.
  ~ICrashDump() = default;
};

// A new object, or null when there is no memory for it. Clears the tag and reads the version
// text once. Installs nothing.
OSTREL_CRASHDUMP_API ICrashDump* CreateCrashDump();
// Frees an object of CreateCrashDump; null is ignored. An installed filter stays installed.
OSTREL_CRASHDUMP_API void FreeCrashDump(ICrashDump* object);
// Writes a dump of the calling thread now, without failure information, and returns. Leaves no
// filter installed.
OSTREL_CRASHDUMP_API void DoCashDump();

}  // namespace ostrel
