// The renderer interface: every paint slot of every control draws through it.
//
// The control tree draws nothing itself. A paint pass hands each control an HDC, which here is
// the renderer of the window being painted; CRenderEngine's static calls forward to it. A
// backend supplies the renderer (a Cairo image surface for real windows, the recording renderer
// in headless runs). Nothing of Cairo or SDL appears here.
//
// Conventions:
// - Coordinates are window client pixels; a RECT is [left, right) x [top, bottom).
// - Colours are 0xAARRGGBB words and the renderer honours their alpha exactly. DuiLib's rules
//   for colours without alpha live in CRenderEngine, not here: a fill whose alpha is 0 is skipped
//   there, while frames, lines and text are drawn opaque whatever their alpha byte says.
// - Every call is clipped to the current clip (the paint rectangle at the start of a pass).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/wintypes.h"

namespace DuiLib {

class IRenderer;

// Text format flags (DrawText's DT_* bits as the skins' "textstyle" names them).
inline constexpr UINT DT_TOP = 0x00000000;
inline constexpr UINT DT_LEFT = 0x00000000;
inline constexpr UINT DT_CENTER = 0x00000001;
inline constexpr UINT DT_RIGHT = 0x00000002;
inline constexpr UINT DT_VCENTER = 0x00000004;
inline constexpr UINT DT_BOTTOM = 0x00000008;
inline constexpr UINT DT_WORDBREAK = 0x00000010;
inline constexpr UINT DT_SINGLELINE = 0x00000020;
inline constexpr UINT DT_EXPANDTABS = 0x00000040;
inline constexpr UINT DT_NOCLIP = 0x00000100;
inline constexpr UINT DT_CALCRECT = 0x00000400;
inline constexpr UINT DT_NOPREFIX = 0x00000800;
inline constexpr UINT DT_END_ELLIPSIS = 0x00008000;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;

// Line styles of DrawLine/FrameRect (GDI pen styles).
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;

// One font of a paint manager's font table.
struct FontSpec {
  std::wstring face;     // family name; empty: the renderer's default family
  int size = 12;         // pixel height, already DPI-scaled
  bool bold = false;
  bool underline = false;
  bool italic = false;
};

// How an image is drawn: the parsed form of a DuiLib image string, with the file already
// resolved to a full path (or a "res:" name the renderer's loader knows).
struct ImageDraw {
  std::wstring file;       // full path of the picture
  RECT dest{};             // where to draw, in window coordinates (already offset into the control)
  RECT source{};           // part of the picture; all zero: the whole picture
  RECT corner{};           // nine-grid borders kept unscaled (left, top, right, bottom widths)
  BYTE fade = 255;         // overall opacity
  bool hole = false;       // with corner: leave the middle out
  bool xtiled = false;     // tile instead of stretching
  bool ytiled = false;
  DWORD mask = 0;          // 0xAARRGGBB colour made transparent; 0: none
  // The program's tinted drawing: with tint set, the picture's pixels are coloured with
  // tintColor (0x00RRGGBB or 0xAARRGGBB; alpha ignored) at tintAlpha (0..255) keeping the
  // picture's own alpha as a mask. tint false draws the picture as it is.
  bool tint = false;
  DWORD tintColor = 0;
  int tintAlpha = 0;
};

class IRenderer {
 public:
  virtual ~IRenderer() = default;

  // Fills rc with colour (alpha-blended).
  virtual void FillRect(const RECT& rc, DWORD color) = 0;
  // A frame of width pixels drawn inside rc; style is a PS_* value.
  virtual void FrameRect(const RECT& rc, int width, DWORD color, int style = PS_SOLID) = 0;
  // A rounded frame (DuiLib's "borderround"): corner radii rx, ry.
  virtual void FrameRoundRect(const RECT& rc, int width, int rx, int ry, DWORD color) = 0;
  // A line from (x1, y1) to (x2, y2).
  virtual void DrawLine(int x1, int y1, int x2, int y2, int width, DWORD color, int style = PS_SOLID) = 0;
  // Anti-aliased ellipse inscribed in box: filled, or its outline of width pixels.
  virtual void FillEllipse(const RECT& box, DWORD color) = 0;
  virtual void FrameEllipse(const RECT& box, int width, DWORD color) = 0;
  // Anti-aliased pie slice of the ellipse inscribed in box, angles in degrees, clockwise from
  // the 3 o'clock direction as GDI+ counts them; sweep 360 is the whole ellipse.
  virtual void FillPie(const RECT& box, float startDeg, float sweepDeg, DWORD color) = 0;

  // Text inside rc with the given font (fontIndex is the manager's table index the font came
  // from, -1 for the default font; recorded for tests) and DT_* format.
  virtual void DrawText(const RECT& rc, std::wstring_view text, DWORD color, int fontIndex,
                        const FontSpec& font, UINT format) = 0;
  // Size the text takes with that font: single line, or wrapped at maxWidth with DT_WORDBREAK.
  virtual SIZE MeasureText(std::wstring_view text, const FontSpec& font, UINT format, int maxWidth) = 0;

  // Draws an image; false when the picture cannot be loaded (the caller then forgets the
  // string, as DuiLib does with a broken image).
  virtual bool DrawImage(const ImageDraw& image) = 0;
  // Size of a picture, loading and caching it; false when it cannot be loaded.
  virtual bool GetImageSize(const std::wstring& file, SIZE* size) = 0;
  // Raw 32-bit pixels (0xAARRGGBB rows of `stride` words) scaled into dest: screen views.
  virtual void DrawPixels(const RECT& dest, const std::uint32_t* pixels, int width, int height, int stride) = 0;

  // Clip stack: PushClip intersects the current clip with rc (rounded when rx/ry are set);
  // PopClip restores the previous one. Pushes and pops pair up within one paint slot.
  virtual void PushClip(const RECT& rc, int rx = 0, int ry = 0) = 0;
  virtual void PopClip() = 0;

  // Layers: after PushLayer the drawing goes into a layer of its own (under the current clip);
  // PopLayer puts that drawing down at the opacity given (0..255) and drawing goes on below.
  // Layers nest with clips: a layer pushed inside a clip is popped before it.
  virtual void PushLayer() = 0;
  virtual void PopLayer(BYTE opacity) = 0;
};

}  // namespace DuiLib

// The paint slots receive the renderer as their device context. (Repeating this alias with the
// same type elsewhere is harmless.)
using HDC = DuiLib::IRenderer*;
