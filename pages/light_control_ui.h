// CLightControlUI: the lighting section of every device page ("LightControlItem"), a horizontal
// layout whose children come from the skin and are addressed by name. It shows one device's
// light setting and, on keyboards, the music-light setting; the main window reads the values
// back through its getters after user actions. Selections made by its operations raise no
// notification.
//
// Which groups of controls are enabled or visible follows the device kind and the mode shown
// (ApplyModeLayout, whose tables live in light_mode_layout.h).
#pragma once

#include <stdexcept>
#include <vector>

#include "device_core/light_info.h"
#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "platform/dui/list.h"

// Raised by the music-light operations when the page lacks one of their controls (a fault of
// the skin); what() is the text naming the operation.
class CLightControlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The light modes a device offers, in the order of its mode combo: a language key per mode
// (shown translated), whether the mode is offered, and the device's code for it (the keyboard's
// KeyboardLightMode, the others' "value" codes); the largest brightness and speed levels.
struct LightModeList {
  std::vector<DuiLib::CDuiString> names;
  std::vector<int> visible;  // one per name; a missing flag shows the mode
  std::vector<int> modeIds;  // one per name; a missing id is the mode's index
  int maxBrightness = 4;
  int maxSpeed = 4;
};

class CLightControlUI : public DuiLib::CHorizontalLayoutUI {
 public:
  // The DeviceKind of the owning device.
  void SetDeviceKind(int kind) { m_deviceKind = kind; }
  int GetDeviceKind() const { return m_deviceKind; }

  // Fills the mode combo: one item per mode (height 30, the key as text and user data, the mode
  // id as tag, hidden when the mode is not offered); sets the sliders' maxima. Nothing without
  // the mode combo.
  void FillModeCombo(LightModeList list);
  // Shows a light setting: mode (and its layout), brightness, speed, colour in the edits, the
  // palette and the colour button, seven-colour flag, secondary mode and direction. Bytes 8 to
  // 10, 12 and 13 are not shown.
  void SetLightInfo(const LightInfo& info);

  // Selects mode item index and lays the page out for it. An index that is no item (a damaged
  // profile) leaves no item selected and lays the page out with the index as mode id. Nothing
  // without the mode combo.
  void SelectMode(int index);
  int GetSelectedMode();  // -1 without the combo or a selection
  void SelectCustomMode(int index);
  int GetSelectedCustomMode();  // -1
  void SelectZZCCMode(int index);
  int GetSelectedZZCCMode();  // -1
  void SetBrightness(int value);
  int GetBrightness();  // 0
  void SetSpeed(int value);
  int GetSpeed();  // 0
  void SetRedText(LPCTSTR text);
  void SetGreenText(LPCTSTR text);
  void SetBlueText(LPCTSTR text);
  DuiLib::CDuiString GetRedText();  // empty
  DuiLib::CDuiString GetGreenText();
  DuiLib::CDuiString GetBlueText();
  // The palette's colour and the colour button's; nothing at all without the palette.
  void SetPalletColor(DWORD argb);
  DWORD GetPalletColor();  // 0xFF000000
  void SetColorButton(DWORD argb);
  // The background colour of preset "color_option_" + n (looked up on every call); 0.
  DWORD GetPresetColor(int n);
  void SetSevenColor(int flag);
  bool IsSevenColor();  // false
  // Non-zero: "deng_FXL_check" selected and "deng_FXR_check" cleared; zero: the reverse.
  // Nothing unless both exist.
  void SetDirection(int flag);

  // "deng_same_mode" is visible exactly when show and the same-mode allowance are both set.
  void ShowSameModeOption(bool show);
  // Stores the allowance (light synchronisation possible) and lays the page out again.
  void SetSameModeAllowed(int flag);
  int IsSameModeAllowed() const { return m_sameModeAllowed; }
  // Enables, disables, shows and hides the page's groups for the device kind and the mode of
  // item index (its tag; the index itself when there is no such item). Kinds without a table
  // (6 and unknown ones) change nothing.
  void ApplyModeLayout(int kind, int index);

  // Stores the setting and shows it: the music mode, which colour is edited (background or
  // foreground), the seven-colour flag and the colour being edited; the music colour layouts
  // are disabled in music mode 3. Throws CLightControlError without the music-mode combo or the
  // music colour button.
  void SetAudioLightInfo(AudioLightInfo info);
  // Reads the setting back: music mode, seven-colour flag and which colour is edited; with
  // takeColour the colour of the music colour button replaces the colour being edited. Stores
  // and returns it. Throws CLightControlError when one of its five controls is missing.
  AudioLightInfo GetAudioLightInfo(int takeColour);
  // The background colour of music preset "audiocolor_option_" + n (looked up on every call);
  // 0. Traces the preset's name and "GetLightAudioColor" on every call.
  DWORD GetAudioPresetColor(int n);
  DWORD GetAudioPalletColor();  // 0xFF000000
  // The text of music edit i (0 red, 1 green, 2 blue); empty for another i. Throws
  // CLightControlError when any of the three edits is missing, whatever i is.
  DuiLib::CDuiString GetAudioEditText(int i);

 protected:
  DuiLib::CControlUI* ColourEdit(int i);  // "deng_edit_R", "_G", "_B" for 0, 1, 2

  int m_deviceKind = 0;
  int m_sameModeAllowed = 0;
  AudioLightInfo m_audioLight;

  DuiLib::CComboUI* m_modeCombo = nullptr;                 // "light_combo_modeSelect"
  DuiLib::CSliderUI* m_brightnessSlider = nullptr;         // "deng_light_slider"
  DuiLib::CSliderUI* m_speedSlider = nullptr;              // "deng_speed_slider"
  DuiLib::COptionUI* m_sameModeOption = nullptr;           // "deng_same_mode"
  DuiLib::CControlUI* m_colorButton = nullptr;             // "deng_colordp_btn"
  DuiLib::CColorPaletteUI* m_pallet = nullptr;             // "deng_Color_Pallet"
  DuiLib::CControlUI* m_edits[3] = {};                     // "deng_edit_R", "_G", "_B"
  DuiLib::COptionUI* m_sevenColorCheck = nullptr;          // "deng_7color_check"
  DuiLib::CControlUI* m_lastPreset = nullptr;              // "color_option_" + n, last looked up
  DuiLib::COptionUI* m_directionLeft = nullptr;            // "deng_FXL_check"
  DuiLib::COptionUI* m_directionRight = nullptr;           // "deng_FXR_check"
  DuiLib::CComboUI* m_customModeCombo = nullptr;           // "light_combo_custommodeSelect"
  DuiLib::CComboUI* m_zzccModeCombo = nullptr;             // "light_combo_ZZCCmodeSelect"
  DuiLib::CControlUI* m_lastAudioPreset = nullptr;         // "audiocolor_option_" + n, last looked up

  DuiLib::CComboUI* m_audioModeCombo = nullptr;            // "light_combo_audiomodeSelect"
  DuiLib::CColorPaletteUI* m_audioPallet = nullptr;        // "deng_audioColor_Pallet"
  DuiLib::CControlUI* m_audioColorButton = nullptr;        // "deng_audiocolordp_btn"
  DuiLib::CControlUI* m_audioEdits[3] = {};                // "deng_audioedit_R", "_G", "_B"
  DuiLib::COptionUI* m_audioSevenColorCheck = nullptr;     // "deng_7audiocolor_check"
  DuiLib::COptionUI* m_audioBkColorCheck = nullptr;        // "audio_BkColor_check"
  DuiLib::COptionUI* m_audioFgColorCheck = nullptr;        // "audio_FgColor_check"
  DuiLib::CControlUI* m_audioColorLayout = nullptr;        // "light_audiocolor_layout"
  DuiLib::CControlUI* m_audioPalletLayout = nullptr;       // "audiocolorpallet_layout"
};

// The control factory registered under "CLightControlUI".
DuiLib::CControlUI* CreateLightControlUI();
