/*
 * Takes the messages that reach the main window, from Windows, the hooks, games, the hot-plug
 * thread and the window's own timers, and turns them into calls on the window, its menus and its
 * devices. HandleCustomMessage is the way in. The handlers share state: the device lists,
 * m_lightControl, isFirst for the screen editors, and m_dpi with m_userDpi for the scale. A frame
 * drag picks a scale in DpiForFrameDrag, OnSizing applies and stores it, and RestoreWindow brings
 * it back. Work that must wait goes through OnTimer, or through m_exitPending when an upload holds
 * up the exit.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "app/data_folders.h"
#include "app/main_wnd.h"

#include "app/hotplug.h"
#include "device_core/trace_log.h"
#include "pages/light_control_ui.h"
#include "platform/win/winclock.h"
#include "platform/win/winsession.h"

using namespace DuiLib;

namespace {

// A registered id is 0 until registered: never let it match WM_NULL.
bool IsMessage(UINT msg, UINT id) { return id != 0 && msg == id; }

// The design's window of 1000 x 640 at 96 DPI and the DPI range the frame drag may reach.
constexpr float kDesignWidth = 1000.0f;
constexpr float kDesignHeight = 640.0f;
// Both limits are multiples of 4, so clamping a DPI already rounded to 4 keeps it one. The window
// thus ranges from 750 x 480 to 1750 x 1120.
constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 168;

// The window's size at a scale a frame drag gives: the design's window at that DPI.
SIZE WindowSizeForDpi(int dpi) {
  // Adding 0.5 before the cut rounds to the nearest pixel: 100 DPI gives 1041.67 x 666.67, so 1042
  // x 667.
  return SIZE{static_cast<int>(dpi * kDesignWidth / 96.0f + 0.5f),
              static_cast<int>(dpi * kDesignHeight / 96.0f + 0.5f)};
}

}  // namespace

// The walk from the active window through its owners: true when it reaches hwnd.
static bool ActiveWindowIsOrBelongsTo(HWND hwnd) {
  // GetActiveWindow sees only windows of the calling thread, so the walk ends at once with false
  // when another program is active. For an owned popup GetParent returns the owner, which is how a
  // dialog of this window counts as the window itself.
  for (HWND h = ::GetActiveWindow(); h; h = ::GetParent(h))
    if (h == hwnd) return true;
  return false;
}

// The order of the tests matters. The first blocks mostly do their part and let the message go on;
// destruction, power and device messages come before the suspend gate; hook, game and ordinary
// messages come after it. bHandled is set only where the message ends here, otherwise it stays as
// the caller passed it.
LRESULT CMainWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_ACTIVATE) {
    // wParam is nonzero on activation. On losing activation to a window this one owns,
    // m_windowActive stays 1, and m_devicesActive is left alone in either case: it drops to 0 only
    // once the mouse leaves an inactive window.
    if (wParam) {
      m_devicesActive = 1;
      m_windowActive = 1;
    } else if (!ActiveWindowIsOrBelongsTo(m_hWnd)) {
      m_windowActive = 0;
    }
    SetLightFlagAll(m_devicesActive);
  }
  if (uMsg == WM_SHOWWINDOW || uMsg == WM_PAINT) {
    // Previews that only show the frame sleep while no one sees them, and tick before a paint.
    for (auto* list : {&m_keyboardDevices, &m_mouseDevices, &m_padDevices, &m_headsetDevices})
      for (COstrelUSBDevice* d : *list) {
        if (uMsg == WM_PAINT) d->TickUnseenPreview();
        else d->SetWindowShown(wParam != 0);
      }
  }
  // isFirst is 1 while the window is minimized or hidden in the tray, which keeps the editors from
  // being placed by the moves Windows makes then.
  if ((uMsg == WM_MOVE || uMsg == WM_CLOSE) && isFirst == 0) PlaceScreenEditors();
  if (uMsg == WM_MOUSELEAVE) {
    DebugTrace(L"CMainWnd: WM_MOUSELEAVE\n");
    if (!ActiveWindowIsOrBelongsTo(m_hWnd)) m_windowActive = 0;
    // An active window keeps its devices active when the mouse leaves; an inactive one has them
    // active only while the mouse hovers over it.
    if (m_windowActive == 0) {
      m_devicesActive = 0;
      SetLightFlagAll(0);
    }
  }
  if (uMsg == WM_MOUSEHOVER) {
    DebugTrace(L"CMainWnd: WM_MOUSEHOVER\n");
    if (m_windowActive == 0) {
      m_devicesActive = 1;
      SetLightFlagAll(1);
    }
  }
  if (uMsg == WM_MOUSEWHEEL && m_setBtn) m_setBtn->SetFocus();
  if (IsMessage(uMsg, UWM_SHOW_INSTANCE_MSG)) {
    DebugTrace(L"UWM_SHOW_INSTANCE_MSG " + std::to_wstring(wParam) + L" " + std::to_wstring(lParam) + L"\n");
    BringToFront(0);
  }
  // Posted, so this window does not wait for the settings window to deal with it.
  if (IsMessage(uMsg, UWM_UPDATE_STATE_MSG) && m_hSetWnd) ::PostMessageW(m_hSetWnd, uMsg, wParam, lParam);
  if (IsMessage(uMsg, UWM_LIGHT_CONTROL_REQUEST_MSG) && wParam == 1) {
    CControlUI* status = m_pm.FindControl(_T("control_light_status"));
    // Another lParam leaves the stored choice and the label as they are; the devices are then just
    // sent the current value again.
    if (lParam == 0 || lParam == 1) {
      m_lightControl = static_cast<int>(lParam);
      if (status) status->SetText(lParam ? L"控制灯光" : L"不控制灯光");
    }
    SetLightControlAll(m_lightControl);
  }
  if (IsMessage(uMsg, UWM_EXPORT_LIGHT_MSG)) ExportLightTable();
  if (uMsg == WM_DESTROY) {
    DebugTrace(L"CMainWnd: WM_DESTROY\n");
    // Set before the threads are stopped, and the threads are stopped before the devices are
    // detached, so the flag is already up through the whole teardown.
    m_destroying = true;
    StopThreads();
    // No device thread or transfer outlives the control tree that holds the devices.
    DetachAllDevices();
    // Cleared only while it still names this window, so another window's handle is not wiped.
    if (g_hMainWnd == m_hWnd) g_hMainWnd = nullptr;
    bHandled = TRUE;
    return 0;
  }
  if (uMsg == WM_POWERBROADCAST) {
    if (wParam == PBT_APMRESUMEAUTOMATIC) {
      g_bPowerActive = 1;
      SetLightControlAll(m_lightControl);
    } else if (wParam == PBT_APMSUSPEND) {
      // Suspending sends 0 to the devices without touching m_lightControl, so the resume branch
      // can send the user's choice again.
      g_bPowerActive = 0;
      SetLightControlAll(0);
    }
  }
  // A device entry is claimed or freed by the hot-plug thread whether or not the system sleeps:
  // arrival and removal are served while suspended too.
  if (uMsg == UWM_DEVICE_ARRIVED) {
    bHandled = TRUE;
    return OnDeviceArrived(wParam, lParam);
  }
  if (uMsg == UWM_DEVICE_REMOVED) {
    bHandled = TRUE;
    return OnDeviceRemoved(wParam, lParam);
  }
  if (uMsg == UWM_DEVICE_ACCESS_DENIED) {
    bHandled = TRUE;
    OnDeviceAccessDenied();
    return 0;
  }
  // While suspended, everything below is dropped. A WM_TIMER dropped here is not lost: its timer
  // is killed only in OnTimer, so it keeps firing and is served after the resume.
  if (g_bPowerActive == 0) return 0;

  // Hook and game messages.
  if (IsMessage(uMsg, WM_HOOK_KEY_SINGLEKEY_MSG)) {
    OnHookSingleKey(wParam, lParam);
  } else if (IsMessage(uMsg, WM_HOOK_KEY_KBMACRO_MSG)) {
    OnHookKbMacro(wParam, lParam);
  } else if (IsMessage(uMsg, WM_HOOK_KEY_KBMACROLATER_MSG)) {
    OnHookKbMacroLater(wParam, lParam);
  } else if (IsMessage(uMsg, WM_HOOK_KEY_KBMACROPREVIOUS_MSG)) {
    OnHookKbMacroPrevious(wParam, lParam);
  } else if (IsMessage(uMsg, WM_HOOK_KEY_KBMACROSINGLE_MSG)) {
    OnHookKbMacroSingle(wParam, lParam);
  } else if (IsMessage(uMsg, WM_HOOK_KEY_MSMACRO_MSG)) {
    DebugTrace(L"WM_HOOK_KEY_MSMACRO_MSG\n");
    OnHookMsMacro(wParam, lParam);
  } else if (IsMessage(uMsg, WM_HOOK_KEY_MSMACROLATER_MSG)) {
    OnHookMsMacroLater(wParam, lParam);
  } else if (IsMessage(uMsg, WM_HOOK_KEY_MSMACROPREVIOUS_MSG)) {
    OnHookMsMacroPrevious(wParam, lParam);
  } else if (IsMessage(uMsg, WM_HOOK_KEY_MSMACROSINGLE_MSG)) {
    OnHookMsMacroSingle(wParam, lParam);
  } else if (IsMessage(uMsg, Game_Start) || IsMessage(uMsg, Game_End) || IsMessage(uMsg, Game_Kill) || IsMessage(uMsg, Game_Death)) {
    // The four game messages share one handler, which is not told which of them came: it tells
    // events apart by wParam and takes the light mode from lParam.
    OnGameEvent(wParam, lParam);
  }

  switch (uMsg) {
    case UWM_KEYBOARD_SCREEN_DRAW:
      OnKeyboardScreenDraw(wParam, lParam);
      break;
    case UWM_SCREEN_UNDO_ENABLE:
      OnScreenUndoEnable();
      break;
    case UWM_SCREEN_VIEW_UPDATE:
      OnScreenViewUpdate();
      break;
    case UWM_TRAY_ICON:
      OnTrayIcon(lParam);
      break;
    case UWM_HOOK_SWITCH:
      OnHookSwitch(wParam);
      break;
    case UWM_MENU_CLICK: {
      // The message carries a heap object that is freed here. The name is copied out first because
      // it is still needed after the object is gone; a null pointer is passed over.
      if (auto* cmd = reinterpret_cast<MenuCmd*>(wParam)) {
        const CDuiString name = cmd->szName;
        CPaintManagerUI::DeletePtr(cmd);
        if (name == _T("exit")) {
          RequestExit();
        } else {
          OnMenuCommand(name);
        }
      }
      bHandled = TRUE;
      return 0;
    }
    case UWM_DPI_NOTE:
      DebugTrace(L"UWM_DPI_NOTE\n");
      break;
    case UWM_SHOW_SETTING_PROGRESS:
      if (CControlUI* c = m_pm.FindControl(_T("setting_progress"))) c->SetVisible(true);
      break;
    // Both messages apply the language to the window in the same way; they differ only in the flag
    // given to the devices, true for UWM_LANGUAGE_CHANGED and false for UWM_LANGUAGE_APPLY.
    case UWM_LANGUAGE_CHANGED:
    case UWM_LANGUAGE_APPLY: {
      const int index = static_cast<int>(wParam);
      ApplyLanguage(index);
      // An index that names no language of the file changed nothing: the devices keep theirs.
      if (index == m_languageIndex) ApplyLanguageToDevices(index, uMsg == UWM_LANGUAGE_CHANGED);
      break;
    }
    case UWM_OPEN_SETTINGS:
      ShowSetWnd(1);
      break;
    case UWM_UPDATE_NOTICE_CLEAR:
      if (auto* btn = dynamic_cast<CButtonUI*>(m_setBtn)) btn->SetForeImage(_T(""));
      break;
    case UWM_SETWND_FORWARD:
      // Sent rather than posted: this window waits until the settings window has dealt with it.
      if (m_hSetWnd) ::SendMessageW(m_hSetWnd, uMsg, 0, 0);
      break;
    case UWM_WIRELESS_MODE_RESULT:
      OnWirelessModeResult(wParam, lParam);
      break;
    case UWM_SHOW_SCREEN_EDITOR:
      ShowScreenEditor();
      ShowScreenFunctionPage();
      break;
    case UWM_FIRMWARE_UPDATE_REQUEST:
      RequestFirmwareUpdate(wParam, lParam);
      break;
    case UWM_START_KEEPALIVE:
      ::SetTimer(m_hWnd, TIMER_KEEPALIVE, kMainKeepAliveMs, nullptr);
      break;
    case WM_TIMER:
      OnTimer(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SIZING:
      // OnSizing edits the rectangle in place; marking the message handled makes its result the
      // answer to Windows, which then uses the changed rectangle.
      bHandled = TRUE;
      return OnSizing(wParam, reinterpret_cast<RECT*>(lParam));
    case WM_DPICHANGED: {
      // The new DPI and its assets are set before the window takes the rectangle Windows suggests.
      // CenterWindow then replaces the suggested position, so what remains of the rectangle is its
      // size. m_dpi and m_userDpi are not changed here.
      m_pm.SetDPI(LOWORD(wParam));
      m_pm.ResetDPIAssets();
      if (const RECT* rc = reinterpret_cast<const RECT*>(lParam)) {
        ::SetWindowPos(m_hWnd, nullptr, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      }
      CenterWindow();
      if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
      DebugTrace(L"WM_DPICHANGED " + std::to_wstring(LOWORD(wParam)) + L"\n");
      break;
    }
    case WM_COPYDATA:
      return OnCopyData(wParam, lParam);
    case WM_DISPLAYCHANGE:
      DebugTrace(L"WM_DISPLAYCHANGE\n");
      m_displayChanged = 1;
      OnDisplayChange(wParam, lParam);
      break;
    default:
      break;
  }
  return 0;
}

// Windows timers repeat until killed, so each case kills its timer before the work. This makes
// them one-shot, and no second tick can come in should the work pump messages.
LRESULT CMainWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&) {
  const UINT_PTR id = wParam;
  switch (id) {
    case TIMER_AFTER_INIT:
      ::KillTimer(m_hWnd, id);
      RestoreWindow();
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      StartAudioRecorder();
      break;
    case TIMER_KEEPALIVE:
      ::KillTimer(m_hWnd, id);
      // The timer is armed again only after the work, so a slow keep-alive lengthens the gap
      // instead of piling up ticks.
      KeepAliveCurrentKeyboard();
      ::SetTimer(m_hWnd, TIMER_KEEPALIVE, kMainKeepAliveMs, nullptr);
      break;
    // Armed by a right click on the tray icon. A second click before it fires restarts the same
    // timer, so one menu opens.
    case TIMER_TRAY_MENU:
      ::KillTimer(m_hWnd, id);
      ShowTrayMenu();
      break;
    case TIMER_APPLY_PROFILE:
      ::KillTimer(m_hWnd, id);
      ApplySelectedProfile();
      break;
    case TIMER_MACRO_REFRESH:
      ::KillTimer(m_hWnd, id);
      StopMacroRecording();
      break;
    case TIMER_GAME_LIGHT:
      ::KillTimer(m_hWnd, id);
      RestoreLightAfterGame();
      break;
    default:
      break;
  }
  return 0;
}

// Takes the tray icon away while the window still exists and ends the message loop. bHandled stays
// FALSE so that the normal destruction goes on.
LRESULT CMainWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  RemoveObserver();  // no skin change reaches a window that is gone
  m_trayIcon.DeleteTrayIcon();
  ::PostQuitMessage(0);
  bHandled = FALSE;
  return 0;
}

LRESULT CMainWnd::OnGetMinMaxInfo(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  // Counted as handled with the limits left as Windows filled them in; the range of a frame drag
  // is kept by the clamp in DpiForFrameDrag instead.
  bHandled = TRUE;
  return 0;
}

LRESULT CMainWnd::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT CMainWnd::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT CMainWnd::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT CMainWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Windows uses the low four bits of the command for itself, so they must be masked off before
  // comparing: 0xF063 is read as SC_CLOSE, which is 0xF060.
  const WPARAM cmd = wParam & 0xFFF0;
  if (cmd == SC_CLOSE) {
    // The window manager's close: to the tray like the close button, or, with no tray to come
    // back from, the end of the program.
    CloseToTrayOrExit();
    bHandled = TRUE;
    return 0;
  }
  if (cmd == SC_MINIMIZE) {
    CControlUI* noDevice = m_pm.FindControl(_T("No_device_Link"));
    // With the no-device page visible the editors are left alone. isFirst becomes 1 in both cases,
    // which also lets the next SC_RESTORE into its branch.
    if (!noDevice || !noDevice->IsVisible()) HideScreenEditors();
    isFirst = 1;
    WriteLog("OnSysCommand>SC_MINIMIZE>isFirst = true;");
  } else if (cmd == SC_RESTORE && isFirst == 1 && g_screenPageShown == 1) {
    // Reached only after a minimize or hide and with the screen page shown; otherwise isFirst
    // keeps its value and the editors are not brought up.
    g_screenFramesChanged = 0;
    CControlUI* noDevice = m_pm.FindControl(_T("No_device_Link"));
    if (!noDevice || !noDevice->IsVisible()) ShowScreenEditor();
    isFirst = 0;
    WriteLog("OnSysCommand>SC_RESTORE>isFirst = false;");
  }
  // Minimizing and restoring themselves are done by the base class; the code above only looks
  // after the editors.
  bHandled = FALSE;
  return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

void CMainWnd::CloseToTrayOrExit() {
  // Without a host for the tray icon a hidden window could not be brought back, so closing then
  // means exiting.
  if (!m_trayIcon.HostPresent()) {
    RequestExit();
    return;
  }
  CloseSubWindows();
  ::ShowWindow(m_hWnd, SW_HIDE);
  // The devices learn that the window is out of sight; OnTrayIcon and BringToFront take this back
  // with SetMinimized(0).
  for (auto* d : m_mouseDevices) d->SetMinimized(1);
  for (auto* d : m_keyboardDevices) d->SetMinimized(1);
  HideScreenEditors();
  isFirst = 1;
  WriteLog("OnLClick>closebtn>isFirst = true");
}

void CMainWnd::RequestExit() {
  // The progress window's handle stands for a running upload. The request is only noted then, and
  // since the flag is cleared further down, a repeated request does no harm.
  if (ProgressWindowHandle()) {
    // A screen upload is running: no device object may go while its worker runs.
    m_exitPending = true;
    DebugTrace(L"exit requested during an upload: carried out when it has ended\n");
    return;
  }
  m_exitPending = false;
  CloseSubWindows();
  // The editors go before Close, which leads to WM_DESTROY and the detaching of the devices.
  DestroyScreenEditors();
  Close(0);
}

void CMainWnd::CarryOutPendingExit() {
  // Goes through RequestExit again rather than closing directly, so an upload that is running at
  // this moment puts the exit off once more.
  if (m_exitPending) RequestExit();
}

// Tray ---------------------------------------------------------------------------------------

void CMainWnd::OnTrayIcon(LPARAM mouseMessage) {
  // Hiding or showing the window closes its sub-windows, the progress window among them, so tray
  // clicks are ignored during an upload.
  if (ProgressWindowHandle()) return;
  if (mouseMessage == WM_LBUTTONDOWN) {
    HideScreenEditors();
    // Button down prepares button up: with isFirst at 1, the SC_RESTORE sent there can bring the
    // screen editors back through OnSysCommand.
    isFirst = 1;
    WriteLog("uIconMsg == WM_LBUTTONDOWN>isFirst = true;");
  } else if (mouseMessage == WM_LBUTTONUP) {
    ShowNoDeviceWhenNoTab();
    // Read before anything is shown or closed, since it decides the direction of the toggle. A
    // minimized window counts as not visible, so a click brings it up.
    const bool visible = ::IsWindowVisible(m_hWnd) && !::IsIconic(m_hWnd);
    CloseSubWindows();
    ::ShowWindow(m_hWnd, visible ? SW_HIDE : SW_SHOW);
    if (visible) {
      for (auto* d : m_mouseDevices) d->SetMinimized(1);
      for (auto* d : m_keyboardDevices) d->SetMinimized(1);
      return;
    }
    RestoreWindow();
    PlaceScreenEditors();
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    for (auto* d : m_mouseDevices) d->SetMinimized(0);
    for (auto* d : m_keyboardDevices) d->SetMinimized(0);
    if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
    m_pm.NeedUpdate();
  } else if (mouseMessage == WM_RBUTTONUP) {
    ::SetTimer(m_hWnd, TIMER_TRAY_MENU, kTrayMenuMs, nullptr);
  }
}

// Both measures must exceed a step's limits. 2560 x 1440 gives 144, 2048 x 1152 gives 120, 1920 x
// 1080 gives 96 and 1366 x 768 gives 72; a wide 2560 x 1080 stays at 96 because of its height.
int TrayMenuDpi(int monitorWidth, int monitorHeight) {
  if (monitorWidth > 1920 && monitorHeight > 1080) return monitorWidth >= 2176 && monitorHeight > 1350 ? 144 : 120;
  return monitorWidth > 1450 && monitorHeight > 900 ? 96 : 72;
}

int TrayMenuDpiOfMonitor(HMONITOR monitor) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  RECT area{};
  // If the monitor cannot be queried, the work area stands in for it; if that fails too, the area
  // stays empty and the result is 72.
  if (::GetMonitorInfoW(monitor, &mi)) {
    area = mi.rcMonitor;
  } else {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  return TrayMenuDpi(area.right - area.left, area.bottom - area.top);
}

// Moves one coordinate of the point clear of the task bar and leaves the other at the cursor. The
// bar's side follows from its corner and shape: a bar from (0, 0) to (1920, 40) is on top and
// gives y = 41, one starting at (0, 1040) is at the bottom and gives y = 1020, and one starting at
// (1860, 0) is on the right and gives x = 1859.
void GetTaskbarEdge(POINT& point, DWORD& alignment) {
  HWND bar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
  RECT r{};
  // Without a task bar the point and the alignment stay as they are.
  if (!bar || !::GetWindowRect(bar, &r)) return;
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  if (r.left == 0 && r.top == 0) {
    if (h < w) {
      point.y = h + 1;
      alignment = 12;
    } else if (h > w) {
      point.x = w + 1;
      alignment = 18;
    }
  }
  if (r.left == 0 && r.top > 0) {
    point.y = r.top - 20;
    alignment = 24;
  } else if (r.left > 0 && r.top == 0) {
    point.x = r.left - 1;
    alignment = 24;
  }
}

void CMainWnd::ShowTrayMenu() {
  // The window owns one tray menu at a time. The former one is deleted only when the next is
  // opened; on the first call the pointer may be null, which delete accepts.
  delete m_trayMenu;
  m_trayMenu = new CMenuWnd;
  POINT pt{};
  ::GetCursorPos(&pt);
  // This alignment holds unless GetTaskbarEdge finds the bar at an edge it knows.
  DWORD alignment = 6;
  GetTaskbarEdge(pt, alignment);
  const int dpi = TrayMenuDpiOfMonitor(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST));
  // The menu takes a scale of its own from the monitor's size instead of sharing the main
  // window's, and must have it before Init builds its contents.
  m_trayMenu->SetShareDPI(false);
  m_trayMenu->SetYouSelfDpi(dpi);
  m_trayMenu->Init(nullptr, STRINGorID(_T("menu.xml")), pt, &m_pm, nullptr, alignment);
}

void CMainWnd::ShowMacroActionMenu(TNotifyUI&) {
  delete m_macroActionMenu;
  m_macroActionMenu = new CMenuWnd;
  POINT pt{};
  ::GetCursorPos(&pt);
  // Unlike the tray menu, this one sets no scale of its own and opens right at the cursor,
  // whatever the task bar's place.
  m_macroActionMenu->Init(nullptr, STRINGorID(_T("XML/Menus/macro_action_menu.xml")), pt, &m_pm, nullptr, 6);
}

void CMainWnd::OnMenuCommand(const CDuiString& name) {
  // The recording mode for items that leave it open: 2 when the current device has the fixed-time
  // option checked, otherwise 1, also when there is no device.
  int mode = 1;
  if (COstrelUSBDevice* d = GetCurrentDevice()) {
    if (IsMacroFixedTimeChecked(d)) mode = 2;
  }
  struct Recording {
    LPCTSTR item;
    int recordMode;  // 0: the fixed-time option decides
    int hookMode;
  };
  static const Recording kRecordings[] = {
      {_T("redio_previous_record_time"), 0, 8}, {_T("redio_previous_constant_time"), 2, 8},
      {_T("redio_previous_ignore_time"), 3, 8}, {_T("redio_later_record_time"), 0, 16},
      {_T("redio_later_constant_time"), 2, 16}, {_T("redio_later_ignore_time"), 3, 16},
      {_T("macro_action_edit"), 3, 32}};
  for (const auto& r : kRecordings) {
    if (name.CompareNoCase(r.item) == 0) {
      // With the fixed-time option checked, redio_later_record_time starts (2, 16), without it (1,
      // 16); redio_later_ignore_time starts (3, 16) either way.
      StartMacroRecording(r.recordMode ? r.recordMode : mode, r.hookMode);
      return;
    }
  }
  // Each prefix yields three items: left_down and left_up insert one event, left_click inserts
  // down and then up. A new button needs only a row in the table.
  struct Button {
    LPCTSTR prefix;
    void (CMainWnd::*down)();
    void (CMainWnd::*up)();
  };
  static const Button kButtons[] = {
      {_T("left"), &CMainWnd::InsertLeftButtonDown, &CMainWnd::InsertLeftButtonUp},
      {_T("middle"), &CMainWnd::InsertMiddleButtonDown, &CMainWnd::InsertMiddleButtonUp},
      {_T("right"), &CMainWnd::InsertRightButtonDown, &CMainWnd::InsertRightButtonUp},
      {_T("forward"), &CMainWnd::InsertForwardButtonDown, &CMainWnd::InsertForwardButtonUp},
      {_T("back"), &CMainWnd::InsertBackButtonDown, &CMainWnd::InsertBackButtonUp}};
  for (const auto& b : kButtons) {
    const CDuiString prefix = CDuiString(b.prefix) + _T("_");
    bool handled = true;
    if (name.CompareNoCase(prefix + _T("down")) == 0) {
      (this->*b.down)();
    } else if (name.CompareNoCase(prefix + _T("up")) == 0) {
      (this->*b.up)();
    } else if (name.CompareNoCase(prefix + _T("click")) == 0) {
      (this->*b.down)();
      (this->*b.up)();
    } else {
      handled = false;
    }
    // The macro is saved once per item, so a click's two events are stored together; a name that
    // fits no button goes on to the tests below.
    if (handled) {
      SaveMacro();
      return;
    }
  }
  if (name.CompareNoCase(_T("about_menu")) == 0) {
    ShowAboutWnd();
  } else if (name.CompareNoCase(_T("setwnd_menu")) == 0) {
    ShowSetWnd(1);
  }
}

void CMainWnd::OnSelectEnd(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const CDuiString sender = msg.pSender->GetName();
  if (sender == _T("device_key_light")) {
    OnKeyboardLightSelectionEnd(msg);
  } else if (sender == _T("mouse_device_key_light")) {
    OnMouseLightSelectionEnd(msg);
  }
}

// Showing and restoring ----------------------------------------------------------------------

void CMainWnd::ShowNoDeviceWhenNoTab() {
  if (CControlUI* noDevice = m_pm.FindControl(_T("No_device_Link"))) noDevice->SetVisible(CountShownDeviceTabs() == 0);
}

// Raising through the topmost band needs no pause between its two steps here: the window is
// raised at the first.
void CMainWnd::BringToFront(int) {
  // Must come before SC_RESTORE is sent, because OnSysCommand reads this page's visibility to
  // decide whether the screen editors appear.
  ShowNoDeviceWhenNoTab();
  for (auto* d : m_mouseDevices) d->SetMinimized(0);
  for (auto* d : m_keyboardDevices) d->SetMinimized(0);
  ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CMainWnd::RestoreWindow() {
  // Remembered first because SC_RESTORE may show the window. The ShowWindow at the end uses it to
  // hide the window again, so a display change does not make a window in the tray pop up.
  const bool visible = ::IsWindowVisible(m_hWnd) && !::IsIconic(m_hWnd);
  if (!visible) ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  // 0 means that no frame drag has chosen a scale; m_dpi then keeps its value and the window its
  // size.
  if (m_userDpi > 0) m_dpi = m_userDpi;
  CPaintManagerUI::SetAllDPI(m_dpi);
  // The scale a frame drag chose comes back with the size that drag gave the window: its
  // contents, drawn at that scale, would not fit the size of another one.
  if (m_userDpi > 0) {
    const SIZE size = WindowSizeForDpi(m_userDpi);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Centred only after the size is final, and the editors are placed last, when the window has its
  // position.
  CenterWindow();
  ::ShowWindow(m_hWnd, visible ? SW_SHOW : SW_HIDE);
  PlaceScreenEditors();
}

void CMainWnd::CloseSubWindows() {
  // SendMessage returns only when the window has processed the close, so the caller can go on with
  // hiding or exiting. IsWindow skips handles whose window is already gone.
  for (HWND h : {m_hSetWnd, m_hAboutWnd, m_hColorWnd, m_hMusicWnd})
    if (h && ::IsWindow(h)) ::SendMessageW(h, WM_CLOSE, 0, 0);
  CloseMessageBoxes();
  if (HWND progress = ProgressWindowHandle()) ::SendMessageW(progress, WM_CLOSE, 0, 0);
}

void CMainWnd::OnDisplayChange(WPARAM, LPARAM) { RestoreWindow(); }

// DPI ----------------------------------------------------------------------------------------

int DpiForFrameDrag(int edge, int proposedWidth, int proposedHeight, int currentWidth, int currentHeight) {
  // -1 when either measure shrinks, even if the other grows, 1 when the window only grows, and 0
  // for an unchanged size, which the caller takes as no new scale.
  int direction = 0;
  if (proposedWidth != currentWidth || proposedHeight != currentHeight)
    direction = (proposedWidth < currentWidth || proposedHeight < currentHeight) ? -1 : 1;
  if (direction == 0) return 0;
  // The DPI each measure alone would ask for. Widening 1000 x 640 to 1100 x 640 gives 105.6 and
  // 96; the larger one, rounded to 106 and then to a multiple of 4, becomes 108, a window of 1125
  // x 720.
  const float dW = static_cast<float>(proposedWidth) * 96.0f / kDesignWidth;
  const float dH = static_cast<float>(proposedHeight) * 96.0f / kDesignHeight;
  float d = std::max(dW, dH);
  // Dragging a side changes one measure only. When shrinking, the larger value would belong to the
  // measure that did not move and hold the window at its size, so the smaller is taken: 900 x 640
  // gives 86.4 and 96, and the result is 88. Corners keep the larger.
  const bool sideEdge = edge == 1 || edge == 2 || edge == 3 || edge == 6;
  if (sideEdge && direction < 0) d = std::min(dW, dH);
  int n = static_cast<int>(d + 0.5f);
  // Rounds to the nearest multiple of 4, halves upwards: 85 becomes 84, 86 becomes 88. ReadUserDpi
  // relies on this when it checks a stored value.
  const int r = n % 4;
  n = r >= 2 ? n - r + 4 : n - r;
  return std::clamp(n, kMinDpi, kMaxDpi);
}

LRESULT CMainWnd::OnSizing(WPARAM edge, RECT* proposed) {
  if (!proposed) return 1;
  RECT current{};
  ::GetWindowRect(m_hWnd, &current);
  const int w = current.right - current.left;
  const int h = current.bottom - current.top;
  const int n = DpiForFrameDrag(static_cast<int>(edge), proposed->right - proposed->left,
                                proposed->bottom - proposed->top, w, h);
  if (n == 0) {
    // Writes the current size back into the proposal, so the frame does not leave the design's
    // proportions.
    proposed->right = proposed->left + w;
    proposed->bottom = proposed->top + h;
    return 1;
  }
  CPaintManagerUI::SetAllDPI(n);
  // The size comes from the rounded scale and not from the mouse, so the frame moves in steps and
  // fits contents drawn at that scale.
  const SIZE size = WindowSizeForDpi(n);
  wchar_t line[96];
  std::swprintf(line, 96, L"current dpi:%d,curWidth:%d,curHeight:%d\r\n", n, static_cast<int>(size.cx),
                static_cast<int>(size.cy));
  DebugTrace(line);
  proposed->right = proposed->left + size.cx;
  proposed->bottom = proposed->top + size.cy;
  m_dpi = n;
  // Setting m_userDpi marks the scale as the user's choice, which RestoreWindow then prefers; the
  // registry carries it to the next start.
  m_userDpi = n;
  WriteUserDpi(n);
  return 1;
}

void CMainWnd::ReadUserDpi() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, ProductRegistryKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  // The size passed in limits the read to four bytes, so a longer value fails. The type is checked
  // as well, since four bytes of another type would otherwise pass for a number.
  if (::RegQueryValueExW(key, L"USERDEF_DPI", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD) {
    value = 0;
  }
  ::RegCloseKey(key);
  // Only a scale that a frame drag gives is taken; anything else was edited by hand or damaged
  // and counts as no choice.
  if (value != 0 && (value < kMinDpi || value > kMaxDpi || value % 4 != 0)) {
    DebugTrace(L"USERDEF_DPI is no scale of the window, ignored: " + std::to_wstring(value) + L"\n");
    value = 0;
  }
  m_userDpi = static_cast<int>(value);
}

void CMainWnd::WriteUserDpi(int dpi) {
  HKEY key = nullptr;
  // Opens the key but does not create it. If that fails, the chosen scale holds only for this run.
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, ProductRegistryKey().c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  const DWORD value = static_cast<DWORD>(dpi);
  ::RegSetValueExW(key, L"USERDEF_DPI", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  ::RegCloseKey(key);
}

// Light control and game events ------------------------------------------------------------

void CMainWnd::SetLightControlAll(int flag) {
  // Passes the flag on without storing it, so a caller can switch the devices off for a while and
  // m_lightControl still holds the choice to return to.
  for (auto* d : m_mouseDevices) d->SetLightControl(flag);
  for (auto* d : m_padDevices) d->SetLightControl(flag);
  for (auto* d : m_keyboardDevices) d->SetLightControl(flag);
}

void CMainWnd::SetLightFlagAll(int flag) {
  for (auto* d : m_mouseDevices) d->SetWindowActive(flag);
  for (auto* d : m_padDevices) d->SetWindowActive(flag);
  for (auto* d : m_keyboardDevices) d->SetWindowActive(flag);
}

namespace {

void ApplyGameLight(COstrelUSBDevice* d, const LightInfo& li) {
  // The new light data must be in the device before the profile is saved and applied and the
  // settings are written.
  d->SetLightInfo(li);
  d->SaveProfile();
  d->ApplyProfile();
  d->WriteSettings(0, 0, 1, g_screenWidth, g_screenHeight);
}

}  // namespace

bool CMainWnd::IsDeviceListed(COstrelUSBDevice* device) const {
  // Compares pointers and never follows them, so it may be asked about a device that has been
  // deleted.
  for (const auto* list : {&m_keyboardDevices, &m_mouseDevices, &m_padDevices, &m_headsetDevices})
    if (std::find(list->begin(), list->end(), device) != list->end()) return true;
  return false;
}

void CMainWnd::OnGameEvent(WPARAM wParam, LPARAM lParam) {
  COstrelUSBDevice* d = GetCurrentDevice();
  if (!d) return;
  // The mode must be one of the device's light modes.
  if (lParam < 0 || static_cast<std::size_t>(lParam) >= d->GetLightModeCodes().size()) {
    DebugTrace(L"game event with light mode " + std::to_wstring(lParam) + L" ignored\n");
    return;
  }
  const BYTE mode = static_cast<BYTE>(lParam);
  d->GetCommandLink().SetSyncFlag(FALSE);
  if (CLightControlUI* page = d->GetLightControlPage()) page->SelectMode(mode);
  LightInfo li = d->GetLightInfo();
  // The first event of an episode remembers the device and its mode; later ones keep them.
  if (!m_gameEpisode || m_gameDevice != d) {
    m_gameEpisode = true;
    m_gameDevice = d;
    // A current mode of 0 or above 20 is remembered as 1, others as they are: 7 stays 7, 25
    // becomes 1. The value travels inside li to the device, where RestoreLightAfterGame reads it.
    li.OldLedmode = (li.SelectItem == 0 || li.SelectItem > 20) ? 1 : li.SelectItem;
  }
  // Events above 2 do not write the mode to the device. Every accepted event restarts the timer,
  // so the return to the old light counts from the last one.
  if (wParam <= 2) {
    li.SelectItem = mode;
    ApplyGameLight(d, li);
  }
  ::SetTimer(m_hWnd, TIMER_GAME_LIGHT, kGameLightMs, nullptr);
}

void CMainWnd::RestoreLightAfterGame() {
  COstrelUSBDevice* d = m_gameDevice;
  // The episode is closed before any early return, so the next event starts a fresh one even if
  // the device is gone.
  m_gameEpisode = false;
  m_gameDevice = nullptr;
  // The device may have been unplugged while the timer ran, so the pointer is used only if a list
  // still holds it.
  if (!d || !IsDeviceListed(d)) return;
  d->GetCommandLink().SetSyncFlag(FALSE);
  LightInfo li = d->GetLightInfo();
  if (CLightControlUI* page = d->GetLightControlPage()) page->SelectMode(li.OldLedmode);
  li.SelectItem = li.OldLedmode;
  ApplyGameLight(d, li);
}
