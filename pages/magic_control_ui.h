// CMagicControlUI: the headset's voice changer: an on/off option "magic_enable_option", the layout
// "magic_option_layout" of the four voice types (enabled only while the changer is on) and the
// voice-type options "magic_option_1" to "magic_option_4". Selections raise no notification.
#pragma once

#include "platform/dui/container.h"
#include "platform/dui/controls.h"

class CMagicControlUI : public DuiLib::CHorizontalLayoutUI {
 public:
  void SetDeviceKind(int kind) { m_kind = kind; }
  int GetDeviceKind() const { return m_kind; }
  void EnableMagicOptions(int flag);
  // Selects or clears the on/off option, then enables or disables the voice types; nothing at
  // all without the option.
  void SetMagicEnabled(int flag);
  bool IsMagicEnabled();
  // Clears the four voice types; 1 to 4 selects that one. Keeps n, or 0 when n is not 0 to 4.
  void SelectMagicType(int n);
  int GetMagicType() const { return m_voiceType; }

 private:
  DuiLib::CControlUI* m_optionLayout = nullptr;
  DuiLib::COptionUI* m_enableOption = nullptr;
  DuiLib::COptionUI* m_lastTypeOption = nullptr;
  int m_kind = 0;
  int m_voiceType = 0;
};

// The control factory registered under "CMagicControlUI".
DuiLib::CControlUI* CreateMagicControlUI();
