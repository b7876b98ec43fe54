// The X11 backend: XInput2 raw key, button and motion events selected on the root window of a
// display connection of its own, read by a thread that blocks in poll. Nothing is grabbed, so
// every event still reaches its own window. The connection and the thread exist only while some
// kind of event is listened for.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/input/input_backend.h"

namespace platform::input {

class X11InputBackend final : public IInputBackend {
 public:
  X11InputBackend();
  ~X11InputBackend() override;
  X11InputBackend(const X11InputBackend&) = delete;
  X11InputBackend& operator=(const X11InputBackend&) = delete;

  bool Listen(bool keys, bool mouse, IInputSink* sink, std::string* why) override;
  // How often the reader thread has woken since the connection opened (tests, benchmarks).
  std::uint64_t ReaderWakeups() const;
  // The reader thread's id while it runs, 0 otherwise.
  std::uint64_t ReaderThreadId() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace platform::input
