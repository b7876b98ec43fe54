// CPaintManagerUI: one per window. It owns the control tree, routes the window's messages to
// the controls as events, keeps focus, hot and captured controls, option groups, fonts,
// named styles and default attributes, control timers and the notifiers; and it paints.
// CNotifyPump: notification maps by type and control name, with virtual windows.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dui/control.h"
#include "platform/dui/render.h"

namespace DuiLib {

class CNotifyPump;
class CToolTipWnd;

// A message map entry: a handler for a notification type, optionally only for the control of
// one name. Handlers are members of the pump's class (or of a base) taking TNotifyUI&; the
// entry holds a small function that calls the member on the pump.
using DUI_PMSG = void (*)(CNotifyPump*, TNotifyUI&);
struct DUI_MSGMAP_ENTRY {
  LPCTSTR sMsgType;
  LPCTSTR sCtrlName;  // empty: any control
  DUI_PMSG pfn;
};
struct DUI_MSGMAP {
  const DUI_MSGMAP* (*pfnGetBaseMap)();
  const DUI_MSGMAP_ENTRY* lpEntries;  // ends with an entry whose sMsgType is null
};

// Calls the member handler Fn of class C on a pump that is a C.
template <auto Fn>
struct DuiMsgThunk;
template <typename C, void (C::*Fn)(TNotifyUI&)>
struct DuiMsgThunk<Fn> {
  static void Call(CNotifyPump* pump, TNotifyUI& msg) { (static_cast<C*>(pump)->*Fn)(msg); }
};

// Declares the map in a class derived from CNotifyPump (declarations after it are public).
#define DUI_DECLARE_MESSAGE_MAP()                                 \
 private:                                                         \
  static const DuiLib::DUI_MSGMAP_ENTRY _messageEntries[];        \
                                                                  \
 protected:                                                       \
  static const DuiLib::DUI_MSGMAP messageMap;                     \
  static const DuiLib::DUI_MSGMAP* _GetBaseMessageMap();          \
  const DuiLib::DUI_MSGMAP* GetMessageMap() const override;       \
                                                                  \
 public:

// Defines the map of theClass; its entries are looked up after those of baseClass's map fail.
// Entries name their handlers qualified: DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, CMainWnd::OnClick).
#define DUI_BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
  const DuiLib::DUI_MSGMAP* theClass::_GetBaseMessageMap() { return &baseClass::messageMap; } \
  const DuiLib::DUI_MSGMAP* theClass::GetMessageMap() const { return &theClass::messageMap; } \
  const DuiLib::DUI_MSGMAP theClass::messageMap = {&theClass::_GetBaseMessageMap,              \
                                                   &theClass::_messageEntries[0]};             \
  const DuiLib::DUI_MSGMAP_ENTRY theClass::_messageEntries[] = {
#define DUI_ON_MSGTYPE(msgtype, memberFxn) {msgtype, L"", &DuiLib::DuiMsgThunk<&memberFxn>::Call},
#define DUI_ON_MSGTYPE_CTRNAME(msgtype, ctrname, memberFxn) \
  {msgtype, ctrname, &DuiLib::DuiMsgThunk<&memberFxn>::Call},
#define DUI_ON_CLICK_CTRNAME(ctrname, memberFxn) DUI_ON_MSGTYPE_CTRNAME(L"click", ctrname, memberFxn)
#define DUI_ON_SELECTCHANGED_CTRNAME(ctrname, memberFxn) \
  DUI_ON_MSGTYPE_CTRNAME(L"selectchanged", ctrname, memberFxn)
#define DUI_ON_KILLFOCUS_CTRNAME(ctrname, memberFxn) DUI_ON_MSGTYPE_CTRNAME(L"killfocus", ctrname, memberFxn)
#define DUI_END_MESSAGE_MAP() \
  { nullptr, nullptr, nullptr } \
  }                           \
  ;

class CNotifyPump {
 public:
  virtual ~CNotifyPump() = default;
  // Notifications whose sVirtualWnd names a registered pump go to that pump first.
  bool AddVirtualWnd(CDuiString strName, CNotifyPump* pObject);
  bool RemoveVirtualWnd(CDuiString strName);
  // Dispatches through the virtual window of the notification (when registered and it handles
  // the notification, it stops there), then through this pump's maps.
  void NotifyPump(TNotifyUI& msg);
  // This pump's maps only; true when a handler ran.
  bool LoopDispatch(TNotifyUI& msg);

 protected:
  static const DUI_MSGMAP messageMap;
  static const DUI_MSGMAP_ENTRY _messageEntries[];
  virtual const DUI_MSGMAP* GetMessageMap() const;

 private:
  std::map<CDuiString, CNotifyPump*> m_VirtualWndMap;
};

// Menu command record posted with the menu message; free it with CPaintManagerUI::DeletePtr.
struct MenuCmd {
  TCHAR szName[256] = {};
  TCHAR szUserData[1024] = {};
  TCHAR szText[1024] = {};
  BOOL bChecked = FALSE;
};

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // Binds the manager to its window (once, at WM_CREATE).
  void Init(HWND hWnd, LPCTSTR pstrName = nullptr);
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  // The tree is laid out again before the next paint; Invalidate the whole window.
  void NeedUpdate();
  void Invalidate();
  void Invalidate(const RECT& rcItem);
  // Lays out now what is marked for layout (the paint does this too). The first layout of a
  // window sends "windowinit".
  void UpdateLayout();

  CDuiString GetName() const { return m_sName; }
  HWND GetPaintWindow() const { return m_hWndPaint; }
  POINT GetMousePos() const { return m_ptLastMousePos; }
  SIZE GetClientSize() const;
  SIZE GetInitSize();
  void SetInitSize(int cx, int cy);
  RECT& GetSizeBox() { return m_rcSizeBox; }
  void SetSizeBox(RECT& rcSizeBox) { m_rcSizeBox = rcSizeBox; }
  RECT& GetCaptionRect() { return m_rcCaption; }
  void SetCaptionRect(RECT& rcCaption) { m_rcCaption = rcCaption; }
  SIZE GetRoundCorner() const { return m_szRoundCorner; }
  void SetRoundCorner(int cx, int cy) { m_szRoundCorner = SIZE{cx, cy}; }
  SIZE GetMinInfo() const { return m_szMinWindow; }
  void SetMinInfo(int cx, int cy) { m_szMinWindow = SIZE{cx, cy}; }
  SIZE GetMaxInfo() const { return m_szMaxWindow; }
  void SetMaxInfo(int cx, int cy) { m_szMaxWindow = SIZE{cx, cy}; }
  void SetLayeredOpacity(BYTE opacity) { m_nOpacity = opacity; }
  BYTE GetLayeredOpacity() const { return m_nOpacity; }
  void SetLayered(bool bLayered) { m_bLayered = bLayered; }
  bool IsLayered() const { return m_bLayered; }
  // The program's switch: with false the window is not repainted (paint messages are
  // consumed without drawing) until it is set again.
  void SetScreenWndUpdate(bool bUpdate);
  bool GetScreenWndUpdate() const { return m_bScreenWndUpdate; }

  // Instance and folders (process-wide).
  static HINSTANCE GetInstance();
  static void SetInstance(HINSTANCE hInst);
  // The program folder, ending in "/".
  static CDuiString GetInstancePath();
  static CDuiString GetCurrentPath();
  // The skin folder, ending in "/" ("\" read as "/"); relative paths of skins and pictures
  // start here. A relative resource path is taken relative to the instance path.
  static CDuiString GetResourcePath();
  static void SetResourcePath(LPCTSTR pStrPath);
  static int GetResourceType();
  static void SetResourceType(int nType);
  static void SetCurrentPath(LPCTSTR pStrPath);
  // A skin or picture path made full: absolute paths stay, others start at the resource path.
  static CDuiString ResolvePath(LPCTSTR pStrPath);

  // DPI.
  CDPI* GetDPIObj() { return &m_DPI; }
  void SetDPI(int iDPI);
  // Fonts, pictures and layout made again for the current DPI.
  void ResetDPIAssets();
  // Every manager of the process (and later ones) takes iDPI, with its assets reset.
  static void SetAllDPI(int iDPI);
  static int GetAllDPI();
  void RebuildFont(TFontInfo* pFontInfo);

  // Default colours.
  DWORD GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
  void SetDefaultDisabledColor(DWORD dwColor) { m_dwDefaultDisabledColor = dwColor; }
  DWORD GetDefaultFontColor() const { return m_dwDefaultFontColor; }
  void SetDefaultFontColor(DWORD dwColor) { m_dwDefaultFontColor = dwColor; }
  DWORD GetDefaultLinkFontColor() const { return m_dwDefaultLinkFontColor; }
  void SetDefaultLinkFontColor(DWORD dwColor) { m_dwDefaultLinkFontColor = dwColor; }
  DWORD GetDefaultSelectedBkColor() const { return m_dwDefaultSelectedBkColor; }
  void SetDefaultSelectedBkColor(DWORD dwColor) { m_dwDefaultSelectedBkColor = dwColor; }
  // The colour adjustment of the skin (none here: colours are returned as they are).
  DWORD GetAdjustColor(DWORD dwColor) const { return dwColor; }

  // Fonts: shared fonts belong to the process, the others to this manager; a window font of
  // an id hides a shared one. Index -1 (or an unknown id) is the default font.
  const TFontInfo& GetDefaultFontInfo() const;
  void SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                      bool bShared = false);
  DWORD GetCustomFontCount(bool bShared = false) const;
  bool AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
               bool bShared = false);
  bool FindFont(int id) const;
  bool RemoveFont(int id, bool bShared = false);
  void RemoveAllFonts(bool bShared = false);
  // Null for an unknown id.
  const TFontInfo* GetFontInfo(int id) const;
  // The font of id (or the default) as the renderer takes it, scaled for the DPI.
  FontSpec GetFontSpec(int id) const;

  // Pictures: size and full path of an image name (loaded once per manager).
  const TImageInfo* GetImage(LPCTSTR bitmap);
  const TImageInfo* GetImageEx(LPCTSTR bitmap, LPCTSTR type = nullptr, DWORD mask = 0, bool bUseHSL = false);
  const TImageInfo* AddImage(LPCTSTR bitmap, LPCTSTR type = nullptr, DWORD mask = 0, bool bUseHSL = false,
                             bool bShared = false);
  bool RemoveImage(LPCTSTR bitmap, bool bShared = false);
  void RemoveAllImages(bool bShared = false);
  void ReloadImages();
  // Parsed image strings, cached per manager (the returned pointer lives with the manager).
  TDrawInfo* GetDrawInfo(LPCTSTR pStrImage, LPCTSTR pStrModify);
  // The renderer of the paint window (text measuring, picture sizes); null without a window.
  IRenderer* GetRenderer() const;

  // Default attribute lists per class and named styles.
  void AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList, bool bShared = false);
  LPCTSTR GetDefaultAttributeList(LPCTSTR pStrControlName) const;
  bool RemoveDefaultAttributeList(LPCTSTR pStrControlName, bool bShared = false);
  void RemoveAllDefaultAttributeList(bool bShared = false);
  void AddStyle(LPCTSTR pName, LPCTSTR pStyle, bool bShared = false);
  LPCTSTR GetStyle(LPCTSTR pName) const;
  bool RemoveStyle(LPCTSTR pName, bool bShared = false);
  void RemoveAllStyle(bool bShared = false);
  void AddWindowCustomAttribute(LPCTSTR pstrName, LPCTSTR pstrAttr);
  LPCTSTR GetWindowCustomAttribute(LPCTSTR pstrName) const;

  // The tree.
  bool AttachDialog(CControlUI* pControl);
  // Registers a control (and its subtree) with this manager: names, option groups, DoInit.
  bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
  // Forgets a control that is going away: focus, hot, captured, timers, names, pending
  // notifications.
  void ReapObjects(CControlUI* pControl);
  // Deletes a control at the next message (a control may remove itself from its own event).
  void AddDelayedCleanup(CControlUI* pControl);
  void AddMouseLeaveNeeded(CControlUI* pControl);
  CControlUI* GetRoot() const { return m_pRoot; }
  // The first control of the name in the window (names need not be unique).
  CControlUI* FindControl(LPCTSTR pstrName) const;
  // The deepest visible, enabled-for-the-mouse control at pt.
  CControlUI* FindControl(POINT pt) const;
  // Below pParent (depth first, pParent included): by name, by class (the iIndex-th match),
  // or all of a class.
  CControlUI* FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const;
  CControlUI* FindSubControlByPoint(CControlUI* pParent, POINT pt) const;
  CControlUI* FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex = 0);
  std::vector<CControlUI*> FindSubControlsByClass(CControlUI* pParent, LPCTSTR pstrClass);
  // Called by the layer when a control's name changes.
  void RenameControl(CControlUI* pControl, LPCTSTR pstrOldName);

  // Option groups (by name, across this window).
  bool AddOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
  const std::vector<CControlUI*>* GetOptionGroup(LPCTSTR pStrGroupName) const;
  void RemoveOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
  void RemoveAllOptionGroups();

  // Focus, hot and captured controls.
  CControlUI* GetFocus() const { return m_pFocus; }
  void SetFocus(CControlUI* pControl, bool bFocusWnd = true);
  void SetFocusNeeded(CControlUI* pControl);
  bool SetNextTabControl(bool bForward = true);
  CControlUI* GetEventHover() const { return m_pEventHover; }
  CControlUI* GetEventClick() const { return m_pEventClick; }
  void SetCapture();
  void ReleaseCapture();
  bool IsCaptured() const { return m_bMouseCapture; }

  // Control timers: delivered to the control as event 27 (wParam the id) on the UI thread.
  // Safe to arm and kill from any thread. The same control and id re-arms the timer.
  bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
  bool KillTimer(CControlUI* pControl, UINT nTimerID);
  void KillTimer(CControlUI* pControl);
  void RemoveAllTimers();

  // Notifications.
  bool AddNotifier(INotifyUI* pControl);
  bool RemoveNotifier(INotifyUI* pControl);
  // Sync: every notifier now, in the order added. Async: queued, delivered on the UI thread at
  // the next message (dropped if the sender goes away first).
  void SendNotify(TNotifyUI& Msg, bool bAsync = false);
  void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0,
                  bool bAsync = false, bool bEnableRepeat = true);

  // Message filters (see IMessageFilterUI): pre-filters see queued messages in the message
  // loop, filters see every message of this window before the manager handles it.
  bool AddPreMessageFilter(IMessageFilterUI* pFilter);
  bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
  bool AddMessageFilter(IMessageFilterUI* pFilter);
  bool RemoveMessageFilter(IMessageFilterUI* pFilter);
  bool AddPostPaint(CControlUI* pControl);
  bool RemovePostPaint(CControlUI* pControl);
  void SetToolTipCallBack(IToolTipCallBack* pCallBack) { m_pToolTipCallBack = pCallBack; }
  // The tool tip that hovering shows now (empty: none).
  CDuiString GetShownToolTip() const { return m_sShownToolTip; }
  // The window that shows it (tooltip.h), null until a tip was first shown.
  CToolTipWnd* GetToolTipWindow() const { return m_pToolTip.get(); }

  // The window's messages. True when handled (lRes the result).
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

  // The message loop of the program: runs until WM_QUIT; returns its code.
  static int MessageLoop();
  // Runs the pre-filters of the window of pMsg (and its owners); true when one consumed it.
  static bool TranslateMessage(const MSG* pMsg);
  static void Term();
  static void DeletePtr(void* ptr);
  static std::vector<CPaintManagerUI*> GetPaintManagers();

 private:
  struct TimerInfo {
    CControlUI* pSender;
    UINT nLocalID;
    UINT_PTR uWinTimer;
    bool bKilled;
  };

  void PaintWindow();
  void SendEvent(CControlUI* pControl, int type, WPARAM wParam, LPARAM lParam, POINT pt, WORD keyState);
  void ProcessAsyncNotifications();
  void ProcessDelayedCleanup();
  void UpdateHover(POINT pt, WORD keyState);
  // The pointer rests on c: its tool tip shows beside the pointer (none: the tip goes).
  void ShowToolTip(CControlUI* c, POINT pt);
  // The tip goes (a move to another control, a leave, a press, a key, the focus gone); the
  // hover timer stops with a press or a key, so it comes back only after the pointer moved.
  void HideToolTip(bool stopHover = false);
  CControlUI* FindInTree(CControlUI* root, LPCTSTR name) const;

  CDuiString m_sName;
  HWND m_hWndPaint = nullptr;
  CControlUI* m_pRoot = nullptr;
  CControlUI* m_pFocus = nullptr;
  CControlUI* m_pEventHover = nullptr;
  CControlUI* m_pEventClick = nullptr;
  CControlUI* m_pEventKey = nullptr;
  POINT m_ptLastMousePos{-1, -1};
  bool m_bMouseCapture = false;
  bool m_bUpdateNeeded = false;
  bool m_bFirstLayout = true;
  bool m_bFocusNeeded = false;
  bool m_bScreenWndUpdate = true;
  bool m_bLayered = false;
  BYTE m_nOpacity = 255;
  bool m_bInPaint = false;
  SIZE m_szInitWindowSize{};
  SIZE m_szMinWindow{};
  SIZE m_szMaxWindow{};
  SIZE m_szRoundCorner{};
  RECT m_rcSizeBox{};
  RECT m_rcCaption{};
  CDPI m_DPI;

  DWORD m_dwDefaultDisabledColor = 0xFFA7A6AA;
  DWORD m_dwDefaultFontColor = 0xFF000000;
  DWORD m_dwDefaultLinkFontColor = 0xFF0000FF;
  DWORD m_dwDefaultSelectedBkColor = 0xFFBAE4FF;

  std::map<int, TFontInfo> m_fonts;
  bool m_bHasDefaultFont = false;
  TFontInfo m_defaultFont;
  std::map<CDuiString, TImageInfo> m_images;
  std::map<CDuiString, std::unique_ptr<TDrawInfo>> m_drawInfos;
  std::map<CDuiString, CDuiString> m_defaultAttrs;
  std::map<CDuiString, CDuiString> m_styles;
  std::map<CDuiString, CDuiString> m_customAttrs;
  std::multimap<CDuiString, CControlUI*> m_names;
  std::map<CDuiString, std::vector<CControlUI*>> m_optionGroups;

  std::vector<INotifyUI*> m_aNotifiers;
  std::vector<IMessageFilterUI*> m_aPreMessageFilters;
  std::vector<IMessageFilterUI*> m_aMessageFilters;
  std::vector<CControlUI*> m_aPostPaintControls;
  std::vector<CControlUI*> m_aDelayedCleanup;
  std::vector<CControlUI*> m_aNeedMouseLeave;
  std::vector<TNotifyUI> m_aAsyncNotify;
  bool m_bAsyncPosted = false;
  IToolTipCallBack* m_pToolTipCallBack = nullptr;
  CDuiString m_sShownToolTip;
  std::unique_ptr<CToolTipWnd> m_pToolTip;

  mutable std::mutex m_timerLock;  // m_aTimers: armed from any thread
  std::vector<TimerInfo> m_aTimers;
  UINT_PTR m_uNextTimerID = 0;
};

}  // namespace DuiLib
