/*
 * Installs low-level keyboard and mouse hooks and forwards what they see to one window, as a
 * message chosen by the current mode. The hook procedures are plain functions without an object,
 * so SetHooks leaves the mode and target in a file-level state where they can read them. That
 * state outlives a removal, and a CDeviceHook object mainly controls when the hooks are removed.
 */
#include "app/device_hook.h"

#include "app/main_wnd.h"  // g_hInstance
#include "app/registered_messages.h"

namespace {

// The process-wide hook state the plain procedures reach.
struct HookState {
  int mode = HOOK_MODE_NONE;
  HWND target = nullptr;
  HHOOK keyboard = nullptr;
  HHOOK mouse = nullptr;
  CDeviceHook* instance = nullptr;
};
HookState g_hook;

void RemoveHooks() {
  if (g_hook.keyboard) {
    UnhookWindowsHookEx(g_hook.keyboard);
    g_hook.keyboard = nullptr;
  }
  if (g_hook.mouse) {
    UnhookWindowsHookEx(g_hook.mouse);
    g_hook.mouse = nullptr;
  }
}

}  // namespace

UINT KeyboardHookMessage(int mode) {
  switch (mode) {
    case HOOK_MODE_SINGLEKEY: return WM_HOOK_KEY_SINGLEKEY_MSG;
    case HOOK_MODE_HITKEY: return WM_HOOK_KEY_HITKEY_MSG;
    case HOOK_MODE_MACRO: return WM_HOOK_KEY_KBMACRO_MSG;
    case HOOK_MODE_MACROPREVIOUS: return WM_HOOK_KEY_KBMACROPREVIOUS_MSG;
    case HOOK_MODE_MACROLATER: return WM_HOOK_KEY_KBMACROLATER_MSG;
    case HOOK_MODE_MACROSINGLE: return WM_HOOK_KEY_KBMACROSINGLE_MSG;
    case HOOK_MODE_MOU_SINGLEKEY: return WM_HOOK_MOU_SINGLEKEY_MSG;
    case HOOK_MODE_MOU_HITKEY: return WM_HOOK_MOU_HITKEY_MSG;
    case HOOK_MODE_MOU_MACRO: return WM_HOOK_MOU_KBMACRO_MSG;
    default: return 0;
  }
}

UINT MouseHookMessage(int mode, WPARAM mouseMessage) {
  switch (mode) {
    // Appending to a recording leaves the pointer's moves out; the follow-mouse option records
    // them in its own way.
    case HOOK_MODE_MACRO: return mouseMessage == WM_MOUSEMOVE ? 0 : WM_HOOK_KEY_MSMACRO_MSG;
    case HOOK_MODE_MACROPREVIOUS: return WM_HOOK_KEY_MSMACROPREVIOUS_MSG;
    case HOOK_MODE_MACROLATER: return WM_HOOK_KEY_MSMACROLATER_MSG;
    case HOOK_MODE_MACROSINGLE: return WM_HOOK_KEY_MSMACROSINGLE_MSG;
    case HOOK_MODE_MOU_MACRO: return WM_HOOK_MOU_MSMACRO_MSG;
    default: return 0;
  }
}

LRESULT KeyboardHookProc(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode == HC_ACTION) {
    // Sent rather than posted: lParam points to event data that is valid only during this call, so
    // the target must finish with it before the procedure returns.
    if (const UINT message = KeyboardHookMessage(g_hook.mode)) SendMessageW(g_hook.target, message, wParam, lParam);
  }
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

LRESULT MouseHookProc(int nCode, WPARAM wParam, LPARAM lParam) {
  // For this hook wParam is the mouse message itself, which lets the mode's choice depend on the
  // kind of event.
  if (const UINT message = MouseHookMessage(g_hook.mode, wParam)) SendMessageW(g_hook.target, message, wParam, lParam);
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

CDeviceHook::CDeviceHook() { g_hook.instance = this; }

CDeviceHook::~CDeviceHook() {
  RemoveHooks();
  // A newer object may have registered itself since, and its entry must survive the end of this
  // one.
  if (g_hook.instance == this) g_hook.instance = nullptr;
}

int CDeviceHook::SetHooks(int /*reserved*/, int mode, HWND target, BOOL keyboard, BOOL mouse) {
  // The old handles go first; overwriting them would leave hooks installed that nothing could
  // remove.
  RemoveHooks();
  if (keyboard) {
    g_hook.keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHookProc, g_hInstance, 0);
    if (!g_hook.keyboard) return 0;
  }
  if (mouse) {
    g_hook.mouse = SetWindowsHookExW(WH_MOUSE_LL, MouseHookProc, g_hInstance, 0);
    if (!g_hook.mouse) {
      // No hook may go on under the earlier mode and target: a switch from key capture to
      // recording would otherwise keep reassigning the selected key from every keystroke.
      RemoveHooks();
      return 0;
    }
  }
  // Stored only after every requested install has succeeded, which is what keeps the earlier
  // values on failure.
  g_hook.mode = mode;
  g_hook.target = target;
  return 1;
}

void CDeviceHook::Unhook() { RemoveHooks(); }

int CDeviceHook::Mode() { return g_hook.mode; }
HWND CDeviceHook::Target() { return g_hook.target; }
bool CDeviceHook::KeyboardHooked() { return g_hook.keyboard != nullptr; }
bool CDeviceHook::MouseHooked() { return g_hook.mouse != nullptr; }
CDeviceHook* CDeviceHook::Instance() { return g_hook.instance; }
