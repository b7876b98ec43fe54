// The basic controls: label, text, button, option, check box, progress, slider, scroll bar,
// edit, rich edit and colour palette.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dui/control.h"

namespace DuiLib {

class CContainerUI;

class CLabelUI : public CControlUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void SetTextStyle(UINT uStyle);
  UINT GetTextStyle() const { return m_uTextStyle; }
  void SetTextColor(DWORD dwTextColor);
  DWORD GetTextColor() const { return m_dwTextColor; }
  void SetDisabledTextColor(DWORD dwTextColor);
  DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
  void SetFont(int index);
  int GetFont() const { return m_iFont; }
  RECT GetTextPadding() const;
  void SetTextPadding(RECT rc);
  bool IsShowHtml() const { return m_bShowHtml; }
  void SetShowHtml(bool bShowHtml = true);
  // With auto width the layout gives the label the width of its text.
  bool GetAutoCalcWidth() const { return m_bAutoCalcWidth; }
  void SetAutoCalcWidth(bool bAutoCalcWidth);

  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // A "disabledtextcolor".
  bool HasOwnDisabledLook() const override;
  void PaintText(HDC hDC) override;

 protected:
  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT m_rcTextPadding{};
  bool m_bShowHtml = false;
  bool m_bAutoCalcWidth = false;
};

class CTextUI : public CLabelUI {
 public:
  CTextUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
};

// Button: state images (normal, hot, pushed, focused, disabled; fore images), click on
// activation, an optional bound tab layout switched to a page on click.
class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;

  LPCTSTR GetNormalImage() const { return m_sNormalImage; }
  void SetNormalImage(LPCTSTR pStrImage);
  LPCTSTR GetHotImage() const { return m_sHotImage; }
  void SetHotImage(LPCTSTR pStrImage);
  LPCTSTR GetPushedImage() const { return m_sPushedImage; }
  void SetPushedImage(LPCTSTR pStrImage);
  LPCTSTR GetFocusedImage() const { return m_sFocusedImage; }
  void SetFocusedImage(LPCTSTR pStrImage);
  LPCTSTR GetDisabledImage() const { return m_sDisabledImage; }
  void SetDisabledImage(LPCTSTR pStrImage);
  LPCTSTR GetHotForeImage() const { return m_sHotForeImage; }
  void SetHotForeImage(LPCTSTR pStrImage);
  LPCTSTR GetPushedForeImage() const { return m_sPushedForeImage; }
  void SetPushedForeImage(LPCTSTR pStrImage);
  void SetHotBkColor(DWORD dwColor);
  DWORD GetHotBkColor() const { return m_dwHotBkColor; }
  void SetPushedBkColor(DWORD dwColor);
  DWORD GetPushedBkColor() const { return m_dwPushedBkColor; }
  void SetHotTextColor(DWORD dwColor);
  DWORD GetHotTextColor() const { return m_dwHotTextColor; }
  void SetPushedTextColor(DWORD dwColor);
  DWORD GetPushedTextColor() const { return m_dwPushedTextColor; }
  void SetFocusedTextColor(DWORD dwColor);
  DWORD GetFocusedTextColor() const { return m_dwFocusedTextColor; }

  void BindTabIndex(int _BindTabIndex);
  void BindTabLayoutName(LPCTSTR _TabLayoutName);
  void BindTriggerTabSel(int _SetSelectIndex = -1);
  void RemoveBindTabIndex();
  int GetBindTabLayoutIndex() const { return m_iBindTabIndex; }
  CDuiString GetBindTabLayoutName() const { return m_sBindTabLayoutName; }

  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // A "disabledtextcolor" or a "disabledimage".
  bool HasOwnDisabledLook() const override;
  void PaintText(HDC hDC) override;
  void PaintBkColor(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintForeImage(HDC hDC) override;

 protected:
  CDuiString m_sNormalImage, m_sHotImage, m_sPushedImage, m_sFocusedImage, m_sDisabledImage;
  CDuiString m_sHotForeImage, m_sPushedForeImage;
  DWORD m_dwHotBkColor = 0, m_dwPushedBkColor = 0;
  DWORD m_dwHotTextColor = 0, m_dwPushedTextColor = 0, m_dwFocusedTextColor = 0;
  int m_iBindTabIndex = -1;
  CDuiString m_sBindTabLayoutName;
};

// Option: a button with a selected state; options of one group (by name, across the window)
// are exclusive.
class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;

  LPCTSTR GetGroup() const { return m_sGroupName; }
  void SetGroup(LPCTSTR pStrGroupName = nullptr);
  bool IsSelected() const { return m_bSelected; }
  // Changes the selection; in a group selecting clears the others (without notifications).
  // bTriggerEvent: "selectchanged" from this option when the state changed.
  virtual void Selected(bool bSelected, bool bTriggerEvent = true);

  LPCTSTR GetSelectedImage() const { return m_sSelectedImage; }
  void SetSelectedImage(LPCTSTR pStrImage);
  LPCTSTR GetSelectedHotImage() const { return m_sSelectedHotImage; }
  void SetSelectedHotImage(LPCTSTR pStrImage);
  LPCTSTR GetSelectedForedImage() const { return m_sSelectedForeImage; }
  void SetSelectedForedImage(LPCTSTR pStrImage);
  void SetSelectedTextColor(DWORD dwTextColor);
  DWORD GetSelectedTextColor() const { return m_dwSelectedTextColor; }
  void SetSelectedBkColor(DWORD dwBkColor);
  DWORD GetSelectBkColor() const { return m_dwSelectedBkColor; }

  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 protected:
  bool m_bSelected = false;
  CDuiString m_sGroupName;
  DWORD m_dwSelectedBkColor = 0;
  DWORD m_dwSelectedTextColor = 0;
  CDuiString m_sSelectedImage, m_sSelectedHotImage, m_sSelectedForeImage;
};

class CCheckBoxUI : public COptionUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetCheck(bool bCheck, bool bTriggerEvent = true);
  bool GetCheck() const;
};

class CProgressUI : public CLabelUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool bHorizontal = true);
  int GetMinValue() const { return m_nMin; }
  void SetMinValue(int nMin);
  int GetMaxValue() const { return m_nMax; }
  void SetMaxValue(int nMax);
  int GetValue() const { return m_nValue; }
  // Kept within min and max.
  void SetValue(int nValue);

  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // The part of the control that shows the value.
  RECT GetValueRect() const;
  void PaintForeColor(HDC hDC) override;
  void PaintForeImage(HDC hDC) override;

 protected:
  bool m_bHorizontal = true;
  int m_nMin = 0;
  int m_nMax = 100;
  int m_nValue = 0;
};

// Slider: a button down anywhere on it moves the value to the point and starts a drag; every
// change while dragging raises "movevaluechanged", the release "valuechanged". The wheel
// changes the value by a step and raises "valuechanged". SetValue raises nothing.
class CSliderUI : public CProgressUI {
 public:
  CSliderUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  void SetEnabled(bool bEnable = true) override;
  int GetChangeStep() const { return m_nStep; }
  void SetChangeStep(int step);
  void SetThumbSize(SIZE szXY);
  RECT GetThumbRect() const;
  LPCTSTR GetThumbImage() const { return m_sThumbImage; }
  void SetThumbImage(LPCTSTR pStrImage);
  void SetThumbHotImage(LPCTSTR pStrImage);
  void SetThumbPushedImage(LPCTSTR pStrImage);
  bool IsSendMove() const { return m_bSendMove; }
  void SetCanSendMove(bool bCanSend);

  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  int ValueAt(POINT pt) const;

  SIZE m_szThumb{10, 10};
  int m_nStep = 1;
  bool m_bSendMove = true;
  CDuiString m_sThumbImage, m_sThumbHotImage, m_sThumbPushedImage;
};

// Scroll bar of a container (or free standing): range, position, line size; the owner is
// scrolled as the position changes.
class CScrollBarUI : public CControlUI {
 public:
  CScrollBarUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CContainerUI* GetOwner() const { return m_pOwner; }
  void SetOwner(CContainerUI* pOwner) { m_pOwner = pOwner; }
  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool bHorizontal = true);
  int GetScrollRange() const { return m_nRange; }
  void SetScrollRange(int nRange);
  int GetScrollPos() const { return m_nScrollPos; }
  void SetScrollPos(int nPos);
  int GetLineSize() const { return m_nLineSize; }
  void SetLineSize(int nSize) { m_nLineSize = nSize > 0 ? nSize : 8; }
  int GetBarWidth() const;

  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
  RECT GetThumbRect() const;

 protected:
  CContainerUI* m_pOwner = nullptr;
  bool m_bHorizontal = false;
  int m_nRange = 100;
  int m_nScrollPos = 0;
  int m_nLineSize = 8;
  int m_nLastScrollPos = 0;
  POINT m_ptLastMouse{};
  bool m_bDragging = false;
  DWORD m_dwThumbColor = 0xFFBBBBBB;
  DWORD m_dwRailColor = 0;
  CDuiString m_sThumbImage;
};

// Single-line edit (multi-line in CRichEditUI with "wantreturn"). Typing and the editing keys
// change the text at the caret and raise "textchanged"; Return raises "return". Gaining the
// focus puts the caret at the end; the manager's "setfocus"/"killfocus" come as for any
// control ("killfocus" wParam 1 when the window itself lost the keyboard focus).
class CEditUI : public CLabelUI {
 public:
  CEditUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  // The text as typed: never translated.
  CDuiString GetText() const override;
  void SetText(LPCTSTR pstrText) override;
  void SetEnabled(bool bEnable = true) override;
  void SetMaxChar(UINT uMax);
  UINT GetMaxChar() const { return m_uMaxChar; }
  void SetReadOnly(bool bReadOnly);
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetPasswordMode(bool bPasswordMode);
  bool IsPasswordMode() const { return m_bPasswordMode; }
  void SetPasswordChar(TCHAR cPasswordChar);
  TCHAR GetPasswordChar() const { return m_cPasswordChar; }
  void SetNumberOnly(bool bNumberOnly);
  bool IsNumberOnly() const { return m_bNumberOnly; }
  // Limits of a number-only edit, applied when the edit loses the focus or Return is pressed
  // (the text is clamped); no limit while min > max (the default).
  void SetMinValue(int nMin) { m_nMinValue = nMin; }
  void SetMaxValue(int nMax) { m_nMaxValue = nMax; }
  int GetMinValue() const { return m_nMinValue; }
  int GetMaxValue() const { return m_nMaxValue; }
  // Caret and selection (character indexes; -1 end).
  void SetSel(long nStartChar, long nEndChar);
  void SetSelAll();
  void SetReplaceSel(LPCTSTR lpszReplace);
  int GetCaret() const { return m_nCaret; }
  // Placeholder shown while the text is empty (a language key is translated).
  void SetTipValue(LPCTSTR pStrTipValue);
  CDuiString GetTipValue() const;
  void SetTipValueColor(DWORD dwColor) { m_dwTipValueColor = dwColor; }
  DWORD GetTipValueColor() const { return m_dwTipValueColor; }
  void SetNativeEditBkColor(DWORD dwBkColor) { m_dwEditbkColor = dwBkColor; }
  DWORD GetNativeEditBkColor() const { return m_dwEditbkColor; }
  void SetNormalImage(LPCTSTR s) { m_sNormalImage = s; Invalidate(); }
  void SetHotImage(LPCTSTR s) { m_sHotImage = s; Invalidate(); }
  void SetFocusedImage(LPCTSTR s) { m_sFocusedImage = s; Invalidate(); }
  void SetDisabledImage(LPCTSTR s) { m_sDisabledImage = s; Invalidate(); }
  bool IsWantReturn() const { return m_bWantReturn; }
  void SetWantReturn(bool b) { m_bWantReturn = b; }

  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  // A "disabledtextcolor" or a "disabledimage".
  bool HasOwnDisabledLook() const override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 protected:
  // Inserts typed text at the caret within the limits; true when the text changed.
  bool InsertText(const std::wstring& text);
  void ApplyLimits();

  UINT m_uMaxChar = 255;
  bool m_bReadOnly = false;
  bool m_bPasswordMode = false;
  bool m_bNumberOnly = false;
  bool m_bWantReturn = false;
  TCHAR m_cPasswordChar = L'*';
  int m_nMinValue = 1;
  int m_nMaxValue = 0;
  int m_nCaret = 0;
  int m_nSelStart = 0;
  CDuiString m_sTipValue;
  DWORD m_dwTipValueColor = 0xFFBAC0C5;
  DWORD m_dwEditbkColor = 0xFFFFFFFF;
  CDuiString m_sNormalImage, m_sHotImage, m_sFocusedImage, m_sDisabledImage;
};

class CRichEditUI : public CEditUI {
 public:
  CRichEditUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
};

// Colour palette: a hue (x) and saturation (y) field above a brightness bar. Clicking or
// dragging picks a colour and raises "colorchanged" (wParam the colour).
class CColorPaletteUI : public CControlUI {
 public:
  CColorPaletteUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  // 0xFFRRGGBB.
  DWORD GetSelectColor() const;
  void SetSelectColor(DWORD dwColor);
  void SetPalletHeight(int nHeight);
  int GetPalletHeight() const { return m_nPalletHeight; }
  void SetBarHeight(int nHeight);
  int GetBarHeight() const { return m_nBarHeight; }
  void SetThumbImage(LPCTSTR pszImage) { m_strThumbImage = pszImage; }

  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintBkImage(HDC hDC) override;

 protected:
  void PickAt(POINT pt, bool inPallet);
  RECT PalletRect() const;
  RECT BarRect() const;

  int m_nPalletHeight = 200;
  int m_nBarHeight = 10;
  int m_nCurH = 0;      // hue 0..359
  int m_nCurS = 200;    // saturation 0..200
  int m_nCurB = 100;    // lightness 0..200 (100: the pure colour)
  int m_nDragging = 0;  // 1 field, 2 bar
  DWORD m_dwColor = 0xFFFF0000;
  CDuiString m_strThumbImage;
  std::vector<std::uint32_t> m_pixels;  // the field, made again when size or lightness change
  int m_pixelsW = 0, m_pixelsH = 0, m_pixelsB = -1;
};

// HSL (hue 0..359, saturation and lightness 0..200) to 0xFFRRGGBB and back.
DWORD HsbToArgb(int h, int s, int b);
void ArgbToHsb(DWORD argb, int* h, int* s, int* b);

}  // namespace DuiLib
