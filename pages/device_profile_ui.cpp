#include "pages/device_profile_ui.h"

#include <atomic>
#include <new>
#include <string>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "pages/control_lookup.h"
#include "pages/msg_wnd.h"
#include "platform/dui/builder.h"
#include "platform/dui/manager.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kListFileName[] = L"ProfileList.ini";
constexpr wchar_t kProfileExtension[] = L".Json";
constexpr int kComboItemHeight = 30;
constexpr int kHeadsetKind = 7;

// The operation tabs, numbered as the device's function pages.
constexpr const wchar_t* kOperationTabs[9] = {
    L"deng_Op_tab",        // 1 lighting
    L"key_Op_tab",         // 2 key assignment
    L"macro_Op_tab",       // 3 macros
    L"system_Op_tab",      // 4 system settings
    L"cursor_Op_tab",      // 5 cursor settings
    L"6533_voice_Op_tab",  // 6 headset equaliser and microphone
    L"magic_Op_tab",       // 7 voice changer
    L"Virtual7.1_Op_tab",  // 8 virtual surround
    L"screen_Op_tab",      // 9 keyboard screen
};

// Which tabs a device kind hides and shows; kinds not listed leave the layout's visibility. Only
// the keyboards (1, and 9 through the receiver) have a screen: every other kind hides its tab.
struct KindTabs {
  int kind;
  const wchar_t* hidden[5];
  const wchar_t* shown[3];
};
constexpr KindTabs kKindTabs[] = {
    {1, {L"cursor_Op_tab"}, {}},  // keyboard
    {2, {L"screen_Op_tab"}, {}},  // mouse
    {3, {L"cursor_Op_tab", L"macro_Op_tab", L"system_Op_tab", L"key_Op_tab", L"screen_Op_tab"}, {}},  // mouse pad
    {4, {L"cursor_Op_tab", L"macro_Op_tab", L"key_Op_tab", L"screen_Op_tab"}, {}},
    {5, {L"cursor_Op_tab", L"macro_Op_tab", L"system_Op_tab", L"key_Op_tab", L"screen_Op_tab"}, {}},
    {6, {L"screen_Op_tab"}, {}},  // mouse through its receiver
    {7,
     {L"cursor_Op_tab", L"macro_Op_tab", L"system_Op_tab", L"key_Op_tab", L"screen_Op_tab"},
     {L"6533_voice_Op_tab", L"magic_Op_tab", L"Virtual7.1_Op_tab"}},  // headset
};

void Trace(const std::wstring& text) { OutputDebugStringW(text.c_str()); }

// A text member of a JSON object; empty when absent or not text.
std::string TextOf(const Json::Value& object, const char* key) {
  const Json::Value& value = JsonMember(object, key);
  return value.isString() ? value.asString() : std::string();
}

const Json::Value& EntriesOf(const Json::Value& list) { return JsonMember(list, "profilelist"); }

// The identifier of an entry when it may name a file; empty otherwise.
std::string UsableUuid(const Json::Value& entry) {
  const Json::Value& uuid = JsonMember(entry, "profileUUID");
  if (!uuid.isString() || !IsPlainFileName(uuid.asString())) return std::string();
  return uuid.asString();
}

Json::Value NewEntry(const std::string& name, const std::string& uuid) {
  Json::Value entry(Json::objectValue);
  entry["profilename"] = name;
  entry["profileUUID"] = uuid;
  entry["profileislink"] = 0;
  entry["profilelinkmame"] = "";
  return entry;
}

// Bars numbered in the order they are made: a number per bar that fits "%d".
std::atomic<int> g_barCount{0};

}  // namespace

CDeviceProfileUI::CDeviceProfileUI() : m_nGroupSuffix(++g_barCount) {}

CDeviceProfileUI::~CDeviceProfileUI() = default;

void CDeviceProfileUI::SetProfilePaths(const CDuiString& folder, const CDuiString& templatePath) {
  m_sProfileFolder = folder;
  m_sTemplatePath = templatePath;
}

// Controls -----------------------------------------------------------------------------------

CComboUI* CDeviceProfileUI::Combo() { return pages::CachedPageControl(this, m_pProfileCombo, L"device_profile_combo"); }

CEditUI* CDeviceProfileUI::NameEdit() { return pages::CachedPageControl(this, m_pNameEdit, L"device_profile_name_edit"); }

CControlUI* CDeviceProfileUI::MenuLayout() { return pages::CachedPageControl(this, m_pMenuLayout, L"profile_menu_layout"); }

COptionUI* CDeviceProfileUI::OperationTab(int n) {
  return pages::CachedPageControl(this, m_pOperationTabs[n - 1], kOperationTabs[n - 1]);
}

int CDeviceProfileUI::GetSelectedProfileIndex() {
  CComboUI* combo = Combo();
  return combo != nullptr ? combo->GetCurSel() : -1;
}

void CDeviceProfileUI::ShowSelectedNameInEdit() {
  CEditUI* edit = NameEdit();
  CComboUI* combo = Combo();
  if (edit == nullptr || combo == nullptr) return;
  CControlUI* item = combo->GetItemAt(combo->GetCurSel());
  if (item != nullptr) edit->SetText(item->GetText());
}

CDuiString CDeviceProfileUI::GetNameEditText() {
  CEditUI* edit = NameEdit();
  return edit != nullptr ? edit->GetText() : CDuiString();
}

void CDeviceProfileUI::SetNameEditText(const CDuiString& text) {
  CEditUI* edit = NameEdit();
  if (edit == nullptr) return;
  edit->SetText(text);
  edit->SetToolTip(text);
}

void CDeviceProfileUI::ShowProfileMenu(int show) {
  if (CControlUI* menu = MenuLayout()) menu->SetVisible(show != 0);
}

bool CDeviceProfileUI::IsProfileMenuVisible() {
  CControlUI* menu = MenuLayout();
  return menu != nullptr && menu->IsVisible();
}

void CDeviceProfileUI::SelectOperationTab(int n) {
  for (int i = 1; i <= 9; ++i) {
    if (OperationTab(i) == nullptr) return;
  }
  for (int i = 1; i <= 9; ++i) OperationTab(i)->Selected(i == n, false);
}

void CDeviceProfileUI::ShowScreenTab(bool show) {
  if (CControlUI* tab = pages::FindPageControl(this, kOperationTabs[8])) tab->SetVisible(show);
}

// DuiLib groups options by name across the whole window, and every device page is built from
// the same layout: each bar gives its groups a name of its own.
void CDeviceProfileUI::SeparateOptionGroups() {
  CPaintManagerUI* manager = GetManager();
  if (manager == nullptr) return;
  for (int i = 0;; ++i) {
    auto* option = dynamic_cast<COptionUI*>(manager->FindSubControlByClass(this, L"OptionGroupThis", i));
    if (option == nullptr) break;
    const CDuiString group = option->GetGroup();
    if (group.IsEmpty()) continue;
    CDuiString unique;
    unique.Format(L"%s_parent:%d", group.GetData(), m_nGroupSuffix);
    option->SetAttribute(L"group", unique);
  }
}

void CDeviceProfileUI::ShowTabsOfKind() {
  for (const KindTabs& row : kKindTabs) {
    if (row.kind != m_nDeviceKind) continue;
    for (const wchar_t* name : row.hidden) {
      if (name == nullptr) continue;
      if (CControlUI* tab = pages::FindPageControl(this, name)) tab->SetVisible(false);
    }
    for (const wchar_t* name : row.shown) {
      if (name == nullptr) continue;
      if (CControlUI* tab = pages::FindPageControl(this, name)) tab->SetVisible(true);
    }
  }
}

// Files --------------------------------------------------------------------------------------

std::wstring CDeviceProfileUI::ListPath() const { return m_sProfileFolder.str() + kListFileName; }

std::wstring CDeviceProfileUI::ProfilePath(const std::string& uuid) const {
  return m_sProfileFolder.str() + Utf8ToWide(uuid.c_str()) + kProfileExtension;
}

std::string CDeviceProfileUI::UuidAt(int index) const {
  if (index < 0) return std::string();
  return UsableUuid(JsonItem(EntriesOf(m_ProfileListDoc), static_cast<Json::ArrayIndex>(index)));
}

std::string CDeviceProfileUI::NewUuid() const { return MakeNewFileTimeStampId(m_sProfileFolder.str(), kProfileExtension); }

Json::Value CDeviceProfileUI::ListForChange() {
  Json::Value read = ReadJsonFile(ListPath());
  const Json::Value& entries = EntriesOf(read);
  const Json::Value& own = EntriesOf(m_ProfileListDoc);
  bool same = read.isObject() && entries.isArray() && entries.size() == JsonArraySize(own);
  for (Json::ArrayIndex i = 0; same && i < entries.size(); ++i) {
    const Json::Value& uuid = JsonMember(entries[i], "profileUUID");
    same = uuid.isString() && uuid.asString() == UuidAt(static_cast<int>(i));
  }
  if (!same) {
    Trace(L"ProfileList.ini does not hold the profiles the bar shows; the bar's own list is used: " + ListPath() +
          L"\n");
    return m_ProfileListDoc;
  }
  m_ProfileListDoc = read;
  return read;
}

bool CDeviceProfileUI::StoreList(const Json::Value& list) {
  // The bar's copy follows the combo even when the file cannot be written: the next change
  // writes it whole.
  m_ProfileListDoc = list;
  if (m_bListFileHeld) {
    Trace(L"ProfileList.ini is damaged and could not be kept aside; it is not written: " + ListPath() + L"\n");
    return false;
  }
  return WriteJsonFile(ListPath(), list) == 0;
}

bool CDeviceProfileUI::WriteProfileFile(Json::Value source, const std::string& name, const std::string& uuid) {
  if (!source.isObject()) source = Json::Value(Json::objectValue);
  source["profilename"] = name;
  source["profileUUID"] = uuid;
  return WriteJsonFile(ProfilePath(uuid), source) == 0;
}

// Loading and selecting ----------------------------------------------------------------------

void CDeviceProfileUI::LoadProfiles() {
  SeparateOptionGroups();

  Json::Value list = ReadJsonFile(ListPath());
  bool writeBack = false;
  if (JsonArraySize(EntriesOf(list)) == 0) {
    // A file that holds something but no list object is kept before it is replaced; one that
    // cannot be kept is left alone for the whole run.
    if (!list.isObject()) {
      m_bListFileHeld = !KeepDamagedFile(ListPath());
      list = Json::Value(Json::objectValue);
    }
    const std::string uuid = NewUuid();
    list["profilelist"] = Json::Value(Json::arrayValue);
    list["profilelist"].append(NewEntry("profile1", uuid));
    list["profileselect"] = 0;
    WriteProfileFile(ReadJsonFile(m_sTemplatePath.str()), "profile1", uuid);
    StoreList(list);
  } else {
    // Entries whose identifier cannot name a file get a new one and a profile from the template.
    Json::Value& entries = list["profilelist"];
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
      if (!UsableUuid(entries[i]).empty()) continue;
      const std::string uuid = NewUuid();
      Json::Value& entry = entries[i];
      if (!entry.isObject()) entry = Json::Value(Json::objectValue);
      entry["profileUUID"] = uuid;
      WriteProfileFile(ReadJsonFile(m_sTemplatePath.str()), TextOf(entry, "profilename"), uuid);
      writeBack = true;
    }
    if (writeBack) {
      StoreList(list);
    } else {
      m_ProfileListDoc = list;
    }
  }

  CComboUI* combo = Combo();
  if (combo == nullptr) return;
  const Json::Value& entries = EntriesOf(m_ProfileListDoc);
  for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
    AppendComboItem(Utf8ToDuiString(TextOf(entries[i], "profilename")));
  }
  // A stored selection that is no entry selects the first; SelectProfile writes it back.
  const Json::Value& stored = JsonMember(m_ProfileListDoc, "profileselect");
  int select = 0;
  if (stored.isInt() && stored.asInt() >= 0 && static_cast<Json::ArrayIndex>(stored.asInt()) < entries.size()) {
    select = stored.asInt();
  }
  SelectProfile(select, false);

  ShowTabsOfKind();
}

void CDeviceProfileUI::SelectProfile(int index, bool notify) {
  CComboUI* combo = Combo();
  if (combo == nullptr) return;
  CControlUI* item = combo->GetItemAt(index);
  if (index < 0 || item == nullptr) return;
  combo->SelectItem1(index, true, notify);
  const CDuiString name = item->GetText();
  combo->SetToolTip(name);
  SetNameEditText(name);

  Json::Value list = ListForChange();
  const std::string uuid = UuidAt(index);
  if (uuid.empty()) return;  // an item the list does not hold (skin items): nothing to select
  list["profileselect"] = index;
  m_sCurrentUUID = Utf8ToDuiString(uuid);
  StoreList(list);
}

// Commands -----------------------------------------------------------------------------------

bool CDeviceProfileUI::NameTaken(const CDuiString& name, int skipIndex) {
  CComboUI* combo = Combo();
  for (int i = 0; i < combo->GetCount(); ++i) {
    if (i != skipIndex && combo->GetItemAt(i)->GetText().CompareNoCase(name) == 0) return true;
  }
  return false;
}

void CDeviceProfileUI::AppendComboItem(const CDuiString& name) {
  auto* item = new CListLabelElementUI;
  item->SetResourceText(false);  // a profile name is the user's text, never a language key
  item->SetFixedHeight(kComboItemHeight);
  item->SetText(name);
  item->SetToolTip(name);
  item->SetUserData(name);
  Combo()->Add(item);
}

bool CDeviceProfileUI::AtProfileLimit() {
  if (Combo()->GetCount() < kMaxProfiles) return false;
  CPaintManagerUI* manager = GetManager();
  const HWND owner = manager != nullptr ? manager->GetPaintWindow() : nullptr;
  const int dpi = manager != nullptr && manager->GetDPIObj()->GetScale() == 150 ? 144 : 96;
  ShowMessageBox(owner, nullptr, L"message_text_32", dpi, 1, 0);
  return true;
}

void CDeviceProfileUI::AddProfile(AddKind kind, const Json::Value& importedSource, CDuiString name) {
  const int selected = GetSelectedProfileIndex();
  if (kind == AddKind::Copy && UuidAt(selected).empty()) return;
  if (AtProfileLimit()) return;

  switch (kind) {
    case AddKind::New:
      for (int n = 1; NameTaken(name = FormatWide(L"profile%d", n), -1); ++n) {
      }
      break;
    case AddKind::Copy:
      name = Combo()->GetItemAt(selected)->GetText();
      do {
        name += L" copy";
      } while (NameTaken(name, -1));
      break;
    case AddKind::Import: {
      int counter = 1;
      while (NameTaken(name, -1)) name += FormatWide(L"(%d)", counter++);
      break;
    }
  }

  Json::Value list = ListForChange();
  const Json::Value source = kind == AddKind::New    ? ReadJsonFile(m_sTemplatePath.str())
                             : kind == AddKind::Copy ? ReadJsonFile(ProfilePath(UuidAt(selected)))
                                                     : importedSource;
  AppendComboItem(name);
  const std::string uuid = NewUuid();
  const std::string utf8Name = WideToUtf8(name.str());
  // The profile file first, so that the list never names a file that was not written.
  WriteProfileFile(source, utf8Name, uuid);
  Json::Value& entries = list["profilelist"];
  entries.append(NewEntry(utf8Name, uuid));
  if (kind == AddKind::New) list["profileselect"] = static_cast<int>(entries.size() - 1);
  StoreList(list);
}

void CDeviceProfileUI::NewProfile() {
  if (Combo() == nullptr) return;
  AddProfile(AddKind::New, Json::Value(), CDuiString());
}

void CDeviceProfileUI::CopySelectedProfile() {
  if (Combo() == nullptr) return;
  AddProfile(AddKind::Copy, Json::Value(), CDuiString());
}

void CDeviceProfileUI::ImportProfile(const CDuiString& path, const CDuiString& name) {
  if (Combo() == nullptr) return;
  // Read before anything changes: importing a file of this folder reads it as it was.
  const Json::Value source = ReadJsonFile(path.str());
  AddProfile(AddKind::Import, source, name);
}

int CDeviceProfileUI::ExportSelectedProfile(const CDuiString& path) {
  if (Combo() == nullptr) return -1;
  ListForChange();
  const std::string uuid = UuidAt(GetSelectedProfileIndex());
  if (uuid.empty()) return -1;
  if (!ReadJsonFile(ProfilePath(uuid)).isObject()) {
    Trace(L"profile not exported, its file is no profile: " + ProfilePath(uuid) + L"\n");
    return -1;
  }
  return CopyWholeFile(ProfilePath(uuid), path.str());
}

void CDeviceProfileUI::DeleteSelectedProfile() {
  CComboUI* combo = Combo();
  if (combo == nullptr) return;
  const int selected = combo->GetCurSel();
  if (selected < 0 || combo->GetCount() < 2) return;
  const int next = selected == 0 ? 0 : selected - 1;
  const std::string uuid = UuidAt(selected);

  Json::Value list = ListForChange();
  Json::Value& entries = list["profilelist"];
  bool removed = false;
  for (Json::ArrayIndex i = 0; !uuid.empty() && i < entries.size(); ++i) {
    if (UsableUuid(entries[i]) == uuid) {
      Json::Value gone;
      removed = entries.removeIndex(i, &gone);
      break;
    }
  }
  list["profileselect"] = next;
  // The file goes only once the list no longer names it.
  if (StoreList(list) && removed) DeleteFileW(ProfilePath(uuid).c_str());
  combo->RemoveAt(selected);
}

int CDeviceProfileUI::RenameSelectedProfile(const CDuiString& name) {
  CComboUI* combo = Combo();
  if (combo == nullptr) return 0;
  if (IsBlankText(name.str())) return 2;
  if (name.Find(L'&') >= 0) return 3;
  const int selected = combo->GetCurSel();
  if (NameTaken(name, selected)) return 0;
  CControlUI* item = combo->GetItemAt(selected);
  if (item == nullptr) return 0;

  // The name is shown only once the files hold it: first the profile file, then the list, which
  // is what the next start shows; when the list cannot be written the profile file is put back.
  const std::string uuid = UuidAt(selected);
  if (!uuid.empty()) {
    const std::string utf8Name = WideToUtf8(name.str());
    const std::wstring path = ProfilePath(uuid);
    const Json::Value before = ReadJsonFile(path);
    bool written = false;
    if (before.isObject()) {
      Json::Value profile = before;
      profile["profilename"] = utf8Name;
      written = WriteJsonFile(path, profile) == 0;
    } else if (KeepDamagedFile(path)) {
      // A file that does not read as a profile is kept beside it before it is replaced.
      written = WriteProfileFile(Json::Value(), utf8Name, uuid);
    }
    if (!written) return 4;

    const Json::Value ownList = m_ProfileListDoc;
    Json::Value list = ListForChange();
    Json::Value& entries = list["profilelist"];
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
      if (UsableUuid(entries[i]) == uuid) entries[i]["profilename"] = utf8Name;
    }
    if (!StoreList(list)) {
      m_ProfileListDoc = ownList;
      if (before.isObject()) WriteJsonFile(path, before);
      return 4;
    }
  }

  item->SetText(name);
  item->SetToolTip(name);
  item->SetUserData(name);
  combo->SetToolTip(name);
  SetNameEditText(name);
  combo->NeedUpdate();
  return 1;
}

void CDeviceProfileUI::ResetSelectedProfile() {
  if (Combo() == nullptr) return;
  const Json::Value list = ListForChange();
  const int selected = GetSelectedProfileIndex();
  const std::string uuid = UuidAt(selected);
  if (uuid.empty()) return;
  const std::string name = TextOf(JsonItem(EntriesOf(list), static_cast<Json::ArrayIndex>(selected)), "profilename");

  const std::wstring path = ProfilePath(uuid);
  const Json::Value current = ReadJsonFile(path);
  if (!current.isObject() && !KeepDamagedFile(path)) return;
  Json::Value profile = ReadJsonFile(m_sTemplatePath.str());
  if (!profile.isObject()) profile = Json::Value(Json::objectValue);
  if (m_nDeviceKind == kHeadsetKind) {
    // The headset's custom equaliser presets are the user's and survive a reset.
    const Json::Value& section = JsonItem(JsonMember(current, "Device"), Json::ArrayIndex{0});
    Json::Value& target = JsonArrayItem(JsonObjectMember(profile, "Device"), 0);
    for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
      JsonObjectMember(target, key) = JsonMember(section, key);
    }
  }
  WriteProfileFile(profile, name, uuid);
}

int CDeviceProfileUI::GetProfileCount() {
  m_CountListDoc = ListForChange();
  return static_cast<int>(JsonArraySize(EntriesOf(m_CountListDoc)));
}

CDuiString CDeviceProfileUI::GetProfilePath(int index) {
  if (index < 0) return CDuiString();
  const std::string uuid = UsableUuid(JsonItem(EntriesOf(m_CountListDoc), static_cast<Json::ArrayIndex>(index)));
  if (uuid.empty()) return CDuiString();
  return CDuiString(ProfilePath(uuid));
}

CControlUI* CreateDeviceProfileUI() { return new (std::nothrow) CDeviceProfileUI; }

void RegisterProfileBar() { CControlFactory::GetInstance()->RegistControl(L"CDeviceProfileUI", &CreateDeviceProfileUI); }
