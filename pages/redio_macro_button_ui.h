// CRedioMacroButtonUI ("RedioMacroButton"): a button whose normal image can fade in and out. Each
// firing of its timer 100 is one blink step: the fade moves by 20 between 80 and 255 (down first)
// and the normal image becomes the blink image ("redioimage") at that fade; while blinking is set
// the step re-arms the timer for 50 ms. The program never sets blinking nor starts the timer, so
// in the program the button does not blink.
#pragma once

#include "platform/dui/controls.h"

class CRedioMacroButtonUI : public DuiLib::CButtonUI {
 public:
  static constexpr UINT kBlinkTimer = 100;

  LPCTSTR GetClass() const override;
  // Timer 100 runs the blink step; every event then goes to the button.
  void DoEvent(DuiLib::TEventUI& event) override;
  // "redioimage": the blink image; others to the button.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  int GetFade() const { return m_fade; }
  bool IsFadeRising() const { return m_fadeRising != 0; }
  const DuiLib::CDuiString& GetBlinkImage() const { return m_blinkImage; }

 protected:
  void BlinkStep();

  DuiLib::CDuiString m_blinkImage;
  int m_fade = 255;
  int m_fadeRising = 0;
  int m_blinking = 0;
};

// The control factory registered under "CRedioMacroButtonUI".
DuiLib::CControlUI* CreateRedioMacroButtonUI();
