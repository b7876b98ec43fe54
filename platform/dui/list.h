// Lists and the combo box: the owner interfaces, the list with its header and body, the three
// kinds of list items, and CComboUI with its drop-down window.
#pragma once

#include <vector>

#include "platform/dui/container.h"
#include "platform/dui/controls.h"

namespace DuiLib {

inline constexpr int UILIST_MAX_COLUMNS = 32;

// The look of a list's items, kept by the owner (list or combo).
struct TListInfoUI {
  int nColumns = 0;
  RECT rcColumn[UILIST_MAX_COLUMNS]{};
  int nFont = -1;
  UINT uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT rcTextPadding{};
  DWORD dwTextColor = 0xFF000000;
  DWORD dwBkColor = 0;
  CDuiString sBkImage;
  bool bAlternateBk = false;
  DWORD dwSelectedTextColor = 0xFF000000;
  DWORD dwSelectedBkColor = 0xFFC1E3FF;
  CDuiString sSelectedImage;
  DWORD dwHotTextColor = 0xFF000000;
  DWORD dwHotBkColor = 0xFFE9F5FF;
  CDuiString sHotImage;
  DWORD dwDisabledTextColor = 0xFFCCCCCC;
  DWORD dwDisabledBkColor = 0xFFFFFFFF;
  CDuiString sDisabledImage;
  DWORD dwLineColor = 0;
  bool bShowRowLine = false;
  bool bShowColumnLine = false;
  bool bShowHtml = false;
  bool bMultiExpandable = false;
};

class IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  virtual TListInfoUI* GetListInfo() = 0;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) = 0;
  // Multi-selection (lists): add or remove one item; owners without it answer false.
  virtual bool SelectMultiItem(int iIndex, bool bTakeFocus = false);
  virtual bool UnSelectItem(int iIndex, bool bOthers = false);
  virtual void DoEvent(TEventUI& event) = 0;
};

class IListUI : public IListOwnerUI {
 public:
  virtual CContainerUI* GetHeader() const = 0;
  virtual CContainerUI* GetList() const = 0;
  virtual bool ExpandItem(int iIndex, bool bExpand = true) = 0;
  virtual int GetExpandedItem() const = 0;
};

class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int iIndex) = 0;
  virtual IListOwnerUI* GetOwner() = 0;
  virtual void SetOwner(CControlUI* pOwner) = 0;
  virtual bool IsSelected() const = 0;
  // Marks the item selected; with bTriggerEvent the owner selects it (and notifies).
  virtual bool Select(bool bSelect = true, bool bTriggerEvent = true) = 0;
  virtual bool SelectMulti(bool bSelect = true) = 0;
  virtual bool IsExpanded() const = 0;
  virtual bool Expand(bool bExpand = true) = 0;
  virtual void DrawItemText(HDC hDC, const RECT& rcItem) = 0;
};

class CListBodyUI;
class CListHeaderUI;

// A list: a header (optional columns) above a scrolling body of items. Items are counted and
// indexed in the body. "itemselect" (wParam new, lParam old) on a selection change.
class CListUI : public CVerticalLayoutUI, public IListUI {
 public:
  CListUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  bool GetScrollSelect() const { return m_bScrollSelect; }
  void SetScrollSelect(bool bScrollSelect) { m_bScrollSelect = bScrollSelect; }
  int GetCurSel() const override;
  // Selects item iIndex alone (clearing a multi-selection). -1 clears the selection (no
  // notification); an index that is not an item changes nothing. "itemselect" when the
  // selection changed and bTriggerEvent.
  bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
  bool SelectMultiItem(int iIndex, bool bTakeFocus = false) override;
  bool UnSelectItem(int iIndex, bool bOthers = false) override;
  void SetMultiSelect(bool bMultiSel);
  bool IsMultiSelect() const { return m_bMultiSel; }
  void SelectAllItems();
  void UnSelectAllItems();
  int GetSelectItemCount() const;
  // The next selected index after iItem (-1 starts), -1 when none.
  int GetNextSelItem(int iItem) const;
  std::vector<int> GetSelectedItems() const { return m_aSelItems; }

  CContainerUI* GetHeader() const override;
  CContainerUI* GetList() const override;
  TListInfoUI* GetListInfo() override;

  CControlUI* GetItemAt(int iIndex) const override;
  int GetItemIndex(CControlUI* pControl) const override;
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  int GetCount() const override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  // Scrolls the body so that item iIndex is fully visible.
  void EnsureVisible(int iIndex);
  void Scroll(int dx, int dy);

  bool ExpandItem(int iIndex, bool bExpand = true) override;
  int GetExpandedItem() const override;

  void SetItemFont(int index);
  void SetItemTextStyle(UINT uStyle);
  void SetItemTextPadding(RECT rc);
  void SetItemTextColor(DWORD dwTextColor);
  void SetItemBkColor(DWORD dwBkColor);
  void SetItemBkImage(LPCTSTR pStrImage);
  void SetSelectedItemTextColor(DWORD dwTextColor);
  void SetSelectedItemBkColor(DWORD dwBkColor);
  void SetSelectedItemImage(LPCTSTR pStrImage);
  void SetHotItemTextColor(DWORD dwTextColor);
  void SetHotItemBkColor(DWORD dwBkColor);
  void SetHotItemImage(LPCTSTR pStrImage);
  void SetDisabledItemTextColor(DWORD dwTextColor);
  void SetDisabledItemBkColor(DWORD dwBkColor);
  void SetItemLineColor(DWORD dwLineColor);
  bool IsItemShowHtml() const { return m_ListInfo.bShowHtml; }
  void SetItemShowHtml(bool bShowHtml = true);

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  SIZE GetScrollPos() const override;
  SIZE GetScrollRange() const override;
  void SetScrollPos(SIZE szPos, bool bMsg = true) override;
  void LineUp() override;
  void LineDown() override;
  void PageUp() override;
  void PageDown() override;
  void HomeUp() override;
  void EndDown() override;
  void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false) override;
  CScrollBarUI* GetVerticalScrollBar() const override;
  CScrollBarUI* GetHorizontalScrollBar() const override;

 protected:
  void ReindexFrom(int iIndex);
  void SetItemSelected(int iIndex, bool bSelected);
  int FindSelectableItem(int iIndex, bool bForward) const;

  bool m_bScrollSelect = false;
  bool m_bMultiSel = false;
  int m_iPendingVisible = -1;
  int m_iCurSel = -1;
  std::vector<int> m_aSelItems;
  int m_iExpandedItem = -1;
  CListBodyUI* m_pList = nullptr;
  CListHeaderUI* m_pHeader = nullptr;
  TListInfoUI m_ListInfo;
};

// The list the program's macro page uses; InitListCtrl prepares it for rows (it keeps the
// list's look and clears no rows).
class CListExUI : public CListUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void InitListCtrl();
};

class CListBodyUI : public CVerticalLayoutUI {
 public:
  explicit CListBodyUI(CListUI* pOwner) : m_pOwner(pOwner) {}
  void SetScrollPos(SIZE szPos, bool bMsg = true) override;
  void DoEvent(TEventUI& event) override;

 protected:
  CListUI* m_pOwner;
};

class CListHeaderUI : public CHorizontalLayoutUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  SIZE EstimateSize(SIZE szAvailable) override;
};

class CListHeaderItemUI : public CButtonUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
};

// Common behaviour of list items: selection by click, "itemclick", "itemactivate" on double
// click or Return, hot state, the owner's item look.
class CListElementUI : public CControlUI, public IListItemUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetEnabled(bool bEnable = true) override;

  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int iIndex) override { m_iIndex = iIndex; }
  IListOwnerUI* GetOwner() override { return m_pOwner; }
  void SetOwner(CControlUI* pOwner) override;
  void SetVisible(bool bVisible = true) override;
  bool IsSelected() const override { return m_bSelected; }
  bool Select(bool bSelect = true, bool bTriggerEvent = true) override;
  bool SelectMulti(bool bSelect = true) override;
  bool IsExpanded() const override { return false; }
  bool Expand(bool) override { return false; }
  void Invalidate();
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // The owner's look of a disabled item.
  bool HasOwnDisabledLook() const override { return true; }
  void DrawItemBk(HDC hDC, const RECT& rcItem);

 protected:
  int m_iIndex = -1;
  bool m_bSelected = false;
  IListOwnerUI* m_pOwner = nullptr;
};

class CListLabelElementUI : public CListElementUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
};

// A row with one text per column (column 0 is the control's text).
class CListTextElementUI : public CListLabelElementUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  LPCTSTR GetText(int iIndex) const;
  void SetText(int iIndex, LPCTSTR pstrText);
  using CListLabelElementUI::GetText;
  using CListLabelElementUI::SetText;
  void SetOwner(CControlUI* pOwner) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;

 protected:
  std::vector<CDuiString> m_aTexts;  // columns 1..n
  mutable CDuiString m_sColumn0;
};

// A row that is a container of other controls, laid out side by side as in a horizontal layout
// (fixed widths kept, the rest shared by the others).
class CListContainerElementUI : public CContainerUI, public IListItemUI {
 public:
  LPCTSTR GetClass() const override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int iIndex) override { m_iIndex = iIndex; }
  IListOwnerUI* GetOwner() override { return m_pOwner; }
  void SetOwner(CControlUI* pOwner) override;
  void SetVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  bool IsSelected() const override { return m_bSelected; }
  bool Select(bool bSelect = true, bool bTriggerEvent = true) override;
  bool SelectMulti(bool bSelect = true) override;
  bool IsExpanded() const override { return false; }
  bool Expand(bool) override { return false; }
  void Invalidate();
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
  // The owner's look of a disabled item (its cells included).
  bool HasOwnDisabledLook() const override { return true; }
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
  virtual void DrawItemBk(HDC hDC, const RECT& rcItem);
  SIZE EstimateSize(SIZE szAvailable) override;

 protected:
  // The look the item is drawn with (colours, text padding, font): its owner's; null without one.
  virtual const TListInfoUI* ItemLook();

  int m_iIndex = -1;
  bool m_bSelected = false;
  IListOwnerUI* m_pOwner = nullptr;
};

class CComboWnd;

// Combo box: its children are the items (shown in the drop-down window); the box shows the
// selected item's text. Items may be hidden; the drop-down and the keyboard skip them.
class CComboUI : public CContainerUI, public IListOwnerUI {
  friend class CComboWnd;

 public:
  CComboUI();
  ~CComboUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  void DoInit() override;
  CDuiString GetText() const override;
  void SetEnabled(bool bEnable = true) override;

  CDuiString GetDropBoxAttributeList() const { return m_sDropBoxAttributes; }
  void SetDropBoxAttributeList(LPCTSTR pstrList) { m_sDropBoxAttributes = pstrList; }
  SIZE GetDropBoxSize() const { return m_szDropBox; }
  void SetDropBoxSize(SIZE szDropBox) { m_szDropBox = szDropBox; }

  int GetCurSel() const override;
  // Selects item iIndex. -1 clears the selection (no notification); an index that is not an
  // item changes nothing. "itemselect" (wParam new, lParam old) when it changed and
  // bTriggerEvent.
  bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
  // The same three-argument selection under the name the profile bar calls.
  bool SelectItem1(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) {
    return SelectItem(iIndex, bTakeFocus, bTriggerEvent);
  }
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  // Removing the selected item selects a neighbour (the item that takes its place, else the
  // one before) and raises "itemselect"; removing an item before it keeps the same item
  // selected at its new index.
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  bool Activate() override;
  // The drop-down window while it is open (tests).
  CComboWnd* GetDropWindow() const { return m_pWindow; }
  void CloseDropWindow();

  RECT GetTextPadding() const { return m_rcTextPadding; }
  void SetTextPadding(RECT rc);
  void SetNormalImage(LPCTSTR s) { m_sNormalImage = s; Invalidate(); }
  void SetHotImage(LPCTSTR s) { m_sHotImage = s; Invalidate(); }
  void SetPushedImage(LPCTSTR s) { m_sPushedImage = s; Invalidate(); }
  void SetFocusedImage(LPCTSTR s) { m_sFocusedImage = s; Invalidate(); }
  void SetDisabledImage(LPCTSTR s) { m_sDisabledImage = s; Invalidate(); }

  TListInfoUI* GetListInfo() override { return &m_ListInfo; }
  void SetItemFont(int index) { m_ListInfo.nFont = index; }
  void SetItemTextStyle(UINT uStyle) { m_ListInfo.uTextStyle = uStyle; }
  void SetItemTextColor(DWORD c) { m_ListInfo.dwTextColor = c; }
  void SetItemBkColor(DWORD c) { m_ListInfo.dwBkColor = c; }
  void SetSelectedItemTextColor(DWORD c) { m_ListInfo.dwSelectedTextColor = c; }
  void SetSelectedItemBkColor(DWORD c) { m_ListInfo.dwSelectedBkColor = c; }
  void SetHotItemTextColor(DWORD c) { m_ListInfo.dwHotTextColor = c; }
  void SetHotItemBkColor(DWORD c) { m_ListInfo.dwHotBkColor = c; }

  SIZE EstimateSize(SIZE szAvailable) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
  // The items show in the drop-down, not in the box.
  bool PaintsChildren() const override { return false; }
  // A "disabledimage".
  bool HasOwnDisabledLook() const override { return !m_sDisabledImage.IsEmpty(); }
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  void ReindexFrom(int iIndex);
  int NextVisibleItem(int from, int step) const;

  bool DoSelect(int iIndex, bool bTakeFocus, bool bTriggerEvent, int oldForNotify);

  CComboWnd* m_pWindow = nullptr;
  int m_iCurSel = -1;
  RECT m_rcTextPadding{};
  CDuiString m_sDropBoxAttributes;
  SIZE m_szDropBox{0, 150};
  CDuiString m_sNormalImage, m_sHotImage, m_sPushedImage, m_sFocusedImage, m_sDisabledImage;
  TListInfoUI m_ListInfo;
};

}  // namespace DuiLib
