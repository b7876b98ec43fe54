// The settings window: the user-interface language (from "Language.config", handed to the owner
// with UWM_LANGUAGE_CHANGED) and the list of updatable items with their versions. The rows are
// built finished: nothing is downloaded or started from here. Also the installed version of the
// application.
#pragma once

#include <string>
#include <vector>

#include "app/small_window.h"
#include "app/update_record.h"
#include "platform/dui/dui.h"

// One row of the update list.
struct UpdateListItemInfo {
  int state = 0;  // an UpdateItemState
  DuiLib::CDuiString displayName;
  DuiLib::CDuiString currentVersion;
  DuiLib::CDuiString newVersion;
  DuiLib::CDuiString updaterPath;  // the download folder + display name + ".exe" (kept only)
};

class CSetWnd : public CSmallModalWnd {
 public:
  CSetWnd() = default;

  void SetOwnerAndLanguage(HWND owner, int language);
  void SetUpdateRecords(const std::vector<UpdateRecord>& records) { m_records = records; }
  int GetLanguage() const { return m_language; }
  const std::vector<UpdateListItemInfo>& Rows() const { return m_rows; }
  const DuiLib::CDuiString& GetLastCheckDate() const { return m_lastCheck; }
  // Fills the language combo from "Language.config" and selects the current language silently.
  void LoadLanguageList();
  // Appends a row for info; 1, or 0 when the row cannot be built.
  int AddUpdateRow(UpdateListItemInfo info);

  // The folder updaters would be downloaded to: the cache folder + product + "UpdateData/";
  // empty when there is no cache folder.
  static std::wstring DownloadFolder();

  LPCTSTR GetWindowClassName() const override { return _T("SetWnd"); }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  DuiLib::CDuiString GetSkinFile() override { return _T("setwnd.xml"); }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  void OnWindowInit(DuiLib::TNotifyUI& msg);
  void OnSelectChanged(DuiLib::TNotifyUI& msg);
  void OnItemSelect(DuiLib::TNotifyUI& msg);

 private:
  void ReadLastCheckDate();

  std::vector<UpdateRecord> m_records;
  std::vector<UpdateListItemInfo> m_rows;
  DuiLib::CListUI* m_updateList = nullptr;
  int m_rowCount = 0;
  DuiLib::CComboUI* m_languageCombo = nullptr;
  HWND m_owner = nullptr;
  int m_language = -1;
  DuiLib::CDuiString m_lastCheck;
};

// The version in a display version text: its dots removed, the leading decimal digits; 0 when
// there are none or too many for an int.
int ParseDisplayVersion(const std::wstring& text);
// The application's installed version from the uninstall entry's "DisplayVersion"; without one
// (nothing installs it here) the program's own version "1.0.0", so that the application's row
// shows.
int GetInstalledAppVersion();
