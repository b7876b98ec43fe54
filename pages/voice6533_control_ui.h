// CVoice6533ControlUI: the audio part of the headset page: the thirteen equaliser types
// ("6533_eq_option_1" .. "_13": twelve presets and the custom equaliser), the ten band sliders
// ("6533_eq_hz_slider_0" .. "_9"), the named custom presets ("custom_eq_name_combo" with the name
// edit "custom_eq_name_edit", inside "custom_eq_option_layout"), and the microphone and monitor
// levels with their mute options. It keeps no audio state: the headset fills it when it refreshes
// its page and reads it back when the user acts. Every operation does nothing (or returns -1, 0 or
// an empty text) when its control is missing; selections made here raise no notification.
#pragma once

#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "platform/dui/list.h"

class CVoice6533ControlUI : public DuiLib::CHorizontalLayoutUI {
 public:
  static constexpr int kEqTypes = 13;  // 1..12 built-in presets, 13 the custom equaliser
  static constexpr int kEqBands = 10;

  void SetDeviceKind(int kind) { m_kind = kind; }
  int GetDeviceKind() const { return m_kind; }
  void EnableCustomEqLayout(int flag);
  // Clears the thirteen type options; 1..13 selects that one. Keeps n, or 0 when n is not 0..13.
  void SelectEqPreset(int n);
  int GetEqType() const { return m_eqType; }
  void SetEqBandValue(int band, int value);
  int GetEqBandValue(int band);
  void SetMicInSelected(int flag);
  void SetMicMonitorSelected(int flag);
  void SetMicInValue(int value);
  int GetMicInValue();
  void SetMicMonitorValue(int value);
  int GetMicMonitorValue();
  void SetCustomEqNameEdit(LPCTSTR text);
  DuiLib::CDuiString GetCustomEqNameEdit();
  // Appends a row of height 30 showing name as typed (never as a language key), name also its
  // user data.
  void AddCustomEqName(LPCTSTR name);
  int GetSelectedCustomEqIndex();
  int GetCustomEqCount();
  // Selects row n (-1 clears the selection; an index past the rows changes nothing), then
  // empties the name edit in every case.
  void SelectCustomEq(int n);
  void RemoveCustomEqName(int n);
  void RemoveAllCustomEqNames();
  // Empty without the combo or without row n.
  DuiLib::CDuiString GetCustomEqName(int n);

 private:
  DuiLib::CComboUI* NameCombo();
  DuiLib::CSliderUI* BandSlider(int band);

  DuiLib::CControlUI* m_optionLayout = nullptr;
  DuiLib::CSliderUI* m_monitorSlider = nullptr;
  DuiLib::CSliderUI* m_micSlider = nullptr;
  DuiLib::COptionUI* m_micOption = nullptr;
  DuiLib::COptionUI* m_monitorOption = nullptr;
  DuiLib::CEditUI* m_nameEdit = nullptr;
  DuiLib::CComboUI* m_nameCombo = nullptr;
  DuiLib::COptionUI* m_lastEqOption = nullptr;   // looked up again on every call
  DuiLib::CSliderUI* m_lastBandSlider = nullptr;  // looked up again on every call
  int m_kind = 0;
  int m_eqType = 0;
};

// The control factory registered under "CVoice6533ControlUI".
DuiLib::CControlUI* CreateVoice6533ControlUI();
