// What the modal small windows (colour picker, music colours, settings, about) share: the DPI
// setter with its list of accepted values, the system close that ends the window alone, the
// DPI-change move and the full repaint after a language change.
#pragma once

#include "platform/dui/dui.h"

// The DPI values the small windows take; anything else traces "SET_WND DPI SET ERROR" and gives
// 96.
int CheckedWindowDpi(int dpi);

class CSmallModalWnd : public DuiLib::WindowImplBase {
 public:
  // Nothing when dpi is the current value; else the checked value goes to the paint manager.
  void SetDpi(int dpi);
  int GetDpi() const { return m_dpi; }

 protected:
  // The window lives on its opener's stack: nothing is deleted.
  void OnFinalMessage(HWND hWnd) override { WindowImplBase::OnFinalMessage(hWnd); }
  // SC_CLOSE closes this window with result 0 (a quit message would end the program's own loop
  // too); anything else as WindowImplBase has it.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // WM_DPICHANGED: the new DPI (low word of wParam), the DPI assets, the suggested rectangle
  // (lParam; no Z-order change, not activated), the root laid out again.
  void OnDpiChanged(WPARAM wParam, LPARAM lParam);
  // The whole window laid out and painted again (texts after a language change).
  void RepaintAll();

  // The caption controls "closebtn", "maxbtn", "restorebtn", "minbtn", "menubtn", "laterbtn".
  void FindCaptionControls();
  // "closebtn" and "laterbtn" close with result 0; "minbtn", "maxbtn", "restorebtn" send their
  // system command. False for any other sender.
  bool OnCaptionClick(DuiLib::TNotifyUI& msg);
  // WM_DPICHANGED moves to the new DPI; UWM_LANGUAGE_CHANGED repaints when repaintOnLanguage.
  // Nothing is marked handled.
  void HandleDpiAndLanguage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool repaintOnLanguage);

  int m_dpi = 96;
  DuiLib::CControlUI* m_closeBtn = nullptr;
  DuiLib::CControlUI* m_maxBtn = nullptr;
  DuiLib::CControlUI* m_restoreBtn = nullptr;
  DuiLib::CControlUI* m_minBtn = nullptr;
  DuiLib::CControlUI* m_menuBtn = nullptr;
  DuiLib::CControlUI* m_laterBtn = nullptr;
};
