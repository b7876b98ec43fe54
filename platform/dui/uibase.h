// Shared definitions of the UI layer: event and state numbers, events, notifications, the
// interfaces that windows and pages implement, and small rectangle helpers.
#pragma once

#include <functional>

#include "platform/dui/duistring.h"
#include "platform/dui/renderer.h"
#include "platform/win/winmsg.h"
#include "platform/win/wintypes.h"

// Rectangles compare member by member.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

// Event numbers (TEventUI::Type). The program's controls compare against these values.
enum {
  UIEVENT__FIRST = 1,
  UIEVENT__KEYBEGIN,     // 2
  UIEVENT_KEYDOWN,       // 3
  UIEVENT_KEYUP,         // 4
  UIEVENT_CHAR,          // 5
  UIEVENT_SYSKEY,        // 6
  UIEVENT__KEYEND,       // 7
  UIEVENT__MOUSEBEGIN,   // 8
  UIEVENT_MOUSEMOVE,     // 9
  UIEVENT_MOUSELEAVE,    // 10
  UIEVENT_MOUSEENTER,    // 11
  UIEVENT_MOUSEHOVER,    // 12
  UIEVENT_BUTTONDOWN,    // 13
  UIEVENT_BUTTONUP,      // 14
  UIEVENT_RBUTTONDOWN,   // 15
  UIEVENT_RBUTTONUP,     // 16
  UIEVENT_MBUTTONDOWN,   // 17
  UIEVENT_MBUTTONUP,     // 18
  UIEVENT_DBLCLICK,      // 19
  UIEVENT_CONTEXTMENU,   // 20
  UIEVENT_SCROLLWHEEL,   // 21
  UIEVENT__MOUSEEND,     // 22
  UIEVENT_KILLFOCUS,     // 23
  UIEVENT_SETFOCUS,      // 24
  UIEVENT_WINDOWSIZE,    // 25
  UIEVENT_SETCURSOR,     // 26
  UIEVENT_TIMER,         // 27
  UIEVENT__LAST,
};

// The control state word.
inline constexpr UINT UISTATE_FOCUSED = 0x01;
inline constexpr UINT UISTATE_SELECTED = 0x02;
inline constexpr UINT UISTATE_DISABLED = 0x04;
inline constexpr UINT UISTATE_HOT = 0x08;
inline constexpr UINT UISTATE_PUSHED = 0x10;
inline constexpr UINT UISTATE_READONLY = 0x20;
inline constexpr UINT UISTATE_CAPTURED = 0x40;

// GetControlFlags bits.
inline constexpr UINT UIFLAG_TABSTOP = 0x01;
inline constexpr UINT UIFLAG_SETCURSOR = 0x02;
inline constexpr UINT UIFLAG_WANTRETURN = 0x04;

// FindControl walk flags.
inline constexpr UINT UIFIND_ALL = 0x00;
inline constexpr UINT UIFIND_VISIBLE = 0x01;
inline constexpr UINT UIFIND_ENABLED = 0x02;
inline constexpr UINT UIFIND_HITTEST = 0x04;
inline constexpr UINT UIFIND_UPDATETEST = 0x08;
inline constexpr UINT UIFIND_TOP_FIRST = 0x10;
inline constexpr UINT UIFIND_ME_FIRST = 0x80000000;

// Resource kinds of WindowImplBase::GetSkinType / CPaintManagerUI::SetResourceType.
enum UILIB_RESOURCETYPE {
  UILIB_FILE = 1,
  UILIB_ZIP,
  UILIB_RESOURCE,
  UILIB_ZIPRESOURCE,
};

struct TEventUI {
  int Type = 0;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse{};
  TCHAR chKey = 0;
  WORD wKeyState = 0;  // MK_* bits of the mouse message, or the modifiers of a key event
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct TNotifyUI {
  CDuiString sType;
  CDuiString sVirtualWnd;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse{};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Notification types raised by the layer's controls and windows (any other text passes too).
inline constexpr LPCTSTR DUI_MSGTYPE_WINDOWINIT = L"windowinit";
inline constexpr LPCTSTR DUI_MSGTYPE_WINDOWSIZE = L"windowsize";
inline constexpr LPCTSTR DUI_MSGTYPE_CLICK = L"click";
inline constexpr LPCTSTR DUI_MSGTYPE_DBCLICK = L"dbclick";
inline constexpr LPCTSTR DUI_MSGTYPE_SELECTCHANGED = L"selectchanged";
inline constexpr LPCTSTR DUI_MSGTYPE_ITEMSELECT = L"itemselect";
inline constexpr LPCTSTR DUI_MSGTYPE_ITEMCLICK = L"itemclick";
inline constexpr LPCTSTR DUI_MSGTYPE_ITEMACTIVATE = L"itemactivate";
inline constexpr LPCTSTR DUI_MSGTYPE_VALUECHANGED = L"valuechanged";
inline constexpr LPCTSTR DUI_MSGTYPE_MOVEVALUECHANGED = L"movevaluechanged";
inline constexpr LPCTSTR DUI_MSGTYPE_TEXTCHANGED = L"textchanged";
inline constexpr LPCTSTR DUI_MSGTYPE_RETURN = L"return";
inline constexpr LPCTSTR DUI_MSGTYPE_SETFOCUS = L"setfocus";
inline constexpr LPCTSTR DUI_MSGTYPE_KILLFOCUS = L"killfocus";
inline constexpr LPCTSTR DUI_MSGTYPE_MENU = L"menu";
inline constexpr LPCTSTR DUI_MSGTYPE_TIMER = L"timer";
inline constexpr LPCTSTR DUI_MSGTYPE_COLORCHANGED = L"colorchanged";
inline constexpr LPCTSTR DUI_MSGTYPE_TABSELECT = L"tabselect";
inline constexpr LPCTSTR DUI_MSGTYPE_DROPDOWN = L"dropdown";
inline constexpr LPCTSTR DUI_MSGTYPE_SCROLL = L"scroll";
inline constexpr LPCTSTR DUI_MSGTYPE_HEADERCLICK = L"headerclick";

// Receives every notification of a paint manager it was added to (AddNotifier).
class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

// Sees window messages before the paint manager handles them. Setting bHandled stops the
// message there and makes the returned value the result.
class IMessageFilterUI {
 public:
  virtual ~IMessageFilterUI() = default;
  virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

// Asked by the resource manager for a text whose key no language file holds; null: none.
class IQueryControlText {
 public:
  virtual ~IQueryControlText() = default;
  virtual LPCTSTR QueryControlText(LPCTSTR lpstrId, LPCTSTR lpstrType) = 0;
};

// Asked for a control's tool tip before it is shown; empty: the control's own tool tip.
class IToolTipCallBack {
 public:
  virtual ~IToolTipCallBack() = default;
  virtual CDuiString GetToolTip(CControlUI* pControl) = 0;
};

// Asked by the skin builder for every element whose class it does not know; null: unknown.
class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;
};

// A skin named by text (a file or resource name, or XML text starting with "<") or by number.
class STRINGorID {
 public:
  STRINGorID(LPCTSTR text) : m_text(text ? text : L"") {}
  STRINGorID(const CDuiString& text) : m_text(text) {}
  STRINGorID(UINT id) : m_id(id), m_isId(true) {}
  LPCTSTR text() const { return m_text.GetData(); }
  bool IsId() const { return m_isId; }
  UINT id() const { return m_id; }
  // Windows-style access: m_lpstr is the text (empty for a number).
  LPCTSTR GetString() const { return m_text.GetData(); }

 private:
  CDuiString m_text;
  UINT m_id = 0;
  bool m_isId = false;
};

// Rectangle helpers of the layer (same meaning as their user32 namesakes).
inline int RectWidth(const RECT& r) { return r.right - r.left; }
inline int RectHeight(const RECT& r) { return r.bottom - r.top; }
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool RectContains(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}
// Intersection of a and b into out; false (and out empty) when they do not meet.
bool RectIntersect(RECT* out, const RECT& a, const RECT& b);
RECT RectUnion(const RECT& a, const RECT& b);
inline RECT MakeRect(LONG l, LONG t, LONG r, LONG b) {
  RECT rc;
  rc.left = l;
  rc.top = t;
  rc.right = r;
  rc.bottom = b;
  return rc;
}

class CDuiRect : public RECT {
 public:
  CDuiRect() = default;
  CDuiRect(const RECT& rc) : RECT(rc) {}
  CDuiRect(LONG l, LONG t, LONG r, LONG b) : RECT(MakeRect(l, t, r, b)) {}
  int GetWidth() const { return right - left; }
  int GetHeight() const { return bottom - top; }
  bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  void Empty() { left = top = right = bottom = 0; }
  void Offset(int cx, int cy) {
    left += cx;
    right += cx;
    top += cy;
    bottom += cy;
  }
  void Inflate(int cx, int cy) {
    left -= cx;
    right += cx;
    top -= cy;
    bottom += cy;
  }
  void Deflate(int cx, int cy) { Inflate(-cx, -cy); }
  void Join(const RECT& rc) { *static_cast<RECT*>(this) = RectUnion(*this, rc); }
};

// Parsing helpers for attribute values.
// "#AARRGGBB", "#RRGGBB", "0x..." or a plain hex number; an optional leading "#".
DWORD ParseColor(LPCTSTR value);
// "l,t,r,b" (missing parts 0).
RECT ParseRect(LPCTSTR value);
// "cx,cy".
SIZE ParseSize(LPCTSTR value);
// "true" (any case) is true.
bool ParseBool(LPCTSTR value);
// A decimal integer with leading white space; 0 when none.
int ParseInt(LPCTSTR value);

}  // namespace DuiLib
