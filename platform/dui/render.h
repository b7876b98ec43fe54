// Fonts, pictures, image strings and CRenderEngine: the drawing calls the controls make, all
// forwarded to the renderer of the paint (the HDC of a paint slot).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dui/uibase.h"

namespace DuiLib {

// One font of a paint manager's table. Sizes are at 96 DPI; the manager scales them.
struct TFontInfo {
  CDuiString sFontName;
  int iSize = 12;
  bool bBold = false;
  bool bUnderline = false;
  bool bItalic = false;
};

// A loaded picture: its size (nX, nY) and the resolved file. The pixels stay in the renderer.
struct TImageInfo {
  int nX = 0;
  int nY = 0;
  bool bAlpha = true;
  DWORD dwMask = 0;
  CDuiString sResType;
  CDuiString sFile;  // full path
};

// The parsed form of a DuiLib image string. Keys (values in single quotes):
//   file='path' or res='name' (a name of res.xml's image list, or a path), restype='...',
//   dest='l,t,r,b' (relative to the control), source='l,t,r,b', corner='l,t,r,b',
//   mask='#AARRGGBB', fade='0..255', hole='true', xtiled='true', ytiled='true', hsl='true'.
// A string without "=" is a plain path. Paths are relative to the resource path unless they
// are absolute; "\" is read as "/".
struct TDrawInfo {
  CDuiString sDrawString;
  CDuiString sDrawModify;
  CDuiString sImageName;
  CDuiString sResType;
  RECT rcDest{};
  RECT rcSource{};
  RECT rcCorner{};
  DWORD dwMask = 0;
  BYTE uFade = 255;
  bool bHole = false;
  bool bTiledX = false;
  bool bTiledY = false;
  bool bHSL = false;
  bool bLoaded = false;

  void Clear();
  // Parses drawString, then modify (whose keys override).
  void Parse(LPCTSTR drawString, LPCTSTR modify = nullptr);
};

// DPI of one paint manager: 96 is 100 %.
class CDPI {
 public:
  int GetDPI() const { return m_dpi; }
  int GetScale() const { return m_dpi * 100 / 96; }
  void SetScale(int dpi) { m_dpi = dpi > 0 ? dpi : 96; }
  // Rounded to the nearest pixel, halves away from zero (as MulDiv rounds): a size of 1 stays 1 at
  // every scale the windows take, where a truncated 0 would turn a fixed size into a stretching one.
  int Scale(int value) const {
    const long long n = static_cast<long long>(value) * m_dpi;
    return static_cast<int>(n >= 0 ? (n + 48) / 96 : -((48 - n) / 96));
  }
  RECT Scale(RECT rc) const {
    rc.left = Scale(rc.left);
    rc.top = Scale(rc.top);
    rc.right = Scale(rc.right);
    rc.bottom = Scale(rc.bottom);
    return rc;
  }
  SIZE Scale(SIZE sz) const {
    sz.cx = Scale(sz.cx);
    sz.cy = Scale(sz.cy);
    return sz;
  }
  POINT Scale(POINT pt) const {
    pt.x = Scale(pt.x);
    pt.y = Scale(pt.y);
    return pt;
  }
  void ScaleBack(RECT* rc) const;

 private:
  int m_dpi = 96;
};

// Drawing calls of the controls. hDC is the renderer of the paint in progress; a null hDC
// draws nothing. Colour rules (DuiLib's): a fill whose alpha byte is 0 draws nothing; frames,
// lines and text are drawn opaque whatever their alpha byte.
class CRenderEngine {
 public:
  static void DrawColor(HDC hDC, const RECT& rc, DWORD color);
  static void DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond, bool bVertical, int nSteps);
  static void DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle = PS_SOLID);
  static void DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize, DWORD dwPenColor,
                            int nStyle = PS_SOLID);
  // A line from (rc.left, rc.top) to (rc.right, rc.bottom).
  static void DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle = PS_SOLID);
  static void DrawEllipse(HDC hDC, const RECT& rc, DWORD color);
  static void DrawPie(HDC hDC, const RECT& rc, float startDeg, float sweepDeg, DWORD color);
  // Text in rc with the manager's font iFont (-1: default) and DT_* uStyle. With DT_CALCRECT
  // nothing is drawn and rc receives the size the text needs. Texts are drawn and measured as
  // written: DT_NOPREFIX is always added ("&" is no mnemonic prefix).
  static void DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText, DWORD dwTextColor,
                       int iFont, UINT uStyle);
  // Text with the small markup DuiLib texts may carry ({b}, {i}, {u}, {c #...}, {f n}, {a}, <...>
  // tags): the tags are removed and the plain text is drawn.
  static void DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText, DWORD dwTextColor,
                           RECT* pLinks, CDuiString* sLinks, int& nLinkRects, int iFont, UINT uStyle);
  static SIZE GetTextSize(HDC hDC, CPaintManagerUI* pManager, LPCTSTR pstrText, int iFont, UINT uStyle);

  // Draws a parsed image string into rcItem (rcPaint limits it). False when the picture cannot
  // be loaded; the caller then forgets the string.
  static bool DrawImage(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                        TDrawInfo& drawInfo);
  static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                              LPCTSTR pStrImage, LPCTSTR pStrModify = nullptr);
  // The tinted form: with bFlag non-zero the picture is coloured with dwColor, packed
  // red | blue << 8 | green << 16 as the device pages pass it, at alpha nAlpha (0..255).
  // bFlag 0 draws the picture untinted.
  static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                              LPCTSTR pStrImage, DWORD dwColor, int nAlpha, BYTE bFlag);
  static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                              LPCTSTR pStrImage, LPCTSTR pStrModify, DWORD dwColor, int nAlpha, BYTE bFlag);
  // Raw pixels into dest (screen views).
  static void DrawPixels(HDC hDC, const RECT& dest, const std::uint32_t* pixels, int width, int height, int stride);

  // Colour word of the device pages (red | blue << 8 | green << 16) as 0xFFRRGGBB.
  static DWORD LightWordToArgb(DWORD word);
  // Removes DuiLib text markup; the visible text.
  static CDuiString StripHtml(LPCTSTR text);

 private:
  static bool DrawImageInfo(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                            TDrawInfo& drawInfo, bool tint, DWORD tintArgb, int tintAlpha);
};

// Picture size from its file header (PNG, BMP, GIF, JPEG), without decoding; false when the
// file is missing or of another kind.
bool ReadImageFileSize(const std::wstring& path, SIZE* size);
// The same from a picture's bytes (the whole file, or as much of its start as holds the header:
// a JPEG's frame header may come after its metadata).
bool ReadImageSize(const unsigned char* bytes, std::size_t length, SIZE* size);

}  // namespace DuiLib
