/*
 * Sets the main window up, runs its worker threads, routes its notifications and applies the
 * chosen language. InitWindow looks up the caption controls and makes the tray icon. The
 * window-init notification then reaches OnWindowInit through Notify, which applies the stored
 * language, builds the found-device list and the default tabs, and only then starts the hot-plug
 * and light-sync workers. Each worker slot pairs a stop event with a parameter block; both must
 * exist before StartSlotThread accepts the slot, and StopThreads frees them after the thread has
 * ended. The language is kept as an id in the registry but used as an index into Language.config
 * everywhere else.
 */
#include "app/main_wnd.h"

#include <string>

#include "app/control_classes.h"
#include "app/data_folders.h"
#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "devices/keyboard_device.h"
#include "platform/win/winsession.h"

using namespace DuiLib;

HINSTANCE g_hInstance = nullptr;
int g_screenWidth = 0;
int g_screenHeight = 0;
std::atomic<BYTE> g_bPowerActive{1};
BYTE isFirst = 0;
BYTE g_screenPageShown = 0;
BYTE g_screenFramesChanged = 0;

namespace {

// The face of the private font; every language uses it.
constexpr wchar_t kFontFace[] = L"Arial Unicode MS";

// The columns run underline, then bold, while AddFont takes bold first, so the fields are passed
// by name. Row {1, 14, true, false} is underlined and not bold; {50, 18, false, true} is the one
// bold row.
struct FontRow {
  int id;
  int size;
  bool underline;
  bool bold;
};
// Window fonts by id; the default font (14) is set between ids 0 and 1.
constexpr FontRow kFonts[] = {{0, 15, false, false}, {1, 14, true, false},  {2, 18, false, false},
                              {3, 30, false, false}, {4, 16, false, false}, {5, 20, false, false},
                              {6, 22, false, false}, {7, 14, false, false}, {8, 12, false, false},
                              {9, 11, false, false}, {10, 10, false, false}, {11, 28, false, false},
                              {50, 18, false, true}};
constexpr int kDefaultFontSize = 14;

}  // namespace

// CMainPage --------------------------------------------------------------------------------

DUI_BEGIN_MESSAGE_MAP(CMainPage, CNotifyPump)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, CMainPage::OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, CMainPage::OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMCLICK, CMainPage::OnItemClick)
DUI_END_MESSAGE_MAP()

void CMainPage::OnClick(TNotifyUI&) {}
void CMainPage::OnSelectChanged(TNotifyUI&) {}
void CMainPage::OnItemClick(TNotifyUI&) {}

// CMainWnd ---------------------------------------------------------------------------------

DUI_BEGIN_MESSAGE_MAP(CMainWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMACTIVATE, CMainWnd::OnItemActivate)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SETFOCUS, CMainWnd::OnControlSetFocus)
DUI_END_MESSAGE_MAP()

CMainWnd::CMainWnd() {
  m_mainPage.SetPaintManager(&m_pm);
  AddVirtualWnd(_T("mainpage"), &m_mainPage);
}

CMainWnd::~CMainWnd() {
  // A window object deleted without its window having been destroyed still ends its workers
  // (before the device lists they walk are emptied).
  StopThreads();
  CMenuWnd::DestroyMenu();
  delete m_trayMenu;
  m_trayMenu = nullptr;
  delete m_macroActionMenu;
  m_macroActionMenu = nullptr;
  RemoveVirtualWnd(_T("mainpage"));
  // The lists hold plain pointers, so emptying them deletes no device object.
  m_mouseDevices.clear();
  m_padDevices.clear();
  m_powerControls.clear();
  m_keyboardDevices.clear();
}

// Element names are matched without regard to case, control classes before layouts, so a name in
// both tables gives the class. A layout name builds its whole control tree with this window's
// paint manager. Null means that the name is in neither table.
CControlUI* CMainWnd::CreateControl(LPCTSTR pstrClass) {
  if (!pstrClass) return nullptr;
  const CDuiString name(pstrClass);
  for (const auto& c : ElementControlClasses()) {
    if (name.CompareNoCase(c.elementName) == 0) return c.create();
  }
  for (const auto& l : ElementLayouts()) {
    if (name.CompareNoCase(l.elementName) == 0) {
      CDialogBuilder builder;
      return builder.Create(STRINGorID(l.layout), nullptr, nullptr, &m_pm, nullptr);
    }
  }
  return nullptr;
}

void CMainWnd::InitWindow() {
  DebugTrace(L"CMainWnd::InitWindow\n");
  ::SetWindowLongW(m_hWnd, GWL_STYLE, ::GetWindowLongW(m_hWnd, GWL_STYLE) | static_cast<LONG>(WS_THICKFRAME));
  CResourceManager::GetInstance()->SetTextQueryInterface(this);
  // These texts are the fallback: ApplyLanguage loads another file only when its index is in
  // Language.config, and otherwise they stay.
  CResourceManager::GetInstance()->LoadLanguage(_T("lan_en.xml"));
  AddSkinChangedReceiver(this);
  m_closeBtn = m_pm.FindControl(_T("closebtn"));
  m_maxBtn = m_pm.FindControl(_T("maxbtn"));
  m_restoreBtn = m_pm.FindControl(_T("restorebtn"));
  m_minBtn = m_pm.FindControl(_T("minbtn"));
  m_skinBtn = m_pm.FindControl(_T("skinbtn"));
  m_gameModeBtn = m_pm.FindControl(_T("gamemodebtn"));
  m_cloudBtn = m_pm.FindControl(_T("cloudbtn"));
  m_smartEyesBtn = m_pm.FindControl(_T("smarteyesbtn"));
  m_setBtn = m_pm.FindControl(_T("setbtn"));
  g_hMainWnd = m_hWnd;
  SetIcon(107);
  m_trayIcon.CreateTrayIcon(m_hWnd, 107, _T("R210-NX"), 0);
}

void CMainWnd::OnWindowInit() {
  for (UINT id : {UWM_SHOW_INSTANCE_MSG, UWM_UPDATE_STATE_MSG, UWM_LIGHT_CONTROL_STATE_MSG, UWM_EXPORT_LIGHT_MSG})
    ChangeWindowMessageFilter(id, MSGFLT_ADD);
  for (UINT id : HookAndMouseMessageIds()) ChangeWindowMessageFilter(id, MSGFLT_ADD);
  DWORD recipients = BSM_APPLICATIONS;
  BroadcastSystemMessageW(BSF_POSTMESSAGE, &recipients, UWM_LIGHT_CONTROL_STATE_MSG, 1, 1);
  ReadUserDpi();
  const int index = ReadLanguage();
  // m_languageIndex starts at -1, so even index 0 passes the equal-index test here and gets its
  // fonts and texts.
  ApplyLanguage(index);
  // The keyboards' key-light layout number is the language index.
  COstrelKeyboardDevice::SetKeyLightLayout(index);
  InitFoundDevices();
  CreateDefaultDeviceTabs();
  DebugTrace(L"CMainWnd: default device tabs made\n");
  g_screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  g_screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  ShowWindow(false);
  // Every slot gets its event and block now, also those without a thread yet, because
  // StartSlotThread refuses a slot that has no block. The events are manual-reset and start unset:
  // once set, an event stays set, so a worker that looks at it late still sees the stop.
  for (int slot = 0; slot < kThreadSlots; ++slot) {
    m_stopEvents[slot] = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_threadParams[slot] = new ThreadParam{this, m_stopEvents[slot]};
  }
  StartSlotThread(kHotPlugSlot, &CMainWnd::DeviceCaptureThreadProc);
  StartSlotThread(kLightSyncSlot, &CMainWnd::LightSyncThreadProc);
  ::SetTimer(m_hWnd, TIMER_AFTER_INIT, kAfterInitMs, nullptr);
  LoadAudioFile();
  // Other programs find this window by its title.
  platform::AnnounceWindowTitle(kProductName);
}

// A slot counts as taken while its handle is stored, even if its thread has already returned; only
// StopThreads empties it. When _beginthreadex fails it returns 0, the stored handle stays null and
// the slot can be tried again.
bool CMainWnd::StartSlotThread(int slot, ThreadFunction fn) {
  if (slot < 0 || slot >= kThreadSlots || m_threads[slot] || !m_threadParams[slot]) return false;
  const std::uintptr_t h = _beginthreadex(nullptr, 0, fn, m_threadParams[slot], 0, nullptr);
  m_threads[slot] = reinterpret_cast<HANDLE>(h);
  return h != 0;
}

// Null for a slot outside 0..19, and also before OnWindowInit has made the events or after
// StopThreads has closed them.
HANDLE CMainWnd::GetStopEvent(int slot) const {
  return slot >= 0 && slot < kThreadSlots ? m_stopEvents[slot] : nullptr;
}

void CMainWnd::StopThreads() {
  if (::IsWindow(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
  // All events are set before the first wait, so the workers wind down side by side instead of one
  // after another.
  for (HANDLE ev : m_stopEvents)
    if (ev) ::SetEvent(ev);
  for (int slot = 0; slot < kThreadSlots; ++slot) {
    HANDLE thread = m_threads[slot];
    if (!thread) continue;
    const DWORD r = ::WaitForMultipleObjects(1, &thread, FALSE, kThreadStopWaitMs);
    if (r == WAIT_OBJECT_0) {
      DebugTrace(L"StopThreads: thread " + std::to_wstring(slot) + L" ended\n");
    } else {
      DebugTrace(L"StopThreads: thread " + std::to_wstring(slot) + L" did not end within 1000 ms; joining it\n");
      JoinThread(thread);
    }
  }
  // Freed in a second pass, when no worker can still be using its block or event. Nulling the
  // entries lets the destructor call StopThreads again after an earlier stop: both loops then find
  // nothing to wait for or close.
  for (int slot = 0; slot < kThreadSlots; ++slot) {
    if (m_threads[slot]) ::CloseHandle(m_threads[slot]);
    if (m_stopEvents[slot]) ::CloseHandle(m_stopEvents[slot]);
    delete m_threadParams[slot];
    m_threads[slot] = nullptr;
    m_stopEvents[slot] = nullptr;
    m_threadParams[slot] = nullptr;
  }
  StopAudioRecorder();
}

// Handles a notification in two stages: the chain below picks at most one handler by type, then
// the base class gets the same message for the message map and the virtual windows. Types without
// a branch, such as item activation and focus, are served by that second stage alone.
void CMainWnd::Notify(TNotifyUI& msg) {
  const CDuiString& type = msg.sType;
  if (type == DUI_MSGTYPE_TIMER) {
    // A control's timer (every device tab's preview tick): none of the types below.
    WindowImplBase::Notify(msg);
    // Leaves before the trace below, so the repeating ticks do not fill the log.
    return;
  }
  DebugTrace(L"Notify: " + type.str() + L" " + (msg.pSender ? msg.pSender->GetName().str() : std::wstring()) + L"\n");
  if (type == DUI_MSGTYPE_WINDOWINIT) {
    OnWindowInit();
  } else if (type == _T("windowsize")) {
    OnWindowSize(msg);
  } else if (type == _T("colorchanged")) {
    OnColorChanged(msg);
  } else if (type == DUI_MSGTYPE_CLICK) {
    OnControlClick(msg);
  } else if (type == _T("msleave")) {
    OnControlMouseLeave(msg);
  } else if (type == _T("msenter")) {
    OnControlMouseEnter(msg);
  } else if (type == DUI_MSGTYPE_SELECTCHANGED) {
    OnSelectChanged(msg);
  } else if (type == DUI_MSGTYPE_VALUECHANGED) {
    OnValueChanged(msg);
  } else if (type == _T("movevaluechanged")) {
    OnMoveValueChanged(msg);
  } else if (type == DUI_MSGTYPE_ITEMSELECT) {
    OnItemSelect(msg);
  } else if (type == DUI_MSGTYPE_ITEMCLICK || type == DUI_MSGTYPE_TEXTCHANGED) {
    OnItemClick(msg);
  } else if (type == _T("click_wpremove") || type == _T("click_wpedit")) {
    // These two types end here and do not reach the base class.
    return;
  } else if (type == DUI_MSGTYPE_KILLFOCUS) {
    OnControlKillFocus(msg);
  } else if (type == _T("click_select_end")) {
    OnSelectEnd(msg);
  }
  WindowImplBase::Notify(msg);
}

int CMainWnd::Receive(SkinChangedParam param) {
  if (CControlUI* root = m_pm.FindControl(_T("root"))) {
    // Colour and image exclude each other, so each branch clears what the other one sets. Without
    // that, an old image would still be painted over a new colour.
    if (param.colorFlag) {
      root->SetBkColor(param.backgroundColor);
      root->SetBkImage(_T(""));
    } else {
      root->SetBkColor(0);
      root->SetBkImage(param.backgroundImage);
    }
  }
  return 1;
}

// Language ---------------------------------------------------------------------------------

namespace {

// Reads the file anew on each call, so ReadLanguage and ApplyLanguage each work on their own copy.
Json::Value ReadLanguageList() {
  return JsonMember(ReadJsonFile(GetDefaultDataFolder() + L"Language.config"), "Language");
}

}  // namespace

// Turns the stored language id into its position in Language.config. The result is 0 when the
// registry key cannot be opened or no entry has the id, so 0 can also mean that nothing was found.
int CMainWnd::ReadLanguage() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, ProductRegistryKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  // The id used when the key opens but holds no usable value. If the third entry of the list had
  // Language_ID 520, a missing value would give index 2.
  DWORD id = 520;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  // A value longer than four bytes fails the query and one of another type fails the type test;
  // both leave id at 520.
  if (::RegQueryValueExW(key, L"LANGUAGE", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD) {
    id = value;
  }
  ::RegCloseKey(key);
  const Json::Value list = ReadLanguageList();
  for (Json::ArrayIndex i = 0; i < JsonArraySize(list); ++i) {
    if (JsonInt64(JsonMember(JsonItem(list, i), "Language_ID")) == static_cast<std::int64_t>(id))
      return static_cast<int>(i);
  }
  return 0;
}

void CMainWnd::ApplyLanguage(int index) {
  // Choosing the language already in use costs nothing: no fonts are rebuilt and the registry is
  // not written.
  if (index == m_languageIndex) return;
  const Json::Value list = ReadLanguageList();
  // An index the file does not hold is ignored: the texts stay and nothing is written.
  if (index < 0 || static_cast<Json::ArrayIndex>(index) >= JsonArraySize(list)) {
    DebugTrace(L"ApplyLanguage: index " + std::to_wstring(index) + L" is not in Language.config\n");
    return;
  }
  ApplyLanguageFonts(kFontFace);
  m_languageIndex = index;
  const Json::Value& entry = JsonItem(list, static_cast<Json::ArrayIndex>(index));
  CResourceManager* res = CResourceManager::GetInstance();
  res->SetLanguage(Utf8ToDuiString(JsonText(JsonMember(entry, "Language_name"))).c_str());
  res->LoadLanguage(Utf8ToDuiString(JsonText(JsonMember(entry, "Language_file"))).c_str());
  res->ReloadText();
  // Stores the entry's id and not the index, so the choice survives a reordering of
  // Language.config. At start-up this also replaces a stored id that matched no entry with the id
  // of entry 0.
  WriteLanguage(JsonInt(JsonMember(entry, "Language_ID")));
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  // SendMessageW returns only after the window has handled the message, so the open sub-windows
  // have switched before the main window is asked for a new layout.
  for (HWND h : {m_hSetWnd, m_hAboutWnd, m_hMusicWnd})
    if (h) ::SendMessageW(h, UWM_LANGUAGE_CHANGED, 0, 0);
  if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
  m_pm.NeedUpdate();
}

// Opens the key but does not create it: when it is absent the choice lasts only for this run, and
// the next ReadLanguage gives 0.
void CMainWnd::WriteLanguage(int id) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, ProductRegistryKey().c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  const DWORD value = static_cast<DWORD>(id);
  ::RegSetValueExW(key, L"LANGUAGE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  ::RegCloseKey(key);
}

void CMainWnd::ApplyLanguageFonts(LPCTSTR face) {
  // Both the shared and the window's own fonts are dropped first, so the ids of kFonts can be
  // added again with the new face.
  m_pm.RemoveAllFonts(true);
  m_pm.RemoveAllFonts(false);
  IDirectXResouceManager* dx = IDirectXResouceManager::GetInstance();
  for (const FontRow& f : kFonts) {
    m_pm.AddFont(f.id, face, f.size, f.bold, f.underline, false, true);
    // The same id is registered a second time for the DirectX text path, which takes a weight
    // instead of a bold flag: 450 for row 50, 375 for the others.
    dx->AddFont2Application(f.id, face, f.size, f.bold ? 450 : 375, 0, true, 0, 96.0f);
    if (f.id == 0) m_pm.SetDefaultFont(face, kDefaultFontSize, false, false, false, true);
    // Done inside the loop because font 1 has to be registered before it can be named as the
    // default.
    if (f.id == 1) dx->SetAppDefaultFontID(1);
  }
  // The fonts were registered for 96 DPI above; this passes on the window's current DPI once all
  // of them are in place.
  dx->ResetAppFont(m_dpi);
}
