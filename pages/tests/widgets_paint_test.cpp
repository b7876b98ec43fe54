// What the own widgets paint: the ring and the level bars on real pixels (Cairo), the chart's
// pie, legend and histogram as recorded draw commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/audio_record_ui.h"
#include "pages/chart_view_ui.h"
#include "pages/circle_progress_ui.h"
#include "pages/own_widgets.h"
#include "platform/dui/cairo/cairo_renderer.h"
#include "platform/dui/dui.h"
#include "platform/dui/headless.h"
#include "tests/support/dui_support.h"

namespace {

using namespace DuiLib;
using pellix::test::DuiHost;

constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kBlue = 0xFF0000FF;
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kBlack = 0xFF000000;

// The control painted alone into a Cairo surface of the window's size, cleared to transparent.
struct Pixels {
  platform::dui::CCairoRenderer r;
  Pixels(CControlUI* control, int width, int height) {
    r.Resize(width, height);
    const RECT all{0, 0, width, height};
    r.BeginPass(all);
    control->Paint(&r, all);
    r.EndPass();
  }
  DWORD At(int x, int y) const { return r.PixelAt(x, y); }
};

// Level bars with levels the test chooses (the program has no way to give them any).
class TestLevels : public CAudioRecordUI {
 public:
  void Fill(int level) { m_levels.fill(level); }
};

// A chart with items (the program adds none).
class TestChart : public CChartViewUI {
 public:
  void Add(const wchar_t* name, double value) { m_items.push_back(Item{name, value}); }
  void Clear() { m_items.clear(); }
};

class WidgetPaint : public ::testing::Test {
 protected:
  void SetUp() override { RegisterOwnWidgets(); }
  std::unique_ptr<DuiHost> Open(const std::wstring& body, int width, int height) {
    auto host = std::make_unique<DuiHost>(
        L"<Window size=\"" + std::to_wstring(width) + L"," + std::to_wstring(height) + L"\">" + body + L"</Window>",
        [](LPCTSTR cls) -> CControlUI* {
          if (CDuiString(cls) == L"TestLevels") return new TestLevels;
          if (CDuiString(cls) == L"TestChart") return new TestChart;
          return nullptr;
        });
    EXPECT_TRUE(host->Open(width, height));
    return host;
  }
  pellix::test::DuiEnvironment env;
};

TEST_F(WidgetPaint, RingSweepFollowsValueOverRangeAndStaysWithinATurn) {
  CCircleProgressUI ring;
  struct Case {
    int min, max, value, sweep;
  };
  const Case cases[] = {{0, 100, 0, 0},     {0, 100, 25, 90},   {0, 100, 33, 118}, {0, 100, 50, 180},
                        {0, 100, 100, 360}, {50, 50, 50, 0},    {10, 5, 7, 0},     {50, 150, 100, 360},
                        {50, 150, 150, 360}, {-100, 100, -50, 0}};
  for (const Case& c : cases) {
    ring.SetMinValue(c.min);
    ring.SetMaxValue(c.max);
    ring.SetValue(c.value);
    EXPECT_EQ(ring.SweepDegrees(), c.sweep) << c.min << ".." << c.max << " at " << c.value;
  }
}

TEST_F(WidgetPaint, RingShowsDiscSectorFromTheBottomAndWhiteCentre) {
  auto host = Open(L"<HorizontalLayout><CircleProgress name=\"ring\" width=\"100\" height=\"100\" "
                   L"bkcolor=\"#FFFF0000\" forecolor=\"#FF0000FF\" foreimage=\"nothing.png\"/><Control/>"
                   L"</HorizontalLayout>",
                   200, 100);
  auto* ring = host->FindAs<CCircleProgressUI>(L"ring");
  ASSERT_NE(ring, nullptr);
  // Probes on the ring (5 pixels in from the edge) at the bottom, left, top and right, and the
  // centre, by value.
  struct Case {
    int min, max, value;
    DWORD bottom, left, top, right;
  };
  const Case cases[] = {
      {0, 100, 0, kRed, kRed, kRed, kRed},        // the disc only
      {0, 100, 50, kBlue, kBlue, kRed, kRed},     // half a turn clockwise from the bottom: the left half
      {0, 100, 75, kBlue, kBlue, kBlue, kRed},
      {0, 100, 100, kBlue, kBlue, kBlue, kBlue},
      {40, 40, 40, kRed, kRed, kRed, kRed},       // an empty range draws no sector
  };
  for (const Case& c : cases) {
    ring->SetMinValue(c.min);
    ring->SetMaxValue(c.max);
    ring->SetValue(c.value);
    Pixels p(ring, 200, 100);
    // Just past the bottom point (clockwise) and short of the points where a sector ends.
    EXPECT_EQ(p.At(47, 95), c.bottom) << c.value;
    EXPECT_EQ(p.At(5, 47), c.left) << c.value;
    EXPECT_EQ(p.At(53, 5), c.top) << c.value;
    EXPECT_EQ(p.At(95, 53), c.right) << c.value;
    EXPECT_EQ(p.At(50, 50), kWhite) << c.value;
    EXPECT_EQ(p.At(50, 15), kWhite) << c.value;  // inside the 10-pixel ring
    EXPECT_EQ(p.At(1, 1), 0u) << c.value;         // outside the disc nothing is painted
  }
}

TEST_F(WidgetPaint, LevelBarsAreOnePixelColumnsTwoPixelsApartAtMost500) {
  struct Case {
    int width, height, level;
    int bars;
    int columnTop;  // offset from the control's top
  };
  const Case cases[] = {
      {100, 80, 8192, 50, 0},    // 50 bars in 100 pixels
      {101, 80, 8192, 51, 0},
      {1200, 80, 8192, 500, 0},  // never more than 500
      {100, 80, 4096, 50, 40},
      {100, 80, 12000, 50, 0},   // held to the full level
      {100, 80, -5, 0, 0},       // held to 0: no column
      {100, 80, 100, 0, 0},      // under a pixel of height
  };
  for (const Case& c : cases) {
    auto host = Open(L"<HorizontalLayout><Control width=\"3\"/><TestLevels name=\"bars\" width=\"" +
                         std::to_wstring(c.width) + L"\" height=\"" + std::to_wstring(c.height) +
                         L"\"/><Control/></HorizontalLayout>",
                     1300, 100);
    auto* bars = host->FindAs<TestLevels>(L"bars");
    ASSERT_NE(bars, nullptr);
    bars->Fill(c.level);
    const auto& commands = host->Repaint().Commands();
    int count = 0, whiteFills = 0;
    for (const DrawCommand& d : commands) {
      if (d.kind != DrawCommand::kFillRect) continue;
      if (d.color == kWhite && d.rc == bars->GetPos()) ++whiteFills;
      if (d.color != kBlack) continue;
      EXPECT_EQ(d.rc.left, 3 + 2 * count) << c.width << "/" << c.level;
      EXPECT_EQ(d.rc.right - d.rc.left, 1);
      EXPECT_EQ(d.rc.top, c.columnTop);
      EXPECT_EQ(d.rc.bottom, c.height);
      ++count;
    }
    EXPECT_EQ(count, c.bars) << c.width << "/" << c.level;
    EXPECT_EQ(whiteFills, 1);
  }
}

TEST_F(WidgetPaint, LevelBarsOnPixelsWithTheirConstructionLevels) {
  // Construction levels rise by one per bar: in a control 8192 pixels high bar n is n pixels.
  CAudioRecordUI bars;
  bars.SetPos(RECT{0, 0, 20, 8192}, false);
  Pixels p(&bars, 24, 8192);
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(p.At(2 * n, 8191), n > 0 ? kBlack : kWhite) << n;
    EXPECT_EQ(p.At(2 * n, 8191 - n), kWhite) << n;
    if (n > 0) {
      EXPECT_EQ(p.At(2 * n, 8192 - n), kBlack) << n;
    }
    EXPECT_EQ(p.At(2 * n + 1, 8191), kWhite) << n;
  }
  EXPECT_EQ(p.At(21, 8191), 0u);  // past the control
}

TEST_F(WidgetPaint, PieSlicesInTurnWithLegendSquaresAndNames) {
  auto host = Open(L"<HorizontalLayout><TestChart name=\"chart\" width=\"300\" height=\"200\" view=\"pie\"/>"
                   L"<Control/></HorizontalLayout>",
                   400, 200);
  auto* chart = host->FindAs<TestChart>(L"chart");
  ASSERT_NE(chart, nullptr);
  chart->Add(L"keys", 1);
  chart->Add(L"mice", 1);
  chart->Add(L"pads", 2);
  std::vector<DrawCommand> pies, ellipses, squares;
  auto record = [&] {
    pies.clear(), ellipses.clear(), squares.clear();
    for (const DrawCommand& d : host->Repaint().Commands()) {
      if (d.kind == DrawCommand::kFillPie) pies.push_back(d);
      if (d.kind == DrawCommand::kFillEllipse) ellipses.push_back(d);
      if (d.kind == DrawCommand::kFillRect && d.rc.right - d.rc.left == 18) squares.push_back(d);
    }
  };
  record();
  // d = min(300 - 100 - 10, 200 - 10) = 190: the pie fills the space left of the legend.
  const RECT pie{5, 5, 195, 195};
  ASSERT_EQ(ellipses.size(), 2u);
  EXPECT_EQ(ellipses[0].rc, (RECT{1, 1, 199, 199}));
  EXPECT_EQ(ellipses[0].color, 0x1E1E1E1Eu);
  EXPECT_EQ(ellipses[1].rc, (RECT{4, 4, 196, 196}));
  ASSERT_EQ(pies.size(), 3u);
  const float starts[] = {0, 90, 180}, sweeps[] = {90, 90, 180};
  const DWORD colours[] = {0xFF3F96F5, 0xFFFF5A01, 0xFF6AF4C0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pies[i].rc, pie) << i;
    EXPECT_FLOAT_EQ(pies[i].start, starts[i]) << i;
    EXPECT_FLOAT_EQ(pies[i].sweep, sweeps[i]) << i;
    EXPECT_EQ(pies[i].color, colours[i]) << i;
    ASSERT_LT(i, static_cast<int>(squares.size()));
    // The legend column 10 pixels right of the pie, rows 22 apart, centred vertically.
    EXPECT_EQ(squares[i].rc, (RECT{205, 69 + 22 * i, 223, 87 + 22 * i})) << i;
    EXPECT_EQ(squares[i].color, colours[i]) << i;
  }
  const DrawCommand* name = host->Recording().FindText(L"pads");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->color, kBlack);
  EXPECT_EQ(name->rc.left, 228);
  EXPECT_EQ(name->rc.top, 113);

  // Without show-text the pie takes the middle of the whole width and there is no legend.
  chart->SetAttribute(L"showtext", L"false");
  record();
  ASSERT_EQ(pies.size(), 3u);
  EXPECT_EQ(pies[0].rc, (RECT{55, 5, 245, 195}));
  EXPECT_TRUE(squares.empty());
  EXPECT_EQ(host->Recording().FindText(L"pads"), nullptr);

  // Values that add up to nothing draw no slice; the shadow, the rim and the legend stay.
  chart->SetAttribute(L"showtext", L"true");
  chart->Clear();
  chart->Add(L"a", 0);
  chart->Add(L"b", 0);
  record();
  EXPECT_TRUE(pies.empty());
  EXPECT_EQ(ellipses.size(), 2u);
  EXPECT_EQ(squares.size(), 2u);
}

TEST_F(WidgetPaint, ChartAttributesAreComparedWithCase) {
  CChartViewUI chart;
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
  };
  const Case applied[] = {{L"view", L"histpgram"}, {L"shadowimageheight", L"12"}, {L"pillarimagewidth", L"9"},
                          {L"showhtml", L"true"},   {L"showtext", L"TRUE"},       {L"font", L"3"},
                          {L"View", L"pie"},        {L"view", L"histogram"},      {L"FONT", L"7"}};
  for (const Case& c : applied) chart.SetAttribute(c.name, c.value);
  EXPECT_EQ(chart.GetView(), CChartViewUI::kHistogram);  // "View" and the right spelling are not its
  EXPECT_EQ(chart.GetShadowImageHeight(), 12);
  EXPECT_EQ(chart.GetPillarImageWidth(), 9);
  EXPECT_TRUE(chart.IsShowHtml());
  EXPECT_FALSE(chart.IsShowText());  // only "true" sets it
  EXPECT_EQ(chart.GetFont(), 3);
}

TEST_F(WidgetPaint, HistogramDrawsItsShadowAndPillarsScaledToThePeak) {
  pellix::test::TempFolder folder;
  {
    platform::dui::CCairoRenderer picture;
    picture.Resize(4, 4);
    picture.FillRect(RECT{0, 0, 4, 4}, kBlue);
    ASSERT_TRUE(platform::dui::WriteScreenshotPng(picture, platform::ToUtf8(folder.Path()) + "p.png"));
  }
  const std::wstring png = folder.Path() + L"p.png";
  struct Case {
    const char* what;
    int pillarWidth;
    std::vector<double> values;
    std::vector<int> pillarHeights;  // drawn pillars, in item order
  };
  const Case cases[] = {
      {"pillar width 0 draws only the shadow", 0, {1, 2}, {}},
      {"pillars scale to the largest value", 20, {1, 2, 4}, {31, 62, 125}},  // of the 125 pixels above the band
      {"a peak of 0 draws no pillar", 20, {0, 0}, {}},
      {"no items, only the shadow", 20, {}, {}},
  };
  for (const Case& c : cases) {
    auto host = Open(L"<HorizontalLayout><TestChart name=\"chart\" width=\"200\" height=\"150\" view=\"histpgram\" "
                     L"shadowimage=\"file='" + png + L"'\" shadowimageheight=\"6\" pillarimage=\"file='" + png +
                         L"'\" pillarimagewidth=\"" + std::to_wstring(c.pillarWidth) +
                         L"\"/><Control/></HorizontalLayout>",
                     300, 150);
    auto* chart = host->FindAs<TestChart>(L"chart");
    ASSERT_NE(chart, nullptr);
    for (size_t i = 0; i < c.values.size(); ++i) chart->Add((L"v" + std::to_wstring(i)).c_str(), c.values[i]);
    std::vector<DrawCommand> images;
    for (const DrawCommand& d : host->Repaint().Commands()) {
      if (d.kind == DrawCommand::kImage) images.push_back(d);
    }
    ASSERT_EQ(images.size(), 1 + c.pillarHeights.size()) << c.what;
    // The shadow spans the width just above the 25-pixel text band.
    EXPECT_EQ(images[0].image.dest, (RECT{0, 119, 200, 125})) << c.what;
    const int gap = c.pillarWidth > 0 ? (200 / c.pillarWidth) * 2 : 0;
    for (size_t i = 0; i < c.pillarHeights.size(); ++i) {
      const int x = gap + static_cast<int>(i) * (gap + c.pillarWidth);
      EXPECT_EQ(images[1 + i].image.dest, (RECT{x, 125 - c.pillarHeights[i], x + c.pillarWidth, 125}))
          << c.what << " " << i;
    }
    if (c.pillarWidth > 0 && !c.values.empty()) {
      const DrawCommand* name = host->Recording().FindText(L"v1");
      ASSERT_NE(name, nullptr) << c.what;
      EXPECT_EQ(name->rc, (RECT{gap + c.pillarWidth, 125, gap + c.pillarWidth + c.pillarWidth + 2 * gap, 150}))
          << c.what;
      EXPECT_TRUE(name->format & DT_CENTER) << c.what;
    }
  }
}

}  // namespace
