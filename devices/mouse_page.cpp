// The mouse page's controls: DPI stages, polling rate, pointer, scroll and double-click settings,
// the settings tabs, the key-information list with the key tool tips, the logo tool tip and the
// key assignments the key-set page edits.
#include <cwchar>

#include "devices/mouse_device.h"
#include "pages/control_lookup.h"
#include "pages/device_key_button_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/key_tables.h"

using namespace DuiLib;

namespace {

constexpr LPCTSTR kSliderFore = L"Control/SliderBar_BK1.png";
constexpr LPCTSTR kCurrentThumb = L"Control/SliderBar1_Thumb.png";
constexpr LPCTSTR kOtherThumb = L"Control/SliderBar2_Thumb.png";
constexpr LPCTSTR kKeyInfoList = L"device_setkeyinfo_list";
// The options are numbered 0 to 4.
constexpr int kPollingRates = 5;
constexpr int kKeyInfoRowHeight = 25;

}  // namespace

// The page names its numbered controls by prefix and index: L"DPI_slider_" with 2 looks up
// "DPI_slider_2". A missing control gives null, which callers have to check.
CControlUI* COstrelMouseDevice::Control(LPCTSTR prefix, int n) {
  const CDuiString name = CDuiString(prefix) + std::to_wstring(n).c_str();
  return pages::FindPageControl<CControlUI>(this, name.GetData());
}

// Translates by way of a label on the page: the key is set as its text and the text is read back.
// Each call overwrites that label, so the result is returned as a separate string. Without the
// label the key itself comes back.
CDuiString COstrelMouseDevice::Translate(LPCTSTR languageKey) {
  auto* label = pages::FindPageControl<CLabelUI>(this, L"text_test");
  if (label == nullptr) return CDuiString(languageKey);
  label->SetText(languageKey);
  return label->GetText();
}

// --- DPI stages.

bool COstrelMouseDevice::IsStageOn(int stage) {
  if (stage >= 0 && stage < static_cast<int>(m_dpiStages.size()))
    return m_dpiStages[static_cast<std::size_t>(stage)].StageActive != 0;
  return IsDpiStageEnabled(stage);
}

// Which stage is the last enabled one is decided on the profile's stage flags (the page may still
// show the previous profile while a refresh walks the stages); a stage the profile does not hold
// counts as its check shows.
void COstrelMouseDevice::SetDpiStageEnabled(int stage, bool enabled) {
  CControlUI* row = Control(L"DPI_layout_", stage);
  auto* check = ControlAs<COptionUI>(L"DPI_enable_check_", stage);
  if (row == nullptr || check == nullptr) return;
  int othersOn = 0;
  // The stage being changed is left out of the count, so the result is the same whether or not its
  // own flag in the profile has already been updated.
  for (int i = 0; i < mouse::kStageCount; ++i)
    if (i != stage && IsStageOn(i)) ++othersOn;
  // Example: only stage 0 is on and is to be switched off. No other stage is on, so its check is
  // locked and its row stays enabled. A stage whose check is already off passes this test and is
  // handled below.
  if (!enabled && check->IsSelected() && othersOn == 0) {
    // The last enabled stage stays enabled, its check locked.
    check->SetEnabled(false);
    return;
  }
  row->SetEnabled(enabled);
  check->Selected(enabled, false);
  if (enabled) {
    // The lock on the last enabled stage goes once another stage is enabled again; the current
    // stage's check stays disabled (SetDpiStageValue keeps it so).
    for (int i = 0; i < mouse::kStageCount; ++i) {
      if (i == m_profile.GetCurrentDpiStage()) continue;
      if (auto* other = ControlAs<COptionUI>(L"DPI_enable_check_", i)) other->SetEnabled(true);
    }
    return;
  }
  // Only a single remaining stage needs its check locked. With stages 1 and 3 on, switching off 3
  // leaves a count of 1, and the loop below locks the check of stage 1.
  if (othersOn != 1) return;
  for (int i = 0; i < mouse::kStageCount; ++i) {
    if (i == stage || !IsStageOn(i)) continue;
    if (auto* last = ControlAs<COptionUI>(L"DPI_enable_check_", i)) last->SetEnabled(false);
  }
}

bool COstrelMouseDevice::IsDpiStageEnabled(int stage) {
  auto* check = ControlAs<COptionUI>(L"DPI_enable_check_", stage);
  return check != nullptr && check->IsSelected();
}

// Shows a slider position for one stage and marks whether it is the current one. The slider moves
// even when the edit field is missing, but the thumb images, the checks and the DPI text are then
// left alone.
void COstrelMouseDevice::SetDpiStageValue(int stage, int position) {
  auto* slider = ControlAs<CSliderUI>(L"DPI_slider_", stage);
  if (slider == nullptr) return;
  slider->SetValue(position);
  auto* edit = ControlAs<CEditUI>(L"DPI_edit_", stage);
  if (edit == nullptr) return;
  const bool current = stage == m_profile.GetCurrentDpiStage();
  slider->SetForeImage(kSliderFore);
  const LPCTSTR thumb = current ? kCurrentThumb : kOtherThumb;
  slider->SetThumbImage(thumb);
  slider->SetThumbHotImage(thumb);
  slider->SetThumbPushedImage(thumb);
  // The current stage cannot be switched off from the page, so its check is disabled; the other
  // stages' checks are enabled here.
  if (auto* enable = ControlAs<COptionUI>(L"DPI_enable_check_", stage)) enable->SetEnabled(!current);
  if (auto* select = ControlAs<COptionUI>(L"DPI_select_check_", stage)) select->Selected(current, false);
  // The slider holds a position on the mouse's scale while the field shows DPI;
  // GetDpiStageEditValue converts the other way.
  edit->SetText(std::to_wstring(mouse::DisplayedDpi(m_info, position)).c_str());
}

int COstrelMouseDevice::GetDpiStageValue(int stage) {
  auto* slider = ControlAs<CSliderUI>(L"DPI_slider_", stage);
  return slider != nullptr ? slider->GetValue() : 0;
}

// Returns a slider position, not the DPI typed in. An empty field or text without a leading number
// is converted as 0.
int COstrelMouseDevice::GetDpiStageEditValue(int stage) {
  auto* edit = ControlAs<CEditUI>(L"DPI_edit_", stage);
  if (edit == nullptr) return 0;
  const CDuiString text = edit->GetText();
  // The leading decimal integer; a value past int's range is far past any scale.
  long long value = std::wcstoll(text.GetData(), nullptr, 10);
  // The parse stops at the largest long long, so even a longer row of digits ends up here;
  // 3000000000 becomes 2147483647 before the cast to int.
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  return mouse::PositionOfDpi(m_info, static_cast<int>(value));
}

DWORD COstrelMouseDevice::GetDpiStageColor(int stage) {
  CControlUI* colour = Control(L"DPI_color_option_", stage);
  return colour != nullptr ? colour->GetBkColor() : 0;
}

void COstrelMouseDevice::SetDpiStageColor(int stage, DWORD colour) {
  if (CControlUI* c = Control(L"DPI_color_option_", stage)) c->SetBkColor(colour);
}

void COstrelMouseDevice::SelectPollingRate(int index) {
  // An index outside 0 to 4 falls back to the first option; 5, for example, selects option 0.
  if (index < 0 || index >= kPollingRates) index = 0;
  // Walks all the options, so the earlier choice is cleared along with setting the new one.
  for (int i = 0; i < kPollingRates; ++i)
    if (auto* option = ControlAs<COptionUI>(L"polling_rate_option_", i)) option->Selected(i == index, false);
}

// --- System settings.

int COstrelMouseDevice::GetPointerSpeed() {
  // The lookup fills the member pointer, so it may be used once the result is known not to be
  // null. A returned 0 can mean a slider at 0 or a missing one.
  return pages::CachedPageControl(this, m_pointerSpeedSlider, L"pointer_speed_slider") != nullptr
             ? m_pointerSpeedSlider->GetValue()
             : 0;
}

bool COstrelMouseDevice::IsPointerPrecision() {
  return pages::CachedPageControl(this, m_pointerPrecisionCheck, L"pointer_precision_check") != nullptr &&
         m_pointerPrecisionCheck->IsSelected();
}

void COstrelMouseDevice::SetScrollSettings(bool byPage, int lines) {
  // Both controls have to be there before either is changed, so the page never shows half of a new
  // setting.
  if (pages::CachedPageControl(this, m_scrollPageCheck, L"scrolls_page_check") == nullptr ||
      pages::CachedPageControl(this, m_scrollSpeedSlider, L"scroll_speed_slider") == nullptr)
    return;
  m_scrollPageCheck->Selected(byPage, false);
  m_scrollSpeedSlider->SetValue(lines);
}

bool COstrelMouseDevice::IsScrollByPage() {
  return pages::CachedPageControl(this, m_scrollPageCheck, L"scrolls_page_check") != nullptr &&
         m_scrollPageCheck->IsSelected();
}

int COstrelMouseDevice::GetScrollSpeed() {
  return pages::CachedPageControl(this, m_scrollSpeedSlider, L"scroll_speed_slider") != nullptr
             ? m_scrollSpeedSlider->GetValue()
             : 0;
}

int COstrelMouseDevice::GetDoubleClickSpeed() {
  return pages::CachedPageControl(this, m_doubleClickSlider, L"double_click_slider") != nullptr
             ? m_doubleClickSlider->GetValue()
             : 0;
}

int COstrelMouseDevice::GetDoubleClickSpeedMax() {
  return pages::CachedPageControl(this, m_doubleClickSlider, L"double_click_slider") != nullptr
             ? m_doubleClickSlider->GetMaxValue()
             : 0;
}

void COstrelMouseDevice::ShowSettingsTab(int tab) {
  auto* tabs = pages::FindPageControl<CTabLayoutUI>(this, L"mouse_device_seting_layout");
  if (tabs == nullptr) return;
  // An unknown tab number falls back to the first tab; the option highlighted below uses the
  // corrected number.
  if (tab < 0 || tab >= tabs->GetCount()) tab = 0;
  tabs->SelectItem(tab);
  auto* options = pages::FindPageControl<CContainerUI>(this, L"mouse_option_layout");
  if (options == nullptr) return;
  const CDuiString wanted = CDuiString(L"mouse_device_seting_option_") + std::to_wstring(tab).c_str();
  for (int i = 0; i < options->GetCount(); ++i) {
    auto* option = dynamic_cast<COptionUI*>(options->GetItemAt(i));
    // The cast also accepts classes derived from the option, so the class name is compared to
    // leave out controls that report another one.
    if (option == nullptr || CDuiString(option->GetClass()) != L"OptionUI") continue;
    option->Selected(option->GetName().CompareNoCase(wanted.GetData()) == 0, false);
  }
}

// --- Key information and tool tips.

bool COstrelMouseDevice::AssignmentText(const KeyListEntry& entry, CDuiString& text) {
  std::vector<std::wstring> macroNames;
  for (const CDuiString& name : m_macroNames) macroNames.push_back(name.str());
  const mouse::AssignmentText t = mouse::DescribeAssignment(entry.type, entry.code1, entry.code2, macroNames);
  // The caller's text is left untouched here, so it has to look at the result before using it.
  if (!t.has) return false;
  if (t.languageKeys.empty()) {
    text = t.literal.c_str();
    return true;
  }
  text = L"";
  // Each part is translated on its own and the parts are joined with a plus sign: two keys give
  // "first+second", a single key has no sign.
  for (std::size_t i = 0; i < t.languageKeys.size(); ++i) {
    if (i > 0) text += L"+";
    text += Translate(t.languageKeys[i].c_str());
  }
  return true;
}

void COstrelMouseDevice::RefreshKeyInfoList() {
  auto* list = pages::FindPageControl<CListUI>(this, kKeyInfoList);
  if (list != nullptr) list->RemoveAll();
  // The loop walks a copy, so it does not depend on the member list staying unchanged during the
  // calls it makes.
  const std::vector<KeyListEntry> keys = m_keyList;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    CDuiString text;
    // An entry without a text is passed over. As the list was emptied above, it gets a row only
    // when a later key fills the gap, and that row stays hidden.
    if (AssignmentText(keys[i], text)) UpdateKeyToolTip(static_cast<int>(i), text);
  }
  SetLogoToolTip();
  if (list != nullptr) {
    list->SetVisible(true);
    list->Invalidate();
  }
}

void COstrelMouseDevice::UpdateKeyToolTip(int keyIndex, const CDuiString& text) {
  if (keyIndex < 0 || keyIndex >= static_cast<int>(m_keyButtons.size()) || m_keyButtons[keyIndex] == nullptr) return;
  CDeviceKeyButtonUI* button = m_keyButtons[keyIndex];
  // Buttons beyond the name table get an empty title instead of an index past its end.
  const CDuiString title = keyIndex < mouse::kKeyCount ? Translate(mouse::MouseKeyNameTable[keyIndex]) : CDuiString();
  button->SetToolTipTitle(title.GetData());
  button->SetToolTip(text.GetData());
  auto* list = pages::FindPageControl<CListUI>(this, kKeyInfoList);
  if (list == nullptr) return;
  // Row numbers must equal key indexes, so missing rows are added up to this key. With an empty
  // list and key 2, rows 0, 1 and 2 are created hidden, and only row 2 is filled below.
  while (list->GetCount() <= keyIndex) {
    auto* row = new CListContainerElementUI;
    row->SetFixedHeight(kKeyInfoRowHeight);
    auto* name = new CLabelUI;
    name->SetFixedWidth(200);
    name->SetTextColor(0xFFFFFFFF);
    auto* value = new CLabelUI;
    value->SetFixedWidth(180);
    value->SetTextColor(0xFF0099FF);
    value->SetTextStyle(value->GetTextStyle() | 0x8000);
    row->Add(name);
    row->Add(value);
    row->SetVisible(false);
    row->SetEnabled(false);
    // The list owns the row from here on, and the row owns its two labels; RemoveAll in
    // RefreshKeyInfoList discards them together.
    list->Add(row);
  }
  auto* row = dynamic_cast<CContainerUI*>(list->GetItemAt(keyIndex));
  if (row == nullptr || row->GetCount() < 2) return;
  row->GetItemAt(0)->SetText(title.GetData());
  row->GetItemAt(1)->SetText(text.GetData());
  // The row follows the button's own visibility, so a key hidden on the picture is not listed
  // either.
  row->SetVisible(button->IsOwnVisible());
}

void COstrelMouseDevice::SetLogoToolTip() {
  if (m_logoButton == nullptr) return;
  m_logoButton->SetToolTipTitle(L"Logo");
  CDuiString text = Translate(L"Light_Set") + L"\n" + Translate(L"Overall_Light_Set");
  const BYTE mode = GetLightInfo().SelectItem;
  // Modes below kCustomModeBase index the built-in names, which are language keys and get
  // translated. From there on the base is subtracted, so kCustomModeBase + 1 takes custom name 1,
  // shown as it is. A number beyond either list adds no name.
  if (mode < mouse::kCustomModeBase) {
    if (mode < m_lightModeNames.size()) text += Translate(m_lightModeNames[mode].GetData());
  } else if (mode - mouse::kCustomModeBase < static_cast<int>(m_customLightNames.size())) {
    text += m_customLightNames[mode - mouse::kCustomModeBase];
  }
  m_logoButton->SetToolTip(text.GetData());
}

void COstrelMouseDevice::SelectKey(int keyIndex) {
  COstrelUSBDevice::SelectKey(keyIndex);
  if (m_keySetControl == nullptr) return;
  m_keySetControl->ShowKeySetLayout(true);
  // The base has stored the selection and the layout is already shown by now; an index without an
  // entry only leaves the displayed function unchanged.
  if (keyIndex < 0 || keyIndex >= static_cast<int>(m_keyList.size())) return;
  const KeyListEntry& e = m_keyList[keyIndex];
  // The page gets the present assignment together with the default one for the same key.
  m_keySetControl->SetKeyFunction(KeyFunctionPair{KeyFunction::FromAssignment(e.Assignment(), e.keyIndex),
                                                  KeyFunction::FromAssignment(e.DefaultAssignment(), e.defaultKeyIndex)});
}

// Keeps the working list and the profile's copy equal. The mouse is not told here; WriteMacros
// sends the assignments.
void COstrelMouseDevice::SetKeyAssignments(const std::vector<KeyListEntry>& keys) {
  m_keyList = keys;
  m_profile.WriteKeyList(keys);
}

void COstrelMouseDevice::SetSelectedKeyAssignment(const KeyListEntry& entry) {
  const int i = GetSelectedKeyIndex();
  // With no valid selection no entry changes, but the list is still handed to the profile.
  if (i >= 0 && i < static_cast<int>(m_keyList.size())) m_keyList[i] = entry;
  m_profile.WriteKeyList(m_keyList);
}

// The other profile's keys have their own list, so the assignments that the page shows and
// WriteMacros is given stay as they are.
void COstrelMouseDevice::SetOtherProfileKeyAssignments(const std::vector<KeyListEntry>& keys) {
  m_otherKeyList = keys;
  m_profile.WriteOtherProfileKeyList(keys);
}
