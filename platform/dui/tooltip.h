// The tool tip of a paint manager's window: a small window beside the pointer that shows the
// tool tip of the control the pointer rests on (its title in bold above it, when it has one).
//
// It is a window of the layer's own (window class "ToolTip"): owned by the window whose control
// it describes, above it, never activated and never taking the keys (WS_EX_NOACTIVATE), and
// transparent to the pointer (WS_EX_TRANSPARENT): pointer events go on to the control under it.
// The paint manager shows it when its hover timer fires over a control with a tool tip and hides
// it when the pointer moves to another control or leaves, at a press, a key, or when the window
// loses the focus or goes.
#pragma once

#include "platform/dui/window.h"

namespace DuiLib {

class CToolTipBody;

class CToolTipWnd : public CWindowWnd {
 public:
  CToolTipWnd() = default;
  ~CToolTipWnd() override;

  // Shows the tip (text wrapped at maxWidth pixels; title above it when not empty) with the
  // owner's default font and DPI, its top-left corner below the pointer at pt (screen), inside
  // the work area. A tip already shown for the same texts stays where it is.
  void Show(CPaintManagerUI* owner, POINT pt, const CDuiString& title, const CDuiString& text, int maxWidth);
  void Hide();
  bool IsShown() const;
  // What it shows (tests): the title and the text; empty while hidden.
  CDuiString GetShownTitle() const { return IsShown() ? m_sTitle : CDuiString(); }
  CDuiString GetShownText() const { return IsShown() ? m_sText : CDuiString(); }

 protected:
  LPCTSTR GetWindowClassName() const override { return _T("ToolTip"); }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

 private:
  bool Build(HWND owner);

  CPaintManagerUI m_pm;
  CToolTipBody* m_pBody = nullptr;  // the root of m_pm (the manager deletes it)
  CDuiString m_sTitle;
  CDuiString m_sText;
};

}  // namespace DuiLib
