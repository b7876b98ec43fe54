/*
 * Drives a skinned window without a display by posting window messages and pumping until the queue
 * is quiet, so layout, painting and notifications are done when an input helper returns.
 * Notifications are recorded before other handlers see them. For modal windows, which run their
 * own loop, a helper window's posted message carries a function into that loop, where clicks can
 * be posted in turn. The environment object resets the shared state and holds the clock still, so
 * it should be built before a host and outlive it.
 */
#include "tests/support/dui_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/win/winclock.h"
#include "platform/win/winshell.h"

namespace pellix::test {

using namespace DuiLib;

DuiHost::DuiHost(std::wstring skin, std::function<CControlUI*(LPCTSTR)> create)
    : m_skin(std::move(skin)), m_create(std::move(create)) {}

DuiHost::~DuiHost() { Destroy(); }

bool DuiHost::Open(int width, int height, HWND owner) {
  if (!Create(owner, _T("test host"), WS_POPUP, 0, 0, 0, width, height)) return false;
  ShowWindow(true);
  Pump();
  return true;
}

void DuiHost::Destroy() {
  // The window may already have been closed by the test or by a click, so the handle is checked
  // first. The pump then dispatches what is still queued.
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  Pump();
}

CControlUI* DuiHost::Find(LPCTSTR name) { return m_pm.FindControl(name); }

int DuiHost::CountNotes(const std::wstring& type, const std::wstring& sender) const {
  int n = 0;
  for (const NoteRecord& r : m_notes) {
    if (r.type == type && (sender.empty() || r.sender == sender)) ++n;
  }
  return n;
}

CControlUI* DuiHost::CreateControl(LPCTSTR pstrClass) { return m_create ? m_create(pstrClass) : nullptr; }

void DuiHost::Notify(TNotifyUI& msg) {
  // The names are copied before the handlers run, since those may delete the sender; after that
  // pSender is fit only for comparison.
  NoteRecord r;
  r.type = msg.sType.str();
  r.sender = msg.pSender ? msg.pSender->GetName().str() : std::wstring();
  r.pSender = msg.pSender;
  r.wParam = msg.wParam;
  r.lParam = msg.lParam;
  m_notes.push_back(r);
  if (onNotify) onNotify(msg);
  WindowImplBase::Notify(msg);
}

LRESULT DuiHost::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // A callback decides bHandled alone; this method does not reset it on that path.
  if (onMessage) return onMessage(uMsg, wParam, lParam, bHandled);
  bHandled = FALSE;
  return 0;
}

// Keeps the low 16 bits of each coordinate, so a negative one survives: -5 becomes 0xFFFB and
// reads back as -5 when taken as signed.
static LPARAM Point(POINT pt) { return MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)); }

void DuiHost::MouseMove(POINT pt, WPARAM keys) {
  ::PostMessageW(m_hWnd, WM_MOUSEMOVE, keys, Point(pt));
  Pump();
}
void DuiHost::MouseDown(POINT pt, WPARAM keys) {
  ::PostMessageW(m_hWnd, WM_LBUTTONDOWN, keys, Point(pt));
  Pump();
}
void DuiHost::MouseUp(POINT pt, WPARAM keys) {
  ::PostMessageW(m_hWnd, WM_LBUTTONUP, keys, Point(pt));
  Pump();
}
void DuiHost::DoubleClick(POINT pt) {
  ::PostMessageW(m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(pt));
  ::PostMessageW(m_hWnd, WM_LBUTTONUP, 0, Point(pt));
  ::PostMessageW(m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(pt));
  ::PostMessageW(m_hWnd, WM_LBUTTONUP, 0, Point(pt));
  Pump();
}
void DuiHost::RightClick(POINT pt) {
  ::PostMessageW(m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, Point(pt));
  ::PostMessageW(m_hWnd, WM_RBUTTONUP, 0, Point(pt));
  Pump();
}
void DuiHost::Wheel(POINT pt, int delta) {
  RECT rc{};
  ::GetWindowRect(m_hWnd, &rc);
  // Wheel messages carry screen coordinates, unlike the other mouse messages. The popup has no
  // frame, so its corner is the client origin: (10, 20) in a window at (100, 50) becomes (110,
  // 70).
  POINT screen{pt.x + rc.left, pt.y + rc.top};
  ::PostMessageW(m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(delta))), Point(screen));
  Pump();
}
void DuiHost::Click(POINT pt) {
  MouseMove(pt);
  MouseDown(pt);
  MouseUp(pt);
}
void DuiHost::Click(CControlUI* control) {
  if (control) Click(Center(control));
}
void DuiHost::KeyDown(UINT vk) {
  ::PostMessageW(m_hWnd, WM_KEYDOWN, vk, 0);
  Pump();
}
void DuiHost::KeyUp(UINT vk) {
  ::PostMessageW(m_hWnd, WM_KEYUP, vk, 0);
  Pump();
}
void DuiHost::Char(wchar_t ch) {
  ::PostMessageW(m_hWnd, WM_CHAR, static_cast<WPARAM>(ch), 0);
  Pump();
}
void DuiHost::Type(const std::wstring& text) {
  for (wchar_t c : text) ::PostMessageW(m_hWnd, WM_CHAR, static_cast<WPARAM>(c), 0);
  Pump();
}

void DuiHost::Pump() {
  // The limit of 1000 rounds ends the loop even if handlers keep posting new messages.
  for (int i = 0; i < 1000 && platform::PumpMessages() > 0; ++i) {
  }
}

CRecordingRenderer& DuiHost::Repaint() {
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  Pump();
  return Recording();
}

CRecordingRenderer& DuiHost::Recording() {
  // Gives the caller a valid reference even when the backend holds no recording for the window.
  static CRecordingRenderer empty;
  CRecordingRenderer* r = GetHeadlessBackend().GetRecording(m_hWnd);
  return r ? *r : empty;
}

POINT DuiHost::Center(const CControlUI* control) {
  const RECT& rc = control->GetPos();
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

namespace {
// The helper window's one message.
constexpr UINT kRunModalAction = WM_APP + 0x3A1;
}  // namespace

InNextModalLoop::InNextModalLoop(std::function<void()> action) : m_action(std::move(action)) {
  m_helper = platform::CreateWindowHandle(
      [this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kRunModalAction && !m_ran) {
          // Marked and moved out before the call, because the function may run a message loop of
          // its own and must not be started twice.
          m_ran = true;
          std::function<void()> run = std::move(m_action);
          if (run) run();
        }
        return 0;
      },
      L"InNextModalLoop");
  if (m_helper) ::PostMessageW(m_helper, kRunModalAction, 0, 0);
}

InNextModalLoop::~InNextModalLoop() {
  // A message still queued for the helper is dropped with its handle.
  if (m_helper) ::DestroyWindow(m_helper);
}

CPaintManagerUI* ManagerOf(HWND window) {
  // Stops a null handle from matching a manager that has no window.
  if (!window) return nullptr;
  for (CPaintManagerUI* pm : CPaintManagerUI::GetPaintManagers()) {
    if (pm->GetPaintWindow() == window) return pm;
  }
  return nullptr;
}

bool PostClick(HWND window, LPCTSTR controlName) {
  CPaintManagerUI* pm = ManagerOf(window);
  if (!pm) return false;
  // A control that has not been laid out has no useful rectangle, and the click position is taken
  // from it: 10 to 110 across and 20 to 40 down gives (60, 30).
  pm->UpdateLayout();
  CControlUI* control = pm->FindControl(controlName);
  if (!control || !control->IsVisible()) return false;
  const LPARAM at = Point(DuiHost::Center(control));
  ::PostMessageW(window, WM_MOUSEMOVE, 0, at);
  ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageW(window, WM_LBUTTONUP, 0, at);
  return true;
}

DuiEnvironment::DuiEnvironment() {
  platform::Clock::UseManual(1000);
  GetHeadlessBackend().SetScreenSize(1920, 1080, 40);
  CResourceManager::GetInstance()->Release();
  CPaintManagerUI::SetResourcePath(L"");
  CPaintManagerUI::SetAllDPI(96);
}

DuiEnvironment::~DuiEnvironment() {
  // Leftover messages are dispatched while the manual clock and shared resources are still in
  // place; the real clock returns last.
  DuiHost::Pump();
  CResourceManager::GetInstance()->Release();
  CPaintManagerUI::Term();
  CPaintManagerUI::SetResourcePath(L"");
  CPaintManagerUI::SetAllDPI(96);
  platform::Clock::UseReal();
}

void DuiEnvironment::Advance(std::uint32_t ms) {
  // The clock moves first, so timers that have become due fire in the pump that follows.
  platform::Clock::Advance(ms);
  DuiHost::Pump();
}

TempFolder::TempFolder() {
  namespace fs = std::filesystem;
  std::random_device rd;
  fs::path base = fs::temp_directory_path() / ("pellix-dui-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(base);
  m_path = platform::FromUtf8(base.string()) + L"/";
}

TempFolder::~TempFolder() {
  // The error_code form reports a failed removal without throwing, since an exception leaving a
  // destructor would end the process.
  std::error_code ec;
  std::filesystem::remove_all(platform::ToUtf8(m_path), ec);
}

std::wstring TempFolder::Write(const std::wstring& name, const std::string& utf8) {
  std::wstring full = m_path + name;
  std::filesystem::path p(platform::ToUtf8(full));
  std::filesystem::create_directories(p.parent_path());
  // Binary mode keeps line ends as given. The stream closes on return, so the file is complete
  // when the caller gets its path.
  std::ofstream out(p, std::ios::binary);
  out << utf8;
  return full;
}

}  // namespace pellix::test
