#include "platform/dui/cairo/cairo_fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <tuple>
#include <vector>

namespace platform::dui {

struct CFontLibrary::Impl {
  FcConfig* config = nullptr;
  std::map<std::tuple<std::string, bool, bool>, cairo_font_face_t*> faces;
  // Faces dropped from the cache when fonts were added; a caller may still be drawing with one.
  std::vector<cairo_font_face_t*> retired;
};

CFontLibrary& CFontLibrary::Instance() {
  static CFontLibrary library;
  return library;
}

CFontLibrary::CFontLibrary() : m_impl(new Impl) {
  m_impl->config = FcInitLoadConfigAndFonts();
}

CFontLibrary::~CFontLibrary() {
  for (auto& [key, face] : m_impl->faces) cairo_font_face_destroy(face);
  for (cairo_font_face_t* face : m_impl->retired) cairo_font_face_destroy(face);
  if (m_impl->config) FcConfigDestroy(m_impl->config);
  delete m_impl;
}

bool CFontLibrary::AddFontFile(const std::string& path) {
  std::lock_guard lock(m_mutex);
  if (!m_impl->config) return false;
  return FcConfigAppFontAddFile(m_impl->config, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
}

bool CFontLibrary::AddFontFolder(const std::string& folder) {
  std::lock_guard lock(m_mutex);
  if (!m_impl->config) return false;
  FcFontSet* before = FcConfigGetFonts(m_impl->config, FcSetApplication);
  const int countBefore = before ? before->nfont : 0;
  if (FcConfigAppFontAddDir(m_impl->config, reinterpret_cast<const FcChar8*>(folder.c_str())) != FcTrue) {
    return false;
  }
  FcFontSet* after = FcConfigGetFonts(m_impl->config, FcSetApplication);
  // Faces matched before the folder came may now have a better match.
  for (auto& [key, face] : m_impl->faces) m_impl->retired.push_back(face);
  m_impl->faces.clear();
  return after && after->nfont > countBefore;
}

namespace {

FcPattern* Match(FcConfig* config, const std::string& family, bool bold, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // A second family: fontconfig takes it when the first is installed nowhere.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFallbackFontFamily));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

}  // namespace

cairo_font_face_t* CFontLibrary::Face(const std::string& family, bool bold, bool italic) {
  std::lock_guard lock(m_mutex);
  auto key = std::make_tuple(family, bold, italic);
  auto it = m_impl->faces.find(key);
  if (it != m_impl->faces.end()) return it->second;
  cairo_font_face_t* face = nullptr;
  if (m_impl->config) {
    if (FcPattern* match = Match(m_impl->config, family, bold, italic)) {
      face = cairo_ft_font_face_create_for_pattern(match);
      FcPatternDestroy(match);
    }
  }
  if (!face || cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    if (face) cairo_font_face_destroy(face);
    // Without fontconfig: Cairo's own "toy" face, which still draws text.
    face = cairo_toy_font_face_create(kFallbackFontFamily, italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                      bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
  m_impl->faces.emplace(key, face);
  return face;
}

std::string CFontLibrary::ResolvedFamily(const std::string& family, bool bold, bool italic) {
  std::lock_guard lock(m_mutex);
  std::string result;
  if (!m_impl->config) return result;
  if (FcPattern* match = Match(m_impl->config, family, bold, italic)) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name) {
      result = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(match);
  }
  return result;
}

void ApplyTextOptions(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

}  // namespace platform::dui
