// The macro page: its list of macros ("macro.config") and the macros' files. The action list
// editing lives in macro_action_list.cpp, the recording in macro_record.cpp.
#include "pages/macro_control_ui.h"

#include <cwchar>
#include <new>
#include <string>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "pages/macro_action.h"
#include "pages/macro_file.h"
#include "pages/msg_wnd.h"
#include "platform/dui/resource.h"
#include "platform/win/winfile.h"
#include "platform/win/winshell.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kNameList[] = L"macro_name_list";
constexpr wchar_t kNameEdit[] = L"macro_edit_macroname";
// Enabled while a macro is shown, disabled when the last one is deleted.
constexpr const wchar_t* kMacroControls[] = {L"macro_action_layout", L"mouse_move_layout", L"macro_btn_export",
                                             L"macro_btn_name_sub", L"macro_btn_name_edit"};
// Characters a macro name may not hold.
constexpr wchar_t kForbiddenNameChars[] = L"<>:\" /\\|?#%&*=";

std::string Utf8(const CDuiString& text) { return WideToUtf8(text.str()); }
CDuiString Wide(const std::string& utf8) { return CDuiString(Utf8ToDuiString(utf8).c_str()); }

CListTextElementUI* NameRow(CListUI* list, int index) {
  return list != nullptr ? dynamic_cast<CListTextElementUI*>(list->GetItemAt(index)) : nullptr;
}

// The name list ready for one more macro row; null without a list, and when it holds the most
// macros already (the "list full" box shown over window then).
CListUI* ListWithRoom(CListUI* list, HWND window) {
  if (list == nullptr) return nullptr;
  if (list->GetCount() >= macro_file::kMaxMacros) {
    ShowMessageBox(window, nullptr, L"message_text_32", 96, 1, 0);
    return nullptr;
  }
  if (auto* ex = dynamic_cast<CListExUI*>(list)) ex->InitListCtrl();
  return list;
}

}  // namespace

CMacroControlUI::CMacroControlUI() = default;
CMacroControlUI::~CMacroControlUI() = default;

CListUI* CMacroControlUI::ActionList() { return Find<CListUI>(L"macro_action_list"); }
CListUI* CMacroControlUI::NameList() { return Find<CListUI>(kNameList); }

HWND CMacroControlUI::PageWindow() const { return GetManager() != nullptr ? GetManager()->GetPaintWindow() : nullptr; }

void CMacroControlUI::SetEnabledOf(LPCTSTR name, bool enabled) {
  if (CControlUI* control = Find(name)) control->SetEnabled(enabled);
}

void CMacroControlUI::EnableMacroControls(bool enabled) {
  for (const wchar_t* name : kMacroControls) SetEnabledOf(name, enabled);
}

void CMacroControlUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER) OnTimer(static_cast<UINT>(event.wParam));
  CHorizontalLayoutUI::DoEvent(event);
}

void CMacroControlUI::OnTimer(UINT id) {
  if (id == TIMER_MACRO_SCROLL) {
    if (GetManager() != nullptr) GetManager()->KillTimer(this, TIMER_MACRO_SCROLL);
    if (CListUI* list = ActionList()) list->EnsureVisible(list->GetCurSel());
  } else if (id == TIMER_FOLLOW_MOUSE) {
    POINT pt{};
    ::GetCursorPos(&pt);
    const long moved = std::labs(pt.x - m_ptLastCursor.x) + std::labs(pt.y - m_ptLastCursor.y);
    if (moved > 100) AppendCursorMoves();
  }
}

// The macro list --------------------------------------------------------------------------------

void CMacroControlUI::LoadMacroConfig() {
  if (m_sMacroFolder.IsEmpty()) return;
  const std::vector<macro_file::MacroInfo> entries = macro_file::ReadMacroList(m_sMacroFolder.str());
  CListUI* list = NameList();
  if (list != nullptr) list->RemoveAll();
  m_vMacroNames.clear();
  for (const macro_file::MacroInfo& entry : entries) {
    const CDuiString name = Wide(entry.name);
    m_vMacroNames.push_back(name);
    if (list == nullptr) continue;
    auto* row = new CListTextElementUI;
    row->SetFixedHeight(30);
    list->Add(row);
    row->SetText(name);
    row->SetToolTip(name);
    row->SetUserData(Wide(entry.guid));
  }
  if (list != nullptr && list->GetCount() > 0) {
    list->SelectItem(0, false);
  } else {
    // No macro to show: the actions' controls are off, as after the last macro was deleted
    // (recorded or inserted rows would belong to no macro and be dropped unsaved).
    EnableMacroControls(false);
  }
}

int CMacroControlUI::GetSelectedMacroIndex() {
  CListUI* list = NameList();
  if (list == nullptr || list->GetCount() == 0) return -1;
  return list->GetCurSel();
}

bool CMacroControlUI::ReadConfigForRows(Json::Value& config) {
  const std::wstring path = macro_file::MacroConfigPath(m_sMacroFolder.str());
  config = ReadJsonFile(path);
  if (!config.isObject()) {
    // Unreadable or of another shape: kept aside before the rows' entries replace it.
    if (!KeepDamagedFile(path)) {
      DebugTrace(L"macro.config: cannot keep the damaged file, left as it is\n");
      return false;
    }
    config = Json::Value(Json::objectValue);
  }
  CListUI* list = NameList();
  const int rows = list != nullptr ? list->GetCount() : 0;
  const Json::Value& entries = JsonMember(config, "MacroInfo");
  bool matches = entries.isArray() && static_cast<int>(entries.size()) == rows;
  for (int i = 0; matches && i < rows; ++i) {
    const Json::Value& guid = JsonMember(JsonItem(entries, static_cast<Json::ArrayIndex>(i)), "Guid");
    matches = guid.isString() && Wide(JsonText(guid)) == NameRow(list, i)->GetUserData();
  }
  if (matches) return true;

  // One entry per row, in the rows' order; an entry that the file holds for a row's Guid keeps
  // its other keys.
  Json::Value rebuilt(Json::arrayValue);
  for (int i = 0; i < rows; ++i) {
    CListTextElementUI* row = NameRow(list, i);
    const std::string guid = row != nullptr ? Utf8(row->GetUserData()) : std::string();
    Json::Value entry(Json::objectValue);
    for (Json::ArrayIndex e = 0; e < JsonArraySize(entries); ++e) {
      const Json::Value& old = JsonItem(entries, e);
      const Json::Value& oldGuid = JsonMember(old, "Guid");
      if (oldGuid.isString() && JsonText(oldGuid) == guid) {
        entry = old;
        break;
      }
    }
    entry["MacroName"] = row != nullptr ? Utf8(row->GetText(0)) : std::string();
    entry["Guid"] = guid;
    rebuilt.append(entry);
  }
  DebugTrace(L"macro.config: the macro list did not match the rows, rebuilt from them\n");
  config["MacroInfo"] = rebuilt;
  return true;
}

bool CMacroControlUI::WriteConfig(const Json::Value& config) {
  // A failed write leaves the file as it was; it is traced by the writer.
  return WriteJsonFile(macro_file::MacroConfigPath(m_sMacroFolder.str()), config) == 0;
}

CDuiString CMacroControlUI::AddMacroRow(const CDuiString& name) {
  CListUI* list = NameList();
  if (list == nullptr) return CDuiString();
  Json::Value config;
  if (!ReadConfigForRows(config)) return CDuiString();
  const std::string guid = MakeNewFileTimeStampId(m_sMacroFolder.str(), L".mac");
  macro_file::AppendMacroInfo(config, Utf8(name), guid);
  auto* row = new CListTextElementUI;
  row->SetFixedHeight(30);
  list->Add(row);
  row->SetText(name);
  row->SetToolTip(name);
  row->SetUserData(Wide(guid));
  WriteConfig(config);
  list->SelectItem(list->GetCount() - 1, false);
  return name;
}

CDuiString CMacroControlUI::AddMacro() {
  CListUI* list = ListWithRoom(NameList(), PageWindow());
  if (list == nullptr) return CDuiString();
  CDuiString name;
  for (int n = 1;; ++n) {
    name.Format(L"macro_%d", n);
    bool taken = false;
    for (int i = 0; i < list->GetCount() && !taken; ++i) {
      CListTextElementUI* row = NameRow(list, i);
      taken = row != nullptr && name.CompareNoCase(row->GetText(0)) == 0;
    }
    if (!taken) break;
  }
  return AddMacroRow(name);
}

CDuiString CMacroControlUI::AddMacroNamed(const CDuiString& path) {
  CListUI* list = ListWithRoom(NameList(), PageWindow());
  if (list == nullptr) return CDuiString();
  const std::wstring base = GetFileBaseName(path.str());
  // The suffix as decimal digits (empty for 0): a row's number may be longer than any integer.
  std::wstring suffix;
  for (int i = 0; i < list->GetCount(); ++i) {
    CListTextElementUI* row = NameRow(list, i);
    if (row == nullptr) continue;
    const std::wstring text = row->GetText(0);
    if (text.compare(0, base.size(), base) != 0) continue;
    // The number after the separator that follows the name; the last such row decides.
    std::wstring number;
    if (text.size() > base.size() + 1) number = macro_file::PositiveDecimalDigits(std::wstring_view(text).substr(base.size() + 1));
    suffix = !number.empty() ? number : macro_file::NextDecimal(suffix);
  }
  CDuiString name(base.c_str());
  if (!suffix.empty()) name = CDuiString((base + L"_" + macro_file::NextDecimal(suffix)).c_str());
  return AddMacroRow(name);
}

int CMacroControlUI::DeleteSelectedMacro() {
  CListUI* list = NameList();
  const int sel = GetSelectedMacroIndex();
  if (list == nullptr || sel < 0) return -1;
  Json::Value config;
  // Before the row goes: the entries follow the rows. The list is written first: when it cannot
  // be, nothing is deleted and the result is -1, so the caller renumbers no key (the macro
  // numbers of the keys are the list's positions).
  if (!ReadConfigForRows(config)) return -1;
  Json::Value& entries = config["MacroInfo"];
  Json::Value removed;
  entries.removeIndex(static_cast<Json::ArrayIndex>(sel), &removed);
  if (WriteJsonFile(macro_file::MacroConfigPath(m_sMacroFolder.str()), config) != 0) return -1;

  const std::wstring file = macro_file::MacroFilePath(m_sMacroFolder.str(), Utf8(NameRow(list, sel)->GetUserData()));
  if (!file.empty()) ::DeleteFileW(file.c_str());  // a missing file is no error
  list->RemoveAt(sel);
  if (CListUI* actions = ActionList()) actions->RemoveAll();
  list->SelectItem(0, false);
  const Json::Value& first = JsonMember(JsonItem(JsonMember(config, "MacroInfo"), Json::ArrayIndex{0}), "MacroName");
  const CDuiString name = first.isString() ? Wide(JsonText(first)) : CDuiString();
  if (CControlUI* edit = Find(kNameEdit)) {
    edit->SetText(name);
    edit->SetToolTip(name);
  }
  if (list->GetCount() == 0) {
    EnableMacroControls(false);
    if (CControlUI* edit = Find(kNameEdit)) edit->SetText(L"");
  }
  return sel;
}

CDuiString CMacroControlUI::RenameSelectedMacro(int& index) {
  CListUI* list = NameList();
  CControlUI* edit = Find(kNameEdit);
  const int sel = GetSelectedMacroIndex();
  if (list == nullptr || sel < 0) {
    index = -1;
    return CDuiString();
  }
  const CDuiString name = edit != nullptr ? edit->GetText() : CDuiString();
  if (!name.IsEmpty() && name.str()[0] == L' ') {
    index = -2;
    return L"message_text_5_2";
  }
  if (IsBlankText(name.str())) {
    index = -2;
    return L"IsEmpty";
  }
  if (name.str().find_first_of(kForbiddenNameChars) != std::wstring::npos) {
    ShowMessageBox(PageWindow(), nullptr, L"message_text_36", 96, 1, 0);
    index = -1;
    return L"IsEmpty";
  }
  index = sel;
  for (int i = 0; i < list->GetCount(); ++i) {
    CListTextElementUI* row = NameRow(list, i);
    if (row != nullptr && name.CompareNoCase(row->GetText(0)) == 0) return L"message_text_5";
  }
  // The row takes the name only once the list file holds it.
  Json::Value config;
  if (!ReadConfigForRows(config)) {
    index = -2;
    return kRenameNotStored;
  }
  config["MacroInfo"][static_cast<Json::ArrayIndex>(sel)]["MacroName"] = Utf8(name);
  if (!WriteConfig(config)) {
    index = -2;
    return kRenameNotStored;
  }
  CListTextElementUI* row = NameRow(list, sel);
  row->SetText(name);
  row->SetToolTip(name);
  edit->SetText(name);
  edit->SetToolTip(name);
  return name;
}

void CMacroControlUI::RestoreMacroNameEdit() {
  CControlUI* edit = Find(kNameEdit);
  if (edit == nullptr) return;
  const int sel = GetSelectedMacroIndex();
  CListTextElementUI* row = sel >= 0 ? NameRow(NameList(), sel) : nullptr;
  edit->SetText(row != nullptr ? CDuiString(row->GetText(0)) : CDuiString());
}

// Macro files -----------------------------------------------------------------------------------

void CMacroControlUI::ShowSelectedMacro() {
  const int sel = GetSelectedMacroIndex();
  if (sel < 0) {
    if (CControlUI* edit = Find(kNameEdit)) edit->SetText(L" ");
    if (CListUI* actions = ActionList()) actions->RemoveAll();
    return;
  }
  const std::string guid = Utf8(NameRow(NameList(), sel)->GetUserData());
  const std::wstring file = macro_file::MacroFilePath(m_sMacroFolder.str(), guid);
  if (file.empty()) return;  // no Guid, or one that is no plain file name: nothing to show
  EnableMacroControls(true);
  LoadMacroFile(file.c_str());
  if (CListUI* actions = ActionList()) SetEnabledOf(kMacroFollowMouse, actions->GetCount() == 0);
  const Json::Value config = ReadJsonFile(macro_file::MacroConfigPath(m_sMacroFolder.str()));
  const Json::Value& name =
      JsonMember(JsonItem(JsonMember(config, "MacroInfo"), static_cast<Json::ArrayIndex>(sel)), "MacroName");
  if (CControlUI* edit = Find(kNameEdit)) {
    const CDuiString text = name.isString() ? Wide(JsonText(name)) : CDuiString();
    edit->SetText(text);
    edit->SetToolTip(text);
  }
}

bool CMacroControlUI::LoadMacroFile(const CDuiString& path) {
  CListUI* actions = ActionList();
  if (actions == nullptr) return true;
  actions->RemoveAll();
  actions->SelectItem(-1, false);
  const Json::Value document = ReadJsonFile(path.str());
  if (!document.isObject()) return true;  // missing, unreadable or not a macro: no actions
  if (auto* follow = Find<CCheckBoxUI>(kMacroFollowMouse)) {
    follow->SetCheck(JsonInt(JsonMember(document, "Follow Mouse")) != 0, true);
  }
  const Json::Value& items = JsonMember(document, "Events");
  for (Json::ArrayIndex i = 0; i < JsonArraySize(items); ++i) {
    const Json::Value& item = JsonItem(items, i);
    if (!item.isObject()) continue;
    CDuiString delay;
    delay.Format(L"%d", macro_file::ShownDelay(JsonMember(item, "Delay")));
    actions->Add(BuildActionRow(item, delay, Wide(StyledJsonText(item))));
  }
  if (actions->GetCount() > 0) actions->SelectItem(0, false);
  return true;
}

void CMacroControlUI::SaveSelectedMacro() {
  const int sel = GetSelectedMacroIndex();
  if (sel < 0) return;
  const std::wstring file =
      macro_file::MacroFilePath(m_sMacroFolder.str(), Utf8(NameRow(NameList(), sel)->GetUserData()));
  if (!file.empty()) SaveMacroFile(file.c_str());
}

void CMacroControlUI::SaveMacroFile(const CDuiString& path) {
  const int sel = GetSelectedMacroIndex();
  CListUI* actions = ActionList();
  if (sel < 0 || actions == nullptr) return;
  CListTextElementUI* macro = NameRow(NameList(), sel);
  if (macro->GetUserData().IsEmpty()) return;
  Json::Value document(Json::objectValue);
  document["MacroName"] = Utf8(macro->GetText(0));
  document["Guid"] = Utf8(macro->GetUserData());

  if (actions->GetCount() > m_nMaxEvents) {
    while (actions->GetCount() > m_nMaxEvents) actions->RemoveAt(actions->GetCount() - 1);
    // The language text carries the limit at its first "%d"; it is never used as a format.
    LPCTSTR text = CResourceManager::GetInstance()->GetText(L"message_text_17");
    std::wstring message = text != nullptr ? text : L"message_text_17";
    const std::size_t at = message.find(L"%d");
    if (at != std::wstring::npos) message.replace(at, 2, std::to_wstring(m_nMaxEvents));
    ShowMessageBoxModeless(PageWindow(), nullptr, message.c_str(), 96, 0, 0);
  }

  Json::Value events(Json::arrayValue);
  for (int j = 0; j < actions->GetCount(); ++j) {
    CControlUI* row = actions->GetItemAt(j);
    const CDuiString cell = RowDelayText(row);
    const std::wstring delay = std::to_wstring(macro_file::TypedDelay(cell.str()));
    // The edit shows what is written (an empty cell "0", a typed 999999 "65535").
    if (cell != delay.c_str()) SetRowDelay(row, delay.c_str());
    const std::string text = Utf8(row->GetUserData());
    if (text.empty()) continue;  // the limit's placeholder: no event
    Json::Value item = ParseJsonText(text);
    if (!item.isObject()) continue;
    item["Delay"] = WideToUtf8(delay);
    events.append(item);
    row->SetUserData(Wide(StyledJsonText(item)));
  }
  if (events.size() > 0) document["Events"] = events;
  document["Version"] = macro_file::kMacroFileVersion;
  auto* follow = Find<CCheckBoxUI>(kMacroFollowMouse);
  document["Follow Mouse"] = follow != nullptr && follow->GetCheck() ? 1 : 0;
  WriteJsonFile(path.str(), document);
}

void CMacroControlUI::TrimMacroFile(const CDuiString& path) {
  Json::Value document = ReadJsonFile(path.str());
  const Json::Value& events = JsonMember(document, "Events");
  if (!events.isArray() || static_cast<int>(events.size()) <= m_nMaxEvents) return;
  Json::Value kept(Json::arrayValue);
  for (int i = 0; i < m_nMaxEvents; ++i) kept.append(events[static_cast<Json::ArrayIndex>(i)]);
  document["Events"] = kept;
  WriteJsonFile(path.str(), document);
}

CDuiString CMacroControlUI::ImportMacro(const CDuiString& path) {
  if (path.IsEmpty()) return CDuiString();
  // The source is read before anything is added: what it becomes does not depend on the folder.
  const Json::Value imported = macro_file::ImportedMacroDocument(ReadJsonFile(path.str()), m_nMaxEvents);
  const CDuiString name = AddMacroNamed(path);
  if (name.IsEmpty()) return name;
  const std::wstring file =
      macro_file::MacroFilePath(m_sMacroFolder.str(), Utf8(NameRow(NameList(), GetSelectedMacroIndex())->GetUserData()));
  if (!imported.isNull() && !file.empty()) WriteJsonFile(file, imported);
  ShowSelectedMacro();
  return name;
}

void CMacroControlUI::ExportMacro(const CDuiString& destination) {
  const int sel = GetSelectedMacroIndex();
  if (destination.IsEmpty() || sel < 0) return;
  const std::wstring source =
      macro_file::MacroFilePath(m_sMacroFolder.str(), Utf8(NameRow(NameList(), sel)->GetUserData()));
  if (source.empty()) return;
  if (!::PathFileExistsW(source.c_str())) {
    // Never saved: the export is an empty file, as the macro has nothing yet.
    if (!platform::ReplaceFileContents(destination.str(), "")) DebugTrace(L"ExportMacro: cannot write the file\n");
    return;
  }
  CopyWholeFile(source, destination.str());  // an unreadable source writes nothing (traced)
}

CControlUI* CreateMacroControlUI() { return new (std::nothrow) CMacroControlUI; }
