// Debugger output. Texts go to one process-wide sink: dropped unless PELLIX_TRACE=1 (then each
// text goes to stderr as UTF-8) or a sink has been installed, as tests do to read the trace.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(LPCSTR text);

namespace platform {

using TraceSink = std::function<void(std::wstring_view)>;
// Installs a sink (an empty function restores the default). Returns the previous one.
TraceSink SetTraceSink(TraceSink sink);

// Captures the trace while it lives; restores the previous sink at the end.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  std::vector<std::wstring> Lines() const;
  void Clear();

 private:
  struct State;
  State* m_state;
  TraceSink m_previous;
};

}  // namespace platform
