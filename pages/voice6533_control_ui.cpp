/*
 * Passes values between the headset code and the controls of its audio page, which are found by
 * name below this container. Controls with a fixed name go through a member pointer and
 * pages::CachedPageControl, while the numbered type options and band sliders are looked up on each
 * call. The setters change options and the preset selection quietly, so that filling the page is
 * not mistaken for a user's choice. Only the equaliser type and the device kind are held here as
 * values; the rest is read back from the controls.
 */
#include "pages/voice6533_control_ui.h"

#include <new>

#include "pages/control_lookup.h"

using namespace DuiLib;

namespace {
constexpr int kNameRowHeight = 30;

// Joins a prefix and a number: band 4 gives "6533_eq_hz_slider_4".
CDuiString Numbered(LPCTSTR prefix, int n) {
  CDuiString name;
  name.Format(L"%s%d", prefix, n);
  return name;
}

// -1 stands for a missing slider, but a band whose range goes below zero can also hold -1.
int SliderValue(CSliderUI* slider) { return slider != nullptr ? slider->GetValue() : -1; }
}  // namespace

CComboUI* CVoice6533ControlUI::NameCombo() {
  return pages::CachedPageControl(this, m_nameCombo, L"custom_eq_name_combo");
}

// There is no range check: a band without a slider yields a name that is not found, and callers
// must handle the null.
CSliderUI* CVoice6533ControlUI::BandSlider(int band) {
  m_lastBandSlider = pages::FindPageControl<CSliderUI>(this, Numbered(L"6533_eq_hz_slider_", band));
  return m_lastBandSlider;
}

void CVoice6533ControlUI::EnableCustomEqLayout(int flag) {
  if (CControlUI* layout = pages::CachedPageControl(this, m_optionLayout, L"custom_eq_option_layout"))
    layout->SetEnabled(flag != 0);
}

// Clears all the types before selecting one, so 0 or an invalid n leaves none selected.
void CVoice6533ControlUI::SelectEqPreset(int n) {
  for (int type = 1; type <= kEqTypes; ++type) {
    m_lastEqOption = pages::FindPageControl<COptionUI>(this, Numbered(L"6533_eq_option_", type));
    if (m_lastEqOption != nullptr) m_lastEqOption->Selected(false, false);
  }
  if (n >= 1 && n <= kEqTypes) {
    m_lastEqOption = pages::FindPageControl<COptionUI>(this, Numbered(L"6533_eq_option_", n));
    if (m_lastEqOption != nullptr) m_lastEqOption->Selected(true, false);
  }
  // Kept whether or not the option was found: 5 stays 5 on a page without options, while 14
  // becomes 0.
  m_eqType = (n >= 0 && n <= kEqTypes) ? n : 0;
}

void CVoice6533ControlUI::SetEqBandValue(int band, int value) {
  if (CSliderUI* slider = BandSlider(band)) slider->SetValue(value);
}

int CVoice6533ControlUI::GetEqBandValue(int band) { return SliderValue(BandSlider(band)); }

void CVoice6533ControlUI::SetMicInSelected(int flag) {
  if (COptionUI* option = pages::CachedPageControl(this, m_micOption, L"6533_MicIn_option"))
    option->Selected(flag != 0, false);
}

void CVoice6533ControlUI::SetMicMonitorSelected(int flag) {
  if (COptionUI* option = pages::CachedPageControl(this, m_monitorOption, L"6533_MicMoniter_option"))
    option->Selected(flag != 0, false);
}

void CVoice6533ControlUI::SetMicInValue(int value) {
  if (CSliderUI* slider = pages::CachedPageControl(this, m_micSlider, L"6533_MicIn_slider")) slider->SetValue(value);
}

int CVoice6533ControlUI::GetMicInValue() {
  return SliderValue(pages::CachedPageControl(this, m_micSlider, L"6533_MicIn_slider"));
}

void CVoice6533ControlUI::SetMicMonitorValue(int value) {
  if (CSliderUI* slider = pages::CachedPageControl(this, m_monitorSlider, L"6533_MicMoniter_slider"))
    slider->SetValue(value);
}

int CVoice6533ControlUI::GetMicMonitorValue() {
  return SliderValue(pages::CachedPageControl(this, m_monitorSlider, L"6533_MicMoniter_slider"));
}

void CVoice6533ControlUI::SetCustomEqNameEdit(LPCTSTR text) {
  if (CEditUI* edit = pages::CachedPageControl(this, m_nameEdit, L"custom_eq_name_edit")) edit->SetText(text);
}

CDuiString CVoice6533ControlUI::GetCustomEqNameEdit() {
  CEditUI* edit = pages::CachedPageControl(this, m_nameEdit, L"custom_eq_name_edit");
  return edit != nullptr ? edit->GetText() : CDuiString();
}

// The combo owns the row once Add succeeds; if Add refuses it, the row is still ours and is
// deleted here.
void CVoice6533ControlUI::AddCustomEqName(LPCTSTR name) {
  CComboUI* combo = NameCombo();
  if (combo == nullptr) return;
  auto* row = new (std::nothrow) CListLabelElementUI;
  if (row == nullptr) return;
  row->SetFixedHeight(kNameRowHeight);
  // Must be off for a name that equals a language key, such as "msg_confirm", to appear as typed.
  row->SetResourceText(false);
  row->SetText(name);
  row->SetUserData(name);
  if (!combo->Add(row)) delete row;
}

int CVoice6533ControlUI::GetSelectedCustomEqIndex() {
  CComboUI* combo = NameCombo();
  return combo != nullptr ? combo->GetCurSel() : -1;
}

int CVoice6533ControlUI::GetCustomEqCount() {
  CComboUI* combo = NameCombo();
  return combo != nullptr ? combo->GetCount() : 0;
}

// The last false suppresses "itemselect". The edit is emptied even without the combo or with an
// index that selects nothing.
void CVoice6533ControlUI::SelectCustomEq(int n) {
  if (CComboUI* combo = NameCombo()) combo->SelectItem(n, false, false);
  SetCustomEqNameEdit(L"");
}

// Rows behind n move up by one, so indexes held by a caller must be read again: with row 2
// selected, removing row 0 leaves 1 selected.
void CVoice6533ControlUI::RemoveCustomEqName(int n) {
  CComboUI* combo = NameCombo();
  if (combo == nullptr) return;
  // The combo would select a neighbour of a removed selected row with a notification, and the
  // main window would apply that preset to the headset: the row is unselected quietly first.
  if (n >= 0 && combo->GetCurSel() == n) combo->SelectItem(-1, false, false);
  combo->RemoveAt(n);
}

void CVoice6533ControlUI::RemoveAllCustomEqNames() {
  if (CComboUI* combo = NameCombo()) combo->RemoveAll();
}

CDuiString CVoice6533ControlUI::GetCustomEqName(int n) {
  CComboUI* combo = NameCombo();
  // An index without a row gives null, which becomes an empty text below.
  CControlUI* row = combo != nullptr ? combo->GetItemAt(n) : nullptr;
  return row != nullptr ? row->GetText() : CDuiString();
}

CControlUI* CreateVoice6533ControlUI() { return new (std::nothrow) CVoice6533ControlUI; }
