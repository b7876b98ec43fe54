// A display for tests and benchmarks that open real windows: the one of $DISPLAY, or an Xvfb
// server started for the process (and ended with it) when none is set.
#pragma once

#include <string>

namespace platform::dui::testing {

// Makes sure $DISPLAY names a display; starts Xvfb when it is unset. False (with the reason in
// *why) when there is no display and Xvfb cannot run here. Safe to call repeatedly. The server
// ends with the process however it ends (killed too), or when the calling thread ends: call it
// from the main thread.
bool EnsureDisplay(std::string* why);
// The process id of the Xvfb server EnsureDisplay started, -1 when it started none.
int StartedXvfbPid();

// A display of the caller's own, apart from $DISPLAY: a new Xvfb server, bare or managed by a
// window manager from Debian's packages (openbox), for behaviour that depends on one (focus,
// popups). Both end with the object (or with the thread that started them, however the process
// ends). $DISPLAY is left alone: the caller points its windows at Name().
class PrivateDisplay {
 public:
  PrivateDisplay() = default;
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  // Starts the server, and with withWindowManager openbox on it, waiting until it manages the
  // screen. False with the reason in *why when Xvfb or openbox is not installed or cannot run.
  bool Start(bool withWindowManager, std::string* why);
  // ":N"; empty before Start.
  const std::string& Name() const { return m_name; }

 private:
  int m_server = -1;
  int m_windowManager = -1;
  std::string m_name;
};

}  // namespace platform::dui::testing
