/*
 * Runs the control tree of a window: it turns Win32 messages into control events, lays the tree
 * out, paints it and passes notifications to listeners. Init ties a manager to its window and
 * AttachDialog gives it a tree; from then on MessageHandler is the main entry, while MessageLoop
 * offers queued messages to the pre-message filters first. Layout is lazy: NeedUpdate sets a flag
 * and invalidates, and PaintWindow lays out before it draws. Raw pointers to controls are kept for
 * focus, hover, press, timers and names, so ReapObjects must drop them before a control dies.
 * Removed controls wait in a cleanup list until the outermost message ends. Fonts, styles and
 * default attributes are looked up per window first, then in a process-wide store.
 */
#include "platform/dui/manager.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/dui/container.h"
#include "platform/dui/resource.h"
#include "platform/dui/tooltip.h"
#include "platform/dui/window_backend.h"
#include "platform/dui/winuser.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"

namespace DuiLib {

namespace {

// Process-wide state of the layer (UI thread).
struct Globals {
  // The managers listed below are not owned. Init adds a manager and its destructor takes it out,
  // so a manager that was never given a window is not in the list.
  HINSTANCE instance = nullptr;
  CDuiString resourcePath;
  // Empty means not set; the getter then falls back to the program's folder, as it does for
  // resourcePath.
  CDuiString currentPath;
  int resourceType = UILIB_FILE;
  // The scale a new manager starts with; SetAllDPI changes it and the managers already listed.
  int allDpi = 96;
  std::vector<CPaintManagerUI*> managers;
  std::map<int, TFontInfo> sharedFonts;
  // Tells whether sharedDefault has been set, since a default-constructed TFontInfo can't be told
  // from a chosen one.
  bool hasSharedDefault = false;
  TFontInfo sharedDefault;
  std::map<CDuiString, CDuiString> sharedDefaultAttrs;
  std::map<CDuiString, CDuiString> sharedStyles;
};

// The state is built on first use, so it is ready even when a static initializer in another source
// file asks for it.
Globals& G() {
  static Globals g;
  return g;
}

// A copy of a list of pointers, taken before walking it because a callee may change the list:
// in place while the list is short (it nearly always is), so that a message costs no allocation.
template <class T>
class ListCopy {
 public:
  // With 16 entries the copy stays in the array; with 17 it goes to the vector. Array slots past
  // m_size are left uninitialized, so walk only from begin() to end().
  explicit ListCopy(const std::vector<T*>& list) : m_size(list.size()) {
    if (m_size > kInPlace) m_spilled.assign(list.begin(), list.end());
    else std::copy(list.begin(), list.end(), m_inPlace.begin());
  }
  // Tests the same limit as the constructor, so the pointer comes from the storage that was
  // filled. It points into this object: the copy must outlive the walk, which a range-for over a
  // temporary ensures.
  T* const* begin() const { return m_size > kInPlace ? m_spilled.data() : m_inPlace.data(); }
  T* const* end() const { return begin() + m_size; }

 private:
  static constexpr std::size_t kInPlace = 16;
  std::size_t m_size;
  std::array<T*, kInPlace> m_inPlace;
  std::vector<T*> m_spilled;
};

// Window timer ids of control timers and the hover timer, above any id the program uses.
constexpr UINT_PTR kTimerBase = 0x40000000;
// Just below kTimerBase. Control timers get kTimerBase plus a counter, so WM_TIMER can tell the
// hover timer by its id alone.
constexpr UINT_PTR kHoverTimer = 0x3FFFFFF0;
constexpr UINT kHoverTimeMs = 400;

// Registered once and then cached. Windows gives the same number for the same string, and
// registered messages lie outside the WM_USER and WM_APP ranges, so they don't clash with a
// window's private messages.
UINT AsyncNotifyMessage() {
  static UINT id = RegisterWindowMessageW(L"Pellix.DuiLib.AsyncNotify");
  return id;
}

// Path tests in this code look for a forward slash only, so paths pass through here before they
// are compared or joined.
CDuiString NormalizeSlashes(LPCTSTR path) {
  CDuiString s(path);
  s.Replace(_T("\\"), _T("/"));
  return s;
}

// Makes the key for default attribute lists, so that "Button" and "button" share an entry. The
// setter, getter and remover must all use it.
CDuiString LowerName(LPCTSTR s) {
  CDuiString r(s);
  r.MakeLower();
  return r;
}

// Modifier keys held, from the key messages the thread has seen (MK_SHIFT, MK_CONTROL; Alt as
// 0x20).
thread_local WORD t_modifiers = 0;
WORD ModifierState() { return t_modifiers; }
// Other keys give no bit and leave the state alone. The state belongs to the thread, so Shift
// pressed in one of its windows still counts when the next key goes to another.
void TrackModifier(UINT msg, WPARAM vk) {
  WORD bit = vk == VK_SHIFT ? MK_SHIFT : vk == VK_CONTROL ? MK_CONTROL : vk == VK_MENU ? 0x20 : 0;
  if (!bit) return;
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
    t_modifiers = static_cast<WORD>(t_modifiers | bit);
  } else {
    // Clears just this key's bit: with Shift and Control held, letting Shift go leaves MK_CONTROL
    // set.
    t_modifiers = static_cast<WORD>(t_modifiers & ~bit);
  }
}

// Accepts the first control it is offered. Visibility and the point test are left to the UIFIND
// flags that the callers pass along with the point.
CControlUI* FindControlFromPoint(CControlUI* pThis, LPVOID) { return pThis; }

}  // namespace

namespace {
// Keeps the order of registration, which is the order in which filters and notifiers are called.
// Null and duplicates are refused with false, so one RemoveOnce undoes one successful AddOnce.
template <typename T>
bool AddOnce(std::vector<T*>& list, T* item) {
  if (!item || std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.push_back(item);
  return true;
}
template <typename T>
bool RemoveOnce(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}
}  // namespace

// CNotifyPump ----------------------------------------------------------------------------

const DUI_MSGMAP_ENTRY CNotifyPump::_messageEntries[] = {{nullptr, nullptr, nullptr}};
// The end of the chain: a null base getter stops LoopDispatch, and the single null entry ends the
// table.
const DUI_MSGMAP CNotifyPump::messageMap = {nullptr, &CNotifyPump::_messageEntries[0]};
const DUI_MSGMAP* CNotifyPump::GetMessageMap() const { return &CNotifyPump::messageMap; }

// A name already taken is refused, not replaced. The pump is not owned, so it must be removed
// before it is destroyed.
bool CNotifyPump::AddVirtualWnd(CDuiString strName, CNotifyPump* pObject) {
  if (!pObject || m_VirtualWndMap.count(strName)) return false;
  m_VirtualWndMap[strName] = pObject;
  return true;
}

bool CNotifyPump::RemoveVirtualWnd(CDuiString strName) { return m_VirtualWndMap.erase(strName) > 0; }

// Walks from the most derived map to its bases and stops at the first map with a match; at most
// one handler runs. The preference for a named entry holds within one map: a type-only "click" in
// a derived class wins over a "click" for "ok" in its base.
bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
  // The sender's name is read only for an entry of the message's type that names a control.
  std::optional<CDuiString> senderName;
  for (const DUI_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    // An entry for this type and this control's name wins over a type-only entry.
    const DUI_MSGMAP_ENTRY* typeOnly = nullptr;
    for (const DUI_MSGMAP_ENTRY* e = map->lpEntries; e && e->sMsgType; ++e) {
      if (msg.sType != e->sMsgType) continue;
      if (e->sCtrlName && *e->sCtrlName) {
        if (!senderName) senderName = msg.pSender ? msg.pSender->GetName() : CDuiString();
        if (*senderName == e->sCtrlName) {
          e->pfn(this, msg);
          return true;
        }
      } else if (!typeOnly) {
        // Remembered but not called yet, because an entry naming this control may still follow in
        // the table. The first type-only entry is the one kept.
        typeOnly = e;
      }
    }
    if (typeOnly) {
      typeOnly->pfn(this, msg);
      return true;
    }
  }
  return false;
}

// The virtual window named by the message gets the first try. If it is unknown or has no matching
// entry, the message goes to this pump's own maps.
void CNotifyPump::NotifyPump(TNotifyUI& msg) {
  if (!msg.sVirtualWnd.IsEmpty()) {
    auto it = m_VirtualWndMap.find(msg.sVirtualWnd);
    if (it != m_VirtualWndMap.end() && it->second->LoopDispatch(msg)) return;
  }
  LoopDispatch(msg);
}

// CPaintManagerUI ------------------------------------------------------------------------

CPaintManagerUI::CPaintManagerUI() { m_DPI.SetScale(G().allDpi); }

// Leaves the list first, so that SetAllDPI and ManagerOf can't reach a half-destroyed manager, and
// stops the timers before the controls they point to are deleted.
CPaintManagerUI::~CPaintManagerUI() {
  auto& list = G().managers;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  RemoveAllTimers();
  CControlUI* root = m_pRoot;
  // Cleared before the delete, so that code run by the controls' destructors finds no root to
  // search.
  m_pRoot = nullptr;
  delete root;
  // Moved out so that a destructor touching the list can't disturb this walk.
  auto pending = std::move(m_aDelayedCleanup);
  for (CControlUI* c : pending) delete c;
  m_aDelayedCleanup.clear();
}

void CPaintManagerUI::Init(HWND hWnd, LPCTSTR pstrName) {
  m_hWndPaint = hWnd;
  m_sName = pstrName;
  auto& list = G().managers;
  // Init may be called again for the same manager; it is still listed once.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  AsyncNotifyMessage();
}

// Asks for layout and repaint. Invalidate alone repaints what is already laid out. Nothing is
// computed here, so many calls in a row cost one layout at the next paint.
void CPaintManagerUI::NeedUpdate() {
  m_bUpdateNeeded = true;
  if (m_hWndPaint) ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
}

void CPaintManagerUI::Invalidate() {
  if (m_hWndPaint) ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
}

// An empty rectangle is dropped here, so a control without area causes no paint.
void CPaintManagerUI::Invalidate(const RECT& rcItem) {
  if (m_hWndPaint && !RectEmpty(rcItem)) ::InvalidateRect(m_hWndPaint, &rcItem, FALSE);
}

SIZE CPaintManagerUI::GetClientSize() const {
  // Zeroed so that a failed GetClientRect, as with no window, gives a size of 0 by 0.
  RECT rc{};
  ::GetClientRect(m_hWndPaint, &rc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

SIZE CPaintManagerUI::GetInitSize() { return m_DPI.Scale(m_szInitWindowSize); }

// The size is stored unscaled and scaled when read, so it follows a later change of DPI. The
// window is resized only while no tree is attached; after that the call just records the size.
void CPaintManagerUI::SetInitSize(int cx, int cy) {
  m_szInitWindowSize = SIZE{cx, cy};
  if (!m_pRoot && m_hWndPaint) {
    SIZE s = GetInitSize();
    ::SetWindowPos(m_hWndPaint, nullptr, 0, 0, s.cx, s.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }
}

// While this is off, PaintWindow validates without drawing. What was skipped is lost, so turning
// it on invalidates the whole client area.
void CPaintManagerUI::SetScreenWndUpdate(bool bUpdate) {
  m_bScreenWndUpdate = bUpdate;
  if (bUpdate) Invalidate();
}

// Instance and folders.

HINSTANCE CPaintManagerUI::GetInstance() { return G().instance; }
void CPaintManagerUI::SetInstance(HINSTANCE hInst) { G().instance = hInst; }

CDuiString CPaintManagerUI::GetInstancePath() { return CDuiString(platform::ProgramFolder()); }

CDuiString CPaintManagerUI::GetCurrentPath() {
  return G().currentPath.IsEmpty() ? GetInstancePath() : G().currentPath;
}

void CPaintManagerUI::SetCurrentPath(LPCTSTR pStrPath) { G().currentPath = NormalizeSlashes(pStrPath); }

CDuiString CPaintManagerUI::GetResourcePath() {
  if (G().resourcePath.IsEmpty()) return GetInstancePath();
  return G().resourcePath;
}

// The stored path is empty or ends in a slash, so ResolvePath can simply append a name. For
// example "skin\dark" becomes the program's folder followed by "skin/dark/". An empty path brings
// back the default, the program's folder.
void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath) {
  CDuiString p = NormalizeSlashes(pStrPath);
  if (!p.IsEmpty() && p[0] != L'/') p = GetInstancePath() + p;
  if (!p.IsEmpty() && p[p.GetLength() - 1] != L'/') p += L'/';
  G().resourcePath = p;
}

int CPaintManagerUI::GetResourceType() { return G().resourceType; }
void CPaintManagerUI::SetResourceType(int nType) { G().resourceType = nType; }

// An empty path or one starting with a slash comes back with just its slashes changed. Others are
// taken as relative: "img\ok.png" gives the resource path followed by "img/ok.png".
CDuiString CPaintManagerUI::ResolvePath(LPCTSTR pStrPath) {
  CDuiString p = NormalizeSlashes(pStrPath);
  if (p.IsEmpty() || p[0] == L'/') return p;
  return GetResourcePath() + p;
}

// DPI.

void CPaintManagerUI::SetDPI(int iDPI) {
  m_DPI.SetScale(iDPI);
  NeedUpdate();
}

void CPaintManagerUI::ResetDPIAssets() {
  // The root must be flagged too. With only the window's own flag set and an unchanged client
  // area, UpdateLayout would lay out just the subtrees that ask for it.
  if (m_pRoot) m_pRoot->NeedUpdate();
  NeedUpdate();
}

// Zero or less means 96. The value is stored first, so managers created later start with it in
// their constructor.
void CPaintManagerUI::SetAllDPI(int iDPI) {
  G().allDpi = iDPI > 0 ? iDPI : 96;
  for (CPaintManagerUI* pm : G().managers) {
    pm->SetDPI(G().allDpi);
    pm->ResetDPIAssets();
  }
}

int CPaintManagerUI::GetAllDPI() { return G().allDpi; }

void CPaintManagerUI::RebuildFont(TFontInfo*) {}

// Fonts.

static const TFontInfo& BuiltinDefaultFont() {
  static TFontInfo f;
  return f;
}

// The window's own default wins over the shared one, and a default-constructed TFontInfo is the
// last resort, so there is an answer even before a font is set. The reference is to live storage,
// which a later SetDefaultFont overwrites.
const TFontInfo& CPaintManagerUI::GetDefaultFontInfo() const {
  if (m_bHasDefaultFont) return m_defaultFont;
  if (G().hasSharedDefault) return G().sharedDefault;
  return BuiltinDefaultFont();
}

void CPaintManagerUI::SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                                     bool bShared) {
  TFontInfo f;
  f.sFontName = pStrFontName;
  f.iSize = nSize;
  f.bBold = bBold;
  f.bUnderline = bUnderline;
  f.bItalic = bItalic;
  if (bShared) {
    G().sharedDefault = f;
    G().hasSharedDefault = true;
  } else {
    m_defaultFont = f;
    m_bHasDefaultFont = true;
  }
  NeedUpdate();
}

DWORD CPaintManagerUI::GetCustomFontCount(bool bShared) const {
  return static_cast<DWORD>(bShared ? G().sharedFonts.size() : m_fonts.size());
}

// An id already in use is overwritten in the chosen store. A window font hides a shared font with
// the same id, as GetFontInfo looks in the window's map first.
bool CPaintManagerUI::AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                              bool bShared) {
  TFontInfo f;
  f.sFontName = pStrFontName;
  f.iSize = nSize;
  f.bBold = bBold;
  f.bUnderline = bUnderline;
  f.bItalic = bItalic;
  (bShared ? G().sharedFonts : m_fonts)[id] = f;
  NeedUpdate();
  return true;
}

bool CPaintManagerUI::FindFont(int id) const { return m_fonts.count(id) || G().sharedFonts.count(id); }

bool CPaintManagerUI::RemoveFont(int id, bool bShared) { return (bShared ? G().sharedFonts : m_fonts).erase(id) > 0; }

// Also forgets the default font of that scope, so GetDefaultFontInfo falls through to the next
// level.
void CPaintManagerUI::RemoveAllFonts(bool bShared) {
  if (bShared) {
    G().sharedFonts.clear();
    G().hasSharedDefault = false;
  } else {
    m_fonts.clear();
    m_bHasDefaultFont = false;
  }
}

// The pointer is to a map entry: adding other fonts leaves it valid, removing this one does not.
const TFontInfo* CPaintManagerUI::GetFontInfo(int id) const {
  auto it = m_fonts.find(id);
  if (it != m_fonts.end()) return &it->second;
  auto jt = G().sharedFonts.find(id);
  if (jt != G().sharedFonts.end()) return &jt->second;
  return nullptr;
}

// A negative or unknown id gives the default font, so the caller need not check. The size is
// scaled here, on each call, and the stored one stays unscaled; a DPI change thus needs no rebuilt
// font table.
FontSpec CPaintManagerUI::GetFontSpec(int id) const {
  const TFontInfo* f = id >= 0 ? GetFontInfo(id) : nullptr;
  if (!f) f = &GetDefaultFontInfo();
  FontSpec spec;
  spec.face = f->sFontName.str();
  spec.size = m_DPI.Scale(f->iSize);
  spec.bold = f->bBold;
  spec.underline = f->bUnderline;
  spec.italic = f->bItalic;
  return spec;
}

// Pictures.

IRenderer* CPaintManagerUI::GetRenderer() const {
  return m_hWndPaint ? GetWindowBackend().GetRenderer(m_hWndPaint) : nullptr;
}

const TImageInfo* CPaintManagerUI::GetImage(LPCTSTR bitmap) {
  auto it = m_images.find(CDuiString(bitmap));
  return it == m_images.end() ? nullptr : &it->second;
}

// The cache is keyed by the name alone. Once a picture is cached, the type and mask of later calls
// have no effect on it.
const TImageInfo* CPaintManagerUI::GetImageEx(LPCTSTR bitmap, LPCTSTR type, DWORD mask, bool bUseHSL) {
  if (const TImageInfo* info = GetImage(bitmap)) return info;
  return AddImage(bitmap, type, mask, bUseHSL, false);
}

// Reads just the picture's size and records where it comes from. The resource manager's list is
// asked first, and a name it doesn't know is resolved as a path. Failures return nullptr and are
// not cached, so the next request tries again.
const TImageInfo* CPaintManagerUI::AddImage(LPCTSTR bitmap, LPCTSTR type, DWORD mask, bool, bool) {
  if (!bitmap || !*bitmap) return nullptr;
  CDuiString path;
  if (LPCTSTR listed = CResourceManager::GetInstance()->GetImagePath(bitmap)) {
    path = listed;
  } else {
    path = ResolvePath(bitmap);
  }
  SIZE size{};
  IRenderer* r = GetRenderer();
  // Without a window there is no renderer yet, so the size is read from the file itself.
  bool ok = r ? r->GetImageSize(path.str(), &size) : ReadImageFileSize(path.str(), &size);
  if (!ok) return nullptr;
  TImageInfo info;
  info.nX = size.cx;
  info.nY = size.cy;
  info.dwMask = mask;
  info.sResType = type;
  info.sFile = path;
  // Keyed by the name the caller used, not the resolved path, because GetImage looks it up by that
  // name. An older entry is replaced.
  auto res = m_images.insert_or_assign(CDuiString(bitmap), info);
  return &res.first->second;
}

bool CPaintManagerUI::RemoveImage(LPCTSTR bitmap, bool) { return m_images.erase(CDuiString(bitmap)) > 0; }
void CPaintManagerUI::RemoveAllImages(bool) { m_images.clear(); }
// Forgets the cached sizes, then repaints; GetImageEx reads each picture again when it is next
// asked for.
void CPaintManagerUI::ReloadImages() {
  m_images.clear();
  Invalidate();
}

TDrawInfo* CPaintManagerUI::GetDrawInfo(LPCTSTR pStrImage, LPCTSTR pStrModify) {
  // The separator keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise make
  // the same key.
  CDuiString key = CDuiString(pStrImage) + L"\x1F" + CDuiString(pStrModify);
  auto it = m_drawInfos.find(key);
  if (it != m_drawInfos.end()) return it->second.get();
  auto info = std::make_unique<TDrawInfo>();
  info->Parse(pStrImage, pStrModify);
  // The map owns the object through a unique_ptr, so this pointer stays valid as the map grows,
  // and each pair of strings is parsed once.
  TDrawInfo* p = info.get();
  m_drawInfos[key] = std::move(info);
  return p;
}

// Attribute lists and styles.

void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList, bool bShared) {
  (bShared ? G().sharedDefaultAttrs : m_defaultAttrs)[LowerName(pStrControlName)] = pStrControlAttrList;
}

// The window's list hides a shared one of the same name; the two are not merged. The returned text
// belongs to the stored string and lasts until that entry is replaced or removed.
LPCTSTR CPaintManagerUI::GetDefaultAttributeList(LPCTSTR pStrControlName) const {
  CDuiString k = LowerName(pStrControlName);
  auto it = m_defaultAttrs.find(k);
  if (it != m_defaultAttrs.end()) return it->second;
  auto jt = G().sharedDefaultAttrs.find(k);
  if (jt != G().sharedDefaultAttrs.end()) return jt->second;
  return nullptr;
}

bool CPaintManagerUI::RemoveDefaultAttributeList(LPCTSTR pStrControlName, bool bShared) {
  return (bShared ? G().sharedDefaultAttrs : m_defaultAttrs).erase(LowerName(pStrControlName)) > 0;
}

void CPaintManagerUI::RemoveAllDefaultAttributeList(bool bShared) {
  (bShared ? G().sharedDefaultAttrs : m_defaultAttrs).clear();
}

void CPaintManagerUI::AddStyle(LPCTSTR pName, LPCTSTR pStyle, bool bShared) {
  (bShared ? G().sharedStyles : m_styles)[CDuiString(pName)] = pStyle;
}

// Same order of lookup as for attribute lists, but the name is used as given, without folding to
// lower case.
LPCTSTR CPaintManagerUI::GetStyle(LPCTSTR pName) const {
  auto it = m_styles.find(CDuiString(pName));
  if (it != m_styles.end()) return it->second;
  auto jt = G().sharedStyles.find(CDuiString(pName));
  if (jt != G().sharedStyles.end()) return jt->second;
  return nullptr;
}

bool CPaintManagerUI::RemoveStyle(LPCTSTR pName, bool bShared) {
  return (bShared ? G().sharedStyles : m_styles).erase(CDuiString(pName)) > 0;
}

void CPaintManagerUI::RemoveAllStyle(bool bShared) { (bShared ? G().sharedStyles : m_styles).clear(); }

void CPaintManagerUI::AddWindowCustomAttribute(LPCTSTR pstrName, LPCTSTR pstrAttr) {
  m_customAttrs[CDuiString(pstrName)] = pstrAttr;
}

LPCTSTR CPaintManagerUI::GetWindowCustomAttribute(LPCTSTR pstrName) const {
  auto it = m_customAttrs.find(CDuiString(pstrName));
  return it == m_customAttrs.end() ? nullptr : it->second.GetData();
}

// The tree.

bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
  // Done while the old tree is still whole, so the control losing the focus gets its events. The
  // other pointers are then dropped without events.
  SetFocus(nullptr);
  m_pEventKey = m_pEventHover = m_pEventClick = nullptr;
  if (m_pRoot) {
    m_aPostPaintControls.clear();
    // Not deleted at once: this call may come from a handler of a control in the old tree.
    AddDelayedCleanup(m_pRoot);
  }
  m_pRoot = pControl;
  m_bUpdateNeeded = true;
  // Makes UpdateLayout send "windowinit" again, once for each attached tree.
  m_bFirstLayout = true;
  m_bFocusNeeded = true;
  Invalidate();
  // A null control leaves the window without a tree and returns false.
  return InitControls(pControl);
}

bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
  if (!pControl) return false;
  pControl->SetManager(this, pParent ? pParent : pControl->GetParent(), true);
  return true;
}

// The control must already carry its new name. Several controls may share a name, so only this
// control's entries are taken out, and an existing entry is not added twice. With an empty new
// name the control is simply no longer indexed.
void CPaintManagerUI::RenameControl(CControlUI* pControl, LPCTSTR pstrOldName) {
  if (pstrOldName && *pstrOldName) {
    auto range = m_names.equal_range(CDuiString(pstrOldName));
    for (auto it = range.first; it != range.second;) {
      it = it->second == pControl ? m_names.erase(it) : std::next(it);
    }
  }
  CDuiString name = pControl->GetName();
  if (name.IsEmpty()) return;
  auto range = m_names.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == pControl) return;
  }
  m_names.emplace(name, pControl);
}

// Call this before a control is deleted or leaves the tree. It drops the pointers this manager
// keeps to the control and its children: input state, timers, name, option groups, queued
// notifications, post-paint and mouse-leave lists. The cleanup list is left alone, since it owns
// what it holds.
void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
  if (!pControl) return;
  if (pControl == m_pEventKey) m_pEventKey = nullptr;
  if (pControl == m_pEventHover) {
    m_pEventHover = nullptr;
    HideToolTip();
  }
  if (pControl == m_pEventClick) {
    // Must be cleared before the capture is released. Releasing it sends WM_CAPTURECHANGED
    // straight back into MessageHandler, which would send a button-up to the control that is going
    // away.
    m_pEventClick = nullptr;
    if (m_bMouseCapture) ReleaseCapture();
  }
  if (pControl == m_pFocus) m_pFocus = nullptr;
  KillTimer(pControl);
  // The index is searched by the present name, so a rename has to go through RenameControl or the
  // old entry would stay behind.
  CDuiString name = pControl->GetName();
  if (!name.IsEmpty()) {
    auto range = m_names.equal_range(name);
    for (auto it = range.first; it != range.second;) {
      it = it->second == pControl ? m_names.erase(it) : std::next(it);
    }
  }
  for (auto& g : m_optionGroups) {
    auto& v = g.second;
    v.erase(std::remove(v.begin(), v.end(), pControl), v.end());
  }
  // A queued notification holds its sender by pointer, so it is discarded with the control and not
  // delivered late.
  m_aAsyncNotify.erase(std::remove_if(m_aAsyncNotify.begin(), m_aAsyncNotify.end(),
                                      [&](const TNotifyUI& n) { return n.pSender == pControl; }),
                       m_aAsyncNotify.end());
  m_aPostPaintControls.erase(std::remove(m_aPostPaintControls.begin(), m_aPostPaintControls.end(), pControl),
                             m_aPostPaintControls.end());
  m_aNeedMouseLeave.erase(std::remove(m_aNeedMouseLeave.begin(), m_aNeedMouseLeave.end(), pControl),
                          m_aNeedMouseLeave.end());
  if (auto* container = static_cast<CContainerUI*>(pControl->GetInterface(_T("Container")))) {
    for (int i = 0; i < container->GetChildCount(); ++i) ReapObjects(container->GetChildAt(i));
  }
}

// Takes ownership. Add a control at most once, as each entry is deleted. Without a window nothing
// is posted, and the control waits for a later cleanup or the destructor.
void CPaintManagerUI::AddDelayedCleanup(CControlUI* pControl) {
  if (!pControl) return;
  m_aDelayedCleanup.push_back(pControl);
  // Deleted at the next message of the window.
  if (m_hWndPaint) ::PostMessageW(m_hWndPaint, AsyncNotifyMessage(), 0, 0);
}

// Registers for a single leave event: the list is emptied when the mouse leaves the window.
void CPaintManagerUI::AddMouseLeaveNeeded(CControlUI* pControl) {
  if (std::find(m_aNeedMouseLeave.begin(), m_aNeedMouseLeave.end(), pControl) == m_aNeedMouseLeave.end()) {
    m_aNeedMouseLeave.push_back(pControl);
  }
}

// Looks in the name index, not the tree. If several controls share the name, one of them is
// returned.
CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
  auto it = m_names.find(CDuiString(pstrName));
  return it == m_names.end() ? nullptr : it->second;
}

// The point is in client coordinates. Returns nullptr when there is no tree or no visible control
// accepts the point.
CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  if (!m_pRoot) return nullptr;
  return m_pRoot->FindControl(FindControlFromPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

static CControlUI* MatchName(CControlUI* c, LPVOID data) {
  return c->GetName() == static_cast<LPCTSTR>(data) ? c : nullptr;
}

// Walks the tree under pParent, invisible controls included, which allows a search limited to one
// branch. A null parent means the root.
CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const {
  if (!pParent) pParent = m_pRoot;
  if (!pParent || !pstrName) return nullptr;
  // The cast only fits the callback's untyped parameter; MatchName reads the text and does not
  // change it.
  return pParent->FindControl(MatchName, const_cast<wchar_t*>(pstrName), UIFIND_ALL | UIFIND_ME_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* pParent, POINT pt) const {
  if (!pParent) pParent = m_pRoot;
  if (!pParent) return nullptr;
  return pParent->FindControl(FindControlFromPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

namespace {
struct ClassQuery {
  LPCTSTR cls;
  std::vector<CControlUI*>* out;
};
// Returning nullptr tells the walk to go on, so matches are gathered on the side and the walk's
// own result is ignored. CollectTabStops works the same way.
CControlUI* CollectClass(CControlUI* c, LPVOID data) {
  auto* q = static_cast<ClassQuery*>(data);
  if (CDuiString(c->GetClass()).CompareNoCase(q->cls) == 0) q->out->push_back(c);
  return nullptr;
}
}  // namespace

std::vector<CControlUI*> CPaintManagerUI::FindSubControlsByClass(CControlUI* pParent, LPCTSTR pstrClass) {
  std::vector<CControlUI*> found;
  if (!pParent) pParent = m_pRoot;
  if (!pParent || !pstrClass) return found;
  ClassQuery q{pstrClass, &found};
  pParent->FindControl(CollectClass, &q, UIFIND_ALL | UIFIND_ME_FIRST);
  return found;
}

// The index counts from 0 in the order of the walk. With three matches, 2 gives the last and 3
// gives nullptr, as does a negative index.
CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex) {
  std::vector<CControlUI*> found = FindSubControlsByClass(pParent, pstrClass);
  if (iIndex < 0 || iIndex >= static_cast<int>(found.size())) return nullptr;
  return found[static_cast<size_t>(iIndex)];
}

// Option groups.

bool CPaintManagerUI::AddOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl) {
  if (!pStrGroupName || !*pStrGroupName || !pControl) return false;
  auto& v = m_optionGroups[CDuiString(pStrGroupName)];
  if (std::find(v.begin(), v.end(), pControl) == v.end()) v.push_back(pControl);
  return true;
}

// Points to the live list, which later calls change. Don't keep it across RemoveOptionGroup, which
// erases a group that becomes empty.
const std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(LPCTSTR pStrGroupName) const {
  auto it = m_optionGroups.find(CDuiString(pStrGroupName));
  return it == m_optionGroups.end() ? nullptr : &it->second;
}

void CPaintManagerUI::RemoveOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl) {
  auto it = m_optionGroups.find(CDuiString(pStrGroupName));
  if (it == m_optionGroups.end()) return;
  auto& v = it->second;
  v.erase(std::remove(v.begin(), v.end(), pControl), v.end());
  if (v.empty()) m_optionGroups.erase(it);
}

void CPaintManagerUI::RemoveAllOptionGroups() { m_optionGroups.clear(); }

// Focus and capture.

void CPaintManagerUI::SetFocus(CControlUI* pControl, bool bFocusWnd) {
  if (bFocusWnd && m_hWndPaint && ::GetFocus() != m_hWndPaint && pControl) ::SetFocus(m_hWndPaint);
  if (pControl == m_pFocus) return;
  if (CControlUI* old = m_pFocus) {
    // Cleared before the events, so a handler calling SetFocus doesn't send the old control a
    // second "killfocus".
    m_pFocus = nullptr;
    SendEvent(old, UIEVENT_KILLFOCUS, 0, 0, m_ptLastMousePos, 0);
    SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
    if (m_pFocus) return;  // a handler moved the focus itself
  }
  if (pControl && pControl->GetManager() == this && pControl->IsVisible() && pControl->IsEnabled()) {
    m_pFocus = pControl;
    SendEvent(pControl, UIEVENT_SETFOCUS, 0, 0, m_ptLastMousePos, 0);
    // The event may already have passed the focus on; a control that no longer has it is not
    // announced.
    if (m_pFocus == pControl) SendNotify(pControl, DUI_MSGTYPE_SETFOCUS);
  }
}

void CPaintManagerUI::SetFocusNeeded(CControlUI* pControl) {
  m_bFocusNeeded = true;
  if (pControl) SetFocus(pControl);
}

namespace {
struct TabQuery {
  std::vector<CControlUI*>* out;
};
CControlUI* CollectTabStops(CControlUI* c, LPVOID data) {
  if ((c->GetControlFlags() & UIFLAG_TABSTOP) && c->IsKeyboardEnabled() && c->IsEnabled()) {
    static_cast<TabQuery*>(data)->out->push_back(c);
  }
  return nullptr;
}
}  // namespace

// The tab order is the order in which the tree is walked. Visible, enabled controls with the
// tab-stop flag and the keyboard enabled take part.
bool CPaintManagerUI::SetNextTabControl(bool bForward) {
  if (!m_pRoot) return false;
  std::vector<CControlUI*> stops;
  TabQuery q{&stops};
  m_pRoot->FindControl(CollectTabStops, &q, UIFIND_VISIBLE | UIFIND_ME_FIRST);
  if (stops.empty()) return false;
  auto it = std::find(stops.begin(), stops.end(), m_pFocus);
  size_t n = stops.size();
  size_t next;
  // No focus, or focus on a control that isn't a stop: start at the first going forward, at the
  // last going back.
  if (it == stops.end()) {
    next = bForward ? 0 : n - 1;
  } else {
    size_t cur = static_cast<size_t>(it - stops.begin());
    // Wraps at both ends. With 3 stops, forward from 2 gives 3 % 3 = 0, and back from 0 gives (0 +
    // 3 - 1) % 3 = 2. Adding n keeps the unsigned value from going below zero.
    next = bForward ? (cur + 1) % n : (cur + n - 1) % n;
  }
  SetFocus(stops[next]);
  return true;
}

void CPaintManagerUI::SetCapture() {
  if (m_hWndPaint) ::SetCapture(m_hWndPaint);
  m_bMouseCapture = true;
}

// The flag records that this manager took the capture; without it the call would take the capture
// from another window of the thread. WM_CAPTURECHANGED arrives while the flag is still set, so
// callers that want no extra button-up clear m_pEventClick first.
void CPaintManagerUI::ReleaseCapture() {
  if (m_bMouseCapture) ::ReleaseCapture();
  m_bMouseCapture = false;
}

// Timers.

bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
  if (!pControl || !m_hWndPaint) return false;
  std::lock_guard<std::mutex> lock(m_timerLock);
  for (TimerInfo& t : m_aTimers) {
    if (t.pSender == pControl && t.nLocalID == nTimerID) {
      t.bKilled = false;
      return ::SetTimer(m_hWndPaint, t.uWinTimer, uElapse, nullptr) != 0;
    }
  }
  // Taken from a counter and not reused after KillTimer. A WM_TIMER still in the queue for a
  // killed timer then matches no entry and reaches no control.
  UINT_PTR id = kTimerBase + (++m_uNextTimerID);
  m_aTimers.push_back(TimerInfo{pControl, nTimerID, id, false});
  return ::SetTimer(m_hWndPaint, id, uElapse, nullptr) != 0;
}

bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
  std::lock_guard<std::mutex> lock(m_timerLock);
  for (auto it = m_aTimers.begin(); it != m_aTimers.end(); ++it) {
    if (it->pSender == pControl && it->nLocalID == nTimerID) {
      if (m_hWndPaint) ::KillTimer(m_hWndPaint, it->uWinTimer);
      m_aTimers.erase(it);
      return true;
    }
  }
  return false;
}

void CPaintManagerUI::KillTimer(CControlUI* pControl) {
  std::lock_guard<std::mutex> lock(m_timerLock);
  for (auto it = m_aTimers.begin(); it != m_aTimers.end();) {
    if (it->pSender == pControl) {
      if (m_hWndPaint) ::KillTimer(m_hWndPaint, it->uWinTimer);
      it = m_aTimers.erase(it);
    } else {
      ++it;
    }
  }
}

void CPaintManagerUI::RemoveAllTimers() {
  std::lock_guard<std::mutex> lock(m_timerLock);
  for (TimerInfo& t : m_aTimers) {
    // The destructor also comes here, possibly after the window is gone, so the handle is checked
    // first.
    if (m_hWndPaint && IsWindow(m_hWndPaint)) ::KillTimer(m_hWndPaint, t.uWinTimer);
  }
  m_aTimers.clear();
}

// Notifications.

bool CPaintManagerUI::AddNotifier(INotifyUI* pControl) { return AddOnce(m_aNotifiers, pControl); }
bool CPaintManagerUI::RemoveNotifier(INotifyUI* pControl) { return RemoveOnce(m_aNotifiers, pControl); }

// Delivers at once or queues. The direct path runs the sender's own OnNotify filters first; one
// that returns false ends delivery, and the notifiers don't hear of it. A queued message passes
// through here again when delivered, so its time and mouse position are those of delivery.
void CPaintManagerUI::SendNotify(TNotifyUI& Msg, bool bAsync) {
  Msg.ptMouse = m_ptLastMousePos;
  Msg.dwTimestamp = ::GetTickCount();
  if (Msg.pSender && Msg.sVirtualWnd.IsEmpty()) Msg.sVirtualWnd = Msg.pSender->GetVirtualWnd();
  if (bAsync) {
    m_aAsyncNotify.push_back(Msg);
    // One posted message serves the whole queue, so later additions post nothing until it has been
    // handled.
    if (!m_bAsyncPosted && m_hWndPaint) {
      m_bAsyncPosted = true;
      ::PostMessageW(m_hWndPaint, AsyncNotifyMessage(), 0, 0);
    }
    return;
  }
  if (Msg.pSender && !Msg.pSender->OnNotify.empty()) {
    // Copied because a filter may change the sender's list while it runs.
    auto filters = Msg.pSender->OnNotify;
    for (auto& f : filters) {
      if (!f(Msg)) return;
    }
  }
  // A notifier may remove itself (or others) while being notified: walk a copy and skip
  // those that went away.
  for (INotifyUI* n : ListCopy<INotifyUI>(m_aNotifiers)) {
    if (std::find(m_aNotifiers.begin(), m_aNotifiers.end(), n) == m_aNotifiers.end()) continue;
    n->Notify(Msg);
  }
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam, LPARAM lParam,
                                 bool bAsync, bool) {
  TNotifyUI msg;
  msg.pSender = pControl;
  msg.sType = pstrMessage;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg, bAsync);
}

void CPaintManagerUI::ProcessAsyncNotifications() {
  // Cleared before the loop, so that a notification queued by a handler can post a new message.
  m_bAsyncPosted = false;
  while (!m_aAsyncNotify.empty()) {
    TNotifyUI msg = m_aAsyncNotify.front();
    // Taken off the queue before it is sent: the handlers may add to the queue or reap controls,
    // which would move its entries. What they add is delivered by this same loop.
    m_aAsyncNotify.erase(m_aAsyncNotify.begin());
    SendNotify(msg, false);
  }
}

void CPaintManagerUI::ProcessDelayedCleanup() {
  if (m_aDelayedCleanup.empty()) return;
  // Moved out first, because a destructor may queue further controls. Those go into the emptied
  // list and wait for their own posted message.
  auto pending = std::move(m_aDelayedCleanup);
  m_aDelayedCleanup.clear();
  for (CControlUI* c : pending) delete c;
}

// Filters.

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* pFilter) { return AddOnce(m_aPreMessageFilters, pFilter); }
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* pFilter) {
  return RemoveOnce(m_aPreMessageFilters, pFilter);
}
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* pFilter) { return AddOnce(m_aMessageFilters, pFilter); }
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* pFilter) { return RemoveOnce(m_aMessageFilters, pFilter); }
bool CPaintManagerUI::AddPostPaint(CControlUI* pControl) { return AddOnce(m_aPostPaintControls, pControl); }
bool CPaintManagerUI::RemovePostPaint(CControlUI* pControl) { return RemoveOnce(m_aPostPaintControls, pControl); }

// Layout and paint.

static void RelayoutFlagged(CControlUI* c) {
  if (!c->IsVisible()) return;
  if (c->IsUpdateNeeded()) {
    // Given its present position again, with true as second argument, to have it laid out afresh.
    // The search goes no deeper here, since the flagged control places its own children.
    c->SetPos(c->GetPos(), true);
    return;
  }
  if (auto* container = static_cast<CContainerUI*>(c->GetInterface(_T("Container")))) {
    for (int i = 0; i < container->GetChildCount(); ++i) RelayoutFlagged(container->GetChildAt(i));
  }
}

void CPaintManagerUI::UpdateLayout() {
  if (!m_pRoot || !m_hWndPaint) return;
  if (!m_bUpdateNeeded && !m_bFirstLayout) return;
  // Cleared before the work, so a request made while laying out is kept and not wiped at the end.
  m_bUpdateNeeded = false;
  RECT rcClient{};
  ::GetClientRect(m_hWndPaint, &rcClient);
  // A changed client area or a flagged root lays out the whole tree; otherwise just the flagged
  // branches are done.
  if (m_pRoot->IsUpdateNeeded() || !(m_pRoot->GetPos() == rcClient)) {
    m_pRoot->SetPos(rcClient, true);
  } else {
    RelayoutFlagged(m_pRoot);
  }
  if (m_bFirstLayout) {
    // Cleared before "windowinit" goes out, so a handler that calls UpdateLayout doesn't cause a
    // second one. By then the controls have their positions, which the handlers may rely on.
    m_bFirstLayout = false;
    SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT, 0, 0, false);
  }
}

void CPaintManagerUI::PaintWindow() {
  RECT rcPaint{};
  if (!::GetUpdateRect(m_hWndPaint, &rcPaint, FALSE)) return;
  // Validated even when nothing is drawn, or Windows would keep sending WM_PAINT for the same
  // area.
  if (!m_bScreenWndUpdate || !m_pRoot) {
    ::ValidateRect(m_hWndPaint, nullptr);
    return;
  }
  UpdateLayout();
  // What "windowinit" added or changed is laid out before this paint (its invalidation is
  // validated with the rest below).
  if (m_bUpdateNeeded) UpdateLayout();
  // The "windowinit" handlers may have destroyed the window.
  if (!IsWindow(m_hWndPaint)) return;
  // Read again because the layout may have invalidated more than the paint began with. The
  // validation that follows comes before drawing, so what controls invalidate while they paint
  // leads to another WM_PAINT.
  if (!::GetUpdateRect(m_hWndPaint, &rcPaint, FALSE)) return;
  ::ValidateRect(m_hWndPaint, nullptr);
  if (!::IsWindowVisible(m_hWndPaint)) return;
  IWindowBackend& backend = GetWindowBackend();
  HDC hdc = backend.BeginPaint(m_hWndPaint, rcPaint);
  m_bInPaint = true;
  m_pRoot->Paint(hdc, rcPaint, nullptr);
  // Drawn after the whole tree and so on top of it, in the order in which the controls were added.
  for (CControlUI* c : ListCopy<CControlUI>(m_aPostPaintControls)) c->DoPostPaint(hdc, rcPaint);
  m_bInPaint = false;
  backend.EndPaint(m_hWndPaint, rcPaint);
}

// Events.

void CPaintManagerUI::SendEvent(CControlUI* pControl, int type, WPARAM wParam, LPARAM lParam, POINT pt,
                                WORD keyState) {
  if (!pControl) return;
  TEventUI event;
  event.Type = type;
  event.pSender = pControl;
  event.dwTimestamp = ::GetTickCount();
  event.ptMouse = pt;
  event.wKeyState = keyState;
  event.wParam = wParam;
  event.lParam = lParam;
  // For these types wParam carries the key or character, which is copied to chKey; for the others
  // chKey is left as constructed.
  if (type == UIEVENT_CHAR || type == UIEVENT_KEYDOWN || type == UIEVENT_KEYUP || type == UIEVENT_SYSKEY) {
    event.chKey = static_cast<TCHAR>(wParam);
  }
  pControl->Event(event);
}

// Compares the control under the pointer with the last one and does nothing if they are the same.
// Callers hold it back while a button is down, so a pressed control keeps the hover during a drag.
void CPaintManagerUI::UpdateHover(POINT pt, WORD keyState) {
  CControlUI* now = FindControl(pt);
  if (now && now->GetManager() != this) now = nullptr;
  if (now == m_pEventHover) return;
  CControlUI* old = m_pEventHover;
  m_pEventHover = now;
  HideToolTip();
  if (old) SendEvent(old, UIEVENT_MOUSELEAVE, 0, 0, pt, keyState);
  // The leave handler may have changed the hover or reaped the new control; the enter event is
  // sent only if it still stands.
  if (now && m_pEventHover == now) SendEvent(now, UIEVENT_MOUSEENTER, 0, 0, pt, keyState);
}

void CPaintManagerUI::ShowToolTip(CControlUI* c, POINT pt) {
  // The callback's text comes first, and the control's own tip is used when the callback is
  // missing or gives nothing.
  m_sShownToolTip = m_pToolTipCallBack ? m_pToolTipCallBack->GetToolTip(c) : CDuiString();
  if (m_sShownToolTip.IsEmpty()) m_sShownToolTip = c->GetToolTip();
  // Only for the control the pointer is on, with no button held, in a window that takes input.
  if (m_sShownToolTip.IsEmpty() || c != m_pEventHover || m_pEventClick || !::IsWindowVisible(m_hWndPaint) ||
      !::IsWindowEnabled(m_hWndPaint)) {
    HideToolTip();
    return;
  }
  if (!m_pToolTip) m_pToolTip = std::make_unique<CToolTipWnd>();
  POINT screen = pt;
  ::ClientToScreen(m_hWndPaint, &screen);
  m_pToolTip->Show(this, screen, c->GetToolTipTitle(), m_sShownToolTip, c->GetToolTipWidth());
}

// With stopHover the pending hover timer goes too, so a rest that began before a click doesn't
// bring the tip up after it.
void CPaintManagerUI::HideToolTip(bool stopHover) {
  m_sShownToolTip.Empty();
  if (m_pToolTip) m_pToolTip->Hide();
  if (stopHover && m_hWndPaint) ::KillTimer(m_hWndPaint, kHoverTimer);
}

// The first filter that handles the message ends the walk and sets the result. This is reached
// from TranslateMessage, so these filters see queued messages but not those sent directly to the
// window.
bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  for (IMessageFilterUI* f : ListCopy<IMessageFilterUI>(m_aPreMessageFilters)) {
    bool handled = false;
    LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = r;
      return true;
    }
  }
  return false;
}

namespace {
// Nesting of MessageHandler per thread: controls removed during a message are deleted only
// when the outermost message of the thread is done (a handler may still be running on them).
thread_local int t_messageDepth = 0;
}  // namespace

// platform/dui/winuser.cpp: the popups that a press outside them closes.
void NotePointerPress(HWND hwnd);

// Works in this order: tip upkeep, the posted notification message, the filters, then the built-in
// handling. True means handled, with lRes as the result; false leaves the message to the caller,
// even where events have been sent. Handlers run inside this call and may change the tree, so
// pointers are read again after an event.
bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  if (!m_hWndPaint) return false;
  struct Depth {
    CPaintManagerUI* pm;
    Depth(CPaintManagerUI* p) : pm(p) { ++t_messageDepth; }
    // Runs on each way out, early returns included. A WM_SIZE sent by a resize inside a handler
    // has depth 2 and deletes nothing on its way out; the outer message does that for its own
    // manager.
    ~Depth() {
      if (--t_messageDepth == 0) pm->ProcessDelayedCleanup();
    }
  } depth(this);

  if (uMsg == WM_LBUTTONDOWN || uMsg == WM_RBUTTONDOWN || uMsg == WM_MBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK) {
    NotePointerPress(m_hWndPaint);
  }
  switch (uMsg) {
    // A press, a key, the wheel, the focus gone or the window going take the tip away.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      HideToolTip(true);
      break;
    case WM_KILLFOCUS:
    case WM_CLOSE:
      HideToolTip();
      break;
    case WM_SHOWWINDOW:
      if (wParam == 0) HideToolTip(true);
      break;
    case WM_DESTROY:
      m_pToolTip.reset();
      break;
    default:
      break;
  }
  // Answered before the filters, so they never see it. For AddDelayedCleanup the queue may be
  // empty: the message is then there just so that the cleanup runs when it ends.
  if (uMsg == AsyncNotifyMessage()) {
    ProcessAsyncNotifications();
    lRes = 0;
    return true;
  }
  for (IMessageFilterUI* f : ListCopy<IMessageFilterUI>(m_aMessageFilters)) {
    bool handled = false;
    LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = r;
      return true;
    }
  }
  bool inputAllowed = ::IsWindowEnabled(m_hWndPaint) != FALSE;
  // Client coordinates for button and move messages. The wheel and WM_CONTEXTMENU bring screen
  // coordinates and convert them below; for other messages the value has no meaning as a point.
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  WORD mouseKeys = static_cast<WORD>(LOWORD(wParam));
  lRes = 0;
  switch (uMsg) {
    case WM_CLOSE: {
      // Matching closing events for the controls that are mid-interaction.
      if (m_pEventHover) SendEvent(m_pEventHover, UIEVENT_MOUSELEAVE, 0, 0, m_ptLastMousePos, 0);
      if (m_pEventClick) SendEvent(m_pEventClick, UIEVENT_BUTTONUP, 0, 0, m_ptLastMousePos, 0);
      m_pEventHover = m_pEventClick = nullptr;
      SetFocus(nullptr);
      // The window is not closed here; the caller decides what the message leads to.
      return false;
    }
    case WM_ERASEBKGND:
      // Tells Windows the background is done. The tree paints the whole area itself, and erasing
      // first would make it flicker.
      lRes = 1;
      return true;
    case WM_PAINT:
      PaintWindow();
      return true;
    case WM_SIZE: {
      if (m_pFocus) SendEvent(m_pFocus, UIEVENT_WINDOWSIZE, wParam, lParam, m_ptLastMousePos, 0);
      if (m_pRoot) {
        m_pRoot->NeedUpdate();
        NeedUpdate();
        // Held back until "windowinit" has gone out, so listeners don't hear of a size before they
        // hear of the window. NeedUpdate only asks for layout, so controls may still have their
        // old positions here.
        if (!m_bFirstLayout) SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWSIZE, wParam, lParam);
      }
      return true;
    }
    case WM_TIMER: {
      // The hover timer fires once for each rest of the pointer and is turned into a WM_MOUSEHOVER
      // at the last known position.
      if (wParam == kHoverTimer) {
        ::KillTimer(m_hWndPaint, kHoverTimer);
        ::PostMessageW(m_hWndPaint, WM_MOUSEHOVER, 0, MAKELPARAM(m_ptLastMousePos.x, m_ptLastMousePos.y));
        return true;
      }
      CControlUI* sender = nullptr;
      UINT localId = 0;
      {
        // The lock covers only the search. The handler below may call SetTimer or KillTimer, which
        // take the same mutex, and a std::mutex can't be locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_timerLock);
        for (const TimerInfo& t : m_aTimers) {
          if (t.uWinTimer == wParam && !t.bKilled) {
            sender = t.pSender;
            localId = t.nLocalID;
            break;
          }
        }
      }
      // Not a control timer, or one killed meanwhile; the caller may have timers of its own.
      if (!sender) return false;
      SendEvent(sender, UIEVENT_TIMER, localId, 0, m_ptLastMousePos, 0);
      return true;
    }
    case WM_MOUSEHOVER: {
      CControlUI* c = FindControl(pt);
      if (!c) {
        HideToolTip();
        return false;
      }
      ShowToolTip(c, pt);
      SendEvent(c, UIEVENT_MOUSEHOVER, 0, 0, pt, 0);
      return true;
    }
    case WM_MOUSELEAVE: {
      HideToolTip(true);
      // During a capture the pressed control stays in charge, so its hover is kept until the
      // button comes up.
      if (m_pEventHover && !m_bMouseCapture) {
        CControlUI* old = m_pEventHover;
        m_pEventHover = nullptr;
        SendEvent(old, UIEVENT_MOUSELEAVE, 0, 0, m_ptLastMousePos, 0);
      }
      for (CControlUI* c : ListCopy<CControlUI>(m_aNeedMouseLeave)) {
        SendEvent(c, UIEVENT_MOUSELEAVE, 0, 0, m_ptLastMousePos, 0);
      }
      m_aNeedMouseLeave.clear();
      return true;
    }
    case WM_MOUSEMOVE: {
      if (!inputAllowed) return true;
      // Windows also sends WM_MOUSEMOVE when the pointer has not moved. Those must not restart the
      // timer, or a resting pointer would bring the hover up again.
      bool moved = pt.x != m_ptLastMousePos.x || pt.y != m_ptLastMousePos.y;
      m_ptLastMousePos = pt;
      if (!m_pEventClick) UpdateHover(pt, mouseKeys);
      // Setting it again replaces the running one, so it fires only after the pointer has rested
      // for 400 ms.
      if (moved) ::SetTimer(m_hWndPaint, kHoverTimer, kHoverTimeMs, nullptr);
      // A pressed control gets the moves even when the pointer is outside it, which lets it follow
      // a drag.
      CControlUI* target = m_pEventClick ? m_pEventClick : m_pEventHover;
      if (target && (target->GetControlFlags() & UIFLAG_SETCURSOR)) {
        SendEvent(target, UIEVENT_SETCURSOR, 0, 0, pt, mouseKeys);
      } else {
        // Where no control sets one, the window class's cursor shows (the arrow without one).
        auto classCursor = reinterpret_cast<HCURSOR>(::GetClassLongPtrW(m_hWndPaint, GCLP_HCURSOR));
        ::SetCursor(classCursor ? classCursor : ::LoadCursor(nullptr, IDC_ARROW));
      }
      // Worked out again, since the cursor handler may have changed or reaped the target.
      if (m_pEventClick ? m_pEventClick : m_pEventHover) {
        SendEvent(m_pEventClick ? m_pEventClick : m_pEventHover, UIEVENT_MOUSEMOVE, wParam, lParam, pt, mouseKeys);
      }
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!inputAllowed) return true;
      m_ptLastMousePos = pt;
      if (!m_pEventClick) UpdateHover(pt, mouseKeys);
      // Looked up after the hover events, which may have changed what lies under the pointer.
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return true;
      m_pEventClick = c;
      c->SetFocus();
      SetCapture();
      // Focus handlers may have reaped the control, which clears m_pEventClick; the press is then
      // not delivered.
      if (m_pEventClick == c) {
        SendEvent(c, uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, wParam, lParam, pt, mouseKeys);
      }
      return true;
    }
    case WM_LBUTTONUP: {
      if (!inputAllowed) return true;
      m_ptLastMousePos = pt;
      CControlUI* c = m_pEventClick;
      // Cleared before the release, whose WM_CAPTURECHANGED would otherwise send this control a
      // button-up on top of the one below.
      m_pEventClick = nullptr;
      ReleaseCapture();
      if (c) SendEvent(c, UIEVENT_BUTTONUP, wParam, lParam, pt, mouseKeys);
      // The hover stood still during the press, so it catches up with where the button was let go.
      UpdateHover(pt, mouseKeys);
      return true;
    }
    case WM_RBUTTONDOWN: {
      if (!inputAllowed) return true;
      m_ptLastMousePos = pt;
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return true;
      c->SetFocus();
      SendEvent(c, UIEVENT_RBUTTONDOWN, wParam, lParam, pt, mouseKeys);
      return true;
    }
    case WM_RBUTTONUP: {
      if (!inputAllowed) return true;
      m_ptLastMousePos = pt;
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return true;
      SendEvent(c, UIEVENT_RBUTTONUP, wParam, lParam, pt, mouseKeys);
      // Looked up again because the button-up handler may have changed the tree. The context-menu
      // event names the control in wParam.
      c = FindControl(pt);
      if (c) SendEvent(c, UIEVENT_CONTEXTMENU, reinterpret_cast<WPARAM>(c), lParam, pt, mouseKeys);
      return true;
    }
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      if (!inputAllowed) return true;
      m_ptLastMousePos = pt;
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return true;
      SendEvent(c, uMsg == WM_MBUTTONDOWN ? UIEVENT_MBUTTONDOWN : UIEVENT_MBUTTONUP, wParam, lParam, pt, mouseKeys);
      return true;
    }
    case WM_CONTEXTMENU: {
      if (!inputAllowed) return true;
      POINT cp = pt;
      ::ScreenToClient(m_hWndPaint, &cp);
      CControlUI* c = FindControl(cp);
      if (!c) return false;
      // The event gets the point in client coordinates, in both lParam and the position, to match
      // the one sent after a right click.
      SendEvent(c, UIEVENT_CONTEXTMENU, reinterpret_cast<WPARAM>(c), MAKELPARAM(cp.x, cp.y), cp, 0);
      return true;
    }
    case WM_MOUSEWHEEL: {
      if (!inputAllowed) return true;
      POINT cp = pt;
      ::ScreenToClient(m_hWndPaint, &cp);
      m_ptLastMousePos = cp;
      CControlUI* c = FindControl(cp);
      if (!c || c->GetManager() != this) return true;
      // The high word is signed: 0xFF88 is -120 and scrolls down, 120 scrolls up. The amount is
      // not passed on, so each wheel message gives one line event.
      int delta = static_cast<SHORT>(HIWORD(wParam));
      SendEvent(c, UIEVENT_SCROLLWHEEL, MAKEWPARAM(delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0), lParam, cp,
                static_cast<WORD>(LOWORD(wParam)));
      return true;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Tracked before the test for a disabled window, so a Shift pressed or let go meanwhile
      // isn't missed.
      TrackModifier(uMsg, wParam);
      if (!inputAllowed) return true;
      if (uMsg == WM_KEYDOWN && wParam == VK_TAB) {
        // Tab is used up here and doesn't reach the focused control as a key-down; with Shift held
        // it goes backwards.
        SetNextTabControl((ModifierState() & MK_SHIFT) == 0);
        return true;
      }
      if (!m_pFocus) return false;
      // Remembers who got the key-down, so the key-up goes to the same control even if the key
      // moved the focus. A key-up with no remembered control is left to the caller.
      m_pEventKey = m_pFocus;
      SendEvent(m_pFocus, uMsg == WM_KEYDOWN ? UIEVENT_KEYDOWN : UIEVENT_SYSKEY, wParam, lParam, m_ptLastMousePos,
                ModifierState());
      return true;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      TrackModifier(uMsg, wParam);
      if (!inputAllowed) return true;
      if (!m_pEventKey) return false;
      CControlUI* c = m_pEventKey;
      m_pEventKey = nullptr;
      SendEvent(c, UIEVENT_KEYUP, wParam, lParam, m_ptLastMousePos, ModifierState());
      return true;
    }
    case WM_CHAR: {
      if (!inputAllowed) return true;
      if (!m_pFocus) return false;
      SendEvent(m_pFocus, UIEVENT_CHAR, wParam, lParam, m_ptLastMousePos, ModifierState());
      return true;
    }
    case WM_SETFOCUS:
      if (m_pFocus) SendEvent(m_pFocus, UIEVENT_SETFOCUS, 0, 0, m_ptLastMousePos, 0);
      return false;
    case WM_KILLFOCUS: {
      // The window lost the keyboard focus: the focused control loses it too, and its
      // "killfocus" carries wParam 1 to tell it apart from a move inside the window.
      if (CControlUI* old = m_pFocus) {
        m_pFocus = nullptr;
        SendEvent(old, UIEVENT_KILLFOCUS, 1, 0, m_ptLastMousePos, 0);
        SendNotify(old, DUI_MSGTYPE_KILLFOCUS, 1, 0);
      }
      return false;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture, or it was released. The press can't end normally then, so
      // the control gets its button-up now and isn't left looking pressed.
      if (m_bMouseCapture && reinterpret_cast<HWND>(lParam) != m_hWndPaint) {
        m_bMouseCapture = false;
        if (CControlUI* c = m_pEventClick) {
          m_pEventClick = nullptr;
          SendEvent(c, UIEVENT_BUTTONUP, 0, 0, m_ptLastMousePos, 0);
        }
      }
      return false;
    case WM_DESTROY:
      // Done while the window handle is still valid, so the timers can be killed by it.
      RemoveAllTimers();
      ::KillTimer(m_hWndPaint, kHoverTimer);
      return false;
    default:
      break;
  }
  return false;
}

// The message loop.

static CPaintManagerUI* ManagerOf(HWND hwnd) {
  for (CPaintManagerUI* pm : G().managers) {
    if (pm->GetPaintWindow() == hwnd) return pm;
  }
  return nullptr;
}

// GetParent gives the parent of a child window and the owner of a popup, so keys typed in a popup
// pass its owner's filters too. True means a filter used the message up and it must not be
// dispatched.
bool CPaintManagerUI::TranslateMessage(const MSG* pMsg) {
  if (!pMsg || !pMsg->hwnd) return false;
  // The window's own manager and those of its owners see queued messages first.
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    CPaintManagerUI* pm = ManagerOf(h);
    if (!pm) continue;
    LRESULT lRes = 0;
    if (pm->PreMessageHandler(pMsg->message, pMsg->wParam, pMsg->lParam, lRes)) return true;
  }
  return false;
}

int CPaintManagerUI::MessageLoop() {
  MSG msg;
  for (;;) {
    BOOL r = ::GetMessageW(&msg, nullptr, 0, 0);
    // WM_QUIT ends the loop, and its wParam is the exit code given to PostQuitMessage.
    if (r == 0) return static_cast<int>(msg.wParam);
    // An error from GetMessageW; going on would dispatch a message that was never filled in.
    if (r == -1) return 0;
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

// Clears the shared fonts, attribute lists and styles only. Managers and their own settings stay,
// and lookups then end at the window's entries or the built-in font.
void CPaintManagerUI::Term() {
  G().sharedFonts.clear();
  G().hasSharedDefault = false;
  G().sharedDefaultAttrs.clear();
  G().sharedStyles.clear();
}

// The pointer must come from a new MenuCmd: the cast gives delete the type whose destructor it has
// to run.
void CPaintManagerUI::DeletePtr(void* ptr) { delete static_cast<MenuCmd*>(ptr); }

// Returns a copy, so a caller can walk it while windows open and close; the managers in it may
// still be destroyed meanwhile.
std::vector<CPaintManagerUI*> CPaintManagerUI::GetPaintManagers() { return G().managers; }

}  // namespace DuiLib
