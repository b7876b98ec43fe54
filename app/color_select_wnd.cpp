/*
 * Runs a modal colour picker fed by a palette, preset options, favourite slots and typed red,
 * green and blue numbers. m_color is the value these sources share: the handlers store a new
 * colour there and pass it on to the other controls, largely through UpdateCollectColor, which
 * also fills the selected favourite. Opening loads the user's JSON file and then shows the
 * starting colour; later selections are written back to that file at once, without waiting for OK.
 * Controls are found by name and may be absent from the skin, so each lookup is tested before use.
 * Confirming takes the result from the preview.
 */
#include "app/color_select_wnd.h"

#include <algorithm>
#include <array>

#include "app/data_folders.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kFileName[] = L"color_option_info.config";
constexpr char kInfo[] = "coloroptioninfo";
constexpr char kOptions[] = "palletDialogcoloroption";
constexpr char kOptionSelect[] = "palletDialogcoloroption_selectitem";
constexpr char kFavourites[] = "palletDialogcollectcoloroption";
constexpr char kFavouriteSelect[] = "palletDialogcollectcoloroption_selectitem";
constexpr wchar_t kOptionPrefix[] = L"color_option_";
constexpr wchar_t kFavouritePrefix[] = L"collect_color_option_";
constexpr wchar_t kSevenColorImage[] = L"common/base1.png";

// A document the window can read and change: an object whose "coloroptioninfo" is an object
// and whose two lists, where present, are arrays. Anything below that is checked value by value.
bool IsUsable(const Json::Value& doc) {
  // The object test comes before each lookup by name because jsoncpp does not accept a string key
  // on an array, a number or text. An absent list still passes, since ListForSave creates it when
  // saving.
  if (!doc.isObject() || !doc[kInfo].isObject()) return false;
  const Json::Value& info = doc[kInfo];
  for (const char* key : {kOptions, kFavourites}) {
    if (info.isMember(key) && !info[key].isArray()) return false;
  }
  return true;
}

// "color": exactly eight hexadecimal digits; false for anything else.
bool ReadColor(const Json::Value& element, DWORD* color) {
  if (!element.isObject() || !element["color"].isString()) return false;
  const std::string text = element["color"].asString();
  // Eight digits of four bits fill a DWORD exactly, so the shifts below lose nothing: "FF102030"
  // becomes 0xFF102030, alpha in the top byte. The output is written only after the last digit, so
  // a failed read leaves the caller's value alone.
  if (text.size() != 8) return false;
  DWORD value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value << 4 | static_cast<DWORD>(digit);
  }
  *color = value;
  return true;
}

const Json::Value& Element(const Json::Value& info, const char* key, int i) {
  // The shared null gives callers a reference that outlives the call when the list or the element
  // is missing; ReadColor then rejects it like any other non-object. The index must not be
  // negative, as only the upper end is checked.
  static const Json::Value kNull;
  if (!info.isObject() || !info[key].isArray() || i >= static_cast<int>(info[key].size())) return kNull;
  return info[key][i];
}

// The document to save into: the user's file when usable, else a new object (an unusable file is
// kept beside it first). False when a damaged file could not be kept: nothing may be written.
bool DocumentForSave(const std::wstring& path, Json::Value* doc) {
  *doc = ReadJsonFile(path);
  if (!IsUsable(*doc)) {
    if (!KeepDamagedFile(path)) return false;
    *doc = Json::Value(Json::objectValue);
    (*doc)[kInfo] = Json::Value(Json::objectValue);
  }
  return true;
}

// Looking up an absent key on a non-const value inserts a null, which the array test then
// replaces, so an absent list and one of the wrong type end the same way.
Json::Value& ListForSave(Json::Value& info, const char* key) {
  if (!info[key].isArray()) info[key] = Json::Value(Json::arrayValue);
  return info[key];
}

// Indexing past the end grows the array: writing element 3 of a two-element list leaves element 2
// null, which a later load skips. An element that is already an object keeps the members the
// caller does not assign.
Json::Value& ElementForSave(Json::Value& list, int i) {
  Json::Value& e = list[i];
  if (!e.isObject()) e = Json::Value(Json::objectValue);
  return e;
}

// A component edit read as a decimal number: digits up to the first other character, empty 0,
// above 255 255. The edit is set to the value when it showed anything else than its digits.
int ReadComponent(CControlUI* edit) {
  if (!edit) return 0;
  const std::wstring text = edit->GetText().str();
  int value = 0;
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9') {
    // The cap at 1000 keeps a long run of digits from overflowing int while staying above 255:
    // "99999" goes 9, 99, 999, 1000, 1000 and ends as 255.
    value = std::min(value * 10 + (text[digits] - L'0'), 1000);
    ++digits;
  }
  // "12a" gives 12 and "300" gives 255, and both are written back; "007" gives 7 but stays as
  // typed, because it holds nothing but digits and is in range.
  const bool rewrite = text.empty() || digits != text.size() || value > 255;
  value = std::min(value, 255);
  if (rewrite) edit->SetText(std::to_wstring(value).c_str());
  return value;
}

}  // namespace

// The palette's colour change has no entry here, because Notify handles it before passing the
// message to the base class.
DUI_BEGIN_MESSAGE_MAP(CColorSelectWnd, CSmallModalWnd)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, CColorSelectWnd::OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, CColorSelectWnd::OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, CColorSelectWnd::OnWindowInit)
DUI_ON_MSGTYPE(DUI_MSGTYPE_KILLFOCUS, CColorSelectWnd::OnKillFocus)
DUI_ON_MSGTYPE(L"checkclick", CColorSelectWnd::OnCheckClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, CColorSelectWnd::OnItemSelect)
DUI_END_MESSAGE_MAP()

std::wstring CColorSelectWnd::UserFilePath() {
  const std::wstring folder = GetUserDataFolder();
  // An empty folder must give an empty path: the bare file name would be resolved against the
  // current directory. The load and both saves test for the empty path.
  return folder.empty() ? std::wstring() : folder + kFileName;
}

std::wstring CColorSelectWnd::DefaultFilePath() { return GetDefaultDataFolder() + kFileName; }

// Changes only the background colour. An image set for the seven-colour choice would still cover
// it, so both callers follow with Set7ColorSelected(false), which removes the image.
void CColorSelectWnd::SetPreviewColor(DWORD argb) {
  if (CControlUI* preview = m_pm.FindControl(_T("color_show_btn"))) preview->SetBkColor(argb);
}

// Alpha is not shown: 0xFF102030 appears as 16, 32 and 48.
void CColorSelectWnd::ShowComponents(DWORD argb) {
  const std::array<std::pair<const wchar_t*, DWORD>, 3> parts = {
      {{L"color_edit_r", argb >> 16 & 0xFF}, {L"color_edit_g", argb >> 8 & 0xFF}, {L"color_edit_b", argb & 0xFF}}};
  for (auto& [name, value] : parts) {
    if (CControlUI* edit = m_pm.FindControl(name)) edit->SetText(std::to_wstring(value).c_str());
  }
}

// m_color is stored whichever controls exist, and OnWindowInit calls this again with it, so a
// colour given before the skin is loaded still appears.
void CColorSelectWnd::SetColor(DWORD argb) {
  if (CControlUI* preview = m_pm.FindControl(_T("color_show_btn"))) {
    preview->SetBkImage(_T(""));
    preview->SetBkColor(argb);
  }
  if (m_pallet) m_pallet->SetSelectColor(argb);
  m_color = argb;
  ShowComponents(argb);
}

DWORD CColorSelectWnd::GetShownColor() {
  CControlUI* preview = m_pm.FindControl(_T("color_show_btn"));
  return preview ? preview->GetBkColor() : 0;
}

void CColorSelectWnd::Set7ColorEnabled(bool enabled) {
  auto* option = dynamic_cast<COptionUI*>(m_pm.FindControl(_T("7color")));
  if (option) {
    option->SetEnabled(enabled);
    // The second false changes the state without raising a selection notification, so no handler
    // runs for a change made by code.
    if (!enabled) option->Selected(false, false);
  }
  if (CControlUI* layout = m_pm.FindControl(_T("7color_layout"))) layout->SetVisible(enabled);
}

void CColorSelectWnd::Set7ColorSelected(bool selected) {
  m_sevenColor = selected;
  if (auto* option = dynamic_cast<COptionUI*>(m_pm.FindControl(_T("7color")))) option->Selected(selected, false);
  if (CControlUI* preview = m_pm.FindControl(_T("color_show_btn"))) preview->SetBkImage(selected ? kSevenColorImage : _T(""));
}

void CColorSelectWnd::InitWindow() {
  FindCaptionControls();
  // Stays null when the skin has no such control or it has another type; each use of m_pallet
  // tests for that.
  m_pallet = dynamic_cast<CColorPaletteUI*>(m_pm.FindControl(_T("Pallet")));
}

void CColorSelectWnd::OnClick(TNotifyUI& msg) {
  if (OnCaptionClick(msg) || !msg.pSender || msg.pSender->GetName() != _T("okbtn")) return;
  if (m_pallet) {
    // The preview is the final word because choosing a filled favourite updates the preview and
    // the palette but not m_color. Without this copy GetColor would return the colour chosen
    // before that favourite.
    m_color = GetShownColor();
    Close(1);
  } else {
    Close(2);
  }
}

LRESULT CColorSelectWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Left FALSE so that the message goes on to its normal handling after the DPI and language step.
  bHandled = FALSE;
  HandleDpiAndLanguage(uMsg, wParam, lParam, true);
  return 0;
}

void CColorSelectWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_COLORCHANGED && m_pallet && msg.pSender == m_pallet) {
    // m_color has to be set first, since UpdateCollectColor takes the colour for the favourite and
    // the preview from it.
    m_color = m_pallet->GetSelectColor();
    UpdateCollectColor();
    ShowComponents(m_color);
  }
  WindowImplBase::Notify(msg);
}

// Builds the control name from prefix and number, so index 7 with the preset prefix finds
// "color_option_7". Null when there is no such control or it is not an option.
COptionUI* CColorSelectWnd::Option(const wchar_t* prefix, int index) {
  return dynamic_cast<COptionUI*>(m_pm.FindControl((prefix + std::to_wstring(index)).c_str()));
}

Json::Value CColorSelectWnd::LoadColorFile() {
  const std::wstring path = UserFilePath();
  if (!path.empty()) {
    Json::Value doc = ReadJsonFile(path);
    if (IsUsable(doc)) return doc;
    // Missing, or not a colour file: a damaged one is kept, then the default takes its place.
    if (!KeepDamagedFile(path)) return Json::Value();
  }
  Json::Value def = ReadJsonFile(DefaultFilePath());
  if (!IsUsable(def)) return Json::Value();
  // The default is written to the user's path so that later saves change a complete document. The
  // result is not needed here, as the window shows the default either way.
  if (!path.empty()) WriteJsonFile(path, def);
  return def;
}

void CColorSelectWnd::OnWindowInit(TNotifyUI&) {
  const Json::Value doc = LoadColorFile();
  SetColor(m_color);
  // Has to follow SetColor, which clears the preview's image; the other order would lose the
  // seven-colour picture when that choice is on.
  Set7ColorSelected(m_sevenColor);
  // Without a usable document this is null, and both loaders then leave the skin's own colours and
  // the preset selections in place.
  const Json::Value info = doc.isObject() ? doc[kInfo] : Json::Value();
  LoadColorOptions(info);
  LoadCollectColorOptions(info);
}

void CColorSelectWnd::LoadColorOptions(const Json::Value& info) {
  for (int i = 0; i < kOptionCount; ++i) {
    DWORD color = 0;
    COptionUI* option = Option(kOptionPrefix, i);
    // A missing control or an invalid colour skips just this preset; the rest still load.
    if (!option || !ReadColor(Element(info, kOptions, i), &color)) continue;
    option->SetBkColor(color);
    // The selected state has its own background, so both are set, otherwise a preset would change
    // colour when picked.
    option->SetSelectedBkColor(color);
  }
  if (info.isObject() && info[kOptionSelect].isInt()) {
    const int index = info[kOptionSelect].asInt();
    // Only 0 to 19 is accepted; a stored 20 or -1 leaves the member's earlier value.
    if (index >= 0 && index < kOptionCount) m_selectedOption = index;
  }
}

void CColorSelectWnd::LoadCollectColorOptions(const Json::Value& info) {
  for (int i = 0; i < kOptionCount; ++i) {
    DWORD color = 0;
    const Json::Value& element = Element(info, kFavourites, i);
    COptionUI* slot = Option(kFavouritePrefix, i);
    if (!slot || !ReadColor(element, &color)) continue;
    // The slot starts white and takes the stored colour only when its user data is "1", the mark
    // UpdateCollectColor puts on a filled slot. A valid colour without that mark therefore still
    // shows as an empty white slot.
    slot->SetBkColor(0xFFFFFFFF);
    slot->SetSelectedBkColor(0xFFFFFFFF);
    const std::string userData = element["UserData"].isString() ? element["UserData"].asString() : std::string();
    slot->SetUserData(Utf8ToDuiString(userData).c_str());
    if (userData == "1") {
      slot->SetBkColor(color);
      slot->SetSelectedBkColor(color);
      slot->SetBorderSize(0);
    }
  }
  // Opening never preselects a favourite.
  if (info.isObject() && info.isMember(kFavouriteSelect)) m_selectedFavourite = -1;
}

void CColorSelectWnd::SaveColorOptions() {
  const std::wstring path = UserFilePath();
  Json::Value doc;
  // The file is read again for each save and only the presets and their selection are replaced, so
  // the favourites in it survive; SaveCollectColorOptions does the same the other way round.
  if (path.empty() || !DocumentForSave(path, &doc)) return;
  Json::Value& info = doc[kInfo];
  Json::Value& list = ListForSave(info, kOptions);
  for (int i = 0; i < kOptionCount; ++i) {
    // A preset without a control is skipped, and its stored entry stays as it was.
    if (COptionUI* option = Option(kOptionPrefix, i))
      ElementForSave(list, i)["color"] = WideToUtf8(ToHex8(option->GetBkColor()));
  }
  info[kOptionSelect] = m_selectedOption;
  WriteJsonFile(path, doc);
}

void CColorSelectWnd::SaveCollectColorOptions() {
  const std::wstring path = UserFilePath();
  Json::Value doc;
  if (path.empty() || !DocumentForSave(path, &doc)) return;
  Json::Value& info = doc[kInfo];
  Json::Value& list = ListForSave(info, kFavourites);
  for (int i = 0; i < kOptionCount; ++i) {
    COptionUI* slot = Option(kFavouritePrefix, i);
    if (!slot) continue;
    Json::Value& element = ElementForSave(list, i);
    element["color"] = WideToUtf8(ToHex8(slot->GetBkColor()));
    element["UserData"] = WideToUtf8(slot->GetUserData().str());
  }
  info[kFavouriteSelect] = m_selectedFavourite;
  WriteJsonFile(path, doc);
}

void CColorSelectWnd::UpdateCollectColor() {
  COptionUI* slot = Option(kFavouritePrefix, m_selectedFavourite);
  // The index alone is not enough: it can be -1, or still name a slot that has since lost its
  // selection. In both cases the favourites and the file stay untouched and only the preview
  // changes.
  if (m_selectedFavourite >= 0 && slot && slot->IsSelected()) {
    slot->SetBkColor(m_color);
    slot->SetSelectedBkColor(m_color);
    slot->SetUserData(_T("1"));
    slot->SetBorderSize(0);
    SaveCollectColorOptions();
  }
  SetPreviewColor(m_color);
  Set7ColorSelected(false);
}

void CColorSelectWnd::OnSelectChanged(TNotifyUI& msg) {
  auto* option = dynamic_cast<COptionUI*>(msg.pSender);
  // Losing the selection needs no action here, so only an option that is now selected goes on.
  if (!option || !option->IsSelected()) return;
  std::wstring prefix;
  int n = 0;
  if (!SplitNameIndex(option->GetName().str(), prefix, n)) return;
  if (CDuiString(prefix).CompareNoCase(kOptionPrefix) == 0) {
    m_selectedOption = n;
    // Saved before the colour is passed on, because UpdateCollectColor may save the favourites
    // into the same file, and that save starts by reading it back.
    SaveColorOptions();
    m_color = option->GetBkColor();
    if (m_pallet) m_pallet->SetSelectColor(m_color);
    UpdateCollectColor();
    ShowComponents(m_color);
  } else if (CDuiString(prefix).CompareNoCase(kFavouritePrefix) == 0) {
    // Set before the test for an empty slot, so that the next palette, preset or typed colour
    // knows which slot to fill.
    m_selectedFavourite = n;
    if (option->GetUserData() != _T("1")) return;  // an empty slot is only marked as the one to fill
    SaveCollectColorOptions();
    const DWORD color = option->GetBkColor();
    // The preview is set directly here: UpdateCollectColor would repaint the chosen slot with
    // m_color, which still holds the earlier colour.
    SetPreviewColor(color);
    Set7ColorSelected(false);
    if (m_pallet) m_pallet->SetSelectColor(color);
    ShowComponents(color);
  }
}

void CColorSelectWnd::OnCheckClick(TNotifyUI& msg) {
  if (!msg.pSender || msg.pSender->GetName() != _T("7color")) return;
  auto* option = dynamic_cast<COptionUI*>(msg.pSender);
  m_sevenColor = option && option->IsSelected();
  if (CControlUI* preview = m_pm.FindControl(_T("color_show_btn"))) preview->SetBkImage(m_sevenColor ? kSevenColorImage : _T(""));
}

void CColorSelectWnd::OnKillFocus(TNotifyUI& msg) {
  const CDuiString name = msg.pSender ? msg.pSender->GetName() : CDuiString();
  if (name != _T("color_edit_r") && name != _T("color_edit_g") && name != _T("color_edit_b")) return;
  // All three edits are read whichever one lost the focus, so the colour combines what is shown in
  // each of them.
  const DWORD red = static_cast<DWORD>(ReadComponent(m_pm.FindControl(_T("color_edit_r"))));
  const DWORD green = static_cast<DWORD>(ReadComponent(m_pm.FindControl(_T("color_edit_g"))));
  const DWORD blue = static_cast<DWORD>(ReadComponent(m_pm.FindControl(_T("color_edit_b"))));
  // ReadComponent limits each value to 0 to 255, so no part spills into its neighbour. 16, 32 and
  // 48 give 0xFF102030; typed colours are always opaque.
  m_color = 0xFF000000 | red << 16 | green << 8 | blue;
  if (m_pallet) m_pallet->SetSelectColor(m_color);
  UpdateCollectColor();
}
