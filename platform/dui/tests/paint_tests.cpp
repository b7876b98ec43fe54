// Painting: the draw commands a laid-out skin produces through the recording renderer.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/dui_support.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::DuiHost;
using pellix::test::TempFolder;

namespace {

// The start of a PNG file: signature and header chunk with the picture's size.
std::string PngHeader(unsigned w, unsigned h) {
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (unsigned v : {w, h}) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
  }
  s += std::string("\x08\x06\0\0\0", 5);
  return s;
}

// A key button that paints the tinted light image over its state images.
class LightButton : public CButtonUI {
 public:
  void PaintStatusImage(HDC hDC) override {
    CButtonUI::PaintStatusImage(hDC);
    CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, L"img/b.png", 0x345612, 200, 1);
  }
};

bool SameRect(const RECT& a, LONG l, LONG t, LONG r, LONG b) {
  return a.left == l && a.top == t && a.right == r && a.bottom == b;
}

}  // namespace

TEST(Paint, RecordsTheSkinsColoursTextsBordersAndImages) {
  DuiEnvironment env;
  TempFolder dir;
  dir.Write(L"img/b.png", PngHeader(10, 10));
  CPaintManagerUI::SetResourcePath(dir.Path().c_str());
  DuiHost host(LR"(<Window>
      <Font id="2" name="Mono" size="10"/>
      <VerticalLayout name="root" bkcolor="#FF202020">
        <Label name="title" text="Hello" font="2" textcolor="#FFFF0000" height="20" textpadding="4,0,0,0" align="center"/>
        <Button name="btn" text="Go" height="30" bordercolor="#FF00FF00" bordersize="1"
                normalimage="file='img\b.png' source='0,0,10,10'"/>
        <Label name="hidden" text="Hidden" visible="false" height="10"/>
        <Control name="clear" height="20" bkcolor="#00FFFFFF"/>
        <LightButton name="light" height="20"/>
        <Button name="missing" height="10" normalimage="img/none.png"/>
      </VerticalLayout>
    </Window>)",
               [](LPCTSTR cls) -> CControlUI* {
                 return CDuiString(cls) == L"LightButton" ? new LightButton : nullptr;
               });
  ASSERT_TRUE(host.Open(200, 100));
  const CRecordingRenderer& rec = host.Repaint();
  const auto& cmds = rec.Commands();
  ASSERT_FALSE(cmds.empty());

  // The root's background first, over the whole window.
  auto firstFill = std::find_if(cmds.begin(), cmds.end(), [](const DrawCommand& c) { return c.kind == DrawCommand::kFillRect; });
  ASSERT_NE(firstFill, cmds.end());
  EXPECT_TRUE(SameRect(firstFill->rc, 0, 0, 200, 100));
  EXPECT_EQ(firstFill->color, 0xFF202020u);
  // A fill whose alpha is 0 draws nothing: the root's is the only fill.
  EXPECT_EQ(std::count_if(cmds.begin(), cmds.end(), [](const DrawCommand& c) { return c.kind == DrawCommand::kFillRect; }), 1);

  const DrawCommand* hello = rec.FindText(L"Hello");
  ASSERT_NE(hello, nullptr);
  EXPECT_TRUE(SameRect(hello->rc, 4, 0, 200, 20));
  EXPECT_EQ(hello->color, 0xFFFF0000u);
  EXPECT_EQ(hello->font, 2);
  EXPECT_EQ(hello->fontSpec.face, L"Mono");
  EXPECT_EQ(hello->fontSpec.size, 10);
  EXPECT_EQ(hello->format & (DT_CENTER | DT_VCENTER | DT_SINGLELINE), DT_CENTER | DT_VCENTER | DT_SINGLELINE);

  const DrawCommand* go = rec.FindText(L"Go");
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(SameRect(go->rc, 0, 20, 200, 50));
  EXPECT_EQ(go->color, 0xFF000000u);  // the default font colour
  EXPECT_EQ(rec.FindText(L"Hidden"), nullptr);

  auto frame = std::find_if(cmds.begin(), cmds.end(), [](const DrawCommand& c) { return c.kind == DrawCommand::kFrameRect; });
  ASSERT_NE(frame, cmds.end());
  EXPECT_TRUE(SameRect(frame->rc, 0, 20, 200, 50));
  EXPECT_EQ(frame->color, 0xFF00FF00u);

  std::vector<const DrawCommand*> images;
  for (const DrawCommand& c : cmds) {
    if (c.kind == DrawCommand::kImage) images.push_back(&c);
  }
  ASSERT_EQ(images.size(), 2u);  // the missing picture draws nothing
  EXPECT_EQ(images[0]->text, dir.Path() + L"img/b.png");
  EXPECT_TRUE(SameRect(images[0]->rc, 0, 50 - 30, 200, 50));
  EXPECT_TRUE(SameRect(images[0]->image.source, 0, 0, 10, 10));
  EXPECT_FALSE(images[0]->image.tint);
  // The tinted overload: the colour word red | blue << 8 | green << 16 becomes 0xFFRRGGBB.
  EXPECT_TRUE(images[1]->image.tint);
  EXPECT_EQ(images[1]->image.tintColor, 0xFF123456u);
  EXPECT_EQ(images[1]->image.tintAlpha, 200);
  EXPECT_TRUE(SameRect(images[1]->rc, 0, 70, 200, 90));

  int depth = 0;
  for (const DrawCommand& c : cmds) {
    if (c.kind == DrawCommand::kPushClip) ++depth;
    if (c.kind == DrawCommand::kPopClip) --depth;
    ASSERT_GE(depth, 0);
  }
  EXPECT_EQ(depth, 0);
}

// A disabled control, by its own flag or a parent's, is drawn as disabled: with the look its
// attributes give or that of the disabled row it lies in, else faded (each control once, a
// layout its own drawing). Enabled again, it is drawn as before.
TEST(Paint, DisabledControlsAreDrawnWithTheirOwnDisabledLookOrFaded) {
  DuiEnvironment env;
  DuiHost host(LR"(<Window><VerticalLayout>
      <Label name="plain" text="plain" height="20" textcolor="#FF0000FF" enabled="false"/>
      <Label text="own" height="20" disabledtextcolor="#FF123456" enabled="false"/>
      <Button text="pictured" height="20" disabledimage="none.png" enabled="false"/>
      <HorizontalLayout height="20" bkcolor="#FF202020" enabled="false">
        <Label text="inner" width="50"/><CheckBox text="box" width="50" enabled="false"/>
        <Option text="choice" width="50" disabledtextcolor="#FF0A0B0C"/>
      </HorizontalLayout>
      <List name="list" height="60" itemdisabledtextcolor="#FF654321"/>
      <Label text="on" height="20" textcolor="#FF00FF00"/>
    </VerticalLayout></Window>)");
  ASSERT_TRUE(host.Open(200, 200));
  auto* row = new CListTextElementUI;
  row->SetFixedHeight(20);
  row->SetText(L"row");
  row->SetEnabled(false);
  host.FindAs<CListUI>(L"list")->Add(row);
  auto* cells = new CListContainerElementUI;
  cells->SetFixedHeight(20);
  auto* cell = new CLabelUI;
  cell->SetText(L"cell");
  cells->Add(cell);
  cells->SetEnabled(false);
  host.FindAs<CListUI>(L"list")->Add(cells);
  // The layers open around each text, and the opacity each of them is put down with.
  auto layersAround = [&](const wchar_t* text, std::vector<int>* opacities) {
    const auto& cmds = host.Repaint().Commands();
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < cmds.size(); ++i) {
      if (cmds[i].kind == DrawCommand::kPushLayer) open.push_back(i);
      if (cmds[i].kind == DrawCommand::kPopLayer && !open.empty()) open.pop_back();
      if (cmds[i].kind != DrawCommand::kText || cmds[i].text != text) continue;
      // Each open layer's own pop: the first pop after it at its depth.
      for (std::size_t start : open) {
        int depth = 0;
        for (std::size_t k = start + 1; k < cmds.size(); ++k) {
          if (cmds[k].kind == DrawCommand::kPushLayer) ++depth;
          if (cmds[k].kind == DrawCommand::kPopLayer && depth-- == 0) {
            opacities->push_back(cmds[k].width);
            break;
          }
        }
      }
      return static_cast<int>(open.size());
    }
    return -1;
  };
  struct Case {
    const wchar_t* text;
    int layers;
    DWORD colour;  // 0: not checked
  } cases[] = {
      {L"plain", 1, 0},  {L"own", 0, 0xFF123456},   {L"pictured", 0, 0},        {L"inner", 1, 0},
      {L"box", 1, 0},    {L"choice", 0, 0xFF0A0B0C}, {L"row", 0, 0xFF654321}, {L"cell", 0, 0},
      {L"on", 0, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    std::vector<int> opacities;
    EXPECT_EQ(layersAround(c.text, &opacities), c.layers) << c.text;
    for (int opacity : opacities) EXPECT_EQ(opacity, kDisabledOpacity) << c.text;
    if (c.colour != 0) {
      EXPECT_EQ(host.Repaint().FindText(c.text)->color, c.colour) << c.text;
    }
  }
  // The layout's background is put down faded, apart from what it holds.
  const auto& cmds = host.Repaint().Commands();
  const auto fill = std::find_if(cmds.begin(), cmds.end(),
                                 [](const DrawCommand& c) { return c.kind == DrawCommand::kFillRect && c.color == 0xFF202020; });
  ASSERT_NE(fill, cmds.end());
  const auto opened = std::count_if(cmds.begin(), fill, [](const DrawCommand& c) { return c.kind == DrawCommand::kPushLayer; });
  const auto closed = std::count_if(cmds.begin(), fill, [](const DrawCommand& c) { return c.kind == DrawCommand::kPopLayer; });
  EXPECT_EQ(opened - closed, 1);
  host.Find(L"plain")->SetEnabled(true);
  std::vector<int> none;
  EXPECT_EQ(layersAround(L"plain", &none), 0);
  EXPECT_EQ(host.Repaint().FindText(L"plain")->color, 0xFF0000FFu);
}

TEST(Paint, OnlyTheInvalidatedPartIsRepaintedAndTheLayoutComesFirst) {
  DuiEnvironment env;
  DuiHost host(LR"(<Window><VerticalLayout>
      <Label name="a" text="first" height="20"/><Label name="b" text="second" height="20"/>
    </VerticalLayout></Window>)");
  ASSERT_TRUE(host.Open(100, 100));
  CRecordingRenderer& rec = host.Repaint();
  ASSERT_NE(rec.FindText(L"first"), nullptr);
  rec.Clear();
  host.FindAs<CLabelUI>(L"b")->SetText(L"changed");
  host.Pump();
  EXPECT_NE(rec.FindText(L"changed"), nullptr);
  EXPECT_EQ(rec.FindText(L"first"), nullptr);  // outside the invalid part
  // A new sibling is placed before it is painted.
  rec.Clear();
  auto* c = new CLabelUI;
  c->SetText(L"inserted");
  c->SetFixedHeight(20);
  static_cast<CContainerUI*>(host.Find(L"a")->GetParent())->AddAt(c, 0);
  host.Pump();
  const DrawCommand* inserted = rec.FindText(L"inserted");
  ASSERT_NE(inserted, nullptr);
  EXPECT_TRUE(SameRect(inserted->rc, 0, 0, 100, 20));
  const DrawCommand* second = rec.FindText(L"changed");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(SameRect(second->rc, 0, 40, 100, 60));
}
