/*
 * Draws shapes, text and pictures into an ARGB32 image surface that keeps its pixels between
 * passes. BeginPass opens a context clipped to the repaint area, the drawing calls share it
 * through Context(), and EndPass destroys it and flushes the surface. Clips and layers nest, and
 * m_open records their order so that a pop acts only on a matching push. Text passes through
 * Prepare and LayoutLines and is then cut into runs by font face; drawing and measuring share
 * these steps so that their sizes agree. Pictures come from the m_pictures cache and are drawn
 * whole or in up to nine parts.
 */
#include "platform/dui/cairo/cairo_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/dui/cairo/cairo_fonts.h"
#include "platform/dui/dxres.h"
#include "platform/dui/window_backend.h"
#include "platform/win/winshell.h"

namespace platform::dui {

using DuiLib::FontSpec;
using DuiLib::ImageDraw;

namespace {

constexpr double kPi = 3.14159265358979323846;

int RectWidth(const RECT& rc) { return rc.right - rc.left; }
int RectHeight(const RECT& rc) { return rc.bottom - rc.top; }
// Inverted rectangles count as empty too, so width and height are positive wherever this returned
// false.
bool IsEmpty(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }

// Length in bytes of the UTF-8 sequence that starts with byte c.
std::size_t Utf8Length(unsigned char c) {
  // Judges by the first byte alone: 0xE4 gives 3. A stray continuation byte counts as 1, so loops
  // that step by this length always advance, but a truncated sequence can carry them past the end
  // of the string.
  if (c < 0x80) return 1;
  if ((c >> 5) == 0x6) return 2;
  if ((c >> 4) == 0xE) return 3;
  if ((c >> 3) == 0x1E) return 4;
  return 1;
}

// Cuts s after whole characters only.
std::string Utf8Prefix(const std::string& s, std::size_t chars) {
  std::size_t at = 0;
  while (chars-- > 0 && at < s.size()) at += Utf8Length(static_cast<unsigned char>(s[at]));
  // A truncated last character may have moved at beyond the end.
  return s.substr(0, std::min(at, s.size()));
}

// Steps exactly as Utf8Prefix does, so a prefix of Utf8Count(s) characters is the whole of s.
std::size_t Utf8Count(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < s.size(); at += Utf8Length(static_cast<unsigned char>(s[at]))) ++n;
  return n;
}

// GDI's text preparation: "&x" shows x and "&&" shows "&" unless DT_NOPREFIX; tabs are spaces;
// a single line shows line breaks as spaces.
std::wstring Prepare(std::wstring_view text, UINT format) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    // "A&&B &C" becomes "A&B C", and a lone "&" at the end is dropped. The character after the "&"
    // still goes through the tab and line break rules below.
    if (c == L'&' && !(format & DuiLib::DT_NOPREFIX)) {
      if (i + 1 < text.size()) c = text[++i];
      else continue;
    }
    if (c == L'\t') {
      // An expanded tab is a fixed eight spaces, not a jump to the next tab stop.
      out.append((format & DuiLib::DT_EXPANDTABS) ? 8 : 1, L' ');
      continue;
    }
    // Dropped so that a CR LF pair makes one line break.
    if (c == L'\r') continue;
    if (c == L'\n' && (format & DuiLib::DT_SINGLELINE)) c = L' ';
    out.push_back(c);
  }
  return out;
}

}  // namespace

CCairoRenderer::CCairoRenderer() {
  m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  m_width = m_height = 1;
  // Measuring has a surface and context of its own, so it works outside a pass and leaves the clip
  // and state of a running one alone.
  m_measureSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  m_measure = cairo_create(m_measureSurface);
  ApplyTextOptions(m_measure);
}

CCairoRenderer::~CCairoRenderer() {
  if (m_cr) cairo_destroy(m_cr);
  cairo_destroy(m_measure);
  cairo_surface_destroy(m_measureSurface);
  cairo_surface_destroy(m_surface);
}

bool CCairoRenderer::Resize(int width, int height) {
  // Sizes of zero or less become 1, so there is always a surface to draw on.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == m_width && height == m_height) return true;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // On failure the old surface, its size and any open context stay in use.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  // Old pixels are copied unblended, alpha included, to the top left corner; any area added by
  // growing stays transparent.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, m_surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // The open context still draws on the old surface. Its saved states go with it, so m_open has to
  // be emptied as well, or a later PopClip would restore a state that the new context never saved.
  if (m_cr) {
    cairo_destroy(m_cr);
    m_cr = nullptr;
    m_open.clear();
  }
  cairo_surface_destroy(m_surface);
  m_surface = surface;
  m_width = width;
  m_height = height;
  return true;
}

DWORD CCairoRenderer::PixelAt(int x, int y) const { return SurfacePixel(m_surface, x, y); }

// Creates the context on first use, so drawing outside a pass also works, but without the clip
// that BeginPass sets. Each new context needs the text options again, because they belong to the
// context and not to the surface.
cairo_t* CCairoRenderer::Context() {
  if (!m_cr) {
    m_cr = cairo_create(m_surface);
    ApplyTextOptions(m_cr);
  }
  return m_cr;
}

void CCairoRenderer::BeginPass(const RECT& rcPaint) {
  // Starting from a new context discards clips and layers left open by an earlier pass.
  if (m_cr) cairo_destroy(m_cr);
  m_cr = nullptr;
  m_open.clear();
  cairo_t* cr = Context();
  cairo_rectangle(cr, rcPaint.left, rcPaint.top, RectWidth(rcPaint), RectHeight(rcPaint));
  // Set before any PushClip saves the state, so each PopClip returns to a clip that still lies
  // within the repaint area.
  cairo_clip(cr);
}

void CCairoRenderer::EndPass() {
  if (m_cr) cairo_destroy(m_cr);
  m_cr = nullptr;
  m_open.clear();
  // Finishes pending drawing so that the surface's memory can be read directly.
  cairo_surface_flush(m_surface);
}

void CCairoRenderer::SetColor(cairo_t* cr, DWORD color) {
  // The colour is straight 0xAARRGGBB; Cairo does the premultiplying itself. An alpha byte of 0
  // therefore draws nothing.
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        (color >> 24) / 255.0);
}

void CCairoRenderer::FillRect(const RECT& rc, DWORD color) {
  if (IsEmpty(rc)) return;
  cairo_t* cr = Context();
  cairo_save(cr);
  SetColor(cr, color);
  cairo_rectangle(cr, rc.left, rc.top, RectWidth(rc), RectHeight(rc));
  cairo_fill(cr);
  cairo_restore(cr);
}

void CCairoRenderer::FrameRect(const RECT& rc, int width, DWORD color, int style) {
  if (IsEmpty(rc) || width <= 0) return;
  cairo_t* cr = Context();
  cairo_save(cr);
  SetColor(cr, color);
  if (style == DuiLib::PS_SOLID) {
    // Four bands inside rc: exact pixels, corners covered once.
    const int w = std::min(width, std::min(RectWidth(rc), RectHeight(rc)) / 2 + 1);
    // The four bands form one path with one fill, so a translucent colour is blended once.
    cairo_rectangle(cr, rc.left, rc.top, RectWidth(rc), w);
    cairo_rectangle(cr, rc.left, rc.bottom - w, RectWidth(rc), w);
    cairo_rectangle(cr, rc.left, rc.top + w, w, RectHeight(rc) - 2 * w);
    cairo_rectangle(cr, rc.right - w, rc.top + w, w, RectHeight(rc) - 2 * w);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  } else {
    // With a single entry Cairo uses the same length for dash and gap: at width 2 a dotted line
    // runs 2 on and 2 off, the other styles 6 on and 6 off.
    const double dash = style == DuiLib::PS_DOT ? width : 3.0 * width;
    cairo_set_dash(cr, &dash, 1, 0);
    cairo_set_line_width(cr, width);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // A stroke is centred on its path, so the path is moved in by half the width: with left = 10
    // and width 2 it runs at 11 and covers 10 to 12, inside rc.
    cairo_rectangle(cr, rc.left + width / 2.0, rc.top + width / 2.0, RectWidth(rc) - width, RectHeight(rc) - width);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

namespace {
void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
  // Radii above half a side would make neighbouring corners overlap.
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  // A scale of zero in the corner code would put the context into an error state, so square
  // corners take this way out.
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // One quarter ellipse per corner, drawn as a scaled unit circle.
  auto corner = [&](double cx, double cy, double from) {
    // Cairo keeps path points already transformed, so restoring the matrix leaves the arc in place
    // while a later stroke gets an even width.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + kPi / 2);
    cairo_restore(cr);
  };
  // Without this, a line would run from any earlier current point to the first corner.
  cairo_new_sub_path(cr);
  // Clockwise from the top right. Each arc is joined to the end of the one before by a straight
  // line, which makes the sides.
  corner(x + w - rx, y + ry, -kPi / 2);
  corner(x + w - rx, y + h - ry, 0);
  corner(x + rx, y + h - ry, kPi / 2);
  corner(x + rx, y + ry, kPi);
  cairo_close_path(cr);
}
}  // namespace

void CCairoRenderer::FrameRoundRect(const RECT& rc, int width, int rx, int ry, DWORD color) {
  if (IsEmpty(rc) || width <= 0) return;
  cairo_t* cr = Context();
  cairo_save(cr);
  SetColor(cr, color);
  cairo_set_line_width(cr, width);
  // DuiLib's radii are the ellipse's full width and height, as RoundRect takes them.
  RoundRectPath(cr, rc.left + width / 2.0, rc.top + width / 2.0, RectWidth(rc) - width, RectHeight(rc) - width,
                rx / 2.0, ry / 2.0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CCairoRenderer::DrawLine(int x1, int y1, int x2, int y2, int width, DWORD color, int style) {
  if (width <= 0) return;
  cairo_t* cr = Context();
  cairo_save(cr);
  SetColor(cr, color);
  cairo_set_line_width(cr, width);
  if (style != DuiLib::PS_SOLID) {
    const double dash = style == DuiLib::PS_DOT ? width : 3.0 * width;
    cairo_set_dash(cr, &dash, 1, 0);
  }
  if (x1 == x2 || y1 == y2) {
    // Axis-parallel lines cover whole pixels, the end point excluded as GDI draws them.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // An odd width is centred on the middle of a pixel: width 1 at y = 5 runs at 5.5 and fills row
    // 5. An even width is centred on a pixel edge: width 2 at y = 5 fills rows 4 and 5.
    const double off = (width % 2) ? 0.5 : 0.0;
    if (y1 == y2) {
      cairo_move_to(cr, x1, y1 + off);
      cairo_line_to(cr, x2, y2 + off);
    } else {
      cairo_move_to(cr, x1 + off, y1);
      cairo_line_to(cr, x2 + off, y2);
    }
  } else {
    // Slanted lines run from pixel centre to pixel centre and keep the context's normal smoothing.
    cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

namespace {
// Adds a scaled unit circle to the path. The matrix is restored before the caller strokes, so the
// outline of a flat ellipse is equally thick all round.
void EllipsePath(cairo_t* cr, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
}
}  // namespace

void CCairoRenderer::FillEllipse(const RECT& box, DWORD color) {
  if (IsEmpty(box)) return;
  cairo_t* cr = Context();
  cairo_save(cr);
  SetColor(cr, color);
  EllipsePath(cr, box.left, box.top, RectWidth(box), RectHeight(box));
  cairo_fill(cr);
  cairo_restore(cr);
}

void CCairoRenderer::FrameEllipse(const RECT& box, int width, DWORD color) {
  if (IsEmpty(box) || width <= 0) return;
  cairo_t* cr = Context();
  cairo_save(cr);
  SetColor(cr, color);
  cairo_set_line_width(cr, width);
  // Moved in by half the line width, so the outline stays inside the box.
  EllipsePath(cr, box.left + width / 2.0, box.top + width / 2.0, RectWidth(box) - width, RectHeight(box) - width);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CCairoRenderer::FillPie(const RECT& box, float startDeg, float sweepDeg, DWORD color) {
  if (IsEmpty(box) || sweepDeg == 0) return;
  // A full turn or more has no straight edges, so it is drawn as a plain ellipse.
  if (std::fabs(sweepDeg) >= 360) {
    FillEllipse(box, color);
    return;
  }
  cairo_t* cr = Context();
  cairo_save(cr);
  SetColor(cr, color);
  cairo_translate(cr, box.left + RectWidth(box) / 2.0, box.top + RectHeight(box) / 2.0);
  cairo_scale(cr, RectWidth(box) / 2.0, RectHeight(box) / 2.0);
  // With y pointing down, Cairo's positive angles run clockwise, as GDI+'s do.
  const double a1 = startDeg * kPi / 180, a2 = (startDeg + sweepDeg) * kPi / 180;
  // Starting at the centre gives the first straight edge; closing the path gives the second.
  cairo_move_to(cr, 0, 0);
  // cairo_arc adds full turns until the end angle is not below the start. A sweep of -90 from 0
  // would thus become 270 degrees the other way, which is why negative sweeps use the other call.
  if (sweepDeg > 0) cairo_arc(cr, 0, 0, 1, a1, a2);
  else cairo_arc_negative(cr, 0, 0, 1, a1, a2);
  cairo_close_path(cr);
  cairo_restore(cr);  // restores the matrix; the path stays, the colour is set again below
  SetColor(cr, color);
  cairo_fill(cr);
}

namespace {
// The font folders and files the program gave the UI layer (IDirectXResouceManager) become
// application fonts the first time text is drawn or measured after they were given.
void SyncApplicationFonts() {
  // The counters are shared by all renderers because the font library is too. They say how much of
  // each list was already passed on: with 2 folders known and 3 in the list, only index 2 is
  // added. An entry that fails to load is counted as well and not tried again.
  static std::mutex mutex;
  static std::size_t folders = 0, files = 0;
  auto* resources = DuiLib::IDirectXResouceManager::GetInstance();
  std::lock_guard lock(mutex);
  const auto& folderList = resources->GetFontFolders();
  const auto& fileList = resources->GetFontFiles();
  folders = std::min(folders, folderList.size());  // a Release starts the lists anew
  files = std::min(files, fileList.size());
  for (; folders < folderList.size(); ++folders) {
    CFontLibrary::Instance().AddFontFolder(ToUtf8(folderList[folders].GetData()));
  }
  for (; files < fileList.size(); ++files) CFontLibrary::Instance().AddFontFile(ToUtf8(fileList[files].GetData()));
}
}  // namespace

// Has to run before Runs, TextWidth or ShowText, which work from the family, style and face
// remembered here. The face belongs to the font library, so it is never released by the renderer.
void CCairoRenderer::SelectFont(cairo_t* cr, const FontSpec& font) {
  // Comes before the lookup, so that a font given just now can already be matched.
  SyncApplicationFonts();
  m_family = ToUtf8(font.face);
  m_bold = font.bold;
  m_italic = font.italic;
  m_face = CFontLibrary::Instance().Face(m_family, font.bold, font.italic);
  cairo_set_font_face(cr, m_face);
  // A size of zero or less falls back to 12.
  cairo_set_font_size(cr, font.size > 0 ? font.size : 12);
}

std::vector<FaceRun> CCairoRenderer::Runs(const std::string& s) {
  return CFontLibrary::Instance().Runs(m_family, m_bold, m_italic, s);
}

// Adds up the advances of the runs, not the inked width, so spaces at the end count. Each foreign
// face is swapped out again, leaving the context with m_face as SelectFont set it.
double CCairoRenderer::TextWidth(cairo_t* cr, const std::string& s) {
  double width = 0;
  for (const FaceRun& run : Runs(s)) {
    if (run.face != m_face) cairo_set_font_face(cr, run.face);
    cairo_text_extents_t e;
    cairo_text_extents(cr, run.text.c_str(), &e);
    width += e.x_advance;
    if (run.face != m_face) cairo_set_font_face(cr, m_face);
  }
  return width;
}

void CCairoRenderer::ShowText(cairo_t* cr, double x, double baseline, const std::string& s) {
  // Each run starts where the one before it ended by TextWidth's measure, so a text is drawn
  // exactly as wide as it was measured.
  for (const FaceRun& run : Runs(s)) {
    if (run.face != m_face) cairo_set_font_face(cr, run.face);
    cairo_text_extents_t e;
    cairo_text_extents(cr, run.text.c_str(), &e);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, run.text.c_str());
    x += e.x_advance;
    if (run.face != m_face) cairo_set_font_face(cr, m_face);
  }
}

// Splits at line breaks first, then fills each line with as many words as fit. An empty text still
// gives one empty line, and a final line break gives an empty last one, so both take up height
// when measured.
std::vector<std::string> CCairoRenderer::LayoutLines(cairo_t* cr, const std::string& text, UINT format,
                                                     int maxWidth) {
  std::vector<std::string> paragraphs;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    paragraphs.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // Without a positive width there is nothing to wrap against, so the paragraphs are returned as
  // they are.
  const bool wrap = (format & DuiLib::DT_WORDBREAK) && !(format & DuiLib::DT_SINGLELINE) && maxWidth > 0;
  if (!wrap) return paragraphs;
  std::vector<std::string> lines;
  for (const std::string& para : paragraphs) {
    std::string line;
    std::size_t at = 0;
    if (para.empty()) lines.emplace_back();
    while (at < para.size()) {
      // Next word with its leading spaces; a character of a script without spaces is a word.
      std::size_t end = at;
      while (end < para.size() && para[end] == ' ') ++end;
      // Bytes from 0xE0 up start three- and four-byte characters, such as Chinese ones, and a line
      // may break beside each of these. Two-byte characters, such as accented Latin or Cyrillic,
      // stay inside their word.
      if (end < para.size() && static_cast<unsigned char>(para[end]) >= 0xE0) {
        end += Utf8Length(static_cast<unsigned char>(para[end]));
      } else {
        while (end < para.size() && para[end] != ' ' && static_cast<unsigned char>(para[end]) < 0xE0) {
          end += Utf8Length(static_cast<unsigned char>(para[end]));
        }
      }
      // Guards against a character cut off at the end of the text.
      end = std::min(end, para.size());
      std::string word = para.substr(at, end - at);
      at = end;
      // An empty line accepts its word whatever the width; otherwise a word that is too wide would
      // only push out empty lines.
      if (TextWidth(cr, line + word) <= maxWidth || line.empty()) {
        line += word;
        // A single word wider than the line is broken between characters.
        while (TextWidth(cr, line) > maxWidth && Utf8Count(line) > 1) {
          // At least one character is taken per round, so the loop ends even when maxWidth is
          // narrower than a character. With characters 10 wide and maxWidth 25, "abcde" is cut
          // into "ab", "cd" and "e".
          std::size_t fit = 1;
          while (fit + 1 < Utf8Count(line) && TextWidth(cr, Utf8Prefix(line, fit + 1)) <= maxWidth) ++fit;
          std::string head = Utf8Prefix(line, fit);
          lines.push_back(head);
          line = line.substr(head.size());
        }
      } else {
        lines.push_back(line);
        // Spaces at the break are dropped so that the new line starts flush; a piece made of
        // spaces alone leaves it empty.
        const std::size_t firstNonSpace = word.find_first_not_of(' ');
        line = firstNonSpace == std::string::npos ? std::string() : word.substr(firstNonSpace);
      }
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void CCairoRenderer::DrawText(const RECT& rc, std::wstring_view text, DWORD color, int /*fontIndex*/,
                              const FontSpec& font, UINT format) {
  // DT_CALCRECT asks for a size only, so nothing may be painted.
  if (text.empty() || (format & DuiLib::DT_CALCRECT)) return;
  cairo_t* cr = Context();
  // Covers the font, clip and colour set below, so the caller's state returns at the end.
  cairo_save(cr);
  SelectFont(cr, font);
  if (!(format & DuiLib::DT_NOCLIP)) {
    cairo_rectangle(cr, rc.left, rc.top, RectWidth(rc), RectHeight(rc));
    cairo_clip(cr);
  }
  std::vector<std::string> lines = LayoutLines(cr, ToUtf8(Prepare(text, format)), format, RectWidth(rc));
  // All three flags shorten a line at its end, path and word variants included.
  if (format & (DuiLib::DT_END_ELLIPSIS | DuiLib::DT_WORD_ELLIPSIS | DuiLib::DT_PATH_ELLIPSIS)) {
    for (std::string& line : lines) {
      if (TextWidth(cr, line) <= RectWidth(rc)) continue;
      // Characters are taken off until the rest and the dots fit: with characters 10 wide, dots 5
      // wide and 50 available, "abcdefg" keeps three, 30 + 15 = 45. If nothing fits, the dots
      // alone remain.
      std::size_t n = Utf8Count(line);
      while (n > 0 && TextWidth(cr, Utf8Prefix(line, n) + "...") > RectWidth(rc)) --n;
      line = Utf8Prefix(line, n) + "...";
    }
  }
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  // Rounded up so that lines advance by whole pixels: 14.2 + 3.9 gives 19, and three lines give a
  // block of 57. MeasureText uses the same formula, and the two have to stay equal for measured
  // boxes to fit.
  const double lineHeight = std::ceil(fe.ascent + fe.descent);
  const double block = lineHeight * static_cast<double>(lines.size());
  double top = rc.top;
  // A block taller than rc starts above it and sticks out at both ends: 57 in a height of 20 moves
  // the top by -19.
  if (format & DuiLib::DT_VCENTER) top = rc.top + std::floor((RectHeight(rc) - block) / 2);
  else if (format & DuiLib::DT_BOTTOM) top = rc.bottom - block;
  // The alpha byte is overridden, so text is opaque even when its colour is given as 0x00RRGGBB.
  SetColor(cr, color | 0xFF000000);
  for (const std::string& line : lines) {
    const double w = TextWidth(cr, line);
    double x = rc.left;
    if (format & DuiLib::DT_CENTER) x = rc.left + std::floor((RectWidth(rc) - w) / 2);
    else if (format & DuiLib::DT_RIGHT) x = rc.right - std::ceil(w);
    const double baseline = top + std::round(fe.ascent);
    ShowText(cr, x, baseline, line);
    if (font.underline && !line.empty()) {
      // At least one pixel, and thicker with size: 12 gives 1, 28 gives 2. The line starts one
      // thickness below the baseline.
      const double thickness = std::max(1.0, std::round(font.size / 14.0));
      cairo_rectangle(cr, x, baseline + thickness, std::ceil(w), thickness);
      cairo_fill(cr);
    }
    top += lineHeight;
  }
  cairo_restore(cr);
}

// Lays the text out as DrawText does, but on the measuring context. The result is the widest line
// rounded up by the height of all lines; shortening with dots is not applied, so the width is that
// of the full text.
SIZE CCairoRenderer::MeasureText(std::wstring_view text, const FontSpec& font, UINT format, int maxWidth) {
  cairo_t* cr = m_measure;
  cairo_save(cr);
  SelectFont(cr, font);
  std::vector<std::string> lines = LayoutLines(cr, ToUtf8(Prepare(text, format)), format, maxWidth);
  // Read before the restore, which takes the selected font away again.
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  double width = 0;
  for (const std::string& line : lines) width = std::max(width, TextWidth(cr, line));
  cairo_restore(cr);
  SIZE size;
  size.cx = static_cast<LONG>(std::ceil(width));
  size.cy = static_cast<LONG>(std::ceil(fe.ascent + fe.descent) * static_cast<double>(lines.size()));
  return size;
}

void CCairoRenderer::DrawPicturePart(cairo_t* cr, cairo_surface_t* picture, const RECT& src, const RECT& dst,
                                     bool xtiled, bool ytiled, const ImageDraw& image) {
  if (IsEmpty(src) || IsEmpty(dst)) return;
  // A part that reaches outside the picture would make Cairo read outside its pixels.
  if (src.left < 0 || src.top < 0 || src.right > cairo_image_surface_get_width(picture) ||
      src.bottom > cairo_image_surface_get_height(picture))
    return;
  // Limits the pattern to the source part: filtering cannot pick up pixels from neighbouring
  // parts, and tiling repeats this part only.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(picture, src.left, src.top, RectWidth(src), RectHeight(src));
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
  // A pattern matrix leads from destination to source, so the ratio is source over destination: 10
  // pixels stretched to 40 give 0.25, and the point 20 right of dst.left reads source position 5.
  const double sx = xtiled ? 1.0 : static_cast<double>(RectWidth(src)) / RectWidth(dst);
  const double sy = ytiled ? 1.0 : static_cast<double>(RectHeight(src)) / RectHeight(dst);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, sx, sy);
  // This move is applied before the scaling, so dst's top left corner maps to the part's origin.
  cairo_matrix_translate(&m, -dst.left, -dst.top);
  cairo_pattern_set_matrix(pattern, &m);
  // Padding repeats the edge pixels, so a stretched part does not fade out at its border.
  cairo_pattern_set_extend(pattern, (xtiled || ytiled) ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  // Unscaled parts copy pixels exactly; scaled ones are filtered.
  cairo_pattern_set_filter(pattern, (sx == 1.0 && sy == 1.0) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_save(cr);
  cairo_rectangle(cr, dst.left, dst.top, RectWidth(dst), RectHeight(dst));
  cairo_clip(cr);
  const double fade = image.fade / 255.0;
  // With a tint the picture serves as a stencil: its alpha decides where the tint colour goes, and
  // its own colours are not used. The tint's alpha and the fade multiply.
  if (image.tint) {
    const DWORD c = image.tintColor;
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          std::clamp(image.tintAlpha, 0, 255) / 255.0 * fade);
    cairo_mask(cr, pattern);
  } else {
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, fade);
  }
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(part);
}

// Returns false only when the picture cannot be loaded; an image with nothing to show still counts
// as drawn.
bool CCairoRenderer::DrawImage(const ImageDraw& image) {
  std::shared_ptr<CPicture> picture = m_pictures.Get(ToUtf8(image.file), image.mask);
  if (!picture) return false;
  const int pw = picture->Width(), ph = picture->Height();
  RECT src = image.source;
  // An empty source rectangle stands for the whole picture.
  if (IsEmpty(src)) src = RECT{0, 0, pw, ph};
  // The destination is not reduced along with the source, so what is left after clamping is
  // stretched over all of it.
  src.left = std::clamp<LONG>(src.left, 0, pw);
  src.right = std::clamp<LONG>(src.right, 0, pw);
  src.top = std::clamp<LONG>(src.top, 0, ph);
  src.bottom = std::clamp<LONG>(src.bottom, 0, ph);
  const RECT& dst = image.dest;
  if (IsEmpty(src) || IsEmpty(dst) || image.fade == 0) return true;
  cairo_t* cr = Context();
  cairo_surface_t* s = picture->Surface();
  if (image.corner.left == 0 && image.corner.top == 0 && image.corner.right == 0 && image.corner.bottom == 0) {
    DrawPicturePart(cr, s, src, dst, image.xtiled, image.ytiled, image);
    return true;
  }
  // The borders are clipped to the source part (a skin may give corners larger than its
  // picture), so every part lies inside the picture.
  RECT c;
  // The left border is served first and the right gets what remains: with a source 10 wide,
  // borders of 8 and 5 become 8 and 2. Top and bottom work the same way.
  c.left = std::clamp<LONG>(image.corner.left, 0, RectWidth(src));
  c.right = std::clamp<LONG>(image.corner.right, 0, RectWidth(src) - c.left);
  c.top = std::clamp<LONG>(image.corner.top, 0, RectHeight(src));
  c.bottom = std::clamp<LONG>(image.corner.bottom, 0, RectHeight(src) - c.top);
  // Nine parts: corners unscaled, edges stretched along one axis, the middle both ways. Borders
  // wider than the destination overlap there and are cut at its edges: what fits is drawn.
  const LONG sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
  const LONG sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
  const LONG dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
  const LONG dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
  cairo_save(cr);
  cairo_rectangle(cr, dst.left, dst.top, RectWidth(dst), RectHeight(dst));
  cairo_clip(cr);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1 && image.hole) continue;
      // Tiling applies across the middle column and down the middle row, so corners are never
      // tiled. Parts without area are skipped by the callee.
      DrawPicturePart(cr, s, RECT{sx[col], sy[row], sx[col + 1], sy[row + 1]},
                      RECT{dx[col], dy[row], dx[col + 1], dy[row + 1]}, col == 1 && image.xtiled,
                      row == 1 && image.ytiled, image);
    }
  }
  cairo_restore(cr);
  return true;
}

bool CCairoRenderer::GetImageSize(const std::wstring& file, SIZE* size) {
  // Looks under mask 0, so a picture drawn with a mask is loaded separately for its size.
  std::shared_ptr<CPicture> picture = m_pictures.Get(ToUtf8(file), 0);
  if (!picture) return false;
  if (size) {
    size->cx = picture->Width();
    size->cy = picture->Height();
  }
  return true;
}

void CCairoRenderer::DrawPixels(const RECT& dest, const std::uint32_t* pixels, int width, int height, int stride) {
  // Stride counts pixels, not bytes, and must cover at least one row.
  if (!pixels || width <= 0 || height <= 0 || stride < width || IsEmpty(dest)) return;
  cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(tmp) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(tmp);
    return;
  }
  cairo_surface_flush(tmp);
  unsigned char* data = cairo_image_surface_get_data(tmp);
  const int tmpStride = cairo_image_surface_get_stride(tmp);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * stride + x];
      const std::uint32_t a = p >> 24;
      // The input is straight colour while Cairo wants it premultiplied: a channel of 200 at alpha
      // 128 becomes (25600 + 127) / 255 = 100.
      const std::uint32_t q = (a << 24) | ((((p >> 16) & 0xFF) * a + 127) / 255 << 16) |
                              ((((p >> 8) & 0xFF) * a + 127) / 255 << 8) | (((p & 0xFF) * a + 127) / 255);
      std::memcpy(data + y * tmpStride + x * 4, &q, 4);
    }
  }
  cairo_surface_mark_dirty(tmp);
  cairo_t* cr = Context();
  cairo_save(cr);
  cairo_rectangle(cr, dest.left, dest.top, RectWidth(dest), RectHeight(dest));
  cairo_clip(cr);
  // Moving before scaling keeps the offset in surface pixels.
  cairo_translate(cr, dest.left, dest.top);
  cairo_scale(cr, static_cast<double>(RectWidth(dest)) / width, static_cast<double>(RectHeight(dest)) / height);
  cairo_set_source_surface(cr, tmp, 0, 0);
  // The filter belongs to the source pattern, so it can only be set once the source is. Enlarged
  // pixels keep hard edges.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(tmp);
}

// Narrows the current clip, so nested clips intersect. The state saved here is the one PopClip
// restores, and each push needs its pop in reverse order. An inverted rectangle counts as
// zero-sized and hides all drawing until the pop.
void CCairoRenderer::PushClip(const RECT& rc, int rx, int ry) {
  cairo_t* cr = Context();
  cairo_save(cr);
  m_open.push_back(Open::kClip);
  RoundRectPath(cr, rc.left, rc.top, std::max(0, RectWidth(rc)), std::max(0, RectHeight(rc)), rx / 2.0, ry / 2.0);
  cairo_clip(cr);
}

void CCairoRenderer::PopClip() {
  // A pop without a matching push on top is ignored, as happens when Resize dropped the context in
  // between; restoring anyway would unbalance Cairo's own stack.
  if (m_open.empty() || m_open.back() != Open::kClip || !m_cr) return;
  m_open.pop_back();
  cairo_restore(m_cr);
}

void CCairoRenderer::PushLayer() {
  // The group's surface covers the current clip's extents only.
  cairo_push_group(Context());
  m_open.push_back(Open::kLayer);
}

void CCairoRenderer::PopLayer(BYTE opacity) {
  if (m_open.empty() || m_open.back() != Open::kLayer || !m_cr) return;
  m_open.pop_back();
  cairo_pop_group_to_source(m_cr);
  // The group is blended as one picture, so shapes that overlap inside it do not show through each
  // other at reduced opacity.
  cairo_paint_with_alpha(m_cr, opacity / 255.0);
  // The group became the source: drop it so that the next drawing sets its own.
  cairo_set_source_rgb(m_cr, 0, 0, 0);
}

bool WriteSurfacePng(cairo_surface_t* surface, const std::string& path) {
  if (!surface) return false;
  cairo_surface_flush(surface);
  return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool WriteScreenshotPng(const CCairoRenderer& renderer, const std::string& path) {
  return WriteSurfacePng(renderer.Surface(), path);
}

bool WriteWindowScreenshot(HWND hwnd, const std::string& path) {
  // A window without a renderer, or with one of another type, gives null here and false as the
  // result.
  auto* renderer = dynamic_cast<CCairoRenderer*>(DuiLib::GetWindowBackend().GetRenderer(hwnd));
  return renderer && WriteScreenshotPng(*renderer, path);
}

}  // namespace platform::dui
