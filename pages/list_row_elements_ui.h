// Two list rows that skins place in lists: the combo-edit row, whose content is built from its own
// layout (two labels and a delay edit), and the cloud-share row, which draws a frame while the
// pointer is over it. Both behave as a list container element in everything not said here.
#pragma once

#include "platform/dui/list.h"
#include "platform/dui/uibase.h"

namespace DuiLib {

// The layout a combo-edit row builds its content from, relative to the skin folder.
inline constexpr wchar_t kComboEditElementLayout[] = L"XML/CustomControlXML/ComboEditElementItem.xml";

class CComboEditContainerElementUI : public CListContainerElementUI, public INotifyUI {
 public:
  ~CComboEditContainerElementUI() override;

  LPCTSTR GetClass() const override;
  // The row itself for "ComboEditContainerElement" (exact), else the list element's answer.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  // Replaces the row's children by the root of its layout (none when the layout cannot be built)
  // and looks "text1", "text2" and "delay_edit" up inside the row.
  void DoInit() override;
  // Selection by click (Ctrl + click toggles the multi-selection), "itemclick" on button up,
  // activation and "return" on the Return key, activation on double click; a disabled row
  // ignores clicks; what the row does not take goes to the owner list.
  void DoEvent(TEventUI& event) override;
  // "normalimage", "hotimage" and "selectedimage" are ignored: the row shows no state images.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  // "selectchanged" from any control, or "return" from the delay edit, marks the row changed.
  // Called only once the row is a notifier of its window.
  void Notify(TNotifyUI& msg) override;

  CControlUI* GetText1() const { return m_pText1; }
  CControlUI* GetText2() const { return m_pText2; }
  CControlUI* GetDelayEdit() const { return m_pDelayEdit; }
  bool IsChanged() const { return m_bChanged; }

 private:
  // To the owner list, or without one to the given fallback.
  void PassOn(TEventUI& event, bool containerFallback);

  CControlUI* m_pText1 = nullptr;
  CControlUI* m_pText2 = nullptr;
  CControlUI* m_pDelayEdit = nullptr;
  bool m_bChanged = false;
};

class CCloudShareListItemUI : public CListContainerElementUI {
 public:
  ~CCloudShareListItemUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // The control's activation, then "itemactivate". Events are the list element's: entering an
  // enabled row makes it hot, leaving clears it, a context menu in use sends "menu".
  bool Activate() override;
  // The list item background; while the row is hot and not selected, and the owner list has a
  // hot-item image, a one-pixel frame in the list's hot text colour around it.
  void DrawItemBk(HDC hDC, const RECT& rcItem) override;
};

}  // namespace DuiLib

// The control factories registered under "CComboEditContainerElementUI" and
// "CCloudShareListItemUI".
DuiLib::CControlUI* CreateComboEditContainerElementUI();
DuiLib::CControlUI* CreateCloudShareListItemUI();
// Registers both factories with the control factory under those names.
void RegisterListRowElements();
