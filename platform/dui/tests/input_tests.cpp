// Input: the events controls receive (numbers, hot tracking, capture, focus, tab order) and the
// notifications of buttons, edits and sliders.
#include <gtest/gtest.h>

#include "tests/support/dui_support.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::DuiHost;

namespace {

// Drives the controls of an open test window with simulated mouse and keyboard input and checks
// the resulting events, states, notifications and cursor. The skin stacks its rows in a 200 x 200
// window, so the button spans y 0 to 30, the label 30 to 60, the edits 60 to 100 and the slider
// 100 to 120. Each test creates its DuiEnvironment before the host, so the environment is
// destroyed last. Notification counts add up within a test until ClearNotes, so a later expected
// count includes the earlier ones.
const wchar_t* kControls = LR"(<Window><VerticalLayout>
    <Button name="btn" height="30" menu="true"/>
    <Label name="gap" height="30"/>
    <Edit name="e1" height="20"/>
    <Edit name="e2" height="20" numberonly="true" maxchar="4" min="200" max="6500"/>
    <Slider name="slider" height="20" min="0" max="100" value="10" thumbsize="10,10" step="5"/>
    <Control/>
  </VerticalLayout></Window>)";

// Event types without the set-cursor events that come before each mouse move.
std::vector<int> Types(const std::vector<TEventUI>& events) {
  // Order and repeats are kept, so a test can compare the whole sequence with a literal list.
  std::vector<int> t;
  for (const TEventUI& e : events) {
    if (e.Type != UIEVENT_SETCURSOR) t.push_back(e.Type);
  }
  return t;
}

}  // namespace

TEST(Input, ButtonSeesEventsInOrderWithCaptureAndClicksOnlyInside) {
  DuiEnvironment env;
  DuiHost host(kControls);
  ASSERT_TRUE(host.Open(200, 200));
  auto* btn = host.FindAs<CButtonUI>(L"btn");
  std::vector<TEventUI> events;
  // The handler copies the event and returns true, and the button still does its own work
  // afterwards, as the state changes and click notes below show.
  btn->OnEvent.push_back([&](TEventUI& e) {
    events.push_back(e);
    return true;
  });
  POINT inside = DuiHost::Center(btn);
  POINT outside{inside.x, 45};  // over the label below

  host.MouseMove(inside);
  EXPECT_EQ(btn->GetState() & UISTATE_HOT, UISTATE_HOT);
  host.MouseDown(inside);
  EXPECT_EQ(btn->GetState() & (UISTATE_PUSHED | UISTATE_CAPTURED), UISTATE_PUSHED | UISTATE_CAPTURED);
  host.MouseMove(outside, MK_LBUTTON);  // captured: the button still gets the move
  // Leaving the button during the press clears only the pushed state. The capture lasts until the
  // release, and a release without the pushed state sends no click.
  EXPECT_EQ(btn->GetState() & UISTATE_PUSHED, 0u);
  host.MouseUp(outside);
  EXPECT_EQ(host.CountNotes(L"click"), 0);
  EXPECT_EQ(btn->GetState() & UISTATE_CAPTURED, 0u);
  // The focus event comes before the button-down. The leave event comes last, because the captured
  // button stays hot while the pointer is over the label and loses that only after the release.
  EXPECT_EQ(Types(events), (std::vector<int>{UIEVENT_MOUSEENTER, UIEVENT_MOUSEMOVE, UIEVENT_SETFOCUS,
                                             UIEVENT_BUTTONDOWN, UIEVENT_MOUSEMOVE, UIEVENT_BUTTONUP,
                                             UIEVENT_MOUSELEAVE}));
  // The numeric values themselves are pinned here, so inserting or reordering event types fails
  // the test even where the names still compile.
  EXPECT_EQ(UIEVENT_MOUSEENTER, 11);
  EXPECT_EQ(UIEVENT_BUTTONDOWN, 13);
  EXPECT_EQ(UIEVENT_DBLCLICK, 19);
  EXPECT_EQ(UIEVENT_TIMER, 27);

  events.clear();
  host.Click(inside);
  EXPECT_EQ(host.CountNotes(L"click", L"btn"), 1);
  host.DoubleClick(inside);
  std::vector<int> types = Types(events);
  EXPECT_NE(std::find(types.begin(), types.end(), UIEVENT_DBLCLICK), types.end());
  // The skin sets menu="true" on this button, and the right click is reported as one menu note.
  host.RightClick(inside);
  ASSERT_EQ(host.CountNotes(L"menu", L"btn"), 1);
}

TEST(Input, FocusMovesByClickAndTabWithNotifications) {
  DuiEnvironment env;
  DuiHost host(kControls);
  ASSERT_TRUE(host.Open(200, 200));
  CPaintManagerUI& pm = host.Manager();
  host.Click(L"e1");
  EXPECT_EQ(pm.GetFocus(), host.Find(L"e1"));
  EXPECT_EQ(host.CountNotes(L"setfocus", L"e1"), 1);
  // Tab follows the order of the controls in the skin: button, e1, e2, then round again. The label
  // is passed over as well as the slider.
  host.KeyDown(VK_TAB);
  EXPECT_EQ(pm.GetFocus(), host.Find(L"e2"));
  EXPECT_EQ(host.CountNotes(L"killfocus", L"e1"), 1);
  host.KeyDown(VK_TAB);  // the slider takes no tab stop: round to the button
  EXPECT_EQ(pm.GetFocus(), host.Find(L"btn"));
  // Shift has to be down before Tab and is released afterwards. From the button, the first stop,
  // going backwards wraps round to e2, the last one.
  host.KeyDown(VK_SHIFT);
  host.KeyDown(VK_TAB);
  host.KeyUp(VK_SHIFT);
  EXPECT_EQ(pm.GetFocus(), host.Find(L"e2"));
  // Focus changes inside the window, by click or by Tab, report killfocus with wParam 0. This must
  // run before the notes are cleared for the window's own focus loss, which reports 1.
  for (const auto& n : host.Notes()) {
    if (n.type == L"killfocus") {
      EXPECT_EQ(n.wParam, 0u);
    }
  }
  // The window losing the keyboard focus takes it from the control, with wParam 1.
  host.ClearNotes();
  ::SendMessageW(host.Handle(), WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(pm.GetFocus(), nullptr);
  ASSERT_EQ(host.CountNotes(L"killfocus", L"e2"), 1);
  EXPECT_EQ(host.Notes().back().wParam, 1u);
}

TEST(Input, EditTakesTypedTextWithinItsLimits) {
  DuiEnvironment env;
  DuiHost host(kControls);
  ASSERT_TRUE(host.Open(200, 200));
  auto* e1 = host.FindAs<CEditUI>(L"e1");
  auto* e2 = host.FindAs<CEditUI>(L"e2");
  e1->SetText(L"ab");
  EXPECT_EQ(host.CountNotes(L"textchanged"), 0);  // setting the text is not typing
  host.Click(e1);
  host.Type(L"c\td");  // the tab character is no text
  EXPECT_EQ(e1->GetText().str(), L"abcd");   // the caret was at the end
  // Two notes, for c and d: the ignored tab character sends none.
  EXPECT_EQ(host.CountNotes(L"textchanged", L"e1"), 2);
  host.Char(8);
  EXPECT_EQ(e1->GetText().str(), L"abc");
  // Home puts the caret before the a, so Delete removes the character after it and abc becomes bc.
  host.KeyDown(VK_HOME);
  host.KeyDown(VK_DELETE);
  EXPECT_EQ(e1->GetText().str(), L"bc");
  host.KeyDown(VK_RETURN);
  EXPECT_EQ(host.CountNotes(L"return", L"e1"), 1);

  // The limits act in turn. In 12x34567 the x is refused and the length stops at four digits,
  // giving 1234. 9 is raised to the minimum of 200. 99999 is first cut to 9999 by maxchar and then
  // lowered to 6500. An empty edit stays empty and is not raised to the minimum.
  struct Case {
    const wchar_t* typed;
    const wchar_t* shown;  // after the focus leaves
  } cases[] = {{L"12x34567", L"1234"}, {L"9", L"200"}, {L"99999", L"6500"}, {L"", L""}};
  for (const Case& c : cases) {
    e2->SetText(L"");
    host.Click(e2);
    host.Type(c.typed);
    // Clicking the other edit takes the focus from e2, which is when its range is applied.
    host.Click(e1);
    EXPECT_EQ(e2->GetText().str(), c.shown) << c.typed;
  }
}

TEST(Input, SliderReportsMovesWhileDraggedAndTheValueOnRelease) {
  DuiEnvironment env;
  DuiHost host(kControls);
  ASSERT_TRUE(host.Open(200, 200));
  auto* slider = host.FindAs<CSliderUI>(L"slider");
  const RECT rc = slider->GetPos();
  int midY = (rc.top + rc.bottom) / 2;
  // Gives the x at which the centre of the 10 pixel thumb stands for a value: the centre travels
  // from 5 pixels inside the left end to 5 inside the right. With a width of 200, value 40 is at 5
  // + 40 * 190 / 100 = 81.
  auto xFor = [&](int value) { return static_cast<LONG>(rc.left + 5 + value * (RectWidth(rc) - 10) / 100); };
  host.MouseMove(POINT{xFor(10), midY});
  host.MouseDown(POINT{xFor(10), midY});
  EXPECT_EQ(host.CountNotes(L"movevaluechanged"), 0);  // pressed on its own value
  host.MouseMove(POINT{xFor(40), midY}, MK_LBUTTON);
  // The same point again changes no value and sends no note, so three moves make two notes.
  host.MouseMove(POINT{xFor(40), midY}, MK_LBUTTON);
  host.MouseMove(POINT{xFor(70), midY}, MK_LBUTTON);
  EXPECT_EQ(host.CountNotes(L"movevaluechanged", L"slider"), 2);
  EXPECT_EQ(host.CountNotes(L"valuechanged"), 0);
  host.MouseUp(POINT{xFor(250), midY});  // released beyond the end: the maximum
  EXPECT_EQ(slider->GetValue(), 100);
  EXPECT_EQ(host.CountNotes(L"valuechanged", L"slider"), 1);

  // One wheel notch down takes off one step of 5, from 100 to 95, and reports valuechanged at
  // once, without a drag.
  host.Wheel(POINT{xFor(50), midY}, -WHEEL_DELTA);
  EXPECT_EQ(slider->GetValue(), 95);
  EXPECT_EQ(host.CountNotes(L"valuechanged", L"slider"), 2);
  // A value set by code is clamped to the maximum too, but sends no note: the count stays at 2.
  slider->SetValue(500);
  EXPECT_EQ(slider->GetValue(), 100);
  EXPECT_EQ(host.CountNotes(L"valuechanged", L"slider"), 2);
}

// The window class's cursor shows where no control sets one; a destroyed picture cursor leaves the
// arrow, and a picture inconsistent with its size or hot spot makes no cursor.
TEST(Input, TheClassCursorShowsWhereNoControlSetsOne) {
  DuiEnvironment env;
  DuiHost host(kControls);
  ASSERT_TRUE(host.Open(200, 200));
  CHeadlessBackend& backend = GetHeadlessBackend();
  const POINT overButton = DuiHost::Center(host.Find(L"btn"));
  const POINT overLabel = DuiHost::Center(host.Find(L"gap"));

  host.MouseMove(overLabel);
  EXPECT_EQ(backend.GetCursorShape(host.Handle()), IDC_ARROW);

  HCURSOR picture = CreateImageCursor(2, 2, 1, 1, {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000});
  ASSERT_NE(picture, nullptr);
  // The call returns the previous class cursor, here 0, so the arrow seen before was the fallback
  // and not a cursor of the class.
  EXPECT_EQ(SetClassLongPtrW(host.Handle(), GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(picture)), 0u);
  EXPECT_EQ(GetClassLongPtrW(host.Handle(), GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(picture));
  host.MouseMove(POINT{overLabel.x + 1, overLabel.y});
  CursorImage shown = backend.GetCursorImage(host.Handle());
  EXPECT_EQ(shown.id, reinterpret_cast<std::uintptr_t>(picture));
  EXPECT_EQ(shown.width, 2);
  // A picture cursor has no standard shape, so the shape reads 0 and the picture is identified by
  // its handle.
  EXPECT_EQ(backend.GetCursorShape(host.Handle()), 0);
  host.MouseMove(overButton);
  EXPECT_EQ(backend.GetCursorShape(host.Handle()), IDC_HAND);

  EXPECT_TRUE(DestroyCursor(picture));
  EXPECT_FALSE(DestroyCursor(picture));
  EXPECT_FALSE(GetImageCursor(picture));
  host.MouseMove(overLabel);
  EXPECT_EQ(backend.GetCursorShape(host.Handle()), IDC_ARROW);
  // The class still holds the destroyed handle, so it is cleared before the test goes on.
  SetClassLongPtrW(host.Handle(), GCLP_HCURSOR, 0);

  struct Bad {
    int width, height, hotX, hotY;
    std::size_t pixels;
  };
  // Each entry breaks one rule: a zero width with a matching count of 0 pixels, 3 pixels where 2 x
  // 2 needs 4, a hot spot at x 2 where the last column is 1, and a negative hot spot.
  for (const Bad& bad : {Bad{0, 2, 0, 0, 0}, Bad{2, 2, 0, 0, 3}, Bad{2, 2, 2, 0, 4}, Bad{2, 2, 0, -1, 4}}) {
    EXPECT_EQ(CreateImageCursor(bad.width, bad.height, bad.hotX, bad.hotY,
                                std::vector<std::uint32_t>(bad.pixels, 0xFF000000)),
              nullptr)
        << bad.width << "x" << bad.height << " hot " << bad.hotX << "," << bad.hotY;
  }
}
