// The hooks on a real X display (Xvfb when none is set), driven by XTest: what the procedures
// receive for keys and buttons, on which thread, and that the input still reaches the other
// clients. And without a display: one trace line, no hook.
#include <gtest/gtest.h>

#include <poll.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/dui/sdl/tests/xvfb_display.h"
#include "platform/input/hooks.h"
#include "platform/win/win.h"
#include "tests/support/input_support.h"

using test_support::PumpUntil;

namespace {

using test_support::HookCall;
using test_support::KeyboardHookCalls;
using test_support::MouseHookCalls;

// The mouse calls without the moves.
std::vector<HookCall> Clicks() {
  // Both the waits and the checks count this filtered copy: moving the pointer also reaches the
  // mouse procedure, and how many moves arrive is not fixed.
  std::vector<HookCall> clicks;
  for (const HookCall& c : MouseHookCalls()) {
    if (c.message != WM_MOUSEMOVE) clicks.push_back(c);
  }
  return clicks;
}

// Restores $DISPLAY as it was.
class DisplayVariable {
 public:
  DisplayVariable() {
    // An empty m_saved means the variable was not set at all, which differs from set to an empty
    // text; the destructor therefore unsets it rather than writing "".
    if (const char* d = std::getenv("DISPLAY")) m_saved = d;
  }
  ~DisplayVariable() {
    if (m_saved) {
      setenv("DISPLAY", m_saved->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }

 private:
  std::optional<std::string> m_saved;
};

TEST(X11HooksWithoutDisplay, AnInstallFailsWithOneTraceLineAndNothingElseHappens) {
  struct Case {
    const char* display;  // null: unset
    const wchar_t* reason;
  };
  const Case cases[] = {
      {nullptr, L"no X display: DISPLAY is not set"},
      {":4711", L"the X display \":4711\" cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display ? c.display : "unset");
    // Declared inside the loop, so each case ends by putting the real display back, even when an
    // ASSERT leaves the test early; later tests need it.
    DisplayVariable restore;
    if (c.display) {
      setenv("DISPLAY", c.display, 1);
    } else {
      unsetenv("DISPLAY");
    }
    test_support::ClearHookCalls();
    platform::TraceCapture trace;
    EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, test_support::RecordingKeyboardProc, nullptr, 0), nullptr);
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_NE(trace.Lines()[0].find(c.reason), std::wstring::npos) << std::string(trace.Lines()[0].begin(), trace.Lines()[0].end());
    EXPECT_NE(trace.Lines()[0].find(L"key capture from other programs and macro recording are unavailable"),
              std::wstring::npos);
    // A hook call would come through the message loop, so the loop runs briefly before the record
    // is checked for being empty.
    test_support::PumpFor(std::chrono::milliseconds(10));
    EXPECT_TRUE(KeyboardHookCalls().empty());
  }
}

// The fixture sends input over its own X connection and installs both hooks on the test's thread,
// whose message loop the waits must pump. TearDown also runs after a skip or a failed assertion in
// SetUp, so it releases just what is not null.
struct X11Hooks : ::testing::Test {
  Display* xtest = nullptr;  // the "user": a client of its own that types and clicks
  HHOOK keyboard = nullptr;
  HHOOK mouse = nullptr;

  void SetUp() override {
    std::string why;
    if (!platform::dui::testing::EnsureDisplay(&why)) GTEST_SKIP() << "no X display: " << why;
    xtest = XOpenDisplay(nullptr);
    if (!xtest) GTEST_SKIP() << "the X display cannot be opened";
    int a, b, c, d;
    if (!XTestQueryExtension(xtest, &a, &b, &c, &d)) GTEST_SKIP() << "the X server has no XTEST";
    // The record outlives a single test, so it is emptied before the hooks go in; otherwise calls
    // from an earlier test would count towards the waits.
    test_support::ClearHookCalls();
    keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, test_support::RecordingKeyboardProc, nullptr, 0);
    mouse = SetWindowsHookExW(WH_MOUSE_LL, test_support::RecordingMouseProc, nullptr, 0);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(mouse, nullptr);
  }
  void TearDown() override {
    if (keyboard) UnhookWindowsHookEx(keyboard);
    if (mouse) UnhookWindowsHookEx(mouse);
    if (xtest) XCloseDisplay(xtest);
  }
  // linuxCode + 8 is the X keycode.
  void Key(unsigned linuxCode, bool down) {
    XTestFakeKeyEvent(xtest, linuxCode + 8, down ? True : False, CurrentTime);
    // Xlib buffers requests, and the test then waits without reading from this connection;
    // unflushed, the key would stay in the client. Code 30 goes out as keycode 38.
    XFlush(xtest);
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(xtest, button, down ? True : False, CurrentTime);
    XFlush(xtest);
  }
  // At least n, not exactly n: a surplus call ends the wait and is then caught by the size check
  // where a test makes one.
  bool WaitForKeys(size_t n) { return PumpUntil([&] { return KeyboardHookCalls().size() >= n; }); }
  bool WaitForClicks(size_t n) { return PumpUntil([&] { return Clicks().size() >= n; }); }
};

TEST_F(X11Hooks, KeysArriveWithTheirScanCodesOnTheInstallingThread) {
  Key(30, true);  // a
  Key(30, false);
  // Right Alt shares scan code 0x38 with left Alt and differs by the extended flag. Its press
  // counts as a system key with Alt held; at its release Alt is no longer down, so a plain
  // WM_KEYUP without LLKHF_ALTDOWN is expected.
  Key(100, true);  // right Alt
  Key(100, false);
  ASSERT_TRUE(WaitForKeys(4));
  const auto& seen = KeyboardHookCalls();
  ASSERT_EQ(seen.size(), 4u);
  const struct {
    WPARAM message;
    DWORD scan, flags;
  } expected[] = {
      {WM_KEYDOWN, 0x1E, 0},
      {WM_KEYUP, 0x1E, LLKHF_UP},
      {WM_SYSKEYDOWN, 0x38, LLKHF_EXTENDED | LLKHF_ALTDOWN},
      {WM_KEYUP, 0x38, LLKHF_EXTENDED | LLKHF_UP},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].message, expected[i].message);
    EXPECT_EQ(seen[i].key.scanCode, expected[i].scan);
    EXPECT_EQ(seen[i].key.flags, expected[i].flags);
    EXPECT_EQ(seen[i].thread, GetCurrentThreadId());
  }
}

TEST_F(X11Hooks, ButtonsWheelsAndXButtonsArriveWithThePointerPosition) {
  // Sent unflushed, the motion leaves with the first button's flush and ahead of it, so every
  // click happens at 300, 200.
  XTestFakeMotionEvent(xtest, DefaultScreen(xtest), 300, 200, CurrentTime);
  Button(3, true);
  Button(3, false);
  // X reports a wheel notch as a press and release of button 4 (up) or 5 (down). Just one wheel
  // message is expected for each pair, so the ten button events sent here give eight calls.
  for (unsigned b : {4u, 5u}) {
    Button(b, true);
    Button(b, false);
  }
  for (unsigned b : {8u, 9u}) {
    Button(b, true);
    Button(b, false);
  }
  const struct {
    WPARAM message;
    SHORT high;
  } expected[] = {
      {WM_RBUTTONDOWN, 0},        {WM_RBUTTONUP, 0},          {WM_MOUSEWHEEL, 120},
      {WM_MOUSEWHEEL, -120},      {WM_XBUTTONDOWN, XBUTTON1}, {WM_XBUTTONUP, XBUTTON1},
      {WM_XBUTTONDOWN, XBUTTON2}, {WM_XBUTTONUP, XBUTTON2},
  };
  ASSERT_TRUE(WaitForClicks(std::size(expected)));
  // The eighth call ends the wait, so a surplus one, such as for a wheel release, gets a little
  // longer to arrive and fail the size check.
  test_support::PumpFor(std::chrono::milliseconds(30));
  const auto seen = Clicks();
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].message, expected[i].message);
    // The high word is unsigned: -120 arrives as 65416 and needs the signed cast to compare equal.
    EXPECT_EQ(static_cast<SHORT>(HIWORD(seen[i].mouse.mouseData)), expected[i].high);
    EXPECT_EQ(seen[i].mouse.pt.x, 300);
    EXPECT_EQ(seen[i].mouse.pt.y, 200);
    EXPECT_EQ(seen[i].thread, GetCurrentThreadId());
  }
}

// Nothing is grabbed: a key typed into another client's focused window reaches that client too.
TEST_F(X11Hooks, AnotherClientStillReceivesTheKey) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 100, 100, 0, 0, 0);
  // Selected before the window is mapped, or MapNotify could be missed and the loop below would
  // block forever.
  XSelectInput(other, window, KeyPressMask | StructureNotifyMask);
  XMapWindow(other, window);
  XEvent event;
  // The focus can be given to a viewable window only; asking earlier is an X error, which by
  // default ends the program.
  do {
    XNextEvent(other, &event);
  } while (event.type != MapNotify);
  XSetInputFocus(other, window, RevertToParent, CurrentTime);
  // The keys travel on another connection, and the server keeps no order between connections. The
  // round trip makes sure the focus request was handled before the first key is sent.
  XSync(other, False);

  Key(30, true);
  Key(30, false);
  ASSERT_TRUE(WaitForKeys(2));
  bool received = false;
  pollfd p{ConnectionNumber(other), POLLIN, 0};
  for (int i = 0; i < 50 && !received; ++i) {
    // Xlib may already have read events into its own queue, where poll cannot see them, so the
    // queue is drained before each wait. Fifty waits of 100 ms bound the loop to about five
    // seconds.
    while (XPending(other) > 0) {
      XNextEvent(other, &event);
      if (event.type == KeyPress && event.xkey.keycode == 38) received = true;
    }
    if (!received) poll(&p, 1, 100);
  }
  EXPECT_TRUE(received);
  EXPECT_EQ(KeyboardHookCalls()[0].message, WM_KEYDOWN);
  XDestroyWindow(other, window);
  XCloseDisplay(other);
}

}  // namespace
