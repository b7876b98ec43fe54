// CLightControlUI: the lighting section of every device page ("LightControlItem"), a horizontal
// layout whose children come from the skin and are addressed by name. It shows one device's
// light setting and, on keyboards, the music-light setting; the main window reads the values
// back through its getters after user actions. Selections made by its operations raise no
// notification.
//
// This file holds the music-light part the device base class uses.
#pragma once

#include <stdexcept>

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

class CLightControlUI : public DuiLib::CHorizontalLayoutUI {
 public:
  // The DeviceKind of the owning device.
  void SetDeviceKind(int kind) { m_deviceKind = kind; }
  int GetDeviceKind() const { return m_deviceKind; }

  // Stores the setting and shows it: the music mode, which colour is edited (background or
  // foreground), the seven-colour flag and the colour being edited; the music colour layouts
  // are disabled in music mode 3. Throws CLightControlError without the music-mode combo or the
  // music colour button.
  void SetAudioLightInfo(AudioLightInfo info);
  // Reads the setting back: music mode, seven-colour flag and which colour is edited; with
  // takeColour the colour of the music colour button replaces the colour being edited. Stores
  // and returns it. Throws CLightControlError when one of its five controls is missing.
  AudioLightInfo GetAudioLightInfo(int takeColour);

 protected:
  int m_deviceKind = 0;
  AudioLightInfo m_audioLight;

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
