// Where the hooks' events come from. A backend reports raw key and mouse events; the hook layer
// turns them into hook records (key mapping, message choice, modifier state) and queues them to
// the hooks' threads, so a test backend exercises exactly the path of the real one.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

namespace platform::input {

// One event as a backend sees it.
struct RawInputEvent {
  enum class Type { KeyDown, KeyUp, ButtonDown, ButtonUp, Motion };
  Type type = Type::Motion;
  // Keys: the Linux key code (an X keycode minus 8). Buttons: the X button number (1 left, 2
  // middle, 3 right, 4/5 wheel away/toward, 6/7 wheel left/right, 8 back, 9 forward).
  unsigned code = 0;
  // Mouse events: the pointer in screen coordinates (those of the UI layer's window rectangles).
  POINT pt{};
};

// Takes a backend's events: from any one thread at a time, in the order they happened.
class IInputSink {
 public:
  virtual ~IInputSink() = default;
  virtual void OnInput(const RawInputEvent& event) = 0;
};

class IInputBackend {
 public:
  virtual ~IInputBackend() = default;
  // Reports key events (keys) and mouse events (mouse) to sink from the return on, and no
  // others. With both false the backend stops: on return no event reaches the sink any more and
  // the backend holds nothing (no connection, no thread). False with the reason in *why when the
  // events asked for cannot be had; what was reported before goes on unchanged.
  virtual bool Listen(bool keys, bool mouse, IInputSink* sink, std::string* why) = 0;
};

// The backend of the hooks installed from now on; null selects the default (X11). Only while
// no hook is installed (tests select theirs before and restore after). Returns the previous one
// (null for the default).
IInputBackend* SetInputBackend(IInputBackend* backend);

}  // namespace platform::input
