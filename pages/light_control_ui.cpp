/*
 * Copies a light setting and a music-light setting between their records and controls of the skin
 * that are looked up by name. FillModeCombo comes first: its items carry the mode ids as tags, and
 * SelectMode bounds its index by those items. SetLightInfo then pushes a whole record through the
 * single setters, and the getters read the values back from the controls. Both selecting a mode
 * and changing the same-mode allowance end in ApplyModeLayout, which turns device kind and mode id
 * into enabled and visible groups. The music half also keeps the last record in m_audioLight,
 * because reading back depends on what was being edited before.
 */
#include "pages/light_control_ui.h"

#include <new>
#include <string>

#include "device_core/trace_log.h"
#include "pages/control_lookup.h"
#include "pages/light_mode_layout.h"

using namespace DuiLib;

namespace {

constexpr char kSetAudioMissingCombo[] = " SetAudioLightInfo control is NULL";
constexpr char kGetAudioMissingControl[] = "GetAudioLightInfo control is NULL";
constexpr char kAudioEditMissing[] = "GetLightAudioColor control is NULL";
// Opaque black, the answer of both palette getters when there is no palette; a caller cannot tell
// it from black really being selected.
constexpr DWORD kNoColour = 0xFF000000u;
constexpr int kModeItemHeight = 30;
constexpr LPCTSTR kLightEditNames[3] = {L"deng_edit_R", L"deng_edit_G", L"deng_edit_B"};
constexpr LPCTSTR kAudioEditNames[3] = {L"deng_audioedit_R", L"deng_audioedit_G", L"deng_audioedit_B"};
// SetAudioLightInfo disables the music colour groups for this mode.
constexpr BYTE kAudioModeWithoutColour = 3;

// Packs alpha, red, green and blue from the highest byte to the lowest, with alpha fixed at 0xFF:
// red 255, green 128, blue 0 gives 0xFFFF8000.
DWORD Argb(BYTE red, BYTE green, BYTE blue) {
  return 0xFF000000u | static_cast<DWORD>(red) << 16 | static_cast<DWORD>(green) << 8 | blue;
}

CDuiString DecimalText(int value) {
  CDuiString text;
  text.Format(L"%d", value);
  return text;
}

// A name followed by a decimal number ("color_option_" + n).
CDuiString IndexedName(LPCTSTR prefix, int n) { return CDuiString(prefix) + DecimalText(n); }

// Keep leaves the group as an earlier step or the previous mode set it, so a table row need not
// decide every group.
void SetGroupState(CControlUI* control, pages::GroupState state) {
  if (control != nullptr && state != pages::GroupState::Keep) control->SetEnabled(state == pages::GroupState::On);
}

// A null control is skipped, here and in the helpers below, so a page whose skin lacks a group can
// still be laid out.
void ShowControl(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

void EnableControl(CControlUI* control, bool enabled) {
  if (control != nullptr) control->SetEnabled(enabled);
}

void SetControlText(CControlUI* control, LPCTSTR text) {
  if (control != nullptr) control->SetText(text);
}

// The cast gives null both for a missing control and for one that is no tab layout; either way
// nothing happens.
void SelectTab(CControlUI* control, int page) {
  if (auto* tab = dynamic_cast<CTabLayoutUI*>(control)) tab->SelectItem(page, false);
}

// A missing combo answers -1, the same as a combo without a selection.
int SelectedIndex(CComboUI* combo) { return combo != nullptr ? combo->GetCurSel() : -1; }

// An index that names no item selects none: the item shown before must not stay selected.
void Select(CComboUI* combo, int index) {
  // With 5 items, index 4 is selected as it is, while 5 or -3 becomes -1.
  if (combo != nullptr) combo->SelectItem(index >= 0 && index < combo->GetCount() ? index : -1, false, false);
}

CDuiString TextOf(CControlUI* control) { return control != nullptr ? control->GetText() : CDuiString(); }

}  // namespace

// Rebuilds the list from nothing and selects no mode itself, so a SelectMode or SetLightInfo call
// has to follow before a mode is shown.
void CLightControlUI::FillModeCombo(LightModeList list) {
  CComboUI* combo = pages::CachedPageControl(this, m_modeCombo, L"light_combo_modeSelect");
  if (combo == nullptr) return;
  combo->RemoveAll();
  for (size_t i = 0; i < list.names.size(); ++i) {
    auto* item = new CListLabelElementUI;
    item->SetFixedHeight(kModeItemHeight);
    item->SetText(list.names[i]);
    item->SetUserData(list.names[i]);
    item->SetResourceText(true);  // the name is a language key
    // ApplyModeLayout reads this tag back as the mode id. With modeIds {0, 5}, item 1 gets tag 5,
    // and item 2, which has no id, gets tag 2.
    item->SetTag(static_cast<UINT_PTR>(i < list.modeIds.size() ? list.modeIds[i] : static_cast<int>(i)));
    // A mode that is not offered still becomes an item, merely hidden, so item indexes keep
    // matching the positions in the list and the stored SelectItem values.
    item->SetVisible(i >= list.visible.size() || list.visible[i] != 0);
    combo->Add(item);
  }
  if (CSliderUI* brightness = pages::CachedPageControl(this, m_brightnessSlider, L"deng_light_slider"))
    brightness->SetMaxValue(list.maxBrightness);
  if (CSliderUI* speed = pages::CachedPageControl(this, m_speedSlider, L"deng_speed_slider"))
    speed->SetMaxValue(list.maxSpeed);
}

// Each setter copes with its own control being absent, so one missing control does not stop the
// rest of the setting from being shown.
void CLightControlUI::SetLightInfo(const LightInfo& info) {
  SelectMode(info.SelectItem);
  SetBrightness(info.Light);
  SetSpeed(info.Speed);
  SetRedText(DecimalText(info.Red));
  SetGreenText(DecimalText(info.Green));
  SetBlueText(DecimalText(info.Blue));
  // The same colour goes to the edits, the palette and the button, because each can be read or set
  // on its own and nothing else here brings them into step.
  const DWORD colour = Argb(info.Red, info.Green, info.Blue);
  SetPalletColor(colour);
  // SetPalletColor returns early when there is no palette, before it reaches the button.
  SetColorButton(colour);  // also without the palette
  SetSevenColor(info.MultiColor);
  SelectZZCCMode(info.ZZCCLedMode);
  SetDirection(info.Fx);
  // The selections above may have moved groups; the mode decides last.
  if (pages::CachedPageControl(this, m_modeCombo, L"light_combo_modeSelect") != nullptr)
    ApplyModeLayout(m_deviceKind, info.SelectItem);
}

void CLightControlUI::SelectMode(int index) {
  CComboUI* combo = pages::CachedPageControl(this, m_modeCombo, L"light_combo_modeSelect");
  if (combo == nullptr) return;
  // An index past the items (a damaged profile) must not leave another mode looking selected.
  const bool isItem = index >= 0 && index < combo->GetCount();
  // With 5 items and index 9 the combo is given -1, which clears the selection.
  combo->SelectItem(isItem ? index : -1, false, false);
  // The index is passed on unchanged, not as -1: for index 9 no item is found, and 9 itself serves
  // as the mode id.
  ApplyModeLayout(m_deviceKind, index);
}

int CLightControlUI::GetSelectedMode() {
  return SelectedIndex(pages::CachedPageControl(this, m_modeCombo, L"light_combo_modeSelect"));
}

// Unlike SelectMode, this and SelectZZCCMode change just their own combo; the layout does not
// depend on either selection.
void CLightControlUI::SelectCustomMode(int index) {
  Select(pages::CachedPageControl(this, m_customModeCombo, L"light_combo_custommodeSelect"), index);
}

int CLightControlUI::GetSelectedCustomMode() {
  return SelectedIndex(pages::CachedPageControl(this, m_customModeCombo, L"light_combo_custommodeSelect"));
}

void CLightControlUI::SelectZZCCMode(int index) {
  Select(pages::CachedPageControl(this, m_zzccModeCombo, L"light_combo_ZZCCmodeSelect"), index);
}

int CLightControlUI::GetSelectedZZCCMode() {
  return SelectedIndex(pages::CachedPageControl(this, m_zzccModeCombo, L"light_combo_ZZCCmodeSelect"));
}

void CLightControlUI::SetBrightness(int value) {
  if (CSliderUI* slider = pages::CachedPageControl(this, m_brightnessSlider, L"deng_light_slider"))
    slider->SetValue(value);
}

int CLightControlUI::GetBrightness() {
  CSliderUI* slider = pages::CachedPageControl(this, m_brightnessSlider, L"deng_light_slider");
  // 0 can mean the lowest level or a missing slider; GetSpeed answers the same way.
  return slider != nullptr ? slider->GetValue() : 0;
}

void CLightControlUI::SetSpeed(int value) {
  if (CSliderUI* slider = pages::CachedPageControl(this, m_speedSlider, L"deng_speed_slider")) slider->SetValue(value);
}

int CLightControlUI::GetSpeed() {
  CSliderUI* slider = pages::CachedPageControl(this, m_speedSlider, L"deng_speed_slider");
  return slider != nullptr ? slider->GetValue() : 0;
}

// i must be 0, 1 or 2: it indexes both the pointer and the name array without a check.
CControlUI* CLightControlUI::ColourEdit(int i) { return pages::CachedPageControl(this, m_edits[i], kLightEditNames[i]); }
// The three text setters store the text unparsed and leave palette and button alone; a caller
// changing the colour has to update those itself.
void CLightControlUI::SetRedText(LPCTSTR text) { SetControlText(ColourEdit(0), text); }
void CLightControlUI::SetGreenText(LPCTSTR text) { SetControlText(ColourEdit(1), text); }
void CLightControlUI::SetBlueText(LPCTSTR text) { SetControlText(ColourEdit(2), text); }
CDuiString CLightControlUI::GetRedText() { return TextOf(ColourEdit(0)); }
CDuiString CLightControlUI::GetGreenText() { return TextOf(ColourEdit(1)); }
CDuiString CLightControlUI::GetBlueText() { return TextOf(ColourEdit(2)); }

// Keeps the button in step with the palette but does not write the edits.
void CLightControlUI::SetPalletColor(DWORD argb) {
  CColorPaletteUI* pallet = pages::CachedPageControl(this, m_pallet, L"deng_Color_Pallet");
  if (pallet == nullptr) return;
  pallet->SetSelectColor(argb);
  SetColorButton(argb);
}

DWORD CLightControlUI::GetPalletColor() {
  CColorPaletteUI* pallet = pages::CachedPageControl(this, m_pallet, L"deng_Color_Pallet");
  return pallet != nullptr ? pallet->GetSelectColor() : kNoColour;
}

void CLightControlUI::SetColorButton(DWORD argb) {
  if (CControlUI* button = pages::CachedPageControl(this, m_colorButton, L"deng_colordp_btn")) button->SetBkColor(argb);
}

// The name is built from n, so n = 3 looks up "color_option_3". A preset that is not found gives
// 0, whose alpha byte is zero, unlike the opaque black of the palette getters.
DWORD CLightControlUI::GetPresetColor(int n) {
  m_lastPreset = pages::FindPageControl(this, IndexedName(L"color_option_", n));
  return m_lastPreset != nullptr ? m_lastPreset->GetBkColor() : 0;
}

void CLightControlUI::SetSevenColor(int flag) {
  if (COptionUI* check = pages::CachedPageControl(this, m_sevenColorCheck, L"deng_7color_check"))
    check->Selected(flag != 0, false);
}

bool CLightControlUI::IsSevenColor() {
  COptionUI* check = pages::CachedPageControl(this, m_sevenColorCheck, L"deng_7color_check");
  return check != nullptr && check->IsSelected();
}

void CLightControlUI::SetDirection(int flag) {
  COptionUI* left = pages::CachedPageControl(this, m_directionLeft, L"deng_FXL_check");
  COptionUI* right = pages::CachedPageControl(this, m_directionRight, L"deng_FXR_check");
  // Both checks are needed before either is changed, so the pair cannot end up half set.
  if (left == nullptr || right == nullptr) return;
  left->Selected(flag != 0, false);
  right->Selected(flag == 0, false);
}

void CLightControlUI::ShowSameModeOption(bool show) {
  // The allowance is tested here, so a mode row that asks for the option cannot show it while the
  // allowance is zero.
  if (COptionUI* option = pages::CachedPageControl(this, m_sameModeOption, L"deng_same_mode"))
    option->SetVisible(show && m_sameModeAllowed != 0);
}

void CLightControlUI::SetSameModeAllowed(int flag) {
  m_sameModeAllowed = flag;
  // The option's visibility is worked out during layout, so the new allowance takes effect by
  // laying out the current mode again.
  ApplyModeLayout(m_deviceKind, GetSelectedMode());
}

// Works in two stages: common steps first undo what an earlier mode may have left behind, then the
// row of the mode id sets what differs. The order matters, since a row can hide the speed group or
// show an extra group but has no way to reverse that.
void CLightControlUI::ApplyModeLayout(int kind, int index) {
  const pages::ModeLayoutTable* table = pages::ModeLayoutTableOf(kind);
  if (table == nullptr) return;
  int modeId = index;
  if (CComboUI* combo = pages::CachedPageControl(this, m_modeCombo, L"light_combo_modeSelect")) {
    // The table is keyed by mode id, not by position: if item 2 has tag 7, the row for 7 is used.
    // Without such an item the id stays equal to the index.
    if (CControlUI* item = combo->GetItemAt(index)) modeId = static_cast<int>(item->GetTag());
  }
  // These groups are looked up by name on each layout and not kept in members.
  auto find = [this](LPCTSTR name) { return pages::FindPageControl(this, name); };
  CControlUI* direction = find(L"deng_fx_layout");
  CControlUI* speed = find(L"deng_speed_layout");
  CControlUI* lightColour = find(L"light_color_layout");
  CControlUI* customSlot = find(L"lightcustom_layout");
  CControlUI* secondaryMode = find(L"light_combo_ZZCCmodeSelectLayout");
  CControlUI* musicModes = find(L"light_combo_AudiomodeSelectLayout");
  CControlUI* colourTab = find(L"light_color_tablayout");
  COptionUI* left = pages::CachedPageControl(this, m_directionLeft, L"deng_FXL_check");
  COptionUI* right = pages::CachedPageControl(this, m_directionRight, L"deng_FXR_check");

  // The keyboard reset hides the optional groups, shows speed again and restores the direction
  // captions, each of which a row may have changed.
  if (table->common == pages::CommonSteps::Keyboard) {
    ShowControl(customSlot, false);
    ShowSameModeOption(false);
    EnableControl(direction, true);
    ShowControl(speed, true);
    ShowControl(secondaryMode, false);
    EnableControl(lightColour, true);
    SetControlText(left, pages::kDirectionLeftText);
    SetControlText(right, pages::kDirectionRightText);
    ShowControl(musicModes, false);
    // Back to the first colour page, because a music mode switches this tab to page 1.
    SelectTab(colourTab, 0);
  } else if (table->common == pages::CommonSteps::Basic) {
    // The basic reset covers just the same-mode option and the direction group; other groups keep
    // their state until the row sets them.
    ShowSameModeOption(false);
    EnableControl(direction, true);
  }

  const pages::ModeLayoutRow& row = pages::ModeLayoutRowOf(*table, modeId);
  // Applied for whichever row was found; the row has no say in this group.
  EnableControl(find(L"lighteffect_layout"), true);
  SetGroupState(pages::CachedPageControl(this, m_sevenColorCheck, L"deng_7color_check"), row.sevenColour);
  SetGroupState(find(L"deng_color_layout"), row.colour);
  // The colour group and the palette group share one state, so they are enabled or disabled
  // together.
  SetGroupState(find(L"colorpallet_layout"), row.colour);
  SetGroupState(lightColour, row.lightColour);
  SetGroupState(direction, row.direction);
  SetGroupState(find(L"deng_light_layout"), row.brightness);
  SetGroupState(speed, row.speed);
  // Hiding is separate from disabling: the row's speed state was applied just above, and the
  // keyboard reset makes the group visible again for the next mode.
  if (row.speedHidden) ShowControl(speed, false);
  if (row.sameMode) ShowSameModeOption(true);
  // leftText decides for both captions, so a row that sets it has to supply rightText as well.
  if (row.leftText != nullptr) {
    SetControlText(left, row.leftText);
    SetControlText(right, row.rightText);
  }
  // A row names at most one extra group; the keyboard reset has already hidden all three.
  switch (row.extra) {
    case pages::ExtraGroup::MusicModes:
      ShowControl(musicModes, true);
      SelectTab(colourTab, 1);
      break;
    case pages::ExtraGroup::CustomSlot: ShowControl(customSlot, true); break;
    case pages::ExtraGroup::SecondaryMode: ShowControl(secondaryMode, true); break;
    case pages::ExtraGroup::None: break;
  }
}

void CLightControlUI::SetAudioLightInfo(AudioLightInfo info) {
  // GetAudioLightInfo later compares the checks with this copy to find out which colour the user
  // switched to.
  m_audioLight = info;
  CComboUI* combo = pages::CachedPageControl(this, m_audioModeCombo, L"light_combo_audiomodeSelect");
  if (combo == nullptr) throw CLightControlError(kSetAudioMissingCombo);
  combo->SelectItem(info.AudioMode, false, false);
  CControlUI* button = pages::CachedPageControl(this, m_audioColorButton, L"deng_audiocolordp_btn");
  if (button == nullptr) throw CLightControlError(kGetAudioMissingControl);

  // These three checks are optional here, whereas GetAudioLightInfo throws when one of them is
  // missing.
  COptionUI* bk = pages::CachedPageControl(this, m_audioBkColorCheck, L"audio_BkColor_check");
  COptionUI* fg = pages::CachedPageControl(this, m_audioFgColorCheck, L"audio_FgColor_check");
  COptionUI* seven = pages::CachedPageControl(this, m_audioSevenColorCheck, L"deng_7audiocolor_check");
  BYTE red, green, blue;
  if (info.ColorTypeFlags != 0) {
    // The foreground colour is edited: the seven-colour choice applies to it.
    if (bk != nullptr) bk->Selected(false, false);
    if (fg != nullptr) fg->Selected(true, false);
    if (seven != nullptr) {
      seven->SetEnabled(true);
      seven->Selected(info.SevenColorFlags != 0, false);
    }
    red = info.FgColorR;
    green = info.FgColorG;
    blue = info.FgColorB;
  } else {
    if (bk != nullptr) bk->Selected(true, false);
    if (fg != nullptr) fg->Selected(false, false);
    // The seven-colour choice belongs to the foreground, so it is greyed out while the background
    // is edited.
    if (seven != nullptr) seven->SetEnabled(false);
    red = info.BkColorR;
    green = info.BkColorG;
    blue = info.BkColorB;
  }

  const BYTE components[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    if (CControlUI* edit = pages::CachedPageControl(this, m_audioEdits[i], kAudioEditNames[i])) {
      CDuiString text;
      text.Format(L"%d", components[i]);
      edit->SetText(text);
    }
  }
  const DWORD colour = Argb(red, green, blue);
  if (CColorPaletteUI* pallet = pages::CachedPageControl(this, m_audioPallet, L"deng_audioColor_Pallet"))
    pallet->SetSelectColor(colour);
  // The button's background holds the colour being edited: GetAudioLightInfo takes it from here,
  // not from the edits or the palette.
  button->SetBkColor(colour);

  CControlUI* colourLayout = pages::CachedPageControl(this, m_audioColorLayout, L"light_audiocolor_layout");
  CControlUI* palletLayout = pages::CachedPageControl(this, m_audioPalletLayout, L"audiocolorpallet_layout");
  // Modes other than 3 enable the groups again, so leaving mode 3 restores colour editing.
  const bool colourEditable = info.AudioMode != kAudioModeWithoutColour;
  if (colourLayout != nullptr) colourLayout->SetEnabled(colourEditable);
  if (palletLayout != nullptr) palletLayout->SetEnabled(colourEditable);
}

AudioLightInfo CLightControlUI::GetAudioLightInfo(int takeColour) {
  CComboUI* combo = pages::CachedPageControl(this, m_audioModeCombo, L"light_combo_audiomodeSelect");
  if (combo == nullptr) throw CLightControlError(kGetAudioMissingControl);
  CControlUI* button = pages::CachedPageControl(this, m_audioColorButton, L"deng_audiocolordp_btn");
  if (button == nullptr) throw CLightControlError(kGetAudioMissingControl);
  COptionUI* seven = pages::CachedPageControl(this, m_audioSevenColorCheck, L"deng_7audiocolor_check");
  if (seven == nullptr) throw CLightControlError(kGetAudioMissingControl);
  COptionUI* bk = pages::CachedPageControl(this, m_audioBkColorCheck, L"audio_BkColor_check");
  if (bk == nullptr) throw CLightControlError(kGetAudioMissingControl);
  COptionUI* fg = pages::CachedPageControl(this, m_audioFgColorCheck, L"audio_FgColor_check");
  if (fg == nullptr) throw CLightControlError(kGetAudioMissingControl);

  // Starting from the stored record keeps the colour that is not being edited, and keeps both when
  // takeColour is 0.
  AudioLightInfo info = m_audioLight;
  info.SevenColorFlags = seven->IsSelected() ? 1 : 0;
  // The background is edited once its check is selected and the foreground either was being
  // edited or is no longer checked.
  const bool backgroundEdited = bk->IsSelected() && (m_audioLight.ColorTypeFlags != 0 || !fg->IsSelected());
  // Both checks may be selected at once, so the stored flag tells which is new. Stored 1 with both
  // selected means the background was just chosen: the result is 0. Stored 0 with both selected
  // means the foreground was just chosen: the result is 1. With the background unchecked the
  // result is 1 whatever was stored.
  info.ColorTypeFlags = backgroundEdited ? 0 : 1;
  if (takeColour != 0) {
    const DWORD colour = button->GetBkColor();
    // The casts keep the low byte of each shift, which drops the alpha: 0xFFFF8000 gives 255, 128
    // and 0.
    const BYTE red = static_cast<BYTE>(colour >> 16);
    const BYTE green = static_cast<BYTE>(colour >> 8);
    const BYTE blue = static_cast<BYTE>(colour);
    // This tests the flag just worked out, not the stored one, so after a switch the button's
    // colour goes to the newly chosen side.
    if (info.ColorTypeFlags != 0) {
      info.FgColorR = red;
      info.FgColorG = green;
      info.FgColorB = blue;
    } else {
      info.BkColorR = red;
      info.BkColorG = green;
      info.BkColorB = blue;
    }
  }
  info.AudioMode = static_cast<BYTE>(combo->GetCurSel());
  // The result becomes the state that the next call compares the checks with, so this must come
  // after the flag has been worked out.
  m_audioLight = info;
  return info;
}

DWORD CLightControlUI::GetAudioPresetColor(int n) {
  const CDuiString name = IndexedName(L"audiocolor_option_", n);
  DebugTrace(name.str());
  DebugTrace(L"GetLightAudioColor");
  m_lastAudioPreset = pages::FindPageControl(this, name);
  return m_lastAudioPreset != nullptr ? m_lastAudioPreset->GetBkColor() : 0;
}

DWORD CLightControlUI::GetAudioPalletColor() {
  CColorPaletteUI* pallet = pages::CachedPageControl(this, m_audioPallet, L"deng_audioColor_Pallet");
  return pallet != nullptr ? pallet->GetSelectColor() : kNoColour;
}

CDuiString CLightControlUI::GetAudioEditText(int i) {
  // Looking up all three first also fills the pointers, so the return below can use
  // m_audioEdits[i] without a null check.
  for (int k = 0; k < 3; ++k) {
    if (pages::CachedPageControl(this, m_audioEdits[k], kAudioEditNames[k]) == nullptr) throw CLightControlError(kAudioEditMissing);
  }
  return i >= 0 && i < 3 ? m_audioEdits[i]->GetText() : CDuiString();
}

// When memory for the object runs out, the factory answers null instead of throwing.
CControlUI* CreateLightControlUI() { return new (std::nothrow) CLightControlUI; }
