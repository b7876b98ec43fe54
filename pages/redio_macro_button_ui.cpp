/*
 * Fades a button's image by one step per timer event. DoEvent hands the blink timer to BlinkStep,
 * which derives the next fade from the current value and direction, then re-arms the timer only
 * while m_blinking is set. Without a blink image a step leaves fade and image alone.
 */
#include "pages/redio_macro_button_ui.h"

#include <new>

#include "platform/dui/manager.h"

using namespace DuiLib;

namespace {
constexpr int kFadeStep = 20;
constexpr int kFadeMax = 255;
constexpr int kFadeMin = 80;
constexpr UINT kBlinkIntervalMs = 50;
}  // namespace

LPCTSTR CRedioMacroButtonUI::GetClass() const { return L"RedioMacroButton"; }

void CRedioMacroButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CDuiString(pstrName).CompareNoCase(L"redioimage") == 0) {
    m_blinkImage = pstrValue;
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

void CRedioMacroButtonUI::BlinkStep() {
  // Stopped first, so the chain ends by itself when the step does not re-arm it.
  if (m_pManager) m_pManager->KillTimer(this, kBlinkTimer);
  if (!m_blinkImage.IsEmpty()) {
    if (m_fadeRising) {
      m_fade += kFadeStep;
      // Both ends are clamped: falling goes 255, 235 and on to 95, then 75 becomes 80; rising goes
      // 80, 100 and on to 240, then 260 becomes 255.
      if (m_fade > kFadeMax - 1) {
        m_fade = kFadeMax;
        m_fadeRising = 0;
      }
    } else {
      m_fade -= kFadeStep;
      if (m_fade <= kFadeMin) {
        m_fade = kFadeMin;
        m_fadeRising = 1;
      }
    }
    CDuiString image;
    image.Format(L"res='%s' fade='%d'", m_blinkImage.GetData(), m_fade);
    SetNormalImage(image);
  }
  if (m_blinking && m_pManager) m_pManager->SetTimer(this, kBlinkTimer, kBlinkIntervalMs);
}

void CRedioMacroButtonUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kBlinkTimer) BlinkStep();
  CButtonUI::DoEvent(event);
}

CControlUI* CreateRedioMacroButtonUI() { return new (std::nothrow) CRedioMacroButtonUI; }
