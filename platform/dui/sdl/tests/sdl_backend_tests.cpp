// The SDL window backend over SDL's offscreen driver (no display needed): presenting painted
// rectangles, translating native events into messages, and the message loop's waiter.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/winuser.h"
#include "platform/win/tests/clock_guard.h"
#include "platform/win/win.h"

using platform::dui::CSdlWindowBackend;

namespace {

// Handling this message in the fixture's procedure posts the quit message, so a test can end
// RunMessageLoop from another thread with a plain PostMessageW.
constexpr UINT kMsgStop = WM_USER + 7;

// A backend on SDL's offscreen driver, installed as this thread's message waiter, with one
// window whose procedure records what reaches it.
struct OffscreenWindow : ::testing::Test {
  struct Entry {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  // Built with the fixture, before SetUp runs, so a driver that cannot start shows there as Ok()
  // being false. It is destroyed only after TearDown.
  CSdlWindowBackend backend{"offscreen"};
  HWND hwnd = nullptr;
  std::vector<Entry> entries;

  // Skipping returns before the waiter is set and the window is made, so hwnd stays null and
  // TearDown has no window to destroy.
  void SetUp() override {
    if (!backend.Ok()) GTEST_SKIP() << "SDL's offscreen video driver cannot start here: " << backend.Error();
    platform::SetMessageWaiter(&backend);
    // Every message is recorded and answered with 0, with no default handling, so an injected
    // close request is only seen and the window stays for the next case.
    hwnd = platform::CreateWindowHandle([this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      entries.push_back({m, w, l});
      if (m == kMsgStop) PostQuitMessage(0);
      return 0;
    });
    DuiLib::NativeWindowParams params;
    params.title = L"test";
    // Left 10 to right 210 and top 20 to bottom 120: a window of 200 x 100, the size
    // ExpectPresentedEqualsSurface insists on.
    params.rc = RECT{10, 20, 210, 120};
    ASSERT_TRUE(backend.CreateNativeWindow(hwnd, params)) << backend.Error();
    DuiLib::RegisterWindowInfo(hwnd, WS_POPUP, 0, nullptr);  // a window the layer can activate
  }
  // GoogleTest calls this after a skipped or failed SetUp too, hence the check of hwnd. The waiter
  // is cleared last, after the final pump; left set, it would point at a backend that dies with
  // the fixture.
  void TearDown() override {
    if (hwnd) {
      DuiLib::ForgetWindowInfo(hwnd);
      backend.DestroyNativeWindow(hwnd);
      DestroyWindow(hwnd);
    }
    platform::PumpMessages();
    platform::SetMessageWaiter(nullptr);
  }
  void Paint(const RECT& rc, DWORD color) {
    DuiLib::IRenderer* r = backend.BeginPaint(hwnd, rc);
    ASSERT_NE(r, nullptr);
    r->FillRect(RECT{0, 0, 1000, 1000}, color);  // clipped to rc by the pass
    backend.EndPaint(hwnd, rc);
  }
  // True when what the window presents equals its surface, pixel for pixel.
  void ExpectPresentedEqualsSurface() {
    // The pixels come row by row, w to a row. The size is asserted before the loop indexes them,
    // so a failed read ends the check here. Valid only while the window still has its first size.
    int w = 0, h = 0;
    std::vector<std::uint32_t> shown = backend.ReadPresentedPixels(hwnd, &w, &h);
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 100);
    const auto* surface = backend.SurfaceOf(hwnd);
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) differ += shown[y * w + x] != surface->PixelAt(x, y);
    EXPECT_EQ(differ, 0);
  }
  SDL_Event Event(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
  }
  // The id that native events carry to name their window. Needs the native window to exist, since
  // the result of Find is used unchecked.
  Uint32 Id() { return SDL_GetWindowID(backend.Find(hwnd)->window); }
  // Keeps the order of arrival. An id listed twice in only would return its messages twice.
  std::vector<Entry> Received(std::initializer_list<UINT> only) {
    std::vector<Entry> out;
    for (const Entry& e : entries)
      for (UINT m : only)
        if (e.msg == m) out.push_back(e);
    return out;
  }
};

}  // namespace

TEST_F(OffscreenWindow, PaintsUploadOnlyTheirRectangleAndPresentTheSurface) {
  backend.ShowNativeWindow(hwnd, SW_SHOW);
  EXPECT_TRUE(backend.IsNativeWindowVisible(hwnd));
  // Filling the whole window first gives every pixel a known colour, so the small paint that
  // follows can be told from what it must leave alone.
  Paint(RECT{0, 0, 200, 100}, 0xFF204060);
  ExpectPresentedEqualsSurface();
  // The counter runs on over the backend's life, so only the difference belongs to the next paint:
  // 60 - 50 = 10 wide, 30 - 10 = 20 high, 200 pixels.
  const std::uint64_t before = backend.UploadedPixels();
  Paint(RECT{50, 10, 60, 30}, 0xFFFF0000);
  EXPECT_EQ(backend.UploadedPixels() - before, 10u * 20u);  // only the changed rectangle
  EXPECT_EQ(backend.SurfaceOf(hwnd)->PixelAt(55, 20), 0xFFFF0000u);
  // x = 45 lies left of the painted rectangle (50 to 60), so the old colour here shows that the
  // oversized fill was clipped.
  EXPECT_EQ(backend.SurfaceOf(hwnd)->PixelAt(45, 20), 0xFF204060u);
  ExpectPresentedEqualsSurface();

  // A new size: WM_SIZE with the client size, and the surface follows.
  backend.SetNativeWindowRect(hwnd, RECT{10, 20, 310, 170});
  // entries was not cleared since SetUp, so exactly one WM_SIZE also means that creating, showing
  // and painting the window sent none. The size is 310 - 10 = 300 by 170 - 20 = 150.
  auto sizes = Received({WM_SIZE});
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(LOWORD(sizes[0].l), 300);
  EXPECT_EQ(HIWORD(sizes[0].l), 150);
  Paint(RECT{0, 0, 300, 150}, 0xFF00FF00);
  EXPECT_EQ(backend.SurfaceOf(hwnd)->Width(), 300);
  // The last pixel of the new size, outside the old 200 x 100 surface.
  EXPECT_EQ(backend.SurfaceOf(hwnd)->PixelAt(299, 149), 0xFF00FF00u);
}

// What is drawn outside a paint pass (GetDC) is presented before the loop sleeps, while the
// drawing goes on, and no more once it has ended.
TEST_F(OffscreenWindow, DrawingOutsideAPassShowsBeforeTheLoopSleeps) {
  backend.ShowNativeWindow(hwnd, SW_SHOW);
  Paint(RECT{0, 0, 200, 100}, 0xFF000000);
  // One presented pixel, or 0 when nothing could be read; 0 differs from opaque black, 0xFF000000,
  // so a failed read cannot pass for the background.
  auto presented = [this](int x, int y) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> shown = backend.ReadPresentedPixels(hwnd, &w, &h);
    return shown.empty() ? 0u : shown[static_cast<std::size_t>(y) * w + x];
  };
  HDC dc = backend.BeginDrawing(hwnd);
  ASSERT_NE(dc, nullptr);
  // A COLORREF holds red in its low byte, while the surface's pixels hold it in bits 16 to 23:
  // RGB(255, 0, 0) is 0x0000FF here and reads back as 0xFFFF0000.
  SetPixel(dc, 5, 6, RGB(255, 0, 0));
  // Still the black of the paint pass: drawing through the DC alone presents nothing until the
  // waiter is entered.
  EXPECT_EQ(presented(5, 6), 0xFF000000u);
  backend.Wait(0);
  EXPECT_EQ(presented(5, 6), 0xFFFF0000u);
  // A second pixel through the same DC: one present must not end the watch on a drawing that is
  // still open.
  SetPixel(dc, 7, 6, RGB(0, 0, 255));
  backend.Wait(0);
  EXPECT_EQ(presented(7, 6), 0xFF0000FFu);
  backend.EndDrawing(hwnd);
  // Counted after EndDrawing, so a present made by EndDrawing itself would not matter; only the
  // Wait that follows must add none.
  const int presents = backend.Presents();
  backend.Wait(0);
  EXPECT_EQ(backend.Presents(), presents);
}

TEST_F(OffscreenWindow, NativeEventsBecomeWindowMessages) {
  auto motion = Event(SDL_MOUSEMOTION);
  motion.motion.windowID = Id();
  motion.motion.x = 30, motion.motion.y = 40;
  motion.motion.state = SDL_BUTTON_LMASK;
  auto button = [&](Uint32 type, Uint8 which, Uint8 clicks) {
    auto e = Event(type);
    e.button.windowID = Id();
    e.button.button = which;
    e.button.clicks = clicks;
    e.button.x = 31, e.button.y = 41;
    return e;
  };
  auto wheel = Event(SDL_MOUSEWHEEL);
  wheel.wheel.windowID = Id();
  // SDL counts notches away from the user as positive, so -2 turns towards the user and becomes -2
  // * 120 = -240 in the high word of wParam.
  wheel.wheel.y = -2;
  wheel.wheel.mouseX = 12, wheel.wheel.mouseY = 34;
  // Read back, not assumed, since the wheel message carries a screen point: with the window at
  // (10, 20), the pointer at (12, 34) gives (22, 54).
  const RECT placed = backend.GetNativeWindowRect(hwnd);
  auto key = [&](Uint32 type, SDL_Scancode sc) {
    auto e = Event(type);
    e.key.windowID = Id();
    e.key.keysym.scancode = sc;
    return e;
  };
  auto text = Event(SDL_TEXTINPUT);
  text.text.windowID = Id();
  // Three bytes of UTF-8 but two characters: C3 A9 is the single code 0xE9, so two WM_CHAR are
  // expected, not three.
  std::strcpy(text.text.text, "a\xC3\xA9");  // "aé"
  auto window = [&](Uint8 what) {
    auto e = Event(SDL_WINDOWEVENT);
    e.window.windowID = Id();
    e.window.event = what;
    return e;
  };
  // Names no window, unlike the other events here, yet the window must hear of it.
  auto display = Event(SDL_DISPLAYEVENT);
  display.display.event = SDL_DISPLAYEVENT_CONNECTED;
  struct Case {
    const char* name;
    SDL_Event event;
    std::vector<UINT> messages;
    // Runs only when the messages came exactly as listed, so it may index them without checking
    // the count. Null where the ids say enough.
    std::function<void(const std::vector<Entry>&)> check;
  } cases[] = {
      {"motion", motion, {WM_MOUSEMOVE}, [](auto& m) {
         EXPECT_EQ(GET_X_LPARAM(m[0].l), 30);
         EXPECT_EQ(GET_Y_LPARAM(m[0].l), 40);
         EXPECT_TRUE(m[0].w & MK_LBUTTON);
       }},
      {"left press", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1), {WM_LBUTTONDOWN}, [](auto& m) {
         EXPECT_EQ(GET_X_LPARAM(m[0].l), 31);
       }},
      {"second left press: double click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2), {WM_LBUTTONDBLCLK}, nullptr},
      {"right release", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1), {WM_RBUTTONUP}, nullptr},
      {"wheel down two notches", wheel, {WM_MOUSEWHEEL}, [&](auto& m) {
         EXPECT_EQ(static_cast<SHORT>(HIWORD(m[0].w)), -2 * WHEEL_DELTA);
         EXPECT_EQ(GET_X_LPARAM(m[0].l), placed.left + 12) << "the screen point where the wheel turned";
         EXPECT_EQ(GET_Y_LPARAM(m[0].l), placed.top + 34);
       }},
      {"key A", key(SDL_KEYDOWN, SDL_SCANCODE_A), {WM_KEYDOWN}, [](auto& m) { EXPECT_EQ(m[0].w, WPARAM{'A'}); }},
      {"Return also types a carriage return", key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), {WM_KEYDOWN, WM_CHAR},
       [](auto& m) {
         EXPECT_EQ(m[0].w, 0x0Du);
         EXPECT_EQ(m[1].w, 0x0Du);
       }},
      {"key release", key(SDL_KEYUP, SDL_SCANCODE_F5), {WM_KEYUP}, [](auto& m) {
         EXPECT_EQ(m[0].w, WPARAM{VK_F5});
         // Bit 31 of lParam is the transition state, set for a key that is being released.
         EXPECT_TRUE(m[0].l & (LPARAM{1} << 31));
       }},
      {"text: one WM_CHAR per character", text, {WM_CHAR, WM_CHAR}, [](auto& m) {
         EXPECT_EQ(m[0].w, WPARAM{L'a'});
         EXPECT_EQ(m[1].w, WPARAM{0xE9});
       }},
      {"pointer leaves", window(SDL_WINDOWEVENT_LEAVE), {WM_MOUSELEAVE}, nullptr},
      {"focus", window(SDL_WINDOWEVENT_FOCUS_GAINED), {WM_ACTIVATE, WM_SETFOCUS},
       [](auto& m) { EXPECT_EQ(LOWORD(m[0].w), 1u); }},
      {"focus goes to another program", window(SDL_WINDOWEVENT_FOCUS_LOST), {WM_ACTIVATE, WM_KILLFOCUS},
       [](auto& m) { EXPECT_EQ(LOWORD(m[0].w), 0u); }},
      {"close button: the system menu's close", window(SDL_WINDOWEVENT_CLOSE), {WM_SYSCOMMAND},
       [](auto& m) { EXPECT_EQ(m[0].w, SC_CLOSE); }},
      {"a display came", display, {WM_DISPLAYCHANGE}, [](auto& m) {
         EXPECT_GT(m[0].w, 0u);
         EXPECT_GT(LOWORD(m[0].l), 0u) << "the display's width";
       }},
  };
  // Only these ids are compared, so side messages such as paints do not fail a case. A case that
  // expects a new message needs it added here, or it is filtered out and the case fails.
  const std::vector<UINT> watched = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONUP, WM_MOUSEWHEEL,
                                     WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_MOUSELEAVE, WM_SETFOCUS, WM_CLOSE,
                                     WM_ACTIVATE, WM_KILLFOCUS, WM_SYSCOMMAND, WM_DISPLAYCHANGE};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one window, and what an earlier case left in the backend stays; only the
    // record starts afresh. Focus gained therefore stands before focus lost.
    entries.clear();
    backend.InjectEvent(c.event);
    // InjectEvent only queues the native event; the pump has it translated and delivered.
    platform::PumpMessages();
    std::vector<Entry> got;
    std::vector<UINT> ids;
    for (const Entry& e : entries)
      for (UINT w : watched)
        if (e.msg == w) got.push_back(e), ids.push_back(e.msg);
    EXPECT_EQ(ids, c.messages);
    if (c.check && ids == c.messages) c.check(got);
  }
  // The same window never keeps a SDL-only message in its queue: an unknown window id is dropped.
  entries.clear();
  motion.motion.windowID = Id() + 100;
  backend.InjectEvent(motion);
  platform::PumpMessages();
  EXPECT_TRUE(Received({WM_MOUSEMOVE}).empty());
}

TEST(VirtualKeys, ScanCodesMapToTheirVirtualKeys) {
  // Both ends of each run are tried because SDL orders digits 1 to 9 and then 0, on the main keys
  // and the keypad alike, while virtual keys start at 0. One fixed offset would get 0 wrong.
  struct Case {
    SDL_Scancode sc;
    WPARAM vk;
  } cases[] = {
      {SDL_SCANCODE_A, 'A'},     {SDL_SCANCODE_Z, 'Z'},        {SDL_SCANCODE_0, '0'},
      {SDL_SCANCODE_9, '9'},     {SDL_SCANCODE_F1, 0x70},      {SDL_SCANCODE_F12, 0x7B},
      {SDL_SCANCODE_KP_0, 0x60}, {SDL_SCANCODE_KP_9, 0x69},    {SDL_SCANCODE_LEFT, 0x25},
      {SDL_SCANCODE_ESCAPE, 0x1B}, {SDL_SCANCODE_LCTRL, 0x11}, {SDL_SCANCODE_SEMICOLON, 0xBA},
      {SDL_SCANCODE_MUTE, 0},    // no code: dropped
  };
  for (const Case& c : cases) EXPECT_EQ(platform::dui::VirtualKeyOf(c.sc), c.vk) << SDL_GetScancodeName(c.sc);
}

TEST_F(OffscreenWindow, TheLoopSleepsUntilAPostOrATimerWakesIt) {
  // A message posted from another thread while the loop sleeps ends the sleep.
  std::atomic<bool> started{false};
  // The worker spins until started is set, so its post cannot be handled before the loop is about
  // to run.
  HANDLE worker = StartThread([&] {
    while (!started) std::this_thread::yield();
    PostMessageW(hwnd, kMsgStop, 0, 0);
    return 0u;
  });
  PostMessageW(hwnd, WM_USER, 0, 0);
  entries.clear();
  started = true;
  EXPECT_EQ(platform::RunMessageLoop(), 0);
  // Joined before the handle is closed and before started, which the worker reads by reference,
  // goes out of scope.
  JoinThread(worker);
  CloseHandle(worker);
  EXPECT_FALSE(Received({kMsgStop}).empty());

  // A timer due on the stepped clock ends the sleep too: the stepping thread wakes the waiter.
  ManualClock clock;
  // Set before the stepper starts: a step taken earlier would not count towards the 100, and no
  // one would step the clock again.
  SetTimer(hwnd, 9, 100, nullptr);
  HANDLE stepper = StartThread([&] {
    platform::Clock::Advance(100);
    return 0u;
  });
  MSG msg;
  // GetMessageW gives 0 for a quit message, so a stray one fails the test here. Messages are
  // fetched but not dispatched, so the timer is checked on msg and not in entries.
  ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
  while (msg.message != WM_TIMER) ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 9u);
  KillTimer(hwnd, 9);
  JoinThread(stepper);
  CloseHandle(stepper);
}

TEST_F(OffscreenWindow, APressOutsideAPopupMenuTellsTheMenuItLostTheFocus) {
  std::vector<UINT> menuMessages;
  HWND menu = platform::CreateWindowHandle([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    menuMessages.push_back(m);
    return 0;
  });
  DuiLib::NativeWindowParams params;
  params.exStyle = WS_EX_TOOLWINDOW;
  params.parent = hwnd;
  params.menu = true;
  params.rc = RECT{50, 60, 150, 200};
  ASSERT_TRUE(backend.CreateNativeWindow(menu, params));
  EXPECT_EQ(backend.GetNativeWindowRect(menu).left, 50);  // placed at the point asked for
  // Presses at client point (0, 0) of the given window; what matters is which window the event
  // names.
  auto press = [&](HWND where) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(backend.Find(where)->window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 1;
    backend.InjectEvent(e);
    platform::PumpMessages();
  };
  press(menu);  // inside the menu: no focus loss
  EXPECT_EQ(std::count(menuMessages.begin(), menuMessages.end(), WM_KILLFOCUS), 0);
  press(hwnd);
  // The count runs over both presses, so 1 means that the press in the owner, and it alone, told
  // the menu.
  EXPECT_EQ(std::count(menuMessages.begin(), menuMessages.end(), WM_KILLFOCUS), 1);
  backend.DestroyNativeWindow(menu);
  DestroyWindow(menu);
}

TEST_F(OffscreenWindow, AModalLoopKeepsDeliveringTheEventsOfOtherWindows) {
  // A window runs a nested loop from its procedure (as ShowModal does); a native event for a
  // second window arrives meanwhile and ends the nested loop from that window's procedure.
  constexpr UINT kRunModal = WM_USER + 20;
  // -1 stands for a nested loop that never returned.
  int innerResult = -1, secondMoves = 0;
  // Has no native window: it only needs a procedure for the posted message.
  HWND first = platform::CreateWindowHandle([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == kRunModal) {
      // The nested loop takes the quit code 3 that second posts; the 9 posted afterwards is left
      // for the outer loop. Mixed up codes would show in the two results.
      innerResult = platform::RunMessageLoop();
      PostQuitMessage(9);
    }
    return 0;
  });
  HWND second = platform::CreateWindowHandle([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    // Only the first move quits; another quit could end the outer loop with 3.
    if (m == WM_MOUSEMOVE && ++secondMoves == 1) PostQuitMessage(3);
    return 0;
  });
  DuiLib::NativeWindowParams params;
  params.rc = RECT{300, 20, 400, 120};
  ASSERT_TRUE(backend.CreateNativeWindow(second, params));
  PostMessageW(first, kRunModal, 0, 0);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = SDL_GetWindowID(backend.Find(second)->window);
  backend.InjectEvent(motion);
  EXPECT_EQ(platform::RunMessageLoop(), 9);
  EXPECT_EQ(innerResult, 3);
  EXPECT_EQ(secondMoves, 1);
  backend.DestroyNativeWindow(second);
  DestroyWindow(second);
  DestroyWindow(first);
}

TEST_F(OffscreenWindow, AMenuTheLayerActivatedIsDeactivatedByAPressInItsOwnerOrAFocusLoss) {
  // The layer activates a menu when it is shown, but natively the owner keeps the focus, so no
  // focus event tells the menu that the user went elsewhere.
  struct Case {
    const char* name;
    SDL_Event event;
    // A press in the owner makes the owner active; when the owner loses the focus, no window of
    // this thread stays active.
    HWND activeAfter;
  };
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.windowID = Id();
  press.button.button = SDL_BUTTON_LEFT;
  press.button.clicks = 1;
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.windowID = Id();
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  const Case cases[] = {{"a press in the owner", press, hwnd}, {"the owner loses the focus", lost, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WPARAM> activations;
    HWND menu = platform::CreateWindowHandle([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
      if (m == WM_ACTIVATE) activations.push_back(w);
      return 0;
    });
    DuiLib::NativeWindowParams params;
    params.exStyle = WS_EX_TOOLWINDOW;
    params.parent = hwnd;
    params.menu = true;
    params.rc = RECT{50, 60, 150, 200};
    ASSERT_TRUE(backend.CreateNativeWindow(menu, params));
    // Without this entry the layer could not activate the menu in the next step.
    DuiLib::RegisterWindowInfo(menu, WS_POPUP, WS_EX_TOOLWINDOW, hwnd);
    SetActiveWindow(menu);
    // Checked without a pump in between: SetActiveWindow must send WM_ACTIVATE directly. The 1 is
    // WA_ACTIVE.
    ASSERT_EQ(activations, std::vector<WPARAM>{1});
    backend.InjectEvent(c.event);
    platform::PumpMessages();
    EXPECT_EQ(activations, (std::vector<WPARAM>{1, 0}));  // WA_INACTIVE: the menu ends itself
    EXPECT_EQ(GetActiveWindow(), c.activeAfter);
    // Leaves no window active, so the second case does not start with the owner active from the
    // first.
    SetActiveWindow(nullptr);
    DuiLib::ForgetWindowInfo(menu);
    backend.DestroyNativeWindow(menu);
    DestroyWindow(menu);
  }
}
