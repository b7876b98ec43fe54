// The own widgets under the mouse and their timers: the picture buttons' clicks, notifications,
// drag and cursor, the blink step, and the window carrier following its control.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pages/hand_img_button_ui.h"
#include "pages/own_widgets.h"
#include "pages/redio_macro_button_ui.h"
#include "pages/wnd_ui.h"
#include "platform/dui/cairo/cairo_renderer.h"
#include "platform/dui/dui.h"
#include "platform/dui/headless.h"
#include "tests/support/dui_support.h"

namespace {

using namespace DuiLib;
using pellix::test::DuiHost;

// A picture of w x h written as a PNG into folder; returns its full path.
std::wstring WritePicture(const pellix::test::TempFolder& folder, const std::wstring& name, int w, int h) {
  // The name is joined to Path() as it stands, with no separator added. The check is an EXPECT
  // because gtest's ASSERT macros cannot be used in a function that returns a value; if writing
  // fails, the test is marked failed but still gets the path.
  platform::dui::CCairoRenderer picture;
  picture.Resize(w, h);
  picture.FillRect(RECT{0, 0, w, h}, 0xFF336699);
  const std::wstring path = folder.Path() + name;
  EXPECT_TRUE(platform::dui::WriteScreenshotPng(picture, platform::ToUtf8(path)));
  return path;
}

// Opens one 500 x 300 window with the widgets side by side. From the left: hand at x 0 to 100,
// select at 100 to 200, small at 200 to 300, redio at 300 to 350 and carrier at 350 to 410. The
// plain Control takes the rest, so points such as (490, 290) touch none of them.
class WidgetInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the skin is parsed, because the skin uses these widgets as element names.
    RegisterOwnWidgets();
    // One picture is larger than the 100 x 80 buttons in both directions and one is smaller, so
    // both the panned and the whole drawing can be tested.
    big = WritePicture(folder, L"big.png", 200, 150);
    small = WritePicture(folder, L"small.png", 40, 30);
    const std::wstring skin = LR"(<Window size="500,300"><HorizontalLayout>
      <HandImgButton name="hand" width="100" height="80" handimage="file=')" + small +
                              LR"('" deletenormalimage="del_normal.png" deletehotimage="del_hot.png"/>
      <HandImgSelectButton name="select" width="100" height="80" handimage=")" + big + LR"(" cursor="ibeam"/>
      <HandImgSelectButton name="small" width="100" height="80" handimage=")" + small + LR"("/>
      <RedioMacroButton name="redio" width="50" height="30" redioimage="blink.png"/>
      <Wnd name="carrier" width="60" height="40"/>
      <Control/>
    </HorizontalLayout></Window>)";
    host = std::make_unique<DuiHost>(skin);
    // A fatal failure here keeps gtest from running the test body, so the tests use hand and
    // select without checking them again.
    ASSERT_TRUE(host->Open(500, 300));
    hand = host->FindAs<CHandImgButtonUI>(L"hand");
    select = host->FindAs<CHandImgSelectButtonUI>(L"select");
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(select, nullptr);
    // Drops what was notified while the window opened, so that a test counts only its own notes.
    host->ClearNotes();
  }
  // Client point at (x, y) inside control.
  static POINT At(CControlUI* control, int x, int y) {
    // The offsets may lie outside the control: the drag test passes negative ones to pull the
    // pointer past the left edge.
    return POINT{control->GetPos().left + x, control->GetPos().top + y};
  }

  // Members are destroyed in reverse order, so the environment and the picture folder outlive the
  // window that uses them. hand and select only point at controls in the host's tree.
  pellix::test::DuiEnvironment env;
  pellix::test::TempFolder folder;
  std::wstring big, small;
  std::unique_ptr<DuiHost> host;
  CHandImgButtonUI* hand = nullptr;
  CHandImgSelectButtonUI* select = nullptr;
};

TEST_F(WidgetInput, HandButtonClicksAnywhereWhileItsDeleteCornerIsLocked) {
  const RECT zone = hand->GetDeleteZone();
  EXPECT_EQ(zone, (RECT{70, 51, 90, 71}));  // 20 x 20, 10 in from the right, 9 from the bottom
  EXPECT_TRUE(hand->IsDeleteLocked());
  struct Case {
    const char* what;
    POINT press, release;
    int clicks;
  };
  // A click needs both press and release inside the button. The point (80, 60) lies in the delete
  // zone of 70 to 90 by 51 to 71, and while that is locked it counts as any other part of the
  // button.
  const Case cases[] = {
      {"middle", At(hand, 50, 40), At(hand, 50, 40), 1},
      {"release in the delete corner", At(hand, 50, 40), At(hand, 80, 60), 1},
      {"press in the corner too", At(hand, 80, 60), At(hand, 80, 60), 1},
      {"released outside", At(hand, 50, 40), POINT{250, 200}, 0},
      {"pressed outside", POINT{450, 200}, At(hand, 50, 40), 0},
  };
  for (const Case& c : cases) {
    host->ClearNotes();
    host->MouseMove(c.press);
    host->MouseDown(c.press);
    host->MouseMove(c.release, MK_LBUTTON);
    host->MouseUp(c.release);
    EXPECT_EQ(host->CountNotes(L"click", L"hand"), c.clicks) << c.what;
    EXPECT_EQ(host->CountNotes(L"click_handdelete"), 0) << c.what;
    // No case may leave the button pushed or holding the mouse, whatever the place of release, or
    // the next case would start from a wrong state.
    EXPECT_EQ(hand->GetState() & (UISTATE_PUSHED | UISTATE_CAPTURED), 0u) << c.what;
  }
  // Moving over the corner picks the hot delete image, which the locked corner never draws.
  host->MouseMove(At(hand, 80, 60));
  EXPECT_EQ(hand->GetCurrentDeleteImage(), L"del_hot.png");
  for (const DrawCommand& d : host->Repaint().Commands()) {
    if (d.kind == DrawCommand::kImage) {
      EXPECT_FALSE(d.image.dest == zone);
    }
  }
  host->MouseMove(At(hand, 10, 10));
  EXPECT_EQ(hand->GetCurrentDeleteImage(), L"del_normal.png");
}

TEST_F(WidgetInput, EnterAndLeaveAreNotifiedOnlyWhileEnabled) {
  struct Case {
    CButtonUI* button;
    bool enabled;
  };
  const Case cases[] = {{hand, true}, {hand, false}, {select, true}, {select, false}};
  for (const Case& c : cases) {
    c.button->SetEnabled(c.enabled);
    // Parks the pointer off both buttons first, so that the next move is a real entry. The notes
    // are cleared after this move, which keeps a leave caused by the parking out of the counts.
    host->MouseMove(POINT{490, 290});
    host->ClearNotes();
    host->MouseMove(At(c.button, 20, 20));
    EXPECT_EQ(host->CountNotes(L"msenter", c.button->GetName().str()), c.enabled ? 1 : 0);
    EXPECT_EQ((c.button->GetState() & UISTATE_HOT) != 0, c.enabled);
    host->MouseMove(POINT{490, 290});
    EXPECT_EQ(host->CountNotes(L"msleave", c.button->GetName().str()), c.enabled ? 1 : 0);
    EXPECT_EQ(c.button->GetState() & UISTATE_HOT, 0u);
    c.button->SetEnabled(true);
  }
}

TEST_F(WidgetInput, SelectButtonShowsThePicturesTopLeftAndPansItWhileDragged) {
  auto* whole = host->FindAs<CHandImgSelectButtonUI>(L"small");
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->GetDrawString(), small);  // no larger than the button: drawn whole
  EXPECT_EQ(select->GetPictureSize().cx, 200);
  // Writes the source rectangle as "left,top,right,bottom", the same form it has inside the draw
  // string.
  auto source = [this] {
    const RECT s = select->GetSourceRect();
    return std::to_wstring(s.left) + L"," + std::to_wstring(s.top) + L"," + std::to_wstring(s.right) + L"," +
           std::to_wstring(s.bottom);
  };
  EXPECT_EQ(select->GetDrawString(), L"file='" + big + L"' source='0,0,100,80'");

  struct Step {
    const char* what;
    POINT to;  // mouse moved there with the button held
    const wchar_t* source;
  };
  // The press point is where the first pan is measured from; each later step counts from the
  // previous pointer position. Moving from (50, 40) to (30, 30) gives the offset 20,10. Going on
  // to (80, 35) asks for 20 - 50 = -30 across, held to 0, and 10 - 5 = 5 down.
  host->MouseMove(At(select, 50, 40));
  host->MouseDown(At(select, 50, 40));
  EXPECT_TRUE(select->IsDragging());
  const Step steps[] = {
      {"left and up by 20, 10: the view moves right and down", At(select, 30, 30), L"20,10,120,90"},
      {"right by 50, more than the offset: back to the left edge, same width; down by 5", At(select, 80, 35),
       L"0,5,100,85"},
      {"right again at the left edge: stays", At(select, 90, 35), L"0,5,100,85"},
      {"left by 190: moves on while its right edge is inside the picture", At(select, -100, 35), L"190,5,290,85"},
      {"left again past the picture: stays", At(select, -120, 35), L"190,5,290,85"},
  };
  for (const Step& s : steps) {
    host->MouseMove(s.to, MK_LBUTTON);
    EXPECT_EQ(source(), s.source) << s.what;
    EXPECT_EQ(select->GetDrawString(), L"file='" + big + L"' source='" + std::wstring(s.source) + L"'") << s.what;
  }
  // Drawn, the source is kept inside the picture and the part keeps its own size.
  const DrawCommand* drawn = nullptr;
  for (const DrawCommand& d : host->Repaint().Commands()) {
    // Keeps a pointer into the recorded commands, so it must be read before the next recording.
    // The full file name tells this picture from the images of the other widgets.
    if (d.kind == DrawCommand::kImage && d.image.file == big) drawn = &d;
  }
  ASSERT_NE(drawn, nullptr);
  // The view 190 to 290 reaches past the 200 pixel wide picture, so only 10 columns are left. They
  // are drawn 10 wide at the button's left edge, x = 100, and not stretched over its 100 pixels.
  EXPECT_EQ(drawn->image.source, (RECT{190, 5, 200, 85}));
  EXPECT_EQ(drawn->image.dest, (RECT{100, 0, 110, 80}));

  host->MouseUp(At(select, -120, 35));
  EXPECT_FALSE(select->IsDragging());
  host->MouseMove(At(select, 10, 10));
  EXPECT_EQ(source(), L"190,5,290,85");  // no pan without the button held
  // The button was released at x = -120, outside the control, so the whole drag ends without a
  // click.
  EXPECT_EQ(host->CountNotes(L"click", L"select"), 0);
}

TEST_F(WidgetInput, SelectButtonCursorNamesTheSystemCursors) {
  host->MouseMove(At(select, 20, 20));
  EXPECT_EQ(GetHeadlessBackend().GetCursorShape(host->Handle()), IDC_IBEAM);
  // The skin gives this button no cursor attribute, so the hand shape is its default.
  host->MouseMove(At(hand, 20, 20));
  EXPECT_EQ(GetHeadlessBackend().GetCursorShape(host->Handle()), IDC_HAND);

  CHandImgSelectButtonUI button;
  struct Case {
    const wchar_t* value;
    int cursor;  // after the attribute, starting from "wait"
  };
  const Case cases[] = {
      {L"arrow", 32512},    {L"ibeam", 32513},    {L"wait", 32514},   {L"cross", 32515},  {L"uparrow", 32516},
      {L"size", 32640},     {L"icon", 32641},     {L"sizenwse", 32642}, {L"sizenesw", 32643}, {L"sizewe", 32644},
      {L"sizens", 32645},   {L"sizeall", 32646},  {L"no", 32648},     {L"hand", 32649},   {L"HAND", 32649},
      {L"pointer", 32514},  {L"", 32514},
  };
  for (const Case& c : cases) {
    // Starting each case from "wait" shows which values are ignored: "pointer" is not a known name
    // and leaves 32514 in place. "HAND" gives the same as "hand", so case does not matter.
    button.SetAttribute(L"cursor", L"wait");
    button.SetAttribute(L"cursor", c.value);
    EXPECT_EQ(button.GetCursor(), c.cursor) << std::wstring(c.value);
  }
}

TEST_F(WidgetInput, BlinkStepFadesTheBlinkImageBetween80And255) {
  auto* redio = host->FindAs<CRedioMacroButtonUI>(L"redio");
  ASSERT_NE(redio, nullptr);
  // Hands the timer event straight to the control, with the timer's id in wParam, so each call is
  // exactly one step and no clock is involved.
  auto fire = [redio] {
    TEventUI timer;
    timer.Type = UIEVENT_TIMER;
    timer.pSender = redio;
    timer.wParam = CRedioMacroButtonUI::kBlinkTimer;
    redio->Event(timer);
  };
  // Starting from 255 the fade falls by 20 a step. 95 - 20 = 75 is held to 80 and turns the
  // direction; on the way up 240 + 20 = 260 is held to 255 and turns it again, so the last step
  // gives 235.
  const int fades[] = {235, 215, 195, 175, 155, 135, 115, 95, 80, 100, 120, 140, 160,
                       180, 200, 220, 240, 255, 235};
  for (int fade : fades) {
    fire();
    EXPECT_EQ(redio->GetFade(), fade);
    // Each step also rewrites the normal image from the blink image and the new fade.
    EXPECT_EQ(std::wstring(redio->GetNormalImage()), L"res='blink.png' fade='" + std::to_wstring(fade) + L"'");
  }
  // Not blinking: no step re-armed the timer.
  env.Advance(500);
  EXPECT_EQ(redio->GetFade(), 235);
  // Another timer id is no blink step; without a blink image the step changes nothing.
  TEventUI other;
  other.Type = UIEVENT_TIMER;
  other.wParam = 101;
  redio->Event(other);
  EXPECT_EQ(redio->GetFade(), 235);
  CRedioMacroButtonUI plain;
  plain.SetNormalImage(L"n.png");
  TEventUI timer;
  timer.Type = UIEVENT_TIMER;
  timer.wParam = CRedioMacroButtonUI::kBlinkTimer;
  plain.Event(timer);
  // 255 is the unfaded starting value, and the normal image set above must survive, since a blink
  // step would otherwise replace it.
  EXPECT_EQ(plain.GetFade(), 255);
  EXPECT_EQ(std::wstring(plain.GetNormalImage()), L"n.png");
}

TEST_F(WidgetInput, CarriedWindowFollowsTheControlsPlaceAndVisibility) {
  auto* carrier = host->FindAs<CWndUI>(L"carrier");
  ASSERT_NE(carrier, nullptr);
  carrier->UpdateChildWindow();  // nothing carried: nothing happens
  EXPECT_EQ(carrier->GetCarriedWindow(), nullptr);

  ::SetWindowPos(host->Handle(), nullptr, 30, 20, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  DuiHost carried(L"<Window size=\"10,10\"><Control/></Window>");
  ASSERT_TRUE(carried.Open(10, 10));
  carrier->Attach(carried.Handle());
  RECT rc{};
  ::GetWindowRect(carried.Handle(), &rc);
  // GetPos() is relative to the host window, which was moved to (30, 20) so that a client position
  // cannot pass for a screen position. The rectangle was read directly after Attach, so attaching
  // alone has to place the window.
  RECT expected = carrier->GetPos();
  ::OffsetRect(&expected, 30, 20);  // not a child: placed on the screen over the control
  EXPECT_EQ(rc, expected);
  EXPECT_TRUE(::IsWindowVisible(carried.Handle()));

  carrier->SetVisible(false);
  EXPECT_FALSE(::IsWindowVisible(carried.Handle()));
  carrier->SetVisible(true);
  EXPECT_TRUE(::IsWindowVisible(carried.Handle()));
  // The carried window takes the control's size as well as its place: 5 + 30 = 35, 6 + 20 = 26, 25
  // + 30 = 55 and 36 + 20 = 56.
  carrier->SetPos(RECT{5, 6, 25, 36});
  ::GetWindowRect(carried.Handle(), &rc);
  EXPECT_EQ(rc, (RECT{35, 26, 55, 56}));

  // The carrier is not told to let go first, so it still has the handle of a destroyed window when
  // SetPos runs. Nothing is compared afterwards; the test passes if the call returns normally.
  carried.Destroy();
  carrier->SetPos(RECT{1, 1, 2, 2});  // a carried window that has gone is left alone
}

}  // namespace
