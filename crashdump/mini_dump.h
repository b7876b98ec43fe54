// Inside the crash-dump library.
#pragma once

#include "crashdump/crash_dump.h"

namespace ostrel {

class CMiniDump final : public ICrashDump {
 public:
  void Install(bool install) override;
  void SetCallback(CrashCallback callback) override;
  void SetTag(const wchar_t* text) override;
};

// The tag as stored, for tests.
const wchar_t* CurrentTagForTesting();

}  // namespace ostrel

// The unhandled-exception filter: writes the dump and its callback; EXCEPTION_EXECUTE_HANDLER
// in every case. Runs inside a signal handler: it allocates nothing and takes no lock.
LONG CrashFilter(EXCEPTION_POINTERS* exception);

// The version text of "OstrelKeyboardAPI.dll" beside the program: the lowest part of its
// product version in decimal, or empty when the file or its version resource is missing. Read
// once; afterwards the stored text.
const wchar_t* ReadApiVersionText();
