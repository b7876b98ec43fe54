#include "platform/dui/cairo/cairo_fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace platform::dui {

namespace {

// A face with the characters it has (null: unknown, taken as every character).
struct CoveredFace {
  cairo_font_face_t* face = nullptr;
  FcCharSet* charset = nullptr;
  bool Has(FcChar32 c) const { return charset == nullptr || FcCharSetHasChar(charset, c); }
};

// One font of a request: its own face, the faces found for characters it lacks, and the
// characters that no installed face has (not looked for again).
struct FontEntry {
  CoveredFace own;
  std::vector<CoveredFace> fallbacks;
  std::set<FcChar32> missing;
};

void Release(CoveredFace& f) {
  if (f.face) cairo_font_face_destroy(f.face);
  if (f.charset) FcCharSetDestroy(f.charset);
  f = CoveredFace{};
}

// The next code point of UTF-8 text at *at (moved past it); an invalid byte reads as U+FFFD.
FcChar32 NextCodePoint(const std::string& text, std::size_t* at) {
  const auto* p = reinterpret_cast<const FcChar8*>(text.data()) + *at;
  FcChar32 c = 0;
  const int length = FcUtf8ToUcs4(p, &c, static_cast<int>(text.size() - *at));
  if (length <= 0) {
    *at += 1;
    return 0xFFFD;
  }
  *at += static_cast<std::size_t>(length);
  return c;
}

}  // namespace

struct CFontLibrary::Impl {
  FcConfig* config = nullptr;
  std::map<std::tuple<std::string, bool, bool>, FontEntry> fonts;
  // Faces dropped from the cache when fonts were added; a caller may still be drawing with one.
  std::vector<CoveredFace> retired;

  FontEntry& Entry(const std::string& family, bool bold, bool italic);
  cairo_font_face_t* FaceForChar(FontEntry& entry, bool bold, bool italic, FcChar32 c);
};

CFontLibrary& CFontLibrary::Instance() {
  static CFontLibrary library;
  return library;
}

CFontLibrary::CFontLibrary() : m_impl(new Impl) {
  m_impl->config = FcInitLoadConfigAndFonts();
}

CFontLibrary::~CFontLibrary() {
  for (auto& [key, entry] : m_impl->fonts) {
    Release(entry.own);
    for (CoveredFace& f : entry.fallbacks) Release(f);
  }
  for (CoveredFace& f : m_impl->retired) Release(f);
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
  for (auto& [key, entry] : m_impl->fonts) {
    m_impl->retired.push_back(entry.own);
    m_impl->retired.insert(m_impl->retired.end(), entry.fallbacks.begin(), entry.fallbacks.end());
  }
  m_impl->fonts.clear();
  return after && after->nfont > countBefore;
}

namespace {

// A request's weight, slant and wish for outlines, then fontconfig's own substitutions.
void CompleteRequest(FcConfig* config, FcPattern* pattern, bool bold, bool italic) {
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
}

FcPattern* Match(FcConfig* config, const std::string& family, bool bold, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // A second family: fontconfig takes it when the first is installed nowhere.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFallbackFontFamily));
  CompleteRequest(config, pattern, bold, italic);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

}  // namespace

namespace {

// A face for a matched pattern with its characters; no face when Cairo cannot make one.
CoveredFace FaceOf(FcPattern* match) {
  CoveredFace f;
  f.face = cairo_ft_font_face_create_for_pattern(match);
  if (f.face && cairo_font_face_status(f.face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(f.face);
    f.face = nullptr;
  }
  FcCharSet* charset = nullptr;
  if (f.face && FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch && charset) {
    f.charset = FcCharSetCopy(charset);
  }
  return f;
}

}  // namespace

FontEntry& CFontLibrary::Impl::Entry(const std::string& family, bool bold, bool italic) {
  auto key = std::make_tuple(family, bold, italic);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  FontEntry entry;
  if (config) {
    if (FcPattern* match = Match(config, family, bold, italic)) {
      entry.own = FaceOf(match);
      FcPatternDestroy(match);
    }
  }
  if (!entry.own.face) {
    // Without fontconfig: Cairo's own "toy" face, which still draws text.
    entry.own.face = cairo_toy_font_face_create(kFallbackFontFamily,
                                                italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                                bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
  return fonts.emplace(key, std::move(entry)).first->second;
}

cairo_font_face_t* CFontLibrary::Impl::FaceForChar(FontEntry& entry, bool bold, bool italic, FcChar32 c) {
  if (entry.own.Has(c)) return entry.own.face;
  for (const CoveredFace& f : entry.fallbacks)
    if (f.Has(c)) return f.face;
  if (!config || entry.missing.count(c)) return entry.own.face;
  // The installed faces in fontconfig's order for a request of this character (the font's own
  // weight and slant); the first that has it.
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcCharSetDestroy(wanted);
  CompleteRequest(config, pattern, bold, italic);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  CoveredFace found;
  for (int i = 0; sorted && i < sorted->nfont && !found.face; ++i) {
    FcCharSet* has = nullptr;
    if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !has ||
        !FcCharSetHasChar(has, c))
      continue;
    if (FcPattern* match = FcFontRenderPrepare(config, pattern, sorted->fonts[i])) {
      found = FaceOf(match);
      FcPatternDestroy(match);
    }
  }
  if (sorted) FcFontSetDestroy(sorted);
  FcPatternDestroy(pattern);
  if (!found.face || !found.Has(c)) {
    Release(found);
    entry.missing.insert(c);
    return entry.own.face;
  }
  entry.fallbacks.push_back(found);
  return found.face;
}

cairo_font_face_t* CFontLibrary::Face(const std::string& family, bool bold, bool italic) {
  std::lock_guard lock(m_mutex);
  return m_impl->Entry(family, bold, italic).own.face;
}

std::vector<FaceRun> CFontLibrary::Runs(const std::string& family, bool bold, bool italic, const std::string& text) {
  std::vector<FaceRun> runs;
  if (text.empty()) return runs;
  std::lock_guard lock(m_mutex);
  FontEntry& entry = m_impl->Entry(family, bold, italic);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const FcChar32 c = NextCodePoint(text, &at);
    cairo_font_face_t* face = m_impl->FaceForChar(entry, bold, italic, c);
    if (runs.empty() || runs.back().face != face) runs.push_back(FaceRun{face, std::string()});
    runs.back().text.append(text, start, at - start);
  }
  return runs;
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
