/*
 * Runs the settings window: the language combo, the date of the last update check and a list with
 * one row per update record. InitWindow finds the controls, and OnWindowInit then fills them from
 * the files and from m_records. The language travels both ways: a choice in the combo is sent to
 * the owner window, and UWM_SETWND_FORWARD brings a language in, selected without an event so that
 * it is not sent back. The update buttons only switch pages and enable or hide controls.
 */
#include "app/set_wnd.h"

#include <climits>

#include "app/data_folders.h"
#include "app/main_wnd_messages.h"
#include "app/registered_messages.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "pages/update_info_list_item_ui.h"
#include "platform/win/wincache.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"

using namespace DuiLib;

namespace {
constexpr wchar_t kUpdateTimeFile[] = L"updatetime.config";
constexpr wchar_t kRowSkin[] = L"XML\\CustomControlXML\\device_Update_list_item.xml";
// Stands in when the registry yields no version; parsed as 100.
constexpr wchar_t kOwnVersion[] = L"1.0.0";
}  // namespace

DUI_BEGIN_MESSAGE_MAP(CSetWnd, CSmallModalWnd)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, CSetWnd::OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, CSetWnd::OnItemSelect)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, CSetWnd::OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, CSetWnd::OnWindowInit)
DUI_END_MESSAGE_MAP()

int ParseDisplayVersion(const std::wstring& text) {
  // Wider than int, so the step past INT_MAX can be seen below before it is cut off.
  long long value = 0;
  bool any = false;
  for (wchar_t c : text) {
    // Dots are dropped, not weighed: "1.0.0" gives 100 and "1.2.3" gives 123.
    if (c == L'.') continue;
    // The first other character ends the number and keeps what was read: "1.2.3-beta" gives 123,
    // "v1" gives 0.
    if (c < L'0' || c > L'9') break;
    value = value * 10 + (c - L'0');
    if (value > INT_MAX) return 0;
    any = true;
  }
  return any ? static_cast<int>(value) : 0;
}

int GetInstalledAppVersion() {
  const std::wstring key = std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProductName;
  wchar_t buffer[260] = {};
  // In bytes, as the registry call expects: 520 for 260 characters of two bytes. A longer value
  // makes the call fail and leads to the fallback.
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  int version = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"DisplayVersion", RRF_RT_ANY, &type, buffer, &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ) {
    buffer[259] = 0;
    version = ParseDisplayVersion(buffer);
  }
  // 0 covers a missing key, a value of another type and a text without a usable number alike.
  return version != 0 ? version : ParseDisplayVersion(kOwnVersion);
}

// Ends in a slash, so callers append a file name directly; empty when there is no cache folder.
std::wstring CSetWnd::DownloadFolder() {
  const std::wstring cache = platform::CacheFolder();
  if (cache.empty()) return std::wstring();
  return cache + L"/" + kProductName + L"/UpdateData/";
}

void CSetWnd::SetOwnerAndLanguage(HWND owner, int language) {
  // Needed before the window opens: LoadLanguageList selects this language, and without an owner
  // OnItemSelect sends nothing.
  m_owner = owner;
  m_language = language;
}

void CSetWnd::InitWindow() {
  m_updateList = dynamic_cast<CListUI*>(m_pm.FindControl(_T("device_update_list_info")));
  FindCaptionControls();
  m_languageCombo = dynamic_cast<CComboUI*>(m_pm.FindControl(_T("Language_combox_info")));
}

void CSetWnd::LoadLanguageList() {
  if (!m_languageCombo) return;
  const Json::Value doc = ReadJsonFile(GetDefaultDataFolder() + L"Language.config");
  if (!doc.isObject() || !doc["Language"].isArray()) return;
  for (const Json::Value& element : doc["Language"]) {
    // An entry without usable text still gets an empty item, so that the combo index stays equal
    // to the language number.
    auto* item = new CListLabelElementUI;
    const Json::Value& text = element.isObject() ? element["Language_text"] : Json::Value::nullSingleton();
    item->SetText(Utf8ToDuiString(text.isString() ? text.asString() : std::string()).c_str());
    m_languageCombo->Add(item);
  }
  // The last false suppresses the selection event; filling the list must not announce a language
  // change.
  if (m_language >= 0 && m_language < m_languageCombo->GetCount()) m_languageCombo->SelectItem(m_language, false, false);
}

void CSetWnd::ReadLastCheckDate() {
  const std::wstring folder = GetUserDataFolder();
  if (folder.empty()) return;
  const std::wstring path = folder + kUpdateTimeFile;
  const Json::Value doc = ReadJsonFile(path);
  if (doc.isObject() && doc["updatelasttime"].isObject() && doc["updatelasttime"]["value"].isString()) {
    m_lastCheck = Utf8ToDuiString(doc["updatelasttime"]["value"].asString());
    return;
  }
  // With no stored date, today's is written to the file and shown, so the next opening finds it
  // there.
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  // Month and day get no leading zero: March is 3, not 03.
  const std::string date = std::to_string(now.wYear) + "-" + std::to_string(now.wMonth) + "-" + std::to_string(now.wDay);
  Json::Value fresh(Json::objectValue);
  fresh["updatelasttime"]["value"] = date;
  WriteJsonFile(path, fresh);
  m_lastCheck = Utf8ToDuiString(date);
}

// Returns 1 when a row was added, 0 when the list is missing or the skin did not build a row of
// the expected type.
int CSetWnd::AddUpdateRow(UpdateListItemInfo info) {
  if (!m_updateList) return 0;
  CDialogBuilder builder;
  CControlUI* built = builder.Create(STRINGorID(kRowSkin), nullptr, this, &m_pm);
  auto* row = dynamic_cast<CUpdateInfoListItemUI*>(built);
  if (!row) {
    // A control of another type has not been given to any container, so it is freed here; null is
    // harmless to delete.
    delete built;
    return 0;
  }
  row->SetFixedHeight(50);
  row->SetNameText(info.displayName);
  row->SetNewVersionText(info.newVersion);
  row->SetOldVersionText(info.currentVersion);
  row->SetUpdateState(info.state);
  row->SetUserData(_T(""));
  row->SetCheckEnabled(false);
  m_updateList->Add(row);
  // Only kept: nothing is downloaded here. A name that is no plain file name gets no path.
  const std::wstring folder = DownloadFolder();
  // The folder is created only once the name has passed the check. When a condition fails the row
  // is still kept, just without a path.
  if (!folder.empty() && IsPlainFileName(info.displayName.str() + L".exe") && platform::CreatePrivateFolder(folder))
    info.updaterPath = folder + info.displayName.str() + L".exe";
  // Empties info, so everything that reads it has to come before.
  m_rows.push_back(std::move(info));
  m_rowCount = static_cast<int>(m_rows.size());
  return 1;
}

void CSetWnd::OnWindowInit(TNotifyUI&) {
  LoadLanguageList();
  ReadLastCheckDate();
  for (const UpdateRecord& record : m_records) {
    UpdateListItemInfo info;
    // The model code "ALL", in any case, marks the program's own record, shown as "AP".
    info.displayName = record.modelCode.CompareNoCase(_T("ALL")) == 0 ? CDuiString(_T("AP")) : record.displayName;
    if (record.versionStyle != 0) {
      wchar_t text[16];
      // At least four hex digits: a version of 258 becomes "V0102". With eight digits the text
      // still fits in 16 characters.
      std::swprintf(text, 16, L"V%04x", static_cast<unsigned>(record.version));
      info.currentVersion = text;
    } else {
      info.currentVersion = record.versionText;
    }
    info.state = kUpdated;
    AddUpdateRow(std::move(info));
  }
}

void CSetWnd::OnClick(TNotifyUI& msg) {
  // The caption buttons come first; a click they take goes no further.
  if (OnCaptionClick(msg)) return;
  const CDuiString name = msg.pSender ? msg.pSender->GetName() : CDuiString();
  if (name == _T("set_in_update_wnd_btn")) {
    if (CControlUI* tip = m_pm.FindControl(_T("update_tishi_layout"))) tip->SetVisible(false);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 630, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (name == _T("update_fw_and_ap")) {
    if (auto* tabs = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(_T("get_update_tab_layout")))) tabs->SelectItem(1);
  } else if (name == _T("update_OK_btn")) {
    if (CControlUI* update = m_pm.FindControl(_T("update_fw_and_ap"))) update->SetEnabled(false);
    if (auto* tabs = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(_T("get_update_tab_layout")))) tabs->SelectItem(0);
  }
}

void CSetWnd::OnSelectChanged(TNotifyUI& msg) {
  if (!msg.pSender || msg.pSender->GetName() != _T("check_name_select")) return;
  bool any = false;
  if (m_updateList) {
    // The event tells of one box only, so the rows are asked again, up to the first ticked one:
    // any ticked row keeps the update button usable.
    for (int i = 0; i < m_updateList->GetCount() && !any; ++i) {
      auto* row = dynamic_cast<CUpdateInfoListItemUI*>(m_updateList->GetItemAt(i));
      any = row && row->IsChecked();
    }
  }
  if (CControlUI* update = m_pm.FindControl(_T("update_fw_and_ap"))) {
    update->SetEnabled(any);
    update->SetVisible(any);
  }
}

void CSetWnd::OnItemSelect(TNotifyUI& msg) {
  // The sender is known to be non-null here, so matching it also proves that m_languageCombo is
  // not null.
  if (!msg.pSender || msg.pSender != m_languageCombo || !m_owner) return;
  // The index is the language number. SendMessageW returns only after the owner has handled the
  // change.
  m_language = m_languageCombo->GetCurSel();
  ::SendMessageW(m_owner, UWM_LANGUAGE_CHANGED, static_cast<WPARAM>(m_language), 0);
}

LRESULT CSetWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = FALSE;
  HandleDpiAndLanguage(uMsg, wParam, lParam, true);
  if (uMsg == UWM_SETWND_FORWARD) {
    // Stored even when the combo cannot show it: if the list is still empty, LoadLanguageList
    // selects this language once it is filled.
    m_language = static_cast<int>(wParam);
    if (m_languageCombo && m_language >= 0 && m_language < m_languageCombo->GetCount())
      m_languageCombo->SelectItem(m_language, false, false);
  }
  // UWM_UPDATE_STATE_MSG: no effect in this build.
  return 0;
}
