/*
 * Turns an update state into the look of one list row. SetUpdateState takes the state's entry from
 * a constant table and passes its parts to the small setters, which change the row's child
 * controls. Those children are found by name through pages::CachedPageControl, with one member
 * pointer for each, and a setter whose control is missing does nothing. The setters can also be
 * called directly, but the next change to a state in the table overwrites the status, progress,
 * done mark and check box look.
 */
#include "pages/update_info_list_item_ui.h"

#include <new>

#include "pages/control_lookup.h"
#include "platform/dui/manager.h"

using namespace DuiLib;

namespace {

// What each state shows: the status text's language key, the progress and the done mark, whether
// the check box can be used, and the check box's text colours.
struct StateLook {
  const wchar_t* status;
  bool progress;
  bool done;
  bool checkEnabled;
  DWORD textColor;      // text and selected text
  DWORD disabledColor;  // disabled text
};
// Colours are 0xAARRGGBB, and the leading FF makes them opaque.
constexpr DWORD kPlain = 0xFFFFFFFF, kPlainDisabled = 0xFF666666;
constexpr DWORD kBlue = 0xFF0099FF, kBlueDisabled = 0xFF0078C8;
// Indexed directly by the state, so the order must follow UpdateItemState. The check box can be
// used only in 1, 2 and 8, where an update can be chosen or has failed.
constexpr StateLook kLooks[] = {
    {L"LessUpdateText", false, false, false, kPlain, kPlainDisabled},     // 0
    {L"NeedUpdateText", false, false, true, kBlue, kBlueDisabled},        // 1
    {L"NeedUpdateText", false, false, true, kBlue, kBlueDisabled},        // 2
    {L"DownloadWaitText", false, false, false, kBlue, kBlueDisabled},     // 3
    {L"DownloadIngText", true, false, false, kBlue, kBlueDisabled},       // 4
    {L"DownloadOkText", false, true, false, kBlue, kBlueDisabled},        // 5
    {L"UpdateIngText", true, false, false, kBlue, kBlueDisabled},         // 6
    {L"UpdateOkText", false, false, false, kPlain, kPlainDisabled},       // 7
    {L"UpdateFailText", false, false, true, kBlue, kBlueDisabled},        // 8
};
// Follows the table's length, now 9, and bounds the index in SetUpdateState.
constexpr int kStateCount = static_cast<int>(sizeof(kLooks) / sizeof(kLooks[0]));

}  // namespace

LPCTSTR CUpdateInfoListItemUI::GetClass() const { return L"UpdateInfoListItemUI"; }

LPVOID CUpdateInfoListItemUI::GetInterface(LPCTSTR pstrName) { return CListContainerElementUI::GetInterface(pstrName); }

bool CUpdateInfoListItemUI::Activate() { return CListContainerElementUI::Activate(); }

// The frame is drawn after the base background, which would otherwise paint over it.
void CUpdateInfoListItemUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
  CListContainerElementUI::DrawItemBk(hDC, rcItem);
  if (IsChecked() || !(m_uButtonState & UISTATE_HOT) || m_pOwner == nullptr) return;
  const TListInfoUI* info = m_pOwner->GetListInfo();
  if (info == nullptr || info->sHotImage.IsEmpty()) return;
  CRenderEngine::DrawRect(hDC, rcItem, 1, GetAdjustColor(info->dwHotTextColor));
}

// The slot is passed by reference so that the lookup can fill in the member itself.
CControlUI* CUpdateInfoListItemUI::Child(CControlUI*& slot, LPCTSTR name) {
  return pages::CachedPageControl(this, slot, name);
}

CCheckBoxUI* CUpdateInfoListItemUI::Check() { return pages::CachedPageControl(this, m_check, L"check_name_select"); }

// The item's name is the check box's own caption, so the check box colours are also the colours of
// the name.
void CUpdateInfoListItemUI::SetNameText(LPCTSTR text) {
  if (CCheckBoxUI* check = Check()) check->SetText(text);
}

void CUpdateInfoListItemUI::SetOldVersionText(LPCTSTR text) {
  if (CControlUI* label = Child(m_oldVersion, L"OldRev")) label->SetText(text);
}

void CUpdateInfoListItemUI::SetNewVersionText(LPCTSTR text) {
  CControlUI* label = Child(m_newVersion, L"updateRev");
  if (label == nullptr) return;
  // Null counts as empty here; the text is passed on in either case.
  label->SetVisible(text != nullptr && text[0] != L'\0');
  label->SetText(text);
}

CDuiString CUpdateInfoListItemUI::GetNewVersionText() {
  CControlUI* label = Child(m_newVersion, L"updateRev");
  return label != nullptr ? label->GetText() : CDuiString();
}

void CUpdateInfoListItemUI::SetStatusText(LPCTSTR text) {
  if (CControlUI* label = Child(m_status, L"update_status_text")) label->SetText(text);
}

// The picture decides: without it the value label and the percentage stay as they are. Otherwise
// the percentage restarts, so going from state 4 at 80 to state 6 shows "0%".
void CUpdateInfoListItemUI::ShowProgress(bool show) {
  CControlUI* picture = Child(m_progressPicture, L"update_status_ing");
  if (picture == nullptr) return;
  picture->SetVisible(show);
  if (CControlUI* value = Child(m_progressValue, L"update_progress_value")) value->SetVisible(show);
  SetProgress(0);
}

void CUpdateInfoListItemUI::ShowDoneMark(bool show) {
  if (CControlUI* mark = Child(m_doneMark, L"update_status_ok")) mark->SetVisible(show);
}

// The value is stored only when the label exists, so GetProgress matches the text shown. The
// percent sign is passed as an argument, so 45 gives "45%".
void CUpdateInfoListItemUI::SetProgress(int value) {
  CControlUI* label = Child(m_progressValue, L"update_progress_value");
  if (label == nullptr) return;
  m_progress = value;
  CDuiString text;
  text.Format(L"%d%s", value, L"%");
  label->SetText(text);
}

// The state is stored before the range check: after 4, a 9 keeps the look of 4 on screen, and a
// following 4 counts as a change and applies it again. A new row already has state 0, so a first
// call with 0 changes nothing.
void CUpdateInfoListItemUI::SetUpdateState(int state) {
  if (state == m_state) return;
  m_state = state;
  if (state < 0 || state >= kStateCount) return;
  const StateLook& look = kLooks[state];
  SetStatusText(look.status);
  ShowProgress(look.progress);
  ShowDoneMark(look.done);
  SetCheckEnabled(look.checkEnabled);
  SetCheckTextColor(look.textColor);
  // The same colour as the unselected text, so ticking the box does not recolour the name.
  SetCheckSelectedTextColor(look.textColor);
  SetCheckDisabledTextColor(look.disabledColor);
}

bool CUpdateInfoListItemUI::IsChecked() {
  CCheckBoxUI* check = Check();
  return check != nullptr && check->IsSelected();
}

void CUpdateInfoListItemUI::SetChecked(bool checked) {
  // The second argument asks for the notification, so a change made by the program is reported
  // like a click.
  if (CCheckBoxUI* check = Check()) check->Selected(checked, true);
}

void CUpdateInfoListItemUI::SetCheckEnabled(bool enabled) {
  if (CCheckBoxUI* check = Check()) check->SetEnabled(enabled);
}

void CUpdateInfoListItemUI::SetCheckTextColor(DWORD color) {
  if (CCheckBoxUI* check = Check()) check->SetTextColor(color);
}

void CUpdateInfoListItemUI::SetCheckSelectedTextColor(DWORD color) {
  if (CCheckBoxUI* check = Check()) check->SetSelectedTextColor(color);
}

void CUpdateInfoListItemUI::SetCheckDisabledTextColor(DWORD color) {
  if (CCheckBoxUI* check = Check()) check->SetDisabledTextColor(color);
}

// Returns null when memory runs out instead of throwing.
CControlUI* CreateUpdateInfoListItemUI() { return new (std::nothrow) CUpdateInfoListItemUI; }
