// CMenuWnd: a popup menu built from a menu skin ("Menu" with "MenuElement" items), opened at a
// point. Clicking an item posts the menu message (WM_MENUCLICK, wParam a new MenuCmd with the
// item's name, user data, text and check state; the receiver frees it with
// CPaintManagerUI::DeletePtr) to the window of the main paint manager and closes the menu.
// Clicking outside, Escape or the menu window losing activation closes it without a command.
#pragma once

#include <map>

#include "platform/dui/list.h"
#include "platform/dui/window.h"

namespace DuiLib {

inline constexpr UINT WM_MENUCLICK = WM_USER + 121;  // 1145

// Where the menu lies relative to the point: its left (2) or right (8) edge, its top (4) or
// bottom (16) edge at the point.
enum MenuAlignment {
  eMenuAlignment_Left = 1 << 1,
  eMenuAlignment_Top = 1 << 2,
  eMenuAlignment_Right = 1 << 3,
  eMenuAlignment_Bottom = 1 << 4,
};

class CMenuElementUI;

class CMenuUI : public CListUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
};

// A menu item. Its look is the menu's ("itemtextcolor", "itemhotbkcolor" ... on the Menu), where
// the item's own "textcolor" (its text in every state but disabled, unless the state's own colour
// is given), "hottextcolor", "hotbkcolor" and "textpadding" override it for this item.
class CMenuElementUI : public CListContainerElementUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  bool GetChecked() const { return m_bChecked; }
  void SetChecked(bool bCheck = true) { m_bChecked = bCheck; }
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;
  SIZE EstimateSize(SIZE szAvailable) override;

 protected:
  const TListInfoUI* ItemLook() override;

 private:
  bool m_bChecked = false;
  // The item's own look (0 / unset: the menu's).
  DWORD m_dwTextColor = 0;
  DWORD m_dwHotTextColor = 0;
  DWORD m_dwHotBkColor = 0;
  bool m_bTextPadding = false;
  RECT m_rcTextPadding{};
  TListInfoUI m_look;  // the menu's look with the item's own over it, made for each paint
};

class CMenuWnd : public WindowImplBase {
 public:
  CMenuWnd();
  ~CMenuWnd() override;

  // Opens the menu: skin xml at point (screen), aligned by dwAlignment, items checked by
  // pMenuCheckInfo (item name -> checked). pOwner: unused (sub-menus are not supported).
  void Init(CMenuElementUI* pOwner, STRINGorID xml, POINT point, CPaintManagerUI* pMainPaintManager,
            std::map<CDuiString, bool>* pMenuCheckInfo = nullptr,
            DWORD dwAlignment = eMenuAlignment_Left | eMenuAlignment_Top);
  // Whether the menu takes the DPI of every window (SetAllDPI) or its own.
  void SetShareDPI(bool bShare) { m_bShareDPI = bShare; }
  void SetYouSelfDpi(int dpi) { m_nSelfDpi = dpi; }
  // Closes every open menu.
  static void DestroyMenu();
  // The menus that are open (tests).
  static std::vector<CMenuWnd*> OpenMenus();

  CMenuUI* GetMenuUI() const { return m_pLayout; }
  // Reports the item as chosen (what a click on it does).
  void ChooseItem(CMenuElementUI* pItem);

 protected:
  LPCTSTR GetWindowClassName() const override { return _T("MenuWnd"); }
  bool IsPopupMenu() const override { return true; }
  CDuiString GetSkinFile() override { return m_xml; }
  void InitWindow() override;
  void OnFinalMessage(HWND hWnd) override;
  void Notify(TNotifyUI& msg) override;
  CControlUI* CreateControl(LPCTSTR pstrClass) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  CDuiString m_xml;
  POINT m_ptBase{};
  DWORD m_dwAlignment = eMenuAlignment_Left | eMenuAlignment_Top;
  CPaintManagerUI* m_pMainManager = nullptr;
  std::map<CDuiString, bool>* m_pCheckInfo = nullptr;
  CMenuUI* m_pLayout = nullptr;
  bool m_bShareDPI = true;
  int m_nSelfDpi = 0;
  bool m_bChosen = false;
};

}  // namespace DuiLib
