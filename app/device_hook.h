// CDeviceHook: the low-level keyboard and mouse hooks that the main window installs while the
// user captures a key for the key page or records or edits a macro. Each event is forwarded
// synchronously, as the registered hook message its mode names, to the target window (the main
// window), and is passed on unchanged: the hooks only observe.
//
// The hook state is process-wide, since the hook procedures are plain functions; everything
// here runs on the user-interface thread (installs, removals, both procedures and the handling
// of the messages they send), so the state needs no lock.
#pragma once

#include "platform/input/hooks.h"
#include "platform/win/wintypes.h"

// Which registered message each hook procedure sends (see KeyboardHookMessage and
// MouseHookMessage); any value not named here makes both send nothing.
enum HookMode : int {
  HOOK_MODE_NONE = 0,
  HOOK_MODE_SINGLEKEY = 1,       // key capture for the key page
  HOOK_MODE_HITKEY = 2,
  HOOK_MODE_MACRO = 4,           // macro recording, appended (mouse moves are not reported)
  HOOK_MODE_MACROPREVIOUS = 8,   // inserted before the selected macro step
  HOOK_MODE_MACROLATER = 16,     // inserted after it
  HOOK_MODE_MACROSINGLE = 32,    // replacing it
  HOOK_MODE_MOU_SINGLEKEY = 256,
  HOOK_MODE_MOU_HITKEY = 512,
  HOOK_MODE_MOU_MACRO = 1024,
};

// The message the keyboard procedure sends in a mode; 0 for none.
UINT KeyboardHookMessage(int mode);
// The message the mouse procedure sends in a mode for an input message; 0 for none.
UINT MouseHookMessage(int mode, WPARAM mouseMessage);

class CDeviceHook {
 public:
  // Records this instance as the process's hook object.
  CDeviceHook();
  // Removes both hooks and clears the process's hook object.
  virtual ~CDeviceHook();
  CDeviceHook(const CDeviceHook&) = delete;
  CDeviceHook& operator=(const CDeviceHook&) = delete;

  // Removes the hooks held, installs the keyboard and/or mouse hook and from then on sends by
  // mode to target. 1 on success. All or nothing: when either install fails no hook is held
  // (one installed just before is removed again), mode and target keep their earlier values,
  // and the result is 0; the input layer has traced why. reserved has no effect.
  int SetHooks(int reserved, int mode, HWND target, BOOL keyboard, BOOL mouse);
  // Removes the hooks held (harmless with none); mode and target stay.
  void Unhook();

  // The state, for the main window's tests.
  static int Mode();
  static HWND Target();
  static bool KeyboardHooked();
  static bool MouseHooked();
  static CDeviceHook* Instance();
};

// The hook procedures: send the mode's message to the target for HC_ACTION events, and pass
// every event on.
LRESULT KeyboardHookProc(int nCode, WPARAM wParam, LPARAM lParam);
LRESULT MouseHookProc(int nCode, WPARAM wParam, LPARAM lParam);
