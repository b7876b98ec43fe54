// The layer's own frame drag of resizable windows: edges and corners under the size box,
// WM_SIZING with the proposed rectangle, and the rectangle the handler leaves applied; the hit
// test of a skinned window's caption and frame, and the move that a press on the caption starts.
#include <vector>

#include <gtest/gtest.h>

#include "platform/dui/frame_drag.h"
#include "tests/support/dui_support.h"

using namespace DuiLib;
using pellix::test::DuiEnvironment;
using pellix::test::DuiHost;

namespace {

const wchar_t* kSizable = LR"(<Window sizebox="4,4,6,6"><VerticalLayout>
    <Button name="btn" float="true" pos="0,0,400,300"/>
  </VerticalLayout></Window>)";

TEST(FrameDrag, EdgesAndCornersUnderTheBorder) {
  const RECT border{4, 4, 6, 6};
  struct Case {
    POINT pt;
    int edge;
  };
  const Case cases[] = {
      {{0, 100}, WMSZ_LEFT},         {{3, 100}, WMSZ_LEFT},           {{4, 100}, 0},
      {{394, 100}, WMSZ_RIGHT},      {{393, 100}, 0},                 {{200, 0}, WMSZ_TOP},
      {{200, 294}, WMSZ_BOTTOM},     {{0, 0}, WMSZ_TOPLEFT},          {{399, 0}, WMSZ_TOPRIGHT},
      {{0, 299}, WMSZ_BOTTOMLEFT},   {{399, 299}, WMSZ_BOTTOMRIGHT},  {{200, 150}, 0},
      {{-1, 100}, 0},                {{400, 100}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameEdgeAt(c.pt, 400, 300, border), c.edge) << c.pt.x << "," << c.pt.y;
  }
  EXPECT_EQ(FrameEdgeAt(POINT{0, 0}, 400, 300, RECT{}), 0) << "no size box: no border";
}

class FrameDragTest : public ::testing::Test {
 protected:
  void Open(DWORD extraStyle) {
    ASSERT_TRUE(host.Open(400, 300));
    ::SetWindowPos(host.Handle(), nullptr, 100, 50, 400, 300, SWP_NOZORDER);
    ::SetWindowLongW(host.Handle(), GWL_STYLE, ::GetWindowLongW(host.Handle(), GWL_STYLE) | static_cast<LONG>(extraStyle));
    host.onMessage = [this](UINT msg, WPARAM w, LPARAM l, BOOL& handled) -> LRESULT {
      if (msg != WM_SIZING) return 0;
      auto* rc = reinterpret_cast<RECT*>(l);
      sizing.push_back({static_cast<int>(w), *rc});
      if (snap) {
        // Keeps widths in steps of 50 and the height at 3/4 of the width.
        const int width = (rc->right - rc->left + 25) / 50 * 50;
        rc->right = rc->left + width;
        rc->bottom = rc->top + width * 3 / 4;
      }
      handled = TRUE;
      return 1;
    };
  }
  // Moves the pointer to a screen point, then sends the move to the window (client point).
  void MoveTo(POINT screen) {
    ::SetCursorPos(screen.x, screen.y);
    RECT rc{};
    ::GetWindowRect(host.Handle(), &rc);
    host.MouseMove(POINT{screen.x - rc.left, screen.y - rc.top}, MK_LBUTTON);
  }
  RECT Rect() {
    RECT rc{};
    ::GetWindowRect(host.Handle(), &rc);
    return rc;
  }

  struct Sizing {
    int edge;
    RECT proposed;
  };
  DuiEnvironment env;
  DuiHost host{kSizable};
  std::vector<Sizing> sizing;
  bool snap = false;
};

TEST_F(FrameDragTest, DraggingTheRightEdgeAppliesWhatTheHandlerLeaves) {
  Open(WS_THICKFRAME);
  snap = true;
  ::SetCursorPos(498, 200);
  host.MouseDown(POINT{398, 150});
  MoveTo(POINT{535, 210});  // 37 to the right: 437 proposed, 450 applied
  ASSERT_EQ(sizing.size(), 1u);
  EXPECT_EQ(sizing[0].edge, WMSZ_RIGHT);
  EXPECT_EQ(sizing[0].proposed.left, 100);
  EXPECT_EQ(sizing[0].proposed.right, 537);
  EXPECT_EQ(sizing[0].proposed.top, 50);
  EXPECT_EQ(sizing[0].proposed.bottom, 350) << "a side drag leaves the other direction";
  EXPECT_EQ(Rect().right - Rect().left, 450);
  EXPECT_EQ(Rect().bottom - Rect().top, 337);
  EXPECT_EQ(Rect().left, 100);

  // The next move proposes from the start of the drag, not from the snapped size.
  MoveTo(POINT{478, 210});  // 20 to the left of the start
  EXPECT_EQ(sizing.back().proposed.right, 480);
  EXPECT_EQ(Rect().right - Rect().left, 400);

  host.MouseUp(POINT{378, 150});
  const std::size_t n = sizing.size();
  MoveTo(POINT{600, 210});
  EXPECT_EQ(sizing.size(), n) << "the release ended the drag";
  EXPECT_EQ(host.CountNotes(L"click", L"btn"), 0) << "the control under the border saw no press";
}

TEST_F(FrameDragTest, TheTopLeftCornerMovesBothEdges) {
  Open(WS_THICKFRAME);
  ::SetCursorPos(101, 51);
  host.MouseDown(POINT{1, 1});
  MoveTo(POINT{91, 71});
  ASSERT_EQ(sizing.size(), 1u);
  EXPECT_EQ(sizing[0].edge, WMSZ_TOPLEFT);
  const RECT expected{90, 70, 500, 350};
  EXPECT_EQ(Rect().left, expected.left);
  EXPECT_EQ(Rect().top, expected.top);
  EXPECT_EQ(Rect().right, expected.right);
  EXPECT_EQ(Rect().bottom, expected.bottom);
  host.MouseUp(POINT{1, 1});
}

TEST_F(FrameDragTest, WithoutAThickFrameTheBorderIsClientArea) {
  Open(0);
  ::SetCursorPos(498, 200);
  host.MouseDown(POINT{398, 150});
  MoveTo(POINT{497, 200});
  host.MouseUp(POINT{397, 150});
  EXPECT_TRUE(sizing.empty());
  EXPECT_EQ(Rect().right - Rect().left, 400);
  EXPECT_EQ(host.CountNotes(L"click", L"btn"), 1);
}

const wchar_t* kCaptioned = LR"(<Window caption="0,0,0,40" sizebox="4,4,4,4"><VerticalLayout>
    <HorizontalLayout height="40">
      <Label name="title" text="T" width="200"/><Control/><Button name="close" width="32"/>
    </HorizontalLayout>
    <Button name="body"/>
  </VerticalLayout></Window>)";

class CaptionTest : public ::testing::Test {
 protected:
  void Open(DWORD extraStyle) {
    ASSERT_TRUE(host.Open(400, 300));
    ::SetWindowPos(host.Handle(), nullptr, 100, 50, 400, 300, SWP_NOZORDER);
    ::SetWindowLongW(host.Handle(), GWL_STYLE,
                     ::GetWindowLongW(host.Handle(), GWL_STYLE) | static_cast<LONG>(extraStyle));
    host.Pump();
  }
  // The window's answer for a client point.
  LRESULT HitTest(POINT client) {
    return ::SendMessageW(host.Handle(), WM_NCHITTEST, 0,
                          MAKELPARAM(static_cast<WORD>(100 + client.x), static_cast<WORD>(50 + client.y)));
  }
  RECT Rect() {
    RECT rc{};
    ::GetWindowRect(host.Handle(), &rc);
    return rc;
  }
  // A press at the client point with the pointer there, moves of the pointer (screen offsets from
  // the press), and the release.
  void Drag(POINT client, std::initializer_list<POINT> way) {
    ::SetCursorPos(100 + client.x, 50 + client.y);
    host.MouseDown(client);
    for (POINT d : way) {
      ::SetCursorPos(100 + client.x + d.x, 50 + client.y + d.y);
      RECT rc = Rect();
      host.MouseMove(POINT{100 + client.x + d.x - rc.left, 50 + client.y + d.y - rc.top}, MK_LBUTTON);
    }
    RECT rc = Rect();
    host.MouseUp(POINT{100 + client.x - rc.left, 50 + client.y - rc.top});
  }

  DuiEnvironment env;
  DuiHost host{kCaptioned};
};

TEST_F(CaptionTest, TheHitTestAnswersTheCaptionWhereNoControlTakesInputAndTheFrameOfASizableWindow) {
  Open(WS_THICKFRAME);
  struct Case {
    POINT pt;
    LRESULT hit;
    const char* what;
  };
  const Case cases[] = {
      {{50, 20}, HTCAPTION, "the title"},
      {{300, 20}, HTCAPTION, "the caption's empty part"},
      {{380, 20}, HTCLIENT, "the caption's button"},
      {{200, 40}, HTCLIENT, "below the caption"},
      {{200, 150}, HTCLIENT, "the body"},
      {{1, 150}, HTLEFT, "the left border"},
      {{398, 298}, HTBOTTOMRIGHT, "the corner"},
      {{200, 1}, HTTOP, "the top border over the caption"},
      {{-5, 20}, HTNOWHERE, "outside"},
  };
  for (const Case& c : cases) EXPECT_EQ(HitTest(c.pt), c.hit) << c.what;
  // At 150 % the caption is 60 pixels high.
  CPaintManagerUI::SetAllDPI(144);
  host.Pump();
  EXPECT_EQ(HitTest(POINT{250, 50}), HTCAPTION) << "the caption at 150 %";
  EXPECT_EQ(HitTest(POINT{250, 62}), HTCLIENT) << "below the caption at 150 %";
}

TEST_F(CaptionTest, APressOnTheCaptionMovesTheWindowByThePointersWay) {
  Open(0);
  EXPECT_EQ(HitTest(POINT{1, 150}), HTCLIENT) << "no frame to size without a thick frame";
  Drag(POINT{50, 20}, {{5, 3}, {40, -20}});
  EXPECT_EQ(Rect().left, 140);
  EXPECT_EQ(Rect().top, 30);
  EXPECT_EQ(Rect().right - Rect().left, 400) << "a move keeps the size";
  EXPECT_EQ(::GetCapture(), nullptr) << "the release ended the move";
  EXPECT_EQ(host.CountNotes(L"click"), 0) << "the caption's press reached no control";

  // The caption's button is clicked, not dragged; a disabled window does not move.
  Drag(POINT{380, 20}, {{30, 30}});
  EXPECT_EQ(Rect().left, 140);
  EXPECT_EQ(host.CountNotes(L"click", L"close"), 0) << "released elsewhere: no click";
  ::EnableWindow(host.Handle(), FALSE);
  Drag(POINT{50, 20}, {{30, 30}});
  EXPECT_EQ(Rect().left, 140);
  ::EnableWindow(host.Handle(), TRUE);
}

}  // namespace
