/*
 * Turns clicks on the popup's buttons into skin changes. Open builds the object, whose constructor
 * creates the window; WM_CREATE then loads the skin, sizes the window and places it below the
 * anchor. Later clicks travel from the paint manager through Notify to OnClick, which fills a
 * SkinChangedParam, broadcasts it and, for some choices, records it in the ini file. Two flags
 * guard the self-deletion: m_constructed keeps OnFinalMessage from deleting during construction,
 * and m_alive tells OnClick whether the object survived a modal dialog.
 */
#include "app/skin_frame.h"

#include "app/data_folders.h"
#include "device_core/text_helpers.h"
#include "platform/dui/file_dialog.h"
#include "platform/win/winprofile.h"
#include "platform/win/wintrace.h"

using namespace DuiLib;

namespace {
int g_live = 0;
constexpr wchar_t kDefaultImage[] = L"common/background.png";

// The name or "<name>_N" (a skin numbers its many preset buttons), without regard to case.
bool IsNamed(const CDuiString& sender, const wchar_t* name) {
  if (sender.CompareNoCase(name) == 0) return true;
  std::wstring prefix;
  int n = 0;
  // The index is dropped: "skin_color_btn_3" matches "skin_color_btn" because its prefix,
  // underscore included, equals the name plus "_".
  return SplitNameIndex(sender.str(), prefix, n) && CDuiString(prefix).CompareNoCase((std::wstring(name) + L"_").c_str()) == 0;
}
}  // namespace

CSkinFrame::CSkinFrame(HWND owner, CControlUI* anchor) : m_owner(owner), m_anchor(anchor) {
  ++g_live;
  Create(nullptr, _T("skinframe"), WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE);
  // Set last: until Create has returned, the loss of the window must leave the object in place, as
  // the constructor is still using it.
  m_constructed = true;
}

CSkinFrame::~CSkinFrame() {
  *m_alive = false;
  --g_live;
}

CSkinFrame* CSkinFrame::Open(HWND owner, CControlUI* anchor) {
  auto* frame = new CSkinFrame(owner, anchor);
  if (frame->GetHWND()) return frame;
  delete frame;  // never had a window, or lost it while it was made
  return nullptr;
}

int CSkinFrame::LiveCount() { return g_live; }

std::wstring CSkinFrame::MainIniPath() {
  // The folder text has to end in a separator already, because the file name is appended to it
  // directly.
  const std::wstring folder = GetUserDataFolder();
  return folder.empty() ? std::wstring() : folder + L"main.ini";
}

bool CSkinFrame::IsSkinFolderPath(const std::wstring& path) {
  if (path.empty() || path[0] == L'/' || path[0] == L'\\' || path.find(L':') != std::wstring::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(L"/\\", start);
    if (end == std::wstring::npos) end = path.size();
    // Whole segments are compared, so "a/../b.png" is refused at its second segment while
    // "a..b/c.png" passes.
    if (path.compare(start, end - start, L"..") == 0) return false;
    start = end + 1;
  }
  return true;
}

void CSkinFrame::OnFinalMessage(HWND) {
  if (m_constructed) delete this;  // a window lost inside the constructor is Open's to delete
}

LRESULT CSkinFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      return OnCreate();
    case WM_KILLFOCUS:
      // The file dialog takes the focus from the popup, so the count holds the close back until
      // DoModal has returned.
      if (m_dialogDepth == 0) Close(0);
      return 0;
    // With no non-client area calculated or painted, the client area fills the whole window.
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      return 0;
    case WM_NCACTIVATE:
      if (!::IsIconic(m_hWnd)) return wParam ? FALSE : TRUE;
      break;
    case WM_DESTROY:
    case WM_CLOSE:
      return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    default:
      break;
  }
  LRESULT lRes = 0;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT CSkinFrame::OnCreate() {
  SetIcon(128);
  LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
  style &= ~static_cast<LONG>(WS_CAPTION);
  ::SetWindowLongW(m_hWnd, GWL_STYLE, style | static_cast<LONG>(WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  m_pm.Init(m_hWnd);
  CDialogBuilder builder;
  if (CControlUI* root = builder.Create(STRINGorID(_T("skin.xml")), nullptr, nullptr, &m_pm)) {
    m_pm.AttachDialog(root);
  } else {
    OutputDebugStringW(L"CSkinFrame: skin.xml not built\n");
  }
  m_pm.AddNotifier(this);
  // The skin's own window attributes set this size, so it has to be read after the build.
  const SIZE init = m_pm.GetInitSize();
  if (init.cx > 0 && init.cy > 0)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, init.cx, init.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceBesideAnchor();
  return 0;
}

void CSkinFrame::PlaceBesideAnchor() {
  if (!m_anchor) return;
  const RECT rc = m_anchor->GetPos();
  // Lines up the right edges: with the anchor's right at 700, its bottom at 40 and a popup 300
  // wide, the point is (400, 40) in the owner's client area, then converted to the screen.
  POINT pt{rc.right - m_pm.GetInitSize().cx, rc.bottom};
  ::ClientToScreen(m_owner, &pt);
  ::SetWindowPos(m_hWnd, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSkinFrame::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK) OnClick(msg.pSender);
}

void CSkinFrame::WriteSkinImage(const wchar_t* flags, const std::wstring& image) {
  const std::wstring ini = MainIniPath();
  // Without a user data folder the choice still applies for this run, since OnClick broadcasts
  // before it calls here.
  if (ini.empty()) return;
  ::WritePrivateProfileStringW(L"SKINIMAGE", L"FLAGS", flags, ini.c_str());
  ::WritePrivateProfileStringW(L"SKINIMAGE", L"IMAGE", image.c_str(), ini.c_str());
}

void CSkinFrame::OnClick(CControlUI* sender) {
  if (!sender) return;
  const CDuiString name = sender->GetName();
  SkinChangedParam param;
  if (IsNamed(name, L"skin_image_btn")) {
    const std::wstring path = sender->GetUserData().str();
    if (!IsSkinFolderPath(path)) {
      OutputDebugStringW((L"CSkinFrame: preset image outside the skin folder ignored: " + path + L"\n").c_str());
      return;
    }
    param.backgroundImage = path;
    BroadcastSkinChanged(param);
    WriteSkinImage(L"1", path);
  } else if (IsNamed(name, L"skin_color_btn")) {
    param.colorFlag = true;
    param.backgroundColor = sender->GetBkColor();
    BroadcastSkinChanged(param);
  } else if (name.CompareNoCase(_T("skin_color")) == 0 || name.CompareNoCase(_T("skin_image")) == 0) {
    // These two buttons change no skin: they turn the tab to page 1 for colours or page 0 for
    // images.
    if (auto* tabs = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(_T("skin_tab"))))
      tabs->SelectItem(name.CompareNoCase(_T("skin_color")) == 0 ? 1 : 0);
  } else if (name.CompareNoCase(_T("skin_reset")) == 0) {
    param.backgroundImage = kDefaultImage;
    BroadcastSkinChanged(param);
    WriteSkinImage(L"0", kDefaultImage);
  } else if (name.CompareNoCase(_T("skin_Custom")) == 0) {
    // This copy keeps the flag readable after the object has gone. DoModal pumps messages, and the
    // popup can be destroyed meanwhile, so no member may be touched before the flag is tested.
    const std::shared_ptr<bool> alive = m_alive;
    ++m_dialogDepth;
    CFileDialog dialog(TRUE, _T("png"), _T("*.png"), OFN_HIDEREADONLY, _T("(*.png) | *.png |(*.*)|*.*||"), nullptr);
    const bool chosen = dialog.DoModal() == IDOK;
    if (!*alive) return;  // closed meanwhile by its owner
    --m_dialogDepth;
    if (!chosen) return;
    param.backgroundImage = dialog.GetPathName();
    BroadcastSkinChanged(param);
  }
}
