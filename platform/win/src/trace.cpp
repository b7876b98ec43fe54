/*
 * Routes debug text to one process-wide sink, or to stderr when no sink is set and PELLIX_TRACE is
 * exactly "1". Narrow text is converted to wide and takes the same path. A capture swaps in a sink
 * that collects lines and restores the former one when destroyed, so nested captures must end in
 * reverse order.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace platform {
namespace {

std::mutex& SinkMutex() {
  static auto* m = new std::mutex;
  return *m;
}

TraceSink& Sink() {
  static auto* s = new TraceSink;
  return *s;
}

bool TraceToStderr() {
  static const bool on = [] {
    const char* v = std::getenv("PELLIX_TRACE");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}

}  // namespace

TraceSink SetTraceSink(TraceSink sink) {
  std::lock_guard lock(SinkMutex());
  TraceSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

struct TraceCapture::State {
  std::mutex mutex;
  std::vector<std::wstring> lines;
};

TraceCapture::TraceCapture() : m_state(new State) {
  State* st = m_state;
  m_previous = SetTraceSink([st](std::wstring_view text) {
    std::lock_guard lock(st->mutex);
    st->lines.emplace_back(text);
  });
}

TraceCapture::~TraceCapture() {
  // The old sink goes back before the state is freed: SetTraceSink takes the mutex held during
  // sink calls, so afterwards none can still be using m_state.
  SetTraceSink(std::move(m_previous));
  delete m_state;
}

std::vector<std::wstring> TraceCapture::Lines() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->lines;
}

void TraceCapture::Clear() {
  std::lock_guard lock(m_state->mutex);
  m_state->lines.clear();
}

}  // namespace platform

void OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  std::lock_guard lock(platform::SinkMutex());
  if (platform::Sink()) {
    // The sink runs with the mutex held, so it must not trace or replace the sink itself.
    platform::Sink()(std::wstring_view(text));
  } else if (platform::TraceToStderr()) {
    const std::string utf8 = platform::ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    if (utf8.empty() || utf8.back() != '\n') std::fputc('\n', stderr);
  }
}

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  OutputDebugStringW(platform::FromUtf8(text).c_str());
}
