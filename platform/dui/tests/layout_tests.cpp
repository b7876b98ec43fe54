// Layout: fixed and stretched sizes, padding, inset, child padding, alignment, floats, tabs,
// visibility and enabled state, and the relayout that a change of children triggers.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/dui_support.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::DuiHost;

namespace {

// Opens small windows from inline skins and compares the rectangles the layouts give their
// children with expected client coordinates. Right and bottom are exclusive, so a width is r minus
// l. Changes to children, visibility or DPI are followed by Pump, which runs the pending layout;
// positions read before it are still the old ones. Visible and enabled states, by contrast, are
// read directly after the change.
struct Box {
  int l, t, r, b;
};

// A missing control ends only this helper, not the calling test, so the remaining checks still
// run. The text in what names the case in a failure message.
void ExpectPos(CControlUI* c, Box want, const char* what) {
  ASSERT_NE(c, nullptr) << what;
  const RECT& rc = c->GetPos();
  EXPECT_EQ(rc.left, want.l) << what;
  EXPECT_EQ(rc.top, want.t) << what;
  EXPECT_EQ(rc.right, want.r) << what;
  EXPECT_EQ(rc.bottom, want.b) << what;
}

}  // namespace

// In the first case 200 - 50 - 51 leaves 99 for two stretched controls: b gets 49 and c the
// remaining 50. In the second, a starts at 5 + 3 = 8 and ends at 28; its bottom padding of 5 and
// the child padding of 4 put b at 37. With a maximum of 30 on a, b takes the other 170 instead of
// half.
TEST(Layout, PlacesChildrenAsTheSkinSays) {
  struct Case {
    const char* what;
    const wchar_t* body;  // children of a 200 x 100 root
    std::vector<std::pair<const wchar_t*, Box>> expected;
  } cases[] = {
      {"horizontal: fixed, stretched share the rest, remainder to the last",
       LR"(<HorizontalLayout><Control name="a" width="50"/><Control name="b"/><Control name="c"/><Control name="d" width="51"/></HorizontalLayout>)",
       {{L"a", {0, 0, 50, 100}}, {L"b", {50, 0, 99, 100}}, {L"c", {99, 0, 149, 100}}, {L"d", {149, 0, 200, 100}}}},
      {"vertical with inset, child padding and padding",
       LR"(<VerticalLayout inset="10,5,10,5" childpadding="4"><Control name="a" height="20" padding="2,3,4,5"/><Control name="b"/></VerticalLayout>)",
       {{L"a", {12, 8, 186, 28}}, {L"b", {10, 37, 190, 95}}}},
      {"vertical: fixed width kept, centred with childalign",
       LR"(<VerticalLayout childalign="center" childvalign="bottom"><Control name="a" width="40" height="30"/></VerticalLayout>)",
       {{L"a", {80, 70, 120, 100}}}},
      {"horizontal: min and max width bound the stretch",
       LR"(<HorizontalLayout><Control name="a" maxwidth="30"/><Control name="b" minwidth="150"/></HorizontalLayout>)",
       {{L"a", {0, 0, 30, 100}}, {L"b", {30, 0, 200, 100}}}},
      {"float: pos relative to the parent, outside the flow",
       LR"(<HorizontalLayout inset="5,5,5,5"><Control name="f" float="true" pos="10,20,60,40"/><Control name="a"/></HorizontalLayout>)",
       {{L"f", {10, 20, 60, 40}}, {L"a", {5, 5, 195, 95}}}},
      {"hidden children take no room",
       LR"(<HorizontalLayout><Control name="a" width="50" visible="false"/><Control name="b"/></HorizontalLayout>)",
       {{L"b", {0, 0, 200, 100}}}},
      {"tab layout: the selected page fills it",
       LR"(<TabLayout selectedid="1"><Control name="p0"/><Control name="p1"/></TabLayout>)",
       {{L"p1", {0, 0, 200, 100}}}},
  };
  for (const Case& c : cases) {
    // A new environment and window for each case keep one skin's controls and names out of the
    // next.
    DuiEnvironment env;
    DuiHost host(std::wstring(L"<Window>") + c.body + L"</Window>");
    ASSERT_TRUE(host.Open(200, 100)) << c.what;
    // Only the listed controls are checked; a hidden control or an unselected page is left out, as
    // its rectangle is not part of the expectation.
    for (const auto& e : c.expected) ExpectPos(host.Find(e.first), e.second, c.what);
  }
}

TEST(Layout, ChangesOfChildrenOrVisibilityLayOutAgainBeforeThePaint) {
  DuiEnvironment env;
  DuiHost host(LR"(<Window><VerticalLayout name="root"><Control name="a" height="30"/><Control name="b"/></VerticalLayout></Window>)");
  ASSERT_TRUE(host.Open(100, 100));
  auto* root = host.FindAs<CVerticalLayoutUI>(L"root");
  CControlUI* a = host.Find(L"a");
  CControlUI* b = host.Find(L"b");
  ExpectPos(b, {0, 30, 100, 100}, "before");
  a->SetVisible(false);
  EXPECT_FALSE(a->IsVisible());
  // Hiding a control does not move its neighbours at once: b keeps its old place until the pump.
  ExpectPos(b, {0, 30, 100, 100}, "not yet laid out");
  host.Pump();
  ExpectPos(b, {0, 0, 100, 100}, "a hidden");

  auto* added = new CControlUI;
  added->SetName(L"added");
  added->SetFixedHeight(10);
  // Index 0 puts the new control before a, which is still hidden and takes no room, so b starts at
  // 10 after the layout.
  ASSERT_TRUE(root->AddAt(added, 0));
  // The name can be looked up as soon as the control is added, while its position waits for the
  // pump.
  EXPECT_EQ(host.Find(L"added"), added);
  host.Pump();
  ExpectPos(added, {0, 0, 100, 10}, "added");
  ExpectPos(b, {0, 10, 100, 100}, "after add");
  // The test does not delete the control itself, and after the removal it searches by name and no
  // longer uses the pointer.
  ASSERT_TRUE(root->Remove(added));
  EXPECT_EQ(host.Find(L"added"), nullptr);
  host.Pump();
  ExpectPos(b, {0, 0, 100, 100}, "after remove");
}

TEST(Layout, VisibilityAndEnabledFollowTheParents) {
  DuiEnvironment env;
  DuiHost host(LR"(<Window><VerticalLayout name="outer"><HorizontalLayout name="inner"><Button name="btn"/></HorizontalLayout></VerticalLayout></Window>)");
  ASSERT_TRUE(host.Open(100, 100));
  CControlUI* inner = host.Find(L"inner");
  CControlUI* btn = host.Find(L"btn");
  inner->SetVisible(false);
  // A control's own flag stays as it was when a parent is hidden; IsVisible also takes the parents
  // into account. The enabled state below works the same way.
  EXPECT_TRUE(btn->IsOwnVisible());
  EXPECT_FALSE(btn->IsVisible());
  inner->SetVisible(true);
  EXPECT_TRUE(btn->IsVisible());

  host.Find(L"outer")->SetEnabled(false);
  EXPECT_TRUE(btn->IsOwnEnabled());
  EXPECT_FALSE(btn->IsEnabled());
  host.Click(btn);
  EXPECT_EQ(host.CountNotes(L"click"), 0);  // a disabled container disables its subtree
  host.Find(L"outer")->SetEnabled(true);
  host.Click(btn);
  EXPECT_EQ(host.CountNotes(L"click", L"btn"), 1);
}

TEST(Layout, DpiScalesFixedSizes) {
  DuiEnvironment env;
  DuiHost host(LR"(<Window><HorizontalLayout><Control name="a" width="50"/><Control name="b"/></HorizontalLayout></Window>)");
  ASSERT_TRUE(host.Open(300, 100));
  // 144 DPI against the base of 96 is 150 %, so the fixed width of 50 becomes 75. The call reaches
  // the window that is already open.
  CPaintManagerUI::SetAllDPI(144);
  EXPECT_EQ(host.Manager().GetDPIObj()->GetScale(), 150);
  host.Pump();
  ExpectPos(host.Find(L"a"), {0, 0, 75, 100}, "150 %");
  // Going back to 96 gives exactly 50, so the scaling starts from the skin's size and not from the
  // 75 in use.
  host.Manager().SetDPI(96);
  host.Manager().ResetDPIAssets();
  host.Pump();
  ExpectPos(host.Find(L"a"), {0, 0, 50, 100}, "100 %");
}

// Below 100 % a fixed size of 1 (a separator line) stays one pixel: scaled to 0 it would be a
// size the layout stretches, and the line would take the room of the controls beside it. Sizes
// round to the nearest pixel.
TEST(Layout, ScaledSizesRoundAndAPixelLineStaysFixed) {
  DuiEnvironment env;
  DuiHost host(LR"(<Window><VerticalLayout>
      <Control name="line" height="1"/><Control name="bar" height="30"/><Control name="rest"/>
    </VerticalLayout></Window>)");
  ASSERT_TRUE(host.Open(300, 200));
  // The bar is 30 * dpi / 96 rounded to the nearest pixel, with halves going up. At 88 DPI that is
  // 27.5, hence 28; a percentage cut to 91 would give 27.3 and the wrong 27. At 120 DPI the bar is
  // 37.5, hence 38, while the line's 1.25 stays 1.
  const struct {
    int dpi;
    int bar;
  } cases[] = {{48, 15}, {72, 23}, {88, 28}, {120, 38}};  // 22.5 and 27.5 round up
  // One window goes through all the DPI values, so an error that builds up from one scaling to the
  // next would show in the later cases.
  for (const auto& c : cases) {
    CPaintManagerUI::SetAllDPI(c.dpi);
    host.Pump();
    // A named string keeps the text alive for the three c_str() calls below.
    const std::string what = std::to_string(c.dpi) + " DPI";
    ExpectPos(host.Find(L"line"), {0, 0, 300, 1}, what.c_str());
    ExpectPos(host.Find(L"bar"), {0, 1, 300, 1 + c.bar}, what.c_str());
    // The stretched control begins right below the bar and fills the rest, so a line or bar of the
    // wrong height shows here too.
    ExpectPos(host.Find(L"rest"), {0, 1 + c.bar, 300, 200}, what.c_str());
  }
}
