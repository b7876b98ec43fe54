/*
 * Brings the process up step by step, runs the message loop and takes everything down again.
 * RunProgram holds the order and the exit codes, while RealStartupSystem carries out each step and
 * keeps the handles and pointers that the matching undo step needs. A step that fails early undoes
 * what was set up before it and returns; from the user data folder check onwards, failures set the
 * code and fall through to the common shutdown.
 */
#include "app/startup.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/control_classes.h"
#include "app/data_folders.h"
#include "app/main_wnd.h"
#include "crashdump/crash_dump.h"
#include "device_core/trace_log.h"
#include "pages/msg_wnd.h"
#include "platform/dui/dui.h"
#include "platform/win/winpower.h"
#include "platform/win/winsession.h"

using namespace DuiLib;

int RunProgram(IStartupSystem& s) {
  s.SetInstance(nullptr);
  s.LoadPrivateFont();  // the program runs without it as well
  if (!s.InitializeCom()) {
    s.UnloadPrivateFont();
    return 0;
  }
  if (!s.CreateCrashDump()) {
    s.UninitializeCom();
    s.UnloadPrivateFont();
    return 1;
  }
  // The message has to be registered before the lock is tried, because a second instance
  // broadcasts it straight away.
  s.RegisterShowMessage();
  if (!s.TakeInstanceLock()) {
    s.BroadcastShow();
    s.FreeCrashDump();
    s.UninitializeCom();
    s.UnloadPrivateFont();
    return 0;
  }
  s.EnsureRegistryKey();
  s.WriteStartLog();
  s.LoadFontFolder();
  s.SetUiInstance();
  s.LoadSkinResources();
  s.RegisterGuidMessages();
  int code = 0;
  // The font, skin and registry steps are already done here, so a failure skips the window and
  // session services but still passes through the releases below.
  if (!s.CheckUserDataFolder()) {
    code = 1;
  } else {
    s.StartSessionServices();
    if (!s.CreateMainWindow()) {
      code = 1;
    } else {
      s.RunMessageLoop();
    }
    // Also runs after a failed CreateMainWindow, which can leave an allocated window object behind
    // for this step to delete.
    s.DeleteMainWindow();
    s.StopSessionServices();
  }
  s.ReleaseResources();
  s.FreeCrashDump();
  s.UninitializeCom();
  // Given up after the window and resources have gone, so a program started during shutdown still
  // counts as a second instance.
  s.ReleaseInstanceLock();
  s.UnloadPrivateFont();
  return code;
}

// CPrivateFont ---------------------------------------------------------------------------------

CPrivateFont::CPrivateFont() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring exe(path, n);
  const auto slash = exe.find_last_of(L'/');
  // Cuts after the last slash and keeps it: "/opt/demo/run" has it at index 9 and gives
  // "/opt/demo/". Without a slash the folder is empty, and Load's path is then relative to the
  // current directory.
  m_folder = slash == std::wstring::npos ? std::wstring() : exe.substr(0, slash + 1);
  if (m_folder.size() > MAX_PATH - 1) m_folder.resize(MAX_PATH - 1);
}

bool CPrivateFont::Load(const wchar_t* relativePath) {
  if (!relativePath) return false;
  std::ifstream in(platform::ToUtf8(m_folder + relativePath), std::ios::binary);
  if (!in) return false;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  DWORD count = 0;
  m_font = AddFontMemResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &count);
  return m_font != nullptr;
}

void CPrivateFont::Unload() {
  if (m_font) RemoveFontMemResourceEx(m_font);
  // Clearing the handle makes a repeated Unload do nothing.
  m_font = nullptr;
}

// RealStartupSystem ----------------------------------------------------------------------------

RealStartupSystem::RealStartupSystem(HINSTANCE instance) : m_instance(instance), m_uiThread(GetCurrentThreadId()) {}

// Covers a run that never reached DeleteMainWindow; that step nulls the pointer, so the window is
// not deleted twice.
RealStartupSystem::~RealStartupSystem() { delete m_window; }

// The argument is ignored in favour of the handle given to the constructor; RunProgram passes
// null.
void RealStartupSystem::SetInstance(HINSTANCE) { g_hInstance = m_instance; }
bool RealStartupSystem::LoadPrivateFont() { return m_font.Load(L"Font/ARIALUNI.TTF"); }
void RealStartupSystem::UnloadPrivateFont() { m_font.Unload(); }

bool RealStartupSystem::InitializeCom() {
  // Only negative results are failures. S_FALSE, meaning COM was already initialised on this
  // thread, is positive, passes, and still needs its CoUninitialize.
  if (::CoInitialize(nullptr) < 0) return false;
  ::OleInitialize(nullptr);
  return true;
}

void RealStartupSystem::UninitializeCom() {
  ::OleUninitialize();
  ::CoUninitialize();
}

bool RealStartupSystem::CreateCrashDump() {
  m_crashDump = ostrel::CreateCrashDump();
  DebugTrace(L"CreateCrashDump\n");
  if (!m_crashDump) {
    DebugTrace(L"CreateCrashDump failed\n");
    std::fputs("The crash-dump library could not be set up.\n", stderr);
    return false;
  }
  m_crashDump->Install(true);
  m_crashDump->SetTag(L"0104");
  return true;
}

void RealStartupSystem::FreeCrashDump() {
  if (!m_crashDump) return;
  // The filter goes first, so that it cannot be called on a freed object.
  m_crashDump->Install(false);
  ostrel::FreeCrashDump(m_crashDump);
  m_crashDump = nullptr;
}

void RealStartupSystem::RegisterShowMessage() {
  const UINT id = RegisterShowInstanceMessage();
  DebugTrace(L"UWM_SHOW_INSTANCE_MSG = " + std::to_wstring(id) + L"\n");
}

bool RealStartupSystem::TakeInstanceLock() {
  m_mutex = ::CreateMutexW(nullptr, TRUE, kProductName);
  // CreateMutexW returns a handle even when the name exists, so the last error tells the cases
  // apart and must be read before another call changes it. If no mutex could be made at all, the
  // lock counts as taken and the program runs on.
  return !(m_mutex && ::GetLastError() == ERROR_ALREADY_EXISTS);
}

void RealStartupSystem::ReleaseInstanceLock() {
  if (m_mutex) ::CloseHandle(m_mutex);
  m_mutex = nullptr;
}

void RealStartupSystem::BroadcastShow() {
  // Posted rather than sent, so this instance can exit without waiting for the recipients.
  DWORD recipients = BSM_APPLICATIONS;
  ::BroadcastSystemMessageW(BSF_POSTMESSAGE, &recipients, UWM_SHOW_INSTANCE_MSG, 0, 1);
}

bool RealStartupSystem::CheckUserDataFolder() {
  if (!GetUserDataFolder().empty()) return true;
  wchar_t base[MAX_PATH] = {};
  ::SHGetSpecialFolderPathW(nullptr, base, CSIDL_LOCAL_APPDATA, FALSE);
  // When no local data folder is reported, the message names the environment variable in place of
  // a path.
  const std::wstring folder = base[0] ? std::wstring(base) + L"/" + kProductName : std::wstring(L"$XDG_DATA_HOME");
  std::fprintf(stderr, "The user data folder %s cannot be used.\n", platform::ToUtf8(folder).c_str());
  const std::wstring text = L"The user data folder cannot be used: " + folder +
                           L"\nSet XDG_DATA_HOME or HOME to a folder of yours that can be written.";
  ShowMessageBox(nullptr, L"", text.c_str(), 96, 0, 0);
  return false;
}

void RealStartupSystem::EnsureRegistryKey() { EnsureProductRegistryKey(); }
void RealStartupSystem::WriteStartLog() { WriteLog("start IDirectXResouceManager::LoadFontFile"); }

void RealStartupSystem::LoadFontFolder() {
  IDirectXResouceManager::GetInstance()->LoadFontFile((m_font.Folder() + L"Font").c_str());
}

void RealStartupSystem::SetUiInstance() { CPaintManagerUI::SetInstance(m_instance); }

void RealStartupSystem::LoadSkinResources() {
  CPaintManagerUI::SetResourceType(1);
  // The path must be set before LoadResource, which looks for "res.xml" below it.
  CPaintManagerUI::SetResourcePath((CPaintManagerUI::GetInstancePath() + _T("skin/")).GetData());
  CResourceManager::GetInstance()->LoadResource(_T("res.xml"), nullptr);
  RegisterControlClasses();
}

// The leading "::" selects the free function; without it the method would call itself without end.
void RealStartupSystem::RegisterGuidMessages() { ::RegisterGuidMessages(); }

void RealStartupSystem::StartSessionServices() {
  platform::StartMessageChannel(MessagesFromOtherPrograms());
  // Copied to a local so that the handler captures the thread id by value and does not depend on
  // this object.
  const DWORD uiThread = m_uiThread;
  // A termination signal ends the program as the tray's "exit" does.
  platform::WatchTerminationSignals([uiThread](int) {
    auto* cmd = new MenuCmd;
    wcscpy(cmd->szName, L"exit");
    // A successful post hands cmd over to the window. With no main window yet, or a failed post,
    // the command is deleted here and WM_QUIT ends the UI thread's message loop instead.
    if (!g_hMainWnd || !::PostMessageW(g_hMainWnd, UWM_MENU_CLICK, reinterpret_cast<WPARAM>(cmd), 0)) {
      delete cmd;
      ::PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    }
  });
  // Sleep and wake of the machine (none without a system bus).
  platform::StartPowerNotices();
}

void RealStartupSystem::StopSessionServices() {
  // Stops the services in the reverse of their starting order.
  platform::StopPowerNotices();
  platform::StopWatchingTerminationSignals();
  platform::StopMessageChannel();
}

bool RealStartupSystem::CreateMainWindow() {
  m_window = new (std::nothrow) CMainWnd;
  if (!m_window) return false;
  const DWORD style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                      WS_MINIMIZEBOX;
  if (!m_window->Create(nullptr, kProductName, style, 0, 0, 0, 800, 572)) {
    std::fputs("The main window could not be created.\n", stderr);
    return false;
  }
  // A window can exist although its skin was not built, which shows as a missing root. The window
  // is destroyed here, but the object stays in m_window for DeleteMainWindow.
  if (!m_window->GetPaintManager()->GetRoot()) {
    std::fprintf(stderr, "The main window's skin could not be built from %s\n",
                 platform::ToUtf8(CPaintManagerUI::GetResourcePath().str()).c_str());
    ::DestroyWindow(m_window->GetHWND());
    return false;
  }
  // Create placed the window at 0, 0, so its final position is set here, once the skin is known to
  // be there.
  m_window->CenterWindow();
  return true;
}

int RealStartupSystem::RunMessageLoop() { return CPaintManagerUI::MessageLoop(); }

void RealStartupSystem::DeleteMainWindow() {
  delete m_window;
  m_window = nullptr;
}

void RealStartupSystem::ReleaseResources() { CResourceManager::GetInstance()->Release(); }
