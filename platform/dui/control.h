// CControlUI: the base of every control of the tree.
#pragma once

#include <vector>

#include "platform/dui/render.h"
#include "platform/dui/uibase.h"

namespace DuiLib {

// The opacity of a disabled control drawn faded.
inline constexpr BYTE kDisabledOpacity = 102;

using FINDCONTROLPROC = CControlUI* (*)(CControlUI*, LPVOID);

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // Identity.
  virtual CDuiString GetName() const;
  virtual void SetName(LPCTSTR pstrName);
  virtual LPCTSTR GetClass() const;
  // The control itself for the interface names it answers ("Control" here), else null.
  virtual LPVOID GetInterface(LPCTSTR pstrName);
  virtual UINT GetControlFlags() const;

  virtual bool Activate();
  virtual CPaintManagerUI* GetManager() const;
  // Attaches the control (and, for containers, the subtree) to a manager. bInit: run DoInit.
  virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);
  virtual CControlUI* GetParent() const;

  // Text. GetText gives the translation when the stored text is a language key of the current
  // language (and resource texts are on, the default); GetRawText the text as set.
  virtual CDuiString GetText() const;
  virtual void SetText(LPCTSTR pstrText);
  CDuiString GetRawText() const { return m_sText; }
  void SetResourceText(bool bResource);
  bool IsResourceText() const { return m_bResourceText; }

  // Colours and images.
  DWORD GetBkColor() const { return m_dwBackColor; }
  void SetBkColor(DWORD dwBackColor);
  DWORD GetBkColor2() const { return m_dwBackColor2; }
  void SetBkColor2(DWORD dwBackColor);
  LPCTSTR GetBkImage() const { return m_sBkImage; }
  void SetBkImage(LPCTSTR pStrImage);
  LPCTSTR GetForeImage() const { return m_sForeImage; }
  void SetForeImage(LPCTSTR pStrImage);
  DWORD GetForeColor() const { return m_dwForeColor; }
  void SetForeColor(DWORD dwForeColor);
  DWORD GetBorderColor() const { return m_dwBorderColor; }
  void SetBorderColor(DWORD dwBorderColor);
  DWORD GetFocusBorderColor() const { return m_dwFocusBorderColor; }
  void SetFocusBorderColor(DWORD dwBorderColor);
  int GetBorderSize() const;
  void SetBorderSize(int nSize);
  void SetBorderSize(RECT rc);
  SIZE GetBorderRound() const;
  void SetBorderRound(SIZE cxyRound);
  bool DrawImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify = nullptr);

  // Position.
  virtual const RECT& GetPos() const;
  virtual RECT GetRelativePos() const;
  virtual RECT GetClientPos() const;
  virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
  virtual void Move(SIZE szOffset, bool bNeedInvalidate = true);
  virtual int GetWidth() const;
  virtual int GetHeight() const;
  virtual int GetX() const;
  virtual int GetY() const;
  virtual RECT GetPadding() const;
  virtual void SetPadding(RECT rcPadding);
  virtual SIZE GetFixedXY() const;
  virtual void SetFixedXY(SIZE szXY);
  // Fixed sizes are stored at 96 DPI and returned scaled by the manager's DPI.
  virtual int GetFixedWidth() const;
  virtual void SetFixedWidth(int cx);
  virtual int GetFixedHeight() const;
  virtual void SetFixedHeight(int cy);
  virtual int GetMinWidth() const;
  virtual void SetMinWidth(int cx);
  virtual int GetMaxWidth() const;
  virtual void SetMaxWidth(int cx);
  virtual int GetMinHeight() const;
  virtual void SetMinHeight(int cy);
  virtual int GetMaxHeight() const;
  virtual void SetMaxHeight(int cy);
  // The size a layout should give the control when it is not fixed (0: stretch).
  virtual SIZE EstimateSize(SIZE szAvailable);
  virtual bool IsFloat() const;
  virtual void SetFloat(bool bFloat = true);

  // Tool tip.
  virtual CDuiString GetToolTip() const;
  virtual void SetToolTip(LPCTSTR pstrText);
  CDuiString GetToolTipTitle() const { return m_sToolTipTitle; }
  void SetToolTipTitle(LPCTSTR pstrText) { m_sToolTipTitle = pstrText; }
  void SetToolTipWidth(int nWidth) { m_nTooltipWidth = nWidth; }
  int GetToolTipWidth() const { return m_nTooltipWidth; }

  virtual TCHAR GetShortcut() const { return m_chShortcut; }
  virtual void SetShortcut(TCHAR ch) { m_chShortcut = ch; }
  virtual bool IsContextMenuUsed() const { return m_bMenuUsed; }
  virtual void SetContextMenuUsed(bool bMenuUsed) { m_bMenuUsed = bMenuUsed; }

  // User data and tag.
  virtual const CDuiString& GetUserData();
  virtual void SetUserData(LPCTSTR pstrText);
  virtual UINT_PTR GetTag() const;
  virtual void SetTag(UINT_PTR pTag);

  // Visible: the own flag (SetVisible) and the parents' (SetInternVisible); IsVisible is both.
  virtual bool IsVisible() const;
  bool IsOwnVisible() const { return m_bVisible; }
  virtual void SetVisible(bool bVisible = true);
  virtual void SetInternVisible(bool bVisible = true);
  // Enabled: the own flag and every parent's; a disabled container disables its subtree.
  virtual bool IsEnabled() const;
  bool IsOwnEnabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool bEnable = true);
  virtual bool IsMouseEnabled() const;
  virtual void SetMouseEnabled(bool bEnable = true);
  virtual bool IsKeyboardEnabled() const;
  virtual void SetKeyboardEnabled(bool bEnable = true);
  virtual bool IsFocused() const;
  virtual void SetFocus();

  // State word (UISTATE_*), kept by the controls that use it.
  UINT GetState() const { return m_uButtonState; }
  void SetState(UINT uState) { m_uButtonState = uState; }

  // Walks the subtree (see UIFIND_*): proc decides per control; the first non-null result wins.
  virtual CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags);

  void Invalidate();
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  // Marks the control for layout (its parent lays it out again before the next paint).
  void NeedUpdate();
  void NeedParentUpdate();
  DWORD GetAdjustColor(DWORD dwColor) const;

  // Runs DoInit the first time the control is attached with initialisation.
  virtual void Init();
  virtual void DoInit();

  // Events: Event runs the event filters, then DoEvent. DoEvent of the base handles set-cursor,
  // focus, timer and context-menu events and passes every other event to the parent.
  virtual void Event(TEventUI& event);
  virtual void DoEvent(TEventUI& event);

  // Attributes: names compared without regard to case. "style" applies a named style of the
  // manager (its attribute list).
  virtual void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);
  CControlUI* ApplyAttributeList(LPCTSTR pstrList);
  virtual CDuiString GetVirtualWnd() const;
  virtual void SetVirtualWnd(LPCTSTR pstrValue);

  // Painting. A disabled control (by its own flag or a parent's) is drawn as disabled: with the
  // disabled look that its attributes give ("disabledimage", "disabledtextcolor" and their kin)
  // or that of a disabled control it lies in (a list row's look covers its cells), else faded:
  // its own drawing put down at kDisabledOpacity. A container's children decide for themselves.
  virtual bool Paint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl = nullptr);
  // Whether the control's attributes give it a disabled look of its own.
  virtual bool HasOwnDisabledLook() const;
  // Whether DoPaint draws child controls (the container fades only its own drawing).
  virtual bool PaintsChildren() const { return false; }
  bool IsPaintedFaded() const;
  virtual bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl);
  virtual void PaintBkColor(HDC hDC);
  virtual void PaintBkImage(HDC hDC);
  virtual void PaintStatusImage(HDC hDC);
  virtual void PaintForeColor(HDC hDC);
  virtual void PaintForeImage(HDC hDC);
  virtual void PaintText(HDC hDC);
  virtual void PaintBorder(HDC hDC);
  virtual void DoPostPaint(HDC hDC, const RECT& rcPaint);

  // Event filter: called before DoEvent; returning false stops the event.
  std::vector<std::function<bool(TEventUI&)>> OnEvent;
  // Notification filter of this control: called before the manager's notifiers; false stops.
  std::vector<std::function<bool(TNotifyUI&)>> OnNotify;
  // Runs when the control is destroyed.
  std::vector<std::function<void(CControlUI*)>> OnDestroy;

 protected:
  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  CDuiString m_sVirtualWnd;
  CDuiString m_sName;
  bool m_bUpdateNeeded = true;
  bool m_bInited = false;  // DoInit runs once, when the control first joins a tree
  bool m_bMenuUsed = false;
  RECT m_rcItem{};
  RECT m_rcPadding{};
  SIZE m_cXY{};
  SIZE m_cxyFixed{};
  SIZE m_cxyMin{};
  SIZE m_cxyMax{9999, 9999};
  bool m_bVisible = true;
  bool m_bInternVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bKeyboardEnabled = true;
  bool m_bFocused = false;
  bool m_bFloat = false;
  bool m_bSetPos = false;  // guards re-entrant SetPos
  bool m_bResourceText = true;
  TCHAR m_chShortcut = 0;
  CDuiString m_sText;
  CDuiString m_sToolTip;
  CDuiString m_sToolTipTitle;
  CDuiString m_sUserData;
  UINT_PTR m_pTag = 0;
  int m_nTooltipWidth = 300;
  UINT m_uButtonState = 0;

  // Runs paint, which draws for this control, with its drawing put down at kDisabledOpacity
  // inside clip; its result.
  template <class PaintFn>
  static bool PaintFaded(HDC hDC, const RECT& clip, PaintFn paint) {
    hDC->PushClip(clip);
    hDC->PushLayer();
    const bool go = paint();
    hDC->PopLayer(kDisabledOpacity);
    hDC->PopClip();
    return go;
  }

  DWORD m_dwBackColor = 0;
  DWORD m_dwBackColor2 = 0;
  DWORD m_dwBackColor3 = 0;
  DWORD m_dwForeColor = 0;
  CDuiString m_sBkImage;
  CDuiString m_sForeImage;
  DWORD m_dwBorderColor = 0;
  DWORD m_dwFocusBorderColor = 0;
  int m_nBorderSize = 0;
  RECT m_rcBorderSize{};
  SIZE m_cxyBorderRound{};
  RECT m_rcPaint{};
  int m_nBorderStyle = PS_SOLID;
};

}  // namespace DuiLib
