// CUpdateInfoListItemUI ("UpdateInfoListItemUI"): one row of the settings window's update list,
// built from "XML/CustomControlXML/device_Update_list_item.xml": the check box with the item's
// name ("check_name_select"), the new and installed versions ("updateRev", "OldRev"), a status
// text ("update_status_text"), the in-progress picture and percentage ("update_status_ing",
// "update_progress_value") and the done mark ("update_status_ok"), shown and coloured by the
// row's UpdateItemState. Each operation does nothing (or returns the value given) when its
// control is missing. UI thread only.
#pragma once

#include "platform/dui/controls.h"
#include "platform/dui/list.h"

// The states of an update row; values as the settings window stores and passes them.
enum UpdateItemState : int {
  kUpdateLess = 0,         // nothing to update
  kUpdateNeeded = 1,
  kUpdateNeededToo = 2,    // shown as 1
  kDownloadWaiting = 3,
  kDownloading = 4,
  kDownloaded = 5,
  kUpdating = 6,
  kUpdated = 7,
  kUpdateFailed = 8,
};

class CUpdateInfoListItemUI : public DuiLib::CListContainerElementUI {
 public:
  LPCTSTR GetClass() const override;
  // The list element's own interfaces.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // The list element's activation, which sends "itemactivate" once.
  bool Activate() override;
  // Events are the list element's: mouse enter and leave keep the hot state (enter only while
  // enabled), and the context menu sends "menu" (with the event's wParam and lParam) when the
  // context menu is in use.
  // The list element's background, then, on a hot row that is not checked while the owner list
  // has a hot-item image, a 1-pixel frame in the owner's hot text colour.
  void DrawItemBk(HDC hDC, const RECT& rcItem) override;

  void SetNameText(LPCTSTR text);
  void SetOldVersionText(LPCTSTR text);
  // "updateRev" is shown for a text that is not empty, hidden for an empty one.
  void SetNewVersionText(LPCTSTR text);
  // Empty without "updateRev".
  DuiLib::CDuiString GetNewVersionText();
  void SetStatusText(LPCTSTR text);
  // Shows or hides "update_status_ing" and "update_progress_value", then the percentage is 0.
  void ShowProgress(bool show);
  void ShowDoneMark(bool show);
  // Shows the state (status text key, progress, done mark, check box and its colours) when it
  // differs from the current one; a value outside 0..8 is stored and shows nothing.
  void SetUpdateState(int state);
  int GetUpdateState() const { return m_state; }
  // "update_progress_value" shows value followed by "%".
  void SetProgress(int value);
  int GetProgress() const { return m_progress; }
  bool IsChecked();
  // With the check box's "selectchanged".
  void SetChecked(bool checked);
  void SetCheckEnabled(bool enabled);
  void SetCheckTextColor(DWORD color);
  void SetCheckSelectedTextColor(DWORD color);
  void SetCheckDisabledTextColor(DWORD color);

 private:
  DuiLib::CCheckBoxUI* Check();
  DuiLib::CControlUI* Child(DuiLib::CControlUI*& slot, LPCTSTR name);

  DuiLib::CCheckBoxUI* m_check = nullptr;
  DuiLib::CControlUI* m_newVersion = nullptr;
  DuiLib::CControlUI* m_oldVersion = nullptr;
  DuiLib::CControlUI* m_status = nullptr;
  DuiLib::CControlUI* m_progressPicture = nullptr;
  DuiLib::CControlUI* m_progressValue = nullptr;
  DuiLib::CControlUI* m_doneMark = nullptr;
  int m_state = 0;
  int m_progress = 0;
};

// The control factory registered under "CUpdateInfoListItemUI".
DuiLib::CControlUI* CreateUpdateInfoListItemUI();
