// Low-level keyboard and mouse hooks: a hook procedure sees every key and mouse event of the
// desktop, also those meant for other programs' windows, and never takes them away from there.
//
// A hook belongs to the thread that installs it: its procedure runs on that thread, from the
// thread's message loop, one event at a time and in the order the events happened, so the thread
// must run a message loop while a hook is installed. The record handed to the procedure lives on
// the stack for that call only. Events still waiting for their turn when a hook is removed are
// dropped with it, never handed to a later hook.
//
// The events come from a backend (input_backend.h): X11 where a display runs (XInput2 raw
// events on a connection of the layer's own; nothing is grabbed), injected events in tests.
// Where none is available an install fails with one trace line saying why.
#pragma once

#include "platform/input/hook_records.h"
#include "platform/win/winmsg.h"
#include "platform/win/wintypes.h"

struct HHOOK__;
using HHOOK = HHOOK__*;
// nCode, wParam (the window message of the input), lParam (KBDLLHOOKSTRUCT* or MSLLHOOKSTRUCT*).
using HOOKPROC = LRESULT (*)(int nCode, WPARAM wParam, LPARAM lParam);

inline constexpr int WH_KEYBOARD_LL = 13;
inline constexpr int WH_MOUSE_LL = 14;
// The nCode of every event the layer hands a procedure.
inline constexpr int HC_ACTION = 0;

// Installs a low-level hook of the calling thread. idHook: WH_KEYBOARD_LL or WH_MOUSE_LL; module
// is not used; threadId must be 0 (low-level hooks see the whole desktop). Returns null when the
// hook cannot be installed (no input source, an unsupported kind or argument); a trace line says
// why.
HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
// Removes a hook installed by SetWindowsHookExW; its undelivered events are dropped. FALSE for a
// handle that is not installed (already removed, or never was).
BOOL UnhookWindowsHookEx(HHOOK hook);
// There is no chain of hooks behind ours: nothing is swallowed and the result is always 0.
LRESULT CallNextHookEx(HHOOK hook, int nCode, WPARAM wParam, LPARAM lParam);
