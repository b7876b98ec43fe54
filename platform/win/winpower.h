// Power notices: the login manager's PrepareForSleep signal on the system bus (logind,
// org.freedesktop.login1.Manager) becomes WM_POWERBROADCAST, posted to every window of the
// process: PBT_APMSUSPEND before the machine sleeps, PBT_APMRESUMEAUTOMATIC after it woke.
// Only signals whose sender owns org.freedesktop.login1 on that bus count.
#pragma once

#include <string>

namespace platform {

// busAddress empty: the system bus. False when the bus cannot be reached (the program then
// simply gets no power notices). A second call while running does nothing.
bool StartPowerNotices(const std::string& busAddress = {});
// Ends the listening thread (joined).
void StopPowerNotices();

}  // namespace platform
