/*
 * Draws a key as a button with up to two extra images over its state image, and turns a double
 * click into a notification. Attributes supply the images, while setters supply the marks and the
 * tinted light. The light state is shared between SetLightColor, GetLightColor and painting under
 * one lock; the marks and image strings are outside it.
 */
#include "pages/device_key_button_ui.h"

#include <new>

#include "platform/dui/manager.h"
#include "platform/dui/render.h"

using namespace DuiLib;

namespace {
bool IsAttribute(LPCTSTR name, LPCTSTR expected) { return CDuiString(name).CompareNoCase(expected) == 0; }
}  // namespace

LPCTSTR CDeviceKeyButtonUI::GetClass() const { return L"DeviceKeyButton"; }

void CDeviceKeyButtonUI::DoEvent(TEventUI& event) {
  if (event.Type != UIEVENT_DBLCLICK) {
    CButtonUI::DoEvent(event);
    return;
  }
  if (!RectContains(m_rcItem, event.ptMouse) || !IsEnabled()) return;
  // The state is set before the notification goes out, so a handler already finds the button
  // pushed and captured.
  m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_DBCLICK);
  Invalidate();
}

void CDeviceKeyButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (IsAttribute(pstrName, L"lightimage")) {
    m_lightImage = pstrValue;
    Invalidate();
  } else if (IsAttribute(pstrName, L"keysetimage")) {
    m_keySetImage = pstrValue;
    Invalidate();
  } else if (IsAttribute(pstrName, L"gmnametextcolor")) {
    // Read as a colour and dropped: the skins carry it, the button has no use for it.
    (void)ParseColor(pstrValue);
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

void CDeviceKeyButtonUI::PaintStatusImage(HDC hDC) {
  CButtonUI::PaintStatusImage(hDC);
  {
    // Held through the drawing as well as the test: a SetLightColor call from another thread waits
    // until the image is drawn with one consistent state.
    CSingleLock lock(&m_lock, TRUE);
    if (m_shown != 0 && !m_lightImage.IsEmpty())
      CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, m_lightImage, m_colour, m_alpha, m_shown);
  }
  // Drawn last, so this image lies over the light image where the two overlap.
  if (m_defaultMark == 0 && !m_keySetImage.IsEmpty())
    CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, m_keySetImage, 0, 0, 0);
}

bool CDeviceKeyButtonUI::SetLightColor(DWORD colour, int alpha, BYTE shown) {
  CSingleLock lock(&m_lock, TRUE);
  // Compared and stored under the same lock, so the result describes exactly this change; setting
  // the same state twice returns false the second time.
  if (m_shown == shown && m_colour == colour && m_alpha == alpha) return false;
  m_shown = shown;
  m_colour = colour;
  m_alpha = alpha;
  return true;
}

void CDeviceKeyButtonUI::GetLightColor(DWORD* colour, int* alpha, BYTE* shown) const {
  CSingleLock lock(&m_lock, TRUE);
  if (colour != nullptr) *colour = m_colour;
  if (alpha != nullptr) *alpha = m_alpha;
  if (shown != nullptr) *shown = m_shown;
}

void CDeviceKeyButtonUI::SetDefaultMark(int mark) {
  if (mark == m_defaultMark) return;
  m_defaultMark = mark;
  Invalidate();
}

void CDeviceKeyButtonUI::SetSelectMark(int mark) {
  if (mark != m_selectMark) m_selectMark = mark;
}

CControlUI* CreateDeviceKeyButtonUI() { return new (std::nothrow) CDeviceKeyButtonUI; }
