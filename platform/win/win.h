// The Windows core the program's code calls: types, clock, synchronisation, windows and
// messages, shell and registry, debugger output.
#pragma once

#include "platform/win/winclock.h"
#include "platform/win/winmsg.h"
#include "platform/win/winshell.h"
#include "platform/win/winsync.h"
#include "platform/win/wintrace.h"
#include "platform/win/wintypes.h"
