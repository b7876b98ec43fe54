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

}  // namespace platform::dui::testing
