// Fonts for the Cairo renderer: faces are found with fontconfig and drawn through cairo-ft.
//
// The program's private fonts (the "Font" folder beside it) are added as application fonts of
// one process-wide fontconfig configuration, so a skin that names their family gets them. A face
// that is installed nowhere falls back to the stand-in family "DejaVu Sans" (shipped in the
// "Font" folder), so text never silently disappears and never depends on the desktop's fonts.
#pragma once

#include <cairo.h>

#include <mutex>
#include <string>

namespace platform::dui {

inline constexpr const char* kFallbackFontFamily = "DejaVu Sans";

class CFontLibrary {
 public:
  static CFontLibrary& Instance();

  // Adds one font file or every font file of a folder as application fonts. False when nothing
  // could be added (missing file or folder, not a font).
  bool AddFontFile(const std::string& path);
  bool AddFontFolder(const std::string& folder);

  // The face that best matches family/bold/italic. The library keeps the reference; the face
  // lives until the process ends. Never null: an unknown family gives the fallback family.
  cairo_font_face_t* Face(const std::string& family, bool bold, bool italic);

  // The family fontconfig actually chose for a request (tests and diagnostics).
  std::string ResolvedFamily(const std::string& family, bool bold, bool italic);

 private:
  CFontLibrary();
  ~CFontLibrary();
  struct Impl;
  Impl* m_impl;
  std::mutex m_mutex;
};

// Sets the font options every renderer uses (grey anti-aliasing, no hinting), so that an image
// painted offscreen and one painted for a window are the same pixels.
void ApplyTextOptions(cairo_t* cr);

}  // namespace platform::dui
