// Real X11 windows (under Xvfb when no display is set): what a window presents is what was
// painted, and the loop's sleep in SDL is ended by posts from other threads.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/sdl_x11.h"
#include "platform/dui/sdl/tests/x11_stacking.h"
#include "platform/dui/sdl/tests/xvfb_display.h"
#include "platform/dui/winuser.h"
#include "platform/win/win.h"

using platform::dui::CSdlWindowBackend;

namespace {

// A process that started Xvfb and was then killed: its server must not outlive it (a test
// runner's time-out kills a test process, and a left server keeps its display and its pipes).
TEST(XvfbDisplay, TheServerOfAKilledProcessEndsWithIt) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    unsetenv("DISPLAY");
    std::string why;
    const int server = platform::dui::testing::EnsureDisplay(&why) ? platform::dui::testing::StartedXvfbPid() : -1;
    if (write(fds[1], &server, sizeof server) != sizeof server) _exit(1);
    raise(SIGKILL);  // no destructor, no exit handler runs
  }
  close(fds[1]);
  int server = -1;
  const bool reported = read(fds[0], &server, sizeof server) == sizeof server;
  close(fds[0]);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(reported);
  if (server <= 0) GTEST_SKIP() << "Xvfb cannot run here";
  // Wait (bounded) for the server to end: its pidfd turns readable when it has.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, server, 0));
  if (pidfd < 0) {
    if (errno == ENOSYS) GTEST_SKIP() << "no pidfd_open on this kernel";
    EXPECT_EQ(errno, ESRCH);  // already gone
    return;
  }
  pollfd p{pidfd, POLLIN, 0};
  const int ended = poll(&p, 1, 10000);
  close(pidfd);
  EXPECT_EQ(ended, 1) << "the Xvfb server " << server << " outlived the process that started it";
  if (ended != 1) kill(server, SIGTERM);
}

constexpr UINT kMsgStop = WM_USER + 7;

struct X11Window : ::testing::Test {
  std::unique_ptr<CSdlWindowBackend> backend;
  HWND hwnd = nullptr;
  int stops = 0;
  int moves = 0;
  bool quitOnMove = false;  // a WM_MOVE ends the loop with 0
  UINT_PTR guardTimer = 0;  // this window timer ends the loop with 1

  void SetUp() override {
    std::string why;
    if (!platform::dui::testing::EnsureDisplay(&why)) GTEST_SKIP() << "no X display: " << why;
    backend = std::make_unique<CSdlWindowBackend>("x11");
    if (!backend->Ok()) GTEST_SKIP() << "SDL cannot open the X display: " << backend->Error();
    platform::SetMessageWaiter(backend.get());
    hwnd = platform::CreateWindowHandle([this](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
      if (m == kMsgStop) {
        ++stops;
        PostQuitMessage(0);
      }
      if (m == WM_MOVE) ++moves;
      if (m == WM_MOVE && quitOnMove) PostQuitMessage(0);
      if (m == WM_TIMER && guardTimer != 0 && w == guardTimer) PostQuitMessage(1);
      return 0;
    });
    DuiLib::NativeWindowParams params;
    params.title = L"x11 test";
    params.rc = RECT{40, 40, 360, 240};
    ASSERT_TRUE(backend->CreateNativeWindow(hwnd, params)) << backend->Error();
    backend->ShowNativeWindow(hwnd, SW_SHOW);
  }
  void TearDown() override {
    if (backend && backend->Ok()) {
      backend->DestroyNativeWindow(hwnd);
      DestroyWindow(hwnd);
      platform::PumpMessages();
      platform::SetMessageWaiter(nullptr);
    }
  }
};

}  // namespace

TEST_F(X11Window, PresentsWhatWasPaintedAndOnlyUploadsTheChange) {
  EXPECT_EQ(backend->DriverName(), "x11");
  DuiLib::IRenderer* r = backend->BeginPaint(hwnd, RECT{0, 0, 320, 200});
  ASSERT_NE(r, nullptr);
  r->FillRect(RECT{0, 0, 320, 200}, 0xFF3060A0);
  r->FillEllipse(RECT{100, 50, 220, 150}, 0xFFFFC000);
  r->DrawText(RECT{0, 0, 320, 40}, L"Pellix", 0xFFFFFFFF, -1, DuiLib::FontSpec{L"", 20}, DuiLib::DT_CENTER | DuiLib::DT_SINGLELINE);
  backend->EndPaint(hwnd, RECT{0, 0, 320, 200});
  const std::uint64_t uploaded = backend->UploadedPixels();
  r = backend->BeginPaint(hwnd, RECT{0, 180, 20, 200});
  r->FillRect(RECT{0, 0, 320, 200}, 0xFF00FF00);
  backend->EndPaint(hwnd, RECT{0, 180, 20, 200});
  EXPECT_EQ(backend->UploadedPixels() - uploaded, 20u * 20u);

  int w = 0, h = 0;
  const std::vector<std::uint32_t> shown = backend->ReadPresentedPixels(hwnd, &w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  const auto* surface = backend->SurfaceOf(hwnd);
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differ += shown[y * w + x] != surface->PixelAt(x, y);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(shown[160 + 100 * w], 0xFFFFC000u);  // inside the ellipse
  EXPECT_EQ(shown[5 + 195 * w], 0xFF00FF00u);    // the second, partial paint
  EXPECT_EQ(shown[300 + 100 * w], 0xFF3060A0u);
}

TEST_F(X11Window, APostFromAnotherThreadWakesTheLoopSleepingInSdl) {
  std::atomic<bool> go{false};
  HANDLE worker = StartThread([&] {
    while (!go) std::this_thread::yield();
    PostMessageW(hwnd, kMsgStop, 0, 0);
    return 0u;
  });
  // Drain what the window's creation queued, then sleep in SDL until the worker posts.
  platform::PumpMessages();
  go = true;
  EXPECT_EQ(platform::RunMessageLoop(), 0);
  JoinThread(worker);
  CloseHandle(worker);
  EXPECT_EQ(stops, 1);
}

// The display's own events wake a loop that sleeps with nothing else to wake it (no timer due,
// nothing posted): another client moves the window, and the move reaches the window as WM_MOVE at
// once, not when something else next wakes the loop (here a guard timer 20 s on).
TEST_F(X11Window, AnEventOfTheDisplayWakesTheSleepingLoop) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(backend->Find(hwnd)->window, &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  const ::Window xwindow = info.info.x11.window;
  platform::PumpMessages();
  quitOnMove = true;
  guardTimer = 0x6A7D;
  SetTimer(hwnd, guardTimer, 20000, nullptr);
  std::atomic<bool> moved{false};
  std::thread other([&] {
    // By now the loop sleeps.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    XMoveWindow(display, xwindow, 120, 90);
    XSync(display, False);
    XCloseDisplay(display);
    moved = true;
  });
  const int code = platform::RunMessageLoop();
  other.join();
  KillTimer(hwnd, guardTimer);
  ASSERT_TRUE(moved) << "a second connection to the display could not be opened";
  EXPECT_EQ(code, 0) << "the move reached the window only when the guard timer woke the loop";
}

// A loop that only peeks (PeekMessage, never sleeping in the backend's wait, as a nested loop of
// a dialog's caller may) gets the display's events as well: another client moves the window, and
// the move reaches the window.
TEST_F(X11Window, ALoopThatOnlyPeeksGetsTheDisplaysEvents) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(backend->Find(hwnd)->window, &info));
  const ::Window xwindow = info.info.x11.window;
  auto peekFor = [](std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      platform::PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  };
  // The loop has slept in the backend's wait once (which then watches the display's connection),
  // and what the window's showing brought is read and done with (the pump that follows a read too).
  guardTimer = 0x6A7E;
  SetTimer(hwnd, guardTimer, 50, nullptr);
  ASSERT_EQ(platform::RunMessageLoop(), 1);
  KillTimer(hwnd, guardTimer);
  guardTimer = 0;
  peekFor(std::chrono::milliseconds(400), [] { return false; });
  const int before = moves;
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "a second connection to the display could not be opened";
  XMoveWindow(display, xwindow, 130, 70);
  XSync(display, False);
  XCloseDisplay(display);
  EXPECT_TRUE(peekFor(std::chrono::milliseconds(10000), [&] { return moves > before; }))
      << "the move never reached the window";
}

// A picture cursor becomes an X colour cursor, made once per picture; forgetting it puts SDL's
// default back.
TEST_F(X11Window, APictureCursorIsShownAndForgotten) {
  DuiLib::CursorImage image;
  image.id = 0x7000001;
  image.width = image.height = 4;
  image.hotX = image.hotY = 2;
  image.pixels.assign(16, 0xFFFF0000);
  backend->SetCursorImage(hwnd, image);
  SDL_Cursor* shown = SDL_GetCursor();
  EXPECT_NE(shown, SDL_GetDefaultCursor());
  backend->SetCursorShape(hwnd, IDC_ARROW);
  backend->SetCursorImage(hwnd, image);
  EXPECT_EQ(SDL_GetCursor(), shown);
  backend->ForgetCursorImage(image.id);
  EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

namespace {

// Windows owned by the fixture's window (the owner), on a display without a window manager, where
// nothing but the program stacks and focuses windows.
struct X11OwnedWindows : X11Window {
  std::vector<HWND> created;

  void SetUp() override {
    X11Window::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (platform::dui::native::HasWindowManager(Sdl(hwnd))) GTEST_SKIP() << "the display has a window manager";
  }
  void TearDown() override {
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
      backend->DestroyNativeWindow(*it);
      DestroyWindow(*it);
    }
    X11Window::TearDown();
  }
  // A shown window owned by owner, over it.
  HWND Owned(HWND owner, int offset) {
    HWND h = platform::CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    DuiLib::NativeWindowParams params;
    params.title = L"owned";
    params.parent = owner;
    params.exStyle = WS_EX_TOOLWINDOW;
    params.rc = RECT{60 + offset, 60 + offset, 200 + offset, 160 + offset};
    EXPECT_TRUE(backend->CreateNativeWindow(h, params)) << backend->Error();
    backend->ShowNativeWindow(h, SW_SHOW);
    created.push_back(h);
    return h;
  }
  SDL_Window* Sdl(HWND h) { return backend->Find(h)->window; }
  // The windows from the bottom up, as the display stacks them.
  std::vector<HWND> Stacked(const std::vector<HWND>& windows) {
    std::vector<SDL_Window*> sdl;
    for (HWND h : windows) sdl.push_back(Sdl(h));
    std::vector<HWND> order;
    for (SDL_Window* w : platform::dui::testing::StackingOrder(sdl))
      for (HWND h : windows)
        if (Sdl(h) == w) order.push_back(h);
    return order;
  }
  HWND Focused(const std::vector<HWND>& windows) {
    std::vector<SDL_Window*> sdl;
    for (HWND h : windows) sdl.push_back(Sdl(h));
    SDL_Window* focused = platform::dui::testing::FocusedWindow(sdl);
    for (HWND h : windows)
      if (Sdl(h) == focused) return h;
    return nullptr;
  }
  // A press of the left button in the window, as the display reports it.
  void Press(HWND h) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(Sdl(h));
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = e.button.y = 5;
    backend->InjectEvent(e);
    platform::PumpMessages();
  }
};

}  // namespace

// Owned windows stay above their owner in their own order when the owner is activated, when one
// of them is, and when the owner is pressed after something else put it on top (as a window
// manager raises a window clicked).
TEST_F(X11OwnedWindows, OwnedWindowsStayAboveTheirOwnerInTheirOrder) {
  const HWND a = Owned(hwnd, 0), b = Owned(hwnd, 40), c = Owned(a, 80);
  const std::vector<HWND> all{hwnd, a, b, c};
  ASSERT_EQ(Stacked(all), (std::vector<HWND>{hwnd, a, b, c})) << "each window mapped on top as it was shown";
  backend->ActivateNativeWindow(hwnd);
  EXPECT_EQ(Stacked(all), (std::vector<HWND>{hwnd, a, b, c})) << "the owner activated";
  backend->ActivateNativeWindow(a);
  EXPECT_EQ(Stacked(all), (std::vector<HWND>{hwnd, b, a, c})) << "a activated, with the window it owns";
  SDL_RaiseWindow(Sdl(hwnd));
  ASSERT_EQ(Stacked(all).back(), hwnd);
  Press(hwnd);
  EXPECT_EQ(Stacked(all), (std::vector<HWND>{hwnd, b, a, c})) << "the owner pressed once it was on top";
}

// The display's keyboard focus follows the presses, and an owned window that had it gives it
// back to its owner when it is hidden or destroyed.
TEST_F(X11OwnedWindows, TheFocusFollowsPressesAndGoesBackToTheOwner) {
  const HWND owned = Owned(hwnd, 0);
  const std::vector<HWND> both{hwnd, owned};
  Press(hwnd);
  EXPECT_EQ(Focused(both), hwnd) << "the owner pressed";
  Press(owned);
  EXPECT_EQ(Focused(both), owned) << "the owned window pressed";
  backend->ShowNativeWindow(owned, SW_HIDE);
  EXPECT_EQ(Focused(both), hwnd) << "the owned window hidden";
  backend->ShowNativeWindow(owned, SW_SHOW);
  Press(owned);
  ASSERT_EQ(Focused(both), owned);
  backend->DestroyNativeWindow(owned);
  EXPECT_EQ(Focused({hwnd}), hwnd) << "the owned window destroyed";
}
