// CDeviceHook over the injected input backend: which registered message reaches a recording
// target in each mode, SetHooks and Unhook around installs that fail, events that must not arrive,
// the key switch of the main window, and the key mapping against the key page's scan-code table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/device_hook.h"
#include "app/main_wnd_messages.h"
#include "app/registered_messages.h"
#include "app/tests/main_window_test_support.h"
#include "pages/key_tables.h"
#include "platform/input/key_map.h"
#include "platform/win/winkeys.h"
#include "tests/support/input_support.h"

using test_support::HookMessage;
using test_support::HookMessageRecorder;
using test_support::InjectedInput;
using test_support::PumpUntil;

namespace {

// 30 is the A key as a Linux key code and, written 0x1E, as a scan code too, which is what the
// table below expects.
constexpr unsigned kA = 30, kLeftAlt = 56;
// All mouse events are made at this one point, so a wrong position in a message is noticed for
// every kind.
const POINT kAt{300, 200};

// One kind of event: how to make it and what the hook reports for it.
struct EventKind {
  const char* name;
  bool isKey;
  // A plain function pointer is enough, since the lambdas in the table capture nothing.
  void (*inject)(InjectedInput&);
  WPARAM wParam;
  DWORD scan = 0, keyFlags = 0;  // keys
  SHORT high = 0;                // mouse: high word of mouseData
  // Above 1 when an event needs another one before it, such as Alt held down; every event made
  // must give a message.
  size_t count = 1;              // events made; the last one is checked
};

// The button numbers are those of X11: 1 left, 2 middle, 3 right, 5 wheel down, 7 wheel right, 9
// the second extra button. One wheel step is 120, negative when turned down.
const EventKind kEvents[] = {
    {"key down", true, [](InjectedInput& in) { in.Key(kA, true); }, WM_KEYDOWN, 0x1E, 0},
    {"key up", true, [](InjectedInput& in) { in.Key(kA, false); }, WM_KEYUP, 0x1E, LLKHF_UP},
    {"Alt-held key", true,
     [](InjectedInput& in) {
       // Alt has to go down first: only then is the A key reported as WM_SYSKEYDOWN with the Alt
       // flag. Both presses give a message, hence the count of 2.
       in.Key(kLeftAlt, true);
       in.Key(kA, true);
     },
     WM_SYSKEYDOWN, 0x1E, LLKHF_ALTDOWN, 0, 2},
    {"move", false, [](InjectedInput& in) { in.Move(kAt); }, WM_MOUSEMOVE},
    {"left button", false, [](InjectedInput& in) { in.Button(1, true, kAt); }, WM_LBUTTONDOWN},
    {"right button", false, [](InjectedInput& in) { in.Button(3, true, kAt); }, WM_RBUTTONDOWN},
    {"middle button", false, [](InjectedInput& in) { in.Button(2, false, kAt); }, WM_MBUTTONUP},
    {"wheel", false, [](InjectedInput& in) { in.Wheel(5, kAt); }, WM_MOUSEWHEEL, 0, 0, -120},
    {"horizontal wheel", false, [](InjectedInput& in) { in.Wheel(7, kAt); }, WM_MOUSEHWHEEL, 0, 0, 120},
    {"X button", false, [](InjectedInput& in) { in.Button(9, true, kAt); }, WM_XBUTTONDOWN, 0, 0, XBUTTON2},
};

// The hook is declared last and so destroyed first, while the input backend and the target still
// exist.
struct DeviceHookTest : ::testing::Test {
  InjectedInput input;
  HookMessageRecorder target;
  CDeviceHook hook;

  void TearDown() override {
    // Unhooks first and pumps afterwards, so messages still queued are used up here and do not run
    // into the next test.
    hook.Unhook();
    platform::PumpMessages();
  }
  // The messages that reached the target after the queued events were all handed over.
  std::vector<HookMessage> Settle(size_t atLeast) {
    // Waiting for the expected number is not enough to catch surplus messages, so pumping goes on
    // for another 5 ms. With 0 the first wait ends at once, and those 5 ms are the whole time in
    // which an unwanted message can show itself.
    PumpUntil([&] { return target.Messages().size() >= atLeast; });
    test_support::PumpFor(std::chrono::milliseconds(5));
    return target.Messages();
  }
};

// Installs the hooks anew for each of the 12 modes with each of the 10 kinds of event and checks
// which message arrives, or that none does.
TEST_F(DeviceHookTest, EachModeSendsItsMessageForEachKindOfEvent) {
  struct Mode {
    int mode;
    UINT keyboard;  // the keyboard procedure's message (0: none)
    UINT mouse;     // the mouse procedure's message for buttons and wheels (0: none)
    bool moves;     // moves reported as well
  };
  // A mode counts as a whole value, not as a set of bits: 1 and 2 each have a keyboard message,
  // yet 3 has none, and neither has 5. Mode 4 reports buttons and wheels but leaves out moves,
  // unlike the other modes with a mouse message.
  const Mode modes[] = {
      {0, 0, 0, false},
      {1, WM_HOOK_KEY_SINGLEKEY_MSG, 0, false},
      {2, WM_HOOK_KEY_HITKEY_MSG, 0, false},
      {3, 0, 0, false},
      {4, WM_HOOK_KEY_KBMACRO_MSG, WM_HOOK_KEY_MSMACRO_MSG, false},
      {5, 0, 0, false},
      {8, WM_HOOK_KEY_KBMACROPREVIOUS_MSG, WM_HOOK_KEY_MSMACROPREVIOUS_MSG, true},
      {16, WM_HOOK_KEY_KBMACROLATER_MSG, WM_HOOK_KEY_MSMACROLATER_MSG, true},
      {32, WM_HOOK_KEY_KBMACROSINGLE_MSG, WM_HOOK_KEY_MSMACROSINGLE_MSG, true},
      {256, WM_HOOK_MOU_SINGLEKEY_MSG, 0, false},
      {512, WM_HOOK_MOU_HITKEY_MSG, 0, false},
      {1024, WM_HOOK_MOU_KBMACRO_MSG, WM_HOOK_MOU_MSMACRO_MSG, true},
  };
  for (const Mode& m : modes) {
    for (const EventKind& e : kEvents) {
      SCOPED_TRACE(std::to_string(m.mode) + " " + e.name);
      // The install succeeds even for modes that report nothing; silence in those comes from the
      // mode, not from a missing hook.
      ASSERT_EQ(hook.SetHooks(0, m.mode, target.Handle(), TRUE, TRUE), 1);
      target.Clear();
      e.inject(input);
      // A move in mode 4 gives 0, since moves is false there; the same move in mode 8 gives the
      // mouse message.
      const UINT expected = e.isKey ? m.keyboard : (e.wParam == WM_MOUSEMOVE && !m.moves ? 0 : m.mouse);
      const auto seen = Settle(expected ? e.count : 0);
      // Done before the checks, so the early continue below leaves no hook behind either.
      hook.Unhook();
      if (!expected) {
        EXPECT_TRUE(seen.empty());
        continue;
      }
      ASSERT_EQ(seen.size(), e.count);
      const HookMessage& last = seen.back();
      EXPECT_EQ(last.message, expected);
      EXPECT_EQ(last.wParam, e.wParam);
      // The target must be called on the thread that pumps, not on one that belongs to the input
      // backend.
      EXPECT_EQ(last.thread, GetCurrentThreadId());
      if (e.isKey) {
        EXPECT_EQ(last.key.scanCode, e.scan);
        EXPECT_EQ(last.key.flags, e.keyFlags);
      } else {
        EXPECT_EQ(last.mouse.pt.x, kAt.x);
        EXPECT_EQ(last.mouse.pt.y, kAt.y);
        // The high word is read as signed, otherwise -120 would come out as 65416.
        EXPECT_EQ(static_cast<SHORT>(HIWORD(last.mouse.mouseData)), e.high);
      }
    }
  }
}

// Calls the procedure directly, without the backend. A code other than HC_ACTION gives no message,
// and the result is 0 both times.
TEST_F(DeviceHookTest, TheKeyboardProcedureIgnoresCodesOtherThanAction) {
  ASSERT_EQ(hook.SetHooks(0, HOOK_MODE_SINGLEKEY, target.Handle(), TRUE, TRUE), 1);
  KBDLLHOOKSTRUCT record{};
  record.scanCode = 0x1E;
  EXPECT_EQ(KeyboardHookProc(3, WM_KEYDOWN, reinterpret_cast<LPARAM>(&record)), 0);
  EXPECT_TRUE(target.Messages().empty());
  EXPECT_EQ(KeyboardHookProc(HC_ACTION, WM_KEYDOWN, reinterpret_cast<LPARAM>(&record)), 0);
  // Nothing is pumped in between, so the message has reached the target by the time the procedure
  // returns.
  ASSERT_EQ(target.Messages().size(), 1u);
  EXPECT_EQ(target.Messages()[0].key.scanCode, 0x1Eu);
}

// The second SetHooks comes without an Unhook. If the first pair of hooks stayed active, the tap
// and the click would give more than three messages: key down, key up and button down.
TEST_F(DeviceHookTest, ANewModeWhileHooksAreHeldGivesExactlyOneMessagePerEvent) {
  ASSERT_EQ(hook.SetHooks(0, HOOK_MODE_SINGLEKEY, target.Handle(), TRUE, TRUE), 1);
  ASSERT_EQ(hook.SetHooks(0, HOOK_MODE_MACROLATER, target.Handle(), TRUE, TRUE), 1);
  input.Tap(kA);
  input.Button(1, true, kAt);
  const auto seen = Settle(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].message, WM_HOOK_KEY_KBMACROLATER_MSG);
  EXPECT_EQ(seen[1].message, WM_HOOK_KEY_KBMACROLATER_MSG);
  EXPECT_EQ(seen[2].message, WM_HOOK_KEY_MSMACROLATER_MSG);
}

// An event belongs to the install under which it was made. Here the events are still queued when
// the hooks are removed or installed anew, and must then be dropped, not delivered late or under
// the new mode's message.
TEST_F(DeviceHookTest, EventsQueuedBeforeUnhookOrANewModeNeverArrive) {
  ASSERT_EQ(hook.SetHooks(0, HOOK_MODE_SINGLEKEY, target.Handle(), TRUE, TRUE), 1);
  input.Tap(kA);
  hook.Unhook();
  EXPECT_TRUE(Settle(0).empty());
  ASSERT_EQ(hook.SetHooks(0, HOOK_MODE_SINGLEKEY, target.Handle(), TRUE, TRUE), 1);
  input.Key(kA, true);
  input.Button(1, true, kAt);
  ASSERT_EQ(hook.SetHooks(0, HOOK_MODE_MACRO, target.Handle(), TRUE, TRUE), 1);
  // Only this release comes after the new install. It is delivered although the press before it
  // was dropped, so a target can see a key go up that it never saw go down.
  input.Key(kA, false);
  const auto seen = Settle(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_HOOK_KEY_KBMACRO_MSG);
  EXPECT_EQ(seen[0].wParam, WM_KEYUP);
}

TEST_F(DeviceHookTest, UnhookWithNothingHeldIsHarmless) {
  hook.Unhook();
  hook.Unhook();
  EXPECT_FALSE(CDeviceHook::KeyboardHooked());
  // The last two arguments choose the keyboard and the mouse hook separately.
  ASSERT_EQ(hook.SetHooks(0, HOOK_MODE_MACRO, target.Handle(), TRUE, FALSE), 1);
  EXPECT_TRUE(CDeviceHook::KeyboardHooked());
  EXPECT_FALSE(CDeviceHook::MouseHooked());
  hook.Unhook();
  hook.Unhook();
  EXPECT_FALSE(CDeviceHook::KeyboardHooked());
  EXPECT_EQ(CDeviceHook::Mode(), HOOK_MODE_MACRO);  // stays, without effect
  EXPECT_FALSE(input.ListeningKeys());
}

// An install is all or nothing: when one hook fails, the other is not kept, and the hooks held
// before are gone too. Mode and target still show the earlier values, so they do not tell whether
// anything is hooked; KeyboardHooked and MouseHooked do.
TEST_F(DeviceHookTest, AFailedInstallLeavesNoHookAndTheEarlierModeAndTarget) {
  HookMessageRecorder other;
  for (bool keyboardFails : {true, false}) {
    SCOPED_TRACE(keyboardFails ? "keyboard fails" : "mouse fails");
    ASSERT_EQ(hook.SetHooks(0, HOOK_MODE_SINGLEKEY, target.Handle(), TRUE, TRUE), 1);
    input.FailKeyboard(keyboardFails);
    input.FailMouse(!keyboardFails);
    platform::TraceCapture trace;
    EXPECT_EQ(hook.SetHooks(0, HOOK_MODE_MACRO, other.Handle(), TRUE, TRUE), 0);
    EXPECT_EQ(trace.Lines().size(), 1u);  // the layer's reason
    EXPECT_FALSE(CDeviceHook::KeyboardHooked());
    EXPECT_FALSE(CDeviceHook::MouseHooked());
    EXPECT_FALSE(input.ListeningKeys());
    EXPECT_FALSE(input.ListeningMouse());
    EXPECT_EQ(CDeviceHook::Mode(), HOOK_MODE_SINGLEKEY);
    EXPECT_EQ(CDeviceHook::Target(), target.Handle());
    // Tap returns false when no hook is listening for keys.
    EXPECT_FALSE(input.Tap(kA));  // nothing goes on under the earlier mode
    EXPECT_TRUE(Settle(0).empty());
    EXPECT_TRUE(other.Messages().empty());
    // The next round begins with an install that has to succeed.
    input.FailKeyboard(false);
    input.FailMouse(false);
  }
}

// Leaves an event queued when the hook object ends. It must not reach the target afterwards,
// although the target is still alive and messages are pumped.
TEST(DeviceHook, TheDestructorRemovesBothHooks) {
  InjectedInput input;
  HookMessageRecorder target;
  {
    CDeviceHook hook;
    // The instance pointer follows the object's lifetime: set once it is built, null again after
    // its end.
    EXPECT_EQ(CDeviceHook::Instance(), &hook);
    ASSERT_EQ(hook.SetHooks(0, HOOK_MODE_MACRO, target.Handle(), TRUE, TRUE), 1);
    input.Key(kA, true);
  }
  EXPECT_EQ(CDeviceHook::Instance(), nullptr);
  EXPECT_FALSE(CDeviceHook::KeyboardHooked());
  EXPECT_FALSE(CDeviceHook::MouseHooked());
  EXPECT_FALSE(input.ListeningKeys());
  EXPECT_FALSE(input.ListeningMouse());
  test_support::PumpFor(std::chrono::milliseconds(5));
  EXPECT_TRUE(target.Messages().empty());
}

TEST(DeviceHook, WithoutADisplaySetHooksFailsWithOneTraceLineAndNothingElse) {
  // An optional keeps a variable that was not set apart from one set to an empty value, so the end
  // of the test restores either state.
  std::optional<std::string> saved;
  // The text is copied, because the pointer from getenv may no longer be valid once the variable
  // is removed.
  if (const char* d = std::getenv("DISPLAY")) saved = d;
  unsetenv("DISPLAY");
  HookMessageRecorder target;
  {
    CDeviceHook hook;  // on the real (X11) backend
    platform::TraceCapture trace;
    EXPECT_EQ(hook.SetHooks(0, HOOK_MODE_MACRO, target.Handle(), TRUE, TRUE), 0);
    // Must hold before the first line is read below.
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_NE(trace.Lines()[0].find(L"DISPLAY is not set"), std::wstring::npos);
    EXPECT_NE(trace.Lines()[0].find(L"key capture from other programs and macro recording are unavailable"),
              std::wstring::npos);
    EXPECT_FALSE(CDeviceHook::KeyboardHooked());
    EXPECT_FALSE(CDeviceHook::MouseHooked());
  }
  // The environment belongs to the whole process, so later tests would otherwise run without a
  // display.
  if (saved) setenv("DISPLAY", saved->c_str(), 1);
  test_support::PumpFor(std::chrono::milliseconds(5));
  EXPECT_TRUE(target.Messages().empty());
}

// The main window's key switch installs the key-capture hooks with itself as target and removes
// them; its end removes them too.
TEST(DeviceHook, TheMainWindowsSwitchInstallsAndRemovesTheCaptureHooks) {
  pellix::test::MainWindowEnvironment env;
  // Declared outside the inner block, so it can still be asked about listeners after the window
  // has ended.
  InjectedInput input;
  {
    pellix::test::MainWindowHost host;
    host.Send(UWM_HOOK_SWITCH, 1);
    EXPECT_TRUE(CDeviceHook::KeyboardHooked());
    EXPECT_TRUE(CDeviceHook::MouseHooked());
    EXPECT_EQ(CDeviceHook::Mode(), HOOK_MODE_SINGLEKEY);
    EXPECT_EQ(CDeviceHook::Target(), host.Handle());
    EXPECT_TRUE(input.Tap(kA));  // reaches the window's handler, which needs no device
    test_support::PumpFor(std::chrono::milliseconds(5));
    host.Send(UWM_HOOK_SWITCH, 0);
    EXPECT_FALSE(CDeviceHook::KeyboardHooked());
    EXPECT_FALSE(input.ListeningKeys());
    // Switched on once more, so the window ends with its hooks held and the checks after the block
    // show that its end removes them.
    host.Send(UWM_HOOK_SWITCH, 1);
    EXPECT_TRUE(input.ListeningKeys());
  }
  EXPECT_FALSE(input.ListeningKeys());
  EXPECT_FALSE(input.ListeningMouse());
}

// Every key of the key page's scan-code table comes from exactly one key of the mapping, with the
// key page's virtual key, and every key of the mapping is one of the table's.
TEST(DeviceHook, TheKeyMappingAndTheScanCodeTableMatchBothWays) {
  // Going through the table finds keys that the mapping lacks or has twice, but not mapped keys
  // unknown to the table; the second loop finds those.
  for (size_t r = 0; r < ScanCodeTable.size(); ++r) {
    SCOPED_TRACE(r);
    const ScanCodeEntry& row = ScanCodeTable[r];
    int sources = 0;
    for (const auto& map : platform::input::KeyMappingTable) {
      // Scan code and extended flag only identify a key together: Enter and keypad Enter share a
      // scan code and differ in the flag.
      if (map.scanCode != row.scanCode || map.extended != row.extended) continue;
      ++sources;
      // Keypad Enter has a key code of the table's own; the hook reports it as Enter.
      EXPECT_EQ(map.vk, row.keyCode == 0x0101 ? VK_RETURN : row.keyCode);
    }
    EXPECT_EQ(sources, 1);
  }
  for (const auto& map : platform::input::KeyMappingTable) {
    // The search gives an index into the table, and a negative result means that no row fits.
    EXPECT_GE(FindKeyboardKeyByScanCode(map.scanCode, map.extended), 0) << "Linux key " << map.linuxCode;
  }
}

}  // namespace
