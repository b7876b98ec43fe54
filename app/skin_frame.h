// The skin popup: opens below the main window's skin button and offers preset background
// images and colours, a custom PNG file and a reset to the default image. A choice is broadcast
// to the skin-change receivers (the main window); preset images and the reset are also written to
// "main.ini" in the user data folder. The popup takes no activation; it closes when the user
// presses outside it or the owner loses the activation (WM_KILLFOCUS), and deletes itself.
#pragma once

#include <memory>

#include "app/skin_observer.h"
#include "platform/dui/dui.h"

class CSkinFrame final : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  // Creates the window at once (no parent, topmost, no activation). owner: the window whose
  // client coordinates the anchor's place is in; anchor: the button the popup opens below.
  CSkinFrame(HWND owner, DuiLib::CControlUI* anchor);
  // Opens a popup for the opener to forget; null when its window could not be made.
  static CSkinFrame* Open(HWND owner, DuiLib::CControlUI* anchor);
  // Popups alive (tests).
  static int LiveCount();
  // The user data folder's "main.ini" (empty without a user data folder).
  static std::wstring MainIniPath();
  // Whether a preset image path lies inside the skin folder: relative, no "..".
  static bool IsSkinFolderPath(const std::wstring& path);

  DuiLib::CPaintManagerUI* GetPaintManager() { return &m_pm; }

  LPCTSTR GetWindowClassName() const override { return _T("UISkinFrame"); }
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

 private:
  ~CSkinFrame() override;
  LRESULT OnCreate();
  void PlaceBesideAnchor();
  void OnClick(DuiLib::CControlUI* sender);
  void WriteSkinImage(const wchar_t* flags, const std::wstring& image);

  DuiLib::CPaintManagerUI m_pm;
  HWND m_owner = nullptr;
  DuiLib::CControlUI* m_anchor = nullptr;
  bool m_constructed = false;
  int m_dialogDepth = 0;  // a file dialog of the popup is open: its presses are not outside
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
