// CDeviceKeyButtonUI: one key or LED of the device picture. Besides its button images it can
// show a light image tinted with the LED's colour (the lighting preview), a key-set mark (the key
// does not have its default assignment) and a selection mark (set by the picture's rubber-band
// selection).
#pragma once

#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "platform/win/winsync.h"

class CDeviceKeyButtonUI : public DuiLib::CButtonUI {
 public:
  CDeviceKeyButtonUI() = default;

  LPCTSTR GetClass() const override;
  // A double click inside the enabled button pushes and captures it and sends "dbclick"; a
  // double click outside or on a disabled button does nothing. Every other event is the
  // button's.
  void DoEvent(DuiLib::TEventUI& event) override;
  // "lightimage" and "keysetimage" (image strings) and "gmnametextcolor" (accepted, no effect);
  // names compared without regard to case; any other is the button's.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // The button's state images, then the light image tinted with the light colour while shown,
  // then the key-set image while the default mark is 0.
  void PaintStatusImage(HDC hDC) override;

  // The light state: colour word red | blue << 8 | green << 16, alpha 0..255, shown flag. Stored
  // under the button's lock, so a paint never sees the colour of one call with the alpha of
  // another; no repaint (the device tab's preview timer repaints the picture). The program sets
  // it on the user-interface thread only; the lock lets any thread call it. True when the state
  // differs from what it was, so the preview knows whether the picture needs a repaint.
  bool SetLightColor(DWORD colour, int alpha, BYTE shown);
  // The light state as the next paint uses it.
  void GetLightColor(DWORD* colour, int* alpha, BYTE* shown) const;
  // 1: the key has its default assignment; 0 shows the key-set image. Repaints when it changes.
  void SetDefaultMark(int mark);
  int GetDefaultMark() const { return m_defaultMark; }
  // Set by the selection panel: 1 when the key lay in the last selection rectangle. No repaint.
  void SetSelectMark(int mark);
  int GetSelectMark() const { return m_selectMark; }

  DuiLib::CDuiString GetLightImage() const { return m_lightImage; }
  DuiLib::CDuiString GetKeySetImage() const { return m_keySetImage; }

 private:
  DuiLib::CDuiString m_lightImage;
  DuiLib::CDuiString m_keySetImage;
  int m_defaultMark = 1;
  BYTE m_shown = 0;
  DWORD m_colour = 255;
  int m_alpha = 200;
  int m_selectMark = 0;
  mutable CCriticalSection m_lock;  // guards m_shown, m_colour and m_alpha
};

// The control factory registered under "CDeviceKeyButtonUI".
DuiLib::CControlUI* CreateDeviceKeyButtonUI();
