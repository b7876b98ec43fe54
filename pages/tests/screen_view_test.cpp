// The screen pixel view: where its dots fall and what colour its border has (pixel probes on an
// offscreen Cairo surface), its events and attributes, the cell setter and the frame bitmap.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pages/screen_view_control_ui.h"
#include "platform/dui/cairo/cairo_renderer.h"
#include "platform/dui/headless.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::DuiHost;

namespace {

// A layout that records the events it is handed.
class RecordingLayout : public CHorizontalLayoutUI {
 public:
  // seen is borrowed and must outlive the layout. The fixture declares its vector before the host,
  // so the vector is destroyed after the window.
  explicit RecordingLayout(std::vector<int>* seen) : m_seen(seen) {}
  void DoEvent(TEventUI& event) override {
    m_seen->push_back(event.Type);
    CHorizontalLayoutUI::DoEvent(event);
  }

 private:
  std::vector<int>* m_seen;
};

// The view at (10, 10), 200 x 120, inside a recording layout.
const wchar_t* kSkin = LR"(<Window size="400,300"><VerticalLayout>
    <RecordingLayout name="strip" height="150" inset="10,10,10,10">
      <ScreenViewControl name="view" width="200" height="120"/>
      <Control/>
    </RecordingLayout>
    <Control name="below"/>
  </VerticalLayout></Window>)";

constexpr DWORD kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlack = 0xFF000000, kOne = 0xFF010101;

// Holds one window with the view in the recording layout. Tests set cells, call PaintOffscreen and
// probe pixels, or send events and read parentEvents.
class ScreenView : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creates the two classes of the skin that are not built in; null leaves the other names to
    // the library. CDuiString makes the names compare by content and not by pointer.
    host = std::make_unique<DuiHost>(kSkin, [this](LPCTSTR cls) -> CControlUI* {
      if (CDuiString(cls) == L"ScreenViewControl") return new CScreenViewControlUI;
      if (CDuiString(cls) == L"RecordingLayout") return new RecordingLayout(&parentEvents);
      return nullptr;
    });
    ASSERT_TRUE(host->Open(400, 300));
    view = host->FindAs<CScreenViewControlUI>(L"view");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetPos().left, 10);
    ASSERT_EQ(view->GetPos().top, 10);
    ASSERT_EQ(view->GetPos().right, 210);
    parentEvents.clear();
  }
  // Paints the window's tree on an offscreen surface.
  void PaintOffscreen() {
    surface.Resize(400, 300);
    const RECT all{0, 0, 400, 300};
    surface.BeginPass(all);
    // Grey is a colour no check expects, so a pixel the view leaves unpainted fails its probe.
    surface.FillRect(all, 0xFF808080);
    host->Manager().GetRoot()->Paint(&surface, all);
    surface.EndPass();
  }
  // The row step is the width of the whole grid and not m_columns, so a cell keeps its place when
  // the frame gets smaller.
  ScreenCell& Cell(int row, int column) { return view->m_cells[row * kScreenMaxColumns + column]; }
  // Hands the event straight to the view, past the window's search for the control under the
  // mouse.
  void Event(int type) {
    TEventUI e;
    e.Type = type;
    e.pSender = view;
    e.ptMouse = DuiHost::Center(view);
    view->Event(e);
  }

  DuiEnvironment env;
  std::vector<int> parentEvents;
  std::unique_ptr<DuiHost> host;
  CScreenViewControlUI* view = nullptr;
  platform::dui::CCairoRenderer surface;
};

}  // namespace

// 240 columns in 200 pixels: a dot every 200 / 242 pixels from one spacing in; cells stored as
// 0, 0, 0 are shown (and kept) as 1, 1, 1, and the view is black past its last dot.
TEST_F(ScreenView, DotsFallAtTheirSpacingAndBlackCellsBecomeOne) {
  view->m_columns = 240;
  // The dot for index i falls at 10 + (i + 1) * 200 / 242, cut to a whole pixel. Column 239 gives
  // 208.3, so 208, and row 1 gives 11.65, so 11. Column 238 gives 207.5 and so has pixel 207 to
  // itself.
  view->m_rows = 135;
  Cell(1, 239) = ScreenCell{0xFF, 0, 0, 0, 1};
  Cell(134, 100) = ScreenCell{0, 0xFF, 0, 0, 0};  // shown in its colour whether set or not
  PaintOffscreen();
  EXPECT_FLOAT_EQ(view->GetCellSpacing(), static_cast<float>(200.0 / 242.0));
  const int lastX = static_cast<int>(10 + 240 * 200.0 / 242.0);  // 208
  const int row1Y = static_cast<int>(10 + 2 * 200.0 / 242.0);    // 11
  EXPECT_EQ(lastX, 208);
  EXPECT_EQ(surface.PixelAt(lastX, row1Y), kRed);
  EXPECT_EQ(surface.PixelAt(lastX - 1, row1Y), kOne);  // column 238: stored black
  EXPECT_EQ(surface.PixelAt(static_cast<int>(10 + 101 * 200.0 / 242.0), static_cast<int>(10 + 135 * 200.0 / 242.0)),
            kGreen);
  // The last row falls at 10 + 111.6, so y 121; y 125 is still inside the view, which ends at 130.
  EXPECT_EQ(surface.PixelAt(50, 125), kBlack);  // below the last row of dots
  EXPECT_EQ(Cell(0, 0).red + Cell(0, 0).green + Cell(0, 0).blue, 3);
  EXPECT_EQ(Cell(134, 239).red, 1);
  EXPECT_EQ(Cell(0, 0).set, 0);
  EXPECT_EQ(Cell(1, 239).red, 0xFF);
  EXPECT_EQ(Cell(67, 239).red, 1);
  // Cells beyond the frame's size are left alone.
  view->m_columns = 10;
  view->m_rows = 5;
  // The first paint turned these two cells to 1, so they are set back to 0. Row 6 lies past 5 rows
  // and column 11 past 10 columns, each with its other index in range, which tests the two limits
  // apart.
  Cell(6, 3) = ScreenCell{};
  Cell(2, 11) = ScreenCell{};
  PaintOffscreen();
  EXPECT_EQ(Cell(6, 3).red, 0);
  EXPECT_EQ(Cell(2, 11).red, 0);
}

TEST_F(ScreenView, TheBorderIsLitWhileHotOrSelected) {
  struct Case {
    const char* what;
    bool hover;
    bool selected;
    DWORD border;
  };
  const Case cases[] = {
      {"neither", false, false, 0xFFFFFFFF},
      {"hot", true, false, 0xFFD20334},
      {"selected", false, true, 0xFFD20334},
      {"hot and selected", true, true, 0xFFD20334},
  };
  for (const Case& c : cases) {
    host->MouseMove(c.hover ? DuiHost::Center(view) : POINT{300, 250});
    view->Selected(c.selected, false);
    PaintOffscreen();
    // The probes are the left edge and the bottom right corner. The view's rectangle ends at 210,
    // 130, which is exclusive, so its last pixel is 209, 129.
    EXPECT_EQ(surface.PixelAt(10, 60), c.border) << c.what;
    EXPECT_EQ(surface.PixelAt(209, 129), c.border) << c.what;
    EXPECT_EQ(view->GetHotState(), c.hover ? UISTATE_HOT : 0u) << c.what;
  }
  // Leaving restores white unless the view is selected.
  host->MouseMove(DuiHost::Center(view));
  view->Selected(false, false);
  host->MouseMove(POINT{300, 250});
  PaintOffscreen();
  EXPECT_EQ(surface.PixelAt(10, 60), 0xFFFFFFFFu);
}

TEST_F(ScreenView, TheHandShowsOverTheEnabledViewAndMouseEventsGoToTheParentWhileItsMouseIsOff) {
  CHeadlessBackend& backend = GetHeadlessBackend();
  host->MouseMove(DuiHost::Center(view));
  EXPECT_EQ(backend.GetCursorShape(host->Handle()), IDC_HAND);
  EXPECT_EQ(view->GetControlFlags(), UIFLAG_TABSTOP | UIFLAG_SETCURSOR);
  view->SetEnabled(false);
  // One pixel further, so that the window sees a new position and chooses the cursor again.
  host->MouseMove(POINT{DuiHost::Center(view).x + 1, DuiHost::Center(view).y});
  EXPECT_EQ(backend.GetCursorShape(host->Handle()), IDC_ARROW);
  view->SetEnabled(true);
  // The mouse leaves the view before its mouse is switched off, so the hot state checked below
  // starts clear.
  host->MouseMove(POINT{300, 250});

  view->SetMouseEnabled(false);
  parentEvents.clear();
  for (int type : {UIEVENT_MOUSEMOVE, UIEVENT_MOUSEENTER, UIEVENT_BUTTONDOWN, UIEVENT_SCROLLWHEEL}) Event(type);
  EXPECT_EQ(parentEvents,
            (std::vector<int>{UIEVENT_MOUSEMOVE, UIEVENT_MOUSEENTER, UIEVENT_BUTTONDOWN, UIEVENT_SCROLLWHEEL}));
  EXPECT_EQ(view->GetHotState(), 0u);
  EXPECT_EQ(view->GetState() & UISTATE_PUSHED, 0u);

  view->SetMouseEnabled(true);
  parentEvents.clear();
  Event(UIEVENT_MOUSEENTER);
  Event(UIEVENT_BUTTONDOWN);
  EXPECT_TRUE(parentEvents.empty());
  EXPECT_EQ(view->GetHotState(), UISTATE_HOT);
  EXPECT_NE(view->GetState() & UISTATE_PUSHED, 0u);

  // The context menu does nothing, even where the view would use one.
  view->SetContextMenuUsed(true);
  host->ClearNotes();
  Event(UIEVENT_CONTEXTMENU);
  EXPECT_EQ(host->CountNotes(L"menu"), 0);
  EXPECT_TRUE(parentEvents.empty());
}

TEST_F(ScreenView, EditAndImageAttributesAreIgnoredAndTheRestAreTheOptions) {
  view->SetAttribute(L"NormalImage", L"file='a.png'");
  view->SetAttribute(L"hotimage", L"file='a.png'");
  view->SetAttribute(L"disabledimage", L"file='a.png'");
  view->SetAttribute(L"MIN", L"3");
  view->SetAttribute(L"maxchar", L"3");
  EXPECT_STREQ(view->GetNormalImage(), L"");
  EXPECT_STREQ(view->GetHotImage(), L"");
  EXPECT_STREQ(view->GetDisabledImage(), L"");
  view->SetAttribute(L"selectedimage", L"file='b.png'");
  view->SetAttribute(L"group", L"frames");
  view->SetAttribute(L"selected", L"true");
  EXPECT_STREQ(view->GetSelectedImage(), L"file='b.png'");
  EXPECT_STREQ(view->GetGroup(), L"frames");
  EXPECT_TRUE(view->IsSelected());
  EXPECT_STREQ(view->GetClass(), L"ScreenViewControl");
}

TEST_F(ScreenView, SetCellDrawsOrErasesOneCellOfTheGridAndIgnoresTheRest) {
  view->m_columns = 240;
  view->m_rows = 135;
  view->SetPenColor(0x123456);
  view->SetBackgroundColor(0xA0B0C0);
  struct Case {
    const char* what;
    int draw;
    // The row sits in the bits from 16 up and the column in the low byte: 2 << 16 | 5 is 131077,
    // row 2 and column 5.
    int cell;
    int row, column;  // the cell it changes, -1: none
  };
  // Drawing uses the pen colour, erasing the background colour, and draw 7 counts as 1. Column 250
  // fits the low byte but not the 240 columns, and row 135 is one past the last. -1 has all bits
  // set, so neither its row nor its column is in the grid.
  const Case cases[] = {
      {"row 2, column 5 drawn", 1, 2 << 16 | 5, 2, 5},
      {"row 2, column 5 erased", 0, 2 << 16 | 5, 2, 5},
      {"bits 8 to 15 are not used", 7, 3 << 16 | 0x7F00 | 9, 3, 9},
      {"the last cell", 1, 134 << 16 | 239, 134, 239},
      {"row 1000", 1, 1000 << 16 | 5, -1, -1},
      {"column 250", 1, 2 << 16 | 250, -1, -1},
      {"row = rows", 1, 135 << 16 | 5, -1, -1},
      {"a negative cell", 1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    // A marker in every cell, so that a write anywhere else shows.
    for (ScreenCell& cell : view->m_cells) cell = ScreenCell{9, 9, 9, 0, 5};
    // SetCell stores 0 or 1, so 5 in set and 7 in the mask mark what was not written. A draw value
    // of 7 stored unchanged would look like no write and fail the count.
    view->m_mask.fill(7);
    view->SetCell(nullptr, c.draw, c.cell);
    int changed = 0;
    for (int i = 0; i < kScreenCellCount; ++i) changed += view->m_cells[i].set != 5;
    int maskChanged = 0;
    for (BYTE m : view->m_mask) maskChanged += m != 7;
    if (c.row < 0) {
      EXPECT_EQ(changed + maskChanged, 0) << c.what;
      continue;
    }
    EXPECT_EQ(changed, 1) << c.what;
    EXPECT_EQ(maskChanged, 1) << c.what;
    const ScreenCell& cell = Cell(c.row, c.column);
    const DWORD rgb = (cell.red << 16) | (cell.green << 8) | cell.blue;
    EXPECT_EQ(rgb, c.draw ? 0x123456u : 0xA0B0C0u) << c.what;
    EXPECT_EQ(cell.set, c.draw ? 1 : 0) << c.what;
    // The mask has its own row step of 500, apart from the cells' step: the last cell is at 134 *
    // 500 + 239 = 67239.
    EXPECT_EQ(view->m_mask[c.row * 500 + c.column], c.draw ? 1 : 0) << c.what;
  }
  EXPECT_EQ(2 * 500 + 5, 1005);  // the mask index of row 2, column 5
}

TEST_F(ScreenView, TheBitmapIsTopDownBgraWithOpaqueAlphaAndStaysInsideTheCells) {
  view->m_columns = 240;
  view->m_rows = 135;
  Cell(0, 0) = ScreenCell{10, 20, 30, 0, 1};
  Cell(134, 239) = ScreenCell{40, 50, 60, 0, 0};
  // The first call builds the bitmap, so the cells have to be filled before it.
  HBITMAP bitmap = view->GetBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(view->GetBitmap(), bitmap);  // built once
  BITMAP info;
  ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 240);
  EXPECT_EQ(info.bmHeight, 135);
  EXPECT_EQ(info.bmBitsPixel, 32);
  const auto* bytes = static_cast<const BYTE*>(info.bmBits);
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 4), (std::vector<BYTE>{30, 20, 10, 255}));  // row 0 first
  // A row takes 240 * 4 bytes without padding, so the last pixel starts at (32160 + 239) * 4 =
  // 129596. Its cell has set 0 and still shows its colour.
  const BYTE* last = bytes + (134 * 240 + 239) * 4;
  EXPECT_EQ(std::vector<BYTE>(last, last + 4), (std::vector<BYTE>{60, 50, 40, 255}));
  int opaque = 0;
  for (int i = 0; i < 240 * 135; ++i) opaque += bytes[i * 4 + 3] == 255;
  EXPECT_EQ(opaque, 240 * 135);

  // A rebuild replaces the bitmap; a frame larger than the grid reads only the grid's cells.
  view->m_columns = 300;
  view->m_rows = 200;
  view->RebuildBitmap();
  ASSERT_EQ(GetObjectW(view->GetBitmap(), sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 300);
  EXPECT_EQ(info.bmHeight, 200);
  // The old pointer belonged to the replaced bitmap, so it is fetched again; the row step is now
  // 300 pixels.
  bytes = static_cast<const BYTE*>(info.bmBits);
  const BYTE* cell = bytes + (134 * 300 + 239) * 4;
  EXPECT_EQ(std::vector<BYTE>(cell, cell + 4), (std::vector<BYTE>{60, 50, 40, 255}));
  // Alpha 0 tells a pixel with no cell behind it from a black cell, whose alpha is 255.
  EXPECT_EQ(bytes[(134 * 300 + 240) * 4 + 3], 0);  // past the grid's columns
  EXPECT_EQ(bytes[(135 * 300) * 4 + 3], 0);        // past its rows

  view->m_columns = 0;
  // With no columns there is nothing to build, and the earlier bitmap must not remain available.
  view->BuildBitmap();
  EXPECT_EQ(view->GetBitmap(), nullptr);
}
