// The Cairo renderer: shapes, text, pictures, clipping and screenshots, checked on its pixels.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dui/cairo/cairo_fonts.h"
#include "platform/dui/cairo/cairo_renderer.h"
#include "platform/dui/manager.h"
#include "platform/dui/render.h"
#include "platform/win/winshell.h"

using DuiLib::FontSpec;
using DuiLib::ImageDraw;
using platform::dui::CCairoRenderer;

namespace {

constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kBlue = 0xFF0000FF;

// A renderer of w x h cleared to opaque white.
struct Canvas {
  CCairoRenderer r;
  Canvas(int w = 100, int h = 100) {
    r.Resize(w, h);
    r.FillRect(RECT{0, 0, w, h}, kWhite);
  }
  DWORD At(int x, int y) const { return r.PixelAt(x, y); }
  // Number of pixels in rc that are not white.
  int Ink(const RECT& rc) const {
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) n += At(x, y) != kWhite;
    return n;
  }
  // Bounding box of the non-white pixels.
  RECT InkBox() const {
    RECT box{r.Width(), r.Height(), -1, -1};
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x)
        if (At(x, y) != kWhite) {
          box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }
};

// A picture file written as the skin's pictures are: PNG through Cairo.
std::string WritePng(const std::string& name, int w, int h, const std::function<DWORD(int, int)>& pixel) {
  CCairoRenderer r;
  r.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) r.FillRect(RECT{x, y, x + 1, y + 1}, pixel(x, y));
  const std::string path = testing::TempDir() + name;
  EXPECT_TRUE(platform::dui::WriteScreenshotPng(r, path));
  return path;
}

}  // namespace

TEST(CairoRenderer, RectanglesLinesAndAlphaCoverExactPixels) {
  Canvas c;
  c.r.FillRect(RECT{10, 10, 20, 15}, kRed);
  EXPECT_EQ(c.Ink(RECT{0, 0, 100, 100}), 50);
  EXPECT_EQ(c.InkBox().right, 20);
  EXPECT_EQ(c.InkBox().bottom, 15);

  // A half-transparent fill blends with what is below.
  c.r.FillRect(RECT{30, 30, 31, 31}, 0x800000FF);
  const DWORD blended = c.At(30, 30);
  EXPECT_NEAR(static_cast<int>(blended & 0xFF), 255, 1);
  EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 127, 2);

  // A frame of width 2 lies inside its rectangle and leaves the middle.
  Canvas f;
  f.r.FrameRect(RECT{10, 10, 30, 20}, 2, kBlue, DuiLib::PS_SOLID);
  EXPECT_EQ(f.InkBox().left, 10);
  EXPECT_EQ(f.InkBox().right, 30);
  EXPECT_EQ(f.At(11, 11), kBlue);
  EXPECT_EQ(f.At(12, 12), kWhite);
  EXPECT_EQ(f.At(28, 18), kBlue);
  EXPECT_EQ(f.Ink(RECT{0, 0, 100, 100}), 20 * 10 - 16 * 6);

  // An axis-parallel line covers its pixels up to, not including, its end point.
  Canvas l;
  l.r.DrawLine(5, 7, 15, 7, 1, kRed, DuiLib::PS_SOLID);
  EXPECT_EQ(l.Ink(RECT{0, 0, 100, 100}), 10);
  EXPECT_EQ(l.At(5, 7), kRed);
  EXPECT_EQ(l.At(15, 7), kWhite);
}

TEST(CairoRenderer, EllipsesAndPiesFollowGdiPlusAngles) {
  // Probes at the centre of each quadrant of a 100 x 100 box: right-bottom, left-bottom,
  // left-top, right-top. Angles run clockwise from 3 o'clock.
  const POINT quadrant[4] = {{75, 75}, {25, 75}, {25, 25}, {75, 25}};
  struct Case {
    const char* name;
    float start, sweep;
    bool filled[4];
  } cases[] = {
      {"first quarter", 0, 90, {true, false, false, false}},
      {"ring progress half from the bottom", 90, 180, {false, true, true, false}},
      {"counter-clockwise quarter", 0, -90, {false, false, false, true}},
      {"full turn", 45, 360, {true, true, true, true}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas c;
    c.r.FillPie(RECT{0, 0, 100, 100}, k.start, k.sweep, kRed);
    for (int q = 0; q < 4; ++q) EXPECT_EQ(c.At(quadrant[q].x, quadrant[q].y) == kRed, k.filled[q]) << "quadrant " << q;
    EXPECT_EQ(c.At(1, 1), kWhite);  // outside the inscribed ellipse
  }
  // Anti-aliased edge: a pixel on the ellipse's rim is a blend, neither colour.
  Canvas e;
  e.r.FillEllipse(RECT{0, 0, 100, 100}, kBlue);
  EXPECT_EQ(e.At(50, 50), kBlue);
  int blends = 0;
  for (int x = 0; x < 50; ++x) blends += e.At(x, 15) != kWhite && e.At(x, 15) != kBlue;
  EXPECT_GE(blends, 1);
}

TEST(CairoRenderer, TextIsDrawnInsideItsRectangleAligned) {
  const FontSpec font{L"", 14, false, false, false};
  struct Case {
    const char* name;
    UINT format;
    bool centred, right;
  } cases[] = {
      {"left", DuiLib::DT_LEFT | DuiLib::DT_SINGLELINE | DuiLib::DT_VCENTER, false, false},
      {"centre", DuiLib::DT_CENTER | DuiLib::DT_SINGLELINE | DuiLib::DT_VCENTER, true, false},
      {"right", DuiLib::DT_RIGHT | DuiLib::DT_SINGLELINE | DuiLib::DT_VCENTER, false, true},
  };
  const RECT rc{10, 20, 190, 60};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas c(200, 80);
    c.r.DrawText(rc, L"Pellix", 0xFF000000, -1, font, k.format);
    const RECT ink = c.InkBox();
    ASSERT_GT(c.Ink(rc), 20);
    EXPECT_EQ(c.Ink(RECT{0, 0, 200, 80}), c.Ink(rc));  // nothing outside
    const SIZE size = c.r.MeasureText(L"Pellix", font, k.format, 0);
    EXPECT_NEAR(ink.right - ink.left, size.cx, 3);
    if (k.centred) EXPECT_NEAR((ink.left + ink.right) / 2, (rc.left + rc.right) / 2, 2);
    else if (k.right) EXPECT_NEAR(ink.right, rc.right, 2);
    else EXPECT_NEAR(ink.left, rc.left, 2);
    EXPECT_NEAR((ink.top + ink.bottom) / 2, (rc.top + rc.bottom) / 2, 4);  // vertically centred
  }
}

TEST(CairoRenderer, LongTextWrapsOrEndsInAnEllipsisWithinItsWidth) {
  const FontSpec font{L"", 12, false, false, false};
  const std::wstring text = L"The quick brown fox jumps over the lazy dog again and again";
  Canvas c(400, 200);
  const SIZE oneLine = c.r.MeasureText(text, font, DuiLib::DT_SINGLELINE, 0);
  const SIZE wrapped = c.r.MeasureText(text, font, DuiLib::DT_WORDBREAK, 120);
  EXPECT_GT(oneLine.cx, 120);
  EXPECT_LE(wrapped.cx, 120);
  EXPECT_GE(wrapped.cy, 3 * oneLine.cy);
  // A word longer than the width is broken, never drawn past the width.
  EXPECT_LE(c.r.MeasureText(L"Supercalifragilisticexpialidocious", font, DuiLib::DT_WORDBREAK, 40).cx, 40);

  const RECT line{0, 0, 120, 20};
  c.r.DrawText(line, text, 0xFF000000, -1, font, DuiLib::DT_SINGLELINE | DuiLib::DT_END_ELLIPSIS);
  const RECT ink = c.InkBox();
  EXPECT_LE(ink.right, 120);
  EXPECT_GT(ink.right, 90);  // the ellipsis ends near the right edge, the line is not just cut short
}

TEST(CairoRenderer, FontsFallBackToTheStandInFamily) {
  auto& fonts = platform::dui::CFontLibrary::Instance();
  EXPECT_EQ(fonts.ResolvedFamily("No Such Family 42", false, false), platform::dui::kFallbackFontFamily);
  // The program folder's "Font" folder holds the stand-in font; adding it as application
  // fonts succeeds and keeps the family resolvable.
  EXPECT_TRUE(fonts.AddFontFolder(platform::ToUtf8(platform::ProgramFolder()) + "Font"));
  EXPECT_FALSE(fonts.AddFontFolder("/nonexistent/Font"));
  EXPECT_EQ(fonts.ResolvedFamily("DejaVu Sans", true, false), "DejaVu Sans");
  // Bold text is wider than plain text.
  Canvas c;
  const SIZE plain = c.r.MeasureText(L"Wide words", FontSpec{L"DejaVu Sans", 14, false}, DuiLib::DT_SINGLELINE, 0);
  const SIZE bold = c.r.MeasureText(L"Wide words", FontSpec{L"DejaVu Sans", 14, true}, DuiLib::DT_SINGLELINE, 0);
  EXPECT_GT(bold.cx, plain.cx);
}

// Characters the font's own face lacks (CJK in DejaVu Sans) come from an installed face that has
// them, and a text mixing both faces is drawn exactly as wide as it is measured.
TEST(CairoRenderer, CharactersTheFaceLacksComeFromAFaceThatHasThem) {
  const FontSpec font{L"DejaVu Sans", 20, false, false, false};
  const std::vector<platform::dui::FaceRun> runs =
      platform::dui::CFontLibrary::Instance().Runs("DejaVu Sans", false, false, "ab\u7b2c\u4e00cd");
  ASSERT_EQ(runs.size(), 3u) << "the CJK characters in a run of their own (fonts-wqy-microhei installs one)";
  EXPECT_EQ(runs[0].text, "ab");
  EXPECT_EQ(runs[1].text, "\u7b2c\u4e00");
  EXPECT_EQ(runs[2].text, "cd");
  EXPECT_EQ(runs[0].face, runs[2].face);
  EXPECT_NE(runs[0].face, runs[1].face);

  Canvas c(300, 40);
  // Full-width glyphs, not the narrow boxes of the missing-glyph sign.
  EXPECT_GE(c.r.MeasureText(L"\u7b2c\u4e00", font, DuiLib::DT_SINGLELINE, 0).cx, 36);
  const std::wstring mixed = L"ab\u7b2c\u4e00cd";
  c.r.DrawText(RECT{10, 0, 290, 40}, mixed, 0xFF000000, -1, font, DuiLib::DT_SINGLELINE | DuiLib::DT_VCENTER);
  const RECT ink = c.InkBox();
  EXPECT_NEAR(ink.right - 10, c.r.MeasureText(mixed, font, DuiLib::DT_SINGLELINE, 0).cx, 3);
}

TEST(CairoRenderer, ImageStringsDrawPartsCornersTilesFadeAndTint) {
  // 10 x 10 picture: red 2-pixel border, blue middle, transparent top-left pixel.
  const std::string path = WritePng("renderer_picture.png", 10, 10, [](int x, int y) -> DWORD {
    if (x == 0 && y == 0) return 0;
    return (x < 2 || y < 2 || x >= 8 || y >= 8) ? kRed : kBlue;
  });
  const std::wstring file = platform::FromUtf8(path);
  auto draw = [&](Canvas& c, const ImageDraw& d) { return c.r.DrawImage(d); };
  {  // stretched 10 -> 40: the border is 8 pixels wide
    Canvas c;
    ASSERT_TRUE(draw(c, ImageDraw{.file = file, .dest = {0, 0, 40, 40}}));
    EXPECT_EQ(c.At(4, 20), kRed);
    EXPECT_EQ(c.At(20, 20), kBlue);
  }
  {  // corner='2,2,2,2': the border stays 2 pixels wide at any size
    Canvas c;
    draw(c, ImageDraw{.file = file, .dest = {0, 0, 40, 40}, .corner = {2, 2, 2, 2}});
    EXPECT_EQ(c.At(1, 20), kRed);
    EXPECT_EQ(c.At(3, 20), kBlue);
    EXPECT_EQ(c.At(38, 20), kRed);
    EXPECT_EQ(c.At(0, 0), kWhite);  // the transparent pixel stays transparent
  }
  {  // hole: the middle is left out
    Canvas c;
    draw(c, ImageDraw{.file = file, .dest = {0, 0, 40, 40}, .corner = {2, 2, 2, 2}, .hole = true});
    EXPECT_EQ(c.At(20, 20), kWhite);
    EXPECT_EQ(c.At(1, 20), kRed);
  }
  {  // source: only the blue middle; xtiled: repeated at its own size
    Canvas c;
    draw(c, ImageDraw{.file = file, .dest = {0, 0, 30, 10}, .source = {2, 2, 8, 8}});
    EXPECT_EQ(c.At(0, 0), kBlue);
    Canvas t;
    draw(t, ImageDraw{.file = file, .dest = {0, 0, 30, 10}, .xtiled = true});
    EXPECT_EQ(t.At(10, 5), kRed);   // second copy's border
    EXPECT_EQ(t.At(15, 5), kBlue);
  }
  {  // fade halves the colour over white
    Canvas c;
    draw(c, ImageDraw{.file = file, .dest = {0, 0, 10, 10}, .fade = 128});
    const DWORD p = c.At(5, 5);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 127, 2);
  }
  {  // tint: the picture's shape in the tint colour at the tint alpha
    Canvas c;
    draw(c, ImageDraw{.file = file, .dest = {0, 0, 10, 10}, .tint = true, .tintColor = 0x00FF00, .tintAlpha = 255});
    EXPECT_EQ(c.At(5, 5), 0xFF00FF00u);
    EXPECT_EQ(c.At(0, 5), 0xFF00FF00u);
    EXPECT_EQ(c.At(0, 0), kWhite);  // transparent in the picture: untouched
    Canvas h;
    draw(h, ImageDraw{.file = file, .dest = {0, 0, 10, 10}, .tint = true, .tintColor = 0x00FF00, .tintAlpha = 128});
    EXPECT_NEAR(static_cast<int>((h.At(5, 5) >> 16) & 0xFF), 127, 2);  // white shows through
  }
  Canvas c;
  EXPECT_FALSE(c.r.DrawImage(ImageDraw{.file = L"/nonexistent.png", .dest = {0, 0, 10, 10}}));
  SIZE size{};
  EXPECT_TRUE(c.r.GetImageSize(file, &size));
  EXPECT_EQ(size.cx, 10);
  std::remove(path.c_str());
}

// Image strings whose nine-grid or source does not fit the picture or the destination (skins
// written for other pictures): the borders are clipped to the picture, and what fits is drawn
// inside the destination, nothing outside it.
TEST(CairoRenderer, NineGridsThatDoNotFitDrawWhatFits) {
  const std::string path = WritePng("renderer_small.png", 8, 8, [](int, int) { return kRed; });
  const std::wstring image = L"file='" + platform::FromUtf8(path) + L"' ";
  struct Case {
    const char* name;
    std::wstring attributes;
    RECT item;
    RECT ink;  // where the picture's pixels land
  } cases[] = {
      {"corners larger than the picture", L"corner='10,10,10,10'", {10, 10, 30, 30}, {10, 10, 18, 18}},
      {"corners larger than the destination", L"corner='6,6,6,6'", {10, 10, 14, 14}, {10, 10, 14, 14}},
      {"source past the picture, negative and oversized corners", L"source='-4,-4,20,20' corner='-3,-3,50,50'",
       {10, 10, 30, 30}, {22, 22, 30, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(40, 40);
    DuiLib::CPaintManagerUI pm;
    ASSERT_TRUE(DuiLib::CRenderEngine::DrawImageString(&canvas.r, &pm, c.item, RECT{0, 0, 40, 40},
                                                       (image + c.attributes).c_str()));
    EXPECT_EQ(canvas.InkBox(), c.ink);
    EXPECT_EQ(canvas.At(c.ink.left, c.ink.top), kRed);
    EXPECT_EQ(canvas.At(c.ink.right - 1, c.ink.bottom - 1), kRed);
  }
  std::remove(path.c_str());
}

TEST(CairoRenderer, PixelsAndClipping) {
  // Raw pixels of a screen view scaled 2x without smoothing.
  const std::uint32_t px[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
  Canvas c;
  c.r.DrawPixels(RECT{0, 0, 4, 4}, px, 2, 2, 2);
  EXPECT_EQ(c.At(1, 1), 0xFFFF0000u);
  EXPECT_EQ(c.At(2, 1), 0xFF00FF00u);
  EXPECT_EQ(c.At(3, 3), 0xFF000000u);

  // Nested clips intersect; popping restores; a pass clips to its paint rectangle.
  Canvas k;
  k.r.PushClip(RECT{10, 10, 50, 50}, 0, 0);
  k.r.PushClip(RECT{30, 30, 90, 90}, 0, 0);
  k.r.FillRect(RECT{0, 0, 100, 100}, kRed);
  EXPECT_EQ(k.InkBox().left, 30);
  EXPECT_EQ(k.InkBox().right, 50);
  k.r.PopClip();
  k.r.FillRect(RECT{0, 0, 100, 100}, kBlue);
  EXPECT_EQ(k.At(10, 10), kBlue);
  EXPECT_EQ(k.At(60, 60), kWhite);
  k.r.PopClip();
  k.r.PopClip();  // an extra pop is ignored
  k.r.BeginPass(RECT{0, 0, 5, 5});
  k.r.FillRect(RECT{0, 0, 100, 100}, kRed);
  k.r.EndPass();
  EXPECT_EQ(k.At(4, 4), kRed);
  EXPECT_EQ(k.At(5, 5), kWhite);
}

// What is drawn in a layer comes down at the layer's opacity, overlaps included (a fill over a
// fill in the layer shows as one), inside the clip that was current when the layer began; layers
// and clips nest, and a pop of the other kind than the innermost is ignored.
TEST(CairoRenderer, LayersComeDownAtTheirOpacityInsideTheirClip) {
  Canvas c;
  c.r.PushClip(RECT{10, 10, 40, 40}, 0, 0);
  c.r.PushLayer();
  c.r.FillRect(RECT{0, 0, 100, 100}, kRed);
  c.r.FillRect(RECT{20, 20, 30, 30}, kBlue);
  c.r.PopClip();  // the layer is innermost: ignored
  c.r.PopLayer(102);
  c.r.PopClip();
  EXPECT_EQ(c.InkBox().left, 10);
  EXPECT_EQ(c.InkBox().right, 40);
  const DWORD red = c.At(12, 12), blue = c.At(25, 25);
  EXPECT_NEAR(static_cast<int>(red >> 16 & 0xFF), 255, 1);
  EXPECT_NEAR(static_cast<int>(red >> 8 & 0xFF), 255 - 102, 2) << "red at 40 % over white";
  EXPECT_NEAR(static_cast<int>(blue >> 16 & 0xFF), 255 - 102, 2) << "blue at 40 %, the red under it not showing";
  EXPECT_NEAR(static_cast<int>(blue & 0xFF), 255, 1);
  // Drawing after the layer is opaque again and unclipped.
  c.r.FillRect(RECT{50, 50, 60, 60}, kRed);
  EXPECT_EQ(c.At(55, 55), kRed);

  // A layer left open by a pass is dropped with it: nothing of it reaches the surface.
  Canvas d;
  d.r.BeginPass(RECT{0, 0, 100, 100});
  d.r.PushLayer();
  d.r.FillRect(RECT{0, 0, 100, 100}, kRed);
  d.r.EndPass();
  EXPECT_EQ(d.Ink(RECT{0, 0, 100, 100}), 0);
  d.r.FillRect(RECT{1, 1, 2, 2}, kBlue);
  EXPECT_EQ(d.At(1, 1), kBlue) << "drawing goes on after the pass";
}

TEST(CairoRenderer, ScreenshotIsThePngOfTheSurfaceAndResizeKeepsPixels) {
  Canvas c(30, 20);
  c.r.FillRect(RECT{3, 4, 5, 6}, kRed);
  c.r.Resize(40, 25);
  EXPECT_EQ(c.At(3, 4), kRed);
  EXPECT_EQ(c.At(35, 22), 0u);  // new area: transparent
  const std::string path = testing::TempDir() + "renderer_shot.png";
  ASSERT_TRUE(platform::dui::WriteScreenshotPng(c.r, path));
  auto shot = platform::dui::LoadPictureFile(path);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->Width(), 40);
  EXPECT_EQ(shot->Height(), 25);
  EXPECT_EQ(shot->PixelAt(3, 4), kRed);
  EXPECT_EQ(shot->PixelAt(0, 0), kWhite);
  EXPECT_FALSE(platform::dui::WriteScreenshotPng(c.r, "/nonexistent/folder/shot.png"));
  std::remove(path.c_str());
}
