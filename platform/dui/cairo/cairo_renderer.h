// The renderer of real pixels: DuiLib's drawing calls over a Cairo ARGB32 image surface.
//
// One renderer belongs to one window (one paint manager): it owns the window's surface and the
// window's picture cache, so every picture is decoded once per window. A paint pass is
// BeginPass(rcPaint) ... EndPass(); drawing outside a pass draws on the whole surface.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "platform/dui/cairo/cairo_fonts.h"
#include "platform/dui/cairo/cairo_images.h"
#include "platform/dui/renderer.h"

namespace platform::dui {

class CCairoRenderer : public DuiLib::IRenderer {
 public:
  CCairoRenderer();
  ~CCairoRenderer() override;
  CCairoRenderer(const CCairoRenderer&) = delete;
  CCairoRenderer& operator=(const CCairoRenderer&) = delete;

  // Makes the surface width x height. The old pixels are kept where the sizes overlap; new
  // pixels are transparent black. False for a size Cairo cannot allocate (the old surface stays).
  bool Resize(int width, int height);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // The surface (never null); valid until the next Resize.
  cairo_surface_t* Surface() const { return m_surface; }
  // The surface's pixel at (x, y) as straight 0xAARRGGBB; 0 outside.
  DWORD PixelAt(int x, int y) const;

  // A paint pass: the clip is rcPaint until EndPass; pushes left unpopped are dropped.
  void BeginPass(const RECT& rcPaint);
  void EndPass();

  CPictureCache& Pictures() { return m_pictures; }

  // DuiLib::IRenderer
  void FillRect(const RECT& rc, DWORD color) override;
  void FrameRect(const RECT& rc, int width, DWORD color, int style) override;
  void FrameRoundRect(const RECT& rc, int width, int rx, int ry, DWORD color) override;
  void DrawLine(int x1, int y1, int x2, int y2, int width, DWORD color, int style) override;
  void FillEllipse(const RECT& box, DWORD color) override;
  void FrameEllipse(const RECT& box, int width, DWORD color) override;
  void FillPie(const RECT& box, float startDeg, float sweepDeg, DWORD color) override;
  void DrawText(const RECT& rc, std::wstring_view text, DWORD color, int fontIndex, const DuiLib::FontSpec& font,
                UINT format) override;
  SIZE MeasureText(std::wstring_view text, const DuiLib::FontSpec& font, UINT format, int maxWidth) override;
  bool DrawImage(const DuiLib::ImageDraw& image) override;
  bool GetImageSize(const std::wstring& file, SIZE* size) override;
  void DrawPixels(const RECT& dest, const std::uint32_t* pixels, int width, int height, int stride) override;
  void PushClip(const RECT& rc, int rx, int ry) override;
  void PopClip() override;
  void PushLayer() override;
  void PopLayer(BYTE opacity) override;

 private:
  // What is open on m_cr, innermost last: a clip (a saved state) or a layer (a group).
  enum class Open : unsigned char { kClip, kLayer };

  cairo_t* Context();
  void SetColor(cairo_t* cr, DWORD color);
  // Sets the font's own face and size on cr; the text calls below then use that font.
  void SelectFont(cairo_t* cr, const DuiLib::FontSpec& font);
  // The selected font's runs of s (a face for each part; cairo_fonts.h).
  std::vector<FaceRun> Runs(const std::string& s);
  // Advance of s with the selected font, each run measured with its face.
  double TextWidth(cairo_t* cr, const std::string& s);
  // Draws s from (x, baseline), run after run.
  void ShowText(cairo_t* cr, double x, double baseline, const std::string& s);
  // Lines of text as they are laid out into maxWidth (maxWidth <= 0: no wrapping).
  std::vector<std::string> LayoutLines(cairo_t* cr, const std::string& text, UINT format, int maxWidth);
  void DrawPicturePart(cairo_t* cr, cairo_surface_t* picture, const RECT& src, const RECT& dst, bool xtiled,
                       bool ytiled, const DuiLib::ImageDraw& image);

  cairo_surface_t* m_surface = nullptr;
  int m_width = 0;
  int m_height = 0;
  cairo_t* m_cr = nullptr;       // context of the current pass, or of drawing outside a pass
  std::vector<Open> m_open;      // clips and layers open on m_cr; a pass ends them all
  cairo_surface_t* m_measureSurface = nullptr;
  cairo_t* m_measure = nullptr;  // context for measuring text outside any pass
  // The font SelectFont set last: its request and its own face.
  std::string m_family;
  bool m_bold = false;
  bool m_italic = false;
  cairo_font_face_t* m_face = nullptr;
  CPictureCache m_pictures;
};

// Writes a surface as a PNG file (UTF-8 path); false when it cannot be written.
bool WriteSurfacePng(cairo_surface_t* surface, const std::string& path);
// The same for a renderer's whole surface: the screenshot of a window.
bool WriteScreenshotPng(const CCairoRenderer& renderer, const std::string& path);
// The screenshot of a window of the installed window backend, when that backend paints with
// Cairo renderers (false otherwise, e.g. headless): what end-to-end checks look at.
bool WriteWindowScreenshot(HWND hwnd, const std::string& path);

}  // namespace platform::dui
