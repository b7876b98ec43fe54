// Two picture buttons.
//
// CHandImgButtonUI ("HandImgButton"): a button that draws a picture ("handimage", a DuiLib image
// string, path relative to the skin or full) over its state images, with a delete corner: a
// 20 x 20 zone 10 pixels in from the right and 9 from the bottom (DPI-scaled) where a release sends
// "click_handdelete" and the delete images ("deletenormalimage", "deletehotimage") show while the
// button is hot. The corner is locked from construction on and nothing unlocks it: the delete
// image never shows and a release in the corner clicks like any other point.
//
// CHandImgSelectButtonUI ("HandImgSelectButton"): a button that shows the top-left part of a
// picture larger than itself ("handimage") and pans it while the mouse is dragged; a picture no
// larger than the button is drawn whole. "cursor" picks the system cursor shown over it. It sends
// no "click".
//
// Both send "msenter" and "msleave" as the mouse enters and leaves them while they are enabled.
#pragma once

#include "platform/dui/controls.h"

class CHandImgButtonUI : public DuiLib::CButtonUI {
 public:
  LPCTSTR GetClass() const override;
  void DoEvent(DuiLib::TEventUI& event) override;
  // "handimage" (repaints), "deletenormalimage", "deletehotimage"; others to the button.
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

  const DuiLib::CDuiString& GetHandImage() const { return m_handImage; }
  // The delete image the corner shows now (hot or normal, by where the mouse last moved).
  const DuiLib::CDuiString& GetCurrentDeleteImage() const { return m_deleteImage; }
  bool IsDeleteLocked() const { return m_deleteLock != 0; }
  // The delete corner in window coordinates.
  RECT GetDeleteZone() const;

 protected:
  DuiLib::CDuiString m_handImage;
  DuiLib::CDuiString m_deleteNormalImage;
  DuiLib::CDuiString m_deleteHotImage;
  DuiLib::CDuiString m_deleteImage;
  unsigned char m_deleteLock = 1;
};

class CHandImgSelectButtonUI : public DuiLib::CButtonUI {
 public:
  LPCTSTR GetClass() const override;
  void DoEvent(DuiLib::TEventUI& event) override;
  // "handimage": loads the picture (nothing changes when it cannot be loaded) and shows its
  // top-left part; "cursor" with a known cursor name (others ignored, no value: the button's).
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

  // The image string drawn: the path, or "file='path' source='l,t,r,b'".
  const DuiLib::CDuiString& GetDrawString() const { return m_drawString; }
  RECT GetSourceRect() const { return m_source; }
  SIZE GetPictureSize() const { return SIZE{m_pictureWidth, m_pictureHeight}; }
  bool IsDragging() const { return m_dragging != 0; }
  // The system cursor id set by "cursor"; 0: the button's own.
  int GetCursor() const { return m_cursor; }

 protected:
  void Pan(POINT pt);
  void BuildSourceDrawString();

  DuiLib::CDuiString m_handImage;
  DuiLib::CDuiString m_drawString;
  int m_pictureWidth = 0;
  int m_pictureHeight = 0;
  RECT m_source{};
  unsigned char m_dragging = 0;
  POINT m_last{};
  int m_cursor = 0;
};

// The control factories registered under "CHandImgButtonUI" and "CHandImgSelectButtonUI".
DuiLib::CControlUI* CreateHandImgButtonUI();
DuiLib::CControlUI* CreateHandImgSelectButtonUI();
