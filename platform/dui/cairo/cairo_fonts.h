// Fonts for the Cairo renderer: faces are found with fontconfig and drawn through cairo-ft.
//
// The program's private fonts (the "Font" folder beside it) are added as application fonts of
// one process-wide fontconfig configuration, so a skin that names their family gets them. A face
// that is installed nowhere falls back to the stand-in family "DejaVu Sans" (shipped in the
// "Font" folder), so text never silently disappears and never depends on the desktop's fonts.
//
// One face seldom has every character (DejaVu Sans has no CJK): a text is cut into runs, each
// drawn and measured with the face that has its characters, the font's own face wherever it has
// them and otherwise the face fontconfig finds for the character among every installed font.
#pragma once

#include <cairo.h>

#include <mutex>
#include <string>
#include <vector>

namespace platform::dui {

inline constexpr const char* kFallbackFontFamily = "DejaVu Sans";

// Part of a UTF-8 text drawn with one face (the library keeps the face).
struct FaceRun {
  cairo_font_face_t* face = nullptr;
  std::string text;
};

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

  // The text (UTF-8) cut into runs of the faces that have its characters: the face of
  // family/bold/italic where it has them, else a face that has them (one run per change of face;
  // a character no installed face has stays with the font's face). Empty for an empty text.
  std::vector<FaceRun> Runs(const std::string& family, bool bold, bool italic, const std::string& text);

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
