#include "pages/light_control_ui.h"

#include <new>

#include "pages/control_lookup.h"

using namespace DuiLib;

namespace {

constexpr char kSetAudioMissingCombo[] = " SetAudioLightInfo control is NULL";
constexpr char kGetAudioMissingControl[] = "GetAudioLightInfo control is NULL";
constexpr BYTE kAudioModeWithoutColour = 3;

DWORD Argb(BYTE red, BYTE green, BYTE blue) {
  return 0xFF000000u | static_cast<DWORD>(red) << 16 | static_cast<DWORD>(green) << 8 | blue;
}

}  // namespace

void CLightControlUI::SetAudioLightInfo(AudioLightInfo info) {
  m_audioLight = info;
  CComboUI* combo = pages::CachedPageControl(this, m_audioModeCombo, L"light_combo_audiomodeSelect");
  if (combo == nullptr) throw CLightControlError(kSetAudioMissingCombo);
  combo->SelectItem(info.AudioMode, false, false);
  CControlUI* button = pages::CachedPageControl(this, m_audioColorButton, L"deng_audiocolordp_btn");
  if (button == nullptr) throw CLightControlError(kGetAudioMissingControl);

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
    if (seven != nullptr) seven->SetEnabled(false);
    red = info.BkColorR;
    green = info.BkColorG;
    blue = info.BkColorB;
  }

  static constexpr LPCTSTR kEditNames[3] = {L"deng_audioedit_R", L"deng_audioedit_G", L"deng_audioedit_B"};
  const BYTE components[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    if (CControlUI* edit = pages::CachedPageControl(this, m_audioEdits[i], kEditNames[i])) {
      CDuiString text;
      text.Format(L"%d", components[i]);
      edit->SetText(text);
    }
  }
  const DWORD colour = Argb(red, green, blue);
  if (CColorPaletteUI* pallet = pages::CachedPageControl(this, m_audioPallet, L"deng_audioColor_Pallet"))
    pallet->SetSelectColor(colour);
  button->SetBkColor(colour);

  CControlUI* colourLayout = pages::CachedPageControl(this, m_audioColorLayout, L"light_audiocolor_layout");
  CControlUI* palletLayout = pages::CachedPageControl(this, m_audioPalletLayout, L"audiocolorpallet_layout");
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

  AudioLightInfo info = m_audioLight;
  info.SevenColorFlags = seven->IsSelected() ? 1 : 0;
  // The background is edited once its check is selected and the foreground either was being
  // edited or is no longer checked.
  const bool backgroundEdited = bk->IsSelected() && (m_audioLight.ColorTypeFlags != 0 || !fg->IsSelected());
  info.ColorTypeFlags = backgroundEdited ? 0 : 1;
  if (takeColour != 0) {
    const DWORD colour = button->GetBkColor();
    const BYTE red = static_cast<BYTE>(colour >> 16);
    const BYTE green = static_cast<BYTE>(colour >> 8);
    const BYTE blue = static_cast<BYTE>(colour);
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
  m_audioLight = info;
  return info;
}

CControlUI* CreateLightControlUI() { return new (std::nothrow) CLightControlUI; }
