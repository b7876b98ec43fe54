// A display for tests and benchmarks that open real windows: the one of $DISPLAY, or an Xvfb
// server started for the process (and ended with it) when none is set.
#pragma once

#include <string>

namespace platform::dui::testing {

// Makes sure $DISPLAY names a display; starts Xvfb when it is unset. False (with the reason in
// *why) when there is no display and Xvfb cannot run here. Safe to call repeatedly.
bool EnsureDisplay(std::string* why);

}  // namespace platform::dui::testing
