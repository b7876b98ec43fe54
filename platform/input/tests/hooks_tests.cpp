// The hook calls over the injected backend: what a procedure receives for each kind of event,
// on which thread and when, and what happens to events around installs and removals.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/input/hooks.h"
#include "platform/win/tests/clock_guard.h"
#include "platform/win/win.h"
#include "platform/win/winkeys.h"
#include "tests/support/input_support.h"

using test_support::InjectedInput;
using test_support::PumpUntil;

namespace {

using test_support::KeyboardHookCalls;
using test_support::MouseHookCalls;
using test_support::RecordingKeyboardProc;
using test_support::RecordingMouseProc;

// Gives each test an injected backend and the recording procedures. The call lists are shared by
// all tests, which is why SetUp clears them.
struct Hooks : ::testing::Test {
  InjectedInput input;
  HHOOK keyboard = nullptr;
  HHOOK mouse = nullptr;

  std::vector<test_support::HookCall>& keys = KeyboardHookCalls();
  std::vector<test_support::HookCall>& mice = MouseHookCalls();

  void SetUp() override { test_support::ClearHookCalls(); }
  // Runs before input is destroyed, so hooks still set are removed while the injected backend
  // exists. Tests that unhook for themselves null the handle, which keeps it from being removed
  // twice here. The final pump works off messages still queued on this thread.
  void TearDown() override {
    if (keyboard) UnhookWindowsHookEx(keyboard);
    if (mouse) UnhookWindowsHookEx(mouse);
    platform::PumpMessages();
  }
  void InstallBoth() {
    keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, RecordingKeyboardProc, nullptr, 0);
    mouse = SetWindowsHookExW(WH_MOUSE_LL, RecordingMouseProc, nullptr, 0);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(mouse, nullptr);
  }
};

// Linux key codes used below.
constexpr unsigned kA = 30, kLeftCtrl = 29, kLeftAlt = 56, kRightAlt = 100, kRightCtrl = 97, kF10 = 68,
                   kF9 = 67, kUnknown = 240;

// The steps form one sequence, not separate cases: modifiers pressed in one row stay down for the
// following rows, so rows cannot be reordered or dropped singly.
TEST_F(Hooks, KeyEventsBecomeTheMessagesAndRecordsOfAWindowsHook) {
  InstallBoth();
  struct Step {
    unsigned code;
    bool down;
    WPARAM message;
    DWORD vk, scan, flags;
  };
  // Message and flags follow the modifier state after the event itself. Releasing left Ctrl with
  // Alt still held gives WM_SYSKEYUP, because Ctrl no longer counts; releasing Alt gives WM_KEYUP
  // without LLKHF_ALTDOWN, because Alt no longer does.
  const Step steps[] = {
      {kA, true, WM_KEYDOWN, 'A', 0x1E, 0},
      {kA, false, WM_KEYUP, 'A', 0x1E, LLKHF_UP},
      // Alt: its own press is already a system key, its release no longer is.
      {kLeftAlt, true, WM_SYSKEYDOWN, VK_LMENU, 0x38, LLKHF_ALTDOWN},
      {kA, true, WM_SYSKEYDOWN, 'A', 0x1E, LLKHF_ALTDOWN},
      {kA, false, WM_SYSKEYUP, 'A', 0x1E, LLKHF_ALTDOWN | LLKHF_UP},
      // With Ctrl as well the keys are plain ones.
      {kLeftCtrl, true, WM_KEYDOWN, VK_LCONTROL, 0x1D, LLKHF_ALTDOWN},
      {kA, true, WM_KEYDOWN, 'A', 0x1E, LLKHF_ALTDOWN},
      {kA, false, WM_KEYUP, 'A', 0x1E, LLKHF_ALTDOWN | LLKHF_UP},
      {kLeftCtrl, false, WM_SYSKEYUP, VK_LCONTROL, 0x1D, LLKHF_ALTDOWN | LLKHF_UP},
      {kLeftAlt, false, WM_KEYUP, VK_LMENU, 0x38, LLKHF_UP},
      // Right Alt is an Alt key, extended.
      {kRightAlt, true, WM_SYSKEYDOWN, VK_RMENU, 0x38, LLKHF_EXTENDED | LLKHF_ALTDOWN},
      {kRightAlt, false, WM_KEYUP, VK_RMENU, 0x38, LLKHF_EXTENDED | LLKHF_UP},
      {kRightCtrl, true, WM_KEYDOWN, VK_RCONTROL, 0x1D, LLKHF_EXTENDED},
      {kRightCtrl, false, WM_KEYUP, VK_RCONTROL, 0x1D, LLKHF_EXTENDED | LLKHF_UP},
      // F10 is a system key by itself; F9 is not.
      {kF10, true, WM_SYSKEYDOWN, VK_F10, 0x44, 0},
      {kF10, false, WM_SYSKEYUP, VK_F10, 0x44, LLKHF_UP},
      {kF9, true, WM_KEYDOWN, VK_F9, 0x43, 0},
      {kF9, false, WM_KEYUP, VK_F9, 0x43, LLKHF_UP},
      // A key outside the mapping still arrives, with nothing a consumer could match.
      {kUnknown, true, WM_KEYDOWN, 0, 0, 0},
  };
  // Everything is injected before the first pump, so the expected modifier states must come from
  // the order of events and not from the moment each one is delivered.
  for (const Step& s : steps) ASSERT_TRUE(input.Key(s.code, s.down));
  ASSERT_TRUE(PumpUntil([&] { return keys.size() >= std::size(steps); }));
  // The wait above ends at this count or beyond; the exact comparison catches surplus calls and
  // keeps the indexing below within bounds.
  ASSERT_EQ(keys.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keys[i].nCode, HC_ACTION);
    EXPECT_EQ(keys[i].message, steps[i].message);
    EXPECT_EQ(keys[i].key.vkCode, steps[i].vk);
    EXPECT_EQ(keys[i].key.scanCode, steps[i].scan);
    EXPECT_EQ(keys[i].key.flags, steps[i].flags);
  }
  EXPECT_TRUE(mice.empty());
}

// Walks through the X button numbers: 1 to 3 are left, middle and right, 4 to 7 are wheel notches,
// 8 and 9 the two extra buttons. The move uses a position of its own, so that a stale or shared
// point would show.
TEST_F(Hooks, MouseEventsBecomeTheMessagesAndRecordsOfAWindowsHook) {
  InstallBoth();
  const POINT at{300, 200};
  ASSERT_TRUE(input.Move({10, 20}));
  for (unsigned b = 1; b <= 3; ++b) {
    ASSERT_TRUE(input.Button(b, true, at));
    ASSERT_TRUE(input.Button(b, false, at));
  }
  for (unsigned b = 4; b <= 7; ++b) ASSERT_TRUE(input.Wheel(b, at));
  for (unsigned b = 8; b <= 9; ++b) {
    ASSERT_TRUE(input.Button(b, true, at));
    ASSERT_TRUE(input.Button(b, false, at));
  }
  ASSERT_TRUE(input.Button(12, true, at));  // a button without a message: nothing
  struct Expect {
    WPARAM message;
    SHORT high;  // high word of mouseData
  };
  const Expect expected[] = {
      {WM_MOUSEMOVE, 0},
      {WM_LBUTTONDOWN, 0},   {WM_LBUTTONUP, 0},   {WM_MBUTTONDOWN, 0},           {WM_MBUTTONUP, 0},
      {WM_RBUTTONDOWN, 0},   {WM_RBUTTONUP, 0},
      // One message per notch, not one per press and release.
      {WM_MOUSEWHEEL, 120},  {WM_MOUSEWHEEL, -120}, {WM_MOUSEHWHEEL, -120},    {WM_MOUSEHWHEEL, 120},
      {WM_XBUTTONDOWN, XBUTTON1}, {WM_XBUTTONUP, XBUTTON1}, {WM_XBUTTONDOWN, XBUTTON2}, {WM_XBUTTONUP, XBUTTON2},
  };
  ASSERT_TRUE(PumpUntil([&] { return mice.size() >= std::size(expected); }));
  // Button 12 was injected last, so a message wrongly made from it could arrive after the fifteen
  // expected ones. The extra pumping gives it time to appear before the count is compared.
  test_support::PumpFor(std::chrono::milliseconds(20));
  ASSERT_EQ(mice.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mice[i].nCode, HC_ACTION);
    EXPECT_EQ(mice[i].message, expected[i].message);
    // The high word is signed for wheel messages: a notch of -120 is stored as 0xFF88, which reads
    // as 65416 unless cast to SHORT.
    EXPECT_EQ(static_cast<SHORT>(HIWORD(mice[i].mouse.mouseData)), expected[i].high);
    EXPECT_EQ(LOWORD(mice[i].mouse.mouseData), 0);
    const POINT want = i == 0 ? POINT{10, 20} : at;
    EXPECT_EQ(mice[i].mouse.pt.x, want.x);
    EXPECT_EQ(mice[i].mouse.pt.y, want.y);
  }
  EXPECT_TRUE(keys.empty());
}

// Events come from another thread, in any mix; the procedures run on the installing thread in
// the order the events happened, with the time of their delivery.
TEST_F(Hooks, ProceduresRunOnTheInstallingThreadInOrderWithTheDeliveryTime) {
  // A clock set by hand makes the time of delivery exact: events are injected at 5000 and pumped
  // at 5007.
  ManualClock clock(5000);
  InstallBoth();
  std::thread source([&] {
    for (int i = 0; i < 50; ++i) {
      input.Key(kA, true);
      input.Move({i, i});
      input.Key(kA, false);
    }
  });
  // The join must come before the clock advances. All events are then injected at 5000, and a
  // record showing 5007 can only have taken its time at delivery.
  source.join();
  clock.Advance(7);
  // Fifty rounds of press, move and release give 150 calls: 100 for keys and 50 for the mouse.
  ASSERT_TRUE(PumpUntil([&] { return keys.size() + mice.size() >= 150; }));
  ASSERT_EQ(keys.size(), 100u);
  ASSERT_EQ(mice.size(), 50u);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].thread, GetCurrentThreadId());
    // Order is checked within each kind: presses and releases must alternate, and the moves below
    // must count up from 0. How the two kinds interleave is not compared.
    EXPECT_EQ(keys[i].message, i % 2 == 0 ? WM_KEYDOWN : WM_KEYUP);
    EXPECT_EQ(keys[i].key.time, 5007u);
  }
  for (size_t i = 0; i < mice.size(); ++i) {
    EXPECT_EQ(mice[i].thread, GetCurrentThreadId());
    EXPECT_EQ(mice[i].mouse.pt.x, static_cast<LONG>(i));
    EXPECT_EQ(mice[i].mouse.time, 5007u);
  }
}

// The press and the move are injected under the first pair of hooks and not pumped before that
// pair is removed. The new pair uses the same procedures, so a leftover event would land in the
// same lists.
TEST_F(Hooks, EventsQueuedBeforeARemovalAreDroppedNeverHandedToTheNextHook) {
  InstallBoth();
  ASSERT_TRUE(input.Key(kA, true));
  ASSERT_TRUE(input.Move({1, 1}));
  ASSERT_TRUE(UnhookWindowsHookEx(keyboard));
  ASSERT_TRUE(UnhookWindowsHookEx(mouse));
  keyboard = mouse = nullptr;
  InstallBoth();
  // A release, unlike the press before it, so the recorded message tells which of the two events
  // came through.
  ASSERT_TRUE(input.Key(kA, false));
  ASSERT_TRUE(PumpUntil([&] { return !keys.empty(); }));
  // The wait ends with the first key call; this gives a stale press or move time to show up as
  // well.
  test_support::PumpFor(std::chrono::milliseconds(20));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].message, WM_KEYUP);
  EXPECT_TRUE(mice.empty());
}

// A receiver may end the capture from inside the procedure (a stop on the first key): the events
// still queued behind that one never run the removed procedure.
HHOOK g_selfRemoving = nullptr;
// Globals, because a hook procedure is a plain function that receives no context of its own.
int g_selfRemovingCalls = 0;
LRESULT RemoveItselfOnFirstCall(int nCode, WPARAM wParam, LPARAM lParam) {
  ++g_selfRemovingCalls;
  // The handle is cleared after the first removal, so a further call would only raise the counter,
  // which is what the test looks at.
  if (g_selfRemoving) {
    UnhookWindowsHookEx(g_selfRemoving);
    g_selfRemoving = nullptr;
  }
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// Five taps queue ten events, a press and a release each. The first removes the hook, and the
// other nine must not reach the procedure.
TEST_F(Hooks, AProcedureThatRemovesItsOwnHookIsNotCalledAgain) {
  g_selfRemovingCalls = 0;
  g_selfRemoving = SetWindowsHookExW(WH_KEYBOARD_LL, RemoveItselfOnFirstCall, nullptr, 0);
  ASSERT_NE(g_selfRemoving, nullptr);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(input.Tap(kA));
  ASSERT_TRUE(PumpUntil([&] { return g_selfRemovingCalls > 0; }));
  test_support::PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(g_selfRemovingCalls, 1);
  // Removing the only keyboard hook from inside its procedure must also end the listening, just as
  // a removal from outside does.
  EXPECT_FALSE(input.ListeningKeys());
}

// Injection returns false while the backend is not listening for that kind, so the return values
// of Key and Move show the state as much as the Listening queries do.
TEST_F(Hooks, TheBackendListensOnlyForTheKindsHookedAndOnlyWhileHooked) {
  EXPECT_FALSE(input.Key(kA, true));  // nothing hooked: the desktop's events are not read
  keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, RecordingKeyboardProc, nullptr, 0);
  ASSERT_NE(keyboard, nullptr);
  EXPECT_TRUE(input.ListeningKeys());
  EXPECT_FALSE(input.ListeningMouse());
  EXPECT_FALSE(input.Move({0, 0}));
  mouse = SetWindowsHookExW(WH_MOUSE_LL, RecordingMouseProc, nullptr, 0);
  ASSERT_NE(mouse, nullptr);
  EXPECT_TRUE(input.ListeningMouse());
  ASSERT_TRUE(UnhookWindowsHookEx(keyboard));
  keyboard = nullptr;
  // Removing one kind narrows the listening and must leave the other kind running.
  EXPECT_FALSE(input.ListeningKeys());
  EXPECT_TRUE(input.ListeningMouse());
  ASSERT_TRUE(UnhookWindowsHookEx(mouse));
  mouse = nullptr;
  EXPECT_FALSE(input.ListeningKeys());
  EXPECT_FALSE(input.ListeningMouse());
  // A second hook of a kind already listened for asks the backend for nothing.
  keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, RecordingKeyboardProc, nullptr, 0);
  // Taken after the first keyboard hook is in place, so only a request caused by the second one
  // could change it.
  const int calls = input.ListenCalls();
  HHOOK second = SetWindowsHookExW(WH_KEYBOARD_LL, RecordingKeyboardProc, nullptr, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(input.ListenCalls(), calls);
  ASSERT_TRUE(input.Tap(kA));
  // Two hooks times a press and a release make four calls. The earlier injections were refused and
  // left no records.
  ASSERT_TRUE(PumpUntil([&] { return keys.size() >= 4; }));  // each hook sees each event
  // The first keyboard hook remains, so listening must go on until TearDown removes that one too.
  ASSERT_TRUE(UnhookWindowsHookEx(second));
  EXPECT_TRUE(input.ListeningKeys());
}

// The mouse hook is installed first so that the refused keyboard request has existing listening it
// could disturb.
TEST_F(Hooks, AFailedInstallReturnsNullWithOneTraceLineAndKeepsWhatListened) {
  mouse = SetWindowsHookExW(WH_MOUSE_LL, RecordingMouseProc, nullptr, 0);
  ASSERT_NE(mouse, nullptr);
  input.FailKeyboard(true);
  // Begins after the mouse hook is installed, so the single line counted belongs to the failed
  // install.
  platform::TraceCapture trace;
  EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, RecordingKeyboardProc, nullptr, 0), nullptr);
  ASSERT_EQ(trace.Lines().size(), 1u);
  // The part in parentheses is the backend's own reason, which must be carried into the trace
  // line.
  EXPECT_NE(trace.Lines()[0].find(L"keyboard hook cannot be installed (the injected backend refuses it)"),
            std::wstring::npos);
  EXPECT_NE(trace.Lines()[0].find(L"macro recording are unavailable"), std::wstring::npos);
  EXPECT_FALSE(input.ListeningKeys());
  EXPECT_TRUE(input.ListeningMouse());
  // The query above shows only what the backend was asked for; a delivered move proves that the
  // mouse hook still works.
  ASSERT_TRUE(input.Move({5, 5}));
  EXPECT_TRUE(PumpUntil([&] { return mice.size() == 1; }));
}

// Each refused install must leave one trace line and return null before the backend is asked,
// hence no Listen calls.
TEST_F(Hooks, CallsWithoutAHookOrWithBadArgumentsFailHarmlessly) {
  platform::TraceCapture trace;
  EXPECT_EQ(SetWindowsHookExW(3, RecordingKeyboardProc, nullptr, 0), nullptr);  // not a low-level hook
  EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, nullptr, nullptr, 0), nullptr);
  // Low-level hooks are accepted only for all threads, so a thread id other than 0 is refused,
  // even the caller's own.
  EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, RecordingKeyboardProc, nullptr, GetCurrentThreadId()), nullptr);
  EXPECT_EQ(trace.Lines().size(), 3u);
  EXPECT_EQ(input.ListenCalls(), 0);
  EXPECT_FALSE(UnhookWindowsHookEx(nullptr));
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, RecordingKeyboardProc, nullptr, 0);
  ASSERT_TRUE(UnhookWindowsHookEx(hook));
  // The handle was valid once; a second removal must report failure rather than act on a hook
  // already gone.
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
  EXPECT_EQ(CallNextHookEx(nullptr, HC_ACTION, WM_KEYDOWN, 0), 0);
}

}  // namespace
